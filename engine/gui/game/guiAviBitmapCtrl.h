// GuiAviBitmapCtrl: an inert control that keeps a "done" field (true unless
// script changes it) and draws as a plain GuiControl; it plays nothing.
#pragma once
#include "gui/core/guiControl.h"

class GuiAviBitmapCtrl : public GuiControl
{
   DeclareConsoleClass(GuiAviBitmapCtrl, GuiControl);

public:
   GuiAviBitmapCtrl() : mDone(true) {}
   static void declareFields();

   bool mDone;
};
