// Effect lights and the sun flare as they are seen, on a private X server:
// the client's scene drawn from a camera at the origin looking along +y on
// clocks the test sets. A flare's centre shows its colour times its
// brightness over a black sky and goes black within its fade time once a
// wall hides it; the editor icon shows only while the editors are active;
// an unknown blend mode is reported on every draw; a torch's brightness keys
// brighten the mover below it; the sun's corona is drawn in its colour.
#include "gui/guiRenderTestSupport.h"

#include "collision/collision.h"
#include "game/fx/fxLight.h"
#include "game/fx/fxLightData.h"
#include "game/fx/fxSunLight.h"
#include "game/gameConnection.h"
#include "game/main/demoLight.h"
#include "game/main/demoMover.h"
#include "gameTestObjects.h"
#include "lightingSystem/lightManager.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"

#include <memory>
#include <vector>

namespace
{
   U32 testTime = 5000;
   U32 testClock()
   {
      return testTime;
   }

   S32 red(U32 pixel) { return S32(pixel >> 16); }
   S32 green(U32 pixel) { return S32((pixel >> 8) & 0xFF); }
   S32 blue(U32 pixel) { return S32(pixel & 0xFF); }

   class ClientLight : public fxLight
   {
   public:
      ClientLight() { mNetFlags |= IsGhost; }
   };

   class ClientSun : public fxSunLight
   {
   public:
      ClientSun() { mNetFlags |= IsGhost; }
   };

   /// A client's interior wall: what its box covers stops a ray.
   class Wall : public SceneObject
   {
   public:
      Wall()
      {
         mNetFlags |= IsGhost;
         mTypeMask = 0x8;   // InteriorObjectType
      }
      bool onAdd() override { return SceneObject::onAdd() && enterScene(); }
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         return castRayVisual(start, end, hit);
      }
   };
}

class FxLightViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      gClientSceneGraph->setVisibleDistance(500.0f);
      testTime = 5000;
      fxLight::setClock(testClock);
      editorActive = false;
      // White flare art, opaque all over, and a blue icon.
      putPlain("common/corona.png", ColorI(255, 255, 255, 255));
      putPlain("common/fxlighticon.png", ColorI(40, 80, 250, 255));
      // The viewer: a player at the origin under the connection to the server.
      GameConnection *connection = makeConnection();
      mViewer = new RecordingObject;
      mViewer->makeGhost();
      mViewer->setTypeMask(mViewer->getTypeMask() | GameBase::PlayerObjectType);
      Sim::getRootGroup()->addObject(mViewer);
      connection->setControlObject(mViewer);
      NetConnection::setServerConnection(connection);
   }

   void TearDown() override
   {
      editorActive = false;
      fxLight::setClock(nullptr);
      NetConnection::setServerConnection(nullptr);
      Sim::shutdown();
      closeClientScene();
      GuiRenderTest::TearDown();
   }

   static void putPlain(const std::string &path, const ColorI &colour)
   {
      std::unique_ptr<GBitmap> bitmap(new GBitmap(16, 16, false, GBitmap::RGBA));
      for (U32 y = 0; y < 16; y++)
         for (U32 x = 0; x < 16; x++)
            bitmap->setColor(x, y, colour);
      put(path, bitmapTest::writeBitmap([&](Stream &s) { return bitmap->writePNG(s); }));
   }

   static fxLightData *data(const std::string &fields)
   {
      Con::evaluateText(("datablock fxLightData(ViewLight) { LightOn = true; " + fields + " };").c_str());
      fxLightData *made = nullptr;
      Sim::findObject("ViewLight", made);
      return made;
   }

   /// A client's light at position.
   static ClientLight *light(fxLightData *db, const Point3F &position)
   {
      ClientLight *made = new ClientLight;
      EXPECT_TRUE(made->setDataBlock(db));
      MatrixF place;
      place.setPosition(position);
      made->setTransform(place);
      EXPECT_TRUE(made->registerObject());
      Sim::getRootGroup()->addObject(made);
      return made;
   }

   /// The scene from the origin along +y, ms after the last frame; the
   /// window's centre pixel.
   U32 sceneAfter(U32 ms)
   {
      testTime += ms;
      Platform::advanceTime(ms);
      frame([&] {
         glClear(GL_DEPTH_BUFFER_BIT);
         dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
         glMatrixMode(GL_PROJECTION);
         glLoadIdentity();
         dgl::SetFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 500.0);
         glMatrixMode(GL_MODELVIEW);
         glLoadIdentity();
         gClientSceneGraph->renderScene();
      });
      return at(mWidth / 2, mHeight / 2);
   }

   static void method(SimObject *object, const char *name, std::vector<const char *> args = {})
   {
      std::vector<const char *> argv = {name, ""};
      argv.insert(argv.end(), args.begin(), args.end());
      Con::execute(object, S32(argv.size()), argv.data());
   }

   RecordingObject *mViewer = nullptr;
};

TEST_F(FxLightViewTest, TheFlareShowsItsColourTimesBrightnessAndFadesBehindAWall)
{
   ClientLight *torch = light(data("FlareOn = true; FlareBitmap = \"common/lighting/corona\"; ConstantSizeOn = true;"
                                   " ConstantSize = 1; Colour = \"1 0.5 0.25 1\"; Brightness = 0.8; FadeTime = 0.1;"),
                              Point3F(0, 10, 0));
   ASSERT_FALSE(torch->getFlareTexture().isNull());
   EXPECT_EQ(red(sceneAfter(0)), 0) << "not faded in yet";
   sceneAfter(50);
   EXPECT_NEAR(torch->getFlareFade(), 0.5f, 1e-4f);
   EXPECT_NEAR(torch->getLastFlareSize(), 0.5f, 1e-4f);
   // A tenth of a second after it came into sight: full size.
   const U32 centre = sceneAfter(50);
   EXPECT_FLOAT_EQ(torch->getLastFlareSize(), 1.0f);
   EXPECT_NEAR(red(centre), 204, 3);
   EXPECT_NEAR(green(centre), 102, 3);
   EXPECT_NEAR(blue(centre), 51, 3);

   // A wall comes between: within the fade time the flare is gone.
   Wall *wall = new Wall;
   wall->setObjBox(Box3F(-5, -0.5f, -5, 5, 0.5f, 5));
   MatrixF place;
   place.setPosition(Point3F(0, 5, 0));
   wall->setTransform(place);
   ASSERT_TRUE(wall->registerObject());
   Sim::getRootGroup()->addObject(wall);
   const U32 half = sceneAfter(50);
   EXPECT_NEAR(torch->getLastFlareSize(), 0.5f, 1e-4f) << "half faded: half the size";
   EXPECT_NEAR(red(half), 204, 3);
   EXPECT_EQ(sceneAfter(50), 0u);
   EXPECT_EQ(torch->getFlareFade(), 0.0f);
}

TEST_F(FxLightViewTest, WithoutAFlareTheIconShowsOnlyWhileTheEditorsAreActive)
{
   light(data("FlareOn = false;"), Point3F(0, 10, 0));
   EXPECT_EQ(sceneAfter(10), 0u);
   editorActive = true;
   const U32 icon = sceneAfter(10);
   EXPECT_NEAR(red(icon), 40, 2);
   EXPECT_NEAR(green(icon), 80, 2);
   EXPECT_NEAR(blue(icon), 250, 2);
   editorActive = false;
   EXPECT_EQ(sceneAfter(10), 0u);
}

TEST_F(FxLightViewTest, AnUnknownBlendModeIsReportedOnEveryDrawAndBlendsAdditively)
{
   fxLightData *db = data("FlareOn = true; FlareBitmap = \"common/lighting/corona\"; ConstantSizeOn = true;"
                          " Colour = \"0 1 0 1\"; FadeTime = 0;");
   ClientLight *torch = light(db, Point3F(0, 10, 0));
   db->blendMode = 3;
   mConsole.lines.clear();
   const U32 first = sceneAfter(10);
   const U32 second = sceneAfter(10);
   size_t reports = 0;
   for (const PrintCapture::Line &line : mConsole.lines)
      if (line.text == "fxLight: Invalid Blend Mode Selected!")
         reports++;
   EXPECT_EQ(reports, 2u);
   EXPECT_NEAR(green(first), 255, 2);
   EXPECT_EQ(first, second);
   method(torch, "reset");
   EXPECT_EQ(db->blendMode, 0);
}

TEST_F(FxLightViewTest, TheTorchBrightensTheMoverAsItsBrightnessKeyRises)
{
   // A dim sun (so the mover is lit) and a white torch above the mover whose
   // brightness rises from "A" to "Z" over a second.
   Con::evaluateText("new DemoLight(DimSun) { sun = true; color = \"0.1 0.1 0.1 1\"; ambient = \"0.05 0.05 0.05 1\";"
                     " direction = \"0 0 -1\"; };");
   Sim::getRootGroup()->addObject(Sim::findObject("DimSun"));
   ClientLight *torch = light(data("Colour = \"0.25 0.25 0.25 1\"; Radius = 8; AnimBrightness = true;"
                                   " BrightnessKeys = \"AZ\"; BrightnessTime = 1;"),
                              Point3F(0, 0, 2));
   std::unique_ptr<DemoMover> mover(new DemoMover);
   mover->setObjBox(Box3F(-1, -1, -1, 1, 1, 1));
   mover->setTransform(MatrixF());

   auto topOfMover = [&](U32 ms) {
      testTime += ms;
      gClientSceneGraph->getLightManager().registerLights(false);
      frame([&] {
         glMatrixMode(GL_PROJECTION);
         glPushMatrix();
         glLoadIdentity();
         glOrtho(-4, 4, -3, 3, -100, 100);
         glMatrixMode(GL_MODELVIEW);
         glPushMatrix();
         glLoadIdentity();
         glDisable(GL_TEXTURE_2D);
         mover->renderObject(nullptr, nullptr);
         glPopMatrix();
         glMatrixMode(GL_PROJECTION);
         glPopMatrix();
         glMatrixMode(GL_MODELVIEW);
      });
      return at(mWidth / 2, mHeight / 2);
   };
   const U32 dark = topOfMover(100);
   const F32 dim = torch->getAnimatedBrightness();
   const U32 bright = topOfMover(700);
   EXPECT_GT(torch->getAnimatedBrightness(), dim + 0.5f);
   EXPECT_GT(red(bright), red(dark) + 40) << std::hex << dark << " " << bright;
   EXPECT_GT(green(bright), green(dark) + 20) << std::hex << dark << " " << bright;
}

TEST_F(FxLightViewTest, TheSunsCoronaShowsItsColour)
{
   // The sun straight ahead, its corona and flare in red.
   ClientSun *sun = new ClientSun;
   fxSunLight::Fields &fields = sun->fields();
   fields.lockToRealSun = false;
   fields.sunAzimuth = 0;
   fields.sunElevation = 0;
   fields.flareSize = 0.2f;
   fields.fadeTime = 0.0f;
   fields.localFlareBitmap = fields.remoteFlareBitmap = StringTable->insert("common/lighting/corona");
   ASSERT_TRUE(sun->registerObject());
   Sim::getRootGroup()->addObject(sun);
   method(sun, "setFlareColour", {"1", "0", "0"});
   const U32 centre = sceneAfter(10);
   EXPECT_GT(sun->getLastFlareSize(false), 0.0f);
   EXPECT_GT(sun->getLastFlareSize(true), 0.0f);
   // Corona and flare add up: red at full, nothing else.
   EXPECT_EQ(red(centre), 255);
   EXPECT_EQ(green(centre), 0);
   EXPECT_EQ(blue(centre), 0);

   // Behind a wall only the corona is left, and the wall covers it by depth:
   // here the wall draws nothing, so the corona still shows, the flare fades.
   Wall *wall = new Wall;
   wall->setObjBox(Box3F(-50, -0.5f, -50, 50, 0.5f, 50));
   MatrixF place;
   place.setPosition(Point3F(0, 20, 0));
   wall->setTransform(place);
   ASSERT_TRUE(wall->registerObject());
   Sim::getRootGroup()->addObject(wall);
   sceneAfter(10);
   EXPECT_EQ(sun->getLastFlareSize(true), 0.0f);
   EXPECT_GT(sun->getLastFlareSize(false), 0.0f);
}

TEST_F(FxLightViewTest, WallsHideFlaresByTheirKindOfObject)
{
   // Interiors hide both flares; items hide only the sun's; water neither.
   const struct
   {
      U32 type;
      bool hidesLight, hidesSun;
   } cases[] = {{0x8, true, true}, {0x8000, false, true}, {0x10, false, false}, {0x4000, true, true}};
   for (const auto &c : cases)
   {
      ClientLight *torch = light(data("FlareOn = true; FlareBitmap = \"common/lighting/corona\"; FadeTime = 0;"),
                                 Point3F(0, 10, 0));
      ClientSun *sun = new ClientSun;
      sun->fields().lockToRealSun = false;
      sun->fields().sunElevation = 0;
      sun->fields().fadeTime = 0;
      ASSERT_TRUE(sun->registerObject());
      Wall *wall = new Wall;
      wall->setTypeMask(c.type);
      wall->setObjBox(Box3F(-50, -0.5f, -50, 50, 0.5f, 50));
      MatrixF place;
      place.setPosition(Point3F(0, 5, 0));
      wall->setTransform(place);
      ASSERT_TRUE(wall->registerObject());
      sceneAfter(10);
      EXPECT_EQ(torch->getFlareFade(), c.hidesLight ? 0.0f : 1.0f) << std::hex << c.type;
      EXPECT_EQ(sun->getFlareFade(), c.hidesSun ? 0.0f : 1.0f) << std::hex << c.type;
      wall->deleteObject();
      sun->deleteObject();
      torch->deleteObject();
      Con::evaluateText("ViewLight.delete();");
   }
}

TEST_F(FxLightViewTest, TheFlareSizeFollowsTheDistanceAndTheLightsLuminance)
{
   const struct
   {
      const char *fields;
      F32 distance, size;
   } cases[] = {
      {"", 5, 3.0f},   {"", 10, 3.0f}, {"", 20, 1.75f}, {"", 30, 0.5f}, {"", 60, 0.5f},
      {"ConstantSizeOn = true; ConstantSize = 2;", 45, 2.0f},
      // Luminance of a pure green light: 0.71516.
      {"LinkFlareSize = true; Colour = \"0 1 0 1\";", 10, 3.0f * 0.71516f},
   };
   for (const auto &c : cases)
   {
      ClientLight *torch = light(data(std::string("FlareOn = true; FlareBitmap = \"common/lighting/corona\";"
                                                  " FadeTime = 0; ") +
                                      c.fields),
                                 Point3F(0, c.distance, 0));
      sceneAfter(10);
      EXPECT_NEAR(torch->getLastFlareSize(), c.size, 1e-4f) << c.fields << " at " << c.distance;
      torch->deleteObject();
      Con::evaluateText("ViewLight.delete();");
   }
}
