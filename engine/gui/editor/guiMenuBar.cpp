/*
 * Draws a row of menus and runs the lists that drop from them. Menus and items are linked lists
 * owned by the bar; beforeRender lays the menus out when they have changed. A press goes through
 * onAction, which tells script, then puts a list inside a catcher covering the canvas.
 * Highlighting a row may open a submenu the same way, and closing maps the selected row back to
 * its item and reports it to script. Rows count visible items only. Script may delete the bar or
 * change its menus during a callback, so code that goes on afterwards checks first.
 */
#include "gui/editor/guiMenuBar.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "console/simDeletionHold.h"
#include "dgl/dgl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlRender.h"
#include "platform/keyCodes.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "sim/actionMap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

ImplementConsoleClass(GuiMenuBar);

namespace
{
   // A leading digit means an id: "12" finds the menu with id 12, never one called 12. This is why
   // the script methods refuse texts that start with a digit. A minus sign is no digit, so "-3" is
   // looked up as text.
   bool startsWithDigit(const char *text) { return text && charIsDigit(U8(text[0])); }

   // True while the object with the id is still the bar: a callback may have
   // deleted it (static, so that it never touches a deleted bar).
   bool barStillHere(SimObjectId id, const GuiMenuBar *bar)
   {
      // Only the address of the bar is compared, so nothing is read through it; an id that finds
      // nothing casts to null and compares false.
      return dynamic_cast<const GuiMenuBar *>(Sim::findObject(id)) == bar;
   }

   // A row's bitmap code: 1 for none, else the index + 2 (kept in one
   // character, never 0).
   char bitmapCode(S32 bitmapIndex) { return bitmapIndex < 0 || bitmapIndex > 253 ? 1 : char(bitmapIndex + 2); }

   // The span of a row's column (0-based) up to the next tab or the end.
   const char *rowColumn(const char *text, U32 column, U32 &length)
   {
      // For a row whose columns are the codes, Open and Ctrl O, column 1 gives Open with length 4,
      // column 2 Ctrl O with length 6, and column 3 an empty text with length 0. The span is not
      // terminated at the tab, so callers must use the length.
      for (U32 i = 0; i < column && text; i++)
      {
         text = std::strchr(text, '\t');
         if (text)
            text++;
      }
      if (!text)
      {
         length = 0;
         return "";
      }
      const char *tab = std::strchr(text, '\t');
      length = tab ? U32(tab - text) : U32(std::strlen(text));
      return text;
   }

   // Null becomes an empty text, so a copied text can be read without a check. Copies are freed
   // with memoryFree, never delete.
   char *copyText(const char *text) { return strDuplicate(text ? text : ""); }

   // Frees before it copies, so the new text must not lie inside the old one.
   void replaceText(char *&slot, const char *text)
   {
      memoryFree(slot);
      slot = copyText(text);
   }

   GuiCanvas *canvasOf(const GuiControl *control) { return control ? control->getRootCanvas() : nullptr; }
}

//------------------------------------------------------------------------------
// Catchers

GuiMenuBackgroundCtrl::GuiMenuBackgroundCtrl(GuiMenuBar *bar, GuiMenuTextListCtrl *list)
   : mMenuBar(bar), mTextList(list)
{
}

// A press outside the list: clearing its selection first keeps closeMenu from choosing one of its
// rows. Closing deletes this catcher, so the hold has to come before it.
void GuiMenuBackgroundCtrl::onMouseDown(const GuiEventInfo &)
{
   DeletionHold hold(this);
   mTextList->selectCell(-1, -1);
   mMenuBar->closeMenu();
}

void GuiMenuBackgroundCtrl::onMouseMove(const GuiEventInfo &event)
{
   GuiCanvas *root = canvasOf(this);
   if (!root)
      return;
   // The catcher covers the canvas, so the bar gets no moves of its own while a list is open.
   // Looking one layer down shows whether the mouse is over the bar.
   GuiControl *below = root->hitTest(event.mousePoint, mLayer - 1);
   if (below != mMenuBar)
      return;
   // Switching closes the open list and deletes this catcher while it is still in its handler.
   DeletionHold hold(this);
   mMenuBar->switchToMenuAt(event.mousePoint, mTextList);
}

void GuiMenuBackgroundCtrl::onMouseDragged(const GuiEventInfo &event) { onMouseMove(event); }

void GuiMenuBackgroundCtrl::render(Point2I offset, const RectI &updateRect) { drawChildren(offset, updateRect); }

// Counts only the points over its children. Elsewhere the mouse passes through to the first list
// and its catcher, so rows of the first menu can still be reached while a submenu is open.
bool GuiSubmenuBackgroundCtrl::pointInControl(const Point2I &parentCoordPoint)
{
   const Point2I local(parentCoordPoint.x - mBounds.point.x, parentCoordPoint.y - mBounds.point.y);
   for (SimObject *member : *this)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(member);
      if (child && child->isVisible() && child->pointInControl(local))
         return true;
   }
   return false;
}

//------------------------------------------------------------------------------
// The lists

GuiMenuTextListCtrl::GuiMenuTextListCtrl(GuiMenuBar *bar, bool isSubmenu)
   : mMenuBar(bar), mIsSubmenu(isSubmenu), mHighlightedRow(-1)
{
   mFitParentWidth = false;
}

// makeFrame and the placing code read this extent: 5 rows of 120 by 16 without a header give 120
// by 80.
void GuiMenuTextListCtrl::setCellCount(Point2I count)
{
   mSize = count;
   resize(mBounds.point, Point2I(mSize.x * mCellSize.x + mHeaderDim.x, mSize.y * mCellSize.y + mHeaderDim.y));
}

void GuiMenuTextListCtrl::onMouseDown(const GuiEventInfo &event)
{
   // Closing deletes this list: the deletion waits for the handler's end.
   DeletionHold hold(this);
   Parent::onMouseDown(event);
   // Handling the press may itself have closed the menu; the hold keeps this list readable, and a
   // second close is skipped.
   if (!isDeleted())
      mMenuBar->closeMenu();
}

// A release chooses as a press does, so press, drag and release works in one movement.
void GuiMenuTextListCtrl::onMouseUp(const GuiEventInfo &event) { onMouseDown(event); }

// Return closes with the selection as it stands, which chooses that row; Escape clears it first,
// so closing chooses nothing from this list. Keys with a modifier go to the parent.
bool GuiMenuTextListCtrl::onKeyDown(const GuiEventInfo &event)
{
   if (!mVisible || !mActive || !mAwake || event.modifier != 0)
      return Parent::onKeyDown(event);
   DeletionHold hold(this);
   switch (event.keyCode)
   {
   case KEY_RETURN:
      mMenuBar->closeMenu();
      return true;
   case KEY_ESCAPE:
      selectCell(-1, -1);
      mMenuBar->closeMenu();
      return true;
   default:
      return Parent::onKeyDown(event);
   }
}

// Lists of a submenu report nothing, so submenus do not nest.
void GuiMenuTextListCtrl::cellHighlighted(Point2I cell)
{
   // The array calls this on every move; the bar hears only changes.
   if (mIsSubmenu || cell.y == mHighlightedRow)
      return;
   // Stored even when the mouse has left the rows, so coming back to the same row counts as a
   // change and is reported again.
   mHighlightedRow = cell.y;
   if (cell.y < 0)
      return;
   const RectI listRect(toGlobal(mBounds.point), mBounds.extent);
   DeletionHold hold(this);
   mMenuBar->highlightedMenuItem(cell.y, listRect, mCellSize);
}

// Reads the two code characters fillList puts in front of the texts: the first stands for the
// bitmap, the second marks a submenu.
void GuiMenuTextListCtrl::drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver)
{
   if (cell.y < 0 || U32(cell.y) >= getRowCount() || !mProfile)
      return;
   const Entry &row = getRow(U32(cell.y));
   const char *text = row.text;
   U32 itemLength = 0, acceleratorLength = 0;
   const char *item = rowColumn(text, 1, itemLength);
   rowColumn(text, 2, acceleratorLength);
   // A separator is the text - alone, without an accelerator; it becomes a grey line over a white
   // one at half the row's height.
   if (itemLength == 1 && item[0] == '-' && acceleratorLength == 0)
   {
      const S32 y = offset.y + mCellSize.y / 2;
      dgl::DrawLineXY(offset.x, y, offset.x + mCellSize.x, y, ColorI(128, 128, 128, 255));
      dgl::DrawLineXY(offset.x, y + 1, offset.x + mCellSize.x, y + 1, ColorI(255, 255, 255, 255));
   }
   else
      Parent::drawCell(offset, cell, selected, mouseOver);

   const bool lit = selected || mouseOver;
   const U8 bitmap = text[0] ? U8(text[0]) : 1;
   if (bitmap != 1)
   {
      // Three images per index: normal, lit, inactive. Bitmap index 4 is stored as 6, so (6 - 2) *
      // 3 = 12 is the normal image, 13 the lit one and 14 the inactive one, which wins over lit.
      const S32 image = (bitmap - 2) * 3 + (!row.active ? 2 : lit ? 1 : 0);
      const Point2I size = mMenuBar->getBitmapSize();
      mMenuBar->drawBitmapImage(image, offset, true, size);
   }
   // Code 2 draws an arrow 8 pixels wide and 8 high near the right end. The first test keeps an
   // empty row's second character from being read.
   if (text[0] && text[1] == 2)
   {
      const S32 ym = offset.y + mCellSize.y / 2;
      const S32 right = offset.x + mCellSize.x;
      dgl::FillTriangle(Point2I(right - 12, ym - 4), Point2I(right - 4, ym), Point2I(right - 12, ym + 4),
                        lit ? mProfile->mFontColorHL : mProfile->mFontColor);
   }
}

//------------------------------------------------------------------------------
// The bar

GuiMenuBar::GuiMenuBar()
   : mPadding(0), mBackground(nullptr), mTextList(nullptr), mSubmenuBackground(nullptr), mSubmenuTextList(nullptr),
     mMenuList(nullptr), mMouseDownMenu(nullptr), mMouseOverMenu(nullptr), mMouseOverSubmenu(nullptr),
     mMenusDirty(true), mCurAcceleratorIndex(0), mBitmapWidth(0), mBitmapHeight(0), mCheckmarkBitmapIndex(0),
     mHorizontalMargin(6), mVerticalMargin(1), mBitmapMargin(2), mMouseHoverAmount(0), mMouseInMenu(false)
{
   mActive = true;
   setProcessTicks(false);
}

// Drops the lists directly rather than through closeMenu, so no item is reported to script from
// the destructor. The pointers are cleared before clearMenus, whose closing then finds nothing
// open.
GuiMenuBar::~GuiMenuBar()
{
   // Removal closed any open list; a bar never registered has none.
   if (mSubmenuBackground)
      dropLists(mSubmenuBackground, mSubmenuTextList);
   if (mBackground)
      dropLists(mBackground, mTextList);
   mSubmenuBackground = nullptr;
   mBackground = nullptr;
   clearMenus();
}

void GuiMenuBar::declareFields()
{
   Parent::declareFields();
   addField("Padding", TypeS32, FieldOffset(mPadding, GuiMenuBar));
}

//------------------------------------------------------------------------------
// Finding

GuiMenuBar::Menu *GuiMenuBar::findMenu(const char *menu)
{
   if (!menu)
      return nullptr;
   const bool byId = startsWithDigit(menu);
   const S32 id = byId ? strToInt(menu) : 0;
   for (Menu *walk = mMenuList; walk; walk = walk->nextMenu)
      if (byId ? walk->id == id : strCompareNoCase(walk->text, menu) == 0)
         return walk;
   return nullptr;
}

GuiMenuBar::MenuItem *GuiMenuBar::findMenuItem(Menu *menu, const char *item)
{
   if (!menu || !item)
      return nullptr;
   const bool byId = startsWithDigit(item);
   const S32 id = byId ? strToInt(item) : 0;
   for (MenuItem *walk = menu->firstMenuItem; walk; walk = walk->nextMenuItem)
      if (byId ? walk->id == id : strCompareNoCase(walk->text, item) == 0)
         return walk;
   return nullptr;
}

// Here the caller decides whether the text is an id. An item not marked as a submenu gives null
// even if it still holds submenu items.
GuiMenuBar::MenuItem *GuiMenuBar::findSubmenuItem(MenuItem *item, bool byId, const char *submenuItem)
{
   if (!item || !item->isSubmenu || !submenuItem)
      return nullptr;
   const S32 id = byId ? strToInt(submenuItem) : 0;
   for (MenuItem *walk = item->firstSubmenuItem; walk; walk = walk->nextMenuItem)
      if (byId ? walk->id == id : strCompareNoCase(walk->text, submenuItem) == 0)
         return walk;
   return nullptr;
}

GuiMenuBar::Menu *GuiMenuBar::findHitMenu(const Point2I &localPoint)
{
   // Bounds come from the last layout, so a menu added since has an empty rectangle and is not hit
   // until the next render.
   for (Menu *walk = mMenuList; walk; walk = walk->nextMenu)
      if (walk->visible && walk->bounds.pointInRect(localPoint))
         return walk;
   return nullptr;
}

// Turns a list row into its item. With A, a hidden B and C, row 0 is A and row 1 is C; n is
// counted down only at visible items. Row -1, meaning no selection, gives null, and the closing
// code relies on that.
GuiMenuBar::MenuItem *GuiMenuBar::visibleItem(MenuItem *first, S32 n)
{
   if (n < 0)
      return nullptr;
   for (MenuItem *walk = first; walk; walk = walk->nextMenuItem)
      if (walk->visible && n-- == 0)
         return walk;
   return nullptr;
}

//------------------------------------------------------------------------------
// Adding and removing

void GuiMenuBar::addMenu(const char *text, S32 id)
{
   Menu *menu = new Menu;
   menu->text = copyText(text);
   menu->id = id;
   menu->bounds.set(0, 0, 0, 0);
   menu->visible = true;
   menu->bitmapIndex = -1;
   menu->drawBitmapOnly = false;
   menu->drawBorder = true;
   menu->nextMenu = nullptr;
   menu->firstMenuItem = nullptr;
   Menu **tail = &mMenuList;
   while (*tail)
      tail = &(*tail)->nextMenu;
   *tail = menu;
   mMenusDirty = true;
}

// Frees an item together with the submenu items it owns. The caller must have taken it out of its
// list already; only the pointer to the open submenu's item is cleared here.
void GuiMenuBar::freeItem(MenuItem *item)
{
   while (MenuItem *sub = item->firstSubmenuItem)
   {
      item->firstSubmenuItem = sub->nextMenuItem;
      freeItem(sub);
   }
   if (item == mMouseOverSubmenu)
      mMouseOverSubmenu = nullptr;
   memoryFree(item->text);
   memoryFree(item->accelerator);
   delete item;
}

void GuiMenuBar::removeMenu(Menu *menu)
{
   // Null is accepted, so a failed lookup can be passed straight in.
   if (!menu)
      return;
   // The open list's rows are this menu's items: it goes first, unchosen.
   if (menu == mMouseDownMenu)
      closeMenuUnchosen();
   clearMenuItems(menu);
   for (Menu **link = &mMenuList; *link; link = &(*link)->nextMenu)
      if (*link == menu)
      {
         *link = menu->nextMenu;
         break;
      }
   // Closing clears the pressed menu only when a list was open; a pressed menu without a list is
   // cleared here.
   if (mMouseDownMenu == menu)
      mMouseDownMenu = nullptr;
   if (mMouseOverMenu == menu)
      mMouseOverMenu = nullptr;
   memoryFree(menu->text);
   delete menu;
   mMenusDirty = true;
}

void GuiMenuBar::clearMenus()
{
   while (mMenuList)
      removeMenu(mMenuList);
}

// The text must not be null, as its first character is read.
void GuiMenuBar::addMenuItem(Menu *menu, const char *text, S32 id, const char *accelerator, S32 checkGroup)
{
   MenuItem *item = new MenuItem;
   item->text = copyText(text);
   item->id = id;
   item->accelerator = nullptr;
   if (accelerator && accelerator[0])
   {
      // Only text that reads as a keyboard event is kept, so a stored accelerator can be
      // registered later. A bad one costs the item its shortcut, not its place in the menu.
      EventDescriptor descriptor;
      if (ActionMap::createEventDescriptor(accelerator, &descriptor) && descriptor.eventType == KeyObjectType)
         item->accelerator = copyText(accelerator);
      else
         Con::printError("GuiMenuBar: cannot read the accelerator \"%s\" of menu item %s; the item has none.",
                         accelerator, item->text);
   }
   // 0 means no key; registerAccelerators hands out the numbers.
   item->acceleratorIndex = 0;
   // A separator cannot be chosen. Any text with a leading - is disabled, though drawCell draws
   // the line only for - alone.
   item->enabled = text[0] != '-';
   item->visible = true;
   item->bitmapIndex = -1;
   item->checkGroup = checkGroup;
   item->nextMenuItem = nullptr;
   item->isSubmenu = false;
   item->firstSubmenuItem = nullptr;
   item->submenuParentMenu = nullptr;
   MenuItem **tail = &menu->firstMenuItem;
   while (*tail)
      tail = &(*tail)->nextMenuItem;
   *tail = item;
}

void GuiMenuBar::removeMenuItem(Menu *menu, MenuItem *item)
{
   // An open list knows its items by position, so taking one out would shift the rows below it to
   // the wrong items.
   if (menu == mMouseDownMenu)
      closeMenuUnchosen();
   for (MenuItem **link = &menu->firstMenuItem; *link; link = &(*link)->nextMenuItem)
      if (*link == item)
      {
         *link = item->nextMenuItem;
         freeItem(item);
         return;
      }
}

void GuiMenuBar::clearMenuItems(Menu *menu)
{
   while (menu->firstMenuItem)
      removeMenuItem(menu, menu->firstMenuItem);
}

void GuiMenuBar::addSubmenuItem(Menu *menu, MenuItem *item, const char *text, S32 id, const char *accelerator,
                                S32 checkGroup)
{
   if (!item->isSubmenu)
   {
      Con::printError("GuiMenuBar::addSubmenuItem: Attempting to add menuitem '%s' to an invalid submenu", text);
      return;
   }
   // Made as a menu item, then moved from the menu's list to the item's.
   Menu holder;
   // addMenuItem touches only this one member of the menu it is given, so the rest of holder can
   // stay unset.
   holder.firstMenuItem = nullptr;
   addMenuItem(&holder, text, id, accelerator, checkGroup);
   MenuItem *sub = holder.firstMenuItem;
   sub->submenuParentMenu = menu;
   MenuItem **tail = &item->firstSubmenuItem;
   while (*tail)
      tail = &(*tail)->nextMenuItem;
   *tail = sub;
}

void GuiMenuBar::removeSubmenuItem(MenuItem *item, MenuItem *submenuItem)
{
   if (!item->isSubmenu)
   {
      Con::printError("GuiMenuBar::removeSubmenuItem: Attempting to remove submenuitem '%s' from an invalid submenu",
                      submenuItem->text);
      return;
   }
   // mMouseOverSubmenu is set only while a submenu list is open, so the list pointer is valid
   // here.
   if (item == mMouseOverSubmenu)
   {
      mSubmenuTextList->selectCell(-1, -1);
      closeSubmenu(false);
   }
   for (MenuItem **link = &item->firstSubmenuItem; *link; link = &(*link)->nextMenuItem)
      if (*link == submenuItem)
      {
         *link = submenuItem->nextMenuItem;
         freeItem(submenuItem);
         return;
      }
}

void GuiMenuBar::clearSubmenuItems(MenuItem *item)
{
   if (!item->isSubmenu)
   {
      Con::printError("GuiMenuBar::clearSubmenuItems: Attempting to clear an invalid submenu");
      return;
   }
   while (item->firstSubmenuItem)
      removeSubmenuItem(item, item->firstSubmenuItem);
}

// A check group works like radio buttons; -1 means no group. Checking B in group 2 clears the mark
// of A in the same group, while a member with some other bitmap keeps it. Unchecking removes
// whatever bitmap the item has.
void GuiMenuBar::checkItem(MenuItem *first, MenuItem *item, bool checked)
{
   if (checked && item->checkGroup != -1)
      for (MenuItem *walk = first; walk; walk = walk->nextMenuItem)
         if (walk->checkGroup == item->checkGroup && walk->bitmapIndex == mCheckmarkBitmapIndex)
            walk->bitmapIndex = -1;
   item->bitmapIndex = checked ? mCheckmarkBitmapIndex : -1;
}

void GuiMenuBar::setMenuItemChecked(Menu *menu, MenuItem *item, bool checked)
{
   checkItem(menu->firstMenuItem, item, checked);
}

void GuiMenuBar::setSubmenuItemChecked(MenuItem *item, MenuItem *submenuItem, bool checked)
{
   // Only the items of this submenu are searched, so the same group number in the menu above is
   // left alone.
   checkItem(item->firstSubmenuItem, submenuItem, checked);
}

void GuiMenuBar::setMenuMargins(S32 horizontal, S32 vertical, S32 bitmapToText)
{
   mHorizontalMargin = horizontal;
   mVerticalMargin = vertical;
   mBitmapMargin = bitmapToText;
}

//------------------------------------------------------------------------------
// Wake, sleep and removal

bool GuiMenuBar::onWake()
{
   if (!Parent::onWake())
      return false;
   // The image rectangles must exist before they are measured; the largest width then sets the
   // columns in fillList.
   mProfile->constructBitmapArray();
   mBitmapWidth = mBitmapHeight = 0;
   for (const RectI &image : mProfile->mBitmapArrayRects)
   {
      mBitmapWidth = std::max(mBitmapWidth, image.extent.x);
      mBitmapHeight = std::max(mBitmapHeight, image.extent.y);
   }
   mMenusDirty = true;
   return true;
}

void GuiMenuBar::onSleep()
{
   // Lists are dialogs of their own on the canvas and would outlive a sleeping bar, so they are
   // closed first.
   closeMenuUnchosen();
   Parent::onSleep();
}

void GuiMenuBar::onRemove()
{
   closeMenuUnchosen();
   Parent::onRemove();
}

//------------------------------------------------------------------------------
// Layout and drawing

void GuiMenuBar::beforeRender()
{
   Parent::beforeRender();
   if (!mMenusDirty)
      return;
   // However many changes were made since the last render, they cost one layout. The hover goes
   // too, because the menu under the mouse may have moved.
   layoutMenus();
   mMenusDirty = false;
   mMouseOverMenu = nullptr;
   // An open list keeps its menu: its rows are that menu's items.
   if (!mBackground)
      mMouseDownMenu = nullptr;
}

void GuiMenuBar::layoutMenus()
{
   GFont *font = mProfile ? mProfile->mFont.operator->() : nullptr;
   if (!font)
      return;
   const S32 height = mBounds.extent.y;
   const Vector<RectI> &images = mProfile->mBitmapArrayRects;
   // Menus are set side by side. Without padding and with margins of 6, a File 24 wide takes 24 +
   // 12 = 36, and the next menu starts at 36. Hidden menus take no room and keep their old bounds,
   // which findHitMenu ignores.
   S32 x = mPadding;
   for (Menu *walk = mMenuList; walk; walk = walk->nextMenu)
   {
      if (!walk->visible)
         continue;
      // Wide: a script may set any index, and three times it must not wrap.
      const S64 image = S64(walk->bitmapIndex) * 3;
      // An index without an image in the array falls back to text alone.
      const bool hasBitmap = walk->bitmapIndex >= 0 && image < S64(images.size());
      S32 width = 0;
      if (!hasBitmap)
      {
         width = font->measure(walk->text) + 2 * mHorizontalMargin;
         walk->bounds.set(x, 0, width, height - 2 * mVerticalMargin);
      }
      else if (walk->drawBitmapOnly)
      {
         width = images[U32(image)].extent.x + 2 * mHorizontalMargin + mBitmapMargin;
         walk->bounds.set(x, 0, width, height + 2 * mVerticalMargin);
      }
      else
      {
         width = font->measure(walk->text) + images[U32(image)].extent.x + 2 * mHorizontalMargin;
         walk->bounds.set(x, 0, width, height + 2 * mVerticalMargin);
      }
      x += width;
   }
}

bool GuiMenuBar::drawBitmapImage(S32 image, const Point2I &at, bool centreIn, const Point2I &box)
{
   if (!mProfile || image < 0 || U32(image) >= mProfile->mBitmapArrayRects.size() || !mProfile->mTextureHandle)
      return false;
   const RectI &source = mProfile->mBitmapArrayRects[U32(image)];
   Point2I point = at;
   if (centreIn)
      point.set(point.x + (box.x - source.extent.x) / 2, point.y + (box.y - source.extent.y) / 2);
   // A tint left by text drawing would colour the image.
   dgl::ClearBitmapTint();
   dgl::DrawBitmapRegion(mProfile->mTextureHandle, point, source);
   return true;
}

void GuiMenuBar::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const RectI whole(offset, mBounds.extent);
   if (mProfile->mOpaque)
      dgl::FillRect(whole, mProfile->mFillColor);
   if (mProfile->mBorder)
      DrawProfileBorder(whole, mProfile);
   GFont *font = mProfile->mFont.operator->();
   if (!font)
      return;
   const Vector<RectI> &images = mProfile->mBitmapArrayRects;
   for (Menu *walk = mMenuList; walk; walk = walk->nextMenu)
   {
      if (!walk->visible)
         continue;
      const RectI &r = walk->bounds;
      const S32 textX = r.point.x + mHorizontalMargin;
      // Signed: a bar lower than its font draws the text a little above.
      const S32 textY = r.point.y + (r.extent.y - font->getHeight()) / 2;
      if (walk->drawBorder)
      {
         const RectI box(offset.x + r.point.x + 1, offset.y + r.point.y + 1, r.extent.x - 2, r.extent.y - 2);
         if (walk == mMouseDownMenu)
            DrawFilledBorder(box, mProfile->mBorderColorHL, mProfile->mFillColorHL);
         else if (walk == mMouseOverMenu && !mMouseDownMenu)
            DrawFilledBorder(box, mProfile->mBorderColor, mProfile->mFillColor);
      }
      const S64 wideFirst = S64(walk->bitmapIndex) * 3;
      // All three images must exist here, as any of them may be drawn: index 1 needs the images 3,
      // 4 and 5. Their order is normal, pressed, hover, unlike the rows' normal, lit, inactive.
      const bool hasBitmap = walk->bitmapIndex >= 0 && wideFirst + 2 < S64(images.size());
      if (hasBitmap)
      {
         const S32 first = S32(wideFirst);
         const S32 image = walk == mMouseDownMenu ? first + 1 : walk == mMouseOverMenu && !mMouseDownMenu ? first + 2
                                                                                                           : first;
         const S32 imageHeight = images[U32(image)].extent.y;
         drawBitmapImage(image, Point2I(offset.x + textX, offset.y + r.point.y + (r.extent.y - imageHeight) / 2),
                         false, Point2I(0, 0));
         if (!walk->drawBitmapOnly)
         {
            dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
            dgl::DrawString(font, Point2I(offset.x + textX + mBitmapMargin, offset.y + textY), walk->text);
         }
      }
      else
      {
         dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
         dgl::DrawString(font, Point2I(offset.x + textX, offset.y + textY), walk->text);
      }
   }
   drawChildren(offset, updateRect);
}

//------------------------------------------------------------------------------
// The mouse on the bar

void GuiMenuBar::onMouseMove(const GuiEventInfo &event)
{
   Menu *hit = findHitMenu(toLocal(event.mousePoint));
   if (hit == mMouseOverMenu)
      return;
   if (hit)
   {
      mMouseHoverAmount = 0;
      mMouseInMenu = true;
   }
   mMouseOverMenu = hit;
   invalidate();
}

void GuiMenuBar::onMouseLeave(const GuiEventInfo &)
{
   if (mMouseOverMenu)
      invalidate();
   mMouseOverMenu = nullptr;
   // processTick moves the count past the delay in the tick it sends 1, so a count above the delay
   // means that script was told and has to hear 0 now.
   const bool told = mMouseInMenu && mMouseHoverAmount > HoverDelayTicks;
   mMouseInMenu = false;
   mMouseHoverAmount = 0;
   if (told)
      Con::callMethod(this, 2, "onMouseInMenu", "0");
}

void GuiMenuBar::onMouseDown(const GuiEventInfo &event)
{
   // A press beside the menus leaves null here, and onAction then does nothing.
   mMouseDownMenu = mMouseOverMenu = findHitMenu(toLocal(event.mousePoint));
   invalidate();
   onAction();
}

void GuiMenuBar::onMouseDragged(const GuiEventInfo &event)
{
   Menu *hit = findHitMenu(toLocal(event.mousePoint));
   if (hit == mMouseOverMenu)
      return;
   if (hit)
   {
      mMouseHoverAmount = 0;
      mMouseInMenu = true;
   }
   mMouseOverMenu = mMouseDownMenu = hit;
   invalidate();
   onAction();
}

void GuiMenuBar::onMouseUp(const GuiEventInfo &)
{
   mMouseDownMenu = nullptr;
   invalidate();
}

void GuiMenuBar::processTick()
{
   if (!mMouseInMenu)
      return;
   // Counts up to the delay; the next tick sends the call and steps past it, so script hears it
   // once per count.
   if (mMouseHoverAmount < HoverDelayTicks)
      mMouseHoverAmount++;
   else if (mMouseHoverAmount == HoverDelayTicks)
   {
      mMouseHoverAmount++;
      Con::callMethod(this, 2, "onMouseInMenu", "1");
   }
}

//------------------------------------------------------------------------------
// Opening and closing

S32 GuiMenuBar::catcherLayer() const
{
   // The bar's own dialog is the ancestor that lies on the canvas.
   const GuiControl *dialog = this;
   while (dialog->getParent() && !dynamic_cast<const GuiCanvas *>(dialog->getParent()))
      dialog = dialog->getParent();
   // One layer above the dialog that holds the bar, so the list lies over it; the catcher's search
   // one layer down then finds the bar.
   return dialog->getLayer() + 1;
}

// Callers must have a font and at least one visible item. The first pass measures, the second adds
// the rows in the order visibleItem counts them.
bool GuiMenuBar::fillList(GuiMenuTextListCtrl *list, MenuItem *first, bool isSubmenu, S32 extraHeight)
{
   GFont *font = mProfile->mFont.operator->();
   S32 textWidth = 0, acceleratorWidth = 0, count = 0;
   for (MenuItem *walk = first; walk; walk = walk->nextMenuItem)
   {
      if (!walk->visible)
         continue;
      count++;
      textWidth = std::max(textWidth, font->measure(walk->text));
      if (walk->accelerator)
         acceleratorWidth = std::max(acceleratorWidth, font->measure(walk->accelerator));
   }
   if (count == 0)
      return false;
   // With bitmaps 16 wide, text 60 and accelerators 30 the cell is 30 + 32 + 60 + 6 = 128 wide;
   // the text column starts at 17 and the accelerators at 81.
   list->setCellSize(Point2I(acceleratorWidth + 2 * mBitmapWidth + textWidth + 6, font->getHeight() + extraHeight));
   list->mColumnOffsets.clear();
   list->mColumnOffsets.pushBack(-1);
   list->mColumnOffsets.pushBack(mBitmapWidth + 1);
   list->mColumnOffsets.pushBack(mBitmapWidth + textWidth + 5);
   S32 row = 0;
   for (MenuItem *walk = first; walk; walk = walk->nextMenuItem)
   {
      if (!walk->visible)
         continue;
      const char *accelerator = walk->accelerator ? walk->accelerator : "";
      std::string text;
      // Index 0 is stored as 2 and none as 1. A character of value 0 would end the text early.
      text += bitmapCode(walk->bitmapIndex);
      // Marks a submenu, but not within one, since those lists open no further.
      text += char(!isSubmenu && walk->isSubmenu ? 2 : 1);
      text.append("\t").append(walk->text).append("\t").append(accelerator);
      list->addEntry(row, text.c_str());
      if (!walk->enabled)
         list->setEntryActive(row, false);
      row++;
   }
   return true;
}

// Leaves a rim of 3 pixels on all sides: a 120 by 80 list gets a 126 by 86 frame.
GuiControl *GuiMenuBar::makeFrame(GuiMenuTextListCtrl *list)
{
   GuiControl *frame = new GuiControl;
   frame->setProfile(mProfile);
   frame->mBounds.extent.set(list->getExtent().x + 6, list->getExtent().y + 6);
   list->mBounds.point.set(3, 3);
   return frame;
}

// Each control is registered before it is added to its owner, and the rows take the keyboard last,
// once they lie on the canvas, so Return and Escape reach them.
void GuiMenuBar::pushLists(GuiCanvas *root, GuiMenuBackgroundCtrl *catcher, GuiControl *frame,
                           GuiMenuTextListCtrl *rows)
{
   rows->registerObject();
   catcher->registerObject();
   frame->registerObject();
   catcher->addObject(frame);
   frame->addObject(rows);
   root->pushDialog(catcher, catcherLayer());
   rows->setFirstResponder();
}

// Opens the pressed menu's list. Script hears onMenuSelect first and may still add, hide or enable
// items, which the list then shows. With a list already open nothing happens.
void GuiMenuBar::onAction()
{
   if (!mMouseDownMenu || mBackground)
      return;
   // Taken before the call, since the bar must not be read afterwards until it is known to exist.
   const SimObjectId self = getId();
   {
      char id[16];
      std::snprintf(id, sizeof(id), "%d", mMouseDownMenu->id);
      Con::callMethod(this, 3, "onMenuSelect", id, mMouseDownMenu->text);
   }
   // The script may have deleted the bar, or removed the menu.
   if (!barStillHere(self, this) || !mMouseDownMenu || mBackground)
      return;
   Menu *menu = mMouseDownMenu;
   GuiCanvas *root = getRootCanvas();
   GFont *font = mProfile ? mProfile->mFont.operator->() : nullptr;
   // Nothing to show or nowhere to show it: the press is taken back, or the menu would stay drawn
   // as pressed.
   if (!visibleItem(menu->firstMenuItem, 0) || !root || !font)
   {
      mMouseDownMenu = nullptr;
      invalidate();
      return;
   }

   mTextList = new GuiMenuTextListCtrl(this, false);
   mTextList->setProfile(mProfile);
   mBackground = new GuiMenuBackgroundCtrl(this, mTextList);
   mBackground->setProfile(mProfile);
   mBackground->mBounds.set(0, 0, root->getExtent().x, root->getExtent().y);
   fillList(mTextList, menu->firstMenuItem, false, 2);
   GuiControl *frame = makeFrame(mTextList);

   Point2I at = toGlobal(Point2I(menu->bounds.point.x, menu->bounds.point.y + menu->bounds.extent.y));
   // Opens upwards when there is no room below. On a canvas 600 high, with the menu from 560 to
   // 580 and a frame of 86, 580 + 86 passes 600, so the list goes to 560 - 86 = 474.
   if (at.y + frame->getExtent().y > root->getExtent().y)
      at.y = toGlobal(menu->bounds.point).y - frame->getExtent().y;
   frame->mBounds.point = at;

   pushLists(root, mBackground, frame, mTextList);
}

void GuiMenuBar::highlightedMenuItem(S32 row, const RectI &listRect, const Point2I &cellSize)
{
   if (row < 0 || !mMouseDownMenu)
      return;
   MenuItem *item = visibleItem(mMouseDownMenu->firstMenuItem, row);
   if (!item || item == mMouseOverSubmenu)
      return;
   if (mSubmenuBackground)
   {
      // Moving to another row gives the submenu up without a choice.
      mSubmenuTextList->selectCell(-1, -1);
      closeSubmenu(false);
   }
   if (!item->isSubmenu || !item->firstSubmenuItem)
      return;
   const SimObjectId self = getId();
   {
      char id[16];
      std::snprintf(id, sizeof(id), "%d", item->id);
      Con::callMethod(this, 3, "onSubmenuSelect", id, item->text);
   }
   // Script may have closed the menu, opened a submenu or changed the items. The row's item is
   // compared with item before item is read, because the script may have freed it; this order must
   // stay.
   if (!barStillHere(self, this) || !mMouseDownMenu || !mBackground || mSubmenuBackground ||
       visibleItem(mMouseDownMenu->firstMenuItem, row) != item || !visibleItem(item->firstSubmenuItem, 0))
      return;
   GuiCanvas *root = getRootCanvas();
   if (!root || !mProfile || !mProfile->mFont)
      return;

   mSubmenuTextList = new GuiMenuTextListCtrl(this, true);
   mSubmenuTextList->setProfile(mProfile);
   mSubmenuBackground = new GuiSubmenuBackgroundCtrl(this, mSubmenuTextList);
   mSubmenuBackground->setProfile(mProfile);
   mSubmenuBackground->mBounds.set(0, 0, root->getExtent().x, root->getExtent().y);
   fillList(mSubmenuTextList, item->firstSubmenuItem, true, 3);
   GuiControl *frame = makeFrame(mSubmenuTextList);

   const Point2I listExtent = mSubmenuTextList->getExtent();
   Point2I at(listRect.point.x + listRect.extent.x, listRect.point.y + row * cellSize.y - 6);
   // Too low: the frame moves up to end near the row. From y = 548, with rows 18 high and a list
   // of 100, it goes to 548 + 18 - 100 + 9 = 475.
   if (at.y + frame->getExtent().y > root->getExtent().y)
      at.y = at.y + cellSize.y - listExtent.y + 9;
   // Too far right: the frame goes to the first list's left. With that list from 600 to 750 and a
   // submenu list 100 wide, 750 - 100 - 150 - 6 = 494, and the 106 wide frame ends at 600.
   if (at.x + frame->getExtent().x > root->getExtent().x)
      at.x = at.x - listExtent.x - cellSize.x - 6;
   frame->mBounds.point = at;

   pushLists(root, mSubmenuBackground, frame, mSubmenuTextList);
   mMouseOverSubmenu = item;
}

void GuiMenuBar::dropLists(GuiMenuBackgroundCtrl *catcher, GuiMenuTextListCtrl *rows)
{
   // A press may have left the mouse captured by the list; it is let go before the list leaves the
   // canvas.
   rows->releaseMouse();
   if (GuiCanvas *root = dynamic_cast<GuiCanvas *>(catcher->getParent()))
      root->popDialog(catcher);
   // The list and the catcher may be inside their own handlers (they hold
   // their deletion): each is deleted on its own, never by its group.
   GuiControl *frame = rows->getParent();
   if (frame)
   {
      frame->removeObject(rows);
      catcher->removeObject(frame);
      frame->deleteObject();
   }
   rows->deleteObject();
   catcher->deleteObject();
}

// Returns false only when the chosen item's script deleted the bar; the caller must then touch no
// member. Without an open submenu it returns true.
bool GuiMenuBar::closeSubmenu(bool choose)
{
   if (!mSubmenuBackground)
      return true;
   const S32 row = choose ? mSubmenuTextList->selectedCell().y : -1;
   MenuItem *item = mMouseOverSubmenu;
   GuiMenuBackgroundCtrl *catcher = mSubmenuBackground;
   GuiMenuTextListCtrl *rows = mSubmenuTextList;
   // Cleared before anything is dropped, so a close that comes in meanwhile finds no submenu and
   // does not drop it twice.
   mSubmenuBackground = nullptr;
   mSubmenuTextList = nullptr;
   mMouseOverSubmenu = nullptr;
   dropLists(catcher, rows);
   MenuItem *chosen = item ? visibleItem(item->firstSubmenuItem, row) : nullptr;
   if (!chosen)
      return true;
   const SimObjectId self = getId();
   chooseItem(chosen->submenuParentMenu, chosen);
   return barStillHere(self, this);
}

void GuiMenuBar::closeMenu()
{
   if (!closeSubmenu(true))
      return;
   // Either no list was open, or script run by the submenu's choice has closed it.
   if (!mBackground)
   {
      mMouseDownMenu = nullptr;
      return;
   }
   const S32 row = mTextList->selectedCell().y;
   Menu *menu = mMouseDownMenu;
   MenuItem *chosen = menu ? visibleItem(menu->firstMenuItem, row) : nullptr;
   GuiMenuBackgroundCtrl *catcher = mBackground;
   GuiMenuTextListCtrl *rows = mTextList;
   mBackground = nullptr;
   mTextList = nullptr;
   mMouseDownMenu = nullptr;
   dropLists(catcher, rows);
   invalidate();
   // Script runs last, when the lists are gone and the members cleared: it may open another menu,
   // remove this one or delete the bar, and nothing here is read afterwards.
   if (chosen)
      chooseItem(menu, chosen);
}

// Closes the usual way with both selections cleared, so closeMenu gets row -1 and reports nothing.
// A submenu list is open only above a first list, so the early return covers it.
void GuiMenuBar::closeMenuUnchosen()
{
   if (!mBackground)
      return;
   mTextList->selectCell(-1, -1);
   if (mSubmenuTextList)
      mSubmenuTextList->selectCell(-1, -1);
   closeMenu();
}

// A disabled item still closes its menu but is not reported.
void GuiMenuBar::chooseItem(Menu *menu, MenuItem *item)
{
   if (!item->enabled || !menu)
      return;
   // 16 characters hold any 32 bit number: -2147483648 is 11 characters and a terminator.
   char menuId[16], itemId[16];
   std::snprintf(menuId, sizeof(menuId), "%d", menu->id);
   std::snprintf(itemId, sizeof(itemId), "%d", item->id);
   Con::callMethod(this, 5, "onMenuItemSelect", menuId, menu->text, itemId, item->text);
}

void GuiMenuBar::switchToMenuAt(const Point2I &canvasPoint, GuiMenuTextListCtrl *)
{
   Menu *hit = findHitMenu(toLocal(canvasPoint));
   if (!hit || hit == mMouseDownMenu)
      return;
   const SimObjectId self = getId();
   closeMenuUnchosen();
   if (!barStillHere(self, this))
      return;
   // Closing cleared the pressed menu, and onAction opens whichever menu is set here.
   mMouseDownMenu = mMouseOverMenu = hit;
   invalidate();
   onAction();
}

//------------------------------------------------------------------------------
// Accelerators

void GuiMenuBar::registerAccelerators()
{
   Parent::registerAccelerators();
   GuiCanvas *root = getRootCanvas();
   // Numbers start at 1 and skip items without a key: New with a key, a separator and Save with a
   // key get 1, 0 and 2. They are handed out anew at each call.
   mCurAcceleratorIndex = 1;
   for (Menu *menu = mMenuList; menu; menu = menu->nextMenu)
      for (MenuItem *item = menu->firstMenuItem; item; item = item->nextMenuItem)
      {
         item->acceleratorIndex = 0;
         if (!item->accelerator)
            continue;
         EventDescriptor descriptor;
         if (!root || !ActionMap::createEventDescriptor(item->accelerator, &descriptor))
            continue;
         item->acceleratorIndex = mCurAcceleratorIndex++;
         root->addAcceleratorKey(this, U32(item->acceleratorIndex), descriptor.eventCode, descriptor.flags);
      }
}

void GuiMenuBar::acceleratorKeyPress(U32 index)
{
   // 0 is the bar's own accelerator, never an item's.
   if (index == 0)
   {
      Parent::acceleratorKeyPress(index);
      return;
   }
   const SimObjectId self = getId();
   for (Menu *menu = mMenuList; menu; menu = menu->nextMenu)
   {
      if (!menu->visible)
         continue;
      for (MenuItem *item = menu->firstMenuItem; item; item = item->nextMenuItem)
      {
         if (item->acceleratorIndex != S32(index))
            continue;
         char id[16];
         std::snprintf(id, sizeof(id), "%d", menu->id);
         // Kept as a number, since the script called next may free the menu.
         const S32 menuId = menu->id;
         // The same call as on opening, so script can bring the items up to date before one is
         // chosen.
         Con::callMethod(this, 3, "onMenuSelect", id, menu->text);
         if (!barStillHere(self, this))
            return;
         // The script may have changed the menus: look again.
         for (Menu *again = mMenuList; again; again = again->nextMenu)
            if (again->id == menuId)
               for (MenuItem *found = again->firstMenuItem; found; found = found->nextMenuItem)
                  if (found->acceleratorIndex == S32(index))
                  {
                     // Visibility is tested after script had its say; chooseItem tests enabled
                     // itself.
                     if (found->visible)
                        chooseItem(again, found);
                     return;
                  }
         return;
      }
   }
}

//------------------------------------------------------------------------------
// Script methods

namespace
{
   // A check group argument, -1 when the call gives none.
   S32 checkGroupArgument(S32 argc, const char **argv, S32 index) { return argc > index ? strToInt(argv[index]) : -1; }

   // The menu a script method names; when there is none, the method's
   // message "Cannot find menu <name> for <method>." and null.
   GuiMenuBar::Menu *scriptMenu(GuiMenuBar *bar, const char *name, const char *method)
   {
      GuiMenuBar::Menu *menu = bar->findMenu(name);
      if (!menu)
         Con::printError("Cannot find menu %s for %s.", name, method);
      return menu;
   }

   // The item argv[3] of the menu argv[2], with the method's message for
   // whichever is missing (a few methods spell the item "menuitem").
   GuiMenuBar::MenuItem *scriptMenuItem(GuiMenuBar *bar, const char **argv, const char *method,
                                        GuiMenuBar::Menu *&menu, const char *itemWord = "menu item")
   {
      // menu is set even when the item is not found; callers go by the returned item.
      menu = scriptMenu(bar, argv[2], method);
      if (!menu)
         return nullptr;
      GuiMenuBar::MenuItem *item = bar->findMenuItem(menu, argv[3]);
      if (!item)
         Con::printError("Cannot find %s %s for %s.", itemWord, argv[3], method);
      return item;
   }
}

// The two counts are the least and most arguments, with two entries ahead of the script's own, so
// argv[2] is the first one passed.
ConsoleMethod(GuiMenuBar, clearMenus, void, 2, 2, "() - clears all the menus from the menu bar.")
{
   object->clearMenus();
}

ConsoleMethod(GuiMenuBar, setMenuMargins, void, 5, 5,
              "(S32 horizontalMargin, S32 verticalMargin, S32 bitmapToTextSpacing) - Sets the menu rendering "
              "margins: horizontal, vertical, bitmap spacing.")
{
   object->setMenuMargins(strToInt(argv[2]), strToInt(argv[3]), strToInt(argv[4]));
}

ConsoleMethod(GuiMenuBar, addMenu, void, 4, 4, "(string menuText, int menuId) - adds a new menu to the menu bar.")
{
   if (startsWithDigit(argv[2]))
   {
      Con::printError("Cannot add menu %s (id = %s).  First character of a menu's text cannot be a digit.", argv[2],
                      argv[3]);
      return;
   }
   object->addMenu(argv[2], strToInt(argv[3]));
}

ConsoleMethod(GuiMenuBar, addMenuItem, void, 5, 7,
              "(string menu, string menuItemText, int menuItemId, string accelerator = NULL, int checkGroup = -1) "
              "- adds a menu item to the specified menu.  The menu argument can be either the text of a menu or its "
              "id.")
{
   if (startsWithDigit(argv[3]))
   {
      Con::printError("Cannot add menu item %s (id = %s).  First character of a menu item's text cannot be a digit.",
                      argv[3], argv[4]);
      return;
   }
   GuiMenuBar::Menu *menu = scriptMenu(object, argv[2], "addMenuItem");
   if (!menu)
      return;
   // argc is 5 without the optional arguments; the accelerator makes it 6 and the check group 7.
   object->addMenuItem(menu, argv[3], strToInt(argv[4]), argc > 5 ? argv[5] : nullptr,
                       checkGroupArgument(argc, argv, 6));
}

ConsoleMethod(GuiMenuBar, setMenuItemEnable, void, 5, 5,
              "(string menu, string menuItem, bool enabled) - sets the menu item to enabled or disabled based on the "
              "enable parameter.  The specified menu and menu item can either be text or ids.")
{
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "setMenuItemEnable", menu);
   if (!item)
      return;
   // An open list keeps the look it was filled with, but chooseItem reads this flag at the choice.
   item->enabled = strToBool(argv[4]);
}

ConsoleMethod(GuiMenuBar, setCheckmarkBitmapIndex, void, 3, 3,
              "(S32 bitmapindex) - sets the menu bitmap index for the check mark image.")
{
   // checkItem knows a checked item by the current index, so items checked under another index no
   // longer count as checked.
   object->setCheckmarkBitmapIndex(strToInt(argv[2]));
}

ConsoleMethod(GuiMenuBar, setMenuItemChecked, void, 5, 5,
              "(string menu, string menuItem, bool checked) - sets the menu item bitmap to a check mark, which by "
              "default is the first element in the bitmap array (although this may be changed with "
              "setCheckmarkBitmapIndex()).  Any other menu items in the menu with the same check group become "
              "unchecked if they are checked.")
{
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "setMenuItemChecked", menu);
   if (!item)
      return;
   object->setMenuItemChecked(menu, item, strToBool(argv[4]));
}

ConsoleMethod(GuiMenuBar, setMenuText, void, 4, 4,
              "(string menu, string newMenuText) - sets the text of the specified menu to the new string.")
{
   if (startsWithDigit(argv[3]))
   {
      Con::printError("Cannot name menu %s to %s.  First character of a menu's text cannot be a digit.", argv[2],
                      argv[3]);
      return;
   }
   GuiMenuBar::Menu *menu = scriptMenu(object, argv[2], "setMenuText");
   if (!menu)
      return;
   replaceText(menu->text, argv[3]);
   // The width follows the text, so the menus after this one move too.
   object->requestLayout();
}

ConsoleMethod(GuiMenuBar, setMenuBitmapIndex, void, 6, 6,
              "(string menu, S32 bitmapindex, bool bitmaponly, bool drawborder) - sets the bitmap index for the menu "
              "and toggles rendering only the bitmap.")
{
   GuiMenuBar::Menu *menu = scriptMenu(object, argv[2], "setMenuBitmapIndex");
   if (!menu)
      return;
   // An index stands for three images: 2 means the images 6, 7 and 8.
   menu->bitmapIndex = strToInt(argv[3]);
   menu->drawBitmapOnly = strToBool(argv[4]);
   menu->drawBorder = strToBool(argv[5]);
   object->requestLayout();
}

ConsoleMethod(GuiMenuBar, setMenuVisible, void, 4, 4,
              "(string menu, bool visible) - sets the whether or not to display the specified menu.")
{
   GuiMenuBar::Menu *menu = scriptMenu(object, argv[2], "setMenuVisible");
   if (!menu)
      return;
   menu->visible = strToBool(argv[3]);
   object->requestLayout();
   object->invalidate();
}

ConsoleMethod(GuiMenuBar, setMenuItemText, void, 5, 5,
              "(string menu, string menuItem, string newMenuItemText) - sets the text of the specified menu item to "
              "the new string.")
{
   if (startsWithDigit(argv[4]))
   {
      Con::printError("Cannot name menu item %s to %s.  First character of a menu item's text cannot be a digit.",
                      argv[3], argv[4]);
      return;
   }
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "setMenuItemText", menu);
   if (!item)
      return;
   // No layout is needed: item texts are measured when their list is opened.
   replaceText(item->text, argv[4]);
}

ConsoleMethod(GuiMenuBar, setMenuItemVisible, void, 5, 5,
              "(string menu, string menuItem, bool isVisible) - sets the specified menu item to be either visible or "
              "not.")
{
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "setMenuItemVisible", menu);
   if (!item)
      return;
   item->visible = strToBool(argv[4]);
}

ConsoleMethod(GuiMenuBar, setMenuItemBitmap, void, 5, 5,
              "(string menu, string menuItem, int bitmapIndex) - sets the specified menu item bitmap index in the "
              "bitmap array.  Setting the item's index to -1 will remove any bitmap.")
{
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "setMenuItemBitmap", menu);
   if (!item)
      return;
   item->bitmapIndex = strToInt(argv[4]);
}

ConsoleMethod(GuiMenuBar, removeMenuItem, void, 4, 4,
              "(string menu, string menuItem) - removes the specified menu item from the menu.")
{
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "removeMenuItem", menu);
   if (!item)
      return;
   object->removeMenuItem(menu, item);
}

ConsoleMethod(GuiMenuBar, clearMenuItems, void, 3, 3,
              "(string menu) - removes all the menu items from the specified menu.")
{
   // Silent when the menu is not found, unlike the methods that use scriptMenu.
   if (GuiMenuBar::Menu *menu = object->findMenu(argv[2]))
      object->clearMenuItems(menu);
}

ConsoleMethod(GuiMenuBar, removeMenu, void, 3, 3, "(string menu) - removes the specified menu from the menu bar.")
{
   object->removeMenu(object->findMenu(argv[2]));
}

ConsoleMethod(GuiMenuBar, setMenuItemSubmenuState, void, 5, 5,
              "(string menu, string menuItem, bool isSubmenu) - Sets the given menu item to be a submenu")
{
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "setMenuItemSubmenuState", menu, "menuitem");
   if (!item)
      return;
   // Turning the state off leaves the submenu items in place; they come back into use when it is
   // turned on, and are freed with the item.
   item->isSubmenu = strToBool(argv[4]);
}

ConsoleMethod(GuiMenuBar, addSubmenuItem, void, 6, 8,
              "(string menu, string menuItem, string submenuItemText, int submenuItemId, string accelerator = NULL, "
              "int checkGroup = -1) - adds a menu item to the specified menu.  The menu argument can be either the "
              "text of a menu or its id.")
{
   if (startsWithDigit(argv[4]))
   {
      Con::printError(
         "Cannot add submenu item %s (id = %s).  First character of a menu item's text cannot be a digit.", argv[4],
         argv[5]);
      return;
   }
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "addSubmenuItem", menu, "menuitem");
   if (!item)
      return;
   object->addSubmenuItem(menu, item, argv[4], strToInt(argv[5]), argc > 6 ? argv[6] : nullptr,
                          checkGroupArgument(argc, argv, 7));
}

ConsoleMethod(GuiMenuBar, clearSubmenuItems, void, 4, 4,
              "(string menu, string menuItem) - removes all the menu items from the specified submenu.")
{
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "clearSubmenuItems", menu, "menuitem");
   if (!item)
      return;
   object->clearSubmenuItems(item);
}

ConsoleMethod(GuiMenuBar, setSubmenuItemChecked, void, 6, 6,
              "(string menu, string menuItem, string submenuItemText, bool checked) - sets the menu item bitmap to a "
              "check mark, which by default is the first element in the bitmap array (although this may be changed "
              "with setCheckmarkBitmapIndex()).  Any other menu items in the menu with the same check group become "
              "unchecked if they are checked.")
{
   GuiMenuBar::Menu *menu = nullptr;
   GuiMenuBar::MenuItem *item = scriptMenuItem(object, argv, "setSubmenuItemChecked", menu);
   if (!item)
      return;
   GuiMenuBar::MenuItem *submenuItem = object->findSubmenuItem(item, startsWithDigit(argv[3]), argv[4]);
   // Also taken when the item is not marked as a submenu, since the search then gives null.
   if (!submenuItem)
   {
      Con::printError("Cannot find submenu item %s for setSubmenuItemChecked.", argv[4]);
      return;
   }
   object->setSubmenuItemChecked(item, submenuItem, strToBool(argv[5]));
}
