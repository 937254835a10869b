// Skinned, sorted and decal meshes drawn in the window and read back: a
// quad that follows its two bones, two translucent quads blended far then
// near from either side, and a decal textured where its planes map.
#include "shapeRenderTestSupport.h"
#include "sortedDecalShapes.h"

#include "ts/tsMesh.h"

using namespace shapeRender;

namespace
{
   // Window pixel of a point of the fixed camera (one unit = 300 pixels).
   S32 pixelX(float x) { return S32(400 + 300 * x); }
   S32 pixelY(float y) { return S32(300 - 300 * y); }

   MatrixF moved(F32 x, F32 y, F32 z)
   {
      MatrixF m;
      m.setPosition(Point3F(x, y, z));
      return m;
   }

   // A quad of side 1 whose left edge hangs on node 1 and right edge on
   // node 2 (bones at rest at the origin).
   shapeWriter::Shape skinnedQuad()
   {
      ShapeBuilder b;
      for (const char *bone : {"left", "right"})
      {
         shapeWriter::Node node;
         node.name = b.name(bone);
         node.parent = 0;
         b.shape.nodes.push_back(node);
      }
      b.shape.nodes[1].translation = {0, 0.4f, 0};
      b.shape.nodes[2].translation = {0, -0.4f, 0};
      b.shape.subShapes[0].nodeCount = 3;
      const shapeWriter::Mesh flat = quad(0.5f, 0.0f, 0);
      shapeWriter::Mesh skin;
      skin.type = TSMesh::SkinMeshType;
      skin.initialVerts = flat.verts;
      skin.initialNorms = flat.norms;
      skin.texCoords = flat.texCoords;
      skin.indices = flat.indices;
      skin.primitives = flat.primitives;
      skin.vertsPerFrame = 4;
      for (int bone = 0; bone < 2; bone++)
         for (int i = 0; i < 16; i++)
            skin.initialTransforms.push_back(i % 5 == 0 ? 1.0f : 0.0f);
      // Vertices 0 and 1 are the left edge, 2 and 3 the right one.
      skin.vertexIndices = {0, 1, 2, 3};
      skin.boneIndices = {0, 0, 1, 1};
      skin.weights = {1, 1, 1, 1};
      skin.nodeIndices = {1, 2};
      b.object("sheet", {skin});
      b.detail("detail64", 0, 64.0f);
      b.shape.materials = {material("yellow.png", 3, 0)};
      return b.shape;
   }
}

TEST_F(ShapeRenderTest, ASkinnedQuadFollowsItsTwoBones)
{
   colourTexture("shapes/skin/yellow.png", ColorI(250, 250, 0, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/skin/sheet.dts", skinnedQuad()));
   ASSERT_NE(shape->getShape(), nullptr);
   drawChecked(shape, "skinned quad");
   // Left edge raised 0.4 (y -0.1 .. 0.9), right edge lowered (-0.9 .. 0.1).
   expectNear(at(pixelX(-0.45f), pixelY(0.8f)), 250, 250, 0, "raised left corner");
   EXPECT_EQ(at(pixelX(-0.45f), pixelY(-0.3f)), 0u) << "below the raised left edge";
   expectNear(at(pixelX(0.45f), pixelY(-0.8f)), 250, 250, 0, "lowered right corner");
   EXPECT_EQ(at(pixelX(0.45f), pixelY(0.3f)), 0u) << "above the lowered right edge";

   // The bones move: the edges swap their heights.
   shape->nodeTransforms[1] = moved(0, -0.4f, 0);
   shape->nodeTransforms[2] = moved(0, 0.4f, 0);
   drawChecked(shape, "bones moved");
   EXPECT_EQ(at(pixelX(-0.45f), pixelY(0.8f)), 0u) << "the left edge went down";
   expectNear(at(pixelX(-0.45f), pixelY(-0.8f)), 250, 250, 0, "lowered left corner");
   expectNear(at(pixelX(0.45f), pixelY(0.8f)), 250, 250, 0, "raised right corner");
}

TEST_F(ShapeRenderTest, ASortedMeshBlendsItsFartherQuadFirstFromEitherSide)
{
   // Half-transparent red near and blue far (flags: wrap, translucent).
   putBitmap("shapes/sorted/red.png", 8, 8, [](U32, U32) { return ColorI(255, 0, 0, 128); });
   putBitmap("shapes/sorted/blue.png", 8, 8, [](U32, U32) { return ColorI(0, 0, 255, 128); });
   ShapeBuilder b;
   b.object("panes", {sortedDecalShapes::sortedPair(0.5f, 0, 1)});
   b.detail("detail64", 0, 64.0f);
   b.shape.materials = {material("red.png", 3 | 0x4, 0), material("blue.png", 3 | 0x4, 1)};
   TSShapeInstance *shape = instance(writeShape("shapes/sorted/panes.dts", b.shape));
   ASSERT_NE(shape->getShape(), nullptr);

   struct Side
   {
      const char *what;
      float turn;   // degrees about y
      S32 red, blue;
   };
   // The far quad at half alpha over black, then the near one over that.
   const Side sides[] = {{"from +z: blue far, red near", 0.0f, 128, 64}, {"from -z: red far, blue near", 180.0f, 64, 128}};
   for (const Side &side : sides)
   {
      drawFrame([&] {
         // The eye five units out on the side looked from.
         glTranslatef(0, 0, -5);
         glRotatef(side.turn, 0, 1, 0);
         const GLSnapshot before = GLSnapshot::take();
         shape->render();
         GLSnapshot::take().expectEqual(before, side.what);
      });
      expectNear(centre(), side.red, 0, side.blue, side.what, 4);
   }
}

namespace
{
   // A grey quad (material 0) with a decal (material 1: red left, green
   // right, clamped) whose frames map s and t as given.
   shapeWriter::Shape labelledQuad(shapeWriter::Mesh decalMesh)
   {
      ShapeBuilder b;
      b.object("board", {quad(0.5f, 0.0f, 0)});
      b.detail("detail64", 0, 64.0f);
      shapeWriter::Decal decal;
      decal.name = b.name("label");
      decal.object = 0;
      decal.firstMesh = int32_t(b.shape.meshes.size());
      decal.meshCount = 1;
      b.shape.meshes.push_back(decalMesh);
      b.shape.decals = {decal};
      b.shape.decalStates = {0};
      b.shape.subShapes[0].decalCount = 1;
      b.shape.materials = {material("grey.png", 3, 0), material("halves.png", 0, 1)};
      return b.shape;
   }

   const std::vector<float> AcrossX = {1, 0, 0, 0.5f};
   const std::vector<float> MirroredX = {-1, 0, 0, 0.5f};
   const std::vector<float> AcrossY = {0, 1, 0, 0.5f};
}

TEST_F(ShapeRenderTest, ADecalShowsWhereItsPlanesMapAndNothingWithoutAFrame)
{
   colourTexture("shapes/decal/grey.png", ColorI(100, 100, 100, 255));
   putBitmap("shapes/decal/halves.png", 8, 8, [](U32 x, U32) { return x < 4 ? ColorI(255, 0, 0, 255) : ColorI(0, 255, 0, 255); });
   TSShapeInstance *shape = instance(writeShape(
      "shapes/decal/board.dts", labelledQuad(sortedDecalShapes::decalOver({AcrossX, MirroredX}, {AcrossY, AcrossY}, 1))));
   ASSERT_NE(shape->getShape(), nullptr);
   ASSERT_EQ(shape->decalObjects.size(), 1u);

   struct Frame
   {
      const char *what;
      S32 frame;
      ColorI left, right;   // at x = -0.25 and +0.25
   };
   const ColorI red(255, 0, 0), green(0, 255, 0), grey(100, 100, 100);
   const Frame frames[] = {{"s = x + 0.5", 0, red, green},
                           {"s = 0.5 - x", 1, green, red},
                           {"a frame past the decal's draws nothing", 2, grey, grey},
                           {"no decal frame", -1, grey, grey}};
   for (const Frame &f : frames)
   {
      shape->decalObjects[0].frame = f.frame;
      drawChecked(shape, f.what);
      expectNear(at(pixelX(-0.25f), 300), f.left.red, f.left.green, f.left.blue, f.what);
      expectNear(at(pixelX(0.25f), 300), f.right.red, f.right.green, f.right.blue, f.what);
   }
}

TEST_F(ShapeRenderTest, ADecalWithoutFramesOrIndexingPastItsTargetDrawsNothing)
{
   colourTexture("shapes/bad/grey.png", ColorI(100, 100, 100, 255));
   colourTexture("shapes/bad/halves.png", ColorI(255, 0, 0, 255));
   shapeWriter::Mesh past = sortedDecalShapes::decalOver({AcrossX}, {AcrossY}, 1);
   past.indices[5] = 4;   // the target has four vertices
   shapeWriter::Mesh frameless = sortedDecalShapes::decalOver({}, {}, 1);
   frameless.indices = {0, 1, 2};
   frameless.primitives = {shapeWriter::Primitive{0, 3, 0}};
   int n = 0;
   for (const shapeWriter::Mesh &decal : {past, frameless})
   {
      const std::string path = "shapes/bad/board" + std::to_string(n++) + ".dts";
      TSShapeInstance *shape = instance(writeShape(path, labelledQuad(decal)));
      ASSERT_NE(shape->getShape(), nullptr) << path;
      drawChecked(shape, path.c_str());
      expectNear(at(pixelX(-0.25f), 300), 100, 100, 100, path.c_str());
      expectNear(at(pixelX(0.25f), 300), 100, 100, 100, path.c_str());
   }
}

TEST_F(ShapeRenderTest, ASortedMeshTakesTheFramesCoordinatesAtMaterialFrameZero)
{
   // One quad in two frames over the same vertices; frame 0's coordinates
   // lie in the red half of the texture, frame 1's in the green half.
   putBitmap("shapes/frames/halves.png", 8, 8, [](U32 x, U32) { return x < 4 ? ColorI(255, 0, 0, 255) : ColorI(0, 255, 0, 255); });
   shapeWriter::Mesh mesh = quad(0.5f, 0.0f, 0);
   mesh.type = TSMesh::SortedMeshType;
   mesh.texCoords = {0.2f, 0.5f, 0.2f, 0.5f, 0.2f, 0.5f, 0.2f, 0.5f, 0.8f, 0.5f, 0.8f, 0.5f, 0.8f, 0.5f, 0.8f, 0.5f};
   mesh.indices = {0, 1, 3, 2};
   mesh.primitives = {sortedDecalShapes::stripOf(0, 4, 0)};
   mesh.clusters = {sortedDecalShapes::cluster(0, 1, 1, -1, -1)};
   mesh.startCluster = {0, 0};
   mesh.firstVerts = {0, 0};
   mesh.numVerts = {4, 4};
   mesh.firstTVerts = {0, 4};
   ShapeBuilder b;
   b.object("card", {mesh});
   b.detail("detail64", 0, 64.0f);
   b.shape.materials = {material("halves.png", 0, 0)};
   TSShapeInstance *shape = instance(writeShape("shapes/frames/card.dts", b.shape));
   ASSERT_NE(shape->getShape(), nullptr);

   struct Case
   {
      S32 frame, materialFrame;
      ColorI colour;
   };
   const Case cases[] = {{0, 0, ColorI(255, 0, 0)},
                         {1, 0, ColorI(0, 255, 0)},
                         {0, 1, ColorI(0, 255, 0)},
                         {1, 1, ColorI(0, 255, 0)},
                         {2, 0, ColorI(0, 0, 0)}};
   for (const Case &c : cases)
   {
      shape->meshObjects[0].frame = c.frame;
      shape->meshObjects[0].materialFrame = c.materialFrame;
      const std::string what = "frame " + std::to_string(c.frame) + ", material frame " + std::to_string(c.materialFrame);
      drawChecked(shape, what.c_str());
      expectNear(centre(), c.colour.red, c.colour.green, c.colour.blue, what.c_str());
   }
}

TEST_F(ShapeRenderTest, ASortedMeshWritesDepthForTranslucentQuadsOnlyWhenAsked)
{
   putBitmap("shapes/depth/red.png", 8, 8, [](U32, U32) { return ColorI(255, 0, 0, 128); });
   putBitmap("shapes/depth/blue.png", 8, 8, [](U32, U32) { return ColorI(0, 0, 255, 128); });
   for (uint32_t writeDepth : {0u, 1u})
   {
      shapeWriter::Mesh panes = sortedDecalShapes::sortedPair(0.5f, 0, 1);
      panes.alwaysWriteDepth = writeDepth;
      ShapeBuilder b;
      b.object("panes", {panes});
      b.detail("detail64", 0, 64.0f);
      b.shape.materials = {material("red.png", 3 | 0x4, 0), material("blue.png", 3 | 0x4, 1)};
      TSShapeInstance *shape = instance(writeShape("shapes/depth/panes" + std::to_string(writeDepth) + ".dts", b.shape));
      ASSERT_NE(shape->getShape(), nullptr);
      GLfloat depth = 0;
      drawFrame([&] {
         glTranslatef(0, 0, -5);
         glEnable(GL_DEPTH_TEST);
         glDepthFunc(GL_LEQUAL);
         shape->render();
         glReadPixels(400, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
         glDisable(GL_DEPTH_TEST);
      });
      if (writeDepth)
         EXPECT_LT(depth, 0.99f) << "always-write-depth";
      else
         EXPECT_FLOAT_EQ(depth, 1.0f) << "translucent quads leave depth alone";
      // Both quads blend far then near either way.
      expectNear(centre(), 128, 0, 64, writeDepth ? "written depth" : "no depth", 4);
   }
}

TEST_F(ShapeRenderTest, ASkinnedQuadsShadowFollowsItsBones)
{
   colourTexture("shapes/skinshadow/yellow.png", ColorI(250, 250, 0, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/skinshadow/sheet.dts", skinnedQuad()));
   ASSERT_NE(shape->getShape(), nullptr);
   // x from row 0 and y from row 2, 16 bits a unit around the mask's middle
   // (rows run down).
   MatrixF projection;
   projection(0, 0) = 16;
   projection(0, 3) = 16;
   projection(2, 2) = 0;
   projection(2, 1) = -16;
   projection(2, 3) = 16;
   std::vector<U32> mask(32, 0);
   shape->renderShadow(0, projection, 32, mask.data());
   auto bit = [&mask](U32 x, U32 y) { return (mask[y] >> x) & 1; };
   // Left edge raised (y -0.1 .. 0.9), right edge lowered (-0.9 .. 0.1).
   EXPECT_EQ(bit(9, 3), 1u) << "raised left corner";
   EXPECT_EQ(bit(9, 21), 0u) << "below the raised left edge";
   EXPECT_EQ(bit(23, 28), 1u) << "lowered right corner";
   EXPECT_EQ(bit(23, 11), 0u) << "above the lowered right edge";
}
