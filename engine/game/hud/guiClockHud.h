// GuiClockHud: minutes and seconds ("mm:ss", hours dropped) of the virtual
// clock plus an offset that script sets, centred in the control over an
// optional fill and inside an optional frame. Unlike the other HUDs it
// needs no connection.
//
// The control repaints itself when the second it shows changes.
#pragma once
#include "gui/core/guiControl.h"
#include "math/mathColor.h"

class GuiClockHud : public GuiControl
{
   DeclareConsoleClass(GuiClockHud, GuiControl);

public:
   GuiClockHud();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   void beforeRender() override;

   /// The clock reads seconds (truncated to whole milliseconds) from now.
   void setTime(F32 seconds);
   /// Seconds on the clock: the virtual clock plus the offset, as an
   /// unsigned 32-bit count of milliseconds.
   F32 getTime() const;
   /// "mm:ss" of a time in seconds; buffer holds at least 16 bytes.
   static void formatTime(F32 seconds, char *buffer, U32 size);

protected:
   bool mShowFill;
   bool mShowFrame;
   ColorF mFillColor;
   ColorF mFrameColor;
   ColorF mTextColor;
   S32 mTimeOffset;

private:
   S32 mShownSecond;
};
