/*
 * Shows a running time by adding a stored millisecond offset to the platform's virtual clock.
 * Setting the time changes just that offset, so nothing has to tick between frames. Before a frame
 * the current whole second is compared with the one last painted, and a repaint is requested when
 * they differ.
 */
#include "game/hud/guiClockHud.h"

#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "platform/platformTime.h"

#include <cstdio>
#include <cstdlib>

ImplementConsoleClass(GuiClockHud);

// mShownSecond starts at -1, a value getTime cannot yield, so the first beforeRender requests a
// repaint.
GuiClockHud::GuiClockHud()
   : mShowFill(true), mShowFrame(true), mFillColor(0, 0, 0, 0.5f), mFrameColor(0, 1, 0, 1),
     mTextColor(0, 1, 0, 1), mTimeOffset(0), mShownSecond(-1)
{
}

void GuiClockHud::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("showFill", TypeBool, FieldOffset(mShowFill, GuiClockHud));
   addField("showFrame", TypeBool, FieldOffset(mShowFrame, GuiClockHud));
   addField("fillColor", TypeColorF, FieldOffset(mFillColor, GuiClockHud));
   addField("frameColor", TypeColorF, FieldOffset(mFrameColor, GuiClockHud));
   addField("textColor", TypeColorF, FieldOffset(mTextColor, GuiClockHud));
   endFieldGroup("Misc");
}

void GuiClockHud::setTime(F32 seconds)
{
   // With the virtual clock at 5000 ms, setTime(90) stores 85000; at 7000 ms getTime then gives 92
   // and the text reads 01:32.
   mTimeOffset = S32(F64(seconds) * 1000.0) - S32(Platform::getVirtualMilliseconds());
   invalidate();
}

F32 GuiClockHud::getTime() const
{
   // The unsigned sum wraps, so a negative offset subtracts: -3000 at 6000 ms gives 3000.
   const U32 milliseconds = Platform::getVirtualMilliseconds() + U32(mTimeOffset);
   return F32(milliseconds) / 1000.0f;
}

void GuiClockHud::formatTime(F32 seconds, char *buffer, U32 size)
{
   // For 3725 seconds, 3725 % 3600 leaves 125, which is 2 minutes, and 3725 % 60 is 5, giving
   // "02:05".
   const S32 whole = S32(seconds);
   std::snprintf(buffer, size, "%02d:%02d", (whole % 3600) / 60, whole % 60);
}

void GuiClockHud::beforeRender()
{
   const S32 second = S32(getTime());
   if (second != mShownSecond)
      invalidate();
}

void GuiClockHud::render(Point2I offset, const RectI &updateRect)
{
   if (mShowFill)
      dgl::FillRect(updateRect, mFillColor.toColorI());

   const F32 time = getTime();
   // Stored while painting, so beforeRender compares against the second really on screen.
   mShownSecond = S32(time);
   char text[16];
   formatTime(time, text, sizeof(text));
   if (mProfile && mProfile->mFont)
   {
      GFont *font = mProfile->mFont.operator->();
      const Point2I size(font->measure(text), font->getHeight());
      const Point2I at(offset.x + (mBounds.extent.x - size.x) / 2, offset.y + (mBounds.extent.y - size.y) / 2);
      dgl::SetBitmapTint(mTextColor);
      dgl::DrawString(font, at, text);
      dgl::ClearBitmapTint();
   }

   if (mShowFrame)
      dgl::DrawRect(updateRect, mFrameColor.toColorI());
}

ConsoleMethod(GuiClockHud, setTime, void, 3, 3, "(time in sec)Sets the current base time for the clock")
{
   object->setTime(F32(std::atof(argv[2])));
}

ConsoleMethod(GuiClockHud, getTime, F32, 2, 2, "()Returns current time in secs.")
{
   return object->getTime();
}
