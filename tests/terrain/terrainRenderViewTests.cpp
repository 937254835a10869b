// The terrain drawn for real: a client ghost of a terrain in the client
// scene graph, drawn by the scene graph for a fixed camera in the engine's
// window on a private Xvfb and read back with glReadPixels. The ground
// shows its block texture, holes show what was behind them, chunks of
// different detail meet without cracks and the horizon takes the fog.
#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "terrain/blender.h"
#include "terrain/terrMesh.h"
#include "terrainTestSupport.h"
#include "testing/clientScene.h"
#include "testing/glTestWindow.h"
#include "testing/printCapture.h"
#include "testing/sceneCamera.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
   using terrainWriter::Terrain;

   const U8 ClearRed = 255, ClearGreen = 0, ClearBlue = 255;

   Point3F unit(const Point3F &p)
   {
      Point3F copy = p;
      copy.normalizeIfNonZero();
      return copy;
   }

   // The card's 8-bit value of a 5-bit channel.
   S32 widen(U32 five)
   {
      return S32((five * 255 + 15) / 31);
   }
}

class TerrainRenderViewTest : public TerrainTest
{
protected:
   void SetUp() override
   {
      TerrainTest::SetUp();
      ASSERT_TRUE(mXvfb.start());
      Platform::init();
      openGLTestWindow("Terrain View Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      openClientScene();
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      TextureManager::create();
      ASSERT_TRUE(TextureManager::isGLUsable());
      TerrainRender::init();
      // The blender applies the light map, so a texel of the block texture
      // is what the screen shows.
      Con::setVariableBool("$pref::LightManager::qnBlendedTerrainDynamicLighting", false);
      Platform::getWindowSize(mWidth, mHeight);
   }

   void TearDown() override
   {
      Con::setVariableBool("$pref::LightManager::qnBlendedTerrainDynamicLighting", true);
      TerrainTest::TearDown();   // the blocks go
      TerrainRender::shutdown();
      closeClientScene();
      if (TextureManager::isActive())
      {
         TextureManager::preDestroy();
         TextureManager::destroy();
      }
      Platform::shutdown();
   }

   // The ghost of a one-material terrain of the given heights, with a
   // detail texture when one is named.
   void makeTerrain(const Terrain &terrain, const char *detailTexture = nullptr)
   {
      if (detailTexture)
         writeTexture(detailTexture, 64, 64, 64);
      makeTerrainWith(terrain, detailTexture ? "detailTexture" : nullptr, detailTexture);
   }

   // The same with one field of the server's block set before its ghost is
   // made from its first update.
   void makeTerrainWith(const Terrain &terrain, const char *field, const char *value)
   {
      const std::string path = writeTerrain("view", terrain);
      writeTexture("game/terrains/grass.png", 200, 120, 60);
      openGame();
      if (!field)
      {
         ghost = ghostOf(path);
         ASSERT_TRUE(ghost);
         return;
      }
      TerrainBlock *server = block(path);
      ASSERT_TRUE(server);
      server->setDataField(StringTable->insert(field), nullptr, value);
      NetConnection connection;
      U8 buffer[512] = {};
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(&connection, TerrainBlock::InitMask, &out);
      GhostBlock *made = new GhostBlock;
      BitStream in(buffer, sizeof(buffer));
      made->unpackUpdate(&connection, &in);
      ghost = static_cast<GhostBlock *>(add(made));
      ASSERT_TRUE(ghost);
   }

   static Terrain oneMaterial()
   {
      Terrain t;
      t.names[0] = "grass";
      t.alpha[0].assign(terrainWriter::Count, 255);
      return t;
   }

   // Draws the client scene from eye along the camera axes (columns: right,
   // forward, up) and reads the window back.
   void draw(const Point3F &eye, const Point3F &forward, const Point3F &up)
   {
      loadSceneCamera(sceneCamera(eye, forward, up), mWidth, mHeight);
      glClearColor(ClearRed / 255.0f, ClearGreen / 255.0f, ClearBlue / 255.0f, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      gClientSceneGraph->renderScene();
      glFinish();
      mPixels.assign(size_t(mWidth) * size_t(mHeight) * 3, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, mWidth, mHeight, GL_RGB, GL_UNSIGNED_BYTE, mPixels.data());
   }

   void drawFromAbove(F32 height) { draw(Point3F(0, 0, height), Point3F(0, 0, -1), Point3F(0, 1, 0)); }

   // Pixel (x, y), y down from the top: red, green, blue.
   void pixel(S32 x, S32 y, S32 rgb[3]) const
   {
      const size_t i = (size_t(mHeight - 1 - y) * size_t(mWidth) + size_t(x)) * 3;
      for (U32 c = 0; c < 3; c++)
         rgb[c] = mPixels[i + c];
   }

   bool isClear(S32 x, S32 y) const
   {
      S32 rgb[3];
      pixel(x, y, rgb);
      return rgb[0] == ClearRed && rgb[1] == ClearGreen && rgb[2] == ClearBlue;
   }

   void expectNear(S32 x, S32 y, const S32 expected[3], S32 tolerance, const char *what) const
   {
      S32 rgb[3];
      pixel(x, y, rgb);
      for (U32 c = 0; c < 3; c++)
         EXPECT_LE(std::abs(rgb[c] - expected[c]), tolerance) << what << " channel " << c << ": " << rgb[c];
   }

   // The block texture's middle texel as the card shows it.
   void blendedColour(S32 rgb[3]) const
   {
      std::vector<U16> levels[Blender::MipLevels];
      U16 *pointers[Blender::MipLevels];
      for (U32 l = 0; l < Blender::MipLevels; l++)
      {
         levels[l].resize((128u >> l) * (128u >> l));
         pointers[l] = levels[l].data();
      }
      ghost->getBlender()->blend(128, 128, 2, reinterpret_cast<const U16 *>(ghost->getLightMap()->getBits()),
                                 pointers);
      const U16 texel = levels[0][64 * 128 + 64];
      rgb[0] = widen((texel >> 11) & 31);
      rgb[1] = widen((texel >> 6) & 31);
      rgb[2] = widen((texel >> 1) & 31);
   }

   XvfbDisplay mXvfb;
   GhostBlock *ghost = nullptr;
   S32 mWidth = 0, mHeight = 0;
   std::vector<U8> mPixels;
};

TEST_F(TerrainRenderViewTest, FlatGroundFromAboveShowsItsMaterialUnderItsLightMap)
{
   makeTerrain(oneMaterial());
   drawFromAbove(40.0f);
   S32 expected[3];
   blendedColour(expected);
   for (const Point2I &p : {Point2I(400, 300), Point2I(20, 20), Point2I(780, 580), Point2I(100, 500)})
      expectNear(p.x, p.y, expected, 2, "ground");
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainRenderViewTest, AHoleShowsTheClearColourThroughIt)
{
   makeTerrain(oneMaterial());
   // Squares 120-135 both ways: world -64 to 64 round the origin.
   TerrainFile *file = ghost->getFile();
   for (S32 y = 120; y < 136; y++)
      for (S32 x = 120; x < 136; x++)
         file->materialMap[TerrainFile::indexOf(x, y)].flags |= TerrainMaterial::Empty;
   file->rebuildEmptyFlags();
   drawFromAbove(40.0f);
   EXPECT_TRUE(isClear(400, 300));
   EXPECT_TRUE(isClear(450, 330));
   // Looking out over its edge, the ground beyond it is there.
   draw(Point3F(0, 0, 30), Point3F(0, 0.6f, -0.8f), Point3F(0, 0.8f, 0.6f));
   EXPECT_TRUE(isClear(400, 300));
   EXPECT_FALSE(isClear(400, 20));
}

TEST_F(TerrainRenderViewTest, ChunksOfDifferentDetailMeetWithoutCracks)
{
   Terrain t = oneMaterial();
   for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++)
         t.heights[size_t(Terrain::index(x, y))] =
            uint16_t(32.0 * (20.0 + 12.0 * std::sin(x * 0.15) * std::cos(y * 0.12) + 0.5 * std::sin(x * 1.7 + y)));
   makeTerrain(t);
   Con::setVariableFloat("$pref::Terrain::screenError", 2.0f);
   const Point3F forward = unit(Point3F(0.0f, 0.9f, -0.43f));
   const Point3F up = unit(mathCross(mathCross(forward, Point3F(0, 0, 1)), forward));
   draw(Point3F(0, -100, 60), forward, up);
   // The lower half of the window looks down onto the ground everywhere.
   U32 holes = 0;
   for (S32 y = 320; y < mHeight; y++)
      for (S32 x = 0; x < mWidth; x++)
         holes += isClear(x, y) ? 1 : 0;
   EXPECT_EQ(holes, 0u);
   // The view held chunks of every detail level.
   const TerrainRender::Frame &frame = TerrainRender::frame();
   for (U32 level = 0; level < 4; level++)
      EXPECT_GT(frame.levelCounts[level], 0u) << S32(level) - 1 << ": " << frame.levelCounts[0] << " " << frame.levelCounts[1] << " " << frame.levelCounts[2] << " " << frame.levelCounts[3];
   Con::setVariableFloat("$pref::Terrain::screenError", 4.0f);
}

TEST_F(TerrainRenderViewTest, TheGroundNearTheVisibleDistanceTakesTheFogColour)
{
   makeTerrain(oneMaterial());
   gClientSceneGraph->setFogColor(ColorF(0.2f, 0.6f, 0.9f, 1.0f));
   gClientSceneGraph->setFogDistance(50.0f);
   gClientSceneGraph->setVisibleDistance(200.0f);
   draw(Point3F(0, 0, 100), Point3F(0, 1, 0), Point3F(0, 0, 1));
   // Row 540 meets the ground about 194 units away: fully fogged.
   const S32 fog[3] = {51, 153, 230};
   expectNear(400, 540, fog, 3, "near the visible distance");
   // Beyond the visible distance nothing is drawn.
   EXPECT_TRUE(isClear(400, 480));
   // Nearer than the fog distance there is no fog.
   S32 ground[3];
   blendedColour(ground);
   drawFromAbove(30.0f);
   expectNear(400, 300, ground, 2, "below the camera");
}

TEST_F(TerrainRenderViewTest, FlippedCullingNegatesTheSidePlanes)
{
   makeTerrain(oneMaterial());
   MatrixF camera;
   camera.setPosition(Point3F(5, 6, 7));
   loadSceneCamera(camera, mWidth, mHeight);
   TerrainRender::setupClipPlanes(false);
   Plane3F plain[4];
   std::copy(TerrainRender::frame().planes, TerrainRender::frame().planes + 4, plain);
   // A point straight ahead is inside all four.
   for (const Plane3F &plane : plain)
      EXPECT_GT(plane.distanceTo(Point3F(5, 50, 7)), 0.0f);
   TerrainRender::setupClipPlanes(true);
   for (U32 i = 0; i < 4; i++)
   {
      const Plane3F &flipped = TerrainRender::frame().planes[i];
      EXPECT_FLOAT_EQ(flipped.x, -plain[i].x);
      EXPECT_FLOAT_EQ(flipped.y, -plain[i].y);
      EXPECT_FLOAT_EQ(flipped.z, -plain[i].z);
      EXPECT_FLOAT_EQ(flipped.d, -plain[i].d);
   }
}

TEST_F(TerrainRenderViewTest, TheDetailTextureDarkensTheGroundNearTheCameraUnlessTurnedOff)
{
   // A dark grey detail texture: 2 x (0.25 f + 0.5 (1 - f)) darkens by f / 2.
   makeTerrain(oneMaterial(), "game/terrains/detail.png");
   S32 plain[3];
   blendedColour(plain);
   drawFromAbove(10.0f);
   S32 detailed[3];
   pixel(400, 300, detailed);
   for (U32 c = 0; c < 3; c++)
      EXPECT_LT(detailed[c], plain[c] - 10) << c;
   Plane3F s, t;
   TerrainRender::getDetailPlanes(s, t);
   EXPECT_FLOAT_EQ(s.x, 62.0f / 256.0f);
   EXPECT_FLOAT_EQ(t.y, 62.0f / 256.0f);

   Con::setVariableBool("$pref::Terrain::enableDetails", false);
   drawFromAbove(10.0f);
   expectNear(400, 300, plain, 2, "details off");
   TerrainRender::getDetailPlanes(s, t);
   const Plane3F unitS(1, 0, 0, 0), unitT(0, 1, 0, 0);
   EXPECT_TRUE(s.x == unitS.x && s.y == 0 && s.z == 0 && s.d == 0);
   EXPECT_TRUE(t.x == 0 && t.y == unitT.y && t.z == 0 && t.d == 0);
   Con::setVariableBool("$pref::Terrain::enableDetails", true);
}

TEST_F(TerrainRenderViewTest, AFullScratchArenaDrawsWhatItHoldsAndWarnsOncePerFrame)
{
   makeTerrain(oneMaterial());
   struct Case
   {
      U32 room;
      bool someGround;
   } cases[] = {{400000, true}, {100000, false}};
   for (const Case &c : cases)
   {
      const U32 level = ScratchArena::getFillLevel();
      ASSERT_GT(ScratchArena::getFreeBytes(), c.room);
      ScratchArena::setFillLevel(ScratchArena::getCapacity() - c.room);
      PrintCapture capture;
      draw(Point3F(0, -300, 150), unit(Point3F(0, 1, -0.4f)), unit(Point3F(0, 0.4f, 1)));
      ScratchArena::setFillLevel(level);
      U32 warnings = 0;
      for (const PrintCapture::Line &line : capture.lines)
         warnings += line.text.find("scratch arena is full") != std::string::npos ? 1 : 0;
      EXPECT_EQ(warnings, 1u) << c.room;
      U32 ground = 0;
      for (S32 y = 300; y < mHeight; y += 10)
         for (S32 x = 0; x < mWidth; x += 10)
            ground += isClear(x, y) ? 0 : 1;
      EXPECT_EQ(ground > 0, c.someGround) << c.room;
   }
}

TEST_F(TerrainRenderViewTest, EmbossBumpsShadeTheGroundFromTheBumpTextureUnlessTurnedOff)
{
   // A checker bump texture: where the shifted inverted copy meets the
   // plain one across an edge the ground turns darker or lighter; on flat
   // squares of the board the two cancel out.
   writeTexture("game/terrains/bumps.png", 255, 255, 255, 8);
   makeTerrainWith(oneMaterial(), "bumpTexture", "game/terrains/bumps.png");
   ASSERT_NE(ghost->getBumpTexture().getGLTexture(), 0u);
   S32 plain[3];
   blendedColour(plain);
   const auto changedPixels = [&]() {
      U32 changed = 0;
      for (S32 y = 200; y < 400; y += 2)
         for (S32 x = 300; x < 500; x += 2)
         {
            S32 rgb[3];
            pixel(x, y, rgb);
            changed += std::abs(rgb[0] - plain[0]) > 12 ? 1 : 0;
         }
      return changed;
   };
   // Bumps show within the bump distance: 8 x 400 / 2^8 - 4 = 8.5 units
   // at the default zeroBumpScale.
   drawFromAbove(3.0f);
   EXPECT_FLOAT_EQ(TerrainRender::frame().bumpDistance, 8.5f);
   EXPECT_GT(changedPixels(), 100u);
   EXPECT_NE(TerrainRender::getEmbossOffsets().y, 0.0f);
   // From 12 up the ground is all beyond it.
   drawFromAbove(12.0f);
   EXPECT_EQ(changedPixels(), 0u);

   Con::setVariableBool("$pref::Terrain::enableEmbossBumps", false);
   drawFromAbove(3.0f);
   Con::setVariableBool("$pref::Terrain::enableEmbossBumps", true);
   EXPECT_EQ(changedPixels(), 0u);
   expectNear(400, 300, plain, 2, "bumps off");
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace
{
   // A member of the light set that adds one point light each frame.
   class PointLightSource : public SimObject
   {
   public:
      qnLightRecord light;
      void registerLights(LightManager *manager, bool) override { manager->addLight(&light); }
   };
}

TEST_F(TerrainRenderViewTest, ADynamicPointLightBrightensTheGroundWithinItsRadiusOnly)
{
   // The fall-off texture, known by its name before the block asks for
   // it: white at its middle, black from its edge in.
   GBitmap *falloff = new GBitmap(64, 64, false, GBitmap::RGB);
   for (U32 y = 0; y < 64; y++)
      for (U32 x = 0; x < 64; x++)
      {
         const F32 r = std::sqrt((F32(x) - 31.5f) * (F32(x) - 31.5f) + (F32(y) - 31.5f) * (F32(y) - 31.5f)) / 31.5f;
         const U8 v = U8(r >= 1.0f ? 0 : S32(255.0f * (1.0f - r)));
         falloff->setColor(x, y, ColorI(v, v, v));
      }
   TextureRef held("common/lighting/lightFalloffMono", falloff, TextureKind::OneLevel, true);
   makeTerrain(oneMaterial());
   ASSERT_NE(ghost->getLightFalloffTexture().getGLTexture(), 0u);
   S32 plain[3];
   blendedColour(plain);
   PointLightSource *source = new PointLightSource;
   source->light.type = qnLightRecord::Point;
   source->light.position.set(0, 0, 2);
   source->light.radius = 12.0f;
   source->light.colour = ColorF(1, 1, 1);
   ASSERT_TRUE(source->registerObject());
   Sim::gLightSet->addObject(source);

   drawFromAbove(40.0f);
   EXPECT_EQ(TerrainRender::getLightCount(), 1u);
   S32 lit[3];
   pixel(400, 300, lit);
   for (U32 c = 0; c < 3; c++)
      EXPECT_GT(lit[c], plain[c] + 10) << "under the light, channel " << c;
   // The window's corners are about 30 units out, far beyond the radius.
   expectNear(20, 20, plain, 2, "outside the radius");
   expectNear(780, 580, plain, 2, "outside the radius");

   Con::setVariableBool("$pref::Terrain::dynamicLights", false);
   drawFromAbove(40.0f);
   Con::setVariableBool("$pref::Terrain::dynamicLights", true);
   expectNear(400, 300, plain, 2, "dynamic lights off");
   source->deleteObject();
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
