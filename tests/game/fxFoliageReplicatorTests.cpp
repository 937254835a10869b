// The foliage replicator without a window: seeded placement by downward rays
// on a client, the culling quad-tree, the fades at both ends of the visible
// range, sway and pulse, the limits on what a server may send, and the
// update on the wire.
#include "game/fx/fxFoliageReplicator.h"
#include "placementGround.h"

#include "console/simManager.h"
#include "console/simSet.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
   // Object type bits, used as the kind of a PlacementGround to decide what a placement ray
   // believes it has hit.
   const U32 Terrain = 0x4;
   const U32 Water = 0x10;

   // Foliage is built on clients only. The flag is set in the constructor so that it is there
   // before registration.
   class FoliageGhost : public fxFoliageReplicator
   {
   public:
      FoliageGhost() { mNetFlags |= IsGhost; }
   };

   // Counts lines and not occurrences: a line that holds the text twice adds one.
   size_t linesWith(const PrintCapture &printed, const std::string &text)
   {
      size_t count = 0;
      for (const PrintCapture::Line &line : printed.lines)
         count += line.text.find(text) != std::string::npos;
      return count;
   }

   /// A view from camera looking along +y (the identity modelview), 90
   /// degrees wide, seeing 500 units, without fog.
   std::unique_ptr<SceneState> viewFrom(const Point3F &camera)
   {
      // The modelview maps world to camera, so it moves the world by the camera's position
      // negated. The camera is passed to SceneState separately as well, and the two must agree.
      MatrixF modelview;
      modelview.setPosition(Point3F(-camera.x, -camera.y, -camera.z));
      return std::unique_ptr<SceneState>(new SceneState(nullptr, 1, -1, 1, -1, 1, 1, 500, RectI(0, 0, 64, 64), camera,
                                                        modelview, 500, 500, ColorF(0, 0, 0, 1), 0, nullptr,
                                                        TextureRef(), 1.0f));
   }

   // Each test lays down ground, makes foliage over it with foliage(), changes fields if needed
   // and then builds. The order matters: fields are read when building, and the rays need ground
   // that already exists.
   class FxFoliageTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         openClientScene();
      }

      void TearDown() override
      {
         // The grounds are destroyed while the simulation and the client scene still exist. The
         // scene was opened after the simulation was set up, yet it closes last, once the
         // simulation's objects have left it.
         grounds.clear();
         SimTest::TearDown();
         closeClientScene();
      }

      // The fixture owns the ground. The returned pointer stays valid while more grounds are
      // added, because the vector holds pointers to them, and ends with grounds.clear().
      PlacementGround *ground(U32 kind, F32 height, F32 slope = 0)
      {
         grounds.emplace_back(new PlacementGround(true, kind, height, slope));
         return grounds.back().get();
      }

      /// A client's foliage with the given fields, registered (not built).
      static FoliageGhost *foliage(void (*setup)(fxFoliageReplicator::Fields &) = nullptr)
      {
         // The seed is fixed so that each run places the same items. The setup function runs after
         // these defaults and may replace them, but before registration. It is a plain function
         // pointer, so a lambda passed here cannot capture anything.
         FoliageGhost *made = new FoliageGhost;
         made->fields().foliageFile = StringTable->insert("game/grass.png");
         made->fields().seed = 99;
         if (setup)
            setup(made->fields());
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      // Flattens each item to six numbers, in item order, so that two replicators can be compared
      // exactly with one vector comparison. A difference in order counts as a difference too.
      static std::vector<F32> itemValues(const fxFoliageReplicator *replicator)
      {
         std::vector<F32> values;
         for (const FoliageBillboard &item : replicator->getItems())
         {
            const Point3F at = item.transform.getPosition();
            values.insert(values.end(), {at.x, at.y, at.z, item.width, item.height, item.flipped ? 1.0f : 0.0f});
         }
         return values;
      }

      std::vector<std::unique_ptr<PlacementGround>> grounds;
   };
}

// The area is 256 units across. Halving it to 128 and then 64 reaches the resolution, hence two
// levels, and the full tree has 1 + 4 + 16 = 21 nodes.
TEST_F(FxFoliageTest, OuterRadii128WithCullResolution64GiveTwoLevelsOf21PotentialNodes)
{
   ground(Terrain, 2);
   FoliageGhost *grass = foliage([](fxFoliageReplicator::Fields &f) { f.foliageCount = 200; });
   // The capture has to exist before the build, whose summary lines are checked below.
   PrintCapture printed;
   grass->buildFoliage();
   EXPECT_EQ(grass->getLevels(), 2u);
   EXPECT_EQ(grass->getPotentialNodes(), 21u);
   ASSERT_EQ(grass->getItems().size(), 200u);
   EXPECT_TRUE(printed.has("fxFoliageReplicator - Lev: 2  PotNodes: 21  Used: " +
                           std::to_string(grass->getUsedNodes()) + "  Objs: " +
                           std::to_string(grass->getLeafReferences())));
   EXPECT_TRUE(printed.has("fxFoliageReplicator - Approx. "));

   // Every item sits in a leaf two levels down whose box meets the item's.
   std::vector<const FoliageCell *> leaves;
   // Walks the tree with an explicit stack. Levels count down from the root to 0 at the leaves,
   // and a null child stands for a quarter without items.
   std::vector<const FoliageCell *> open = {&grass->getRoot()};
   while (!open.empty())
   {
      const FoliageCell *cell = open.back();
      open.pop_back();
      if (cell->level == 0)
         leaves.push_back(cell);
      for (const FoliageCell *child : cell->children)
         if (child)
         {
            EXPECT_EQ(child->level + 1, cell->level);
            open.push_back(child);
         }
   }
   // At most 20 nodes are used: the 21 potential ones less the root. Of these at most 16 are
   // leaves.
   EXPECT_LE(grass->getUsedNodes(), 20u);
   EXPECT_LE(leaves.size(), 16u);
   // An item whose box crosses a border is listed in each leaf it touches, so the references may
   // exceed the 200 items. They are counted here by hand and compared with the replicator's own
   // total.
   size_t references = 0;
   for (const FoliageCell *leaf : leaves)
   {
      references += leaf->items.size();
      for (const FoliageBillboard *item : leaf->items)
         EXPECT_TRUE(item->box.overlaps(leaf->box));
   }
   EXPECT_EQ(references, grass->getLeafReferences());
   for (const FoliageBillboard &item : grass->getItems())
   {
      bool listed = false;
      for (const FoliageCell *leaf : leaves)
         for (const FoliageBillboard *held : leaf->items)
            listed = listed || held == &item;
      EXPECT_TRUE(listed);
      // The object's world box has to enclose each item, or the whole replicator could be culled
      // while some of its items are in view.
      EXPECT_TRUE(grass->getWorldBox().containsBox(item.box));
   }
}

TEST_F(FxFoliageTest, ACullResolutionOutside8ToHalfTheDiameterBuildsNothing)
{
   ground(Terrain, 0);
   // With an outer radius of 128 the upper limit is 128, half of the 256 across. The values 7 and
   // 129 lie just outside the range, while 0 and -64 could never be reached by halving.
   for (S32 resolution : {7, 129, 0, -64})
   {
      FoliageGhost *grass = foliage();
      grass->fields().cullResolution = resolution;
      PrintCapture printed;
      grass->buildFoliage();
      EXPECT_TRUE(grass->getItems().empty()) << resolution;
      EXPECT_TRUE(printed.has("fxFoliageReplicator - Could create Foliage, invalid Culling Resolution!")) << resolution;
      EXPECT_TRUE(printed.has("fxFoliageReplicator - Culling Resolution *must* be >=8 or <= 128.00!")) << resolution;
      grass->deleteObject();
   }
   // Both limits themselves are allowed. Halving 256 down to 8 takes five steps, and down to 128
   // takes one. The 10 items are the default count.
   for (S32 resolution : {8, 128})
   {
      FoliageGhost *grass = foliage();
      grass->fields().cullResolution = resolution;
      grass->buildFoliage();
      EXPECT_EQ(grass->getItems().size(), 10u) << resolution;
      EXPECT_EQ(grass->getLevels(), resolution == 8 ? 5u : 1u);
      grass->deleteObject();
   }
}

TEST_F(FxFoliageTest, EqualInnerAndOuterRadiiPutEveryItemOnTheEllipse)
{
   ground(Terrain, 0);
   // With equal radii there is no span left to draw a distance from, so only the angle is random.
   // The default resolution of 64 would be refused here, because the area is only 80 units across
   // and the limit is half of that, so it is lowered to 8.
   FoliageGhost *grass = foliage([](fxFoliageReplicator::Fields &f) {
      f.innerRadiusX = f.outerRadiusX = 40;
      f.innerRadiusY = f.outerRadiusY = 20;
      f.cullResolution = 8;
      f.foliageCount = 50;
   });
   grass->buildFoliage();
   ASSERT_EQ(grass->getItems().size(), 50u);
   for (const FoliageBillboard &item : grass->getItems())
   {
      const Point3F at = item.transform.getPosition();
      // The ellipse equation with the radii squared: 40 * 40 = 1600 and 20 * 20 = 400.
      EXPECT_NEAR(at.x * at.x / 1600 + at.y * at.y / 400, 1.0f, 1e-4f);
   }
}

// The slope limit decides on the terrain cases. Over water, an item either stands on the surface
// at 10 or, when the surface is not allowed, is placed on the ground below it at 1. If there is no
// ground below, the item is given up.
TEST_F(FxFoliageTest, WhereAnItemMayStand)
{
   struct Case
   {
      const char *name;
      U32 kind;
      F32 slope;
      S32 allowed;
      bool waterSurface;
      bool ground;   ///< terrain at 1 under the water
      bool placed;
      F32 height;
   } cases[] = {
      {"60 degrees with 45 allowed", Terrain, 60, 45, false, false, false, 0},
      {"60 degrees with 70 allowed", Terrain, 60, 70, false, false, true, 10},
      {"water surface", Water, 0, 90, true, false, true, 10},
      {"water bed", Water, 0, 90, false, true, true, 1},
      {"water with nothing below", Water, 0, 90, false, false, false, 0},
   };
   for (const Case &c : cases)
   {
      // The ground of the previous case has to go first, or its surface would still catch rays
      // meant for this one.
      grounds.clear();
      ground(c.kind, 10, c.slope);
      if (c.ground)
         ground(Terrain, 1);
      FoliageGhost *grass = foliage();
      grass->fields().allowedTerrainSlope = c.allowed;
      grass->fields().allowOnWater = true;
      grass->fields().allowWaterSurface = c.waterSurface;
      // Few tries keep the failing cases short. The number of tries does not change the messages:
      // each item that is given up prints one line, so ten items print ten.
      grass->fields().foliageRetries = 2;
      PrintCapture printed;
      grass->buildFoliage();
      EXPECT_EQ(grass->getItems().size(), c.placed ? 10u : 0u) << c.name;
      EXPECT_EQ(linesWith(printed, "fxFoliageReplicator - Could not find satisfactory position for Foliage!"),
                c.placed ? 0u : 10u)
         << c.name;
      for (const FoliageBillboard &item : grass->getItems())
         EXPECT_FLOAT_EQ(item.transform.getPosition().z, c.height) << c.name;
      grass->deleteObject();
   }
}

TEST_F(FxFoliageTest, OneSeedGivesTwoClientsTheSameFoliage)
{
   ground(Terrain, 3);
   auto setup = [](fxFoliageReplicator::Fields &f) {
      f.foliageCount = 40;
      // Width and height are drawn independently once the aspect ratio is not fixed. That is why
      // the width can be checked against its own range, 1 to 3, and the height against 1 to 5.
      f.fixAspectRatio = false;
      f.offsetZ = 0.25f;
   };
   FoliageGhost *first = foliage(setup);
   FoliageGhost *second = foliage(setup);
   first->buildFoliage();
   second->buildFoliage();
   ASSERT_EQ(first->getItems().size(), 40u);
   // The comparison is exact, with no tolerance: clients are sent the seed and not the items, so
   // the same fields have to lead to the same random draws in the same order.
   EXPECT_EQ(itemValues(first), itemValues(second));
   size_t flipped = 0;
   for (const FoliageBillboard &item : first->getItems())
   {
      flipped += item.flipped;
      EXPECT_FLOAT_EQ(item.transform.getPosition().z, 3.25f);
      EXPECT_GE(item.height, 1.0f);
      EXPECT_LT(item.height, 5.0f);
      EXPECT_GE(item.width, 1.0f);
      EXPECT_LT(item.width, 3.0f);
   }
   // Flipping is random for each item, so among 40 items both kinds have to occur.
   EXPECT_GT(flipped, 0u);
   EXPECT_LT(flipped, 40u);
   // Building again on the same object uses the new seed, and the result has to differ from the
   // first client's.
   second->fields().seed = 100;
   second->buildFoliage();
   EXPECT_NE(itemValues(first), itemValues(second));
}

TEST_F(FxFoliageTest, StartFoliageReplicationBuildsTheClientsFoliage)
{
   ground(Terrain, 0);
   FoliageGhost *grass = foliage();
   // Registration alone puts the foliage in the set that StartFoliageReplication() goes through,
   // but builds nothing.
   EXPECT_TRUE(Sim::gFxFoliageSet->contains(grass));
   EXPECT_TRUE(grass->getItems().empty());
   PrintCapture printed;
   Con::evaluateText("StartFoliageReplication();");
   EXPECT_TRUE(grass->isClientReplicationStarted());
   EXPECT_EQ(grass->getItems().size(), 10u);
   EXPECT_TRUE(printed.has("fxFoliageReplicator - Client Foliage Replication Startup is complete."));

   // The script function looks the set up by name, so renaming it is enough to make the lookup
   // fail. The name is restored at the end for whatever uses the set afterwards.
   Sim::gFxFoliageSet->assignName("Elsewhere");
   printed.clear();
   Con::evaluateText("StartFoliageReplication();");
   EXPECT_TRUE(printed.has("fxFoliageReplicator - Cannot locate the 'fxFoliageSet', this is bad!"));
   Sim::gFxFoliageSet->assignName("fxFoliageSet");
}

// The ground slopes 80 degrees and only 10 are allowed, so each try fails and the rays count the
// tries: 3 items with 2 tries cast 6. Tries below one count as one, giving 3 rays, and a count of
// zero or less casts none. Taken as unsigned, -5 would become billions of items.
TEST_F(FxFoliageTest, CountsAndTriesBelowOneNeitherWrapNorHang)
{
   PlacementGround *steep = ground(Terrain, 0, 80);
   struct Case
   {
      S32 count, tries;
      U32 rays;
   } cases[] = {{0, 100, 0}, {-5, 100, 0}, {3, 0, 3}, {3, -9, 3}, {3, 2, 6}};
   for (const Case &c : cases)
   {
      // The ground is shared by all cases, so its ray counter starts again for each.
      steep->rays = 0;
      FoliageGhost *grass = foliage();
      grass->fields().foliageCount = c.count;
      grass->fields().foliageRetries = c.tries;
      grass->fields().allowedTerrainSlope = 10;
      grass->buildFoliage();
      EXPECT_TRUE(grass->getItems().empty());
      EXPECT_EQ(steep->rays, c.rays) << c.count << " " << c.tries;
      grass->deleteObject();
   }
}

// Both radii are out of range, one above the limit and one below zero, yet there is a single
// warning for the build. The build then goes on with the held values and still places the default
// 10 items.
TEST_F(FxFoliageTest, RadiiBeyondTheLimitAreHeldWithOneWarning)
{
   ground(Terrain, 0);
   FoliageGhost *grass = foliage();
   grass->fields().outerRadiusX = 5000000;
   grass->fields().innerRadiusY = -3;
   PrintCapture printed;
   grass->buildFoliage();
   EXPECT_EQ(linesWith(printed, "fxFoliageReplicator - FoliageCount held to at most 100000 and radii to 0 .. 100000."),
             1u);
   EXPECT_EQ(grass->getItems().size(), 10u);
   for (const FoliageBillboard &item : grass->getItems())
      EXPECT_LE(std::fabs(item.transform.getPosition().x), 100000.0f);
}

// The far fade lies beyond viewDistance: with 50 and a region of 10, the distance 55 gives 1 - 5 /
// 10 = 0.5, 60 gives 0 but still counts as drawn, and 61 is not drawn. The near fade lies inside
// viewClosest: with 1 and a region of 1, the distance 0.5 gives 0.5. So fadeIn belongs to the far
// end and fadeOut to the near one.
TEST_F(FxFoliageTest, FadesAtBothEndsOfTheVisibleRange)
{
   struct Case
   {
      F32 closest, fadeOut, distance, fadeIn;
      bool drawn;
      F32 fade;
   } cases[] = {
      {1, 1, 55, 10, true, 0.5f},  {1, 1, 61, 10, false, 0},  {1, 1, 60, 10, true, 0},
      {1, 1, 0.5f, 10, true, 0.5f}, {1, 1, 0, 10, true, 0},   {1, 1, 20, 10, true, 1},
      // A region of 0 is a hard edge, not an infinite reciprocal.
      {1, 1, 49.9f, 0, true, 1},   {1, 1, 50.1f, 0, false, 0}, {1, 0, 0.99f, 10, false, 0},
      {1, 0, 1, 10, true, 1},
   };
   for (const Case &c : cases)
   {
      FoliageGhost *grass = foliage([](fxFoliageReplicator::Fields &) {});
      // The reciprocals are taken when fields arrive: send them.
      fxFoliageReplicator::Fields &f = grass->fields();
      f.viewDistance = 50;
      f.viewClosest = c.closest;
      f.fadeOutRegion = c.fadeOut;
      f.fadeInRegion = c.fadeIn;
      // The foliage packs its own fields and unpacks them again, which is enough to have the
      // reciprocals computed. Fields that are merely assigned would leave fadeAt() working with
      // the old ones.
      NetConnection connection;
      std::vector<U8> buffer(1024);
      BitStream out(buffer.data(), S32(buffer.size()));
      grass->packUpdate(&connection, fxFoliageReplicator::FoliageMask, &out);
      BitStream in(buffer.data(), S32(buffer.size()));
      grass->unpackUpdate(&connection, &in);
      // Starts at a value no fade can have, so a call that returns true without setting it fails
      // the check below. When the item is not drawn the value is not looked at.
      F32 fade = -1;
      EXPECT_EQ(grass->fadeAt(c.distance, &fade), c.drawn) << c.distance << " " << c.fadeIn << " " << c.fadeOut;
      if (c.drawn)
      {
         EXPECT_NEAR(fade, c.fade, 1e-4f) << c.distance << " " << c.fadeIn << " " << c.fadeOut;
      }
      grass->deleteObject();
   }
}

// The area is 80 units across and is halved four times to leaves 5 units wide, so 5.5 behind the
// camera leaves half a unit to spare. A view of 90 degrees from the centre covers about a quarter
// of the area, some 75 of the 300 items, well inside the bounds of 30 and 200.
TEST_F(FxFoliageTest, CullingDrawsOnlyWhatLiesInTheViewAndWithoutItEveryItemIsTested)
{
   ground(Terrain, 0);
   FoliageGhost *grass = foliage([](fxFoliageReplicator::Fields &f) {
      f.foliageCount = 300;
      f.outerRadiusX = f.outerRadiusY = 40;
      f.cullResolution = 8;
      // Farther than any item can be, so distance removes none and only the view decides.
      f.viewDistance = 200;
   });
   grass->buildFoliage();
   ASSERT_EQ(grass->getItems().size(), 300u);
   std::unique_ptr<SceneState> state = viewFrom(Point3F(0, 0, 2));
   const std::vector<fxFoliageReplicator::DrawnItem> &culled = grass->chooseItems(*state, 0.0f);
   // Whole leaves are culled: no item lies farther behind the camera than a
   // leaf is wide (80 / 16 units).
   size_t behind = 0;
   for (const fxFoliageReplicator::DrawnItem &drawn : culled)
      behind += drawn.item->box.max.y < -5.5f;
   EXPECT_EQ(behind, 0u);
   EXPECT_GT(culled.size(), 30u);
   EXPECT_LT(culled.size(), 200u);
   // Items in several leaves are drawn once.
   for (size_t i = 0; i < culled.size(); i++)
      for (size_t j = i + 1; j < culled.size(); j++)
         EXPECT_NE(culled[i].item, culled[j].item);

   grass->fields().useCulling = false;
   // Without the tree no item is dropped for being out of view. Only its distance is tested, so
   // those behind the camera are returned as well.
   EXPECT_EQ(grass->chooseItems(*state, 0.0f).size(), 300u);
}

// With sync all billboards share one sway angle, so their leans are equal to the last bit and can
// be compared with ==. Without it each has its own angle, and at least one has to differ from the
// first.
TEST_F(FxFoliageTest, SwaySyncLeansEveryBillboardAlike)
{
   ground(Terrain, 0);
   for (bool sync : {true, false})
   {
      FoliageGhost *grass = foliage();
      grass->fields().swayOn = true;
      grass->fields().swaySync = sync;
      // Culling is off and the view distance large, so that all ten items are returned and can be
      // compared.
      grass->fields().useCulling = false;
      grass->fields().viewDistance = 500;
      grass->buildFoliage();
      std::unique_ptr<SceneState> state = viewFrom(Point3F(0, 0, 2));
      // A frame draws at the angle reached by the frames before it.
      grass->chooseItems(*state, 0.0f);
      // This call moves the angles on by 1.3 seconds but still draws at the old ones. The call
      // after it, with no time passing, shows where they arrived.
      grass->chooseItems(*state, 1.3f);
      const std::vector<fxFoliageReplicator::DrawnItem> &drawn = grass->chooseItems(*state, 0.0f);
      ASSERT_EQ(drawn.size(), 10u);
      bool alike = true;
      for (const fxFoliageReplicator::DrawnItem &item : drawn)
      {
         alike = alike && item.side == drawn[0].side && item.front == drawn[0].front;
         // The default sway magnitudes, 0.1 to the side and 0.2 to the front, bound the lean. The
         // small margin is for rounding.
         EXPECT_LE(std::fabs(item.side), 0.1f + 1e-6f);
         EXPECT_LE(std::fabs(item.front), 0.2f + 1e-6f);
      }
      EXPECT_EQ(alike, sync);
      if (sync)
      {
         EXPECT_FALSE(drawn[0].side == 0.1f && drawn[0].front == 0.0f);   // moved on from angle 0
      }
      grass->deleteObject();
   }
}

// The angles advance at a rate found by dividing by these times, so a zero would give an infinite
// rate and then a NaN. The first two cases switch off only the pulse, which leaves the luminance
// at 1. The last two switch off only the sway, which leaves the lean at 0.
TEST_F(FxFoliageTest, TimesOfZeroOrLessMeanNoPulseOrSway)
{
   ground(Terrain, 0);
   struct Case
   {
      F32 lightTime, minSway, maxSway;
   } cases[] = {{0, 3, 10}, {-1, 3, 10}, {5, 0, 10}, {5, 3, -2}};
   for (const Case &c : cases)
   {
      FoliageGhost *grass = foliage();
      fxFoliageReplicator::Fields &f = grass->fields();
      f.lightOn = f.swayOn = true;
      f.lightTime = c.lightTime;
      f.minSwayTime = c.minSway;
      f.maxSwayTime = c.maxSway;
      f.useCulling = false;
      grass->buildFoliage();
      std::unique_ptr<SceneState> state = viewFrom(Point3F(0, 0, 2));
      for (F32 dt : {0.5f, 2.0f})
         for (const fxFoliageReplicator::DrawnItem &item : grass->chooseItems(*state, dt))
         {
            EXPECT_TRUE(std::isfinite(item.luminance) && std::isfinite(item.side) && std::isfinite(item.front));
            if (c.lightTime <= 0)
            {
               EXPECT_EQ(item.luminance, 1.0f);
            }
            if (c.minSway <= 0 || c.maxSway <= 0)
            {
               EXPECT_EQ(item.side, 0.0f);
            }
         }
      // The stored angles are checked too, since one that is not finite would spoil all later
      // frames even if this one looked right.
      for (const FoliageBillboard &item : grass->getItems())
         EXPECT_TRUE(std::isfinite(item.swayAngle) && std::isfinite(item.lightAngle));
      grass->deleteObject();
   }
}

TEST_F(FxFoliageTest, PulseStaysBetweenTheLuminances)
{
   ground(Terrain, 0);
   FoliageGhost *grass = foliage();
   grass->fields().lightOn = true;
   grass->fields().useCulling = false;
   grass->fields().minLuminance = 0.4f;
   grass->fields().maxLuminance = 0.8f;
   grass->buildFoliage();
   std::unique_ptr<SceneState> state = viewFrom(Point3F(0, 0, 2));
   // The limits start at the wrong ends, so the first items drawn replace both.
   F32 lowest = 1, highest = 0;
   // Forty frames of 0.13 seconds make 5.2 seconds of pulse. The checks against 0.5 and 0.7 make
   // sure that the luminance really swings across the range, since a constant value would pass the
   // first two.
   for (int frame = 0; frame < 40; frame++)
      for (const fxFoliageReplicator::DrawnItem &item : grass->chooseItems(*state, 0.13f))
      {
         lowest = std::min(lowest, item.luminance);
         highest = std::max(highest, item.luminance);
      }
   EXPECT_GE(lowest, 0.4f - 1e-5f);
   EXPECT_LE(highest, 0.8f + 1e-5f);
   EXPECT_LT(lowest, 0.5f);
   EXPECT_GT(highest, 0.7f);
}

// Each case spoils one field on the server's side, and packUpdate() sends it as it is. The client
// has to refuse it when unpacking, because it cannot rely on what a server sends.
TEST_F(FxFoliageTest, AnUpdateThatIsNotFiniteOrNamesAnUnsafeFileIsAnInvalidPacket)
{
   struct Case
   {
      const char *name;
      void (*spoil)(fxFoliageReplicator::Fields &);
   } cases[] = {
      {"width", [](fxFoliageReplicator::Fields &f) { f.maxWidth = std::nanf(""); }},
      {"view distance", [](fxFoliageReplicator::Fields &f) { f.viewDistance = INFINITY; }},
      {"light time", [](fxFoliageReplicator::Fields &f) { f.lightTime = -INFINITY; }},
      {"absolute file", [](fxFoliageReplicator::Fields &f) { f.foliageFile = StringTable->insert("/tmp/grass.png"); }},
      {"climbing file", [](fxFoliageReplicator::Fields &f) { f.foliageFile = StringTable->insert("../grass.png"); }},
   };
   for (const Case &c : cases)
   {
      fxFoliageReplicator server;
      c.spoil(server.fields());
      NetConnection connection;
      std::vector<U8> buffer(1024);
      BitStream out(buffer.data(), S32(buffer.size()));
      server.packUpdate(&connection, fxFoliageReplicator::FoliageMask, &out);
      FoliageGhost ghost;
      BitStream in(buffer.data(), S32(buffer.size()));
      // The packet error is static and outlives the connection, so without this an error from the
      // previous case would pass for one from this case.
      NetConnection::clearPacketError();
      ghost.unpackUpdate(&connection, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet fxFoliageReplicator::unpackUpdate()") << c.name;
      // The ghost's file starts out null and has to stay so. For the two file cases this shows
      // that the refused name was not stored.
      EXPECT_EQ(ghost.fields().foliageFile, nullptr) << c.name;
   }
}

// Sends changed fields of each type, numbers, flags, a file name and a colour, through one buffer.
// Reading has to follow the order of writing exactly, so a field that is missing or swapped on one
// side shows up as wrong values in those after it.
TEST_F(FxFoliageTest, TheUpdateCarriesEveryFieldAndRebuildsAStartedClient)
{
   ground(Terrain, 0);
   fxFoliageReplicator server;
   fxFoliageReplicator::Fields &f = server.fields();
   f.foliageFile = StringTable->insert("game/grass.png");
   f.seed = 4242;
   f.foliageCount = 12;
   f.debugBoxHeight = 0.5f;
   f.innerRadiusX = 3;
   f.outerRadiusY = 60;
   f.minWidth = 0.5f;
   f.fixSizeToMax = true;
   f.randomFlip = false;
   f.cullResolution = 16;
   f.groundAlpha = 0.3f;
   f.swayOn = f.swaySync = f.lightOn = true;
   f.maxLuminance = 0.9f;
   f.allowOnStatics = false;
   f.allowedTerrainSlope = 33;
   f.hideFoliage = true;
   f.placementAreaHeight = 7;
   f.placementColour = ColorF(0, 1, 0, 1);
   FoliageGhost *ghost = foliage();
   // Replication is started before the update arrives, which is what makes unpackUpdate() build by
   // itself. There is no call to buildFoliage() in this test.
   ghost->startClientReplication();
   NetConnection connection;
   std::vector<U8> buffer(1024);
   BitStream out(buffer.data(), S32(buffer.size()));
   server.packUpdate(&connection, fxFoliageReplicator::FoliageMask, &out);
   BitStream in(buffer.data(), S32(buffer.size()));
   ghost->unpackUpdate(&connection, &in);
   const fxFoliageReplicator::Fields &g = ghost->fields();
   EXPECT_EQ(g.seed, 4242);
   EXPECT_EQ(g.foliageCount, 12);
   EXPECT_EQ(g.debugBoxHeight, 0.5f);
   EXPECT_EQ(g.innerRadiusX, 3);
   EXPECT_EQ(g.outerRadiusY, 60);
   EXPECT_EQ(g.minWidth, 0.5f);
   EXPECT_TRUE(g.fixSizeToMax && !g.randomFlip && g.swayOn && g.swaySync && g.lightOn && g.hideFoliage);
   EXPECT_EQ(g.cullResolution, 16);
   EXPECT_EQ(g.groundAlpha, 0.3f);
   EXPECT_EQ(g.maxLuminance, 0.9f);
   EXPECT_FALSE(g.allowOnStatics);
   EXPECT_EQ(g.allowedTerrainSlope, 33);
   EXPECT_EQ(g.placementAreaHeight, 7);
   EXPECT_EQ(g.placementColour.green, 1.0f);
   // Rebuilt at once with the new fields: every item at the maximum size.
   ASSERT_EQ(ghost->getItems().size(), 12u);
   // The height is the maximum of 5 because fixSizeToMax was sent. The aspect ratio is left fixed,
   // so the width follows the height and is 5 too, not the 3 that bounds free widths. hideFoliage
   // does not keep the items from being built.
   for (const FoliageBillboard &item : ghost->getItems())
   {
      EXPECT_EQ(item.height, 5.0f);
      EXPECT_EQ(item.width, 5.0f);
      EXPECT_FALSE(item.flipped);
   }
}
