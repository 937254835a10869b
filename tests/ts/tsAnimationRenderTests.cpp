// Animated shapes read back from the window: a node turned by a cyclic
// thread carries its mesh round, and an animated-texture (IFL) material
// shows the frame its thread's time selects.
#include "shapeRenderTestSupport.h"

#include "ts/tsThread.h"

using namespace shapeRender;

namespace
{
   // A bar from x 0.1 to 0.7 (y -0.1 to 0.1) facing the camera.
   shapeWriter::Mesh bar(uint32_t material)
   {
      shapeWriter::Mesh mesh = quad(0.1f, 0.0f, material);
      for (shapeWriter::Point &v : mesh.verts)
         v.x = v.x < 0 ? 0.1f : 0.7f;
      mesh.bounds[0] = 0.1f;
      mesh.bounds[3] = 0.7f;
      mesh.center = {0.4f, 0, 0};
      return mesh;
   }

   shapeWriter::Mesh shifted(shapeWriter::Mesh mesh, float dx)
   {
      for (shapeWriter::Point &v : mesh.verts)
         v.x += dx;
      mesh.bounds[0] += dx;
      mesh.bounds[3] += dx;
      mesh.center.x += dx;
      return mesh;
   }

   // A root with an arm node carrying the bar; the arm turns a full circle
   // about z over the cyclic sequence's four keys.
   shapeWriter::Shape turningArm()
   {
      ShapeBuilder b;
      shapeWriter::Node arm;
      arm.name = b.name("arm");
      arm.parent = 0;
      b.shape.nodes.push_back(arm);
      b.shape.subShapes[0].nodeCount = 2;
      b.object("bar", {bar(0)});
      b.shape.objects[0].node = 1;
      b.detail("detail64", 0, 64.0f);
      b.shape.materials = {material("arm.png")};
      shapeWriter::Sequence spin;
      spin.name = b.name("spin");
      spin.flags = 0x10;
      spin.keyframeCount = 4;
      spin.duration = 2.0f;
      spin.rotationNodes = {1};
      spin.rotations = {{0, 0, 0, 32767}, {0, 0, 23170, 23170}, {0, 0, 32767, 0}, {0, 0, 23170, -23170}};
      b.shape.sequences = {spin};
      return b.shape;
   }

   // A quad in material slot 0, an IFL material whose frames follow, played
   // by a one-second sequence.
   shapeWriter::Shape iflQuad(const std::string &iflName)
   {
      ShapeBuilder b;
      b.object("quad", {quad(0.5f, 0.0f, 0)});
      b.detail("detail64", 0, 64.0f);
      b.shape.materials = {material(iflName, 0x8000003)};
      b.shape.iflMaterials = {shapeWriter::IflMaterial{b.name(iflName), 0}};
      shapeWriter::Sequence flicker;
      flicker.name = b.name("flicker");
      flicker.ifls = {0};
      b.shape.sequences = {flicker};
      return b.shape;
   }
}

TEST_F(ShapeRenderTest, ATurningArmCarriesItsMeshRound)
{
   colourTexture("shapes/arm/arm.png", ColorI(230, 200, 40, 255));
   TSShapeInstance *shape = instance(writeShape("shapes/arm/arm.dts", turningArm()));
   ASSERT_NE(shape->getShape(), nullptr);
   TSThread *thread = shape->createThread();
   ASSERT_NE(thread, nullptr);
   // 0.4 units (120 pixels) from the centre along the arm's direction.
   const struct
   {
      F32 seconds; // since the last case
      S32 coveredX, coveredY, emptyX, emptyY;
   } cases[] = {
      {0.0f, 520, 300, 400, 420},
      {0.5f, 400, 420, 520, 300}, // a quarter of the way: the key turns it to point down
      {0.5f, 280, 300, 400, 420},
      {0.5f, 400, 180, 280, 300},
      {0.5f, 520, 300, 400, 180}, // round again
   };
   for (const auto &c : cases)
   {
      shape->advanceTime(c.seconds);
      shape->animate();
      drawInstance(shape);
      const std::string where = "covered at " + std::to_string(thread->getPos());
      expectNear(at(c.coveredX, c.coveredY), 230, 200, 40, where.c_str());
      EXPECT_EQ(at(c.emptyX, c.emptyY), 0u) << "at " << thread->getPos();
   }
}

TEST_F(ShapeRenderTest, AnIflMaterialChangesFrameOnTime)
{
   colourTexture("shapes/ifl/green.png", ColorI(20, 210, 40, 255));
   colourTexture("shapes/ifl/blue.png", ColorI(30, 40, 220, 255));
   colourTexture("shapes/ifl/red.png", ColorI(210, 30, 20, 255));
   // Three frames of three thirtieths: they end at 0.1, 0.2 and 0.3 s.
   const std::string frames = "green.png 3\nblue.png 3\nred.png 3\n";
   put("shapes/ifl/cycle.ifl", bitmapTest::Bytes(frames.begin(), frames.end()));
   TSShapeInstance *shape = instance(writeShape("shapes/ifl/cycle.dts", iflQuad("cycle.ifl")));
   ASSERT_EQ(shape->iflMaterialInstances.size(), 1u);
   TSThread *thread = shape->createThread();
   const struct
   {
      F32 pos;
      S32 frame;
      S32 red, green, blue;
   } cases[] = {
      {0.05f, 0, 20, 210, 40}, {0.15f, 1, 30, 40, 220}, {0.25f, 2, 210, 30, 20},
      {0.45f, 1, 30, 40, 220}, // 0.45 s wraps to 0.15
      {0.0f, 0, 20, 210, 40},
   };
   for (const auto &c : cases)
   {
      shape->setPos(thread, c.pos);
      shape->animate();
      EXPECT_EQ(shape->iflMaterialInstances[0].frame, c.frame) << c.pos;
      drawInstance(shape);
      expectNear(centre(), c.red, c.green, c.blue, "IFL frame");
   }
}

TEST_F(ShapeRenderTest, AnIflWithoutFramesTakesNoOtherIflsFrame)
{
   colourTexture("shapes/pair/green.png", ColorI(20, 210, 40, 255));
   const std::string empty = "\n", frames = "green.png 3\n";
   put("shapes/pair/quiet.ifl", bitmapTest::Bytes(empty.begin(), empty.end()));
   put("shapes/pair/cycle.ifl", bitmapTest::Bytes(frames.begin(), frames.end()));
   // Two quads side by side, each in an IFL's slot: the empty list first,
   // so that the other's frames start where its frames would.
   ShapeBuilder b;
   b.object("quiet", {shifted(quad(0.3f, 0.0f, 0), -0.5f)});
   b.object("cycle", {shifted(quad(0.3f, 0.0f, 1), 0.5f)});
   b.detail("detail64", 0, 64.0f);
   b.shape.materials = {material("quiet.ifl", 0x8000003), material("cycle.ifl", 0x8000003)};
   b.shape.iflMaterials = {shapeWriter::IflMaterial{b.name("quiet.ifl"), 0},
                           shapeWriter::IflMaterial{b.name("cycle.ifl"), 1}};
   shapeWriter::Sequence flicker;
   flicker.name = b.name("flicker");
   flicker.ifls = {0, 1};
   b.shape.sequences = {flicker};
   TSShapeInstance *shape = instance(writeShape("shapes/pair/pair.dts", b.shape));
   ASSERT_EQ(shape->iflMaterialInstances.size(), 2u);
   TSThread *thread = shape->createThread();
   shape->setPos(thread, 0.05f);
   shape->animate();
   EXPECT_EQ(shape->iflMaterialInstances[0].frame, -1);
   EXPECT_EQ(shape->iflMaterialInstances[1].frame, 0);
   drawInstance(shape);
   // Half a unit is 150 pixels.
   expectNear(at(550, 300), 20, 210, 40, "the IFL with frames");
   // An IFL's slot names no texture of its own: the quad draws untextured
   // (the material's grey), not in the other IFL's green frame.
   expectNear(at(250, 300), 128, 128, 128, "the IFL without frames", 3);
}
