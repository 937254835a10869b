// Test fixture for controls drawn for real: a private Xvfb, the engine's
// 800 x 600 OpenGL window, the texture manager and a fresh simulation; a
// frame renders a control tree and reads the window back.
#pragma once
#include "guiTestSupport.h"

#include "dgl/dgl.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include <vector>

class GuiRenderTest : public GuiTest
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(mXvfb.start());
      bitmapTest::start();
      Platform::init();
      openGLTestWindow("Control Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      GuiTest::SetUp();
      ASSERT_TRUE(TextureManager::isGLUsable());
      Platform::getWindowSize(mWidth, mHeight);
   }

   void TearDown() override
   {
      Sim::shutdown();
      // A SetUp that failed before the resource manager was made ends here
      // too.
      if (::ResourceManager)
         ::ResourceManager->purge();
      if (TextureManager::isActive())
         TextureManager::preDestroy();
      TextureFilesTest::TearDown();
      Platform::shutdown();
   }

   void frame(GuiControl *root)
   {
      frame([&] { root->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight)); });
   }

   // Clears the window to black, runs the drawing clipped to the window and
   // reads the pixels back.
   template <class Draw>
   void frame(Draw draw)
   {
      const RectI window(0, 0, mWidth, mHeight);
      dgl::SetClipRect(window);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      draw();
      readBack();
   }

   void readBack()
   {
      glFinish();
      mPixels.assign(size_t(mWidth) * size_t(mHeight) * 3, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, mWidth, mHeight, GL_RGB, GL_UNSIGNED_BYTE, mPixels.data());
   }

   // The red, green and blue of window pixel (x, y), y down from the top.
   U32 at(S32 x, S32 y) const
   {
      const size_t i = (size_t(mHeight - 1 - y) * size_t(mWidth) + size_t(x)) * 3;
      return U32(mPixels[i]) << 16 | U32(mPixels[i + 1]) << 8 | U32(mPixels[i + 2]);
   }

   XvfbDisplay mXvfb;
   S32 mWidth = 0, mHeight = 0;
   std::vector<U8> mPixels;
};

