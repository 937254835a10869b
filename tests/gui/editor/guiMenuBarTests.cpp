// The menu bar on a canvas without a window: adding and finding menus and
// items with their errors, check groups, the titles' layout and margins,
// opening (below, or above near the canvas's bottom; not at all when no item
// shows), choosing by click, Return and Escape, submenus beside their row,
// accelerators, the hover callback, and a bar deleted with its list open or
// by its own callback.
#include "gui/guiTestSupport.h"

#include "gui/editor/guiMenuBar.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "testing/printCapture.h"

#include <string>

namespace
{
   // Drives a real bar on a canvas through simulated mouse and key events, and judges it by $log,
   // a script variable to which the bar's callbacks append. A test first calls make(), since root
   // alone stands after SetUp and canvas is null until then. It then sends input through click()
   // or key() and compares the whole log, so that a missing, doubled or misordered callback shows
   // up.
   class MenuBarTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         // The callbacks are defined before any bar exists, as script finds them by the name Bar
         // when the bar makes its call. Entries end with a semicolon and start with "menu",
         // "item", "sub" or "in", so one string holds both the kind and the order of the calls.
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
              " canKeyFocus = true; };"
              "new GuiControl(MenuRoot) { Extent = \"640 480\"; };"
              "$log = \"\";"
              "function Bar::onMenuSelect(%this, %id, %text) { $log = $log @ \"menu \" @ %id @ \" \" @ %text @ \";\"; }"
              "function Bar::onMenuItemSelect(%this, %menuId, %menu, %itemId, %item)"
              "{ $log = $log @ \"item \" @ %menuId @ \" \" @ %menu @ \" \" @ %itemId @ \" \" @ %item @ \";\"; }"
              "function Bar::onSubmenuSelect(%this, %id, %text) { $log = $log @ \"sub \" @ %id @ \" \" @ %text @ \";\"; }"
              "function Bar::onMouseInMenu(%this, %in) { $log = $log @ \"in \" @ %in @ \";\"; }");
         root = find<GuiControl>("MenuRoot");
      }

      void TearDown() override
      {
         // The canvas closes before the base class tears down, while what GuiTest::SetUp prepared
         // still stands.
         closeTestCanvas();
         GuiTest::TearDown();
      }

      // A 640 x 20 bar at y with File (Open, -, Save ctrl s) and Edit (Undo
      // ctrl z, Redo), shown on the canvas (whose accelerators are then
      // built) and laid out.
      GuiMenuBar *make(S32 y = 0, const std::string &more = "")
      {
         // The script in more runs after File and Edit are filled and before the bar is shown, so
         // added menus come third in order and their accelerators are there when the canvas builds
         // its table.
         eval("MenuRoot.add(new GuiMenuBar(Bar) { Position = \"0 " + std::to_string(y) + "\"; Extent = \"640 20\"; });"
              "Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"Open\", 10);"
              "Bar.addMenuItem(\"File\", \"-\", 11); Bar.addMenuItem(\"File\", \"Save\", 12, \"ctrl s\");"
              "Bar.addMenu(\"Edit\", 2); Bar.addMenuItem(\"Edit\", \"Undo\", 20, \"ctrl z\");"
              "Bar.addMenuItem(\"Edit\", \"Redo\", 21);" +
              more);
         // A test that deletes its bar may call make() again. The open canvas is then kept, and
         // setting the content anew brings in the second bar's accelerators.
         if (!canvas)
            canvas = openTestCanvas(root);
         else
            canvas->setContent(root);
         EXPECT_NE(canvas, nullptr);
         GuiMenuBar *bar = find<GuiMenuBar>("Bar");
         // The titles get their bounds in this pass. Without it titlePoint() would have no
         // laid-out rectangle to aim at, which is also why tests that change the layout run the
         // pass again before they read bounds.
         PreRenderPass(canvas);
         return bar;
      }

      GuiMenuBar::Menu *menu(GuiMenuBar *bar, const char *name) { return bar->findMenu(name); }

      Point2I titlePoint(GuiMenuBar *bar, const char *name)
      {
         // Title bounds are relative to the bar, so the centre has to go through toGlobal before
         // it can serve as a mouse position. For a bar at y 470 that adds 470.
         const RectI &r = menu(bar, name)->bounds;
         return bar->toGlobal(Point2I(r.point.x + r.extent.x / 2, r.point.y + r.extent.y / 2));
      }

      void click(const Point2I &at)
      {
         // The button events carry no position, so the move must come first. The move has effects
         // of its own: with a list open it can switch menus or open a submenu before the button
         // goes down.
         canvasMouseMove(canvas, at.x, at.y);
         canvasLeftButton(canvas, true);
         canvasLeftButton(canvas, false);
      }

      // A canvas point in the middle of row n of a list.
      static Point2I rowPoint(GuiMenuTextListCtrl *list, S32 row)
      {
         // With cells 18 high, row 1 gives 1 * 18 + 9 = 27, the middle of the second row. The row
         // counts shown rows, so hidden items take no number.
         const S32 h = list->getCellExtent().y;
         return list->toGlobal(Point2I(20, row * h + h / 2));
      }

      void key(U8 code, U8 modifier = 0)
      {
         // Sends a key press without its release. The event goes to the canvas and not to the bar,
         // so that one helper reaches both an open list and the accelerators. The ascii value
         // stays 0, leaving the key code and the modifier to identify the key.
         InputEvent event;
         event.deviceType = KeyboardDeviceType;
         event.objType = KeyObjectType;
         event.objInst = code;
         event.action = InputMake;
         event.modifier = modifier;
         event.ascii = 0;
         canvas->processInputEvent(&event);
      }

      static std::string log() { return Con::getVariableString("$log"); }
      static void clearLog() { Con::setVariableString("$log", ""); }

      GuiControl *root = nullptr;
      // Null until the first make(), which uses this to choose between opening a canvas and
      // reusing it.
      GuiCanvas *canvas = nullptr;
   };
}

TEST_F(MenuBarTest, AddingRefusesDigitsAndUnknownMenusAndNamesMenusByTextOrId)
{
   GuiMenuBar *bar = make();
   PrintCapture capture;
   eval("Bar.addMenu(\"1abc\", 7);");
   EXPECT_TRUE(capture.hasError(
      "Cannot add menu 1abc (id = 7).  First character of a menu's text cannot be a digit."));
   // An argument that begins with a digit is looked up as an id, so this asks whether the refused
   // menu was added in spite of the error. That lookup is also why texts may not begin with a
   // digit: "1abc" could not be told from an id.
   EXPECT_EQ(bar->findMenu("7"), nullptr);
   eval("Bar.addMenuItem(\"File\", \"2nd\", 5);");
   EXPECT_TRUE(capture.hasError(
      "Cannot add menu item 2nd (id = 5).  First character of a menu item's text cannot be a digit."));
   eval("Bar.addMenuItem(\"Nope\", \"Thing\", 5);");
   EXPECT_TRUE(capture.hasError("Cannot find menu Nope for addMenuItem."));
   eval("Bar.setMenuItemEnable(\"File\", \"Nothing\", false);");
   EXPECT_TRUE(capture.hasError("Cannot find menu item Nothing for setMenuItemEnable."));
   eval("Bar.setMenuText(\"File\", \"9lives\");");
   EXPECT_TRUE(capture.hasError("Cannot name menu File to 9lives.  First character of a menu's text cannot be a digit."));

   // By text ignoring case, or by id when the argument begins with a digit.
   EXPECT_EQ(bar->findMenu("fILE"), bar->findMenu("1"));
   EXPECT_EQ(bar->findMenuItem(bar->findMenu("2"), "21"), bar->findMenuItem(bar->findMenu("edit"), "redo"));
   EXPECT_EQ(bar->findMenuItem(bar->findMenu("File"), "11")->enabled, false) << "\"-\" is a disabled separator";
   EXPECT_TRUE(bar->findMenuItem(bar->findMenu("File"), "Open")->enabled);

   // Silently nothing for menus that are not there.
   capture.clear();
   eval("Bar.removeMenu(\"Nope\"); Bar.clearMenuItems(\"Nope\");");
   EXPECT_EQ(capture.errorCount(), 0u);
   // Removal finds its menu as findMenu does, so the lower case "file" takes away File.
   eval("Bar.removeMenu(\"file\");");
   EXPECT_EQ(bar->findMenu("File"), nullptr);
}

TEST_F(MenuBarTest, SubmenuItemsGoOnlyToItemsFlaggedAsSubmenus)
{
   GuiMenuBar *bar = make();
   PrintCapture capture;
   eval("Bar.addSubmenuItem(\"Edit\", \"Undo\", \"Deeper\", 30);");
   EXPECT_TRUE(capture.hasError(
      "GuiMenuBar::addSubmenuItem: Attempting to add menuitem 'Deeper' to an invalid submenu"));
   // The same item is watched through the whole test. Setting the submenu flag changes it in
   // place, so the pointer stays good and shows the refused add, the accepted ones and the final
   // clear.
   GuiMenuBar::MenuItem *undo = bar->findMenuItem(menu(bar, "Edit"), "Undo");
   EXPECT_EQ(undo->firstSubmenuItem, nullptr);

   eval("Bar.addSubmenuItem(\"Edit\", \"Nothing\", \"Deeper\", 30);");
   EXPECT_TRUE(capture.hasError("Cannot find menuitem Nothing for addSubmenuItem."));
   eval("Bar.clearSubmenuItems(\"Edit\", \"Undo\");");
   EXPECT_TRUE(capture.hasError("GuiMenuBar::clearSubmenuItems: Attempting to clear an invalid submenu"));

   // The flag must be set before the adds, or they are refused like the one above. The second item
   // is appended behind the first, with an empty accelerator and check group 4.
   eval("Bar.setMenuItemSubmenuState(\"Edit\", \"Undo\", true);"
        "Bar.addSubmenuItem(\"Edit\", \"Undo\", \"Deeper\", 30);"
        "Bar.addSubmenuItem(\"Edit\", \"Undo\", \"Deepest\", 31, \"\", 4);");
   ASSERT_NE(undo->firstSubmenuItem, nullptr);
   EXPECT_STREQ(undo->firstSubmenuItem->text, "Deeper");
   EXPECT_EQ(undo->firstSubmenuItem->submenuParentMenu, menu(bar, "Edit"));
   EXPECT_EQ(undo->firstSubmenuItem->nextMenuItem->checkGroup, 4);
   // By id when the item argument is an id.
   eval("Bar.setSubmenuItemChecked(\"Edit\", \"20\", \"31\", true);");
   // Checking an item gives it the check mark's image, which is number 0 until another is set.
   EXPECT_EQ(undo->firstSubmenuItem->nextMenuItem->bitmapIndex, 0);
   eval("Bar.setSubmenuItemChecked(\"Edit\", \"Undo\", \"Nowhere\", true);");
   EXPECT_TRUE(capture.hasError("Cannot find submenu item Nowhere for setSubmenuItemChecked."));
   // The same call failed above while Undo was unflagged. Now that it is a submenu, the call
   // empties its list.
   eval("Bar.clearSubmenuItems(\"Edit\", \"Undo\");");
   EXPECT_EQ(undo->firstSubmenuItem, nullptr);
}

TEST_F(MenuBarTest, CheckingAnItemOfAGroupUnchecksTheOthersOfThatGroupOnly)
{
   // World and Terrain share check group 1, while Grid and Axes are added without a group, so one
   // menu shows both behaviours.
   GuiMenuBar *bar = make(0, "Bar.addMenu(\"Window\", 3);"
                             "Bar.addMenuItem(\"Window\", \"World\", 30, \"\", 1);"
                             "Bar.addMenuItem(\"Window\", \"Terrain\", 31, \"\", 1);"
                             "Bar.addMenuItem(\"Window\", \"Grid\", 32);"
                             "Bar.addMenuItem(\"Window\", \"Axes\", 33);");
   GuiMenuBar::Menu *window = menu(bar, "Window");
   // Image 0 is the check mark only until setCheckmarkBitmapIndex is called, so this test for a
   // mark holds for the steps before that call.
   auto checked = [&](const char *item) { return bar->findMenuItem(window, item)->bitmapIndex == 0; };
   eval("Bar.setMenuItemChecked(\"Window\", \"World\", true);");
   // World holds the mark of group 1 at this point. Checking Terrain has to take it away, as both
   // carry the same group number.
   eval("Bar.setMenuItemChecked(\"Window\", \"Terrain\", true);");
   EXPECT_FALSE(checked("World"));
   EXPECT_TRUE(checked("Terrain"));
   // Without a group the others stay.
   eval("Bar.setMenuItemChecked(\"Window\", \"Grid\", true); Bar.setMenuItemChecked(\"Window\", \"Axes\", true);");
   EXPECT_TRUE(checked("Grid"));
   EXPECT_TRUE(checked("Axes"));
   EXPECT_TRUE(checked("Terrain"));
   eval("Bar.setMenuItemChecked(\"Window\", \"Grid\", false);");
   EXPECT_FALSE(checked("Grid"));
   // Another check mark image: the group's old mark (image 0) no longer counts.
   eval("Bar.setCheckmarkBitmapIndex(2); Bar.setMenuItemChecked(\"Window\", \"World\", true);");
   EXPECT_EQ(bar->findMenuItem(window, "World")->bitmapIndex, 2);
}

TEST_F(MenuBarTest, TitlesLieSideBySideFromThePaddingAndMarginsAloneMoveNone)
{
   GuiMenuBar *bar = make(0, "Bar.Padding = 10;");
   eval("Bar.Padding = 10; Bar.setMenuText(\"File\", \"File\");");
   PreRenderPass(canvas);
   GFont *font = bar->getProfile()->mFont.operator->();
   // These are copies, not references. The later passes rewrite the menus' bounds, and the old
   // position of Edit is needed for comparison after that.
   const RectI file = menu(bar, "File")->bounds;
   const RectI edit = menu(bar, "Edit")->bounds;
   EXPECT_EQ(file.point.x, 10);
   // The 12 is the horizontal margin of 6 on both sides of the text. The height loses a vertical
   // margin of 1 at top and bottom, leaving 18 of the bar's 20.
   EXPECT_EQ(file.extent.x, font->measure("File") + 12);
   EXPECT_EQ(file.extent.y, 20 - 2);
   EXPECT_EQ(edit.point.x, file.point.x + file.extent.x);

   eval("Bar.setMenuMargins(20, 2, 4);");
   PreRenderPass(canvas);
   EXPECT_EQ(menu(bar, "Edit")->bounds.point.x, edit.point.x) << "margins alone lay nothing out";
   // Hiding a title does cause a new layout, and that is when the margins set above take effect.
   // Edit moves up to the padding at x 10, its width grows by 2 * 20 and its height falls by 2 * 2
   // to 16.
   eval("Bar.setMenuVisible(\"File\", false);");
   PreRenderPass(canvas);
   EXPECT_EQ(menu(bar, "Edit")->bounds.point.x, 10);
   EXPECT_EQ(menu(bar, "Edit")->bounds.extent.x, font->measure("Edit") + 40);
   EXPECT_EQ(menu(bar, "Edit")->bounds.extent.y, 20 - 4);
}

TEST_F(MenuBarTest, ATitlesBitmapIndexFarPastTheArrayLaysTheTitleOutAsText)
{
   GuiMenuBar *bar = make();
   const RectI before = menu(bar, "File")->bounds;
   // Three times the index is past what an S32 holds.
   eval("Bar.setMenuBitmapIndex(\"File\", 1000000000, false, true);");
   PreRenderPass(canvas);
   const RectI after = menu(bar, "File")->bounds;
   EXPECT_EQ(after.point.x, before.point.x);
   EXPECT_EQ(after.extent.x, before.extent.x);
   EXPECT_EQ(after.extent.y, before.extent.y);
}

TEST_F(MenuBarTest, AClickOnATitleOpensItsListBelowAndAClickOnARowChoosesIt)
{
   GuiMenuBar *bar = make();
   click(titlePoint(bar, "Edit"));
   EXPECT_EQ(log(), "menu 2 Edit;");
   ASSERT_TRUE(bar->isMenuOpen());
   GuiMenuTextListCtrl *list = bar->getMenuList();
   GuiControl *frame = list->getParent();
   // The bar lies at the canvas's origin, so its title bounds can be compared with the frame's
   // canvas position without conversion.
   const RectI &title = menu(bar, "Edit")->bounds;
   EXPECT_EQ(frame->getPosition().x, title.point.x);
   EXPECT_EQ(frame->getPosition().y, title.point.y + title.extent.y);
   // The frame is 3 wider than the list on either side, which is also why the list starts at x 3
   // inside it.
   EXPECT_EQ(frame->getExtent().x, list->getExtent().x + 6);
   EXPECT_EQ(list->getPosition().x, 3);
   EXPECT_EQ(list->getRowCount(), 2u);
   // Undo's row: no bitmap, no submenu, its accelerator in the third column.
   EXPECT_STREQ(list->getRow(0).text, "\x01\x01\tUndo\tctrl z");
   ASSERT_EQ(list->mColumnOffsets.size(), 3u);
   EXPECT_EQ(list->mColumnOffsets[0], -1);

   clearLog();
   // Choosing a row closes the list, so neither list nor frame is used past this click.
   click(rowPoint(list, 1));
   EXPECT_EQ(log(), "item 2 Edit 21 Redo;");
   EXPECT_FALSE(bar->isMenuOpen());
   EXPECT_EQ(bar->getOpenMenu(), nullptr);
}

TEST_F(MenuBarTest, ReturnChoosesTheSelectedRowEscapeAndAClickOutsideChooseNothing)
{
   GuiMenuBar *bar = make();
   click(titlePoint(bar, "File"));
   ASSERT_TRUE(bar->isMenuOpen());
   clearLog();
   key(KEY_ESCAPE);
   EXPECT_FALSE(bar->isMenuOpen());
   EXPECT_EQ(log(), "");

   click(titlePoint(bar, "File"));
   // This point lies off both the titles and the open list. The click closes the list, and the log
   // gains nothing beyond the entry from opening it.
   click(Point2I(400, 300));
   EXPECT_FALSE(bar->isMenuOpen());
   EXPECT_EQ(log(), "menu 1 File;");

   clearLog();
   click(titlePoint(bar, "File"));
   // Three presses end on row 2, which is Save, and Return then makes the same callback as a click
   // on that row.
   key(KEY_DOWN);
   key(KEY_DOWN);
   key(KEY_DOWN);
   key(KEY_RETURN);
   EXPECT_EQ(log(), "menu 1 File;item 1 File 12 Save;");
   // The separator's row is inactive: chosen, it says nothing.
   clearLog();
   click(titlePoint(bar, "File"));
   click(rowPoint(bar->getMenuList(), 1));
   EXPECT_EQ(log(), "menu 1 File;");
   EXPECT_FALSE(bar->isMenuOpen());
}

TEST_F(MenuBarTest, WithHiddenItemsBeforeItTheThirdShownRowIsTheThirdVisibleItem)
{
   // The loop makes Tool0 to Tool5 with ids 40 to 45. With Tool0 and Tool2 hidden, the rows are
   // Tool1, Tool3, Tool4 and Tool5, so row 2 must give id 44. Counting hidden items too would give
   // Tool2 and id 42.
   GuiMenuBar *bar = make(0, "Bar.addMenu(\"Tools\", 4);"
                             "for ($i = 0; $i < 6; $i++) Bar.addMenuItem(\"Tools\", \"Tool\" @ $i, 40 + $i);"
                             "Bar.setMenuItemVisible(\"Tools\", \"Tool0\", false);"
                             "Bar.setMenuItemVisible(\"Tools\", \"Tool2\", false);");
   click(titlePoint(bar, "Tools"));
   ASSERT_TRUE(bar->isMenuOpen());
   EXPECT_EQ(bar->getMenuList()->getRowCount(), 4u);
   clearLog();
   click(rowPoint(bar->getMenuList(), 2));
   EXPECT_EQ(log(), "item 4 Tools 44 Tool4;");
}

TEST_F(MenuBarTest, AMenuWithEveryItemHiddenDoesNotOpenButSaysItWasSelected)
{
   // Covers two ways of having no rows: Edit has items but hides them all, and Empty has none. In
   // both cases no list opens, though selecting Edit still makes its callback.
   GuiMenuBar *bar = make(0, "Bar.setMenuItemVisible(\"Edit\", \"Undo\", false);"
                             "Bar.setMenuItemVisible(\"Edit\", \"Redo\", false);"
                             "Bar.addMenu(\"Empty\", 5);");
   click(titlePoint(bar, "Edit"));
   EXPECT_EQ(log(), "menu 2 Edit;");
   EXPECT_FALSE(bar->isMenuOpen());
   EXPECT_EQ(bar->getOpenMenu(), nullptr);
   click(titlePoint(bar, "Empty"));
   EXPECT_FALSE(bar->isMenuOpen());
}

TEST_F(MenuBarTest, AListThatWouldLeaveTheCanvasOpensAboveItsTitle)
{
   // The bar's lower edge would be at 470 + 20 = 490, below the 480 high root, so there is no room
   // for a list underneath. The frame must instead end where the bar begins, at 470.
   GuiMenuBar *bar = make(470);
   click(titlePoint(bar, "File"));
   ASSERT_TRUE(bar->isMenuOpen());
   GuiControl *frame = bar->getMenuList()->getParent();
   EXPECT_EQ(frame->getPosition().y + frame->getExtent().y, 470);
}

TEST_F(MenuBarTest, MovingOverAnotherTitleWhileAListIsOpenSwitchesMenus)
{
   GuiMenuBar *bar = make();
   click(titlePoint(bar, "File"));
   ASSERT_EQ(bar->getOpenMenu(), menu(bar, "File"));
   clearLog();
   const Point2I edit = titlePoint(bar, "Edit");
   // A move without a click is enough here because a list is already open. Edit has two rows and
   // File three, so the row count below shows that the list was rebuilt for the new menu.
   canvasMouseMove(canvas, edit.x, edit.y);
   EXPECT_EQ(log(), "menu 2 Edit;");
   ASSERT_TRUE(bar->isMenuOpen());
   EXPECT_EQ(bar->getOpenMenu(), menu(bar, "Edit"));
   EXPECT_EQ(bar->getMenuList()->getRowCount(), 2u);
}

TEST_F(MenuBarTest, HoveringASubmenuRowOpensItsListBesideAndItsItemsNameTheTopMenu)
{
   GuiMenuBar *bar = make(0, "Bar.addMenu(\"Terrain\", 6);"
                             "Bar.addMenuItem(\"Terrain\", \"Brush\", 60);"
                             "Bar.addMenuItem(\"Terrain\", \"Actions\", 61);"
                             "Bar.setMenuItemSubmenuState(\"Terrain\", \"Actions\", true);"
                             "Bar.addSubmenuItem(\"Terrain\", \"Actions\", \"Raise\", 70);"
                             "Bar.addSubmenuItem(\"Terrain\", \"Actions\", \"Lower\", 71);");
   click(titlePoint(bar, "Terrain"));
   GuiMenuTextListCtrl *list = bar->getMenuList();
   ASSERT_NE(list, nullptr);
   // The second byte of a row's text is its submenu code: 2 here, where a plain row such as Undo
   // has 1.
   EXPECT_EQ(list->getRow(1).text[1], 2) << "a submenu row carries the submenu code";
   clearLog();
   const Point2I row1 = rowPoint(list, 1);
   canvasMouseMove(canvas, row1.x, row1.y);
   canvasMouseMove(canvas, row1.x + 1, row1.y);
   EXPECT_EQ(log(), "sub 61 Actions;") << "once, however often the mouse moves on the row";
   ASSERT_TRUE(bar->isSubmenuOpen());
   GuiMenuTextListCtrl *sub = bar->getSubmenuList();
   GuiControl *frame = list->getParent(), *subFrame = sub->getParent();
   EXPECT_EQ(subFrame->getPosition().x, frame->getPosition().x + frame->getExtent().x);
   // Actions is row 1, so its submenu starts one cell height below the top of the parent's frame.
   EXPECT_EQ(subFrame->getPosition().y, frame->getPosition().y + list->getCellExtent().y);
   EXPECT_EQ(sub->getCellExtent().y, list->getCellExtent().y + 1);

   // Back on another row the submenu goes.
   const Point2I row0 = rowPoint(list, 0);
   canvasMouseMove(canvas, row0.x, row0.y);
   EXPECT_FALSE(bar->isSubmenuOpen());
   canvasMouseMove(canvas, row1.x, row1.y);
   ASSERT_TRUE(bar->isSubmenuOpen());
   clearLog();
   // The submenu was closed and opened again, so its list is fetched anew instead of using sub,
   // which belonged to the first opening.
   click(rowPoint(bar->getSubmenuList(), 1));
   // The callback gets id 6 and Terrain, the top menu, and not 61 and Actions, the row that the
   // submenu hangs from.
   EXPECT_EQ(log(), "item 6 Terrain 71 Lower;");
   EXPECT_FALSE(bar->isMenuOpen());
   EXPECT_FALSE(bar->isSubmenuOpen());
}

TEST_F(MenuBarTest, AcceleratorsSelectTheirMenuThenChooseTheItemAndUnreadableOnesAreDropped)
{
   // The capture starts before make(), because the error about the unreadable accelerator is
   // printed while the bar is being built and shown.
   PrintCapture capture;
   GuiMenuBar *bar = make(0, "Bar.addMenuItem(\"Edit\", \"Odd\", 22, \"ctrl nosuchkey\");");
   EXPECT_TRUE(capture.hasError("ctrl nosuchkey")) << "the error names the accelerator";
   GuiMenuBar::MenuItem *odd = bar->findMenuItem(menu(bar, "Edit"), "Odd");
   ASSERT_NE(odd, nullptr) << "the item stays";
   EXPECT_EQ(odd->accelerator, nullptr);
   // Index 0 means that an item has no accelerator, which is why the numbering starts at 1 and why
   // Open, added without one, also has 0.
   EXPECT_EQ(odd->acceleratorIndex, 0);
   // Numbered from 1 in menu and item order.
   EXPECT_EQ(bar->findMenuItem(menu(bar, "File"), "Save")->acceleratorIndex, 1);
   EXPECT_EQ(bar->findMenuItem(menu(bar, "Edit"), "Undo")->acceleratorIndex, 2);
   EXPECT_EQ(bar->findMenuItem(menu(bar, "File"), "Open")->acceleratorIndex, 0);

   key(KEY_Z, ModifierLeftCtrl);
   EXPECT_EQ(log(), "menu 2 Edit;item 2 Edit 20 Undo;");
   clearLog();
   eval("Bar.setMenuItemEnable(\"Edit\", \"Undo\", false);");
   // The accelerator still fires for a disabled item and selects its menu. It is the choosing of
   // the item that stops, so the first of the two callbacks remains.
   key(KEY_Z, ModifierLeftCtrl);
   EXPECT_EQ(log(), "menu 2 Edit;") << "a disabled item is not chosen";
}

TEST_F(MenuBarTest, TheHoverCallbackSaysInAfterThirtyOneTicksAndOutWhenTheMouseLeaves)
{
   GuiMenuBar *bar = make();
   const Point2I file = titlePoint(bar, "File");
   canvasMouseMove(canvas, file.x, file.y);
   // Ticks are given by hand, so no real time passes. Exactly HoverDelayTicks of them stay silent
   // and the next one speaks, which puts the limit at more than the delay, not at reaching it.
   for (S32 i = 0; i < GuiMenuBar::HoverDelayTicks; i++)
      bar->processTick();
   EXPECT_EQ(log(), "");
   bar->processTick();
   EXPECT_EQ(log(), "in 1;");
   bar->processTick();
   EXPECT_EQ(log(), "in 1;");
   canvasMouseMove(canvas, 300, 300);
   EXPECT_EQ(log(), "in 1;in 0;");
   // A short visit says nothing.
   canvasMouseMove(canvas, file.x, file.y);
   // One tick is far short of the delay, so "in 1" was not said and leaving must not say "in 0"
   // either.
   bar->processTick();
   canvasMouseMove(canvas, 300, 300);
   EXPECT_EQ(log(), "in 1;in 0;");
}

TEST_F(MenuBarTest, ABarDeletedWithItsListOpenOrByItsOwnCallbackFreesEverything)
{
   GuiMenuBar *bar = make();
   click(titlePoint(bar, "File"));
   ASSERT_TRUE(bar->isMenuOpen());
   // Counted while the list is open, so the total includes the layer that holds it. Deleting the
   // bar must remove just that one layer.
   const U32 layers = canvas->size();
   eval("Bar.delete();");
   EXPECT_EQ(find<GuiMenuBar>("Bar"), nullptr);
   EXPECT_EQ(canvas->size(), layers - 1) << "the list's catcher went with the bar";

   bar = make();
   // Replaces the logging callback from SetUp for this test. The bar is destroyed inside its own
   // call, so the code that made the call must not touch the bar once it returns. The log is
   // assigned and not appended to, which drops the earlier "menu 2 Edit;" entry.
   eval("function Bar::onMenuItemSelect(%this) { %this.delete(); $log = \"gone\"; }");
   click(titlePoint(bar, "Edit"));
   click(rowPoint(bar->getMenuList(), 0));
   EXPECT_EQ(log(), "gone");
   // Looked up by name, as the bar pointer no longer refers to a living object.
   EXPECT_EQ(find<GuiMenuBar>("Bar"), nullptr);
}
