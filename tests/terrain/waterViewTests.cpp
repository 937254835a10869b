// A lake drawn for real: client ghosts of a terrain and of a water block in
// the client scene graph, drawn for a fixed camera in the engine's window on
// a private Xvfb and read back with glReadPixels. The lake changes the
// ground it covers and leaves the dry hill beside it alone on both drawing
// paths, the eye below its surface reports the liquid to the game view and
// sees the under map, and the wire frame draws yellow lines.
#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "terrain/terrMesh.h"
#include "terrain/waterBlock.h"
#include "terrainTestSupport.h"
#include "testing/clientScene.h"
#include "testing/glTestWindow.h"
#include "testing/sceneCamera.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
   using terrainWriter::Terrain;

   class GhostWater : public WaterBlock
   {
   public:
      GhostWater() { mNetFlags |= IsGhost; }
   };
}

class WaterViewTest : public TerrainTest
{
protected:
   void SetUp() override
   {
      TerrainTest::SetUp();
      ASSERT_TRUE(mXvfb.start());
      Platform::init();
      openGLTestWindow("Water View Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      openClientScene();
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      TextureManager::create();
      ASSERT_TRUE(TextureManager::isGLUsable());
      TerrainRender::init();
      Platform::getWindowSize(mWidth, mHeight);
      makeWorld();
   }

   void TearDown() override
   {
      Con::setVariableBool("$pref::OpenGL::disableARBMultitexture", false);
      TerrainTest::TearDown();   // the objects go
      TerrainRender::shutdown();
      closeClientScene();
      if (TextureManager::isActive())
      {
         TextureManager::preDestroy();
         TextureManager::destroy();
      }
      Platform::shutdown();
   }

   // Flat ground at 0 with a 50-unit hill over squares 136-159 (world 64 to
   // 256), and the lake's textures.
   void makeWorld()
   {
      Terrain t;
      t.names[0] = "grass";
      t.alpha[0].assign(terrainWriter::Count, 255);
      for (int y = 0; y < 256; y++)
         for (int x = 136; x < 160; x++)
            t.heights[Terrain::index(x, y)] = 50 * 32;
      const std::string path = writeTerrain("lake", t);
      ASSERT_EQ(std::system("mkdir -p game/water"), 0);
      writeTexture("game/terrains/grass.png", 200, 120, 60);
      writeTexture("game/water/surface.png", 20, 60, 220);
      writeTexture("game/water/over.png", 250, 40, 40);
      writeTexture("game/water/under.png", 40, 250, 40);
      writeTexture("game/water/shore.png", 90, 90, 90);
      writeTexture("game/water/specular.png", 40, 40, 40);
      openGame();
      ASSERT_TRUE(ghostOf(path));
   }

   // The client ghost of a lake from (-128, -128, -10), 256 square: surface
   // at 10.
   WaterBlock *makeLake(const char *liquid = "OceanWater", const char *fields = "")
   {
      Con::evaluateText((std::string("new WaterBlock(Lake) { position = \"-128 -128 -10\"; scale = \"256 256 20\";"
                                     " surfaceTexture = \"game/water/surface\"; envMapOverTexture = "
                                     "\"game/water/over\"; envMapUnderTexture = \"game/water/under\";"
                                     " ShoreTexture = \"game/water/shore\"; specularMaskTex = "
                                     "\"game/water/specular\"; waveMagnitude = 0; liquidType = \"") +
                         liquid + "\"; " + fields + " };")
                           .c_str(),
                        false, nullptr);
      WaterBlock *server = dynamic_cast<WaterBlock *>(Sim::findObject("Lake"));
      EXPECT_TRUE(server);
      if (!server)
         return nullptr;
      NetConnection connection;
      std::vector<U8> buffer(2048, 0);
      BitStream out(buffer.data(), S32(buffer.size()));
      server->packUpdate(&connection, 0xFFFFFFFF, &out);
      GhostWater *ghost = new GhostWater;
      BitStream in(buffer.data(), S32(buffer.size()));
      ghost->unpackUpdate(&connection, &in);
      EXPECT_TRUE(ghost->registerObject());
      Sim::getRootGroup()->addObject(ghost);
      server->deleteObject();
      EXPECT_TRUE(ghost->getTerrain()) << "linked in the client scene";
      return ghost;
   }

   void draw(const Point3F &eye, const Point3F &forward, const Point3F &up)
   {
      loadSceneCamera(sceneCamera(eye, forward, up), mWidth, mHeight);
      glClearColor(1, 0, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      gClientSceneGraph->renderScene();
      glFinish();
      mPixels.assign(size_t(mWidth) * size_t(mHeight) * 3, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, mWidth, mHeight, GL_RGB, GL_UNSIGNED_BYTE, mPixels.data());
   }

   void drawFromAbove() { draw(Point3F(0, 0, 150), Point3F(0, 0, -1), Point3F(0, 1, 0)); }

   // Pixel (x, y), y down from the top, as 0xRRGGBB.
   U32 at(S32 x, S32 y) const
   {
      const size_t i = (size_t(mHeight - 1 - y) * size_t(mWidth) + size_t(x)) * 3;
      return (U32(mPixels[i]) << 16) | (U32(mPixels[i + 1]) << 8) | mPixels[i + 2];
   }

   static S32 channel(U32 pixel, U32 c) { return S32((pixel >> (16 - 8 * c)) & 0xFF); }

   XvfbDisplay mXvfb;
   S32 mWidth = 0, mHeight = 0;
   std::vector<U8> mPixels;
};

TEST_F(WaterViewTest, TheLakeChangesTheGroundItCoversAndNotTheDryHillOnBothPaths)
{
   // From 150 up the window spans x -150 to 150: pixel 100 looks at the lake
   // over flat ground (x -112), pixel 700 at the hill's top (x 75), which
   // the lake's box reaches but its coverage does not.
   // The terrain itself takes the single-texture path under the same
   // preference: each path has its own dry picture.
   U32 dryValley[2], hill[2];
   for (U32 path = 0; path < 2; path++)
   {
      Con::setVariableBool("$pref::OpenGL::disableARBMultitexture", path == 1);
      drawFromAbove();
      dryValley[path] = at(100, 300);
      hill[path] = at(700, 300);
   }
   WaterBlock *lake = makeLake();
   ASSERT_TRUE(lake);
   for (U32 path = 0; path < 2; path++)
   {
      Con::setVariableBool("$pref::OpenGL::disableARBMultitexture", path == 1);
      drawFromAbove();
      const U32 wet = at(100, 300);
      EXPECT_NE(wet, dryValley[path]) << "path " << path;
      // The surface texture's blue shows through.
      EXPECT_GT(channel(wet, 2), channel(dryValley[path], 2) + 20) << std::hex << wet << " path " << path;
      EXPECT_EQ(at(700, 300), hill[path]) << "path " << path;
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      U32 type = 0;
      EXPECT_FALSE(WaterBlock::takeCameraUnderLiquid(&type)) << "the eye is above the surface";
   }
}

TEST_F(WaterViewTest, BelowTheSurfaceTheEyeReportsTheLiquidAndSeesTheUnderMap)
{
   const Point3F below(-64, -64, 5), up(0, 0, 1), north(0, -1, 0);
   for (const char *liquid : {"OceanWater", "Lava"})
   {
      WaterBlock *lake = makeLake(liquid);
      ASSERT_TRUE(lake);
      // Under the surface, looking up at it.
      draw(below, up, north);
      U32 type = 99;
      EXPECT_TRUE(WaterBlock::takeCameraUnderLiquid(&type)) << liquid;
      EXPECT_EQ(type, lake->getLiquidType()) << liquid;
      EXPECT_FALSE(WaterBlock::takeCameraUnderLiquid(&type)) << "taken once";
      EXPECT_EQ(lake->getFluid().getLastEnvironmentMap().getEntry(),
                TextureRef("game/water/under", TextureKind::Mipped).getEntry());
      EXPECT_EQ(lake->getFluid().getLastCulledFace(), U32(GL_FRONT)) << "the face turned away, seen from below";
      // Above it again: the over map, no report.
      drawFromAbove();
      EXPECT_FALSE(WaterBlock::takeCameraUnderLiquid(&type));
      EXPECT_EQ(lake->getFluid().getLastEnvironmentMap().getEntry(),
                TextureRef("game/water/over", TextureKind::Mipped).getEntry());
      EXPECT_EQ(lake->getFluid().getLastCulledFace(), U32(GL_BACK));
      lake->deleteObject();
   }

   // What the environment map adds: the under map's green from below, the
   // over map's red from above.
   struct View
   {
      Point3F eye, forward, up;
      U32 gains, loses;   // channels
   } views[] = {{below, up, north, 1, 0}, {Point3F(0, 0, 150), Point3F(0, 0, -1), Point3F(0, 1, 0), 0, 1}};
   for (const View &v : views)
   {
      U32 pixels[2];
      for (U32 withMap = 0; withMap < 2; withMap++)
      {
         WaterBlock *lake = makeLake("OceanWater", withMap ? "" : "envMapIntensity = 0;");
         ASSERT_TRUE(lake);
         draw(v.eye, v.forward, v.up);
         pixels[withMap] = at(100, 300);
         lake->deleteObject();
      }
      const S32 gain = channel(pixels[1], v.gains) - channel(pixels[0], v.gains);
      const S32 other = channel(pixels[1], v.loses) - channel(pixels[0], v.loses);
      EXPECT_GT(gain, other + 10) << std::hex << pixels[0] << " " << pixels[1];
   }
}

TEST_F(WaterViewTest, UnderASurfaceTheScreenTakesThePicturesOfTheBlockTheEyeIsIn)
{
   writeTexture("game/water/lakeBelow.png", 20, 200, 200);
   writeTexture("game/water/poolBelow.png", 250, 120, 20);
   WaterBlock *lake = makeLake("OceanWater", "submergeTexture[0] = \"game/water/lakeBelow\";");
   // A small pool of lava away from the eye, added last.
   WaterBlock *pool = makeLake("Lava", "position = \"-176 -176 -10\"; scale = \"16 16 20\";"
                                       " submergeTexture[0] = \"game/water/poolBelow\";");
   ASSERT_TRUE(lake && pool);
   const CachedTexture *lakeBelow = TextureRef("game/water/lakeBelow", TextureKind::Mipped).getEntry();
   const CachedTexture *poolBelow = TextureRef("game/water/poolBelow", TextureKind::Mipped).getEntry();
   ASSERT_NE(lakeBelow, poolBelow);
   // Drawn with the eye under the pool, the pool's pictures.
   draw(Point3F(-168, -168, 5), Point3F(0, 0, 1), Point3F(0, -1, 0));
   U32 type = 99;
   EXPECT_TRUE(WaterBlock::takeCameraUnderLiquid(&type));
   EXPECT_EQ(type, pool->getLiquidType());
   EXPECT_EQ(WaterBlock::getSubmergeTexture(0).getEntry(), poolBelow);
   draw(Point3F(-64, -64, 5), Point3F(0, 0, 1), Point3F(0, -1, 0));
   EXPECT_TRUE(WaterBlock::takeCameraUnderLiquid(&type));
   EXPECT_EQ(type, lake->getLiquidType());
   EXPECT_EQ(WaterBlock::getSubmergeTexture(0).getEntry(), lakeBelow) << "the block the eye is under";
}

TEST_F(WaterViewTest, TheWireFrameDrawsYellowLines)
{
   WaterBlock *lake = makeLake();
   ASSERT_TRUE(lake);
   drawFromAbove();
   const std::vector<U8> plain = mPixels;
   // Pixels the lines turned towards yellow: more green, less blue.
   auto lined = [&] {
      U32 count = 0;
      for (size_t i = 0; i < mPixels.size(); i += 3)
         count += S32(mPixels[i + 1]) - plain[i + 1] - (S32(mPixels[i + 2]) - plain[i + 2]) > 20 ? 1 : 0;
      return count;
   };
   method(lake, "toggleWireFrame");
   drawFromAbove();
   EXPECT_GT(lined(), 1000u);
   method(lake, "toggleWireFrame");
   drawFromAbove();
   EXPECT_LT(lined(), 100u) << "no more than the surface's own drift";
}
