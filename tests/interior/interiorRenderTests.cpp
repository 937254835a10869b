// Buildings drawn for real: a ghost of a placed building in the client
// scene, drawn by the scene graph from a camera inside it in the engine's
// window on a private Xvfb and read back with glReadPixels; the batches the
// renderer hands to GL, watched as they are drawn; animated lights seen in
// the lightmap texels.
//
// The building: a 1 x 1 x 1 room with a white material and a uniform
// lightmap, its floor (surface 4) lit by one looping red light, its wall
// x = 0 turned outward as the outside's surface 15 on lightmap 1 (60); a
// second room (8, 0, 0)-(12, 4, 3) on lightmap 1; and surfaces of 300 and
// 512 winding entries.
#include "constructor/constructorSimpleMesh.h"
#include "dgl/dgl.h"
#include "console/simManager.h"
#include "dgl/materialList.h"
#include "interior/interior.h"
#include "interior/interiorActiveSurfaces.h"
#include "interior/interiorInstanceFixture.h"
#include "interior/interiorPrefs.h"
#include "interior/interiorRenderBatch.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "platform/platformWindow.h"
#include "testing/glTestWindow.h"
#include "testing/sceneCamera.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
   // A winding of count entries over the room's floor corners, as a strip.
   std::string longWinding(U32 count)
   {
      // Goes round points 0 to 3, the first room's floor: 75 times for 300 entries, 128 times for
      // 512. The batching tests only need the count.
      std::string text = "   winding";
      const char *corners[4] = {" 0", " 1", " 2", " 3"};
      for (U32 i = 0; i < count; i++)
         text += corners[i % 4];
      return text + "\n";
   }

   // The rooms take surfaces 0 to 11 and winding entries 0 to 47, so the long windings start at
   // 48, 348 and 648 as surfaces 12, 13 and 14. The outside wall, which reuses entries 0 to 3, is
   // surface 15. Zone 0 lists only surface 15 and zone 1 surfaces 0 to 5; the second room and the
   // long surfaces are in no zone, so a test has to name them to draw them.
   std::string buildingText(U32 baseLightmap, U32 redKey)
   {
      // Sixteen full values, one per texel of the 4 by 4 lit area, so the light adds its key
      // colour unscaled. The keys at 0 and 500 ms in a loop of 1000 ms take red from redKey to 0
      // and back.
      std::string intensity = "   intensity";
      for (int i = 0; i < 16; i++)
         intensity += " 255";
      return "level 13\n"
             "   box 0 0 0 12 4 3\n"
             "   lightstates 1\n"
             "   room 0 0 0 1 1 1 0 0 0\n"
             "   room 8 0 0 12 4 3 0 0 1\n"
             "   texgen 1 0 0 0  0 1 0 0\n"
             "   material white\n"
             "   lightmap 4 4 " +
             std::to_string(baseLightmap) + " 100 100\n" + "   lightmap 4 4 60 60 60\n" + longWinding(300) +
             longWinding(300) + longWinding(512) +
             "   surface 48 300 4 0 0\n"
             "   surface 348 300 4 0 0\n"
             "   surface 648 512 4 0 0\n"
             "   surface 0 4 -0 0 0 normal=1 alarm=1\n"
             "   lit 4 1 0 0 0 4 4\n"
             "   zone 0 0 6 1\n"
             "   zone 0 0 0 6\n"
             "   zonesurfaces 0 1 2 3 4 5 15\n"
             "   node 4 1 s0\n"
             "   node 0 z1 s1\n"
             "   leaf 0 1\n"
             "   leaf 1 1\n"
             "   leafsurfaces 4 0\n"
             "   lightname porch\n"
             "   light 0 0 2 3 1000\n"
             "   keyframe " +
             std::to_string(redKey) +
             " 0 0 0 0 1\n"
             "   keyframe 0 0 0 500 1 1\n"
             "   keysurface 4 0 0\n"
             "   keysurface 4 0 0\n" +
             intensity + "\nend\n";
   }

   struct Draw
   {
      U32 vertices, indices, surface;
      U32 firstWord;
   };
   // Global because the observer is a plain function without a context argument. TearDown empties
   // it, so each test starts with no draws.
   std::vector<Draw> gDraws;

   // A draw without a vertex array is recorded with word 0.
   void recordDraw(const InteriorBatch::Vertex *vertices, U32 vertexCount, const U32 *, U32 indexCount, U32 surface)
   {
      gDraws.push_back(Draw{vertexCount, indexCount, surface, vertices ? vertices[0].word : 0});
   }

   class InteriorRenderTest : public InteriorInstanceTest
   {
   protected:
      void SetUp() override
      {
         // The order matters: the display has to run before the window opens on it, and the window
         // has to be there before GL is checked and its size is read. That size serves the
         // viewport and the choice of the pixel to read.
         ASSERT_TRUE(mXvfb.start());
         InteriorInstanceTest::SetUp();
         Platform::init();
         openGLTestWindow("Interior Render Test");
         ASSERT_NE(Platform::getMainWindow(), 0u);
         ASSERT_TRUE(TextureManager::isGLUsable());
         Platform::getWindowSize(mWidth, mHeight);
         GBitmap white(16, 16);
         std::memset(white.getBits(), 255, 16 * 16 * 3);
         FileStream stream;
         ASSERT_TRUE(stream.open("game/interiors/white.png", File::Write));
         ASSERT_TRUE(white.writePNG(stream));
         stream.close();
         mSavedPeriod = InteriorPrefs::lightUpdatePeriod;
         // Only the test steps the lights.
         InteriorPrefs::lightUpdatePeriod = 1 << 30;
      }

      void TearDown() override
      {
         // These preferences are globals that outlive the test, so whatever a test switched goes
         // back here, even when a failed assertion ended it early.
         InteriorPrefs::lightUpdatePeriod = mSavedPeriod;
         InteriorPrefs::vertexLighting = false;
         InteriorPrefs::texturedFog = false;
         for (const char *name : {"$pref::OpenGL::disableARBMultitexture", "$pref::OpenGL::disableEXTFogCoord",
                                  "$pref::OpenGL::disableEXTCompiledVertexArray", "$pref::OpenGL::disableSubImage"})
            Con::setVariableBool(name, false);
         InteriorBatch::setDrawObserver(nullptr);
         gDraws.clear();
         // The base fixture goes first, while the textures and the window still exist; then the
         // textures, if SetUp got far enough to have any; then the platform.
         InteriorInstanceTest::TearDown();
         if (TextureManager::isActive())
         {
            TextureManager::preDestroy();
            TextureManager::destroy();
         }
         Platform::shutdown();
      }

      InteriorInstance *building(U32 baseLightmap = 100, U32 redKey = 60)
      {
         // The file is written anew, placed as the server's object and turned into a client ghost,
         // which is what the client scene draws. Since the function returns a pointer it can only
         // record failures; the caller has to check for null.
         writeBytes("game/interiors/lit.dif", difWriter::write(interiorTest::parse(buildingText(baseLightmap, redKey))));
         InteriorInstance *server = place("game/interiors/lit.dif");
         EXPECT_NE(server, nullptr);
         InteriorInstance *ghost = server ? ghostOf(server) : nullptr;
         EXPECT_NE(ghost, nullptr);
         return ghost;
      }

      // The client scene from the eye along forward (by default from
      // (0.5, 0.5, 0.9) looking down at the floor); the window's centre
      // pixel.
      void drawScene(S32 rgb[3], const Point3F &eye = Point3F(0.5f, 0.5f, 0.9f),
                     const Point3F &forward = Point3F(0, 0, -1), const Point3F &up = Point3F(0, 1, 0))
      {
         loadSceneCamera(sceneCamera(eye, forward, up), mWidth, mHeight);
         // Magenta is the background: no tested surface has that colour, so a pixel that nothing
         // covered stands out from a grey or a fogged one.
         glClearColor(1, 0, 1, 1);
         glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
         // As the game's views draw the scene (each test has a context of
         // its own).
         glDepthFunc(GL_LEQUAL);
         gClientSceneGraph->renderScene();
         glFinish();
         U8 pixel[3] = {};
         glPixelStorei(GL_PACK_ALIGNMENT, 1);
         glReadPixels(mWidth / 2, mHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
         for (U32 c = 0; c < 3; c++)
            rgb[c] = pixel[c];
      }

      // The level's surfaces drawn straight through the renderer.
      void renderSurfaces(InteriorInstance *ghost, const std::vector<U16> &surfaces)
      {
         // Goes round zones and visibility: the level draws just this list. It points into the
         // caller's vector, so it is emptied again after the call, before the vector can go away.
         gInteriorActiveSurfaces = InteriorActiveSurfaces{surfaces.data(), U32(surfaces.size()), nullptr, 0, false,
                                                          nullptr};
         InteriorBatch::setDrawObserver(recordDraw);
         ghost->getDetailLevel(0)->render(false, ghost->getMaterialList(0), ghost->getLightmapHandle(), nullptr,
                                          nullptr);
         InteriorBatch::setDrawObserver(nullptr);
         gInteriorActiveSurfaces = InteriorActiveSurfaces{nullptr, 0, nullptr, 0, false, nullptr};
      }

      XvfbDisplay mXvfb;
      S32 mWidth = 0, mHeight = 0;
      // TearDown also runs when SetUp stopped at a failed assertion, perhaps before the period was
      // saved; it then sets 66.
      S32 mSavedPeriod = 66;
   };

   void expectGrey(const S32 rgb[3], S32 red, S32 grey, const char *what)
   {
      // Red is checked apart because the animated light changes red alone. The 2 steps of slack
      // leave room for rounding.
      EXPECT_LE(std::abs(rgb[0] - red), 2) << what << " red " << rgb[0];
      EXPECT_LE(std::abs(rgb[1] - grey), 2) << what << " green " << rgb[1];
      EXPECT_LE(std::abs(rgb[2] - grey), 2) << what << " blue " << rgb[2];
   }
}

TEST_F(InteriorRenderTest, AWhiteWallShowsTwiceItsLightmapOnEveryPath)
{
   // With red key 0 the light adds nothing, and lightmap 100 under a white texture gives 2 * 100 =
   // 200 in all three channels, whichever way it is drawn.
   InteriorInstance *ghost = building(100, 0);
   ASSERT_NE(ghost, nullptr);
   struct Case
   {
      const char *variable;
      bool vertexLighting, texturedFog;
   } cases[] = {
      {nullptr, false, false},
      {"$pref::OpenGL::disableEXTFogCoord", false, false},
      {"$pref::OpenGL::disableEXTCompiledVertexArray", false, false},
      {nullptr, false, true},
      {nullptr, true, false},
      {"$pref::OpenGL::disableARBMultitexture", false, false},
   };
   for (const Case &c : cases)
   {
      // One preference at a time: it is switched back at the end of the pass, otherwise the next
      // case would run with both paths off.
      if (c.variable)
         Con::setVariableBool(c.variable, true);
      InteriorPrefs::vertexLighting = c.vertexLighting;
      InteriorPrefs::texturedFog = c.texturedFog;
      S32 rgb[3];
      drawScene(rgb);
      expectGrey(rgb, 200, 200, c.variable ? c.variable : c.vertexLighting ? "vertex lighting" : "default");
      if (c.variable)
         Con::setVariableBool(c.variable, false);
   }
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(InteriorRenderTest, ALoopingRedLightCyclesTheLitTexelsBetweenItsKeys)
{
   InteriorInstance *ghost = building(50, 60);
   ASSERT_NE(ghost, nullptr);
   // Lightmap red 50 plus the light's red through a full intensity map;
   // the wall shows twice that.
   struct Step
   {
      // Time since the step before. The four steps of 250 make one whole loop, so the second round
      // starts where the first did.
      U32 ms;
      S32 red;
   } steps[] = {{0, 2 * (50 + 60)}, {250, 2 * (50 + 30)}, {250, 2 * 50}, {250, 2 * (50 + 30)}, {250, 2 * (50 + 60)}};
   for (bool subImage : {true, false})
   {
      // The changed texels go up as a part of the texture or with the whole image; both ways have
      // to show the same colours.
      Con::setVariableBool("$pref::OpenGL::disableSubImage", !subImage);
      for (const Step &step : steps)
      {
         ghost->updateAllLights(step.ms);
         S32 rgb[3];
         drawScene(rgb);
         expectGrey(rgb, step.red, 200, subImage ? "sub-image" : "whole image");
      }
   }
}

TEST_F(InteriorRenderTest, SurfacesShareADrawUntilTheLightmapChangesOrTheBufferFills)
{
   InteriorInstance *ghost = building();
   ASSERT_NE(ghost, nullptr);
   // A strip of n entries becomes n - 2 triangles: 4 entries give 6 indices, 300 give 298 * 3 =
   // 894. Two walls in one batch add up to 8 vertices and 12 indices. Surfaces 0 and 1 in the last
   // case share a lightmap, yet the long surface between them ends the batch, so the order of the
   // list is kept.
   struct Case
   {
      std::vector<U16> surfaces;
      // Per draw: vertices, indices (none for a surface drawn by itself)
      // and the first surface.
      std::vector<U32> vertices, indices, firstSurfaces;
   } cases[] = {
      // Two walls of room 0 (lightmap 0), then one of room 1 (lightmap 1).
      {{0, 1, 6}, {8, 4}, {12, 6}, {0, 6}},
      // 300 entries after 300 would reach 512 vertices.
      {{12, 13}, {300, 300}, {894, 894}, {12, 13}},
      // 512 entries are drawn by themselves, between the batches.
      {{0, 14, 1}, {4, 512, 4}, {6, 0, 6}, {0, 14, 1}},
   };
   for (const Case &c : cases)
   {
      gDraws.clear();
      renderSurfaces(ghost, c.surfaces);
      ASSERT_EQ(gDraws.size(), c.vertices.size());
      for (size_t i = 0; i < gDraws.size(); i++)
      {
         EXPECT_EQ(gDraws[i].vertices, c.vertices[i]) << i;
         EXPECT_EQ(gDraws[i].indices, c.indices[i]) << i;
         EXPECT_EQ(gDraws[i].surface, c.firstSurfaces[i]) << i;
      }
   }
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(InteriorRenderTest, VertexLightingDrawsTheColouredLayout)
{
   InteriorInstance *ghost = building();
   ASSERT_NE(ghost, nullptr);
   InteriorPrefs::vertexLighting = true;
   // One colour per winding entry, not per point. The same array is passed for both arguments, so
   // the test does not depend on which of them is read.
   Vector<ColorI> colours;
   colours.resize(ghost->getDetailLevel(0)->windings.size());
   for (ColorI &colour : colours)
      colour = ColorI(10, 20, 30, 255);
   std::vector<U16> surfaces = {0};
   gInteriorActiveSurfaces = InteriorActiveSurfaces{surfaces.data(), 1, nullptr, 0, false, nullptr};
   InteriorBatch::setDrawObserver(recordDraw);
   ghost->getDetailLevel(0)->render(false, ghost->getMaterialList(0), ghost->getLightmapHandle(), &colours, &colours);
   InteriorBatch::setDrawObserver(nullptr);
   gInteriorActiveSurfaces = InteriorActiveSurfaces{nullptr, 0, nullptr, 0, false, nullptr};
   ASSERT_EQ(gDraws.size(), 1u);
   // Read as bytes, so the check is of the order in memory, red first, whatever the byte order of
   // the machine.
   const U8 *rgba = reinterpret_cast<const U8 *>(&gDraws[0].firstWord);
   EXPECT_EQ(rgba[0], 10);
   EXPECT_EQ(rgba[1], 20);
   EXPECT_EQ(rgba[2], 30);
   // No lightmap is bound on the one unit the coloured path uses.
   GLint bound = -1;
   // The binding query answers for the active unit, so unit 0 is selected first.
   glActiveTextureARB(GL_TEXTURE0_ARB);
   glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
   EXPECT_EQ(GLuint(bound), ghost->getMaterialList(0)->getMaterial(0).getGLTexture());
}

TEST(InteriorBatch, AStripBecomesTrianglesThatKeepItsWinding)
{
   U32 indices[9] = {};
   // 5 entries give 3 triangles, numbered from 10. The second one swaps its first two corners, 12
   // 11 13 in place of 11 12 13, since the winding of a strip alternates from triangle to
   // triangle.
   ASSERT_EQ(InteriorBatch::stripToTriangles(10, 5, indices), 9u);
   const U32 expected[9] = {10, 11, 12, 12, 11, 13, 12, 13, 14};
   for (U32 i = 0; i < 9; i++)
      EXPECT_EQ(indices[i], expected[i]) << i;
   EXPECT_EQ(InteriorBatch::stripToTriangles(0, 2, indices), 0u);
}

TEST(InteriorDynamicLight, ALightInFrontLightsACircleOnTheSurface)
{
   std::unique_ptr<InteriorResource> resource = interiorTest::load(interiorTest::parse(interiorTest::roomLevel(13)));
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   // Surface 4 is the floor, facing up.
   const Interior::Surface &floor = interior.surfaces[4];
   // The light is 3 above the floor and reaches 5: the radius is sqrt(25 - 9) = 4, the alpha 1 - 3
   // / 5 = 0.4, and the centre is the light's foot on the plane.
   Interior::DynamicLightCircle circle;
   ASSERT_TRUE(interior.dynamicLightCircle(floor, Point3F(1, 2, 3), 5.0f, false, circle));
   EXPECT_FLOAT_EQ(circle.radius, 4.0f);
   EXPECT_FLOAT_EQ(circle.alpha, 0.4f);
   EXPECT_NEAR(circle.centre.x, 1.0f, 1e-6f);
   EXPECT_NEAR(circle.centre.z, 0.0f, 1e-6f);
   EXPECT_NEAR(mathDot(circle.axisA, circle.axisB), 0.0f, 1e-6f);
   EXPECT_NEAR(circle.axisA.length(), 1.0f, 1e-6f);

   // Flipping a copy turns the normal down, which puts the same light behind the floor; the
   // level's own surface stays as it was.
   Interior::Surface flipped = floor;
   flipped.planeRef |= Interior::PlaneFlipBit;
   EXPECT_FALSE(interior.dynamicLightCircle(flipped, Point3F(1, 2, 3), 5.0f, false, circle)) << "behind it";
   EXPECT_TRUE(interior.dynamicLightCircle(flipped, Point3F(1, 2, 3), 5.0f, true, circle));
   // At distance 5 the circle would shrink to radius 0: just touching the plane counts as not
   // reaching it.
   EXPECT_FALSE(interior.dynamicLightCircle(floor, Point3F(1, 2, 5), 5.0f, false, circle)) << "out of reach";
}

namespace
{
   // A mesh of two quads: an opaque red one over x -1..0 and a translucent
   // green one over x 0..1, with embedded textures.
   std::string meshLevel(bool materials)
   {
      // The mesh is left open here. The level's last end is cut off below, the rest of the mesh is
      // added, and then the mesh and the level are closed. Both quads list their points bottom
      // left, bottom right, top left, top right, which is strip order.
      std::string text = interiorTest::roomLevel(13,
                                                 "   mesh\n"
                                                 "      primitive 0 0 0 4\n"
                                                 "      primitive 1 0 4 4 translucent\n"
                                                 "      indices 0 1 2 3 4 5 6 7\n"
                                                 "      mvertex -1 -1 0\n      mvertex 0 -1 0\n"
                                                 "      mvertex -1 1 0\n      mvertex 0 1 0\n"
                                                 "      mvertex 0 -1 0\n      mvertex 1 -1 0\n"
                                                 "      mvertex 0 1 0\n      mvertex 1 1 0\n");
      const size_t end = text.rfind("end\n");
      std::string mesh;
      for (int i = 0; i < 8; i++)
         mesh += "      mnormal 0 0 1\n      diffuse 0.5 0.5\n      lmcoord 0 0\n";
      if (materials)
         mesh += "      mmaterial red\n      mmaterial green\n"
                 "      texture 0 4 4 255 0 0\n      texture 1 4 4 0 255 0\n";
      mesh += "   end\n";
      return text.substr(0, end) + mesh + "end\n";
   }
}

TEST_F(InteriorRenderTest, AStaticMeshDrawsEachPrimitiveInItsOwnPassAndNothingWithoutMaterials)
{
   for (bool materials : {true, false})
   {
      std::unique_ptr<InteriorResource> resource = interiorTest::load(interiorTest::parse(meshLevel(materials)));
      ASSERT_TRUE(resource);
      ASSERT_EQ(resource->detailLevels[0]->staticMeshes.size(), 1u);
      const ConstructorSimpleMesh &mesh = *resource->detailLevels[0]->staticMeshes[0];
      // The flag picks the pass: the opaque one may show red on the left only, the translucent one
      // green on the right only, and without materials both stay black.
      for (bool translucent : {false, true})
      {
         dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
         glMatrixMode(GL_PROJECTION);
         glLoadIdentity();
         // The projection spans x from -1 to 1, so a quarter of the width is x = -0.5 in the red
         // quad and three quarters is x = 0.5 in the green one.
         glOrtho(-1, 1, -1, 1, -1, 1);
         glMatrixMode(GL_MODELVIEW);
         glLoadIdentity();
         glDisable(GL_DEPTH_TEST);
         glClearColor(0, 0, 0, 1);
         glClear(GL_COLOR_BUFFER_BIT);
         glActiveTextureARB(GL_TEXTURE0_ARB);
         glEnable(GL_TEXTURE_2D);
         glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
         mesh.render(translucent, true, false, -1, -1);
         glDisable(GL_TEXTURE_2D);
         glFinish();
         U8 left[3] = {}, right[3] = {};
         glPixelStorei(GL_PACK_ALIGNMENT, 1);
         glReadPixels(mWidth / 4, mHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, left);
         glReadPixels(3 * mWidth / 4, mHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, right);
         const bool redShown = materials && !translucent, greenShown = materials && translucent;
         EXPECT_EQ(left[0], redShown ? 255 : 0) << materials << translucent;
         EXPECT_EQ(right[1], greenShown ? 255 : 0) << materials << translucent;
      }
   }
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(InteriorRenderTest, FogCoordinatesFadeTheFloorIntoTheFogColour)
{
   InteriorInstance *ghost = building(100, 0);
   ASSERT_NE(ghost, nullptr);
   // Haze from 0 to 1 unit: the floor, 0.9 ahead of the camera, takes
   // 1 - 0.1^2 = 0.99 of the blue fog.
   gClientSceneGraph->setFogColor(ColorF(0, 0, 1, 1));
   gClientSceneGraph->setFogDistance(0);
   gClientSceneGraph->setVisibleDistance(1);
   // At 0.99 fog the floor's 200 leaves 2 in red and green, and blue comes to about 0.99 * 255 + 2
   // = 254, so the bounds 5 and 250 leave some slack.
   for (bool vertexLit : {false, true})
   {
      InteriorPrefs::vertexLighting = vertexLit;
      S32 rgb[3];
      drawScene(rgb);
      EXPECT_LE(rgb[0], 5) << vertexLit;
      EXPECT_LE(rgb[1], 5) << vertexLit;
      EXPECT_GE(rgb[2], 250) << vertexLit;
   }
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(InteriorEnvironmentMap, TheReflectedViewRaySphereMapsOntoTheMap)
{
   std::unique_ptr<InteriorResource> resource = interiorTest::load(interiorTest::parse(interiorTest::roomLevel(13)));
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   // Seen from (0, 0, 1), the floor point (1, 0, 0) reflects the ray
   // (1, 0, -1) into (1, 0, 1): s = 1 / (2 sqrt(1 + 4)) + 0.5, t = 0.5;
   // straight down it reflects straight up into the map's centre. The
   // flipped plane's negated normal reflects alike.
   Interior::setRenderCameraPosition(Point3F(0, 0, 1));
   Interior::Surface floor = interior.surfaces[4];
   for (bool flipped : {false, true})
   {
      if (flipped)
         floor.planeRef |= Interior::PlaneFlipBit;
      F32 coords[2];
      interior.environmentMapCoords(floor, Point3F(1, 0, 0), coords);
      // This holds for the reflected ray at its own length, sqrt(2), and comes to about 0.724; a
      // ray scaled to length 1 first would give about 0.691.
      EXPECT_NEAR(coords[0], 0.5f + 1.0f / (2.0f * std::sqrt(5.0f)), 1e-6f);
      EXPECT_NEAR(coords[1], 0.5f, 1e-6f);
      interior.environmentMapCoords(floor, Point3F(0, 0, 0), coords);
      EXPECT_NEAR(coords[0], 0.5f, 1e-6f);
      EXPECT_NEAR(coords[1], 0.5f, 1e-6f);
   }
   // The camera position is static and would outlive the test, so it is set to the origin for
   // later ones.
   Interior::setRenderCameraPosition(Point3F(0, 0, 0));
}

TEST_F(InteriorRenderTest, GLLightingLightsAFlippedSurfaceFromItsOwnSide)
{
   std::unique_ptr<InteriorResource> resource = interiorTest::load(interiorTest::parse(interiorTest::roomLevel(13)));
   ASSERT_TRUE(resource);
   Interior &interior = *resource->detailLevels[0];
   // Only the floor, turned to face down, with a light from below.
   const Interior::Surface floor = interior.surfaces[4];
   interior.surfaces.clear();
   interior.surfaces.pushBack(floor);
   interior.surfaces[0].planeRef |= Interior::PlaneFlipBit;
   dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
   glMatrixMode(GL_PROJECTION);
   glLoadIdentity();
   glOrtho(0, 4, 0, 4, -1, 1);
   glMatrixMode(GL_MODELVIEW);
   glLoadIdentity();
   glDisable(GL_DEPTH_TEST);
   // On blue, an undrawn pixel has no red, and a drawn but unlit one, with ambient light at zero,
   // has no blue; a lit white face passes both checks.
   glClearColor(0, 0, 1, 1);
   glClear(GL_COLOR_BUFFER_BIT);
   const GLfloat none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, below[4] = {0, 0, -1, 0};
   glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
   glLightfv(GL_LIGHT0, GL_AMBIENT, none);
   glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
   // The fourth value 0 makes it a directional light, shining from below. GL transforms it by the
   // modelview of this moment, so the identity has to be loaded before.
   glLightfv(GL_LIGHT0, GL_POSITION, below);
   glEnable(GL_LIGHT0);
   gInteriorActiveSurfaces = InteriorActiveSurfaces{nullptr, 0, nullptr, 0, false, nullptr};
   interior.renderLit();
   glDisable(GL_LIGHT0);
   glFinish();
   U8 pixel[3] = {};
   glPixelStorei(GL_PACK_ALIGNMENT, 1);
   glReadPixels(mWidth / 2, mHeight / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
   EXPECT_GE(pixel[0], 250) << "the face toward the light is lit";
   EXPECT_GE(pixel[2], 250);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace
{
   // A point light of the frame, registered as the light set's members are.
   class FrameLight : public SimObject
   {
   public:
      FrameLight(const Point3F &position, F32 radius)
      {
         record.type = qnLightRecord::Point;
         record.position = position;
         record.colour = ColorF(0.5f, 0.5f, 0.5f, 1);
         record.radius = radius;
      }
      // Passes the address of the member, so the light has to stay alive while the frame is drawn.
      void registerLights(LightManager *manager, bool) override { manager->addLight(&record); }
      qnLightRecord record;
   };
}

TEST_F(InteriorRenderTest, APointLightBrightensTheFloorItReaches)
{
   InteriorInstance *ghost = building(100, 0);
   ASSERT_NE(ghost, nullptr);
   ASSERT_NE(Sim::gLightSet, nullptr);
   // 0.2 above the floor: one of radius 1 adds its colour twice over at
   // alpha 0.8; one of radius 0.1 does not reach it. 0.2 below it, behind
   // the floor, only a light that asks for back faces lights it.
   struct Case
   {
      F32 height, radius;
      bool backFaces, brighter;
   } cases[] = {{0.2f, 1.0f, false, true}, {0.2f, 0.1f, false, false}, {-0.2f, 1.0f, false, false},
                {-0.2f, 1.0f, true, true}};
   for (const Case &c : cases)
   {
      FrameLight light(Point3F(0.5f, 0.5f, c.height), c.radius);
      light.record.lightsBackFaces = c.backFaces;
      // The light lives on the stack for one pass of the loop: it is in the set for the draw only
      // and is taken out before it is destroyed.
      Sim::gLightSet->addObject(&light);
      S32 rgb[3];
      drawScene(rgb);
      Sim::gLightSet->removeObject(&light);
      // When reached, the floor would get 200 + 2 * 0.5 * 0.8 * 255 = 404, which stops at 255;
      // otherwise it stays at 200.
      if (c.brighter)
         EXPECT_GE(rgb[0], 250) << c.height << " " << c.radius << " " << c.backFaces;
      else
         EXPECT_LE(std::abs(rgb[0] - 200), 2) << c.height << " " << c.radius << " " << c.backFaces;
   }
}

TEST_F(InteriorRenderTest, FromOutsideOnlyTheOutsidesSurfaceShowsWhenNoPortalLeadsIn)
{
   InteriorInstance *ghost = building(100, 0);
   ASSERT_NE(ghost, nullptr);
   S32 rgb[3];
   // The eye is 2 units in front of the wall x = 0 and looks along +x, so it is in zone 0, whose
   // one surface is that wall turned outward: 2 * 60 = 120.
   drawScene(rgb, Point3F(-2, 0.5f, 0.5f), Point3F(1, 0, 0), Point3F(0, 0, 1));
   expectGrey(rgb, 120, 120, "the outside wall (lightmap 60)");
   // Without the outside's surface nothing shows: the room is seen only
   // through a portal, and none leads into it.
   ghost->getDetailLevel(0)->zones[0].surfaceCount = 0;
   drawScene(rgb, Point3F(-2, 0.5f, 0.5f), Point3F(1, 0, 0), Point3F(0, 0, 1));
   EXPECT_EQ(rgb[0], 255);
   EXPECT_EQ(rgb[1], 0);
   EXPECT_EQ(rgb[2], 255);
}
