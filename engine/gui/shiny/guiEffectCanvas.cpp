/*
 * Adds a window-size watch to the canvas. renderFrame draws through the parent, compares the
 * window's size with the last one taken and, on a change, has onScreenResize place the dynamic
 * texture and refill the vector field before the buffers are swapped. createEffectCanvas makes the
 * window first, then registers the object, and sets Canvas last.
 */
#include "gui/shiny/guiEffectCanvas.h"

#include "console/console.h"
#include "console/simBase.h"
#include "dgl/textureManager.h"
#include "platform/platformProcess.h"
#include "platform/platformWindow.h"

ImplementConsoleClass(GuiEffectCanvas);

GuiEffectCanvas::GuiEffectCanvas()
   : mVectorField(new VectorField(Point2I(16, 12), 1.0f, 1.0f, VectorField::FlipNone, nullptr)),
     mBlendColor(1.0f, 0.0f, 0.0f, 1.0f), mLastWindowSize(mBounds.extent), mResizeCount(0)
{
}

GuiEffectCanvas::~GuiEffectCanvas() { delete mVectorField; }

void GuiEffectCanvas::shiftU(S32, S32, const VectorField *, F32, F32, Point2F &out) { out.x += 0.01f; }

void GuiEffectCanvas::renderFrame(bool preRenderOnly, bool)
{
   // The parent is told not to swap whatever the caller asked, since the swap below runs on each
   // call.
   Parent::renderFrame(preRenderOnly, false);
   S32 width = 0, height = 0;
   Platform::getWindowSize(width, height);
   // A size of 0 x 0 leaves mLastWindowSize alone, so going from 800 x 600 to 0 x 0 and back
   // counts as no change.
   if (width > 0 && height > 0 && (width != mLastWindowSize.x || height != mLastWindowSize.y))
   {
      onScreenResize();
      mLastWindowSize.set(width, height);
   }
   swapBuffers();
}

void GuiEffectCanvas::onScreenResize()
{
   mResizeCount++;
   mDynamicTexture.setScreenRect(RectI(mBounds.point, mBounds.extent));
   mVectorField->fill(mDynamicTexture.getWidthShare(), mDynamicTexture.getHeightShare(), VectorField::FlipNone,
                      shiftU);
}

ConsoleFunction(createEffectCanvas, bool, 2, 2,
                "(string windowTitle)Create the game window/canvas, with the specified window title.")
{
   if (Canvas)
   {
      // A second canvas would own the same window: refused, not fatal.
      Con::printError("createEffectCanvas: canvas has already been instantiated");
      return false;
   }
   if (!claimGameWindow())
      return false;
   Platform::initWindow(800, 600, argv[1]);
   // As for "createCanvas": textures made before the window go to it now.
   TextureManager::flush();
   GuiEffectCanvas *canvas = new GuiEffectCanvas;
   if (!canvas->registerObjectWithName("Canvas"))
   {
      delete canvas;
      return false;
   }
   Sim::getRootGroup()->addObject(canvas);
   Canvas = canvas;
   return true;
}
