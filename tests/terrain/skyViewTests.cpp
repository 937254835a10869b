// The sky as a person sees it: drawn into the engine's window on a private
// X server and read back with glReadPixels. A camera at the origin looks
// along a world axis through a 90-degree frustum; the sky is a client sky
// made from its fields and a material list of flat-coloured textures.
#include "gui/guiRenderTestSupport.h"
#include "skyTestSupport.h"

#include "sceneGraph/sceneState.h"

#include <cstdlib>

namespace
{
   S32 red(U32 pixel) { return S32(pixel >> 16); }
   S32 green(U32 pixel) { return S32((pixel >> 8) & 0xFF); }
   S32 blue(U32 pixel) { return S32(pixel & 0xFF); }

   bool near(U32 pixel, S32 r, S32 g, S32 b, S32 tolerance = 8)
   {
      return std::abs(red(pixel) - r) <= tolerance && std::abs(green(pixel) - g) <= tolerance &&
             std::abs(blue(pixel) - b) <= tolerance;
   }

   std::string text(U32 pixel)
   {
      return std::to_string(red(pixel)) + " " + std::to_string(green(pixel)) + " " + std::to_string(blue(pixel));
   }

   enum Look
   {
      North,   ///< +y
      East,    ///< +x
      South,   ///< -y
      West,    ///< -x
      Up,
      Down,
   };
}

class SkyViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      openClientScene();
      CloudLayer::resetStorm();
      Sim::advanceTime(1000);
      ASSERT_EQ(std::system("mkdir -p game/sky"), 0);
   }

   void TearDown() override
   {
      Sim::shutdown();
      closeClientScene();
      GuiRenderTest::TearDown();
   }

   // A client sky with the fields ("name", "value" pairs).
   Sky *clientSky(const std::string &list, const std::vector<std::pair<const char *, const char *>> &fields)
   {
      GhostSky *sky = new GhostSky;
      sky->setDataField(StringTable->insert("materialList"), nullptr, list.c_str());
      for (const auto &field : fields)
      {
         // "name[i]" is element i of an array field.
         const std::string name = field.first;
         const size_t bracket = name.find('[');
         if (bracket == std::string::npos)
            sky->setDataField(StringTable->insert(name.c_str()), nullptr, field.second);
         else
            sky->setDataField(StringTable->insert(name.substr(0, bracket).c_str()),
                              name.substr(bracket + 1, name.size() - bracket - 2).c_str(), field.second);
      }
      EXPECT_TRUE(sky->registerObject());
      Sim::getRootGroup()->addObject(sky);
      return sky;
   }

   // One frame of the sky seen from the origin; the window read back.
   void look(Sky *sky, Look direction)
   {
      frame([&] {
         const F32 visible = gClientSceneGraph->getVisibleDistance();
         SceneState state(nullptr, gClientSceneGraph->getNextZoneIndex(), -0.1, 0.1, -0.075, 0.075, 0.1, visible,
                          RectI(0, 0, mWidth, mHeight), Point3F(0, 0, 0), MatrixF(),
                          gClientSceneGraph->getFogDistance(), visible, gClientSceneGraph->getFogColor(),
                          gClientSceneGraph->getNumFogVolumes(), gClientSceneGraph->getFogVolumes(), TextureRef(),
                          1.0f);
         glMatrixMode(GL_MODELVIEW);
         glPushMatrix();
         glLoadIdentity();
         // The projection turns the engine's view (along +y, z up) into
         // GL's: the model-view only turns the world.
         if (direction == Up || direction == Down)
            glRotatef(direction == Up ? -90.0f : 90.0f, 1, 0, 0);
         else
         {
            const F32 turn[4] = {0.0f, 90.0f, 180.0f, -90.0f};
            glRotatef(turn[direction], 0, 0, 1);
         }
         sky->renderObject(&state, nullptr);
         glMatrixMode(GL_MODELVIEW);
         glPopMatrix();
      });
   }
};

TEST_F(SkyViewTest, WithoutSkyTexturesTheUpperHalfIsTheSolidColour)
{
   Sky *sky = clientSky(skyTest::plainList(6), {{"useSkyTextures", "0"}, {"SkySolidColor", "0.2 0.4 0.8 1"},
                                                {"fogColor", "1 0 0 1"}, {"visibleDistance", "1000"}});
   look(sky, North);
   for (S32 y : {5, 100, 200})
      for (S32 x : {5, 400, 795})
         EXPECT_TRUE(near(at(x, y), 51, 102, 204, 2)) << x << "," << y << ": " << text(at(x, y));
   EXPECT_EQ(sky->getFrameReport().facesDrawn, 5u);
}

TEST_F(SkyViewTest, EachFaceOfTheBoxShowsItsColourInItsDirection)
{
   const std::vector<SkyTexture> faces = {
      {"south", ColorI(220, 30, 30, 255)},  {"east", ColorI(30, 220, 30, 255)},  {"north", ColorI(30, 30, 220, 255)},
      {"west", ColorI(220, 220, 30, 255)},  {"top", ColorI(220, 30, 220, 255)},  {"bottom", ColorI(30, 220, 220, 255)},
   };
   Sky *sky = clientSky(skyTest::writeMaterialList("faces", faces),
                        {{"renderBottomTexture", "1"}, {"noRenderBans", "1"}, {"visibleDistance", "1000"}});
   const Look looks[6] = {South, East, North, West, Up, Down};
   for (U32 i = 0; i < 6; i++)
   {
      look(sky, looks[i]);
      const ColorI &c = faces[i].colour;
      EXPECT_TRUE(near(at(400, 300), c.red, c.green, c.blue)) << faces[i].name << ": " << text(at(400, 300));
      EXPECT_TRUE(near(at(700, 100), c.red, c.green, c.blue)) << faces[i].name << ": " << text(at(700, 100));
   }
}

TEST_F(SkyViewTest, TheFogBandHidesTheHorizonInTheFogColour)
{
   struct Case
   {
      const char *fogVolume;
      const char *cameraAt;
      S32 bandRow;     ///< a row just above the band's foot
      bool clearTop;   ///< the sky high up is free of fog
   } cases[] = {
      {"-1 0 0", "0", 299, true},          // no height fog: the band stands on the horizon
      {"300 -10 400", "500", 299, true},   // above the fog: the same
      {"500 -10 400", "300", 205, false},  // in the fog: the band's foot rises to h0
   };
   for (const Case &c : cases)
   {
      Sky *sky = clientSky(skyTest::plainList(6),
                           {{"fogColor", "1 1 0 1"}, {"SkySolidColor", "0 0 0 1"}, {"useSkyTextures", "0"},
                            {"visibleDistance", "1000"}, {"fogVolume1", c.fogVolume}});
      // The camera's height moves the fog; the sky box stays on the camera.
      const F32 height = F32(std::atof(c.cameraAt));
      frame([&] {
         const F32 visible = gClientSceneGraph->getVisibleDistance();
         SceneState state(nullptr, gClientSceneGraph->getNextZoneIndex(), -0.1, 0.1, -0.075, 0.075, 0.1, visible,
                          RectI(0, 0, mWidth, mHeight), Point3F(0, 0, height), MatrixF(),
                          gClientSceneGraph->getFogDistance(), visible, gClientSceneGraph->getFogColor(),
                          gClientSceneGraph->getNumFogVolumes(), gClientSceneGraph->getFogVolumes(), TextureRef(),
                          1.0f);
         glMatrixMode(GL_MODELVIEW);
         glPushMatrix();
         glLoadIdentity();
         glTranslatef(0, 0, -height);
         sky->renderObject(&state, nullptr);
         glPopMatrix();
      });
      EXPECT_TRUE(near(at(400, c.bandRow), 255, 255, 0, 12)) << c.fogVolume << ": " << text(at(400, c.bandRow));
      if (c.clearTop)
         EXPECT_TRUE(near(at(400, 20), 0, 0, 0, 2)) << c.fogVolume << ": " << text(at(400, 20));
      else
         EXPECT_GT(red(at(400, 20)), 20) << "fog over the whole sky: " << text(at(400, 20));
      sky->deleteObject();
   }
}

TEST_F(SkyViewTest, AWhiteCloudBrightensTheZenithAndNotTheHorizon)
{
   std::vector<SkyTexture> entries;
   for (U32 i = 0; i < 6; i++)
      entries.push_back({"black" + std::to_string(i), ColorI(0, 0, 0, 255)});
   entries.push_back({"", ColorI()});
   entries.push_back({"cloud", ColorI(255, 255, 255, 255)});
   Sky *sky = clientSky(skyTest::writeMaterialList("cloudy", entries),
                        {{"noRenderBans", "1"}, {"SkySolidColor", "0 0 0 1"}, {"cloudHeightPer[0]", "0.35"},
                         {"visibleDistance", "1000"}});
   ASSERT_EQ(sky->getNumCloudLayers(), 1u);
   look(sky, Up);
   EXPECT_GT(red(at(400, 300)), 240) << text(at(400, 300));
   look(sky, North);
   for (S32 y : {290, 296})
      EXPECT_LT(red(at(400, y)), 12) << y << ": " << text(at(400, y));
   EXPECT_EQ(sky->getFrameReport().cloudLayersDrawn, 1u);
}
