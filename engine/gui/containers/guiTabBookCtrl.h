// GuiTabBookCtrl: a container of GuiTabPageCtrl pages with a strip of tabs
// along one side. Tabs take their captions from the pages' text and wrap
// into rows (tabs on top or bottom) or columns (left or right); every full
// row is stretched to the book's width. A click on a tab shows its page,
// hides the others and calls script "onTabSelected" with the page's text.
//
// Invariants a caller must know:
// - Every child is a page held at the page rectangle: any other control
//   added to the book moves into the active page (or, without one, to the
//   book's parent, or to "GuiGroup" without a parent), with a warning.
// - Exactly the active page is visible once something selected it; adding
//   a page selects it. Removing the active page makes the first remaining
//   page active, unshown until something selects it.
// - A row holds at least its first tab, however wide; balancing a row
//   spreads the spare width over that row's tabs of the current layout only.
// - Layout follows every change of size, of the page set and of the tab
//   fields (the fields at the next frame).
// - "onTabSelected" may delete pages; the book touches no page after it.
#pragma once
#include "core/tVector.h"
#include "gui/core/guiControl.h"

class GuiTabPageCtrl;

class GuiTabBookCtrl : public GuiControl
{
   DeclareConsoleClass(GuiTabBookCtrl, GuiControl);

public:
   enum TabPosition
   {
      AlignTop = 0,
      AlignBottom = 1,
      AlignLeft = 2,
      AlignRight = 3,
   };
   /// Bitmap-array groups of three rectangles: tabs on top or bottom, then
   /// tabs on the left or right; and the first of the background's nine.
   enum
   {
      TabImagesMinimum = 20,
      BackgroundImage = 19,
      StateActive = 1,
      StateNormal = 2,
      StateHover = 3,
      SideStates = 3,
   };

   struct TabHeaderInfo
   {
      GuiTabPageCtrl *page;
      S32 row;
      S32 column;
      RectI tabRect;
   };

   GuiTabBookCtrl();
   static void declareFields();

   void removeObject(SimObject *object) override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void onChildResized(GuiControl *child) override;
   void render(Point2I offset, const RectI &updateRect) override;
   void invalidate() override;
   bool onWake() override;
   void beforeRender() override;
   void onChildRemoved(GuiControl *child) override;
   void onChildAdded(GuiControl *child) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;
   bool onMouseDownEditor(const GuiEventInfo &event, Point2I offset) override;

   /// A new page with profile "GuiTabPageProfile", added (and so selected).
   void addPage();
   /// Shows that page, hides every other and calls "onTabSelected"; a page
   /// that is not in the book leaves every page hidden.
   void selectPage(GuiTabPageCtrl *page);
   /// The page at that place; others do nothing.
   void selectPage(S32 index);
   /// Lays the tabs out and sets the tab strip and page rectangles.
   void calculatePageTabs();

   Vector<GuiTabPageCtrl *> getPages() const;
   const Vector<TabHeaderInfo> &getTabs() const { return mPages; }
   GuiTabPageCtrl *getActivePage() const { return mActivePage; }
   GuiTabPageCtrl *getHoverPage() const { return mHoverPage; }
   const RectI &getPageRect() const { return mPageRect; }
   const RectI &getTabRect() const { return mTabRect; }

protected:
   /// The width of the page's caption in the profile's font (the default tab
   /// width without text or font), margins not included.
   virtual S32 getTabWidth(GuiTabPageCtrl *page) const;
   /// Spreads the spare width (height) over entries first .. end - 1.
   void balanceRow(U32 first, U32 end, S64 rowLength);
   void balanceColumn(U32 first, U32 end, S64 columnLength);
   GuiTabPageCtrl *findHitTab(const Point2I &point) const;
   void forgetPage(GuiControl *child);
   void layOutPages();
   void renderBackground(const RectI &bounds);
   void renderTab(const RectI &bounds, const TabHeaderInfo &tab);
   void renderTabText(const RectI &bounds, GuiTabPageCtrl *page);

   RectI mPageRect;
   RectI mTabRect;
   Vector<TabHeaderInfo> mPages;
   GuiTabPageCtrl *mActivePage;
   GuiTabPageCtrl *mHoverPage;
   S32 mMinTabWidth;
   S32 mTabPosition;
   S32 mLastTabPosition;
   S32 mTabHeight;
   S32 mLastTabHeight;
   S32 mDefaultTabWidth;
   S32 mLastDefaultTabWidth;
   S32 mTabMargin;
   bool mUsesBitmapArray;
};
