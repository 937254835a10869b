// GuiFadeinBitmapCtrl: a splash screen. From each wake its bitmap emerges
// from black over "fadeinTime" milliseconds, stays "waitTime", sinks back to
// black over "fadeoutTime" and stays black ("done" then reads true); with a
// fadeout time of 0 the picture stays. Any key or click raises the script
// callback "click"; nothing reports the end, script polls "done".
//
// Invariants a caller must know:
// - The control redraws itself every frame while awake.
// - Times are compared as unsigned 32-bit milliseconds of the clock below
//   (the platform's real clock unless a test sets another).
#pragma once
#include "gui/controls/guiBitmapCtrl.h"

class GuiFadeinBitmapCtrl : public GuiBitmapCtrl
{
   DeclareConsoleClass(GuiFadeinBitmapCtrl, GuiBitmapCtrl);

public:
   typedef U32 (*Clock)();

   GuiFadeinBitmapCtrl();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void beforeRender() override;
   void onMouseDown(const GuiEventInfo &event) override;
   bool onKeyDown(const GuiEventInfo &event) override;

   /// The black overlay's alpha t milliseconds after the wake; done becomes
   /// true once the whole sequence has run.
   static U8 overlayAlpha(U32 t, U32 fadein, U32 wait, U32 fadeout, bool &done);

   /// The millisecond clock (null: the platform's real clock).
   static void setClock(Clock clock) { smClock = clock; }

   U32 wakeTime;
   bool mDone;
   S32 mFadeinTime;
   S32 mWaitTime;
   S32 mFadeoutTime;

private:
   static U32 now();
   static Clock smClock;
};
