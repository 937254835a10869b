// Sorted meshes: reading, the cluster walk from either side (and through a
// cycle), the polygon count, and the load checks of the cluster data.
#include "sampleShapes.h"
#include "shapeTestSupport.h"
#include "sortedDecalShapes.h"

#include "testing/printCapture.h"
#include "ts/tsSortedMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
   const char *const BadShapeFile = "Error: bad shape file.";

   // Loads the meshes as those of object 0, in the order given; the result is null when the reader
   // refuses the shape.
   std::unique_ptr<TSShape> loadSorted(std::vector<shapeWriter::Mesh> meshes, int version = 25)
   {
      shapeWriter::Shape shape = sampleShapes::sampleShape(version);
      sampleShapes::addMaterials(shape, 2);
      shape.meshes = meshes;
      shape.objects[0].meshCount = int32_t(meshes.size());
      return shapeTest::load(shapeWriter::write(shape));
   }

   // Runs the walk for frame 0 and copies the result into a std::vector, so that a whole order can
   // be compared and printed at once.
   std::vector<S32> orderFrom(const TSSortedMesh &mesh, const Point3F &eye)
   {
      Vector<S32> order;
      mesh.clusterOrder(0, eye, order);
      return std::vector<S32>(order.begin(), order.end());
   }
}

TEST(SortedMesh, ReadsItsClustersAndKeepsItsStrips)
{
   shapeTest::startConsole();
   // Set during the load because that is when strips would be turned into triangle lists; it is
   // put back before the first ASSERT can leave the test.
   Con::setVariableString("$pref::TS::UseTriangles", "1");
   std::unique_ptr<TSShape> shape = loadSorted({sortedDecalShapes::sortedPair(0.5f, 0, 1)});
   Con::setVariableString("$pref::TS::UseTriangles", "0");
   ASSERT_TRUE(shape);
   const TSSortedMesh *mesh = dynamic_cast<const TSSortedMesh *>(shape->meshes[0]);
   ASSERT_TRUE(mesh);
   ASSERT_EQ(mesh->clusterCount, 5);
   EXPECT_EQ(mesh->clusters[0].frontCluster, 1);
   EXPECT_EQ(mesh->clusters[0].backCluster, 3);
   // The end is exclusive: cluster 1 draws primitives 0 and 1.
   EXPECT_EQ(mesh->clusters[1].endPrimitive, 2);
   EXPECT_FLOAT_EQ(mesh->clusters[0].normal.z, 1.0f);
   ASSERT_EQ(mesh->numVertCount, 1);
   EXPECT_EQ(mesh->numVerts[0], 8);
   EXPECT_FALSE(mesh->alwaysWriteDepth);
   // Four strips of four, not triangle lists, whatever UseTriangles says.
   ASSERT_EQ(mesh->primitiveCount, 4);
   // The primitive type shares matIndex with other bits, so it is masked out before comparing.
   for (S32 p = 0; p < 4; p++)
      EXPECT_EQ(mesh->primitives[p].matIndex & TSDrawPrimitive::TypeMask, U32(TSDrawPrimitive::Strip)) << p;
}

TEST(SortedMesh, TheWalkDrawsTheFartherQuadFirstFromEitherSide)
{
   shapeWriter::Mesh pair = sortedDecalShapes::sortedPair(0.5f, 0, 1);
   shapeWriter::Mesh cyclic = pair;
   // The walk now runs 0, 1, 2 and back to 0, and without a check for clusters already seen it
   // would not end.
   cyclic.clusters[2].frontCluster = cyclic.clusters[2].backCluster = 0;   // back to the root
   shapeWriter::Mesh equal = pair;
   equal.clusters[0].frontCluster = equal.clusters[0].backCluster = 3;
   equal.clusters[0].k = -100;   // a test of the plane would pick the front
   std::unique_ptr<TSShape> shape = loadSorted({pair, cyclic, equal});
   ASSERT_TRUE(shape);
   const auto &plain = *static_cast<const TSSortedMesh *>(shape->meshes[0]);
   const auto &loop = *static_cast<const TSSortedMesh *>(shape->meshes[1]);
   const auto &same = *static_cast<const TSSortedMesh *>(shape->meshes[2]);

   struct Case
   {
      const char *what;
      // Held by reference, so the loaded shape must outlive the table of cases.
      const TSSortedMesh &mesh;
      Point3F eye;
      std::vector<S32> order;
   };
   const Case cases[] = {
      {"in front: far then near", plain, Point3F(0, 0, 5), {0, 1, 2}},
      {"behind: near then far", plain, Point3F(0, 0, -5), {0, 3, 4}},
      {"on the plane counts as behind", plain, Point3F(3, 0, 0), {0, 3, 4}},
      {"a cycle ends at a cluster seen", loop, Point3F(0, 0, 5), {0, 1, 2}},
      {"equal successors never test", same, Point3F(0, 0, 5), {0, 3, 4}},
   };
   for (const Case &c : cases)
      EXPECT_EQ(orderFrom(c.mesh, c.eye), c.order) << c.what;
   Vector<S32> none;
   // The mesh has one root cluster, for frame 0, so frame 1 has nowhere to start.
   plain.clusterOrder(1, Point3F(0, 0, 5), none);
   EXPECT_TRUE(none.empty()) << "a frame past the root clusters draws nothing";
}

TEST(SortedMesh, PolygonsCountAlongTheFrontSuccessorsOnce)
{
   shapeWriter::Mesh pair = sortedDecalShapes::sortedPair(0.5f, 0, 1);
   shapeWriter::Mesh cyclic = pair;
   // The front path becomes 0, 1, 2, 1. Counting cluster 1 again would give more than the 8
   // triangles of the plain pair.
   cyclic.clusters[2].frontCluster = 1;
   shapeWriter::Mesh empty = pair;
   empty.clusters.clear();
   // A root of -1 stands for no cluster, which lets a mesh without clusters load and count 0.
   empty.startCluster = {-1};
   std::unique_ptr<TSShape> shape = loadSorted({pair, cyclic, empty});
   ASSERT_TRUE(shape);
   // Clusters 0, 1 and 2: two strips of two triangles in each of 1 and 2.
   EXPECT_EQ(shape->meshes[0]->getPolyCount(), 8);
   // Two clusters with two strips of two triangles make 8, the same as without the cycle.
   EXPECT_EQ(shape->meshes[1]->getPolyCount(), 8);
   EXPECT_EQ(shape->meshes[2]->getPolyCount(), 0);
}

namespace
{
   // One change that makes a valid sorted mesh unreadable; the name also labels the generated
   // test.
   struct BadSorted
   {
      const char *name;
      std::function<void(shapeWriter::Mesh &)> spoil;
   };
}

class SortedMeshBadData : public testing::TestWithParam<BadSorted>
{
};

TEST_P(SortedMeshBadData, FailsTheShape)
{
   // A fresh mesh for each case, so the spoiled value is the only thing wrong with it.
   shapeWriter::Mesh mesh = sortedDecalShapes::sortedPair(0.5f, 0, 1);
   GetParam().spoil(mesh);
   shapeTest::startConsole();
   PrintCapture capture;
   EXPECT_FALSE(loadSorted({mesh}));
   EXPECT_TRUE(capture.hasError(BadShapeFile));
}

// The mesh has 4 primitives, 5 clusters and 8 vertices, so a primitive end of 5 or a cluster index
// of 5 is already out of range. A first vertex of 1 with 8 vertices in the frame would need a
// ninth. As a successor -1 ends the walk, which makes -2 the first bad value below it.
INSTANTIATE_TEST_SUITE_P(
   Cases, SortedMeshBadData,
   testing::Values(
      BadSorted{"ClusterPastThePrimitives", [](shapeWriter::Mesh &m) { m.clusters[2].endPrimitive = 5; }},
      BadSorted{"ClusterEndsBeforeItStarts", [](shapeWriter::Mesh &m) { m.clusters[1].startPrimitive = 3; }},
      BadSorted{"NegativeClusterStart", [](shapeWriter::Mesh &m) { m.clusters[1].startPrimitive = -1; }},
      BadSorted{"SuccessorPastTheClusters", [](shapeWriter::Mesh &m) { m.clusters[1].frontCluster = 5; }},
      BadSorted{"SuccessorBelowTheEnd", [](shapeWriter::Mesh &m) { m.clusters[4].backCluster = -2; }},
      BadSorted{"RootPastTheClusters", [](shapeWriter::Mesh &m) { m.startCluster = {5}; }},
      BadSorted{"FrameVerticesPastTheMesh", [](shapeWriter::Mesh &m) { m.firstVerts = {1}; }},
      BadSorted{"NegativeFrameVertexCount", [](shapeWriter::Mesh &m) { m.numVerts = {-1}; }},
      // The near quad (vertices 0-3) fits four vertices; the far one, which
      // the walk can reach, does not.
      BadSorted{"ReachableIndexPastTheFrame", [](shapeWriter::Mesh &m) { m.numVerts = {4}; }},
      BadSorted{"TextureStartPastTheCoordinates", [](shapeWriter::Mesh &m) { m.firstTVerts = {9}; }}),
   [](const testing::TestParamInfo<BadSorted> &info) { return std::string(info.param.name); });
