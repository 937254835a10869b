/*
 * Makes a text control act as one page of a tab book: it hands clicks to its contents, keeps the
 * Tab search among its own children and turns Ctrl+Tab into a step to the next sibling page. The
 * page order comes from one helper that asks a tab book for its list and otherwise collects the
 * page children of the parent, so getTabIndex and the key handler agree on places. The search for
 * tab stops and the focus change are static functions of GuiWindowCtrl.
 */
#include "gui/controls/guiTabPageCtrl.h"

#include "gui/containers/guiTabBookCtrl.h"
#include "gui/containers/guiWindowCtrl.h"
#include "console/simBase.h"
#include "gui/core/guiEditorLink.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

ImplementConsoleClass(GuiTabPageCtrl);

namespace
{
   // The pages among a control's children, in child order.
   Vector<GuiTabPageCtrl *> siblingPages(GuiControl *parent)
   {
      Vector<GuiTabPageCtrl *> pages;
      for (SimObject *object : *parent)
         if (GuiTabPageCtrl *page = dynamic_cast<GuiTabPageCtrl *>(object))
            pages.pushBack(page);
      return pages;
   }

   // The pages of the parent in their tab order.
   Vector<GuiTabPageCtrl *> orderedPages(GuiControl *parent)
   {
      if (GuiTabBookCtrl *book = dynamic_cast<GuiTabBookCtrl *>(parent))
         return book->getPages();
      return siblingPages(parent);
   }
}

GuiTabPageCtrl::GuiTabPageCtrl()
{
   mBounds.extent.set(100, 200);
   mInitialText = StringTable->insert("TabPage", true);
   // Copied straight into the display text, because setText does nothing without a profile.
   storeText(mInitialText);
   mActive = true;
}

void GuiTabPageCtrl::render(Point2I offset, const RectI &updateRect) { GuiControl::render(offset, updateRect); }

GuiControl *GuiTabPageCtrl::hitTest(const Point2I &point, S32 initialLayer)
{
   return GuiControl::hitTest(point, initialLayer);
}

void GuiTabPageCtrl::onMouseDown(const GuiEventInfo &event)
{
   invalidate();
   GuiControl *control = hitTest(toLocal(event.mousePoint), -1);
   // A hit on the page itself is not forwarded, as that would call this handler again without end.
   if (control && control != this)
      control->onMouseDown(event);
}

bool GuiTabPageCtrl::onMouseDownEditor(const GuiEventInfo &, Point2I)
{
   if (awakeGuiEditor)
      awakeGuiEditor->setSelection(this);
   return false;
}

GuiControl *GuiTabPageCtrl::findNextTabable(GuiControl *current, bool firstCall)
{
   if (!controlIsChild(current))
      return nullptr;
   // The result, null included, replaces the remembered first responder.
   mFirstResponder = GuiWindowCtrl::findTabStopWithin(this, current, firstCall, true);
   return mFirstResponder;
}

GuiControl *GuiTabPageCtrl::findPrevTabable(GuiControl *current, bool firstCall)
{
   if (!controlIsChild(current))
      return nullptr;
   mFirstResponder = GuiWindowCtrl::findTabStopWithin(this, current, firstCall, false);
   return mFirstResponder;
}

S32 GuiTabPageCtrl::getTabIndex() const
{
   GuiControl *parent = getParent();
   if (!parent)
      return -1;
   const Vector<GuiTabPageCtrl *> pages = orderedPages(parent);
   for (U32 i = 0; i < pages.size(); i++)
      if (pages[i] == this)
         return S32(i);
   return -1;
}

bool GuiTabPageCtrl::onKeyDown(const GuiEventInfo &event)
{
   const bool ctrl = (event.modifier & (ModifierLeftCtrl | ModifierRightCtrl)) != 0;
   GuiControl *parent = getParent();
   if (event.keyCode == KEY_TAB && ctrl && parent)
   {
      const Vector<GuiTabPageCtrl *> pages = orderedPages(parent);
      const S32 place = getTabIndex();
      // With one page or no place in the order, the key goes on to the base handler.
      if (place >= 0 && pages.size() > 1)
      {
         // Wraps to the first page: with three pages, place 2 gives (2 + 1) % 3 = 0.
         GuiTabPageCtrl *next = pages[(U32(place) + 1) % pages.size()];
         const SimObjectId nextId = next->getId();
         // The book's "onTabSelected" may delete the page.
         if (GuiTabBookCtrl *book = dynamic_cast<GuiTabBookCtrl *>(parent))
            book->selectPage(next);
         // The lookup by id proves that the page still exists; until then the pointer is only
         // compared.
         if (Sim::findObject(nextId) == next)
            GuiWindowCtrl::selectWindow(next);
         return true;
      }
   }
   return GuiControl::onKeyDown(event);
}

void GuiTabPageCtrl::setText(const char *text)
{
   Parent::setText(text);
   if (GuiControl *parent = getParent())
      parent->invalidate();
}
