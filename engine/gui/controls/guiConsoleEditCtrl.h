// GuiConsoleEditCtrl: the console's input line. A text editor whose Tab and
// Shift-Tab complete the script word before the cursor (in opposite
// directions through the candidates) and whose Page Up and Page Down go to
// the first scroll control among its parent's descendants (the log beside
// it), found once and remembered. Every key is consumed.
#pragma once
#include "gui/controls/guiTextEditCtrl.h"

class GuiScrollCtrl;

class GuiConsoleEditCtrl : public GuiTextEditCtrl
{
   DeclareConsoleClass(GuiConsoleEditCtrl, GuiTextEditCtrl);

public:
   enum
   {
      CompletionBytes = 1024,
   };

   GuiConsoleEditCtrl();
   static void declareFields();

   bool onKeyDown(const GuiEventInfo &event) override;

private:
   void tabComplete(bool backward);
   GuiScrollCtrl *findSiblingScroller();

   bool mUseSiblingScroller;
   SimObjectRef<GuiScrollCtrl> mSiblingScroller;
};
