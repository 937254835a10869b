// Part instances: how breakShape groups a sub-shape's objects into parts by
// its per-depth probabilities, which objects and decals a part takes, its
// bounds, polygon counts and detail choice by size.
#include "shapeTestSupport.h"

#include "ts/tsPartInstance.h"
#include "ts/writer/shapeWriter.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

namespace
{
   // A flat square of side 2 x half around (x, 0, 0): two triangles.
   shapeWriter::Mesh square(float x, float half)
   {
      shapeWriter::Mesh mesh;
      mesh.verts = {{x - half, -half, 0}, {x - half, half, 0}, {x + half, half, 0}, {x + half, -half, 0}};
      mesh.norms = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
      mesh.texCoords = {0, 0, 0, 1, 1, 1, 1, 0};
      mesh.indices = {0, 1, 2, 0, 2, 3};
      mesh.primitives = {shapeWriter::Primitive{0, 6, 0}};
      mesh.vertsPerFrame = 4;
      return mesh;
   }

   // Nodes root -> arm -> hand (arm 2 units up z); objects a and b on the
   // root, c on the arm, d on the hand, e on the root (visibility as given).
   // Object a carries two decals, the first shown (frame 0), the second
   // hidden (frame -1). Two details: object detail 0 and 1, the coarser
   // object detail of c missing.
   shapeWriter::Shape tree(float visibilityE = 1.0f, float visibilityAll = 1.0f)
   {
      using namespace shapeWriter;
      Shape shape;
      shape.names = {"root", "arm", "hand", "a", "b", "c", "d", "e", "detail8", "detail2", "shown", "hidden"};
      Node root, arm, hand;
      arm.name = 1;
      arm.parent = 0;
      arm.translation = {0, 0, 2};
      hand.name = 2;
      hand.parent = 1;
      shape.nodes = {root, arm, hand};
      const int32_t nodeOf[5] = {0, 0, 1, 2, 0};
      const float at[5] = {0, 3, 6, 9, 12};
      for (int i = 0; i < 5; i++)
      {
         Object object;
         object.name = 3 + i;
         object.node = nodeOf[i];
         object.firstMesh = int32_t(shape.meshes.size());
         object.meshCount = i == 2 ? 1 : 2;
         shape.meshes.push_back(square(at[i], 1.0f));
         if (i != 2)
         {
            Mesh coarse = square(at[i], 1.0f);
            coarse.indices = {0, 1, 2};
            coarse.primitives = {Primitive{0, 3, 0}};
            shape.meshes.push_back(coarse);
         }
         shape.objects.push_back(object);
         ObjectState state;
         state.visibility = i == 4 ? visibilityE : visibilityAll;
         shape.objectStates.push_back(state);
      }
      for (int i = 0; i < 2; i++)
      {
         Decal decal;
         decal.name = 10 + i;
         decal.object = 0;
         decal.firstMesh = 0;
         decal.meshCount = 0;
         shape.decals.push_back(decal);
      }
      shape.decalStates = {0, -1};
      SubShape sub;
      sub.nodeCount = 3;
      sub.objectCount = 5;
      sub.decalCount = 2;
      shape.subShapes = {sub};
      Detail fine, coarse;
      fine.name = 8;
      fine.size = 8.0f;
      coarse.name = 9;
      coarse.objectDetail = 1;
      coarse.size = 2.0f;
      shape.details = {fine, coarse};
      shape.smallestVisibleDetail = 1;
      shape.smallestVisibleSize = 1;
      shape.radius = 10.0f;
      Material material;
      material.name = "part.png";
      shape.materials = {material};
      return shape;
   }

   // The names of each part's objects, as "a b|c d".
   std::string layout(const TSShapeInstance &instance, const Vector<TSPartInstance *> &parts)
   {
      std::string text;
      for (const TSPartInstance *part : parts)
      {
         if (!text.empty())
            text += "|";
         std::string names;
         for (const TSShapeInstance::MeshObjectInstance *object : part->getMeshObjects())
         {
            if (!names.empty())
               names += " ";
            names += instance.getShape()->getName(object->object->nameIndex);
         }
         text += names;
      }
      return text;
   }

   struct Broken
   {
      std::unique_ptr<TSShape> shape;
      std::unique_ptr<TSShapeInstance> instance;
      Vector<TSPartInstance *> parts;

      ~Broken()
      {
         for (TSPartInstance *part : parts)
            delete part;
      }
   };

   void breakTree(Broken &broken, const shapeWriter::Shape &description, const F32 *probShatter,
                  const F32 *probBreak, S32 depth)
   {
      shapeTest::startConsole();
      PrintCapture capture;
      broken.shape = shapeTest::load(shapeWriter::write(description));
      ASSERT_TRUE(broken.shape) << (capture.lines.empty() ? "" : capture.lines.back().text);
      broken.instance.reset(new TSShapeInstance(broken.shape.get(), false));
      TSPartInstance::breakShape(broken.instance.get(), 0, broken.parts, probShatter, probBreak, depth);
   }
}

TEST(TSPartInstance, BreakingGroupsObjectsByTheProbabilities)
{
   const F32 zeros[3] = {0, 0, 0};
   const F32 shatterRoot[2] = {1, 0};
   struct Case
   {
      const char *what;
      const F32 *probShatter;
      const F32 *probBreak;
      S32 depth;
      const char *parts;
   } cases[] = {
      {"no arrays: a part per visible object", nullptr, nullptr, 0, "a|b|e|c|d"},
      {"never shatter, never break: one part", zeros, zeros, 3, "a b e c d"},
      {"shatter at the root: its objects alone, the children start afresh", shatterRoot, zeros, 2, "a|b|e|c d"},
      // Without a break array a node that does not shatter starts a part.
      {"never shatter, always break", zeros, nullptr, 1, "a b e|c|d"},
   };
   for (const Case &c : cases)
   {
      Broken broken;
      breakTree(broken, tree(), c.probShatter, c.probBreak, c.depth);
      EXPECT_EQ(layout(*broken.instance, broken.parts), c.parts) << c.what;
   }
}

TEST(TSPartInstance, InvisibleObjectsAreLeftOutAndEmptyPartsDropped)
{
   {
      Broken broken;
      breakTree(broken, tree(0.0f), nullptr, nullptr, 0);
      EXPECT_EQ(layout(*broken.instance, broken.parts), "a|b|c|d");
   }
   {
      Broken broken;
      const F32 zeros[1] = {0};
      breakTree(broken, tree(0.0f, 0.005f), zeros, zeros, 1);
      EXPECT_TRUE(broken.parts.empty());
   }
}

TEST(TSPartInstance, APartTakesTheShownDecalsOfItsObjects)
{
   Broken broken;
   breakTree(broken, tree(), nullptr, nullptr, 0);
   ASSERT_EQ(broken.parts.size(), 5u);
   const Vector<TSShapeInstance::DecalObjectInstance *> &decals = broken.parts[0]->getDecalObjects();
   ASSERT_EQ(decals.size(), 1u);
   EXPECT_EQ(decals[0], &broken.instance->decalObjects[0]);
   EXPECT_TRUE(broken.parts[1]->getDecalObjects().empty());
}

TEST(TSPartInstance, BoundsFollowTheNodeTransforms)
{
   Broken broken;
   const F32 zeros[3] = {0, 0, 0};
   const F32 shatterRoot[2] = {1, 0};
   breakTree(broken, tree(), shatterRoot, zeros, 2);
   ASSERT_EQ(broken.parts.size(), 4u);
   // c (x 5..7) on the arm and d (x 8..10) on the hand, both 2 up.
   const TSPartInstance &arm = *broken.parts[3];
   EXPECT_FLOAT_EQ(arm.getBounds().min.x, 5.0f);
   EXPECT_FLOAT_EQ(arm.getBounds().max.x, 10.0f);
   EXPECT_FLOAT_EQ(arm.getBounds().min.z, 2.0f);
   EXPECT_FLOAT_EQ(arm.getBounds().max.z, 2.0f);
   EXPECT_FLOAT_EQ(arm.getCenter().x, 7.5f);
   EXPECT_FLOAT_EQ(arm.getRadius(), std::sqrt(2.5f * 2.5f + 1.0f));
   // a alone: x -1..1 at the root.
   EXPECT_FLOAT_EQ(broken.parts[0]->getBounds().max.x, 1.0f);
   EXPECT_FLOAT_EQ(broken.parts[0]->getBounds().min.z, 0.0f);
}

TEST(TSPartInstance, PolygonCountsSumTheObjectsMeshesPerLevel)
{
   Broken broken;
   const F32 zeros[3] = {0, 0, 0};
   breakTree(broken, tree(), zeros, zeros, 3);
   ASSERT_EQ(broken.parts.size(), 1u);
   TSPartInstance &part = *broken.parts[0];
   EXPECT_EQ(part.getPolyCount(0), 10);  // five squares of two triangles
   EXPECT_EQ(part.getPolyCount(1), 4);   // four single triangles, c has none
   EXPECT_EQ(part.getPolyCount(2), 0);
   EXPECT_EQ(part.getPolyCount(-1), 0);
}

TEST(TSPartInstance, SizeChoosesTheFirstLevelBelowIt)
{
   TSPartInstance part;
   const F32 sizes[3] = {40, 20, 10};
   struct Case
   {
      F32 pixelSize;
      S32 detail;
   } cases[] = {{50, 0}, {40, 1}, {25, 1}, {15, 2}, {10, -1}, {1, -1}};
   for (const Case &c : cases)
   {
      part.selectCurrentDetailBySize(c.pixelSize, sizes, 3);
      EXPECT_EQ(part.getCurrentDetail(), c.detail) << c.pixelSize;
   }
}
