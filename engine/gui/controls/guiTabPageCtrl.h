// GuiTabPageCtrl: one page of a tab book. Its text is the caption the book
// draws on the page's tab (the page itself draws no text); its children are
// the page's contents.
//
// Invariants a caller must know:
// - A new page's text is "TabPage".
// - Tab and Shift+Tab stay inside the page, wrapping at its ends.
// - Ctrl+Tab selects the next page of the book (by place in the book,
//   wrapping to the first) and gives it the focus it remembers.
// - Setting the text repaints the parent (the book), so the tab follows.
#pragma once
#include "gui/controls/guiTextCtrl.h"

class GuiTabPageCtrl : public GuiTextCtrl
{
   DeclareConsoleClass(GuiTabPageCtrl, GuiTextCtrl);

public:
   GuiTabPageCtrl();

   void render(Point2I offset, const RectI &updateRect) override;
   GuiControl *hitTest(const Point2I &point, S32 initialLayer = -1) override;
   void onMouseDown(const GuiEventInfo &event) override;
   bool onMouseDownEditor(const GuiEventInfo &event, Point2I offset) override;
   GuiControl *findPrevTabable(GuiControl *current, bool firstCall = true) override;
   GuiControl *findNextTabable(GuiControl *current, bool firstCall = true) override;
   bool onKeyDown(const GuiEventInfo &event) override;
   void setText(const char *text) override;

   /// The page's place among its parent's pages (the book's page order, or
   /// the sibling pages in child order); -1 without a parent.
   S32 getTabIndex() const;
};
