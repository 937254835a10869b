// Scenery shapes: registration needs a shape that loads; collision details
// collide and take their line-of-sight partner "LOS-<i + 9>" when there is
// one; sight details alone answer rays but never collide; detail names stay
// as written in the shared shape; the update carries place, name and
// lighting options (at most 7 light-group ghosts); nothing is drawn beyond
// 99% fog.
#include "shapeBaseTestSupport.h"
#include "sceneryShapes.h"

#include "collision/boxConvex.h"
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/convexFeatureSet.h"
#include "game/tsStatic.h"
#include "lightingSystem/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "math/mathIO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
   using sceneryShapes::DetailBox;

   std::vector<F32> coordinates(const Point3F &p)
   {
      // Vectors compare element by element and print their values on failure. The comparison is
      // exact, so it suits only coordinates that floats hold exactly.
      return {p.x, p.y, p.z};
   }

   std::vector<S32> list(const Vector<S32> &values)
   {
      return std::vector<S32>(values.begin(), values.end());
   }

   // Boxes: the drawn block, the collision block at the same place, and a
   // sight box that stands apart (x 10..11) so a ray tells which answered.
   const DetailBox Drawn = {"detail8", {0, 0, 0, 2, 2, 2}, 8};
   // The two fillers take places 1 and 2 after the drawn block at 0, so that Collision-3 also
   // stands at place 3 in the shape.
   const DetailBox Filler1 = {"Debris-1", {0, 0, 0, 2, 2, 2}};
   const DetailBox Filler2 = {"Debris-2", {0, 0, 0, 2, 2, 2}};
   const DetailBox Collision3 = {"Collision-3", {0, 0, 0, 2, 2, 2}};
   // 3 + 9 = 12 makes this the sight partner of Collision-3.
   const DetailBox Sight12 = {"LOS-12", {10, 0, 0, 11, 2, 2}};
   // There is no collision detail for this one to belong to, and its name is in lower case, which
   // must be recognised as well.
   const DetailBox LoneSight = {"los-5", {10, 0, 0, 11, 2, 2}};

   /// A light-group light with a ghost index of its own on a connection that
   /// does not ghost (where an object's own index answers).
   class GroupLight : public NetObject, public qnLightGroupMember
   {
   public:
      // Sets the ghost index directly, so a test knows which number the update has to carry for
      // each light.
      explicit GroupLight(S32 index) { mNetIndex = index; }
      // The tests only need the light's index, so there is no record to hand out.
      qnLightRecord *getLinkedLightRecord() override { return nullptr; }
   };

   /// A client's copy that the test feeds by hand.
   class StaticGhost : public TSStatic
   {
   public:
      // The flag makes the object read updates as a client's copy without a server having sent it.
      StaticGhost() { mNetFlags |= IsGhost; }
      void holdLights(U32 count)
      {
         for (U32 i = 0; i < count; i++)
            mLightIds.pushBack(S32(100 + i));
      }
   };

   class TSStaticTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         // The server's scene graph and its root exist before a test registers scenery; the root
         // is inserted into the graph before use.
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
      }

      void TearDown() override
      {
         // The base teardown runs first, while the scene graph still exists for whatever it
         // removes. Then the root leaves the graph before either is deleted, and the globals are
         // cleared so the next test does not meet old pointers.
         ShapeBaseTestBase::TearDown();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
      }

      /// A registered scenery object of a shape with these details.
      TSStatic *scenery(const char *name, const std::vector<DetailBox> &details)
      {
         const std::string path = sceneryShapes::put(name, details);
         // The paths are set after the shape file was put in place. The temporary vector lives to
         // the end of this statement, so its pointer is good only during the call.
         ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
         TSStatic *object = new TSStatic;
         // The shape name must be set before registration, which fails without it.
         object->setDataField(StringTable->insert("shapeName"), nullptr, path.c_str());
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      static bool ray(TSStatic *object, const Point3F &start, const Point3F &end, RayHit *hit)
      {
         // Asks the object itself and not the container, so other scenery at the same place cannot
         // answer. The objects tested this way stay at the origin, where object and world
         // coordinates agree.
         return object->castRay(start, end, hit);
      }
   };
}

TEST_F(TSStaticTest, RegistrationNeedsAShapeThatLoads)
{
   // This file exists but cannot be read as a shape, and must give the same message as one that is
   // missing.
   TempDirectory::writeFile("game/shapes/broken.dts", "not a shape at all");
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   struct Case
   {
      const char *shapeName;
      const char *error;
   } cases[] = {
      {"", "TSStatic::onAdd: no shape name!"},
      {"game/shapes/missing.dts", "TSStatic::onAdd: unable to load shape: game/shapes/missing.dts"},
      {"game/shapes/broken.dts", "TSStatic::onAdd: unable to load shape: game/shapes/broken.dts"},
   };
   for (const Case &c : cases)
   {
      PrintCapture printed;
      TSStatic *object = new TSStatic;
      // For the empty name the field is left untouched, which is the state of an object that was
      // never given a shape.
      if (c.shapeName[0])
         object->setDataField(StringTable->insert("shapeName"), nullptr, c.shapeName);
      EXPECT_FALSE(object->registerObject()) << c.shapeName;
      EXPECT_TRUE(printed.hasError(c.error)) << c.shapeName;
      // Registration failed and the object was put in no group, so the test still owns it.
      delete object;
   }
}

TEST_F(TSStaticTest, ACollisionDetailSeesThroughItsSightPartnerWhenThereIsOne)
{
   // Collision detail 3 with "LOS-12": rays meet the sight box only.
   TSStatic *paired = scenery("paired", {Drawn, Filler1, Filler2, Collision3, Sight12});
   // Both lists hold places in the shape's detail list: 3 for the collision block, 4 for the sight
   // box that comes after it.
   EXPECT_EQ(list(paired->getCollisionDetails()), std::vector<S32>({3}));
   EXPECT_EQ(list(paired->getLosDetails()), std::vector<S32>({4}));
   RayHit hit;
   // At x = 1 the ray crosses the drawn and collision blocks (0 to 2), while the sight box begins
   // at x = 10.
   EXPECT_FALSE(ray(paired, Point3F(1, -5, 1), Point3F(1, 5, 1), &hit)) << "the collision block is not for sight";
   ASSERT_TRUE(ray(paired, Point3F(10.5f, -5, 1), Point3F(10.5f, 5, 1), &hit));
   EXPECT_EQ(hit.object, paired);
   // The ray runs from y = -5 to 5 and meets the face at y = 0, halfway along.
   EXPECT_NEAR(hit.t, 0.5f, 1e-4f);

   // Without "LOS-12" the collision detail answers rays itself.
   DetailBox seen = Collision3;
   // The winding is changed on a copy, so the shared constant keeps its own for the other tests.
   seen.winding = DetailBox::ForRays;
   TSStatic *alone = scenery("alone", {Drawn, Filler1, Filler2, seen});
   // With no partner the collision detail stands in both lists.
   EXPECT_EQ(list(alone->getLosDetails()), std::vector<S32>({3}));
   EXPECT_TRUE(ray(alone, Point3F(1, -5, 1), Point3F(1, 5, 1), &hit));
}

TEST_F(TSStaticTest, SightDetailsAloneAnswerRaysButNeverCollide)
{
   TSStatic *object = scenery("sightOnly", {Drawn, LoneSight});
   EXPECT_TRUE(object->getCollisionDetails().empty());
   RayHit hit;
   EXPECT_TRUE(ray(object, Point3F(10.5f, -5, 1), Point3F(10.5f, 5, 1), &hit));

   ConcretePolyList polys;
   // The query leaves out nothing by distance: the box's corners are about 86.6 from its centre,
   // inside the sphere of 90. An empty result therefore means no collision detail was found.
   EXPECT_FALSE(object->collectPolys(&polys, Box3F(-50, -50, -50, 50, 50, 50), SphereF(Point3F(0, 0, 0), 90)));
   EXPECT_TRUE(polys.polygons.empty());
   BoxConvex querying;
   object->collectConvexes(Box3F(-50, -50, -50, 50, 50, 50), &querying);
   // The working list is still empty, so no convex piece was made for a detail that is only for
   // sight.
   EXPECT_TRUE(querying.workingList.isWorkEmpty());
}

TEST_F(TSStaticTest, DetailNamesStayAsWrittenInTheSharedShape)
{
   TSStatic *first = scenery("named", {Drawn, Collision3, Sight12});
   // The second object uses the same file and so the same loaded shape. If the first registration
   // had cut the names in place, the second would search the altered ones.
   TSStatic *second = new TSStatic;
   second->setDataField(StringTable->insert("shapeName"), nullptr, first->getShapeFileName());
   ASSERT_TRUE(second->registerObject());
   Sim::getRootGroup()->addObject(second);
   const TSShape &shape = *first->getShapeInstance()->getShape();
   EXPECT_STREQ(shape.getName(shape.details[1].nameIndex), "Collision-3");
   EXPECT_STREQ(shape.getName(shape.details[2].nameIndex), "LOS-12");
   // The result is 1, the detail's place in this shape, and not the 3 in its name.
   EXPECT_EQ(list(second->getCollisionDetails()), std::vector<S32>({1}));
}

TEST_F(TSStaticTest, ConvexPiecesOfTheCollisionHullsMeetWhatMoves)
{
   DetailBox seen = Collision3;
   seen.winding = DetailBox::ForRays;
   TSStatic *object = scenery("solidScenery", {Drawn, seen});
   MatrixF place;
   place.setPosition(Point3F(5, 0, 0));
   object->setTransform(place);
   BoxConvex querying;
   object->collectConvexes(Box3F(-50, -50, -50, 50, 50, 50), &querying);
   // The repeated query must find the piece already in the working list and not link it again.
   object->collectConvexes(Box3F(-50, -50, -50, 50, 50, 50), &querying);
   U32 pieces = 0;
   TSStaticConvex *piece = nullptr;
   // The list is a ring that starts and ends at its own head, so reaching the head again means the
   // end.
   for (ConvexWorkingLink *link = querying.workingList.workNext; link != &querying.workingList; link = link->workNext)
   {
      pieces++;
      // The cast holds because this one object is the only source of pieces in the list; the kind
      // is checked below.
      piece = static_cast<TSStaticConvex *>(link->convex);
   }
   ASSERT_EQ(pieces, 1u) << "one per collision detail, never twice";
   EXPECT_EQ(piece->kind, U32(StaticShapeConvexKind));
   // The support point is in the object's own space, so it stays 2 2 2 although the object stands
   // at x = 5. The transform is handed out separately.
   const Point3F corner = piece->getSupportPoint(VectorF(1, 1, 1));
   EXPECT_EQ(coordinates(corner), std::vector<F32>({2, 2, 2}));
   EXPECT_EQ(coordinates(piece->getObjectTransform().getPosition()), std::vector<F32>({5, 0, 0}));
   EXPECT_EQ(coordinates(piece->getWorldBox().min), std::vector<F32>({5, 0, 0}));
   ConvexFeatureSet features;
   // Given the transform, the features come back in world space: the corner 2 2 2 becomes 7 2 2.
   // The loop searches for it because the order of the vertices is not part of the check.
   piece->getFeatures(piece->getObjectTransform(), VectorF(1, 1, 1), &features);
   EXPECT_EQ(features.object, object);
   bool supportFound = false;
   for (const Point3F &vertex : features.vertices)
      supportFound |= coordinates(vertex) == std::vector<F32>({7, 2, 2});
   EXPECT_TRUE(supportFound) << "the support vertex, in the world";

   // Through the container, as moving objects look for them.
   RayHit hit;
   // In the world the block spans x from 5 to 7, so a ray at x = 6 meets it only if the container
   // knows the object's new place.
   EXPECT_TRUE(gServerContainer.castRay(Point3F(6, -5, 1), Point3F(6, 5, 1), TSStatic::StaticTSObjectType, &hit));
   EXPECT_EQ(hit.object, object);
   BoxConvex far;
   object->collectConvexes(Box3F(40, 40, 40, 50, 50, 50), &far);
   EXPECT_TRUE(far.workingList.isWorkEmpty());
   querying.clearWorkingList();
}

TEST_F(TSStaticTest, TheUpdateCarriesPlaceNameAndLighting)
{
   TSStatic *object = scenery("sent", {Drawn, Collision3});
   object->setDataField(StringTable->insert("receiveSunLight"), nullptr, "0");
   object->setDataField(StringTable->insert("customAmbientLighting"), nullptr, "1 0 0 1");
   object->setDataField(StringTable->insert("useLightingOcclusion"), nullptr, "0");
   MatrixF place;
   place.setPosition(Point3F(3, 4, 5));
   object->setTransform(place);
   object->setScale(Point3F(2, 2, 2));

   // Lights named directly and through a group; a name that finds nothing
   // and an object that is no light are skipped.
   std::vector<std::unique_ptr<GroupLight>> lights;
   SimGroup *group = new SimGroup;
   ASSERT_TRUE(group->registerObject());
   group->assignName("LampGroup");
   Sim::getRootGroup()->addObject(group);
   // The lights get indices 10 to 18. The first is reached by its own name, the other eight
   // through the group.
   for (S32 i = 0; i < 9; i++)
   {
      lights.emplace_back(new GroupLight(10 + i));
      ASSERT_TRUE(lights.back()->registerObject());
      if (i == 0)
         lights.back()->assignName("Lamp");
      else
         group->addObject(lights.back().get());
   }
   // Names are separated by semicolons and looked up from left to right, which puts Lamp's index
   // 10 ahead of the group's 11 to 18.
   object->setDataField(StringTable->insert("lightGroupName"), nullptr, "Lamp;Nothing;sent;LampGroup");
   // Resolved only now, when the lights are registered and grouped, and for one connection,
   // because ghost indices belong to a connection.
   object->resolveLightGroupName(connection());
   // The server's object keeps all nine; the limit of seven applies when the update is written, as
   // its count has 3 bits.
   EXPECT_EQ(object->getLightGroupGhosts().size(), 9u);

   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection(), 0xFFFFFFFF, &out);
   StaticGhost ghost;
   BitStream in(buffer, sizeof(buffer));
   connection()->setPacketError("%s", "");
   ghost.unpackUpdate(connection(), &in);
   // Equal positions show that reader and writer agree on the size of each field, including the
   // variable list of lights.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_STREQ(ghost.getShapeFileName(), object->getShapeFileName());
   EXPECT_EQ(coordinates(ghost.getPosition()), std::vector<F32>({3, 4, 5}));
   EXPECT_EQ(coordinates(ghost.getScale()), std::vector<F32>({2, 2, 2}));
   EXPECT_FALSE(ghost.getReceiveSunLight());
   EXPECT_FALSE(ghost.getUseLightingOcclusion());
   EXPECT_EQ(ghost.getCustomAmbientLighting().red, 1.0f);
   EXPECT_EQ(list(ghost.getLightGroupGhosts()), std::vector<S32>({10, 11, 12, 13, 14, 15, 16})) << "the first seven of nine";

   // Without the initial bit only the place and name travel: the lighting
   // options were 4 + 32 + 2 bits, a 3-bit count and seven 12-bit indices.
   U8 other[1024] = {};
   BitStream small(other, sizeof(other));
   object->packUpdate(connection(), 0, &small);
   // Place and name are the same in both updates and cancel out, leaving 38 + 3 + 84 = 125 bits
   // for the lighting options.
   EXPECT_EQ(out.getBitPosition() - small.getBitPosition(), 38u + 3u + 7u * 12u);
   // The object deletes itself, so the pointer must then let go of it without deleting it a second
   // time.
   for (auto &light : lights)
      light->deleteObject(), light.release();
}

TEST_F(TSStaticTest, AGhostRefusesAPlaceThatIsNotFinite)
{
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   MatrixF broken;
   broken.setPosition(Point3F(std::nanf(""), 0, 0));
   // The fields follow the order of the update: matrix, scale, name, then the initial bit. Only
   // the x position is bad, so nothing else can cause the refusal.
   mathWriteMatrix(out, broken);
   out.writePoint3F(Point3F(1, 1, 1));
   out.writeText("x");
   // A clear bit says that no lighting options follow.
   out.writeBit(false);
   StaticGhost ghost;
   BitStream in(buffer, sizeof(buffer));
   connection()->setPacketError("%s", "");
   ghost.unpackUpdate(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
}

TEST_F(TSStaticTest, NothingIsDrawnBeyondNinetyNinePercentFog)
{
   TSStatic *object = scenery("fogged", {Drawn, Collision3});
   // Gives the number of images the object adds for a camera at the origin. The block is 2 wide,
   // so moving it by -1 in x and z centres it on the line of sight along y.
   auto images = [&](F32 distance) {
      MatrixF place;
      place.setPosition(Point3F(-1, distance, -1));
      object->setTransform(place);
      // The render matrix is set as well as the transform, so that both agree on where the block
      // is.
      object->setRenderMatrix(place);
      MatrixF modelview;
      std::unique_ptr<SceneState> state(new SceneState(
         nullptr, gServerSceneGraph->getNextZoneIndex(), -0.1, 0.1, -0.075, 0.075, 0.1, 1000, RectI(0, 0, 800, 600),
         Point3F(0, 0, 0), modelview, 400, 500, ColorF(0, 0, 0, 1), 0, nullptr, TextureRef(), 1.0f));
      // The camera's zone is marked as visible, so that fog is what decides whether the block is
      // drawn.
      state->getZoneState(0).render = true;
      // The key grows with each call, so no call can be taken for a repeat of the one before.
      static U32 key = 0;
      object->prepRenderImage(state.get(), ++key, 0, false);
      return state->getOpaqueImages().size() + state->getPointImages().size();
   };
   EXPECT_EQ(images(20), 1u) << "an opaque block near by";
   // The haze reaches 0.99 at 490 of these 400 to 500.
   EXPECT_EQ(images(480), 1u) << "96% fogged: still drawn";
   EXPECT_EQ(images(495), 0u) << "beyond 99% fog";
}
