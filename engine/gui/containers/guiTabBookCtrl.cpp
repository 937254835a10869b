/*
 * Arranges caption tabs in lines along one edge of the control and gives the rest of its area to
 * the pages. Adding, removing, resizing and waking all lead to calculatePageTabs, which fills the
 * rectangles in mPages together with mTabRect and mPageRect; hit testing and drawing then just
 * read them. These rectangles are in the book's own coordinates, so mouse points pass through
 * toLocal first and drawing adds the offset. mActivePage and mHoverPage refer to pages listed in
 * mPages, and forgetPage drops them when their page goes. Selecting a page ends in a script call
 * that may delete pages, so code after it must not rely on the page it passed in.
 */
#include "gui/containers/guiTabBookCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "dgl/dgl.h"
#include "gui/controls/guiTabPageCtrl.h"
#include "gui/core/guiControlRender.h"
#include "gui/core/guiEditorLink.h"
#include "math/mathBits.h"
#include "platform/platformString.h"

#include <cstdio>

// The profile's bitmap array, when it holds at least 20 rectangles:
//
//   index     image (left end, middle, right end of a tab)
//   0-2       active tab, tabs on top or bottom
//   3-5       normal tab
//   6-8       tab under the pointer
//   9-17      the same three for tabs on the left or right
//   19-27     nine-piece background (drawn only when all nine exist)

ImplementConsoleClass(GuiTabBookCtrl);

namespace
{
   // Each entry pairs a value with its name, so the order here need not follow the enum. The count
   // given to the table below must match the number of entries.
   const EnumTable::Enums TabPositionEntries[] = {
      {GuiTabBookCtrl::AlignTop, "Top"},
      {GuiTabBookCtrl::AlignLeft, "Left"},
      {GuiTabBookCtrl::AlignBottom, "Bottom"},
      {GuiTabBookCtrl::AlignRight, "Right"},
   };
   const EnumTable TabPositionTable(4, TabPositionEntries);
}

// The mLast... copies start equal to their fields, so beforeRender sees a difference only once a
// field has been changed.
GuiTabBookCtrl::GuiTabBookCtrl()
   : mPageRect(0, 0, 0, 0), mTabRect(0, 0, 0, 0), mActivePage(nullptr), mHoverPage(nullptr), mMinTabWidth(64),
     mTabPosition(AlignTop), mLastTabPosition(AlignTop), mTabHeight(24), mLastTabHeight(24), mDefaultTabWidth(0),
     mLastDefaultTabWidth(0), mTabMargin(7), mUsesBitmapArray(false)
{
   mBounds.extent.set(400, 300);
}

void GuiTabBookCtrl::declareFields()
{
   Parent::declareFields();
   // The field keeps the address of the table, which therefore needs static lifetime.
   addFieldArray("TabPosition", TypeEnum, FieldOffset(mTabPosition, GuiTabBookCtrl), 1, &TabPositionTable);
   addField("TabHeight", TypeS32, FieldOffset(mTabHeight, GuiTabBookCtrl));
   addField("TabMargin", TypeS32, FieldOffset(mTabMargin, GuiTabBookCtrl));
   addField("MinTabWidth", TypeS32, FieldOffset(mMinTabWidth, GuiTabBookCtrl));
}

// Returns a copy, so a caller can loop over it even if mPages changes meanwhile. The copy does not
// keep the pages alive.
Vector<GuiTabPageCtrl *> GuiTabBookCtrl::getPages() const
{
   Vector<GuiTabPageCtrl *> pages;
   for (const TabHeaderInfo &tab : mPages)
      pages.pushBack(tab.page);
   return pages;
}

//------------------------------------------------------------------------------
// Pages coming and going

void GuiTabBookCtrl::onChildAdded(GuiControl *child)
{
   if (GuiTabPageCtrl *page = dynamic_cast<GuiTabPageCtrl *>(child))
   {
      TabHeaderInfo tab;
      tab.page = page;
      tab.row = -1;
      tab.column = -1;
      tab.tabRect = RectI(0, 0, 0, 0);
      mPages.pushBack(tab);
      // The tabs come first because the new one may open another line, which shrinks mPageRect;
      // the page is then sized from the fresh rectangle. Selecting comes last because its script
      // callback may delete the page.
      calculatePageTabs();
      page->resize(mPageRect.point, mPageRect.extent);
      selectPage(page);
      return;
   }

   Con::printWarning("GuiTabBookCtrl::onChildAdded - attempting to add NON GuiTabPageCtrl as child page");
   // The control must leave the book before it gets a new owner. This runs forgetPage too, which
   // finds no entry for it and so skips the layout.
   removeObject(child);
   if (mActivePage)
   {
      mActivePage->addObject(child);
      return;
   }
   Con::printWarning("GuiTabBookCtrl::onChildAdded - unable to find active page to reassign ownership of new child "
                     "control to, placing on parent");
   if (GuiControl *parent = getParent())
      parent->addObject(child);
   else if (Sim::gGuiGroup)
      Sim::gGuiGroup->addObject(child);
}

void GuiTabBookCtrl::removeObject(SimObject *object)
{
   // forgetPage may run twice for one removal, here and through onChildRemoved. The second run
   // finds no entry and changes nothing.
   Parent::removeObject(object);
   if (GuiControl *child = dynamic_cast<GuiControl *>(object))
      forgetPage(child);
}

void GuiTabBookCtrl::onChildRemoved(GuiControl *child) { forgetPage(child); }

// Drops the entry of a child and any pointer to it. With pages A, B and C and B active, removing B
// makes A the active page, but neither its visibility nor script is touched here.
void GuiTabBookCtrl::forgetPage(GuiControl *child)
{
   bool found = false;
   for (U32 i = 0; i < mPages.size(); i++)
      if (mPages[i].page == child)
      {
         if (mActivePage == child)
            mActivePage = nullptr;
         mPages.erase(i);
         found = true;
         break;
      }
   if (mHoverPage == child)
      mHoverPage = nullptr;
   if (mPages.empty())
      mActivePage = nullptr;
   else if (!mActivePage)
      mActivePage = mPages[0].page;
   // With no page left the layout returns at once, and the rectangles keep their last values.
   if (found)
      calculatePageTabs();
}

void GuiTabBookCtrl::addPage()
{
   GuiTabPageCtrl *page = new GuiTabPageCtrl;
   page->setDataField(StringTable->insert("profile"), nullptr, "GuiTabPageProfile");
   // The page is not registered yet: its id in the name is 0.
   char name[64];
   std::snprintf(name, sizeof(name), "TabBookPage%d_%d", S32(getId()), 0);
   // A page that fails to register has no owner yet, so it is deleted here. After addObject it
   // belongs to the book like any other child.
   if (!page->registerObjectWithName(name))
   {
      delete page;
      return;
   }
   addObject(page);
}

void GuiTabBookCtrl::selectPage(GuiTabPageCtrl *page)
{
   // The callback comes last, once every page has its visibility: script
   // may delete pages in it.
   bool found = false;
   for (const TabHeaderInfo &tab : mPages)
   {
      const bool match = tab.page == page;
      tab.page->setVisible(match);
      found = found || match;
   }
   // A page outside the book has hidden all the others by now, but mActivePage stays as it was and
   // script is not called.
   if (!found)
      return;
   // Set before the callback, so that script asking for the active page already gets the new one.
   mActivePage = page;
   Con::callMethod(this, 2, "onTabSelected", page->getText());
}

void GuiTabBookCtrl::selectPage(S32 index)
{
   // The sign is tested before the cast, since a negative index would turn into a huge unsigned
   // one.
   if (index >= 0 && U32(index) < mPages.size())
      selectPage(mPages[U32(index)].page);
}

//------------------------------------------------------------------------------
// Layout

S32 GuiTabBookCtrl::getTabWidth(GuiTabPageCtrl *page) const
{
   const char *text = page->getText();
   // Before the font exists this returns the default width, 0 unless changed. With the default
   // margin of 7 that makes a length of 14, which calculatePageTabs raises to the minimum of 64.
   if (!text || !*text || !mProfile || !mProfile->mFont)
      return mDefaultTabWidth;
   return mProfile->mFont->measure(text);
}

// Places tabs one after another and starts a new line when the next would pass the edge. With
// width 400, margin 7 and four captions of 100 pixels, each tab is 114 long: three take 342, the
// fourth would reach 456 and wraps. Two lines of 24 make a strip of 48, which leaves a page
// rectangle 252 high in a book of 300.
void GuiTabBookCtrl::calculatePageTabs()
{
   if (mPages.empty() || mTabHeight <= 0)
      return;
   const bool horizontal = mTabPosition == AlignTop || mTabPosition == AlignBottom;
   if (!horizontal && mTabPosition != AlignLeft && mTabPosition != AlignRight)
      return;

   // Sums are taken in 64 bits: script may set any sizes and margins.
   const S64 width = mBounds.extent.x, height = mBounds.extent.y, tabHeight = mTabHeight;
   const S64 room = horizontal ? width : height;
   S64 line = 0, along = 0;
   U32 lineStart = 0;
   for (U32 i = 0; i < mPages.size(); i++)
   {
      TabHeaderInfo &tab = mPages[i];
      S64 length = S64(getTabWidth(tab.page)) + 2 * S64(mTabMargin);
      if (length < mMinTabWidth)
         length = mMinTabWidth;
      // A line always takes its first tab, however long.
      if (i > lineStart && along + length > room)
      {
         if (horizontal)
            balanceRow(lineStart, i, along);
         else
            balanceColumn(lineStart, i, along);
         line++;
         along = 0;
         lineStart = i;
      }
      const S32 lineAt = clampToS32(line * tabHeight), alongAt = clampToS32(along), size = clampToS32(length);
      switch (mTabPosition)
      {
      case AlignTop:
         tab.tabRect = RectI(alongAt, lineAt, size, mTabHeight);
         break;
      case AlignBottom:
         tab.tabRect = RectI(alongAt, clampToS32(height - (line + 1) * tabHeight), size, mTabHeight);
         break;
      case AlignLeft:
         tab.tabRect = RectI(lineAt, alongAt, mTabHeight, size);
         break;
      default:
         tab.tabRect = RectI(clampToS32(width - (line + 1) * tabHeight), alongAt, mTabHeight, size);
         break;
      }
      // The direction not in use is marked with -1.
      tab.row = horizontal ? S32(line) : -1;
      tab.column = horizontal ? -1 : S32(line);
      along += length;
   }

   const S64 strip64 = (line + 1) * tabHeight;
   const S32 strip = clampToS32(strip64), w = S32(width), h = S32(height);
   switch (mTabPosition)
   {
   case AlignTop:
      mTabRect = RectI(0, 0, w, strip);
      mPageRect = RectI(0, strip, w, clampToS32(height - strip64));
      break;
   case AlignBottom:
      mTabRect = RectI(0, clampToS32(height - strip64), w, strip);
      mPageRect = RectI(0, 0, w, clampToS32(height - strip64));
      break;
   case AlignLeft:
      mTabRect = RectI(0, 0, strip, h);
      mPageRect = RectI(strip, 0, clampToS32(width - strip64), h);
      break;
   default:
      mTabRect = RectI(clampToS32(width - strip64), 0, strip, h);
      mPageRect = RectI(0, 0, clampToS32(width - strip64), h);
      break;
   }
}

// Widens each tab by an equal share of the spare width and shifts it by the growth of those before
// it. Three tabs of 114 in a width of 400 leave 58, so each grows by 19: they start at 0, 133 and
// 266, and the one pixel lost in the division stays free at the end.
void GuiTabBookCtrl::balanceRow(U32 first, U32 end, S64 rowLength)
{
   const S64 count = S64(end - first);
   const S64 growth = count > 0 ? (S64(mBounds.extent.x) - rowLength) / count : 0;
   // A single tab longer than the row gives a negative growth and keeps its length.
   if (growth <= 0)
      return;
   for (U32 i = first; i < end; i++)
   {
      RectI &rect = mPages[i].tabRect;
      rect.point.x = clampToS32(rect.point.x + growth * S64(i - first));
      rect.extent.x = clampToS32(rect.extent.x + growth);
   }
}

// The same sharing along y. Two tabs of 114 in a height of 300 leave 72, so they become 150 high
// and start at 0 and 150.
void GuiTabBookCtrl::balanceColumn(U32 first, U32 end, S64 columnLength)
{
   const S64 count = S64(end - first);
   const S64 growth = count > 0 ? (S64(mBounds.extent.y) - columnLength) / count : 0;
   if (growth <= 0)
      return;
   for (U32 i = first; i < end; i++)
   {
      RectI &rect = mPages[i].tabRect;
      rect.point.y = clampToS32(rect.point.y + growth * S64(i - first));
      rect.extent.y = clampToS32(rect.extent.y + growth);
   }
}

void GuiTabBookCtrl::layOutPages()
{
   // Must precede the loop, which hands out the mPageRect computed here.
   calculatePageTabs();
   // Every child is a page; resizing them calls no script.
   for (GuiTabPageCtrl *page : getPages())
      page->resize(mPageRect.point, mPageRect.extent);
}

void GuiTabBookCtrl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   // The base class sets mBounds, which the layout reads.
   Parent::resize(newPosition, newExtent);
   layOutPages();
}

// A page cannot keep a size of its own: it is put back to the page rectangle.
void GuiTabBookCtrl::onChildResized(GuiControl *child) { child->resize(mPageRect.point, mPageRect.extent); }

void GuiTabBookCtrl::invalidate()
{
   Parent::invalidate();
   calculatePageTabs();
}

bool GuiTabBookCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mUsesBitmapArray = mProfile->constructBitmapArray() > 0;
   // The captions are measured in the font, which exists only from now on.
   layOutPages();
   return true;
}

// Fields exposed to script are written straight into the members, so a change is noticed by
// comparing them with the values of the last layout. The copies are updated first, then a resize
// to the same bounds redoes tabs and pages.
void GuiTabBookCtrl::beforeRender()
{
   if (mTabPosition == mLastTabPosition && mTabHeight == mLastTabHeight && mDefaultTabWidth == mLastDefaultTabWidth)
      return;
   mLastTabPosition = mTabPosition;
   mLastTabHeight = mTabHeight;
   mLastDefaultTabWidth = mDefaultTabWidth;
   resize(mBounds.point, mBounds.extent);
}

//------------------------------------------------------------------------------
// Mouse

GuiTabPageCtrl *GuiTabBookCtrl::findHitTab(const Point2I &point) const
{
   // In these cases calculatePageTabs returns early and may leave old rectangles behind, so none
   // of them may be matched.
   if (mPages.empty() || mTabHeight <= 0)
      return nullptr;
   for (const TabHeaderInfo &tab : mPages)
      if (tab.tabRect.pointInRect(point))
         return tab.page;
   return nullptr;
}

void GuiTabBookCtrl::onMouseDown(const GuiEventInfo &event)
{
   const Point2I local = toLocal(event.mousePoint);
   if (!mTabRect.pointInRect(local))
      return;
   if (GuiTabPageCtrl *page = findHitTab(local))
      selectPage(page);
}

void GuiTabBookCtrl::onMouseMove(const GuiEventInfo &event)
{
   const Point2I local = toLocal(event.mousePoint);
   if (mTabRect.pointInRect(local))
   {
      // Free space in the strip gives null, which takes the highlight off. The strip is redrawn
      // only when the hovered tab changes, not on each move.
      GuiTabPageCtrl *hover = findHitTab(local);
      if (hover != mHoverPage)
         setUpdateRegion(mTabRect.point, mTabRect.extent);
      mHoverPage = hover;
   }
   Parent::onMouseMove(event);
}

void GuiTabBookCtrl::onMouseLeave(const GuiEventInfo &)
{
   if (mHoverPage)
      setUpdateRegion(mTabRect.point, mTabRect.extent);
   mHoverPage = nullptr;
}

bool GuiTabBookCtrl::onMouseDownEditor(const GuiEventInfo &event, Point2I)
{
   bool handled = false;
   const Point2I local = toLocal(event.mousePoint);
   if (mTabRect.pointInRect(local))
      if (GuiTabPageCtrl *page = findHitTab(local))
      {
         selectPage(page);
         handled = true;
      }
   // Reads mActivePage afresh instead of using the clicked page, because the script call in
   // selectPage may have removed that one.
   if (awakeGuiEditor && awakeGuiEditor->getCurrentAddSet() == this && mActivePage)
      awakeGuiEditor->setSelection(mActivePage);
   return handled;
}

//------------------------------------------------------------------------------
// Drawing

void GuiTabBookCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   // Images are drawn with no tint, and the caller's tint is put back at the end. The pages come
   // after the tabs and so lie on top of them and the background.
   const ColorF tint = dgl::GetBitmapTintF();
   dgl::ClearBitmapTint();
   renderBackground(RectI(offset, mBounds.extent));
   for (const TabHeaderInfo &tab : mPages)
      renderTab(RectI(clampToS32(S64(offset.x) + tab.tabRect.point.x), clampToS32(S64(offset.y) + tab.tabRect.point.y),
                      tab.tabRect.extent.x, tab.tabRect.extent.y),
                tab);
   drawChildren(offset, updateRect);
   dgl::SetBitmapTint(tint);
}

void GuiTabBookCtrl::renderBackground(const RectI &bounds)
{
   if (mUsesBitmapArray && mProfile->mBitmapArrayRects.size() >= TabImagesMinimum)
      DrawBitmapNinePieceAt(bounds, BackgroundImage, mProfile);
   else
      dgl::FillRect(bounds, mProfile->mFillColor);
}

void GuiTabBookCtrl::renderTab(const RectI &bounds, const TabHeaderInfo &tab)
{
   const ColorF tint = dgl::GetBitmapTintF();
   // The active state wins over hover, so the selected tab does not change under the pointer.
   const S32 state = tab.page == mActivePage ? StateActive : tab.page == mHoverPage ? StateHover : StateNormal;
   if (mUsesBitmapArray && mProfile->mBitmapArrayRects.size() >= TabImagesMinimum)
   {
      const bool horizontal = mTabPosition == AlignTop || mTabPosition == AlignBottom;
      // States count groups of three images from 1, and side tabs skip three groups. A hovered tab
      // on the left is group 3 + 3 = 6, which is images 15 to 17.
      DrawBitmapThreePiece(bounds, horizontal ? state : state + SideStates, mProfile);
   }
   else
   {
      const ColorI &fill = state == StateActive  ? mProfile->mFillColor
                           : state == StateHover ? mProfile->mFillColorHL
                                                 : mProfile->mFillColorNA;
      dgl::FillRect(bounds, fill);
   }
   // The caption's colour is set as the tint after the tab's image is drawn, and undone below so
   // that it does not colour the next tab.
   dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
   renderTabText(bounds, tab.page);
   dgl::SetBitmapTint(tint);
}

void GuiTabBookCtrl::renderTabText(const RectI &bounds, GuiTabPageCtrl *page)
{
   if (!mProfile->mFont)
      return;
   GFont *font = mProfile->mFont.operator->();
   const char *text = page->getText();
   const S32 textWidth = font->measure(text), fontHeight = S32(font->getHeight());
   const bool horizontal = mTabPosition == AlignTop || mTabPosition == AlignBottom;
   const S32 along = horizontal ? bounds.extent.x : bounds.extent.y;
   S32 shift = 0;
   // A caption longer than its tab starts at the near end whatever the alignment. Otherwise,
   // centring 100 pixels in a tab of 133 gives a shift of 16.
   if (textWidth <= along)
   {
      if (mProfile->mAlignment == GuiControlProfile::RightJustify)
         shift = along - textWidth;
      else if (mProfile->mAlignment == GuiControlProfile::CenterJustify)
         shift = (along - textWidth) / 2;
   }
   Point2I start(bounds.point.x + mProfile->mTextOffset.x, bounds.point.y + mProfile->mTextOffset.y);
   F32 rotation = 0.0f;
   if (horizontal)
   {
      start.x += shift;
      start.y += (bounds.extent.y - fontHeight) >> 1;
   }
   else
   {
      start.y += shift;
      // A turned caption starts one font height beyond the centring margin. For a tab 24 wide and
      // a font 14 high that is 14 + 5 = 19.
      start.x += fontHeight + ((bounds.extent.x - fontHeight) >> 1);
      rotation = -90.0f;
   }
   dgl::DrawString(font, start, text, mProfile->mFontColors, 9, rotation);
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiTabBookCtrl, addPage, void, 2, 2, "(no arguments expected)")
{
   object->addPage();
}

ConsoleMethod(GuiTabBookCtrl, selectPage, void, 3, 3, "(int pageIndex)")
{
   // The first two arguments are the method's name and the object, so the index is the third.
   object->selectPage(strToInt(argv[2]));
}
