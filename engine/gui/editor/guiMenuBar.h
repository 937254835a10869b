// GuiMenuBar: the editors' drop-down menu bar, built entirely from script.
// Scripts add menus, items, submenu items, check marks, bitmaps and key
// accelerators by method and hear of the user's choices through callbacks
// on the bar ("onMenuSelect", "onMenuItemSelect", "onSubmenuSelect",
// "onMouseInMenu").
//
// A click on a title opens its list (a GuiMenuTextListCtrl in a frame) on a
// full-canvas catcher pushed as a dialog one layer above the dialog that
// holds the bar; hovering a submenu item opens a second list beside it.
// Choosing an item, Return, Escape, a click outside or the bar's sleep
// closes the lists.
//
// Invariants a caller must know:
// - A menu or item argument is its text (ignoring case) or, when it begins
//   with a digit, its id; so no text may begin with a digit. The first match
//   is used.
// - Menus, items and submenu items are owned by the bar and freed when
//   removed and when the bar goes (an open list is closed first).
// - An accelerator the binding parser cannot read is refused with an error
//   when the item is added; the item stays, without it.
// - Callbacks may delete the bar: nothing of it is touched after one ran.
// - Main thread only.
#pragma once
#include "gui/controls/guiTextListCtrl.h"
#include "gui/utility/guiTickCtrl.h"

class GuiMenuBar;
class GuiMenuTextListCtrl;

/// The full-canvas layer under an open list: a click on it closes the menu
/// without a choice; moving onto another title switches to that menu.
class GuiMenuBackgroundCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   GuiMenuBackgroundCtrl(GuiMenuBar *bar, GuiMenuTextListCtrl *list);

   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   /// Only the list's frame: the screen stays in view around it.
   void render(Point2I offset, const RectI &updateRect) override;

protected:
   GuiMenuBar *mMenuBar;
   GuiMenuTextListCtrl *mTextList;
};

/// A submenu's catcher holds only the points over its frame, so that the
/// menu's catcher below hears the rest.
class GuiSubmenuBackgroundCtrl : public GuiMenuBackgroundCtrl
{
   typedef GuiMenuBackgroundCtrl Parent;

public:
   GuiSubmenuBackgroundCtrl(GuiMenuBar *bar, GuiMenuTextListCtrl *list) : Parent(bar, list) {}

   bool pointInControl(const Point2I &parentCoordPoint) override;
};

/// An open menu's (or submenu's) rows.
class GuiMenuTextListCtrl : public GuiTextListCtrl
{
   typedef GuiTextListCtrl Parent;

public:
   GuiMenuTextListCtrl(GuiMenuBar *bar, bool isSubmenu);

   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseUp(const GuiEventInfo &event) override;
   bool onKeyDown(const GuiEventInfo &event) override;
   void cellHighlighted(Point2I cell) override;
   void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;
   /// Keeps the cell size the bar set (the text list would measure its own).
   void setCellCount(Point2I count) override;

   bool isSubmenu() const { return mIsSubmenu; }

private:
   GuiMenuBar *mMenuBar;
   bool mIsSubmenu;
   S32 mHighlightedRow;
};

class GuiMenuBar : public GuiTickCtrl
{
   DeclareConsoleClass(GuiMenuBar, GuiTickCtrl);

public:
   struct Menu;

   struct MenuItem
   {
      char *text;            ///< owned
      S32 id;
      char *accelerator;     ///< owned key text, or null
      S32 acceleratorIndex;  ///< 0: none
      bool enabled;
      bool visible;
      S32 bitmapIndex;       ///< -1: none; also the check mark
      S32 checkGroup;        ///< -1: none
      MenuItem *nextMenuItem;
      bool isSubmenu;
      MenuItem *firstSubmenuItem;
      Menu *submenuParentMenu;   ///< a submenu item's top menu
   };

   struct Menu
   {
      char *text;            ///< owned
      S32 id;
      RectI bounds;          ///< bar coordinates, set by layout
      bool visible;
      S32 bitmapIndex;       ///< -1: none
      bool drawBitmapOnly;
      bool drawBorder;
      Menu *nextMenu;
      MenuItem *firstMenuItem;
   };

   enum
   {
      HoverDelayTicks = 30,
   };

   GuiMenuBar();
   ~GuiMenuBar() override;
   static void declareFields();

   // Menus and items.
   Menu *findMenu(const char *menu);
   MenuItem *findMenuItem(Menu *menu, const char *item);
   /// A submenu item of a submenu item: by id when the item argument began
   /// with a digit, else by text.
   MenuItem *findSubmenuItem(MenuItem *item, bool byId, const char *submenuItem);
   void addMenu(const char *text, S32 id);
   void removeMenu(Menu *menu);
   void clearMenus();
   /// Appends an item; an accelerator the binding parser cannot read is
   /// dropped with an error.
   void addMenuItem(Menu *menu, const char *text, S32 id, const char *accelerator, S32 checkGroup);
   void removeMenuItem(Menu *menu, MenuItem *item);
   void clearMenuItems(Menu *menu);
   void addSubmenuItem(Menu *menu, MenuItem *item, const char *text, S32 id, const char *accelerator,
                       S32 checkGroup);
   void removeSubmenuItem(MenuItem *item, MenuItem *submenuItem);
   void clearSubmenuItems(MenuItem *item);
   void setMenuItemChecked(Menu *menu, MenuItem *item, bool checked);
   void setSubmenuItemChecked(MenuItem *item, MenuItem *submenuItem, bool checked);
   void setMenuMargins(S32 horizontal, S32 vertical, S32 bitmapToText);
   void setCheckmarkBitmapIndex(S32 index) { mCheckmarkBitmapIndex = index; }
   void requestLayout() { mMenusDirty = true; }

   Menu *getFirstMenu() const { return mMenuList; }
   Menu *getOpenMenu() const { return mMouseDownMenu; }
   Menu *getHoveredMenu() const { return mMouseOverMenu; }
   bool isMenuOpen() const { return mBackground != nullptr; }
   bool isSubmenuOpen() const { return mSubmenuBackground != nullptr; }
   GuiMenuTextListCtrl *getMenuList() const { return mTextList; }
   GuiMenuTextListCtrl *getSubmenuList() const { return mSubmenuTextList; }
   Point2I getBitmapSize() const { return Point2I(mBitmapWidth, mBitmapHeight); }
   /// The first visible menu whose bounds hold the point (bar coordinates).
   Menu *findHitMenu(const Point2I &localPoint);
   /// The n-th visible item of the list, or null.
   static MenuItem *visibleItem(MenuItem *first, S32 n);

   // Opening and closing (the lists call these).
   void onAction() override;
   void closeMenu();
   /// Closes an open submenu, choosing its selected row when asked; false
   /// when the choice's script deleted the bar.
   bool closeSubmenu(bool choose = true);
   void highlightedMenuItem(S32 row, const RectI &listRect, const Point2I &cellSize);
   /// A catcher saw the mouse over the bar: switches to the menu there.
   void switchToMenuAt(const Point2I &canvasPoint, GuiMenuTextListCtrl *openList);
   /// Draws a bitmap array image unmodulated; false when the array lacks it.
   bool drawBitmapImage(S32 image, const Point2I &at, bool centreIn, const Point2I &box);

   // GuiControl operations.
   bool onWake() override;
   void onSleep() override;
   void onRemove() override;
   void beforeRender() override;
   void render(Point2I offset, const RectI &updateRect) override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;
   void registerAccelerators() override;
   void acceleratorKeyPress(U32 index) override;

   // The tick interface: the hover callback.
   void processTick() override;

   S32 mPadding;

private:
   void layoutMenus();
   void freeItem(MenuItem *item);
   /// Checks or unchecks the item; checking unchecks the others of its
   /// check group in the list from first.
   void checkItem(MenuItem *first, MenuItem *item, bool checked);
   /// Closes an open list (and submenu) with no row chosen.
   void closeMenuUnchosen();
   /// "onMenuItemSelect" for the item when it is enabled.
   void chooseItem(Menu *menu, MenuItem *item);
   /// The list rows of visible items: cell size, columns, rows, inactive
   /// rows. False when no item is visible.
   bool fillList(GuiMenuTextListCtrl *list, MenuItem *first, bool isSubmenu, S32 extraHeight);
   GuiControl *makeFrame(GuiMenuTextListCtrl *list);
   /// The dialog layer the catchers go on: one above the bar's own dialog.
   S32 catcherLayer() const;
   /// Registers a catcher with its frame and list, pushes it one layer above
   /// the bar's dialog and gives the list the keys.
   void pushLists(GuiCanvas *root, GuiMenuBackgroundCtrl *catcher, GuiControl *frame, GuiMenuTextListCtrl *rows);
   /// Pops a catcher and deletes it with its frame and list.
   static void dropLists(GuiMenuBackgroundCtrl *catcher, GuiMenuTextListCtrl *rows);

   GuiMenuBackgroundCtrl *mBackground;
   GuiMenuTextListCtrl *mTextList;
   GuiSubmenuBackgroundCtrl *mSubmenuBackground;
   GuiMenuTextListCtrl *mSubmenuTextList;
   Menu *mMenuList;
   Menu *mMouseDownMenu;
   Menu *mMouseOverMenu;
   MenuItem *mMouseOverSubmenu;
   bool mMenusDirty;
   S32 mCurAcceleratorIndex;
   S32 mBitmapWidth;
   S32 mBitmapHeight;
   S32 mCheckmarkBitmapIndex;
   S32 mHorizontalMargin;
   S32 mVerticalMargin;
   S32 mBitmapMargin;
   S32 mMouseHoverAmount;
   bool mMouseInMenu;
};
