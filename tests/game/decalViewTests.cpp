// Decals and path markers drawn through a 3D view in the engine's window,
// read back from the window: a camera at the origin looks along +y at grey
// (128) ground 10 units away, facing it; a decal of 1 x 1 half sizes laid on
// that ground covers 80 x 80 pixels about the centre. The virtual clock is
// the test's own.
#include "gui/guiRenderTestSupport.h"

#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "game/main/demoQuad.h"
#include "gui/core/guiTSControl.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "sim/decalData.h"
#include "sim/decalManager.h"
#include "sim/pathMarker.h"
#include "testing/clientScene.h"

#include <cmath>

namespace
{
   // Supplies the fixed camera and draws the client scene. A field of view of 90 degrees shows 20
   // units across at distance 10, which over 800 pixels gives the 40 pixels a unit used by the
   // tests below.
   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         camera.nearPlane = 0.1f;
         camera.fov = F32(M_PI / 2);
         return true;
      }
      void renderScene(const RectI &) override { gClientSceneGraph->renderScene(); }
   };

   /// A marker made on the client side, as a ghost is.
   class ClientMarker : public Marker
   {
   public:
      // Set in the constructor so that the flag is already there when registerObject() runs.
      ClientMarker() { mNetFlags |= IsGhost; }
   };

   // Counts of the GL calls the decal drawing makes.
   U32 binds = 0;
   U32 draws = 0;
   GLuint countedNames[2] = {};
   void (*realBindTexture)(GLenum, GLuint) = nullptr;
   void (*realDrawElements)(GLenum, GLsizei, GLenum, const GLvoid *) = nullptr;
   void countingBindTexture(GLenum target, GLuint name)
   {
      // Counts only the textures a test has named. The check for a non-zero name keeps unbinding
      // from counting while countedNames still holds zeros.
      binds += name && (name == countedNames[0] || name == countedNames[1]);
      realBindTexture(target, name);
   }
   void countingDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices)
   {
      // Counts every indexed draw, whatever texture is bound, so an expected count holds only if
      // nothing else in the frame draws this way.
      draws++;
      realDrawElements(mode, count, type, indices);
   }
}

class DecalViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      // These settings are static and outlive a test, and some tests change them, so each test
      // starts from the same values.
      DecalManager::smDecalsOn = true;
      DecalManager::smMaxNumDecals = 256;
      openClientScene();
      // The manager must be in the client scene graph to be drawn by renderScene(). It is created
      // after the scene is opened and belongs to the fixture, which deletes it in TearDown().
      gDecalManager = new DecalManager;
      gClientContainer.addObject(gDecalManager);
      gClientSceneGraph->insertObject(gDecalManager);
      mView = new ForwardView;
      mView->setExtent(Point2I(mWidth, mHeight));
      ASSERT_TRUE(mView->registerObject());

      ground = new DemoQuad;
      MatrixF transform;
      transform.setPosition(Point3F(0, 10, 0));
      ground->setTransform(transform);
      // Larger than the 20 by 15 units in view at this distance, so a pixel that no decal covers
      // reads 128.
      ground->setQuad(Point2F(30, 30), ColorI(128, 128, 128, 255));
      ASSERT_TRUE(ground->registerObject());
      Sim::getRootGroup()->addObject(ground);
   }

   void TearDown() override
   {
      // The order matters: the simulation's objects go while the scene is still open, then the
      // manager leaves the scene graph and the container before these are closed, and only then is
      // it deleted.
      Sim::shutdown();   // the ground and the datablocks go
      gClientSceneGraph->removeObject(gDecalManager);
      gClientContainer.removeObject(gDecalManager);
      closeClientScene();
      delete gDecalManager;
      gDecalManager = nullptr;
      GuiRenderTest::TearDown();
   }

   /// A client-loaded datablock over a solid texture of one colour.
   DecalData *decalData(const char *name, const ColorI &colour, bool selfIlluminated = false, S32 lifeSpan = 5000)
   {
      GBitmap *bitmap = new GBitmap(16, 16, false, GBitmap::RGBA);
      for (U32 i = 0; i < 16 * 16; i++)
      {
         U8 *pixel = bitmap->getBits() + i * 4;
         pixel[0] = colour.red;
         pixel[1] = colour.green;
         pixel[2] = colour.blue;
         pixel[3] = 255;
      }
      // The texture has to be registered before preload(), which looks it up by the name given to
      // the block below. Callers therefore use a different name for each texture.
      EXPECT_NE(TextureManager::registerTexture(name, bitmap, TextureKind::Mipped, false), nullptr);
      DecalData *block = new DecalData;
      block->textureName = StringTable->insert(name);
      block->selfIlluminated = selfIlluminated;
      block->lifeSpan = lifeSpan;
      char error[256] = "";
      EXPECT_TRUE(block->preload(false, error, sizeof(error))) << error;
      EXPECT_TRUE(block->registerObject());
      Sim::getRootGroup()->addObject(block);
      return block;
   }

   /// On the ground at x (units), facing the camera.
   void place(DecalData *block, F32 x = 0)
   {
      // The normal points along -y, back towards the camera at the origin.
      gDecalManager->placeDecalOnSurface(Point3F(x, 10, 0), Point3F(0, -1, 0), block);
   }

   void renderAll() { frame([&] { mView->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight)); }); }

   static void expectNear(U32 pixel, U32 red, U32 green, U32 blue, const char *what)
   {
      // Pixels are packed as 0xRRGGBB. Red is shifted without a mask, so the top byte has to be
      // zero. A difference of 2 a channel allows for rounding in blending.
      const S32 r = S32(pixel >> 16), g = S32((pixel >> 8) & 0xFF), b = S32(pixel & 0xFF);
      EXPECT_LE(std::abs(r - S32(red)), 2) << what << ": red " << r;
      EXPECT_LE(std::abs(g - S32(green)), 2) << what << ": green " << g;
      EXPECT_LE(std::abs(b - S32(blue)), 2) << what << ": blue " << b;
   }

   U32 greenPixels() const
   {
      U32 count = 0;
      for (S32 y = 0; y < mHeight; y++)
         for (S32 x = 0; x < mWidth; x++)
         {
            const U32 pixel = at(x, y);
            // Asks for strong green with little red and blue, so neither grey ground nor white
            // would count.
            count += ((pixel >> 8) & 0xFF) > 200 && (pixel >> 16) < 60 && (pixel & 0xFF) < 60;
         }
      return count;
   }

   ForwardView *mView = nullptr;
   DemoQuad *ground = nullptr;
};

TEST_F(DecalViewTest, ARedDecalIsRedInsideItsQuadAndTheGroundShowsAroundIt)
{
   // The quad spans 360 to 440 across and 260 to 340 down, so (365, 265) is 5 pixels inside its
   // corner, while x = 450 and y = 350 are 10 pixels outside.
   place(decalData("decalRed", ColorI(255, 0, 0)));
   renderAll();
   expectNear(at(400, 300), 255, 0, 0, "centre");
   expectNear(at(365, 265), 255, 0, 0, "near a corner, inside");
   expectNear(at(450, 300), 128, 128, 128, "right of the quad");
   expectNear(at(400, 350), 128, 128, 128, "below the quad");
   expectNear(at(330, 240), 128, 128, 128, "beyond a corner");
}

TEST_F(DecalViewTest, FadingSelfIlluminationAndTheSwitchShowInThePixels)
{
   // With a life of 4000 ms the fade takes the last quarter. At 3500 the alpha is 0.5, giving red
   // 255 / 2 + 128 / 2 = 191 and green 64. At 3950 it is 0.05, which blended would give red 134,
   // so a plain 128 shows that the alpha test dropped the decal. Self-illumination adds to the
   // ground: red stops at 255 and the others stay 128.
   struct Case
   {
      const char *name;
      bool selfIlluminated;
      U32 age;
      bool decalsOn;
      U32 red, green, blue;
   } cases[] = {
      {"whole", false, 0, true, 255, 0, 0},
      {"three quarters of its life", false, 3000, true, 255, 0, 0},
      {"half way through the fade", false, 3500, true, 191, 64, 64},
      {"below the alpha test", false, 3950, true, 128, 128, 128},
      {"self-illuminated adds", true, 0, true, 255, 128, 128},
      {"decals off", false, 0, false, 128, 128, 128},
   };
   U32 serial = 0;
   for (const Case &c : cases)
   {
      char name[32];
      snprintf(name, sizeof(name), "decalFade%u", serial++);
      // The decal of the case before has to go first, or the new one would blend over it instead
      // of over the ground.
      gDecalManager->removeObjectDecals(0);
      place(decalData(name, ColorI(255, 0, 0), c.selfIlluminated, 4000));
      // The age counts from placing, so the clock moves on only after place().
      Platform::advanceTime(c.age);
      DecalManager::smDecalsOn = c.decalsOn;
      renderAll();
      // Switched on again at once, so the next case places its decal with decals enabled.
      DecalManager::smDecalsOn = true;
      expectNear(at(400, 300), c.red, c.green, c.blue, c.name);
   }
}

TEST_F(DecalViewTest, DecalsOfTwoDatablocksTakeTwoBindsAndTwoDraws)
{
   DecalData *a = decalData("decalA", ColorI(255, 0, 0));
   DecalData *b = decalData("decalB", ColorI(0, 0, 255));
   // The two datablocks alternate, so drawing in order of placing would need four binds; two are
   // enough only if decals are grouped by datablock.
   place(a, -6);
   place(b, -2);
   place(a, 2);
   place(b, 6);

   countedNames[0] = a->textureHandle.getGLTexture();
   countedNames[1] = b->textureHandle.getGLTexture();
   // The GL entry points are pointers that can be replaced. The real ones are kept for the
   // counting functions to call, and put back straight after the frame so later drawing is not
   // counted.
   realBindTexture = glBindTexture;
   realDrawElements = glDrawElements;
   glBindTexture = countingBindTexture;
   glDrawElements = countingDrawElements;
   binds = draws = 0;
   renderAll();
   glBindTexture = realBindTexture;
   glDrawElements = realDrawElements;

   EXPECT_EQ(binds, 2u);
   EXPECT_EQ(draws, 2u);
   // x = -6 and 2 are red, -2 and 6 blue: 40 pixels a unit.
   expectNear(at(400 - 240, 300), 255, 0, 0, "a at -6");
   expectNear(at(400 - 80, 300), 0, 0, 255, "b at -2");
   expectNear(at(400 + 80, 300), 255, 0, 0, "a at 2");
   expectNear(at(400 + 240, 300), 0, 0, 255, "b at 6");
   expectNear(at(400, 300), 128, 128, 128, "between");
}

TEST_F(DecalViewTest, MarkersDrawGreenLinesOnlyWhileTheEditorIsActive)
{
   // Opaque images draw without a depth test: no ground to hide the lines.
   ground->deleteObject();
   for (bool editing : {false, true})
   {
      // Set before the marker is registered, because registering is when it joins the scene graph
      // or stays out, as the check of getSceneGraph() below shows.
      editorActive = editing;
      ClientMarker *marker = new ClientMarker;
      MatrixF transform;
      transform.setPosition(Point3F(0, 3, 0));
      marker->setTransform(transform);
      marker->setScale(Point3F(4, 4, 4));
      ASSERT_TRUE(marker->registerObject());
      renderAll();
      EXPECT_EQ(marker->getSceneGraph() != nullptr, editing);
      if (editing)
      {
         EXPECT_GT(greenPixels(), 50u) << "editing";
      }
      else
      {
         EXPECT_EQ(greenPixels(), 0u) << "not editing";
      }
      // Removed in each pass, so the second frame holds only its own marker.
      marker->deleteObject();
   }
   editorActive = false;
}

TEST_F(DecalViewTest, ABatchIsDrawnBeforeItsSixteenBitIndicesWouldWrap)
{
   // 16,385 decals of one datablock need 65,540 vertices: two draws, each
   // indexing fewer than 65,536, still one bind.
   DecalManager::smMaxNumDecals = 20000;
   DecalData *block = decalData("decalMany", ColorI(255, 0, 0));
   // Half sizes of 0.02 make each decal under 2 pixels wide. Placed about 0.001 units apart, they
   // overlap into a thin strip from x = -8 to just short of 8.
   block->sizeX = block->sizeY = 0.02f;
   for (U32 i = 0; i < U32(DecalManager::MaxDecalsPerBatch) + 1; i++)
      place(block, -8.0f + 16.0f * F32(i) / 16385.0f);
   ASSERT_EQ(gDecalManager->getDecalCount(), 16385u);

   // Both entries hold the same name; the counting function joins its comparisons with "or", so a
   // bind still counts once.
   countedNames[0] = countedNames[1] = block->textureHandle.getGLTexture();
   realBindTexture = glBindTexture;
   realDrawElements = glDrawElements;
   glBindTexture = countingBindTexture;
   glDrawElements = countingDrawElements;
   binds = draws = 0;
   renderAll();
   glBindTexture = realBindTexture;
   glDrawElements = realDrawElements;
   EXPECT_EQ(binds, 1u);
   EXPECT_EQ(draws, 2u);
   // The last decal (drawn by the second batch) shows at the right end.
   expectNear(at(400 + 320 - 1, 300), 255, 0, 0, "the last decal");
   DecalManager::smMaxNumDecals = 256;
}
