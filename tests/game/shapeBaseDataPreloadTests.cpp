// ShapeBaseData's preload and deploy checks: the nodes, details and sequences
// a shape-based object looks up by index are found by name, collision boxes
// stay inside the shape's bounds, a client refuses a shape that differs from
// the server's, and a deploy test sees interiors and static shapes.
#include "shapeBaseTestSupport.h"

#include "collision/abstractPolyList.h"
#include "sim/container.h"
#include "ts/tsShape.h"

#include <gtest/gtest.h>

namespace
{
   class ShapeBaseDataPreloadTest : public ShapeBaseTestBase
   {
   };

   /// A static shape of the world: its box as collision polygons.
   class StaticBlock : public SceneObject
   {
      // Makes the class known to the console, together with ImplementConsoleClass below; the
      // deploy test creates its block from script with "new StaticBlock".
      DeclareConsoleClass(StaticBlock, SceneObject);

   public:
      StaticBlock()
      {
         mTypeMask = 0x2000;
         // Two units on a side around the object's position: a block placed at z 100 fills z 99 to
         // 101.
         mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
      }
      static void declareFields() { Parent::declareFields(); }
      bool onAdd() override
      {
         if (!Parent::onAdd())
            return false;
         // Only an object the base class has accepted enters the scene; onRemove leaves it before
         // the base class lets go.
         enterScene();
         return true;
      }
      void onRemove() override
      {
         leaveScene();
         Parent::onRemove();
      }
      // The query box and sphere are ignored: the whole box is added whatever the caller asks for,
      // and finding what lies inside is left to the list.
      bool collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &) override
      {
         const Point3F unit(1, 1, 1);
         // The transform carries the box from object to world space. The scale passed is always 1,
         // so scaling a block would not change its polygons.
         list->setTransform(&getTransform(), unit);
         list->addBox(mObjBox);
         return true;
      }
   };

   ImplementConsoleClass(StaticBlock);
}

TEST_F(ShapeBaseDataPreloadTest, NodesDetailsAndSequencesAreFoundByName)
{
   const std::string path = putShape("test");
   ShapeBaseData *data = dataBlock("TestData", "shapeFile = \"" + path + "\";");
   ASSERT_NE(data, nullptr);
   ASSERT_TRUE(data->shapeResource);
   EXPECT_EQ(data->eyeNode, 1);
   EXPECT_EQ(data->cameraNode, 2);
   EXPECT_EQ(data->mountPointNode[0], 3);
   // -1 stands for a name the shape does not have.
   EXPECT_EQ(data->mountPointNode[1], -1);
   EXPECT_EQ(data->mountPointNode[ShapeBaseData::AIRepairNode], 4);
   EXPECT_EQ(data->debrisDetail, 3);
   EXPECT_EQ(data->damageSequence, 0);
   EXPECT_EQ(data->hulkSequence, 1);
   ASSERT_EQ(data->collisionDetails.size(), 1u);
   EXPECT_EQ(data->collisionDetails[0], 1);
   // Sight details are listed alongside the collision details, one here for the one collision
   // detail.
   ASSERT_EQ(data->losDetails.size(), 1u);
   EXPECT_EQ(data->losDetails[0], 2) << "LOS-10 serves Collision-1 at detail 1";
   // The bounds cover both collision cubes: ColA reaches down to y -1 and ColB up to z 5.
   const Box3F &box = data->collisionBounds[0];
   EXPECT_FLOAT_EQ(box.min.y, -1);
   EXPECT_FLOAT_EQ(box.max.z, 5);
   // The datablock text sets no cameraMaxDist, so this value is derived from the shape: a depth of
   // 6 gives 3.
   EXPECT_FLOAT_EQ(data->cameraMaxDist, 3) << "half the shape's depth along y";
   // The shared shape keeps its names as written.
   EXPECT_STREQ(data->shapeResource->getName(data->shapeResource->details[1].nameIndex), "Collision-1");
}

TEST_F(ShapeBaseDataPreloadTest, MissingEyeAndCameraNodes)
{
   struct Case
   {
      bool eye, cam;
      S32 eyeNode, cameraNode;
   };
   // A missing camera node falls back to the eye node, as in the second case, but a missing eye
   // does not fall back to the camera: the third case keeps -1.
   const Case cases[] = {{false, false, -1, -1}, {true, false, 1, 1}, {false, true, -1, 2}};
   int n = 0;
   for (const Case &c : cases)
   {
      shapeBaseShapes::Options options;
      options.withEye = c.eye;
      options.withCam = c.cam;
      // Each case gets a shape file and a datablock of its own, so none is answered with the shape
      // loaded for the one before.
      const std::string name = "case" + std::to_string(n++);
      const std::string path = putShape(name.c_str(), options);
      ShapeBaseData *data = dataBlock(name.c_str(), "shapeFile = \"" + path + "\";");
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->eyeNode, c.eyeNode) << name;
      EXPECT_EQ(data->cameraNode, c.cameraNode) << name;
   }
}

TEST_F(ShapeBaseDataPreloadTest, ACollisionDetailAtZeroTakesLos9Once)
{
   shapeBaseShapes::Options options;
   options.collisionFirst = true;
   options.withSequences = false;
   const std::string path = putShape("first", options);
   ShapeBaseData *data = dataBlock("FirstData", "shapeFile = \"" + path + "\";");
   ASSERT_NE(data, nullptr);
   ASSERT_EQ(data->collisionDetails.size(), 1u);
   EXPECT_EQ(data->collisionDetails[0], 0);
   ASSERT_EQ(data->losDetails.size(), 1u);
   // The collision detail is now at index 0 instead of 1, and its sight detail is still found, at
   // index 2 and listed once.
   EXPECT_EQ(data->losDetails[0], 2);
   EXPECT_EQ(data->damageSequence, -1);
   EXPECT_EQ(data->hulkSequence, -1);
}

TEST_F(ShapeBaseDataPreloadTest, CollisionBoundsBeyondTheShapesWarnAndTakeTheShapes)
{
   shapeBaseShapes::Options options;
   options.smallBounds = true;
   const std::string path = putShape("small", options);
   // The capture has to stand before the datablock is made, as the warning is printed while it
   // loads.
   PrintCapture capture;
   ShapeBaseData *data = dataBlock("SmallData", "shapeFile = \"" + path + "\";");
   ASSERT_NE(data, nullptr);
   EXPECT_TRUE(capture.has(("Warning: shape " + path + " collision detail 0 (Collision-1) bounds exceed that of shape.")
                              .c_str()));
   // The collision geometry reaches higher than the shape's own bounds, which end at z 0.5, so the
   // stored box is cut to them. This is only a warning: the datablock is still made.
   EXPECT_FLOAT_EQ(data->collisionBounds[0].max.z, 0.5f);
}

TEST_F(ShapeBaseDataPreloadTest, AShapeThatDoesNotLoadRefusesTheDatablock)
{
   PrintCapture capture;
   EXPECT_EQ(dataBlock("NoData", "shapeFile = \"game/shapes/none.dts\";"), nullptr);
   EXPECT_TRUE(capture.has("ShapeBaseData: Couldn't load shape \"game/shapes/none.dts\""));
   TempDirectory::writeFile("game/shapes/junk.dts", "not a shape at all");
   // The mod path is set again now that the file exists, so that the resource manager lists it; a
   // file it does not know would only repeat the missing-file case. The temporary vector lives
   // just until the call returns.
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   EXPECT_EQ(dataBlock("JunkData", "shapeFile = \"game/shapes/junk.dts\";"), nullptr);
}

TEST_F(ShapeBaseDataPreloadTest, AClientRefusesAShapeUnlikeTheServers)
{
   const std::string path = putShape("crc");
   ShapeBaseData *server = dataBlock("CrcData", "shapeFile = \"" + path + "\"; computeCRC = true;");
   ASSERT_NE(server, nullptr);
   EXPECT_NE(server->computedCRC, 0u);

   // This datablock is never registered: its fields are filled by hand with the server's values
   // and preload is called directly with false, for the client side.
   ShapeBaseData client;
   client.shapeName = server->shapeName;
   client.computeCRC = true;
   client.computedCRC = server->computedCRC;
   char error[256] = "";
   EXPECT_TRUE(client.preload(false, error, sizeof(error))) << error;

   ShapeBaseData other;
   other.shapeName = server->shapeName;
   other.computeCRC = true;
   // Flipping one bit gives a checksum that is certain to differ from the shape's.
   other.computedCRC = server->computedCRC ^ 1;
   EXPECT_FALSE(other.preload(false, error, sizeof(error)));
   EXPECT_EQ(std::string(error), "Shape \"" + path + "\" does not match version on server.");

   // No main shape is named here, so the failure and its message come from the debris shape alone.
   ShapeBaseData debris;
   debris.debrisShapeName = StringTable->insert("game/shapes/nothing.dts");
   EXPECT_FALSE(debris.preload(false, error, sizeof(error)));
   EXPECT_STREQ(error, "ShapeBaseData::load: Couldn't load shape \"game/shapes/nothing.dts\"");
}

TEST_F(ShapeBaseDataPreloadTest, DeployChecksSeeStaticShapes)
{
   // A datablock without a shape file still loads; it just has nothing to test a position with, so
   // the check answers "0".
   ShapeBaseData *bare = dataBlock("BareData", "mass = 2;");
   ASSERT_NE(bare, nullptr);
   EXPECT_EQ(method(bare, "checkDeployPos", {"0 0 0 0 0 1 0"}), "0") << "no shape";

   const std::string path = putShape("deploy");
   ShapeBaseData *data = dataBlock("DeployData", "shapeFile = \"" + path + "\";");
   ASSERT_NE(data, nullptr);
   EXPECT_EQ(method(data, "checkDeployPos", {"0 0 100"}), "1") << "open floor";

   eval("new StaticBlock(Block) { position = \"0 0 100\"; };");
   ASSERT_NE(Sim::findObject("Block"), nullptr);
   EXPECT_EQ(method(data, "checkDeployPos", {"0 0 100"}), "0") << "inside a static shape";
   // The block reaches only 1 unit from its centre, so 40 units along x is well clear of it.
   EXPECT_EQ(method(data, "checkDeployPos", {"40 0 100"}), "1") << "beside it";

   // Standing on a wall facing +x: the shape's up becomes +x.
   const std::string transform = method(data, "getDeployTransform", {"1 2 3", "2 0 0"});
   EXPECT_EQ(transform.substr(0, 6), "1 2 3 ");
   // The normal has length 2, yet the up column comes out with x = 1, so it is normalised. The
   // side column is (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
   MatrixF m = ShapeBaseData::getDeployTransform(Point3F(1, 2, 3), Point3F(2, 0, 0));
   EXPECT_NEAR(m.getColumn(2).x, 1, 1e-6f);
   EXPECT_NEAR(m.getColumn(0).y, 1, 1e-6f) << "(0, 0, 1) x normal";
}
