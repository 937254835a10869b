// GuiNoMouseCtrl: a plain container control that never takes the mouse. It
// draws as any control does (profile fill and border, then its children),
// but no point lies in it, so clicks, moves and the wheel go to whatever
// control is behind it; its children never get the mouse either.
#pragma once
#include "gui/core/guiControl.h"

class GuiNoMouseCtrl : public GuiControl
{
   DeclareConsoleClass(GuiNoMouseCtrl, GuiControl);

public:
   static void declareFields() { Parent::declareFields(); }

   bool pointInControl(const Point2I &) override { return false; }
};
