// Mesh drawing read back from the window: the material of each primitive,
// no-material primitives, additive translucency, fades, and GL state left
// as it was found.
#include "shapeRenderTestSupport.h"

#include "ts/tsMesh.h"

using namespace shapeRender;

namespace
{
   // One quad object of the given materials (primitive word, flags).
   shapeWriter::Shape quadShape(uint32_t word, uint32_t flags, float visibility = 1.0f)
   {
      ShapeBuilder b;
      b.object("quad", {quad(0.5f, 0.0f, word)}, visibility);
      b.detail("detail64", 0, 64.0f);
      b.shape.materials = {material("red.png", flags, 0)};
      return b.shape;
   }
}

TEST_F(ShapeRenderTest, AQuadDrawsItsMaterialTextureAndLeavesGLAsItFoundIt)
{
   colourTexture("shapes/quad/red.png", ColorI(200, 30, 10, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/quad/quad.dts", quadShape(0, 3)));
   ASSERT_NE(shape->getShape(), nullptr);
   drawChecked(shape, "opaque quad");
   // Lighting is off: the colour is 0.5, doubled by the 2x combine.
   expectNear(centre(), 200, 30, 10, "centre");
   EXPECT_EQ(at(10, 10), 0u);
   // Half a unit is 150 pixels from the centre.
   expectNear(at(400 - 140, 300 + 140), 200, 30, 10, "inside the lower left corner");
   EXPECT_EQ(at(400 - 160, 300), 0u);
}

TEST_F(ShapeRenderTest, APrimitiveWithoutMaterialDrawsUntexturedAndOpaque)
{
   colourTexture("shapes/quad/red.png", ColorI(200, 30, 10, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/quad/bare.dts", quadShape(0x10000000, 3)));
   drawChecked(shape, "no material", ColorF(0, 0, 1, 1));
   // White: the current colour of the detail, no texture, no blending.
   expectNear(centre(), 255, 255, 255, "centre");
}

TEST_F(ShapeRenderTest, AnAdditiveTranslucentMaterialAddsWithoutWritingDepth)
{
   colourTexture("shapes/quad/red.png", ColorI(100, 0, 0, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/quad/add.dts", quadShape(0, 3 | 0x4 | 0x8)));
   drawFrame(
      [&] {
         glEnable(GL_DEPTH_TEST);
         glDepthFunc(GL_LEQUAL);
         shape->render();
         GLint source = 0, destination = 0;
         glGetIntegerv(GL_BLEND_SRC, &source);
         glGetIntegerv(GL_BLEND_DST, &destination);
         EXPECT_EQ(source, GLint(GL_SRC_ALPHA));
         EXPECT_EQ(destination, GLint(GL_ONE));
         GLfloat depth = 0;
         glReadPixels(400, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
         EXPECT_FLOAT_EQ(depth, 1.0f) << "the quad wrote depth";
         glDisable(GL_DEPTH_TEST);
      },
      ColorF(0, 0, 100.0f / 255.0f, 1));
   expectNear(centre(), 100, 0, 100, "red added to blue");
}

TEST_F(ShapeRenderTest, AnOpaqueMaterialWritesDepth)
{
   colourTexture("shapes/quad/red.png", ColorI(100, 0, 0, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/quad/opaque.dts", quadShape(0, 3)));
   GLfloat depth = 1.0f;
   drawFrame([&] {
      glEnable(GL_DEPTH_TEST);
      shape->render();
      glReadPixels(400, 300, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
      glDisable(GL_DEPTH_TEST);
   });
   EXPECT_NEAR(depth, 0.5f, 0.01f);
}

TEST_F(ShapeRenderTest, HalfVisibleObjectsDrawEveryMaterialTranslucentAtHalfAlpha)
{
   colourTexture("shapes/quad/red.png", ColorI(255, 0, 0, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/quad/fade.dts", quadShape(0, 3, 0.5f)));
   drawChecked(shape, "faded quad", ColorF(0, 0, 1, 1));
   expectNear(centre(), 128, 0, 127, "half red over blue");

   // The instance's overall alpha does the same.
   TSShapeInstance *solid = instance(writeShape("shapes/quad/solid.dts", quadShape(0, 3)));
   solid->setAlphaAlways(0.5f);
   drawChecked(solid, "alpha always", ColorF(0, 0, 1, 1));
   expectNear(centre(), 128, 0, 127, "alpha always");
}

TEST_F(ShapeRenderTest, TheFirstPrimitiveAfterBeginningSetsItsMaterial)
{
   // Two quads of different materials side by side in one mesh: each shows
   // its own texture, the first included.
   colourTexture("shapes/two/red.png", ColorI(255, 0, 0, 255));
   colourTexture("shapes/two/green.png", ColorI(0, 255, 0, 255));
   shapeWriter::Mesh mesh = quad(0.25f, 0.0f, 0);
   for (shapeWriter::Point &p : mesh.verts)
      p.x -= 0.5f;
   shapeWriter::Mesh right = quad(0.25f, 0.0f, 1);
   for (shapeWriter::Point &p : right.verts)
      mesh.verts.push_back({p.x + 0.5f, p.y, p.z});
   for (const shapeWriter::Point &n : right.norms)
      mesh.norms.push_back(n);
   for (float t : right.texCoords)
      mesh.texCoords.push_back(t);
   for (uint16_t i : right.indices)
      mesh.indices.push_back(uint16_t(i + 4));
   mesh.primitives.push_back(shapeWriter::Primitive{6, 6, 1});
   mesh.vertsPerFrame = 8;
   ShapeBuilder b;
   b.object("pair", {mesh});
   b.detail("detail64", 0, 64.0f);
   b.shape.materials = {material("red.png", 3, 0), material("green.png", 3, 1)};
   TSShapeInstance *shape = instance(writeShape("shapes/two/pair.dts", b.shape));

   // A material left current by an earlier draw must not carry over.
   gShapeRenderState.currentMaterialIndex = 0;
   drawChecked(shape, "two materials");
   expectNear(at(400 - 150, 300), 255, 0, 0, "left");
   expectNear(at(400 + 150, 300), 0, 255, 0, "right");
   EXPECT_EQ(centre(), 0u);
}
