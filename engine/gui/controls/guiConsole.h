// GuiConsole: the console's log on screen, one line per row, coloured by
// level (normal in fontColor, warnings in fontColorHL, errors in fontColorNA).
//
// The log is polled before each frame, never notified: when its line count
// differs from the rows, the control resizes to the log (the cell width only
// grows, to the widest new line) and, when its parent scroll control showed
// the bottom, scrolls so the newest line stays in view. The log buffer is
// locked only inside each read.
#pragma once
#include "gui/controls/guiArrayCtrl.h"

class GuiConsole : public GuiArrayCtrl
{
   DeclareConsoleClass(GuiConsole, GuiArrayCtrl);

public:
   GuiConsole();

   void beforeRender() override;
   void drawCell(Point2I cellOffset, Point2I cell, bool selected, bool mouseOver) override;

   /// The widest of the entries first..last in the font, plus 6; 0 for a
   /// range outside the log.
   S32 maxLineWidth(S32 first, S32 last);
};
