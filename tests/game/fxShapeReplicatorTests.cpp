// The shape replicator: seeded copies placed by downward rays on the
// server (with Interactions) and on client ghosts after
// "StartClientReplication", the restraints on what a copy may stand on, the
// limits on counts and radii, and the update on the wire.
#include "game/fx/fxShapeReplicator.h"
#include "placementGround.h"
#include "sceneryShapes.h"
#include "shapeBaseTestSupport.h"

#include "core/bitStream.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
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
   const U32 Terrain = 0x4;
   const U32 Interior = 0x8;
   const U32 Water = 0x10;
   // A kind may hold more than one bit: this one is 0x1000001. The masks tell a PlacementGround
   // which kind of object it stands for.
   const U32 StaticShape = 0x1 | 0x1000000;

   // The flag is set before registerObject(), so the replicator registers as a client's object and
   // holds no copies until StartClientReplication() is called.
   class ReplicatorGhost : public fxShapeReplicator
   {
   public:
      ReplicatorGhost() { mNetFlags |= IsGhost; }
   };

   /// Where a copy stands, how it is turned and scaled.
   struct CopyPlace
   {
      // Nineteen numbers: the 16 of the matrix, then the 3 of the scale. They are compared
      // exactly, with no tolerance, so the same seed has to give the same bits on both sides.
      std::vector<F32> values;
      bool operator==(const CopyPlace &other) const { return values == other.values; }
   };

   // Keeps the order of getCopies(), so two lists are equal only when the copies match in number,
   // place and order.
   std::vector<CopyPlace> placesOf(const fxShapeReplicator *replicator)
   {
      std::vector<CopyPlace> places;
      for (const fxShapeReplicatedStatic *copy : replicator->getCopies())
      {
         CopyPlace place;
         const MatrixF &m = copy->getTransform();
         place.values.assign(m.m, m.m + 16);
         const Point3F &scale = copy->getScale();
         place.values.insert(place.values.end(), {scale.x, scale.y, scale.z});
         places.push_back(place);
      }
      return places;
   }

   // Counts lines, not occurrences: a line holding the text twice adds 1. The tests use it where
   // has() would not tell one warning from several.
   size_t linesWith(const PrintCapture &printed, const std::string &text)
   {
      size_t count = 0;
      for (const PrintCapture::Line &line : printed.lines)
         count += line.text.find(text) != std::string::npos;
      return count;
   }

   class FxShapeReplicatorTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
         openClientScene();
         // A drawn box only: rays pass through copies, so none stands on another.
         rock = sceneryShapes::put("rock", {{"detail2", {-0.5f, -0.5f, 0, 0.5f, 0.5f, 1}, 2}});
      }

      // The grounds are destroyed first, while the scenes still stand; left to the fixture's own
      // destruction they would outlive both.
      void TearDown() override
      {
         grounds.clear();
         ShapeBaseTestBase::TearDown();
         closeClientScene();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
      }

      // Adds to the grounds already standing, so a test can stack water over terrain. The fixture
      // owns the result, and the pointer holds until grounds.clear(). The default extent of 1000
      // each way is wider than the rings of most tests.
      PlacementGround *ground(bool ghost, U32 kind, F32 height, F32 slope = 0, F32 minX = -1000, F32 maxX = 1000)
      {
         grounds.emplace_back(new PlacementGround(ghost, kind, height, slope, minX, -1000, maxX, 1000));
         return grounds.back().get();
      }

      /// The server's replicator from script fields (the shape file is the rock
      /// unless the fields name one).
      fxShapeReplicator *server(const std::string &fields)
      {
         // The given fields follow ShapeFile, so a ShapeFile among them wins. Copies are made
         // while the object is being created, so the ground has to stand before this call. Every
         // object gets the name Rocks, so a test deletes the last one before making another, or
         // the lookup could find the wrong one.
         eval("new fxShapeReplicator(Rocks) { ShapeFile = \"" + rock + "\"; " + fields + " };");
         fxShapeReplicator *made = nullptr;
         Sim::findObject("Rocks", made);
         return made;
      }

      /// A client's ghost of the server object, registered, its copies not made.
      static ReplicatorGhost *ghostOf(fxShapeReplicator *source)
      {
         // The update is read before the ghost is registered, so it registers with its fields
         // already set. The checks are EXPECTs because a gtest ASSERT cannot be used in a function
         // that returns a value. The caller may delete the ghost; otherwise it stays in the root
         // group.
         NetConnection connection;
         std::vector<U8> buffer(2048);
         BitStream out(buffer.data(), S32(buffer.size()));
         source->packUpdate(&connection, fxShapeReplicator::ReplicationMask | fxShapeReplicator::LightingMask, &out);
         ReplicatorGhost *ghost = new ReplicatorGhost;
         BitStream in(buffer.data(), S32(buffer.size()));
         NetConnection::clearPacketError();
         ghost->unpackUpdate(&connection, &in);
         EXPECT_STREQ(NetConnection::getPacketError(), "");
         EXPECT_TRUE(ghost->registerObject());
         Sim::getRootGroup()->addObject(ghost);
         return ghost;
      }

      std::string rock;
      // Held by pointer so that the addresses ground() hands out stay valid when the vector grows.
      std::vector<std::unique_ptr<PlacementGround>> grounds;
   };
}

TEST_F(FxShapeReplicatorTest, OneSeedGivesTheSameCopiesOnTheServerAndOnTwoClients)
{
   // One ground for each side at the same height: the server's rays need the first and the ghosts'
   // rays the second.
   ground(false, Terrain, 3);
   ground(true, Terrain, 3);
   fxShapeReplicator *rocks = server("Seed = 77; ShapeCount = 12; OuterRadiusX = 40; OuterRadiusY = 20; "
                                     "ShapeScaleMin = \"1 0.5 2\"; ShapeScaleMax = \"3 1 4\"; "
                                     "ShapeRotateMax = \"10 20 360\"; OffsetZ = 1;");
   ASSERT_TRUE(rocks);
   const std::vector<CopyPlace> onServer = placesOf(rocks);
   ASSERT_EQ(onServer.size(), 12u);
   for (fxShapeReplicatedStatic *copy : rocks->getCopies())
   {
      const Point3F at = copy->getPosition();
      // The ground at 3 plus OffsetZ 1.
      EXPECT_FLOAT_EQ(at.z, 4.0f);
      // Inside the ellipse of radii 40 and 20: 1600 is 40 squared and 400 is 20 squared, with a
      // little room for rounding.
      EXPECT_LE(at.x * at.x / 1600 + at.y * at.y / 400, 1.0001f);
      EXPECT_TRUE(copy->isLocked());
      // Each client grows its own copies from the seed; if the server ghosted its copies too, a
      // client would have every rock twice.
      EXPECT_FALSE(copy->isGhostable());
   }

   // Two clients, one after the other (each is a machine of its own).
   for (int client = 0; client < 2; client++)
   {
      PrintCapture printed;
      ReplicatorGhost *ghost = ghostOf(rocks);
      EXPECT_TRUE(ghost->getCopies().empty());
      Con::evaluateText("StartClientReplication();");
      EXPECT_TRUE(printed.has("Client Replication Startup has Happened!"));
      EXPECT_TRUE(ghost->isClientReplicationStarted());
      EXPECT_EQ(placesOf(ghost), onServer) << "client " << client;
      for (const fxShapeReplicatedStatic *copy : ghost->getCopies())
         EXPECT_TRUE(copy->isClientObject());
      // Deleted before the next round so that StartClientReplication() meets a single ghost each
      // time.
      ghost->deleteObject();
   }

   // fields() writes the seed directly, so createShapes() is called by hand to place copies from
   // it. One differing copy is enough to make the lists unequal.
   rocks->fields().seed = 78;
   rocks->createShapes();
   EXPECT_FALSE(placesOf(rocks) == onServer);
}

TEST_F(FxShapeReplicatorTest, WithoutInteractionsTheServerMakesNoCopies)
{
   // The ground is there so that the missing copies can only be due to Interactions being off.
   ground(false, Terrain, 0);
   fxShapeReplicator *rocks = server("Interactions = false;");
   EXPECT_TRUE(rocks->getCopies().empty());
   EXPECT_TRUE(Sim::gFxReplicatorSet->contains(rocks));
}

TEST_F(FxShapeReplicatorTest, AnUnplaceableCopyIsReportedOnceAndTheOthersArePlaced)
{
   // Ground only on the side x > 0, one try each: copies drawn over x < 0 fail.
   ground(false, Terrain, 0, 0, 0, 1000);
   // Capturing starts before the object is made, because the messages are printed during its
   // creation.
   PrintCapture printed;
   fxShapeReplicator *rocks = server("Seed = 5; ShapeCount = 30; ShapeRetries = 1; OuterRadiusX = 50;");
   const size_t failed = linesWith(printed, "Could not find satisfactory position for shape '" + rock + "' on Server!");
   EXPECT_GT(failed, 0u);
   EXPECT_GT(rocks->getCopies().size(), 0u);
   // With one try each, a copy either stands or prints one line, so the two numbers add up to
   // ShapeCount.
   EXPECT_EQ(failed + rocks->getCopies().size(), 30u);
   EXPECT_TRUE(printed.has("[Rocks: " + std::to_string(rocks->getId()) + "] - Could not find"));
   for (const fxShapeReplicatedStatic *copy : rocks->getCopies())
      EXPECT_GE(copy->getPosition().x, 0.0f);
}

TEST_F(FxShapeReplicatorTest, WhatACopyMayStandOn)
{
   // A row with placed false expects no copies, so its height is never compared.
   struct Case
   {
      const char *name;
      U32 kind;
      F32 slope;
      const char *fields;
      bool placed;
      F32 height;   ///< where the copies stand when placed
   } cases[] = {
      {"terrain", Terrain, 0, "", true, 10},
      {"terrain refused", Terrain, 0, "AllowOnTerrain = false;", false, 0},
      {"interior refused", Interior, 0, "AllowOnInteriors = false;", false, 0},
      {"static refused", StaticShape, 0, "AllowOnStatics = false;", false, 0},
      {"water refused by default", Water, 0, "", false, 0},
      {"water surface", Water, 0, "AllowOnWater = true; AllowWaterSurface = true;", true, 10},
      {"60 degrees with 45 allowed", Terrain, 60, "AllowedTerrainSlope = 45;", false, 0},
      {"60 degrees with 70 allowed", Terrain, 60, "AllowedTerrainSlope = 70;", true, 10},
   };
   for (const Case &c : cases)
   {
      // Removes the last row's ground, which would otherwise catch rays meant for this one.
      grounds.clear();
      // The slope tilts the normal the ground reports but not its height, which is why the 60
      // degree row still expects copies at 10.
      ground(false, c.kind, 10, c.slope);
      fxShapeReplicator *rocks = server(std::string("ShapeCount = 4; ShapeRetries = 3; ") + c.fields);
      ASSERT_TRUE(rocks) << c.name;
      EXPECT_EQ(rocks->getCopies().size(), c.placed ? 4u : 0u) << c.name;
      for (const fxShapeReplicatedStatic *copy : rocks->getCopies())
         EXPECT_FLOAT_EQ(copy->getPosition().z, c.height) << c.name;
      rocks->deleteObject();
   }
}

TEST_F(FxShapeReplicatorTest, WaterWithoutItsSurfaceAllowedPutsCopiesOnTheGroundBelow)
{
   // Water alone first: the surface is not allowed and there is nothing beneath it, so no copy
   // finds a place.
   ground(false, Water, 10);
   fxShapeReplicator *nothingBelow = server("ShapeCount = 3; ShapeRetries = 2; AllowOnWater = true;");
   EXPECT_TRUE(nothingBelow->getCopies().empty());
   nothingBelow->deleteObject();

   // The water at 10 still stands over this terrain at 2. Copies at 2 therefore show that the ray
   // went on through the surface.
   ground(false, Terrain, 2);
   fxShapeReplicator *rocks = server("ShapeCount = 3; AllowOnWater = true;");
   ASSERT_EQ(rocks->getCopies().size(), 3u);
   for (const fxShapeReplicatedStatic *copy : rocks->getCopies())
      EXPECT_FLOAT_EQ(copy->getPosition().z, 2.0f);
}

TEST_F(FxShapeReplicatorTest, AMissingShapeFileStopsAfterOneWarningWithNoCopies)
{
   ground(false, Terrain, 0);
   PrintCapture printed;
   // This ShapeFile overrides the rock that server() puts first. Five copies are asked for but one
   // warning is expected, so placing has to stop at the first failed load.
   fxShapeReplicator *rocks = server("ShapeFile = \"game/shapes/none.dts\"; ShapeCount = 5;");
   ASSERT_TRUE(rocks);
   EXPECT_TRUE(rocks->getCopies().empty());
   EXPECT_EQ(linesWith(printed, "[Rocks] - Could not load shape file 'game/shapes/none.dts'!"), 1u);
}

TEST_F(FxShapeReplicatorTest, AllAllowedsOffPlacesNothing)
{
   // Terrain stands ready, so only the four switches can be the reason that nothing is placed.
   ground(false, Terrain, 0);
   PrintCapture printed;
   fxShapeReplicator *rocks =
      server("AllowOnTerrain = false; AllowOnInteriors = false; AllowOnStatics = false; AllowOnWater = false;");
   EXPECT_TRUE(rocks->getCopies().empty());
   EXPECT_TRUE(printed.has("[Rocks] - Could not place object, All alloweds are off!"));
}

TEST_F(FxShapeReplicatorTest, CountsAndTriesBelowOneNeitherWrapNorHang)
{
   // Ground under the whole ring that refuses every try by its slope: its
   // rays count the tries.
   PlacementGround *steep = ground(false, Terrain, 0, 80);
   // Rays are copies times tries, and a try count below 1 is taken as 1: 2 copies with -7 retries
   // give 2 rays, with 3 retries 6. A count of 0 or less casts none.
   struct Case
   {
      const char *fields;
      U32 rays;
   } cases[] = {
      {"ShapeCount = 0;", 0},
      {"ShapeCount = -3;", 0},
      {"ShapeCount = 2; ShapeRetries = 0;", 2},
      {"ShapeCount = 2; ShapeRetries = -7;", 2},
      {"ShapeCount = 2; ShapeRetries = 3;", 6},
   };
   for (const Case &c : cases)
   {
      // One ground serves all the rows, so its counter starts again for each.
      steep->rays = 0;
      fxShapeReplicator *rocks = server(std::string("AllowedTerrainSlope = 10; ") + c.fields);
      ASSERT_TRUE(rocks) << c.fields;
      EXPECT_TRUE(rocks->getCopies().empty()) << c.fields;
      EXPECT_EQ(steep->rays, c.rays) << c.fields;
      rocks->deleteObject();
   }
}

TEST(FxReplicaLimits, CountsTriesAndRadiiAreHeldWithinTheirLimits)
{
   struct Count
   {
      // A negative count becomes 0 without being reported as clamped; only going over the limit
      // is, so 10001 gives 10000 and true. The lowest S32 is written as a difference because
      // 2147483648 does not fit an int literal.
      S32 given;
      U32 used;
      bool clamped;
   } counts[] = {{-2147483647 - 1, 0, false}, {-1, 0, false}, {0, 0, false}, {1, 1, false},
                 {10000, 10000, false}, {10001, 10000, true}, {2147483647, 10000, true}};
   for (const Count &c : counts)
   {
      bool clamped = false;
      EXPECT_EQ(fxReplicaCount(c.given, 10000, &clamped), c.used) << c.given;
      EXPECT_EQ(clamped, c.clamped) << c.given;
   }
   EXPECT_EQ(fxReplicaTries(-5), 1u);
   EXPECT_EQ(fxReplicaTries(0), 1u);
   EXPECT_EQ(fxReplicaTries(7), 7u);
   struct Radius
   {
      // Unlike counts, a negative radius is reported: -1 gives 0 and true. Both ends of the range,
      // 0 and 100000, pass unchanged.
      S32 given, used;
      bool clamped;
   } radii[] = {{-1, 0, true}, {0, 0, false}, {100000, 100000, false}, {100001, 100000, true}};
   for (const Radius &r : radii)
   {
      bool clamped = false;
      EXPECT_EQ(fxReplicaRadius(r.given, &clamped), r.used) << r.given;
      EXPECT_EQ(clamped, r.clamped) << r.given;
   }
}

TEST_F(FxShapeReplicatorTest, ACountBeyondTheLimitWarnsOnceAndIsHeld)
{
   // Widened to 200000 along x so that a radius that was not held would find ground past 100000
   // and show in the positions below.
   ground(false, Terrain, 0, 0, -200000, 200000);
   PrintCapture printed;
   fxShapeReplicator *rocks = server("ShapeCount = 4; OuterRadiusX = 200000;");
   // Only the radius is over its limit here; one message covers counts and radii alike.
   EXPECT_EQ(linesWith(printed, "[Rocks] - ShapeCount held to at most 10000 and radii to 0 .. 100000."), 1u);
   ASSERT_EQ(rocks->getCopies().size(), 4u);
   for (const fxShapeReplicatedStatic *copy : rocks->getCopies())
      EXPECT_LE(std::fabs(copy->getPosition().x), 100000.0f);
}

TEST_F(FxShapeReplicatorTest, AnUpdateThatIsNotFiniteOrNamesAnUnsafeFileIsAnInvalidPacket)
{
   // Without Interactions the server makes no copies, so this test needs no ground.
   fxShapeReplicator *rocks = server("Interactions = false;");
   struct Case
   {
      const char *name;
      void (*spoil)(fxShapeReplicator::Fields &);
   } cases[] = {
      {"scale", [](fxShapeReplicator::Fields &f) { f.shapeScaleMax.y = std::nanf(""); }},
      {"rotation", [](fxShapeReplicator::Fields &f) { f.shapeRotateMin.z = INFINITY; }},
      {"alignment", [](fxShapeReplicator::Fields &f) { f.terrainAlignment.x = -INFINITY; }},
      {"absolute file", [](fxShapeReplicator::Fields &f) { f.shapeFile = StringTable->insert("/etc/rock.dts"); }},
      {"climbing file", [](fxShapeReplicator::Fields &f) { f.shapeFile = StringTable->insert("game/../../rock.dts"); }},
   };
   // Kept to restore the fields before each row, so that only one value is spoiled at a time.
   const fxShapeReplicator::Fields good = rocks->fields();
   for (const Case &c : cases)
   {
      rocks->fields() = good;
      c.spoil(rocks->fields());
      NetConnection connection;
      std::vector<U8> buffer(1024);
      BitStream out(buffer.data(), S32(buffer.size()));
      rocks->packUpdate(&connection, fxShapeReplicator::ReplicationMask, &out);
      ReplicatorGhost ghost;
      BitStream in(buffer.data(), S32(buffer.size()));
      NetConnection::clearPacketError();
      ghost.unpackUpdate(&connection, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet fxShapeReplicator::unpackUpdate()") << c.name;
      // The ghost is new for each row and its file name is still null after the refusal, so the
      // refused name was not stored.
      EXPECT_EQ(ghost.fields().shapeFile, nullptr) << c.name;
   }
}

TEST_F(FxShapeReplicatorTest, TheUpdateCarriesEveryReplicationField)
{
   // Most values differ from their neighbours, as with the radii 1, 2, 30 and 40, so two fields
   // read in the wrong order would show.
   fxShapeReplicator *rocks = server(
      "Interactions = false; Seed = 123456; ShapeCount = 7; ShapeRetries = 9; InnerRadiusX = 1; InnerRadiusY = 2; "
      "OuterRadiusX = 30; OuterRadiusY = 40; FixShapeAspect = true; ShapeScaleMin = \"0.5 0.6 0.7\"; "
      "ShapeScaleMax = \"2 3 4\"; ShapeRotateMin = \"-5 -6 -7\"; ShapeRotateMax = \"5 6 7\"; OffsetZ = -3; "
      "AllowOnTerrain = false; AllowOnWater = true; AllowWaterSurface = true; AllowedTerrainSlope = -20; "
      "AlignToTerrain = true; TerrainAlignment = \"2 3 4\"; HideReplications = true; ShowPlacementArea = false; "
      "PlacementAreaHeight = 12; PlacementColour = \"1 0 0.2 1\"; position = \"5 6 7\";");
   ReplicatorGhost *ghost = ghostOf(rocks);
   const fxShapeReplicator::Fields &a = rocks->fields();
   const fxShapeReplicator::Fields &b = ghost->fields();
   EXPECT_EQ(b.seed, 123456);
   EXPECT_EQ(b.shapeCount, 7);
   EXPECT_EQ(b.shapeRetries, 9);
   EXPECT_STREQ(b.shapeFile, rock.c_str());
   EXPECT_EQ(std::vector<S32>({b.innerRadiusX, b.innerRadiusY, b.outerRadiusX, b.outerRadiusY}),
             std::vector<S32>({1, 2, 30, 40}));
   EXPECT_TRUE(b.fixShapeAspect);
   EXPECT_TRUE(b.shapeScaleMin.equals(a.shapeScaleMin));
   EXPECT_TRUE(b.shapeScaleMax.equals(a.shapeScaleMax));
   EXPECT_TRUE(b.shapeRotateMin.equals(a.shapeRotateMin));
   EXPECT_TRUE(b.shapeRotateMax.equals(a.shapeRotateMax));
   EXPECT_EQ(b.offsetZ, -3);
   EXPECT_FALSE(b.allowOnTerrain);
   // AllowOnInteriors and AllowOnStatics are not named in the script, so these two check that the
   // defaults arrive as well.
   EXPECT_TRUE(b.allowOnInteriors && b.allowOnStatics && b.allowOnWater && b.allowWaterSurface);
   EXPECT_EQ(b.allowedTerrainSlope, -20);
   EXPECT_TRUE(b.alignToTerrain);
   EXPECT_TRUE(b.terrainAlignment.equals(a.terrainAlignment));
   EXPECT_TRUE(b.hideReplications);
   EXPECT_FALSE(b.interactions);
   EXPECT_FALSE(b.showPlacementArea);
   EXPECT_EQ(b.placementAreaHeight, 12);
   // 0.2 is 51 / 255, a step that a colour byte holds, so the tolerance can stay this small.
   EXPECT_NEAR(b.placementColour.blue, 51.0f / 255.0f, 1e-6f);
   EXPECT_TRUE(ghost->getPosition().equals(Point3F(5, 6, 7)));
}

TEST_F(FxShapeReplicatorTest, AlignedCopiesTurnByTheAlignmentTimesTheGroundNormal)
{
   ground(false, Terrain, 0, 30);
   fxShapeReplicator *rocks = server("ShapeCount = 1; AlignToTerrain = true; TerrainAlignment = \"0 2 0\";");
   ASSERT_EQ(rocks->getCopies().size(), 1u);
   // Normal (sin 30, 0, cos 30) and alignment (0, 2, 0): the normal's y is 0,
   // so the copy does not turn.
   const MatrixF &turned = rocks->getCopies()[0]->getTransform();
   EXPECT_NEAR(turned(0, 0), 1.0f, 1e-5f);
   // The next object takes the same name, so this one has to go first.
   rocks->deleteObject();

   fxShapeReplicator *tilted = server("ShapeCount = 1; AlignToTerrain = true; TerrainAlignment = \"2 0 0\";");
   ASSERT_EQ(tilted->getCopies().size(), 1u);
   // A turn of 2 x sin 30 = 1 radian about x: the y axis leans by cos 1.
   const MatrixF &leaning = tilted->getCopies()[0]->getTransform();
   // The sign is dropped because only the size of the lean matters: cos 1 is about 0.54, where an
   // unturned copy would give 1.
   EXPECT_NEAR(std::fabs(leaning(1, 1)), std::cos(1.0f), 1e-5f);
}

TEST_F(FxShapeReplicatorTest, TheEditorBringsTheReplicatorIntoTheScene)
{
   // A replicator stands in no container by itself, even on the server. onEditorEnable() puts it
   // into the server's, and onEditorDisable() has to undo that fully, back to a null container.
   fxShapeReplicator *rocks = server("Interactions = false;");
   EXPECT_FALSE(rocks->isInEditorScene());
   EXPECT_EQ(rocks->getContainer(), nullptr);
   rocks->onEditorEnable();
   EXPECT_TRUE(rocks->isInEditorScene());
   EXPECT_EQ(rocks->getContainer(), &gServerContainer);
   rocks->onEditorDisable();
   EXPECT_FALSE(rocks->isInEditorScene());
   EXPECT_EQ(rocks->getContainer(), nullptr);
}
