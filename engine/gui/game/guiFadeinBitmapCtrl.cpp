/*
 * Draws the bitmap and then a black rectangle over it whose alpha depends on the milliseconds
 * since the last wake. Waking restarts the sequence, each frame invalidates the control again, and
 * drawing is also what sets the done flag.
 */
#include "gui/game/guiFadeinBitmapCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "platform/platformTime.h"

ImplementConsoleClass(GuiFadeinBitmapCtrl);

GuiFadeinBitmapCtrl::Clock GuiFadeinBitmapCtrl::smClock = nullptr;

GuiFadeinBitmapCtrl::GuiFadeinBitmapCtrl()
   : wakeTime(0), mDone(false), mFadeinTime(1000), mWaitTime(2000), mFadeoutTime(1000)
{
}

void GuiFadeinBitmapCtrl::declareFields()
{
   Parent::declareFields();
   addField("fadeinTime", TypeS32, FieldOffset(mFadeinTime, GuiFadeinBitmapCtrl));
   addField("waitTime", TypeS32, FieldOffset(mWaitTime, GuiFadeinBitmapCtrl));
   addField("fadeoutTime", TypeS32, FieldOffset(mFadeoutTime, GuiFadeinBitmapCtrl));
   addField("done", TypeBool, FieldOffset(mDone, GuiFadeinBitmapCtrl));
}

U32 GuiFadeinBitmapCtrl::now() { return smClock ? smClock() : Platform::getRealMilliseconds(); }

bool GuiFadeinBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   wakeTime = now();
   mDone = false;
   return true;
}

void GuiFadeinBitmapCtrl::beforeRender()
{
   Parent::beforeRender();
   invalidate();
}

void GuiFadeinBitmapCtrl::onMouseDown(const GuiEventInfo &)
{
   Con::callMethod(this, 1, "click");
}

bool GuiFadeinBitmapCtrl::onKeyDown(const GuiEventInfo &)
{
   Con::callMethod(this, 1, "click");
   return true;
}

// With times of 1000, 2000 and 1000, t = 250 gives 191, t = 2000 gives 0, t = 3500 gives 127, and
// t = 4000 sets done and gives 255. A zero fade time leaves its range empty, so neither division
// meets a zero. done is set here but not cleared; onWake does that.
U8 GuiFadeinBitmapCtrl::overlayAlpha(U32 t, U32 fadein, U32 wait, U32 fadeout, bool &done)
{
   // 64-bit sums: times near the top of the range must not wrap.
   const U64 fadeinEnd = fadein, waitEnd = fadeinEnd + wait, fadeoutEnd = waitEnd + fadeout;
   if (t < fadeinEnd)
      return U8(255.0 - F64(t) / F64(fadein) * 255.0);
   if (t < waitEnd)
      return 0;
   if (t < fadeoutEnd)
      return U8((U64(t) - waitEnd) * 255 / fadeout);
   done = true;
   return fadeout != 0 ? 255 : 0;
}

void GuiFadeinBitmapCtrl::render(Point2I offset, const RectI &updateRect)
{
   Parent::render(offset, updateRect);
   // The unsigned difference stays right when the clock wraps: a wake at 4294967000 and a current
   // time of 704 give 1000.
   const U8 alpha =
      overlayAlpha(now() - wakeTime, U32(mFadeinTime), U32(mWaitTime), U32(mFadeoutTime), mDone);
   dgl::FillRectCorners(offset, Point2I(offset.x + mBounds.extent.x, offset.y + mBounds.extent.y),
                        ColorI(0, 0, 0, alpha));
}
