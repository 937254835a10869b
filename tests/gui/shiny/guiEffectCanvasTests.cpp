// The effect canvas in the engine's real window: it follows the window's
// size once per change at the next frame (a real resize request through
// xdotool), swaps the buffers also on frames that are only prepared (read
// back from the X server), and "createEffectCanvas" refuses a second canvas.
#include "gui/guiRenderTestSupport.h"

#include "gui/shiny/guiEffectCanvas.h"
#include "platformLinux/linuxWindow.h"
#include "platform/platformTime.h"
#include "testing/windowPixel.h"

#include <chrono>
#include <string>
#include <thread>

namespace
{
   class EffectCanvasTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) { opaque = false; };");
         canvas = new GuiEffectCanvas;
         ASSERT_TRUE(canvas->registerObjectWithName("Canvas"));
         Canvas = canvas;
      }

      void TearDown() override
      {
         GuiRenderTest::TearDown();
         Canvas = nullptr;
      }

      Rgb windowPixel(int x, int y)
      {
         return readWindowPixel(LinuxWindow::getDisplay(), Window(Platform::getMainWindow()), x, y);
      }

      // Polls the window's pixel on the X server until it is near the colour.
      bool waitForWindowPixel(int x, int y, const Rgb &colour)
      {
         for (int i = 0; i < 200; i++)
         {
            if (nearColour(windowPixel(x, y), colour, 2))
               return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
         return false;
      }

      void clearBackBuffer(F32 r, F32 g, F32 b)
      {
         glDrawBuffer(GL_BACK);
         dgl::SetClipRect(RectI(0, 0, mWidth, mHeight));
         glClearColor(r, g, b, 1);
         glClear(GL_COLOR_BUFFER_BIT);
      }

      GuiEffectCanvas *canvas = nullptr;
   };
}

TEST_F(EffectCanvasTest, TheWindowSizeIsTakenOncePerChangeAtTheNextFrame)
{
   EXPECT_EQ(canvas->getLastWindowSize().x, 640) << "the canvas's size at construction";
   EXPECT_EQ(canvas->getVectorField().getWidth(), 16);
   EXPECT_EQ(canvas->getVectorField().getHeight(), 12);
   canvas->renderFrame(false, true);
   EXPECT_EQ(canvas->getResizeCount(), 1u);
   EXPECT_EQ(canvas->getLastWindowSize().x, mWidth);
   EXPECT_EQ(canvas->getDynamicTexture().getCopyWidth(), mWidth);
   EXPECT_EQ(canvas->getDynamicTexture().getCopyHeight(), mHeight);
   // The field covers the texture's share, each u moved by 0.01.
   const VectorField &field = canvas->getVectorField();
   EXPECT_FLOAT_EQ(field.getExtentX(), F32(mWidth) / 1024.0f);
   EXPECT_FLOAT_EQ(field.getExtentY(), F32(mHeight) / 1024.0f);
   EXPECT_FLOAT_EQ(field.getVector(0, 0).x, 0.01f);
   EXPECT_FLOAT_EQ(field.getVector(15, 11).x, field.getExtentX() + 0.01f);
   EXPECT_FLOAT_EQ(field.getVector(15, 11).y, field.getExtentY());
   canvas->renderFrame(true, true);
   EXPECT_EQ(canvas->getResizeCount(), 1u) << "no change, no resize";

   // A real resize request to the X server.
   const std::string window = std::to_string(Platform::getMainWindow());
   ASSERT_EQ(mXvfb.run("xdotool windowsize " + window + " 700 500"), 0);
   S32 width = mWidth, height = mHeight;
   for (int i = 0; i < 500 && width == mWidth; i++)
   {
      Platform::process();
      Platform::getWindowSize(width, height);
      if (width == mWidth)
         Platform::sleep(10);
   }
   ASSERT_EQ(width, 700);
   EXPECT_EQ(canvas->getResizeCount(), 1u) << "not before the next frame";
   canvas->renderFrame(false, true);
   EXPECT_EQ(canvas->getResizeCount(), 2u);
   EXPECT_EQ(canvas->getDynamicTexture().getCopyWidth(), 700);
   EXPECT_EQ(canvas->getDynamicTexture().getCopyHeight(), 500);
   canvas->renderFrame(false, true);
   EXPECT_EQ(canvas->getResizeCount(), 2u);

   // A window of no area is never taken.
   Platform::setWindowSize(0, 0);
   canvas->renderFrame(false, true);
   EXPECT_EQ(canvas->getResizeCount(), 2u);
   EXPECT_EQ(canvas->getLastWindowSize().x, 700);
   Platform::setWindowSize(700, 500);
}

TEST_F(EffectCanvasTest, FramesThatAreOnlyPreparedStillSwap)
{
   // Shown: green. A prepared-only frame of a plain canvas leaves it.
   clearBackBuffer(0, 1, 0);
   Video::swapBuffers();
   ASSERT_TRUE(waitForWindowPixel(400, 300, {0, 255, 0}));
   GuiCanvas plain;
   clearBackBuffer(1, 0, 1);
   plain.renderFrame(true, true);
   glFinish();
   std::this_thread::sleep_for(std::chrono::milliseconds(200));
   EXPECT_TRUE(nearColour(windowPixel(400, 300), {0, 255, 0}, 2)) << "the plain canvas did not swap";

   // The effect canvas swaps: the magenta back buffer shows.
   canvas->renderFrame(true, true);
   EXPECT_TRUE(waitForWindowPixel(400, 300, {255, 0, 255}));
}

TEST_F(EffectCanvasTest, ASecondCanvasIsRefused)
{
   EXPECT_EQ(std::string(Con::evaluateText("return createEffectCanvas(\"Again\");")), "0");
   EXPECT_TRUE(mConsole.hasError("createEffectCanvas: canvas has already been instantiated"));
   EXPECT_EQ(Canvas, canvas);
   EXPECT_EQ(std::string(Con::evaluateText("return createCanvas(\"Again\");")), "0");
   EXPECT_TRUE(mConsole.hasError("CreateCanvas: canvas has already been instantiated"));
}
