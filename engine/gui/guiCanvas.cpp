/*
 * Holds the global Canvas pointer and the console function that makes the window and its canvas;
 * the frame and input methods here do nothing, and input is reported as not handled. createCanvas
 * runs its checks, then makes the window, and sets Canvas last, so a call that returns false
 * leaves Canvas as it was.
 */
#include "gui/guiCanvas.h"
#include "console/console.h"
#include "platform/platformAssert.h"
#include "platform/platformProcess.h"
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
   // Destroying a canvas that is not the current one leaves the global alone.
   if (Canvas == this)
      Canvas = nullptr;
}

void GuiCanvas::renderFrame(bool, bool)
{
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
   if (!Platform::getMainWindow())
      return false;
   scriptCanvas.reset(new GuiCanvas);
   Canvas = scriptCanvas.get();
   return true;
}
