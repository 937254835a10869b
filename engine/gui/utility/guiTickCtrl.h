// GuiTickCtrl: a control that is also a tickable, so that a subclass can
// animate on the fixed 32 ms ticks of real time, independent of the frame
// rate. Its own tick operations do nothing; subclasses override them.
// Script turns ticking on and off with setProcessTicks.
//
// Invariants a caller must know:
// - Ticks are off until script (or a subclass) turns them on.
// - The tickable part is shared: a class derived from this and from another
//   tickable has one.
#pragma once
#include "core/iTickable.h"
#include "gui/core/guiControl.h"

class GuiTickCtrl : public GuiControl, public virtual ITickable
{
   DeclareConsoleClass(GuiTickCtrl, GuiControl);

public:
   GuiTickCtrl() {}
   static void declareFields() { Parent::declareFields(); }

   void interpolateTick(F32) override {}
   void processTick() override {}
   void advanceTime(F32) override {}
};
