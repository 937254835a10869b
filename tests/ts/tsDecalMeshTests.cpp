// Decal meshes: reading in the old and new layouts, the target an instance
// gives them, and the load checks of the decal data.
#include "sampleShapes.h"
#include "shapeTestSupport.h"
#include "sortedDecalShapes.h"

#include "testing/printCapture.h"
#include "ts/tsDecalMesh.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
   const char *const BadShapeFile = "Error: bad shape file.";

   // Two frames, with materialIndex 1. Each frame has its own primitive over the same six indices
   // and its own pair of planes; frame 1 has the larger scale, 2 against 1, so a test can tell
   // them apart.
   shapeWriter::Mesh twoFrameDecal()
   {
      return sortedDecalShapes::decalOver({{1, 0, 0, 0.5f}, {2, 0, 0, 0}}, {{0, 1, 0, 0.5f}, {0, 2, 0, 0}}, 1);
   }

   // The sample shape's object holds the given meshes (one per object
   // detail); a decal on it holds decal meshes, one per detail too.
   shapeWriter::Shape withDecal(std::vector<shapeWriter::Mesh> objectMeshes, std::vector<shapeWriter::Mesh> decalMeshes,
                                int version = 25)
   {
      shapeWriter::Shape shape = sampleShapes::sampleShape(version);
      // The sample has a single material, and the decal's index 1 needs a longer list.
      sampleShapes::addMaterials(shape, 3);
      shape.meshes = objectMeshes;
      shape.objects[0].meshCount = int32_t(objectMeshes.size());
      shapeWriter::Decal decal;
      decal.name = shapeWriter::nameIndex(shape, "label");
      decal.object = 0;
      // Taken before the decal meshes are appended, so it is the index of the first of them: 1
      // after a single cube.
      decal.firstMesh = int32_t(shape.meshes.size());
      decal.meshCount = int32_t(decalMeshes.size());
      shape.meshes.insert(shape.meshes.end(), decalMeshes.begin(), decalMeshes.end());
      shape.decals = {decal};
      shape.decalStates = {0};
      // The decal's state and the sub-shape's count have to agree with the one decal added above.
      shape.subShapes[0].decalCount = 1;
      return shape;
   }
}

TEST(DecalMesh, ReadsItsFramesPlanesAndMaterialInEveryLayout)
{
   for (int version : {19, 20, 25})
   {
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(withDecal({sampleShapes::cube()}, {twoFrameDecal()}, version)));
      ASSERT_TRUE(shape) << version;
      // Mesh 0 is the cube, mesh 1 the decal. The cast gives null if the reader made another kind
      // of mesh.
      const TSDecalMesh *decal = dynamic_cast<const TSDecalMesh *>(shape->meshes[1]);
      ASSERT_TRUE(decal) << version;
      ASSERT_EQ(decal->primitiveCount, 2);
      EXPECT_EQ(decal->primitives[1].elementCount, 6);
      ASSERT_EQ(decal->indexCount, 6);
      EXPECT_EQ(decal->indices[5], 3);
      ASSERT_EQ(decal->startPrimitiveCount, 2);
      EXPECT_EQ(decal->startPrimitive[1], 1);
      ASSERT_EQ(decal->texGenSCount, 2);
      // Values from different frames and planes, so swapped frames or mixed-up S and T planes
      // show.
      EXPECT_FLOAT_EQ(decal->texGenS[1].x, 2.0f);
      EXPECT_FLOAT_EQ(decal->texGenT[0].w, 0.5f);
      EXPECT_EQ(decal->materialIndex, 1);
      // It answers no geometric question.
      TSMesh *mesh = shape->meshes[1];
      EXPECT_EQ(mesh->getPolyCount(), 0);
      EXPECT_FALSE(mesh->castRay(0, Point3F(0.5f, 0.5f, 2), Point3F(0.5f, 0.5f, -2), nullptr));
      EXPECT_FALSE(mesh->buildConvexPlanes());
   }
}

TEST(DecalMesh, AnInstanceLaysEachDecalMeshOnItsTargetsMeshOfTheSameDetail)
{
   // The object has one mesh, the decal two: the second has no target.
   std::unique_ptr<TSShape> shape =
      shapeTest::load(shapeWriter::write(withDecal({sampleShapes::cube()}, {twoFrameDecal(), twoFrameDecal()})));
   ASSERT_TRUE(shape);
   // The targets are looked at only after this: making the instance sets them on the shape's own
   // meshes.
   TSShapeInstance instance(shape.get(), false);
   const TSDecalMesh *first = static_cast<const TSDecalMesh *>(shape->meshes[1]);
   const TSDecalMesh *second = static_cast<const TSDecalMesh *>(shape->meshes[2]);
   EXPECT_EQ(first->targetMesh, shape->meshes[0]);
   // The object's mesh count is 1, so it has nothing at the second detail.
   EXPECT_EQ(second->targetMesh, nullptr);
}

namespace
{
   struct BadDecal
   {
      // Becomes part of the test's name, so it has to be unique and made of letters, digits or
      // underscores.
      const char *name;
      // Changes one thing in an otherwise valid decal, so a refusal can be put down to that
      // change.
      std::function<void(shapeWriter::Mesh &)> spoil;
   };
}

class DecalMeshBadData : public testing::TestWithParam<BadDecal>
{
};

TEST_P(DecalMeshBadData, FailsTheShape)
{
   shapeWriter::Mesh decal = twoFrameDecal();
   GetParam().spoil(decal);
   // load starts the console too, but only after the capture has been made.
   shapeTest::startConsole();
   PrintCapture capture;
   EXPECT_FALSE(shapeTest::load(shapeWriter::write(withDecal({sampleShapes::cube()}, {decal}))));
   EXPECT_TRUE(capture.hasError(BadShapeFile));
}

// The decal has 6 indices and 2 primitives. A start of 1 with 6 elements would end at 7, one past
// the indices, and a frame starting at primitive 3 lies beyond the two there are.
INSTANTIATE_TEST_SUITE_P(
   Cases, DecalMeshBadData,
   testing::Values(
      BadDecal{"PrimitivePastTheIndices", [](shapeWriter::Mesh &m) { m.primitives[1].start = 1; }},
      BadDecal{"FramesOutOfOrder", [](shapeWriter::Mesh &m) { m.startPrimitive = {1, 0}; }},
      BadDecal{"FramePastThePrimitives", [](shapeWriter::Mesh &m) { m.startPrimitive[1] = 3; }},
      BadDecal{"NegativeFrameStart", [](shapeWriter::Mesh &m) { m.startPrimitive[0] = -1; }},
      BadDecal{"MaterialPastTheList", [](shapeWriter::Mesh &m) { m.materialIndex = 3; }}),
   [](const testing::TestParamInfo<BadDecal> &info) { return std::string(info.param.name); });
