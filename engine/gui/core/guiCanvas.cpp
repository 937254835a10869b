#include "gui/core/guiCanvas.h"
#include "console/console.h"
#include "platform/platformAssert.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"

#include <memory>

GuiCanvas *Canvas = nullptr;

namespace
{
   /// The canvas that script made; it lives until the process ends.
   std::unique_ptr<GuiCanvas> scriptCanvas;
}

GuiCanvas::GuiCanvas()
{
}

GuiCanvas::~GuiCanvas()
{
   if (Canvas == this)
      Canvas = nullptr;
}

void GuiCanvas::renderFrame(bool preRenderOnly, bool bufferSwap)
{
   // Until controls draw on it, a frame is the canvas's background.
   if (preRenderOnly || !Video::getCurrentDevice())
      return;
   glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
   glClear(GL_COLOR_BUFFER_BIT);
   if (bufferSwap)
      Video::swapBuffers();
}

bool GuiCanvas::processInputEvent(const InputEvent *)
{
   return false;
}

void GuiCanvas::processMouseMoveEvent(const MouseMoveEvent *)
{
}

void GuiCanvas::resetUpdateRegions()
{
}

ConsoleFunction(createCanvas, bool, 2, 2, "(string windowTitle)Create the game window/canvas, with the specified window title.")
{
   AssertFatal(!Canvas, "CreateCanvas: canvas has already been instantiated");
   if (Canvas)
      return false;
   // One copy of the game per display session.
   if (!Platform::checkOtherInstances("CrelixTest"))
      return false;
   Platform::initWindow(800, 600, argv[1]);
   if (!Video::getResolutionList())
      return false;
   scriptCanvas.reset(new GuiCanvas);
   Canvas = scriptCanvas.get();
   return true;
}
