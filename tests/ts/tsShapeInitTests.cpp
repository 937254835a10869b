// The set-up after reading: links, flags, fades, dropped levels, polygon
// counts, vertex-buffer slots, translucency, detail bounds and hulls.
#include "sampleShapes.h"
#include "shapeTestSupport.h"

#include "ts/tsMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
   // Builds a detail level from indices and a size. In the tests below a subShape of -1 makes a
   // billboard level, and a negative size a collision level.
   shapeWriter::Detail detail(int32_t name, int32_t subShape, int32_t objectDetail, float size)
   {
      shapeWriter::Detail d;
      d.name = name;
      d.subShape = subShape;
      d.objectDetail = objectDetail;
      d.size = size;
      return d;
   }

   // Applies a test's change to the sample description, then writes and loads it, so what comes
   // back has gone through the real reader and its set-up. The materials are added before the
   // change, which can therefore still replace them. Callers assert the result before using it.
   std::unique_ptr<TSShape> loadWith(const std::function<void(shapeWriter::Shape &)> &change)
   {
      shapeWriter::Shape description = sampleShapes::sampleShape(25);
      sampleShapes::addMaterials(description, 4);
      change(description);
      return shapeTest::load(shapeWriter::write(description));
   }
}

TEST(TSShapeInit, FadesFollowTheNextDetail)
{
   // A single level has nothing to fade into, and gets the same 0 and -1 as the last drawn level
   // of the longer list below.
   std::unique_ptr<TSShape> one = loadWith([](shapeWriter::Shape &s) { s.details = {detail(3, 0, 0, 10)}; });
   ASSERT_TRUE(one);
   EXPECT_FLOAT_EQ(one->alphaIn[0], 0.0f);
   EXPECT_FLOAT_EQ(one->alphaOut[0], -1.0f);

   std::unique_ptr<TSShape> three = loadWith([](shapeWriter::Shape &s) {
      s.details = {detail(3, 0, 0, 100), detail(3, 0, 0, 50), detail(3, -1, 0, 20), detail(3, 0, 0, -1)};
   });
   ASSERT_TRUE(three);
   // The level after this one is an ordinary mesh level, so both values are -1.
   EXPECT_FLOAT_EQ(three->alphaIn[0], -1.0f);
   EXPECT_FLOAT_EQ(three->alphaOut[0], -1.0f);
   // Followed by the billboard in slot 2, this is the one level of the four with a real fade
   // range.
   EXPECT_FLOAT_EQ(three->alphaIn[1], 0.15f);
   EXPECT_FLOAT_EQ(three->alphaOut[1], 0.1f);
   // The billboard is the last drawn level; the collision level never fades.
   EXPECT_FLOAT_EQ(three->alphaIn[2], 0.0f);
   EXPECT_FLOAT_EQ(three->alphaOut[2], -1.0f);
   EXPECT_FLOAT_EQ(three->alphaIn[3], 0.0f);
   EXPECT_FLOAT_EQ(three->alphaOut[3], 0.0f);
}

TEST(TSShapeInit, DroppedLevelsDrawTheFirstLoadedOne)
{
   shapeTest::startConsole();
   // The preference is consulted during the load, so it is set before loadWith and put back
   // straight after.
   Con::setVariableString("$pref::TS::skipLoadDLs", "2");
   std::unique_ptr<TSShape> shape = loadWith([](shapeWriter::Shape &s) {
      // Four levels, each with its own mesh of the one object, so a null entry in meshes stands
      // for a dropped level.
      s.details = {detail(3, 0, 0, 64), detail(3, 0, 1, 32), detail(3, 0, 2, 16), detail(3, 0, 3, 8)};
      s.smallestVisibleDetail = 3;
      s.objects[0].meshCount = 4;
      s.meshes.resize(4);
      for (shapeWriter::Mesh &mesh : s.meshes)
         mesh = sampleShapes::cube();
   });
   // Put back ahead of the first assertion: a failing ASSERT leaves the test, and later tests
   // would load with levels missing.
   Con::setVariableString("$pref::TS::skipLoadDLs", "0");
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->meshes[0], nullptr);
   EXPECT_EQ(shape->meshes[1], nullptr);
   ASSERT_TRUE(shape->meshes[2]);
   // With two levels skipped, details 0 and 1 are redirected to object detail 2, which detail 2
   // uses anyway. All three count the cube's 12 triangles.
   for (U32 d : {0u, 1u, 2u})
   {
      EXPECT_EQ(shape->details[d].subShape, 0) << d;
      EXPECT_EQ(shape->details[d].objectDetail, 2) << d;
      EXPECT_EQ(shape->details[d].polyCount, 12) << d;
   }
   EXPECT_EQ(shape->details[3].objectDetail, 3);
}

TEST(TSShapeInit, AHugeSmallestVisibleDetailOnlyDropsTheSkippedLevels)
{
   // The file's value bounds nothing: set-up must not walk down from it.
   shapeTest::startConsole();
   Con::setVariableString("$pref::TS::skipLoadDLs", "1");
   std::unique_ptr<TSShape> shape = loadWith([](shapeWriter::Shape &s) {
      s.details = {detail(3, 0, 0, 64), detail(3, 0, 1, 32)};
      // The largest 32-bit value: one added to it would overflow, and as a mesh index it lies far
      // outside the two meshes there are.
      s.smallestVisibleDetail = 0x7fffffff;
      s.objects[0].meshCount = 2;
      s.meshes = {sampleShapes::cube(), sampleShapes::cube()};
   });
   Con::setVariableString("$pref::TS::skipLoadDLs", "0");
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->meshes[0], nullptr);
   // Only the one level asked for is dropped, and detail 0 then draws what detail 1 draws.
   EXPECT_EQ(shape->details[0].objectDetail, 1);
   EXPECT_EQ(shape->details[1].objectDetail, 1);
}

TEST(TSShapeInit, ANegativeSmallestVisibleDetailDropsNothing)
{
   // A file's most negative value once walked the levels down from
   // INT_MIN - 1; with any preference, a negative count keeps every level.
   shapeTest::startConsole();
   // The lowest value is spelled as a difference because 2147483648 does not fit an int, so its
   // negation would not have type int.
   for (const int32_t smallest : {int32_t(-2147483647 - 1), int32_t(-1)})
      for (const char *skip : {"0", "1", "-5"})
      {
         Con::setVariableString("$pref::TS::skipLoadDLs", skip);
         std::unique_ptr<TSShape> shape = loadWith([smallest](shapeWriter::Shape &s) {
            s.details = {detail(3, 0, 0, 64), detail(3, 0, 1, 32)};
            s.smallestVisibleDetail = smallest;
            s.objects[0].meshCount = 2;
            s.meshes = {sampleShapes::cube(), sampleShapes::cube()};
         });
         Con::setVariableString("$pref::TS::skipLoadDLs", "0");
         ASSERT_TRUE(shape) << smallest << " " << skip;
         // No mesh is gone and no detail is redirected, whichever preference is set, the negative
         // one included.
         EXPECT_TRUE(shape->meshes[0]) << smallest << " " << skip;
         EXPECT_EQ(shape->details[0].objectDetail, 0) << smallest << " " << skip;
         EXPECT_EQ(shape->details[1].objectDetail, 1) << smallest << " " << skip;
         EXPECT_EQ(shape->details[0].polyCount, 12) << smallest << " " << skip;
      }
}

TEST(TSShapeInit, LinksChainChildrenObjectsAndDecalsInIndexOrder)
{
   std::unique_ptr<TSShape> shape = loadWith([](shapeWriter::Shape &s) {
      // Node 0 gets the children 1 and 3, and node 2 hangs below 1. Index order alone would not
      // give this tree, so the links have to follow the parents.
      s.nodes.resize(4);
      s.nodes[2].parent = 1;
      s.nodes[3].parent = 0;
      s.subShapes[0].nodeCount = 4;
      shapeWriter::Object second = s.objects[0];
      s.objects[0].node = 0;
      second.node = 0;
      shapeWriter::Object loose = s.objects[0];
      // An object on no node must not turn up in any node's chain.
      loose.node = -1;
      s.objects = {s.objects[0], second, loose};
      // Kept in step with the three objects.
      s.objectStates.resize(3);
      s.subShapes[0].objectCount = 3;
      // Both decals belong to object 1, the last number of each, so object 0 must end up without
      // any.
      s.decals = {shapeWriter::Decal{0, 0, 0, 1}, shapeWriter::Decal{0, 0, 0, 1}};
      s.decalStates = {0, 0};
      s.sequences[0].flags = 0x1;
      shapeWriter::Sequence other = s.sequences[0];
      other.flags = 0x2 | 0x4;
      s.sequences.push_back(other);
   });
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->nodes[0].firstChild, 1);
   EXPECT_EQ(shape->nodes[1].nextSibling, 3);
   EXPECT_EQ(shape->nodes[3].nextSibling, -1);
   EXPECT_EQ(shape->nodes[1].firstChild, 2);
   EXPECT_EQ(shape->nodes[2].firstChild, -1);
   EXPECT_EQ(shape->nodes[0].firstObject, 0);
   EXPECT_EQ(shape->objects[0].nextSibling, 1);
   // The chain of node 0 ends here: object 2 is the loose one.
   EXPECT_EQ(shape->objects[1].nextSibling, -1);
   EXPECT_EQ(shape->nodes[1].firstObject, -1);
   EXPECT_EQ(shape->objects[1].firstDecal, 0);
   EXPECT_EQ(shape->decals[0].nextSibling, 1);
   EXPECT_EQ(shape->objects[0].firstDecal, -1);
   // The sequences carry 0x1 and 0x6. Their union would be 0x7, but the shape takes 0x6 and the
   // 0x1 of the first is not kept.
   EXPECT_EQ(shape->flags & 0x7u, 0x6u);
}

TEST(TSShapeInit, NoTranslucentObjectKeepsTheRangeEnd)
{
   std::unique_ptr<TSShape> shape = loadWith([](shapeWriter::Shape &s) {
      s.objects[0].meshCount = 1;
      s.meshes = {sampleShapes::cube()};
   });
   ASSERT_TRUE(shape);
   // The sub-shape has one object, index 0, so 1 is the index just past it and an empty
   // translucent range.
   EXPECT_EQ(shape->subShapeFirstTranslucentObject[0], 1);
   EXPECT_EQ(shape->flags & U32(TSShape::HasTranslucency), 0u);
}

TEST(TSShapeInit, VertexBufferSlotsFollowEachObjectsLargestMesh)
{
   std::unique_ptr<TSShape> shape = loadWith([](shapeWriter::Shape &s) {
      shapeWriter::Mesh small = sampleShapes::cube();
      // The arrays, vertsPerFrame and indices are cut down together, since the counts must agree;
      // texCoords holds two numbers a vertex. What remains is one triangle on four vertices.
      small.verts.resize(4);
      small.norms.resize(4);
      small.texCoords.resize(8);
      small.vertsPerFrame = 4;
      small.indices = {0, 1, 2};
      small.primitives = {shapeWriter::Primitive{0, 3, 0}};
      s.meshes = {sampleShapes::cube(), small, sampleShapes::cube()};
      // Meshes 0 and 1 are two levels of the same object, and the third mesh belongs to the second
      // object.
      s.objects[0].meshCount = 2;
      shapeWriter::Object second = s.objects[0];
      second.firstMesh = 2;
      second.meshCount = 1;
      s.objects.push_back(second);
      s.objectStates.resize(3);
      s.subShapes[0].objectCount = 2;
   });
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->meshes[0]->vertexBufferBase, 0);
   // Both levels share one slot, as large as the 8 vertices of the bigger mesh. The next object
   // therefore starts at 8 and the total is 16, not 20.
   EXPECT_EQ(shape->meshes[1]->vertexBufferBase, 0);
   EXPECT_EQ(shape->meshes[2]->vertexBufferBase, 8);
   EXPECT_EQ(shape->vertexBufferVertexCount, 16);
   // Detail 0 draws one cube of each object, 12 + 12; the small mesh counts for the next level.
   EXPECT_EQ(shape->details[0].polyCount, 24);
}

TEST(TSShapeInit, DetailBoundsPlaceMeshesOnTheirNodes)
{
   // Node 0 turned half round about z at (10, 0, 0); node 1 five up from it.
   std::unique_ptr<TSShape> shape = loadWith([](shapeWriter::Shape &s) {
      // 32767 stands for 1, so this quaternion is a half turn that maps x and y to their
      // negatives.
      s.nodes[0].rotation = {0, 0, 32767, 0};
      s.nodes[0].translation = {10, 0, 0};
      // No rotation of its own: the turn comes down from node 0, and this node only adds 5 in z.
      s.nodes[1].rotation = {0, 0, 0, 32767};
      s.nodes[1].translation = {0, 0, 5};
      s.meshes = {sampleShapes::cube(), sampleShapes::cube()};
      s.objects[0].node = 0;
      s.objects[0].meshCount = 1;
      shapeWriter::Object upper = s.objects[0];
      upper.node = 1;
      upper.firstMesh = 1;
      s.objects.push_back(upper);
      s.objectStates.resize(3);
      s.subShapes[0].objectCount = 2;
   });
   ASSERT_TRUE(shape);
   Box3F box;
   shape->computeDetailBounds(0, box);
   // The cube spans 0 to 1. Turned it spans -1 to 0 in x and y, and moved by 10 it covers x from 9
   // to 10. The upper cube reaches z 5 + 1 = 6.
   EXPECT_NEAR(box.min.x, 9.0f, 1e-3f);
   EXPECT_NEAR(box.max.x, 10.0f, 1e-3f);
   EXPECT_NEAR(box.min.y, -1.0f, 1e-3f);
   EXPECT_NEAR(box.max.y, 0.0f, 1e-3f);
   EXPECT_NEAR(box.min.z, 0.0f, 1e-3f);
   EXPECT_NEAR(box.max.z, 6.0f, 1e-3f);

   // Six different values, so a box that was reset or emptied for detail -1 would show.
   Box3F untouched(1, 2, 3, 4, 5, 6);
   shape->computeDetailBounds(-1, untouched);
   EXPECT_FLOAT_EQ(untouched.max.z, 6.0f);
}

TEST(TSShapeInit, DetailHullsAreMadeOnceWithTheirNeighbourhoods)
{
   std::unique_ptr<TSShape> shape = loadWith([](shapeWriter::Shape &s) {
      s.objects[0].meshCount = 1;
      s.meshes = {sampleShapes::cube()};
   });
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->getDetailHull(-1), nullptr);
   TSShape::DetailHull *hull = shape->getDetailHull(0);
   ASSERT_TRUE(hull);
   // The same pointer comes back because the hull is kept after the first request; the test does
   // not free it.
   EXPECT_EQ(shape->getDetailHull(0), hull);
   EXPECT_EQ(hull->vertexCount, 8);
   // One normal for each triangle, so the two halves of a side are not merged.
   EXPECT_EQ(hull->normals.size(), 12u);
   for (S32 v = 0; v < hull->vertexCount; v++)
   {
      // The record is a run of lists, each led by its count: vertices, then edges at two entries
      // each, then faces at four. A count can only be found by stepping over the lists before it.
      const U16 *n = hull->getNeighbourhood(v);
      const U32 vertices = n[0];
      const U32 edges = n[1 + vertices];
      const U32 faces = n[2 + vertices + 2 * edges];
      // Each corner of the cube touches three sides: their six triangles.
      EXPECT_EQ(faces, 6u) << v;
      // Three sides meeting at a corner cover every corner but the opposite one, 8 - 1 = 7, with
      // the corner itself among them.
      EXPECT_EQ(vertices, 7u) << v;
      // The 3 stands for the three counts. Records lie end to end, so this is also the distance to
      // the next start, or to the end of the data after the last vertex.
      const U32 length = vertices + 2 * edges + 4 * faces + 3;
      const U32 next = U32(v) + 1 < U32(hull->vertexCount) ? hull->neighbourhoodStarts[U32(v) + 1]
                                                            : hull->neighbourhoodData.size();
      EXPECT_EQ(next - hull->neighbourhoodStarts[U32(v)], length) << v;
   }
}

TEST(TSShapeInit, NearlyParallelFacesJoinANeighbourhood)
{
   // The second triangle's normal is (0, -tilt, 1) before scaling. Its cosine with the first one's
   // is about 0.9998 at 0.02 and 0.9988 at 0.05, and the two cases fall on either side of the
   // limit for nearly parallel.
   for (float tilt : {0.02f, 0.05f})
   {
      std::unique_ptr<TSShape> shape = loadWith([tilt](shapeWriter::Shape &s) {
         shapeWriter::Mesh mesh = sampleShapes::cube();
         // The triangles lie apart and share no vertex, so nothing but their normals can bring
         // them together.
         mesh.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, tilt}};
         mesh.norms.resize(6);
         mesh.texCoords.resize(12);
         mesh.vertsPerFrame = 6;
         mesh.indices = {0, 1, 2, 3, 4, 5};
         mesh.primitives = {shapeWriter::Primitive{0, 6, 0}};
         s.objects[0].meshCount = 1;
         s.meshes = {mesh};
      });
      ASSERT_TRUE(shape);
      TSShape::DetailHull *hull = shape->getDetailHull(0);
      ASSERT_TRUE(hull);
      ASSERT_EQ(hull->normals.size(), 2u);
      const U16 *n = hull->getNeighbourhood(0);
      const U32 vertices = n[0];
      const U32 edges = n[1 + vertices];
      const U32 faces = n[2 + vertices + 2 * edges];
      // Joined, vertex 0 sees both faces and all six vertices; otherwise just its own triangle.
      // The 0.03 only tells the two tilts apart.
      EXPECT_EQ(faces, tilt < 0.03f ? 2u : 1u) << tilt;
      EXPECT_EQ(vertices, tilt < 0.03f ? 6u : 3u) << tilt;
   }
}
