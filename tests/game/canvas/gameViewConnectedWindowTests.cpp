// The game's 3D view in a real window with a connection to a server: a local
// server and client in this process, the client's control object a mover at
// the origin looking along +y, and a blue quad ahead of it as the world. The
// view is a child of a grey (128) screen and holds a green child control.
// What is checked is what the window shows: the overlays over the world and
// the children, the world and children hidden at full strength, the mouse ray
// through the pointer (real xdotool moves), a row of panoramic shots and a
// screenshot that equals the window as the X server holds it (xwd), also in
// a window whose rows are not a multiple of four bytes.
#include "console/simDatablock.h"
#include "core/fileStream.h"
#include "core/scratchArena.h"
#include "dgl/gBitmap.h"
#include "game/collisionTest.h"
#include "game/debugView.h"
#include "game/gameCamera.h"
#include "game/gameConnection.h"
#include "game/gameFunctions.h"
#include "game/gameProcess.h"
#include "game/gameTSCtrl.h"
#include "game/localFrames.h"
#include "game/main/circlingObject.h"
#include "game/main/demoMover.h"
#include "game/main/demoQuad.h"
#include "game/shapeBase.h"
#include "gui/guiCanvasInputTestSupport.h"
#include "platform/platformVideo.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/waterBlock.h"
#include "testing/clientScene.h"
#include "testing/tempDirectory.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
   struct Rgb
   {
      int r, g, b;
   };

   ::testing::AssertionResult near(U32 pixel, Rgb want, int tolerance = 2)
   {
      const Rgb got = {int(pixel >> 16) & 0xFF, int(pixel >> 8) & 0xFF, int(pixel) & 0xFF};
      if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
          std::abs(got.b - want.b) <= tolerance)
         return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                           << want.r << ", " << want.g << ", " << want.b << ")";
   }

   bool fileExists(const std::string &path)
   {
      struct stat info;
      return stat(path.c_str(), &info) == 0 && info.st_size > 0;
   }

   /// An X window dump (xwd) read back as top-down RGB rows; empty when the
   /// file is not a 24- or 32-bit true-colour dump.
   //   25 x U32 big-endian header: header size, version (7), format, depth,
   //   width, height, x offset, byte order, bitmap unit, bit order, pad,
   //   bits per pixel, bytes per line, visual class, red/green/blue masks,
   //   bits per rgb, colourmap entries, colour count, window w/h/x/y/border;
   //   then the window name up to header size, colour count x 12 bytes of
   //   colours, then height x bytes-per-line of pixels.
   std::vector<U8> readXwd(const std::string &path, U32 *width, U32 *height)
   {
      std::ifstream file(path, std::ios::binary);
      const std::vector<U8> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::vector<U8> rgb;
      if (data.size() < 100)
         return rgb;
      auto field = [&](U32 i) {
         const U8 *p = &data[i * 4];
         return U32(p[0]) << 24 | U32(p[1]) << 16 | U32(p[2]) << 8 | U32(p[3]);
      };
      const U32 headerSize = field(0), w = field(4), h = field(5), byteOrder = field(7), bits = field(11);
      const U32 bytesPerLine = field(12), redMask = field(14), colours = field(19);
      const size_t start = size_t(headerSize) + size_t(colours) * 12;
      if ((bits != 32 && bits != 24) || redMask != 0xFF0000 || start + size_t(h) * bytesPerLine > data.size())
         return rgb;
      const U32 bytesPerPixel = bits / 8;
      rgb.resize(size_t(w) * h * 3);
      for (U32 y = 0; y < h; y++)
         for (U32 x = 0; x < w; x++)
         {
            const U8 *p = &data[start + size_t(y) * bytesPerLine + size_t(x) * bytesPerPixel];
            U32 value = 0;
            for (U32 b = 0; b < bytesPerPixel; b++)
               value |= byteOrder == 0 ? U32(p[b]) << (8 * b) : U32(p[b]) << (8 * (bytesPerPixel - 1 - b));
            U8 *out = &rgb[(size_t(y) * w + x) * 3];
            out[0] = U8(value >> 16);
            out[1] = U8(value >> 8);
            out[2] = U8(value);
         }
      *width = w;
      *height = h;
      return rgb;
   }

   class ConnectedGameViewTest : public GuiCanvasInputTest
   {
   protected:
      void SetUp() override
      {
         GuiCanvasInputTest::SetUp();
         SimDataBlock::deleteAll();
         if (!ScratchArena::isInitialized())
            ScratchArena::init();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         CollisionTest::consoleInit();
         GameConnection::setChaseQueueSize(0);
         gameCameraFov() = GameCameraFov();
         gameMouseRay() = GameMouseRay();
         openClientScene();
         gClientSceneGraph->setFogDistance(1000);
         gClientSceneGraph->setVisibleDistance(1000);

         const std::string size = std::to_string(mWidth) + " " + std::to_string(mHeight);
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
              "   opaque = true; fillColor = \"128 128 128 255\"; };"
              "new GuiControlProfile(ChildProfile) { opaque = true; fillColor = \"0 200 0 255\"; };"
              "new GuiControlProfile(ViewProfile) { modal = true; };"
              "new GuiControl(Screen) { Extent = \"" + size + "\"; };"
              "Screen.add(new GameTSCtrl(View) { Profile = \"ViewProfile\"; Position = \"0 0\"; Extent = \"" + size +
              "\"; });"
              "View.add(new GuiControl(Child) { Profile = \"ChildProfile\"; Position = \"10 10\"; Extent = \"40 40\"; });");
         ASSERT_NO_FATAL_FAILURE(openCanvas());

         // The world: a blue quad 10 ahead of the origin, 8 units across.
         DemoQuad *quad = new DemoQuad;
         MatrixF at;
         at.setPosition(Point3F(0, 10, 0));
         quad->setTransform(at);
         quad->setQuad(Point2F(8, 8), ColorI(0, 0, 255, 255));
         ASSERT_TRUE(quad->registerObject());
         Sim::getRootGroup()->addObject(quad);

         mClient = new GameConnection;
         ASSERT_TRUE(mClient->registerObject());
         Sim::getRootGroup()->addObject(mClient);
         const char *error = mClient->connectLocal();
         ASSERT_EQ(error, nullptr) << error;
         mServer = static_cast<GameConnection *>(mClient->getRemoteConnection());
         ASSERT_NE(mServer, nullptr);
         NetConnection::setServerConnection(mClient);

         ShapeBaseData *data = new ShapeBaseData;
         data->assignId();
         ASSERT_TRUE(data->registerObject());
         mMover = new DemoMover;
         mMover->setDataBlock(data);
         ASSERT_TRUE(mMover->registerObject());
         Sim::getRootGroup()->addObject(mMover);
         mMover->setState(Point3F(0, 0, 0), 0);
         mServer->activateGhosting();
         mServer->setControlObject(mMover);
         runLocalFrames(100, 4);
         ASSERT_NE(mClient->getControlObject(), nullptr) << "the control object reached the client";
      }

      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         Sim::shutdown();   // the connections, the mover and the quad go
         closeClientScene();
         GuiCanvasInputTest::TearDown();
      }

      /// The server's mover flashes at level; the client hears of it.
      void flash(F32 level)
      {
         mMover->setDamageFlash(level);
         for (int i = 0; i < 200 && std::fabs(mClient->getDamageFlash() - level) > 0.01f; i++)
            runLocalFrames(1, 4);
         ASSERT_NEAR(mClient->getDamageFlash(), level, 0.01f);
      }

      /// Draws and swaps as the game's loop does, takes a screenshot and an
      /// xwd dump of the window and compares them pixel for pixel.
      void expectScreenShotEqualsTheWindow()
      {
         TempDirectory directory;
         const std::string shot = directory.path + "/shot.png", dump = directory.path + "/window.xwd";
         // Two frames: the first after a window size change may still go to
         // a buffer of the old size (Mesa's software path resizes its buffers
         // at the swap).
         mCanvas->renderFrame(false, true);
         mCanvas->renderFrame(false, true);
         glFinish();
         ASSERT_TRUE(writeScreenShot(shot.c_str(), "PNG"));
         ASSERT_EQ(mXvfb.run("xwd -silent -id " + std::to_string(Platform::getMainWindow()) + " -out '" + dump + "'"),
                   0);
         FileStream stream;
         ASSERT_TRUE(stream.open(shot.c_str(), File::Read));
         GBitmap bitmap;
         ASSERT_TRUE(bitmap.readPNG(stream));
         U32 width = 0, height = 0;
         const std::vector<U8> window = readXwd(dump, &width, &height);
         ASSERT_FALSE(window.empty()) << "a true-colour window dump";
         ASSERT_EQ(bitmap.getWidth(), width);
         ASSERT_EQ(bitmap.getHeight(), height);
         ASSERT_EQ(bitmap.getFormat(), GBitmap::RGB);
         U32 differing = 0;
         for (U32 y = 0; y < height; y++)
            if (memcmp(bitmap.getPixelAddress(0, y), &window[size_t(y) * width * 3], size_t(width) * 3) != 0)
            {
               if (differing++ == 0)
                  for (U32 x = 0; x < width; x++)
                  {
                     const U8 *a = bitmap.getPixelAddress(x, y), *b = &window[(size_t(y) * width + x) * 3];
                     if (memcmp(a, b, 3) != 0)
                     {
                        ADD_FAILURE() << "first difference at (" << x << ", " << y << "): shot " << int(a[0]) << " "
                                      << int(a[1]) << " " << int(a[2]) << ", window " << int(b[0]) << " "
                                      << int(b[1]) << " " << int(b[2]);
                        break;
                     }
                  }
            }
         EXPECT_EQ(differing, 0u) << "rows of the shot that differ from the window, of " << height;
         // The shot holds the scene, not a blank frame.
         const U8 *centre = bitmap.getPixelAddress(width / 2, height / 2);
         EXPECT_EQ(centre[2], 255) << "the blue quad";
         const U8 *child = bitmap.getPixelAddress(20, 20);
         EXPECT_EQ(child[1], 200) << "the green child";
      }

      GameConnection *mClient = nullptr;
      GameConnection *mServer = nullptr;
      DemoMover *mMover = nullptr;
   };
}

TEST_F(ConnectedGameViewTest, TheFlashTintsTheWorldAndAtFullStrengthHidesItAndTheChildren)
{
   struct Case
   {
      F32 flash;
      Rgb corner, centre, child;
   };
   // Red at alpha a over a colour c gives a * 255 + (1 - a) * c; the flash
   // travels in 7 bits (0.5 arrives as 64 / 127) and blends at most 0.76.
   const Case cases[] = {
      {0.0f, {128, 128, 128}, {0, 0, 255}, {0, 200, 0}},
      {0.5f, {191, 64, 64}, {128, 0, 127}, {128, 99, 0}},
      {1.0f, {224, 31, 31}, {224, 31, 31}, {224, 31, 31}},
   };
   // The flash holds while the view is read (it fades by $SB::DFDec a tick).
   const F32 decay = ShapeBase::sDamageFlashDec;
   ShapeBase::sDamageFlashDec = 0;
   for (const Case &c : cases)
   {
      flash(c.flash);
      draw();
      EXPECT_TRUE(near(at(mWidth - 20, mHeight - 20), c.corner)) << "corner at flash " << c.flash;
      EXPECT_TRUE(near(at(mWidth / 2, mHeight / 2), c.centre)) << "world at flash " << c.flash;
      EXPECT_TRUE(near(at(20, 20), c.child)) << "child at flash " << c.flash;
   }
   ShapeBase::sDamageFlashDec = decay;
}

TEST_F(ConnectedGameViewTest, TheCirclingObjectsGhostIsDrawnInTheWorldWhereItCircles)
{
   // A circle of radius 2 round a point 5 ahead at eye height, a turn in
   // four ticks: right of that point, beyond it, left of it and before it.
   GameBaseData *data = new GameBaseData;
   data->assignId();
   ASSERT_TRUE(data->registerObject());
   CirclingObject *circler = new CirclingObject;
   circler->setDataBlock(data);
   MatrixF centre;
   centre.setPosition(Point3F(0, 5, DemoMover::EyeHeight));
   circler->setTransform(centre);
   circler->setDataField(StringTable->insert("radius"), nullptr, "2");
   circler->setDataField(StringTable->insert("ticksPerTurn"), nullptr, "4");
   ASSERT_TRUE(circler->registerObject());
   Sim::getRootGroup()->addObject(circler);
   runLocalFrames(20, 4);

   // Yellow sides in the middle row, right or left of the centre as the
   // ghost goes round; the blue quad behind it elsewhere.
   auto yellowAt = [this](S32 x) { return near(at(x, mHeight / 2), {250, 210, 60}, 4); };
   const S32 right = mWidth / 2 + mWidth / 5, left = mWidth / 2 - mWidth / 5;
   bool seenRight = false, seenLeft = false;
   for (int frame = 0; frame < 32 && !(seenRight && seenLeft); frame++)
   {
      runLocalFrames(1, 8);
      draw();
      seenRight = seenRight || yellowAt(right);
      seenLeft = seenLeft || yellowAt(left);
      EXPECT_FALSE(yellowAt(right) && yellowAt(left)) << "one block";
   }
   EXPECT_TRUE(seenRight);
   EXPECT_TRUE(seenLeft);

   // The ghost goes once the client hears the object went.
   circler->deleteObject();
   int frames = 0;
   for (; frames < 200; frames++)
   {
      runLocalFrames(1, 8);
      draw();
      bool shown = false;
      for (S32 x = 0; x < mWidth && !shown; x += 4)
         shown = yellowAt(x);
      if (!shown)
         break;
   }
   EXPECT_LT(frames, 200) << "gone with its object";
   EXPECT_EQ(at(mWidth / 2, mHeight / 2), 0x0000FFu);
}

TEST_F(ConnectedGameViewTest, AFullBlackOutIsBlackWithoutChildren)
{
   mClient->setBlackOut(true, 0);
   draw();
   EXPECT_EQ(at(mWidth - 20, mHeight - 20), 0u);
   EXPECT_EQ(at(mWidth / 2, mHeight / 2), 0u) << "no world";
   EXPECT_EQ(at(20, 20), 0u) << "no child";
   mClient->setBlackOut(false, 0);
   draw();
   EXPECT_EQ(at(mWidth / 2, mHeight / 2), 0x0000FFu) << "the world is back";
}

TEST_F(ConnectedGameViewTest, TheMouseRayRunsFromTheCameraThroughThePointerUntilSnapToggleFreezesIt)
{
   mMover->setState(Point3F(3, 4, 5), 0);
   runLocalFrames(20, 4);
   draw();   // the view's matrices for the pointer
   const GameMouseRay &ray = gameMouseRay();

   // The camera is the mover's eye, above its position.
   const F32 eyeZ = 5 + DemoMover::EyeHeight;
   moveTo(mWidth / 2, mHeight / 2);
   EXPECT_NEAR(ray.start.x, 3, 1e-3);
   EXPECT_NEAR(ray.start.y, 4, 1e-3);
   EXPECT_NEAR(ray.start.z, eyeZ, 1e-3);
   EXPECT_NEAR(ray.end.x, 3, 2);
   EXPECT_NEAR(ray.end.y, 1004, 1);
   EXPECT_NEAR(ray.end.z, eyeZ, 2);

   // Three quarters of the way to the right edge with a 90 degree view:
   // x over y is 0.75, and the ray is 1000 long.
   moveTo(mWidth / 2 + mWidth * 3 / 8, mHeight / 2);
   const Point3F along = ray.end.minus(ray.start);
   EXPECT_NEAR(along.length(), 1000, 0.5);
   EXPECT_NEAR(along.x / along.y, 0.75, 0.01);
   EXPECT_NEAR(along.z, 0, 2);

   Con::evaluateText("snapToggle();");
   EXPECT_TRUE(ray.frozen);
   const Point3F frozenEnd = ray.end;
   moveTo(mWidth / 4, mHeight / 4);
   EXPECT_EQ(ray.end.x, frozenEnd.x) << "frozen";
   EXPECT_EQ(ray.end.z, frozenEnd.z);
   Con::evaluateText("snapToggle();");
   moveTo(mWidth / 4 + 1, mHeight / 4);
   EXPECT_LT(ray.end.x, 3) << "left of the camera";
   EXPECT_GT(ray.end.z, eyeZ) << "above it";
}

TEST_F(ConnectedGameViewTest, APanoramaIsThreeShotsTurnedAboutTheCamerasUpAxis)
{
   TempDirectory directory;
   const std::string base = directory.path + "/pano";
   EXPECT_EQ(writePanoramaScreenShot(base.c_str(), "PNG", PanoramaShots), 3u);
   const F32 fov = F32(90 * M_PI / 180);
   for (int i = 0; i < 3; i++)
   {
      const std::string file = base + "-" + std::to_string(i) + ".png";
      FileStream stream;
      ASSERT_TRUE(stream.open(file.c_str(), File::Read)) << file;
      GBitmap bitmap;
      ASSERT_TRUE(bitmap.readPNG(stream)) << file;
      const U8 *centre = bitmap.getPixelAddress(bitmap.getWidth() / 2, bitmap.getHeight() / 2);
      // Only the middle shot looks straight at the quad.
      EXPECT_EQ(centre[2] == 255 && centre[0] == 0, i == 1) << file;
   }
   // The control object keeps the last shot's turn: its forward axis is
   // turned by 0.75 of the field of view.
   GameBase *control = mClient->getControlObject();
   ASSERT_NE(control, nullptr);
   const Point3F forward = control->getTransform().getColumn(1);
   EXPECT_NEAR(std::atan2(std::fabs(forward.x), forward.y), 0.75f * fov, 1e-3);

   // JPEG shots are named .jpg, and there are three of them as well.
   const std::string jpeg = directory.path + "/photo";
   EXPECT_EQ(writePanoramaScreenShot(jpeg.c_str(), "JPEG", PanoramaShots), 3u);
   for (int i = 0; i < 3; i++)
   {
      EXPECT_TRUE(fileExists(jpeg + "-" + std::to_string(i) + ".jpg")) << i;
      EXPECT_FALSE(fileExists(jpeg + "-" + std::to_string(i) + ".png")) << i;
   }
   // Through script: three shots as well.
   Con::evaluateText(("panoramaScreenShot(\"" + directory.path + "/script\", \"PNG\");").c_str());
   EXPECT_TRUE(fileExists(directory.path + "/script-2.png"));
}

TEST_F(ConnectedGameViewTest, APanoramaThatCannotOpenItsFileStops)
{
   TempDirectory directory;
   const std::string base = directory.path + "/missing/pano";
   EXPECT_EQ(writePanoramaScreenShot(base.c_str(), "PNG", PanoramaShots), 0u);
   NetConnection::setServerConnection(nullptr);
   EXPECT_EQ(writePanoramaScreenShot((directory.path + "/none").c_str(), "PNG", PanoramaShots), 0u)
      << "no control camera";
   EXPECT_FALSE(fileExists(directory.path + "/none-0.png"));
}

TEST_F(ConnectedGameViewTest, AScreenShotEqualsTheWindow)
{
   expectScreenShotEqualsTheWindow();
}

TEST_F(ConnectedGameViewTest, AScreenShotEqualsTheWindowWhoseRowsNeedPadding)
{
   // 801 pixels of three bytes: rows that are no multiple of four bytes.
   ASSERT_TRUE(Video::setScreenMode(801, 600, 32, false));
   S32 width = 0, height = 0;
   Platform::getWindowSize(width, height);
   ASSERT_EQ(width, 801);
   expectScreenShotEqualsTheWindow();
}

TEST_F(ConnectedGameViewTest, UnderWaterTintsOneFrameAndOtherLiquidsDoNot)
{
   struct Case
   {
      U32 liquid;
      Rgb corner;
   };
   // (0.2, 0.6, 0.6) at 0.3 over grey 128 for the water kinds; lava's
   // overlay is the special effects' (not built) and quicksand has none.
   const Case cases[] = {{0, {105, 135, 135}}, {3, {105, 135, 135}}, {4, {128, 128, 128}}, {7, {128, 128, 128}}};
   for (const Case &c : cases)
   {
      WaterBlock::reportCameraUnderLiquid(c.liquid);
      draw();
      EXPECT_TRUE(near(at(mWidth - 20, mHeight - 20), c.corner)) << "liquid " << c.liquid;
      draw();
      EXPECT_TRUE(near(at(mWidth - 20, mHeight - 20), {128, 128, 128}, 0)) << "the next frame, liquid " << c.liquid;
   }
}

TEST_F(ConnectedGameViewTest, TheCollisionTestDrawsItsBoxOnlyWhenAskedTo)
{
   // A wide view, so the edges of the box around the camera fall inside it.
   eval("View.forceFOV = 120;");
   auto strayPixels = [this] {
      U32 count = 0;
      for (S32 y = 0; y < mHeight; y++)
         for (S32 x = 0; x < mWidth; x++)
         {
            const U32 pixel = at(x, y);
            if (pixel != 0x808080u && pixel != 0x0000FFu && pixel != 0x00C800u)
               count++;
         }
      return count;
   };
   clientProcess(0);   // the test's box follows the control camera
   draw();
   EXPECT_EQ(strayPixels(), 0u) << "every switch off";
   Con::setVariableBool("Collision::renderAlways", true);
   clientProcess(0);
   draw();
   EXPECT_GT(strayPixels(), 200u) << "the box's edges";
   Con::setVariableBool("Collision::renderAlways", false);
}

TEST_F(ConnectedGameViewTest, ADebugViewsLineIsDrawnAcrossTheWorld)
{
   // A red line 10 ahead of the camera at the quad's foot, across the blue
   // quad and out past it over the grey screen, and a debug view with no
   // text.
   eval("new DebugView(Lines) { Profile = \"GuiDefaultProfile\"; Position = \"0 0\"; Extent = \"1 1\"; };"
        "Lines.addLine(\"-20 10 0\", \"20 10 0\", \"1 0 0\");");
   draw();
   S32 row = -1;
   for (S32 y = 0; y < mHeight && row < 0; y++)
      if (near(at(mWidth / 2, y), {255, 0, 0}))
         row = y;
   ASSERT_GE(row, 0) << "the line crosses the middle of the view";
   EXPECT_TRUE(near(at(mWidth / 2, row - 3), {0, 0, 255})) << "the quad round the line";
   EXPECT_TRUE(near(at(40, row), {255, 0, 0})) << "left of the quad";
   EXPECT_TRUE(near(at(mWidth - 40, row), {255, 0, 0})) << "right of the quad";
   eval("Lines.setVisible(false);");
   draw();
   EXPECT_FALSE(near(at(mWidth / 2, row), {255, 0, 0})) << "a hidden view's lines are not drawn";
   eval("Lines.setVisible(true); Lines.clearLines();");
   draw();
   EXPECT_FALSE(near(at(mWidth / 2, row), {255, 0, 0})) << "cleared";
}
