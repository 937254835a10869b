// Old shape versions (0 to 18): files of the old layout read into the same
// shape their current twin gives, with the old rules: sub-shape counts by
// differences, the smallest visible detail from the sizes, 16- or 32-bit
// primitives and indices, default decal states before version 14, keys
// re-laid item by item before 17, translucent flags before exporter 116;
// and damaged files refused.
#include "sampleShapes.h"
#include "shapeTestSupport.h"

#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"

#include <gtest/gtest.h>

namespace
{
   // Eight nodes in two sub-shapes (first nodes 0 and 5), one quad object
   // per sub-shape, three decals with two default states, details of sizes
   // 100, 50 and -1, and a sequence of 2 keyframes turning nodes 1, 2, 3.
   shapeWriter::Shape oldShape(int32_t version)
   {
      using namespace shapeWriter;
      Shape shape;
      shape.version = version;
      shape.exporterVersion = 100;
      shape.names = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "quad", "d100", "d50", "dcol", "spin", "decal"};
      for (int i = 0; i < 8; i++)
      {
         Node node;
         node.name = i;
         node.parent = i == 0 || i == 5 ? -1 : (i < 5 ? 0 : 5);
         node.translation = {float(i), 0, 0};
         shape.nodes.push_back(node);
      }
      Mesh quad;
      quad.verts = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
      quad.norms = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
      quad.texCoords = {0, 0, 0, 1, 1, 1, 1, 0};
      quad.indices = {0, 1, 2, 0, 2, 3};
      quad.primitives = {Primitive{0, 6, 0}};
      quad.vertsPerFrame = 4;
      for (int i = 0; i < 2; i++)
      {
         Object object;
         object.name = 8;
         object.node = i ? 5 : 0;
         object.firstMesh = i;
         object.meshCount = 1;
         shape.objects.push_back(object);
         shape.meshes.push_back(quad);
         shape.objectStates.push_back(ObjectState());
      }
      for (int i = 0; i < 3; i++)
      {
         Decal decal;
         decal.name = 13;
         decal.object = 0;
         shape.decals.push_back(decal);
      }
      shape.decalStates = {0, 0, 0};
      SubShape first, second;
      first.nodeCount = 5;
      first.objectCount = 1;
      first.decalCount = 3;
      second.firstNode = 5;
      second.firstObject = 1;
      second.firstDecal = 3;
      second.nodeCount = 3;
      second.objectCount = 1;
      shape.subShapes = {first, second};
      const float sizes[3] = {100, 50, -1};
      for (int i = 0; i < 3; i++)
      {
         Detail detail;
         detail.name = 9 + i;
         detail.subShape = i == 1 ? 1 : 0;
         detail.size = sizes[i];
         detail.error = -1;
         detail.maxError = -1;
         shape.details.push_back(detail);
      }
      shape.smallestVisibleSize = 50;
      shape.smallestVisibleDetail = 1;
      Sequence spin;
      spin.name = 12;
      spin.keyframeCount = 2;
      spin.flags = 0x10;
      for (int16_t node = 1; node <= 3; node++)
      {
         spin.rotationNodes.push_back(node);
         spin.translationNodes.push_back(node);
         for (int16_t k = 0; k < 2; k++)
         {
            spin.rotations.push_back({int16_t(10 * node + k), 0, 0, 32767});
            spin.translations.push_back({float(10 * node + k), 0, 0});
         }
      }
      shape.sequences = {spin};
      Material translucent, opaque;
      translucent.name = "glass.png";
      translucent.flags = 0x4;
      opaque.name = "wall.png";
      opaque.flags = 0x5;
      shape.materials = {translucent, opaque};
      shape.radius = 2;
      return shape;
   }
}

TEST(TSShapeOldRead, OldFilesReadAsTheirCurrentTwin)
{
   std::unique_ptr<TSShape> twin = shapeTest::load(shapeWriter::write(oldShape(21)));
   ASSERT_TRUE(twin);
   for (int32_t version : {18, 17, 16, 15, 13, 10, 8})
   {
      PrintCapture capture;
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(oldShape(version)));
      ASSERT_TRUE(shape) << version << ": " << (capture.lines.empty() ? "" : capture.lines.back().text);
      EXPECT_TRUE(capture.has("... Shape with old version.")) << version;
      EXPECT_EQ(shape->readVersion, version);
      ASSERT_EQ(shape->subShapeNodeCount.size(), 2u);
      EXPECT_EQ(shape->subShapeNodeCount[0], 5) << version;
      EXPECT_EQ(shape->subShapeNodeCount[1], 3) << version;
      EXPECT_EQ(shape->subShapeObjectCount[1], 1);
      EXPECT_EQ(shape->subShapeDecalCount[0], 3);
      EXPECT_FLOAT_EQ(shape->smallestVisibleSize, 50.0f) << version;
      EXPECT_EQ(shape->smallestVisibleDetail, 1) << version;
      for (U32 d = 0; d < 3; d++)
      {
         EXPECT_FLOAT_EQ(shape->details[d].error, -1.0f);
         EXPECT_FLOAT_EQ(shape->details[d].maxError, -1.0f);
      }
      ASSERT_EQ(shape->decalStates.size(), 3u) << version;
      ASSERT_EQ(shape->meshes.size(), 2u);
      ASSERT_NE(shape->meshes[0], nullptr);
      EXPECT_EQ(shape->meshes[0]->getPolyCount(), 2) << version;
      ASSERT_EQ(shape->sequences.size(), 1u);
      const TSShape::Sequence &spin = shape->sequences[0];
      const TSShape::Sequence &expected = twin->sequences[0];
      EXPECT_EQ(spin.keyframeCount, 2);
      EXPECT_EQ(spin.rotationSet.count(), 3);
      for (S32 j = 0; j < 6; j++)
      {
         EXPECT_EQ(shape->nodeRotations[U32(spin.baseRotation + j)].x,
                   twin->nodeRotations[U32(expected.baseRotation + j)].x)
            << version << " key " << j;
         EXPECT_FLOAT_EQ(shape->nodeTranslations[U32(spin.baseTranslation + j)].x,
                         twin->nodeTranslations[U32(expected.baseTranslation + j)].x)
            << version;
      }
      EXPECT_FLOAT_EQ(shape->defaultTranslations[7].x, 7.0f);
   }
}

TEST(TSShapeOldRead, OldDecalFilesGetDefaultStatesBeforeVersion14)
{
   shapeWriter::Shape description = oldShape(13);
   description.decalStates = {0, 0};   // the file holds none; two keyed states
   description.sequences[0].decals = {0};
   description.sequences[0].decalStates = {1, 2};
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(shape);
   ASSERT_EQ(shape->decalStates.size(), 5u);
   for (U32 i = 0; i < 3; i++)
      EXPECT_EQ(shape->decalStates[i].frameIndex, -1) << i;
   EXPECT_EQ(shape->decalStates[3].frameIndex, 1);
}

TEST(TSShapeOldRead, OldExportersMarkTranslucentMaterialsClamped)
{
   struct Case
   {
      S32 exporter;
      U32 first, second;
   } cases[] = {{100, 0x104, 0x5}, {116, 0x4, 0x5}};
   for (const Case &c : cases)
   {
      shapeWriter::Shape description = oldShape(18);
      description.exporterVersion = c.exporter;
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
      ASSERT_TRUE(shape && shape->materialList);
      EXPECT_EQ(shape->materialList->getFlags(0), c.first) << c.exporter;
      EXPECT_EQ(shape->materialList->getFlags(1), c.second) << c.exporter;
   }
}

TEST(TSShapeOldRead, PrimitivesAndIndicesTakeTheVersionsWidth)
{
   // Version 17 stores them as U32 and keeps the low 16 bits: a start of
   // 0x10000 reads as 0.
   for (int32_t version : {18, 17})
   {
      shapeWriter::Shape description = oldShape(version);
      description.meshes[0].indices = {0, 1, 2, 0, 2, 3};
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
      ASSERT_TRUE(shape) << version;
      EXPECT_EQ(shape->meshes[0]->indexCount, 6) << version;
      EXPECT_EQ(shape->meshes[0]->indices[5], 3) << version;
   }
}

TEST(TSShapeOldRead, ShortOrDamagedFilesAreRefused)
{
   for (int32_t version : {18, 15})
   {
      const std::vector<uint8_t> bytes = shapeWriter::write(oldShape(version));
      PrintCapture capture;
      for (size_t length = 4; length < bytes.size(); length += 3)
      {
         std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
         ASSERT_FALSE(shapeTest::load(cut)) << version << " at " << length;
      }
      EXPECT_TRUE(capture.hasError("Error: bad shape file."));
      // A huge node count is refused before anything is sized.
      std::vector<uint8_t> huge = bytes;
      const size_t nodeCount = 4 + 11 * 4;
      huge[nodeCount + 3] = 0x7F;
      EXPECT_FALSE(shapeTest::load(huge));
   }
}

namespace
{
   // A one-bone triangle skin whose first vertex lies at x.
   shapeWriter::Mesh skinAt(float x)
   {
      shapeWriter::Mesh skin;
      skin.type = 1;
      skin.texCoords = {0, 0, 0, 1, 1, 1};
      skin.indices = {0, 1, 2};
      skin.primitives = {shapeWriter::Primitive{0, 3, 0}};
      skin.vertsPerFrame = 3;
      skin.initialVerts = {{x, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}};
      skin.initialNorms = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
      skin.initialTransforms = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
      skin.vertexIndices = {0, 1, 2};
      skin.boneIndices = {0, 0, 0};
      skin.weights = {1, 1, 1};
      skin.nodeIndices = {0};
      return skin;
   }

   // The old shape in one sub-shape of two details, with skins s0 s1 s2:
   // first skins 0 and 2, skin counts 2 and 1.
   shapeWriter::Shape skinnedShape(int32_t version)
   {
      shapeWriter::Shape description = oldShape(version);
      description.details.resize(2);
      description.details[1].subShape = 0;
      description.subShapes.resize(1);
      description.subShapes[0].nodeCount = 8;
      description.subShapes[0].objectCount = 2;
      description.smallestVisibleDetail = 1;
      description.skins = {skinAt(0), skinAt(10), skinAt(20)};
      description.detailFirstSkin = {0, 2};
      description.detailSkinCount = {2, 1};
      return description;
   }
}

TEST(TSShapeOldRead, SkinsBecomeObjectsWithAMeshPerDetail)
{
   // Two details, first skins 0 and 2, skin counts 2 and 1, skins s0 s1 s2:
   // the first new object takes s0 and s2, the second s1 alone.
   for (int32_t version : {21, 18})
   {
      PrintCapture capture;
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(skinnedShape(version)));
      ASSERT_TRUE(shape) << version << ": " << (capture.lines.empty() ? "" : capture.lines.back().text);
      ASSERT_EQ(shape->objects.size(), 4u) << version;
      const TSShape::Object &first = shape->objects[2];
      const TSShape::Object &second = shape->objects[3];
      EXPECT_EQ(first.meshCount, 2);
      EXPECT_EQ(second.meshCount, 1);
      EXPECT_EQ(first.firstMesh, 2);
      EXPECT_EQ(second.firstMesh, 4);
      const F32 expected[3] = {0, 20, 10};
      for (U32 i = 0; i < 3; i++)
      {
         TSMesh *mesh = shape->meshes[2 + i];
         ASSERT_NE(mesh, nullptr) << i;
         ASSERT_GT(mesh->vertCount, 0);
         EXPECT_FLOAT_EQ(mesh->verts[0].x, expected[i]) << version << " slot " << i;
      }
      EXPECT_EQ(shape->subShapeObjectCount[0], 4);
      // Default states for the new objects come after the old objects'.
      ASSERT_GE(shape->objectStates.size(), 4u);
      EXPECT_FLOAT_EQ(shape->objectStates[2].visibility, 1.0f);
      EXPECT_EQ(shape->sequences[0].baseObjectState, 2 + 2);
   }
}

TEST(TSShapeOldRead, SkinsBeforeTheFirstLoadedDetailAreDroppedUnderSkipLoadDLs)
{
   // Detail 1 is the first loaded: s0 and s1 (before its first skin, 2) are
   // read but not kept, so one new object holds a null for detail 0 and s2.
   shapeTest::Preference skip("$pref::TS::skipLoadDLs", "1");
   for (int32_t version : {21, 18})
   {
      PrintCapture capture;
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(skinnedShape(version)));
      ASSERT_TRUE(shape) << version << ": " << (capture.lines.empty() ? "" : capture.lines.back().text);
      ASSERT_EQ(shape->objects.size(), 3u) << version;
      const TSShape::Object &skins = shape->objects[2];
      EXPECT_EQ(skins.firstMesh, 2);
      EXPECT_EQ(skins.meshCount, 2);
      EXPECT_EQ(shape->meshes[2], nullptr) << version;
      ASSERT_NE(shape->meshes[3], nullptr) << version;
      ASSERT_GT(shape->meshes[3]->vertCount, 0);
      EXPECT_FLOAT_EQ(shape->meshes[3]->verts[0].x, 20.0f) << version;
      EXPECT_EQ(shape->subShapeObjectCount[0], 3);
      EXPECT_EQ(shape->sequences[0].baseObjectState, 2 + 1);
   }
}

TEST(TSShapeOldRead, SkinsOfAFileWithoutEveryObjectsDefaultStateAreRefused)
{
   // Two objects but one object state: the skins' new objects have no
   // place for their default states after the objects'.
   for (int32_t version : {21, 18})
   {
      shapeWriter::Shape description = skinnedShape(version);
      description.objectStates.resize(1);
      PrintCapture capture;
      EXPECT_FALSE(shapeTest::load(shapeWriter::write(description))) << version;
   }
}
