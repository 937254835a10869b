/*
 * Ties a video texture to the control's life: waking loads the file if no video is ready, render
 * draws the current frame or the background, and sleeping stops playback only when stopOnSleep is
 * set. These paths share mDone, which setFile clears and stop sets.
 */
#include "gui/shiny/guiTheoraCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"

ImplementConsoleClass(GuiTheoraCtrl);

GuiTheoraCtrl::GuiTheoraCtrl()
   : mTheoraFile(StringTable->insert("")), mStopOnSleep(false), mDone(false), mBackgroundColor(0, 0, 0, 255)
{
}

GuiTheoraCtrl::~GuiTheoraCtrl()
{
   mVideo.release(false);
}

void GuiTheoraCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Playback");
   addField("theoraFile", TypeFilename, FieldOffset(mTheoraFile, GuiTheoraCtrl));
   addField("done", TypeBool, FieldOffset(mDone, GuiTheoraCtrl));
   addField("stopOnSleep", TypeBool, FieldOffset(mStopOnSleep, GuiTheoraCtrl));
   addField("backgroundColor", TypeColorI, FieldOffset(mBackgroundColor, GuiTheoraCtrl));
   endFieldGroup("Playback");
}

bool GuiTheoraCtrl::setFile(const char *path)
{
   mDone = false;
   // Returns before the video is touched, so one already loaded stays as it is.
   if (!path || !*path)
      return false;
   return mVideo.setFile(path, true, false);
}

void GuiTheoraCtrl::stop()
{
   mVideo.stop();
   mDone = true;
}

bool GuiTheoraCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // A video that is still ready is kept, and mDone then keeps its value across the wake.
   if (!mVideo.isReady())
      setFile(mTheoraFile);
   return true;
}

void GuiTheoraCtrl::onSleep()
{
   Parent::onSleep();
   if (mStopOnSleep)
      stop();
}

void GuiTheoraCtrl::inspectPostApply()
{
   // The order matters: stop sets mDone and setFile clears it again, so done reads false after an
   // edit, even with an empty file name.
   stop();
   setFile(mTheoraFile);
}

void GuiTheoraCtrl::render(Point2I offset, const RectI &updateRect)
{
   const RectI rect(offset, mBounds.extent);
   if (mVideo.isReady() && mVideo.isPlaying())
   {
      // A playing film wants every frame.
      if (GuiCanvas *canvas = getRootCanvas())
         canvas->requestFrame();
      mVideo.refreshTexture();
      dgl::ClearBitmapTint();
      dgl::DrawBitmapStretched(mVideo.getTexture(), rect);
   }
   else
   {
      // With no video ready, for example when no file was named, mDone is left alone.
      if (mVideo.isReady())
         mDone = true;
      dgl::FillRect(rect, mBackgroundColor);
   }
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiTheoraCtrl, setFile, void, 3, 3, "(string filename) Set an Ogg Theora file to play.")
{
   object->setFile(argv[2]);
}

ConsoleMethod(GuiTheoraCtrl, stop, void, 2, 2, "() Stop playback.")
{
   object->stop();
}

ConsoleMethod(GuiTheoraCtrl, getCurrentTime, F32, 2, 2, "() Return the time elapsed in playback, in seconds.")
{
   return F32(object->getVideo().playbackTime());
}
