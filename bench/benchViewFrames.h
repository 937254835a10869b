// Frames of a 3D view drawn over the whole of the bench window (see
// benchWindow.h) and shown, as the game's canvas shows them.
#pragma once
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "game/main/demoView.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"

#include <chrono>

/// Clears the window, draws the view over it, swaps and pumps the window's
/// events.
inline void drawViewFrame(DemoView &view)
{
   dgl::SetClipRect(RectI(0, 0, 800, 600));
   glClearColor(0, 0, 0, 1);
   glClear(GL_COLOR_BUFFER_BIT);
   view.render(Point2I(0, 0), RectI(0, 0, 800, 600));
   Video::swapBuffers();
   Platform::pumpMessages();
}

/// Milliseconds per frame over the given number of frames, after one frame
/// left out of the time (textures are built on the first).
inline double millisecondsPerFrame(DemoView &view, int frames)
{
   drawViewFrame(view);
   const auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < frames; i++)
      drawViewFrame(view);
   glFinish();
   return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

/// Puts the view's camera on its orbit: the radius and height as the
/// fields' texts.
inline void setViewOrbit(DemoView &view, const char *radius, const char *height)
{
   view.setDataField(StringTable->insert("orbitRadius"), nullptr, radius);
   view.setDataField(StringTable->insert("orbitHeight"), nullptr, height);
}
