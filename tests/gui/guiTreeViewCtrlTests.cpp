// The tree view through its script methods and handlers: ids and the free
// list, inserting and removing, the rows and their rebuilds, expansion,
// icons, selection and its callbacks, look-ups and their errors, the keys and
// the mouse, and scripts that delete the tree or select again from inside a
// callback.
#include "guiTestSupport.h"
#include "treeSkin.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTreeViewCtrl.h"
#include "platform/keyCodes.h"
#include "testing/printCapture.h"

namespace
{
   // The code is narrowed to eight bits to fit the event, so it must lie below 256. Fields not set
   // here keep whatever GuiEventInfo's constructor gives them.
   GuiEventInfo key(U16 code, U8 modifier = 0)
   {
      GuiEventInfo event;
      event.keyCode = U8(code);
      event.modifier = modifier;
      return event;
   }

   // x and y are canvas coordinates, so a point inside the tree has to go through toGlobal first,
   // as rowText and rowExpander do. A click count of 2 makes the event a double click.
   GuiEventInfo click(S32 x, S32 y, U8 modifier = 0, U8 clicks = 1)
   {
      GuiEventInfo event;
      event.mousePoint.set(x, y);
      event.modifier = modifier;
      event.mouseClickCount = clicks;
      return event;
   }
}

// A test calls make() for an awake tree and usually sample() to fill it. The script helpers reach
// the tree by its global name, Tree, so a test that needs a second tree deletes TreeRoot before it
// calls make() again. Handlers can be driven directly with the events built above, without a
// window.
class TreeViewTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      // The bitmap is put in place before any control uses TreeProfile, whose bitmap field names
      // it without the extension. Connector widths, and with them the hit zones, come from this
      // skin.
      putBitmap("ui/tree.png", treeSkin::BitmapWidth, treeSkin::BitmapHeight, treeSkin::pixel);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
           "new GuiControlProfile(TreeProfile) { bitmap = \"ui/tree\"; canKeyFocus = true; };");
   }

   // An awake tree named Tree in a 300 x 200 scroll control at the root's
   // top-left corner (the tree at 1 1).
   GuiTreeViewCtrl *make(const std::string &fields = "")
   {
      // The caller's fields are spliced in after Profile and Position within the same object
      // block, so a field repeated there replaces the default. Passing Profile = "BigTreeProfile",
      // for example, wins over TreeProfile.
      eval("new GuiControl(TreeRoot) { Extent = \"640 480\"; };"
           "TreeRoot.add(new GuiScrollCtrl(TreeHolder) { Extent = \"300 200\"; hScrollBar = \"alwaysOff\";"
           " vScrollBar = \"alwaysOff\"; });"
           "TreeHolder.add(new GuiTreeViewCtrl(Tree) { Profile = \"TreeProfile\"; Position = \"1 1\"; " +
           fields + " });");
      // The whole branch is woken from its root, so the scroll control and the tree are awake
      // before a test inserts items whose text has to be measured.
      find<GuiControl>("TreeRoot")->awaken();
      // Callbacks a previous test defined do nothing here.
      for (const char *callback : {"onSelect", "onInspect", "onAddSelection", "onRemoveSelection", "onUnSelect",
                                   "onClearSelection", "onKeyDown", "onRightMouseDown"})
         eval(std::string("function Tree::") + callback + "(%this, %a, %b) {}");
      return find<GuiTreeViewCtrl>("Tree");
   }

   // Evaluates one script expression and gives its result as text, so numbers and booleans are
   // compared as strings such as "1" and "0". Wrapping it in a return statement means the argument
   // must be an expression without its own semicolon.
   static std::string value(const std::string &expression)
   {
      return Con::evaluateText(("return " + expression + ";").c_str());
   }

   // The visible rows' texts, "|" between them.
   static std::string rows(GuiTreeViewCtrl *tree)
   {
      // getRowCount carries out a rebuild that is still pending, so calling it ahead of getRowItem
      // makes the texts reflect the latest inserts and removals.
      std::string all;
      for (S32 i = 0; i < tree->getRowCount(); i++)
         all += std::string(i ? "|" : "") + tree->getRowItem(i)->mText;
      return all;
   }

   // A sample: a(1) with children b(2) and c(3); b has d(4); e(5) at the top.
   static void sample()
   {
      // The ids noted above hold only in a tree that has given out none yet; many tests then use
      // the bare numbers. Because d is inserted after c, row order differs from id order: fully
      // open, the rows a, b, d, c, e have the ids 1, 2, 4, 3, 5.
      eval("$a = Tree.insertItem(0, \"a\", \"va\"); $b = Tree.insertItem($a, \"b\", \"vb\");"
           "$c = Tree.insertItem($a, \"c\", \"vc\"); $d = Tree.insertItem($b, \"d\", \"vd\");"
           "$e = Tree.insertItem(0, \"e\", \"ve\");");
   }

   // The canvas point in the middle of a row's text.
   static Point2I rowText(GuiTreeViewCtrl *tree, S32 row)
   {
      // The point lies past the indentation and the connector, then 6 pixels into the text. With
      // 16-pixel tabs and connectors, an item at level 2 gives x = 32 + 16 + 6 = 54, and row 2 at
      // 20 pixels a row gives y = 50. The row index must be a currently visible row.
      const GuiTreeViewCtrl::Item *item = tree->getRowItem(row);
      return tree->toGlobal(Point2I(item->mTabLevel * tree->mTabSize + treeSkin::Width + 6,
                                    row * tree->mItemHeight + tree->mItemHeight / 2));
   }

   // The canvas point on a row's expander glyph.
   static Point2I rowExpander(GuiTreeViewCtrl *tree, S32 row)
   {
      // Leaves out the connector's width that rowText adds, so the point falls 4 pixels into the
      // connector itself. A leaf has a connector there too, which lets a test click where an
      // expander would be.
      const GuiTreeViewCtrl::Item *item = tree->getRowItem(row);
      return tree->toGlobal(Point2I(item->mTabLevel * tree->mTabSize + 4, row * tree->mItemHeight + 5));
   }
};

TEST_F(TreeViewTest, IdsCountFromOneTheFirstTopItemIsTheRootAndARemovedIdIsReused)
{
   GuiTreeViewCtrl *tree = make();
   // An id of 0 stands for no item, which is why ids start at 1 and why 0 as a parent means the
   // top level.
   EXPECT_EQ(value("Tree.getFirstRootItem()"), "0");
   EXPECT_EQ(value("Tree.insertItem(0, \"one\", \"1\")"), "1");
   EXPECT_EQ(value("Tree.insertItem(0, \"two\")"), "2");
   // The last two arguments are the normal and expanded image numbers. The empty string before
   // them is the class name for the icon, and an empty one yields DefaultIcon.
   EXPECT_EQ(value("Tree.insertItem(1, \"child\", \"c\", \"\", 3, 4)"), "3");
   EXPECT_EQ(value("Tree.getFirstRootItem()"), "1");
   EXPECT_EQ(value("Tree.getNextSibling(1)"), "2");
   EXPECT_EQ(value("Tree.getPrevSibling(2)"), "1");
   EXPECT_EQ(value("Tree.getParent(3)"), "1");
   EXPECT_EQ(value("Tree.getChild(1)"), "3");
   EXPECT_EQ(value("Tree.getItemValue(3)"), "c");
   EXPECT_EQ(value("Tree.getItemValue(2)"), "");
   EXPECT_EQ(tree->getItem(3)->mNormalImage, 3);
   EXPECT_EQ(tree->getItem(3)->mExpandedImage, 4);
   EXPECT_EQ(tree->getItem(3)->mIcon, GuiTreeViewCtrl::DefaultIcon);
   EXPECT_EQ(value("Tree.getItemCount()"), "3");

   // Removing the root takes its child; the root moves to the next one.
   EXPECT_EQ(value("Tree.removeItem(1)"), "1");
   // Of three items, the root and its child 3 are gone, leaving item 2 alone.
   EXPECT_EQ(value("Tree.getItemCount()"), "1");
   EXPECT_EQ(value("Tree.getFirstRootItem()"), "2");
   // A second removal of the same id finds no item and reports failure rather than disturbing the
   // free list.
   EXPECT_EQ(value("Tree.removeItem(1)"), "0");
   // Last removed, first reused.
   EXPECT_EQ(value("Tree.insertItem(0, \"three\")"), "1");
   // The child's id 3 went onto the free list before its parent's id 1, so 1 came back first and 3
   // comes now. With the list empty, the next insert has to take the new id 4.
   EXPECT_EQ(value("Tree.insertItem(0, \"four\")"), "3");
   EXPECT_EQ(value("Tree.insertItem(0, \"five\")"), "4");
   // Rows keep insertion order, not id order: their ids here are 2, 1, 3, 4.
   EXPECT_EQ(rows(tree), "two|three|four|five");
   EXPECT_EQ(value("Tree.findItemByName(\"four\")"), "3");
   EXPECT_EQ(value("Tree.findItemByName(\"Four\")"), "0");
   // A failed look-up by object id gives -1, unlike the look-up by name, which gives 0.
   EXPECT_EQ(value("Tree.findItemByObjectId(1)"), "-1");
   // Appending after the last top item also once that item is gone.
   eval("Tree.removeItem(4); Tree.insertItem(0, \"six\"); Tree.insertItem(2, \"under\");"
        "Tree.removeItem(3); Tree.insertItem(2, \"again\");");
   // Item 2 was not expanded, so a full build is needed to list its children. "six" follows
   // "three" because both items that once stood after it, "four" and "five", have been removed.
   eval("Tree.buildVisibleTree(true);");
   EXPECT_EQ(rows(tree), "two|under|again|three|six");

   eval("Tree.clear();");
   EXPECT_EQ(value("Tree.getItemCount()"), "0");
   EXPECT_EQ(tree->getRowCount(), 0);
   // Clearing also restarts the numbering, so the ids go back to 1 instead of continuing from the
   // highest one used.
   EXPECT_EQ(value("Tree.insertItem(0, \"again\")"), "1");
}

TEST_F(TreeViewTest, RowsFollowExpansionAndInsertingUnderACollapsedParentRebuildsNothing)
{
   GuiTreeViewCtrl *tree = make();
   sample();
   EXPECT_EQ(rows(tree), "a|e");
   // The count is read after rows() has carried out the rebuild pending from the sample's inserts;
   // read earlier, it would later include that rebuild and the comparison would fail.
   const U32 rebuilds = tree->getRebuildCount();
   eval("Tree.insertItem($b, \"f\");");
   EXPECT_EQ(rows(tree), "a|e");
   // The call to rows() just before would have triggered any pending rebuild, so an equal count
   // shows that the hidden insert did not even request one.
   EXPECT_EQ(tree->getRebuildCount(), rebuilds);
   EXPECT_EQ(value("Tree.getItemCount()"), "6");

   // A full build lists collapsed items too; a later normal one hides them.
   eval("Tree.buildVisibleTree(true);");
   // The build walks depth first: a, then b with its children d and f, then c, and last the top
   // item e. Row 2 is therefore d, two levels below the top.
   EXPECT_EQ(rows(tree), "a|b|d|f|c|e");
   EXPECT_EQ(tree->getRowItem(2)->mTabLevel, 2);
   eval("Tree.buildVisibleTree(false);");
   EXPECT_EQ(rows(tree), "a|e");

   EXPECT_EQ(value("Tree.expandItem($d)"), "1");   // opens its ancestors too
   EXPECT_EQ(rows(tree), "a|b|d|f|c|e");
   EXPECT_EQ(value("Tree.expandItem($a, false)"), "1");
   EXPECT_EQ(rows(tree), "a|e");
   EXPECT_EQ(value("Tree.expandItem($a)"), "1");
   EXPECT_EQ(rows(tree), "a|b|d|f|c|e");   // b stayed open
   // Under an open parent the new item shows at once.
   eval("Tree.insertItem($a, \"g\");");
   // New children go to the end of their parent's list, so g comes after c and still before e,
   // which is not a child of a.
   EXPECT_EQ(rows(tree), "a|b|d|f|c|g|e");

   // removeAllChildren takes grandchildren too.
   eval("Tree.removeAllChildren($a);");
   // Five of the seven items go: b, c and g as children, d and f as grandchildren.
   EXPECT_EQ(value("Tree.getItemCount()"), "2");
   EXPECT_EQ(rows(tree), "a|e");
   EXPECT_EQ(value("Tree.getChild($a)"), "0");
   // A freed id gives a null pointer. Id 2 was the child b and id 4 the grandchild d, so both
   // depths are checked.
   EXPECT_EQ(tree->getItem(2), nullptr);
   EXPECT_EQ(tree->getItem(4), nullptr);

   // The cell is as wide as the widest row's estimate plus 1.
   EXPECT_EQ(tree->getCellExtent().x, tree->getMaxRowWidth() + 1);
   EXPECT_EQ(tree->getCellExtent().y, 20);
   // Two rows of 20 pixels make the control 40 high; its height follows the visible rows, not the
   // number of items.
   EXPECT_EQ(tree->getExtent().y, 40);
}

TEST_F(TreeViewTest, ATreeWithARootRebuildsOnEvery31stFrameAndWithoutOneNever)
{
   GuiTreeViewCtrl *tree = make();
   const U32 empty = tree->getRebuildCount();
   // A hundred frames would cover three intervals of 31, so a count that stays put shows that an
   // empty tree does not rebuild on the timer.
   for (S32 i = 0; i < 100; i++)
      tree->beforeRender();
   EXPECT_EQ(tree->getRebuildCount(), empty);

   sample();
   tree->getRowCount();   // the inserts' rebuild
   const U32 start = tree->getRebuildCount();
   // Thirty frames must leave the count alone and the next must raise it by one. The empty frames
   // run earlier may not bring this first timed rebuild forward.
   for (S32 i = 0; i < 30; i++)
      tree->beforeRender();
   EXPECT_EQ(tree->getRebuildCount(), start);
   tree->beforeRender();
   EXPECT_EQ(tree->getRebuildCount(), start + 1);
   // A second full interval shows that the frame count starts over after a rebuild, rather than
   // rebuilding on each frame from then on.
   for (S32 i = 0; i < 31; i++)
      tree->beforeRender();
   EXPECT_EQ(tree->getRebuildCount(), start + 2);
}

TEST_F(TreeViewTest, ASingleSelectionTreeUnselectsEachOldItemThenClears)
{
   GuiTreeViewCtrl *tree = make("MultipleSelections = false;");
   sample();
   // The handlers append to one shared log, so the test checks their order and not just that each
   // was called.
   eval("$log = \"\";"
        "function Tree::onUnSelect(%this, %id) { $log = $log @ \"unselect \" @ %id @ \";\"; }"
        "function Tree::onClearSelection(%this) { $log = $log @ \"clear;\"; }"
        "function Tree::onAddSelection(%this, %id) { $log = $log @ \"add \" @ %id @ \";\"; }"
        "function Tree::onSelect(%this, %id) { $log = $log @ \"select \" @ %id @ \";\"; }"
        "function Tree::onInspect(%this, %id) { $log = $log @ \"inspect \" @ %id @ \";\"; }");
   EXPECT_EQ(value("Tree.selectItem($a)"), "1");
   // onClearSelection is called even though nothing was selected, while onUnSelect is not, since
   // there is no old item to report.
   EXPECT_EQ(value("$log"), "clear;add 1;select 1;");   // a is a parent: no onInspect
   eval("$log = \"\";");
   EXPECT_EQ(value("Tree.selectItem($e)"), "1");
   // The old item is reported and the selection cleared before the new item is added. Item e has
   // no children, so onInspect follows onSelect this time.
   EXPECT_EQ(value("$log"), "unselect 1;clear;add 5;select 5;inspect 5;");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "1");
   EXPECT_EQ(value("Tree.getSelectedItem()"), "5");
   // Script items carry no object, so the selected object is -1 although an item is selected.
   EXPECT_EQ(value("Tree.getSelectedObject()"), "-1");
   // An item's selected flag is kept apart from the list of selected ids, so both are checked:
   // they must agree after a replacement.
   EXPECT_FALSE(tree->getItem(1)->isSelected());
   EXPECT_TRUE(tree->getItem(5)->isSelected());
}

TEST_F(TreeViewTest, MultipleSelectionsKeepTheNewestFirstAndDeselectingLeavesNoIdBehind)
{
   GuiTreeViewCtrl *tree = make();
   sample();
   eval("Tree.selectItem($a); Tree.selectItem($e); Tree.addSelection($c);");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "3");
   // The list puts the latest selection in front and ends each id with a space, the last one
   // included: c, e, a give "3 5 1 ".
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "3 5 1 ");
   EXPECT_EQ(tree->getSelectedItemAt(0)->mId, 3);
   // Scrolled into view: its parent opened.
   EXPECT_TRUE(tree->getItem(1)->isExpanded());

   // The two ways of deselecting, selectItem with false and removeSelection, must both take the id
   // out of the list.
   eval("Tree.selectItem($e, false); Tree.removeSelection($a);");
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "3 ");
   // A rebuild selects nothing again.
   eval("Tree.buildVisibleTree(false);");
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "3 ");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "1");

   // By value among a parent's children, ignoring case.
   eval("Tree.addChildSelectionByValue($a, \"VB\");");
   // The match is against item values, not texts: "VB" finds b through its value "vb". Being
   // newest, id 2 goes in front of 3.
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "2 3 ");
   eval("Tree.removeChildSelectionByValue($a, \"vc\"); Tree.addChildSelectionByValue($a, \"none\");");
   // Removing by "vc" takes out c, and a value that no child has changes nothing.
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "2 ");

   // Ids that name no item wait in the list until an item with it appears.
   eval("Tree.clearSelection(); Tree.addSelection(9);");
   // The waiting id 9 is left out of the count, which covers only ids that name an existing item.
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "0");
   // The sample used ids 1 to 5, so these four inserts take 6 to 9 and the last one meets the
   // waiting id.
   eval("Tree.insertItem(0, \"six\"); Tree.insertItem(0, \"seven\"); Tree.insertItem(0, \"eight\");"
        "Tree.insertItem(0, \"nine\");");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "1");
   EXPECT_TRUE(tree->getItem(9)->isSelected());
}

TEST_F(TreeViewTest, ARemovedItemLeavesTheSelectionAndItsReusedIdIsNotSelected)
{
   GuiTreeViewCtrl *tree = make();
   sample();
   eval("$log = \"\"; function Tree::onUnSelect(%this, %id) { $log = $log @ %id @ \";\"; }"
        "Tree.selectItem($e); Tree.addSelection($d);");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "2");
   eval("Tree.removeItem($b);");   // takes d
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "1");
   // The removed child's id must leave the selected list itself. Had 4 stayed there, it would act
   // like a waiting id and select the next item to receive it.
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "5 ");
   eval("$x = Tree.insertItem($a, \"x\"); $y = Tree.insertItem($a, \"y\");");
   // Removing b freed its child's id 4 first and its own id 2 last, so x gets 2 and y gets 4, the
   // id that was selected a moment ago.
   EXPECT_EQ(value("$x"), "2");
   EXPECT_EQ(value("$y"), "4");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "1");
   EXPECT_FALSE(tree->getItem(4)->isSelected());
   eval("Tree.clearSelection();");
   // Only e is reported. The removal of the selected d went by without an onUnSelect call.
   EXPECT_EQ(value("$log"), "5;");

   // Removing the selected item that the mouse is over and that the
   // last selection reported: nothing keeps it.
   eval("Tree.selectItem($y); Tree.removeItem($y);");
   EXPECT_EQ(value("Tree.getSelectedItem()"), "0");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "0");
}

TEST_F(TreeViewTest, CallbacksThatSelectAgainOrDeleteTheTreeEndTheirLoops)
{
   // The returned pointer is dropped because the callbacks below delete the tree; from then on it
   // may be asked about only by name.
   make();
   sample();
   // Selecting again from onUnSelect cannot keep clearSelection going.
   eval("$count = 0; function Tree::onUnSelect(%this, %id) { $count++; %this.addSelection(%id); }"
        "Tree.selectItem($a); Tree.selectItem($e); Tree.clearSelection();");
   // Two items were selected, so the handler runs twice although each call puts its item back. The
   // ids added meanwhile are not visited, and the selection still ends empty.
   EXPECT_EQ(value("$count"), "2");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "0");

   // Deleting the tree from a callback in the middle of a loop.
   eval("function Tree::onUnSelect(%this, %id) { %this.delete(); }"
        "Tree.selectItem($a); Tree.selectItem($e); Tree.clearSelection();");
   // The first of the two onUnSelect calls deletes the tree while another item is still due, so
   // the loop has to notice that its tree is gone before it goes on.
   EXPECT_EQ(value("isObject(Tree)"), "0");

   // The root and the scroll control outlive the tree inside them, so they are deleted before
   // make() creates objects with the same names. make() also replaces the deleting handler with an
   // empty one.
   eval("TreeRoot.delete();");
   GuiTreeViewCtrl *tree = make("MultipleSelections = false;");
   sample();
   // Here the deletion comes from onSelect, which runs near the end of selectItem, after the item
   // has already been added to the selection.
   eval("function Tree::onSelect(%this, %id) { %this.delete(); }"
        "function Tree::onUnSelect(%this, %id) {}"
        "Tree.selectItem($a);");
   EXPECT_EQ(value("isObject(Tree)"), "0");
   (void)tree;

   eval("TreeRoot.delete();");
   tree = make();
   sample();
   tree->setFirstResponder();
   eval("function Tree::onSelect(%this, %id) {}"
        "Tree.selectItem($e); Tree.AltCommand = \"Tree.delete();\";");
   // Return runs AltCommand, which deletes the tree in the middle of its own key handler. The
   // handler must still report the key as used, and tree is a dangling pointer after this call.
   EXPECT_TRUE(tree->onKeyDown(key(KEY_RETURN)));
   EXPECT_EQ(value("isObject(Tree)"), "0");
}

TEST_F(TreeViewTest, IconListsLoadAtMost32NamesAndStopAtATab)
{
   GuiTreeViewCtrl *tree = make();
   std::string list;
   for (S32 i = 0; i < 33; i++)
   {
      // Each bitmap has its own width, 4 + i, so a width read back tells which file ended up in an
      // icon slot.
      putBitmap("icons/i" + std::to_string(i) + ".png", 4 + U32(i), 4, [](U32, U32) { return ColorI(9, 9, 9); });
      list += (i ? ":" : "") + std::string("icons/i") + std::to_string(i);
   }
   // The 33rd name is one more than the table holds; it is passed over and the call still
   // succeeds.
   EXPECT_EQ(value("Tree.buildIconTable(\"" + list + "\")"), "1");
   for (S32 i = 0; i < 32; i++)
   {
      ASSERT_FALSE(tree->getIcon(i).isNull()) << i;
      EXPECT_EQ(tree->getIcon(i).getWidth(), 4u + U32(i));
   }

   // After a tab nothing counts; a name that does not load leaves its icon
   // empty and the others in place.
   EXPECT_EQ(value("Tree.buildIconTable(\"icons/i5:icons/missing\\ticons/i7:icons/i8\")"), "1");
   // Slot 0 now holds i5, 4 + 5 = 9 pixels wide. Slot 2 keeps i2, 4 + 2 = 6 wide, because the
   // names after the tab are not read.
   EXPECT_EQ(tree->getIcon(0).getWidth(), 9u);
   EXPECT_TRUE(tree->getIcon(1).isNull());
   EXPECT_EQ(tree->getIcon(2).getWidth(), 6u);   // untouched

   EXPECT_EQ(GuiTreeViewCtrl::iconIndexForClass("Trigger"), 27);
   // Class names are matched with their case, so "trigger" falls to the same icon index as an
   // empty name.
   EXPECT_EQ(GuiTreeViewCtrl::iconIndexForClass("trigger"), 29);
   EXPECT_EQ(GuiTreeViewCtrl::iconIndexForClass(""), 29);
   EXPECT_EQ(value("Tree.insertItem(0, \"cam\", \"\", \"Camera\")"), "1");
   EXPECT_EQ(tree->getItem(1)->mIcon, 6);
}

TEST_F(TreeViewTest, BadIdsAndArgumentsReportTheirErrors)
{
   GuiTreeViewCtrl *tree = make();
   sample();
   // Leaves 3 as an id that was in use and is now free, which the cases need beside ids that are
   // out of range.
   eval("Tree.removeItem($c);");
   struct Case
   {
      const char *script;
      const char *result;
      const char *error;
   };
   // Inserting tells two failures apart: -1 and 6 lie outside the ids given out so far, while 3
   // lies inside them but names no item. The other calls report both kinds with one message each.
   const Case cases[] = {
      {"Tree.insertItem(-1, \"x\")", "0", "GuiTreeViewCtrl::insertItem: invalid parent id!"},
      {"Tree.insertItem(6, \"x\")", "0", "GuiTreeViewCtrl::insertItem: invalid parent id!"},
      {"Tree.insertItem(3, \"x\")", "0", "GuiTreeViewCtrl::insertItem: parent item invalid!"},
      {"Tree.editItem(3, \"x\", \"y\")", "0", "GuiTreeViewCtrl::editItem: invalid item id!"},
      {"Tree.expandItem(3)", "0", "GuiTreeViewCtrl::setItemExpanded: invalid item id!"},
      {"Tree.getChild(3)", "0", "GuiTreeViewCtrl::getChild: invalid item id!"},
      {"Tree.getParent(0)", "0", "GuiTreeViewCtrl::getParent: invalid item id!"},
      {"Tree.getNextSibling(77)", "0", "GuiTreeViewCtrl::getNextSibling: invalid item id!"},
      {"Tree.getPrevSibling(-5)", "0", "GuiTreeViewCtrl::getPrevSibling: invalid item id!"},
      {"Tree.getItemText(3)", "", "GuiTreeViewCtrl::getItemText: invalid item id!"},
      {"Tree.getItemValue(3)", "", "GuiTreeViewCtrl::getItemValue: invalid item id!"},
      {"Tree.getTextToRoot(3, \"/\")", "", "GuiTreeViewCtrl::getTextToRoot: invalid start item id!"},
   };
   for (const Case &c : cases)
   {
      // A capture for each case keeps one case's error from satisfying the next one's check.
      PrintCapture capture;
      EXPECT_EQ(value(c.script), c.result) << c.script;
      EXPECT_TRUE(capture.hasError(c.error)) << c.script;
   }
   // Five items less the removed c: none of the failed inserts left a record behind.
   EXPECT_EQ(value("Tree.getItemCount()"), "4");
   EXPECT_EQ(value("Tree.editItem($d, \"dd\", \"vdd\")"), "1");
   EXPECT_EQ(value("Tree.getItemText($d) @ Tree.getItemValue($d)"), "ddvdd");
   // The path runs from the top item down to the start item and uses texts, not values, with the
   // separator only between the parts.
   EXPECT_EQ(value("Tree.getTextToRoot($d, \"/\")"), "a/b/dd");
   EXPECT_EQ(value("Tree.getTextToRoot($d, \"\")"), "abdd");

   // A tree outside a scroll control cannot scroll.
   {
      PrintCapture capture;
      eval("new GuiControl(Loose) { Extent = \"100 100\"; };"
           "Loose.add(new GuiTreeViewCtrl(LooseTree) { Profile = \"TreeProfile\"; });"
           "");
      find<GuiControl>("Loose")->awaken();
      eval("$l = LooseTree.insertItem(0, \"x\"); LooseTree.scrollVisible($l);");
      EXPECT_TRUE(capture.has("GuiTreeViewCtrl::scrollVisible - parent control is not a GuiScrollCtrl!"));
   }
   (void)tree;
}

TEST_F(TreeViewTest, TheSelectedListStopsAtWholeIdsWhenItIsFull)
{
   make();
   // Waiting ids of seven characters with their space: 146 fit in 1023.
   eval("for ($i = 0; $i < 200; $i++) Tree.addSelection(100000 + $i);");
   PrintCapture capture;
   const std::string list = value("Tree.getSelectedItemList()");
   EXPECT_TRUE(capture.hasError("GuiTreeViewCtrl::getSelectedItemList - Not enough room to return our object list"));
   // An entry is six digits and a space. 146 entries take 1022 bytes and another would need 1029,
   // so the list ends after a whole id with one byte to spare.
   EXPECT_EQ(list.size(), 146u * 7u);
   EXPECT_EQ(list.substr(0, 14), "100199 100198 ");
   // Newest first, the 146 ids run from 100199 down to 100054.
   EXPECT_EQ(list.substr(list.size() - 7), "100054 ");
}

TEST_F(TreeViewTest, TextToTheRootCutsWholeCharacters)
{
   make();
   // An ancestor gives at most 127 bytes: 63 two-byte characters.
   std::string wide;
   for (S32 i = 0; i < 100; i++)
      wide += "\xC3\xA9";
   eval("$top = Tree.insertItem(0, \"" + wide + "\"); $leaf = Tree.insertItem($top, \"x\");");
   const std::string text = value("Tree.getTextToRoot($leaf, \"/\")");
   // A 64th two-byte character would end at byte 128, past the limit for an ancestor, so 126 bytes
   // remain and no character is split.
   EXPECT_EQ(text, wide.substr(0, 126) + "/x");

   // The whole text stops at 1023 bytes: 341 three-byte characters.
   std::string euros;
   for (S32 i = 0; i < 400; i++)
      euros += "\xE2\x82\xAC";
   eval("$deep = Tree.insertItem($leaf, \"" + euros + "\");");
   const std::string cut = value("Tree.getTextToRoot($deep, \"\")");
   // The ancestors take 126 + 1 = 127 bytes, leaving 896. That holds 298 whole three-byte
   // characters, 894 bytes, so two bytes stay unused. The start item's own text is not held to the
   // ancestors' 127-byte limit.
   EXPECT_EQ(cut, wide.substr(0, 126) + "x" + euros.substr(0, 1023 - 127 - 2));
   EXPECT_LE(cut.size(), 1023u);
}

TEST_F(TreeViewTest, IdsPastTheSixteenBitRangeStayPositive)
{
   GuiTreeViewCtrl *tree = make();
   S32 last = 0;
   // 40000 is above 32767, the largest signed 16-bit value, so an id squeezed through such a type
   // anywhere would come back negative.
   for (S32 i = 0; i < 40000; i++)
      last = tree->insertItem(0, "item");
   EXPECT_EQ(last, 40000);
   EXPECT_EQ(tree->getItemCount(), 40000);
   EXPECT_EQ(value("Tree.getItemText(40000)"), "item");
   EXPECT_EQ(tree->getRowCount(), 40000);
   EXPECT_EQ(tree->getRowItem(39999)->mId, 40000);
   EXPECT_EQ(value("Tree.getPrevSibling(40000)"), "39999");
}

TEST_F(TreeViewTest, AChainTenThousandsDeepBuildsAndGoesWithoutRecursion)
{
   GuiTreeViewCtrl *tree = make();
   // Deep enough that a walk using one stack frame per level would risk running out of stack, both
   // when rows are built and when the chain is removed.
   const S32 depth = 100000;
   S32 parent = 0;
   for (S32 i = 0; i < depth; i++)
   {
      parent = tree->insertItem(parent, "n");
      // The item is opened directly because expandItem also opens its ancestors, which would mean
      // dealing with the growing chain again at each step.
      tree->getItem(parent)->setExpanded(true);
   }
   tree->buildVisibleTree(false);
   EXPECT_EQ(tree->getRowCount(), depth);
   EXPECT_EQ(tree->getRowItem(1000)->mTabLevel, 1000);
   // The indentation level stops at MaxTabLevel, while the row itself is still listed.
   EXPECT_EQ(tree->getRowItem(depth - 1)->mTabLevel, GuiTreeViewCtrl::MaxTabLevel);
   EXPECT_EQ(std::string(tree->getTextToRoot(parent, "")), std::string(1023, 'n'));
   // Removing the top item takes the whole chain with it, so this one call frees all the records.
   eval("Tree.removeItem(1);");
   EXPECT_EQ(tree->getItemCount(), 0);
   EXPECT_EQ(tree->getRowCount(), 0);
}

TEST_F(TreeViewTest, AZeroItemHeightAndANegativeTabSizeHitAndDrawNothingWrong)
{
   GuiTreeViewCtrl *tree = make("itemHeight = 0; tabSize = -40;");
   sample();
   eval("Tree.expandItem($a);");
   ASSERT_EQ(tree->getRowCount(), 4);
   // A height of zero is raised to 1, which keeps the cell usable for turning a y coordinate into
   // a row.
   EXPECT_EQ(tree->getCellExtent().y, 1);
   GuiTreeViewCtrl::Item *item = nullptr;
   U32 flags = 0;
   // Row 2 (c) lies at y = 2 with rows 1 pixel high; no indentation.
   ASSERT_TRUE(tree->hitTest(tree->toGlobal(Point2I(0, 2)), item, flags));
   EXPECT_EQ(item->mText, std::string("c"));
   EXPECT_EQ(flags & GuiTreeViewCtrl::OnIndent, 0u);
   tree->setFirstResponder();
   eval("Tree.selectItem($c);");
   GuiEventInfo drag = click(tree->toGlobal(Point2I(3, 2)).x, tree->toGlobal(Point2I(3, 2)).y);
   // The drag needs a press on a selected item first; c is selected above and both events use the
   // same point in its one-pixel row.
   tree->onMouseDown(drag);
   tree->onMouseDragged(drag);
   EXPECT_EQ(tree->getDragPlace(), GuiTreeViewCtrl::DropOnto);
}

TEST_F(TreeViewTest, KeysWalkTheRowsAndOpenAndCloseParents)
{
   GuiTreeViewCtrl *tree = make();
   sample();
   eval("Tree.expandItem($a); Tree.selectItem($b);");
   tree->setFirstResponder();
   // Reads the most recently selected item, so something must be selected whenever it is called.
   auto selected = [&] { return tree->getSelectedItemAt(0)->mText; };

   EXPECT_TRUE(tree->onKeyDown(key(KEY_UP)));   // b is a's first child
   EXPECT_STREQ(selected(), "a");
   EXPECT_TRUE(tree->onKeyDown(key(KEY_DOWN)));
   EXPECT_STREQ(selected(), "b");
   EXPECT_TRUE(tree->onKeyDown(key(KEY_RIGHT)));   // b opens
   EXPECT_TRUE(tree->getItem(2)->isExpanded());
   EXPECT_EQ(rows(tree), "a|b|d|c|e");
   EXPECT_TRUE(tree->onKeyDown(key(KEY_RIGHT)));   // into d
   EXPECT_STREQ(selected(), "d");
   // False tells the caller that the key was not used: d has no children to open or enter.
   EXPECT_FALSE(tree->onKeyDown(key(KEY_RIGHT)));   // a leaf
   EXPECT_TRUE(tree->onKeyDown(key(KEY_DOWN)));   // d has no next: b's next, c
   EXPECT_STREQ(selected(), "c");
   EXPECT_TRUE(tree->onKeyDown(key(KEY_UP)));   // the last visible row above: d
   EXPECT_STREQ(selected(), "d");
   EXPECT_TRUE(tree->onKeyDown(key(KEY_LEFT)));   // a leaf goes to its parent
   EXPECT_STREQ(selected(), "b");
   EXPECT_TRUE(tree->onKeyDown(key(KEY_LEFT)));   // an open item closes
   // Closing b hides d and leaves the selection on b, so one Left closes an item and another would
   // move to its parent.
   EXPECT_EQ(rows(tree), "a|b|c|e");
   EXPECT_STREQ(selected(), "b");

   // b is deselected first because selections add up in this tree, and the arrow keys act only
   // with exactly one item selected.
   eval("Tree.selectItem($b, false); Tree.selectItem($e);");
   EXPECT_FALSE(tree->onKeyDown(key(KEY_DOWN)));   // the last row
   EXPECT_STREQ(selected(), "e");
   EXPECT_FALSE(tree->onKeyDown(key(KEY_LEFT)));   // no parent

   // Other keys reach script first; without exactly one selection the
   // keys do nothing more.
   eval("$keys = \"\"; function Tree::onKeyDown(%this, %mod, %key) { $keys = $keys @ %mod @ \":\" @ %key @ \";\"; }"
        "Tree.addSelection($a);");
   EXPECT_TRUE(tree->onKeyDown(key(KEY_DOWN)));
   // The handler receives the modifier and key code as numbers. With two items selected the key
   // still counts as used, but nothing moves and the selection stays at two.
   EXPECT_EQ(value("$keys"), "0:" + std::to_string(KEY_DOWN) + ";");
   EXPECT_EQ(value("Tree.getSelectedItemsCount()"), "2");
   EXPECT_TRUE(tree->onKeyDown(key(KEY_DOWN, ModifierLeftShift)));
   EXPECT_EQ(value("$keys"), "0:" + std::to_string(KEY_DOWN) + ";");   // modifiers: no callback
}

TEST_F(TreeViewTest, ClicksSelectToggleAndExtendTheSelection)
{
   GuiTreeViewCtrl *tree = make();
   sample();
   eval("$c2 = Tree.insertItem($a, \"c2\"); $c3 = Tree.insertItem($a, \"c3\");"
        "Tree.expandItem($a); Tree.buildVisibleTree(false);");
   // c2 and c3 were inserted after e, so the ids of these rows are 1, 2, 3, 6, 7, 5; the selection
   // lists below are easier to read with that in mind.
   ASSERT_EQ(rows(tree), "a|b|c|c2|c3|e");

   // A leaf's expander selects nothing and toggles nothing.
   Point2I at = rowExpander(tree, 2);
   tree->onMouseDown(click(at.x, at.y));
   EXPECT_EQ(tree->getSelectedItemsCount(), 0);
   EXPECT_EQ(rows(tree), "a|b|c|c2|c3|e");
   // A parent's expander toggles it (and selects nothing).
   at = rowExpander(tree, 0);
   // The press alone toggles the item, without a release. Row 0 does not move when its children
   // hide, so the same point works for opening it again.
   tree->onMouseDown(click(at.x, at.y));
   EXPECT_EQ(rows(tree), "a|e");
   tree->onMouseDown(click(at.x, at.y));
   EXPECT_EQ(rows(tree), "a|b|c|c2|c3|e");
   EXPECT_EQ(tree->getSelectedItemsCount(), 0);

   // Shift below the anchor: after it down to the clicked row.
   at = rowText(tree, 2);
   tree->onMouseDown(click(at.x, at.y));
   at = rowText(tree, 4);
   tree->onMouseDown(click(at.x, at.y, ModifierLeftShift));
   // c is the anchor with id 3; c2 and c3 join after it, and the newest stands in front.
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "7 6 3 ");
   // Shift above the (new) anchor c3: from the clicked row to before it.
   at = rowText(tree, 1);
   tree->onMouseDown(click(at.x, at.y));   // plain click on b: only b
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "2 ");
   at = rowText(tree, 4);
   tree->onMouseDown(click(at.x, at.y));
   at = rowText(tree, 2);
   tree->onMouseDown(click(at.x, at.y, ModifierLeftShift));
   // The anchor c3 is oldest and so comes last, c2 is next, and c, the clicked end of the range,
   // is in front.
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "3 6 7 ");

   // Ctrl toggles one item; a plain click on a selected item keeps all.
   at = rowText(tree, 3);
   tree->onMouseDown(click(at.x, at.y, ModifierLeftCtrl));
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "3 7 ");
   // Either Ctrl key toggles. c2 left the list on the previous click and now returns at the front,
   // not in its old place.
   tree->onMouseDown(click(at.x, at.y, ModifierRightCtrl));
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "6 3 7 ");
   at = rowText(tree, 2);
   // This item is already selected, unlike b in the earlier plain click, which replaced the
   // selection.
   tree->onMouseDown(click(at.x, at.y));
   EXPECT_EQ(tree->getSelectedItemsCount(), 3);

   // A double click on the text runs AltCommand; the right button reports
   // the item and the point.
   eval("$alt = 0; Tree.AltCommand = \"$alt++;\";"
        "function Tree::onRightMouseDown(%this, %id, %point) { $right = %id @ \"@\" @ %point; }");
   tree->onMouseDown(click(at.x, at.y, 0, 2));
   EXPECT_EQ(value("$alt"), "1");
   tree->onRightMouseDown(click(at.x, at.y));
   // The point is handed to script in canvas coordinates, as it came in the event, not relative to
   // the tree.
   EXPECT_EQ(value("$right"), "3@" + std::to_string(at.x) + " " + std::to_string(at.y));

   // fullRowSelect: a click on the text of a parent toggles it.
   tree->mFullRowSelect = true;
   at = rowText(tree, 0);
   tree->onMouseDown(click(at.x, at.y));
   EXPECT_EQ(rows(tree), "a|e");
}

TEST_F(TreeViewTest, HitTestsNameTheIndentTheExpanderAndTheText)
{
   GuiTreeViewCtrl *tree = make();
   sample();
   // b lies under the closed a, so opening it must open a as well for d to become a row.
   eval("Tree.expandItem($b);");
   ASSERT_EQ(rows(tree), "a|b|d|c|e");
   GuiTreeViewCtrl::Item *item = nullptr;
   U32 flags = 0;
   struct Case
   {
      S32 x, y;
      bool hit;
      const char *text;
      U32 flags;
   };
   const S32 text = tree->getRowItem(2)->mTextWidth;
   // d is at level 2, so its row splits into indentation at x 0 to 31, connector at 32 to 47 and
   // text from 48 on. The text zone ends 2 pixels past the measured width; beyond it just the row
   // is hit. At 20 pixels a row, y = 45 is in row 2, and five rows end at 100.
   const Case cases[] = {
      {5, 45, true, "d", GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnIndent},
      {31, 45, true, "d", GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnIndent},
      {32, 45, true, "d", GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnImage},
      {47, 45, true, "d", GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnImage},
      {48, 45, true, "d", GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnText},
      {48 + 2 + text - 1, 45, true, "d", GuiTreeViewCtrl::OnRow | GuiTreeViewCtrl::OnText},
      {48 + 2 + text, 45, true, "d", GuiTreeViewCtrl::OnRow},
      {5, 101, false, nullptr, 0},   // below the rows: outside the array
      {-2, 5, false, nullptr, 0},
   };
   for (const Case &c : cases)
   {
      const bool hit = tree->hitTest(tree->toGlobal(Point2I(c.x, c.y)), item, flags);
      EXPECT_EQ(hit, c.hit) << c.x << " " << c.y;
      // The item and flags are compared only after a hit, since a miss promises nothing about them
      // here.
      if (c.hit)
      {
         EXPECT_STREQ(item->mText, c.text);
         EXPECT_EQ(flags, c.flags) << c.x << " " << c.y;
      }
   }
}

TEST_F(TreeViewTest, ItemsMeasureInTheirRecordsProfileUntilThatProfileIsDeleted)
{
   eval("new GuiControlProfile(BigTreeProfile) { bitmap = \"ui/tree\"; fontType = \"DejaVu Sans\"; fontSize = 28; };");
   GuiTreeViewCtrl *tree = make("Profile = \"BigTreeProfile\"; destroyTreeOnSleep = false;");
   eval("$a = Tree.insertItem(0, \"wide text\");");
   // Measured while the large font is loaded, this width is what the smaller profile's result is
   // compared with further down.
   const S32 bigWidth = tree->getItem(1)->mTextWidth;
   ASSERT_GT(bigWidth, 0);
   // The record keeps the profile it was made with, whose font the control
   // no longer holds loaded.
   eval("Tree.setProfile(TreeProfile); $b = Tree.insertItem(0, \"wide text\"); Tree.editItem($a, \"wide text\", \"\");");
   // Editing measures the text again. It does so in the record's own profile, so the old item gets
   // 0 even though the control now has a usable font.
   EXPECT_EQ(tree->getItem(1)->mTextWidth, 0);
   EXPECT_GT(tree->getItem(2)->mTextWidth, 0);
   EXPECT_LT(tree->getItem(2)->mTextWidth, bigWidth);
   // Deleted, it leaves the record measuring nothing.
   eval("BigTreeProfile.delete(); Tree.editItem($a, \"wide text\", \"\");");
   // The record must drop its pointer when the profile goes, or the next edit would measure
   // through a deleted object.
   EXPECT_EQ(tree->getItem(1)->mProfile, nullptr);
   EXPECT_EQ(tree->getItem(1)->mTextWidth, 0);
   EXPECT_GT(tree->getItem(2)->mTextWidth, 0);
   eval("Tree.clear();");
   EXPECT_EQ(value("Tree.insertItem(0, \"x\")"), "1");
}

namespace
{
   // Gives the tests the record maker that inspector mode builds on.
   class InspectorTree : public GuiTreeViewCtrl
   {
   public:
      Item *makeInspectorItem(SimObject *object)
      {
         // The icon comes from the object's class name; a null object passes an empty name and
         // gets the icon for that.
         Item *item = createItem(iconIndexForClass(object ? object->getClassName() : ""));
         // This bit has to be set before setObject, which refuses an item that is not inspector
         // data and logs an error.
         item->mState |= Item::InspectorData;
         item->setObject(object);
         item->mNext = nullptr;
         // Only the first item becomes the root and later ones are not linked to it, so the tests
         // reach them by pointer, id or object, not as rows.
         if (!mRoot)
            mRoot = item;
         return item;
      }
   };
}

TEST_F(TreeViewTest, InspectorItemsShowTheirObjectAndRefuseScriptItemsAccessors)
{
   eval("new SimGroup(Lights); new ScriptObject(); new ScriptObject(); $plain = new SimSet();");
   SimObject *lights = find<SimObject>("Lights");
   SimObject *plain = Sim::findObject(SimObjectId(Con::getVariableInt("$plain")));
   ASSERT_TRUE(lights && plain);
   plain->setInternalName("door");
   // This tree is a plain local that is not added to any parent or woken; the test needs just its
   // records and look-ups.
   InspectorTree tree;
   GuiTreeViewCtrl::Item *group = tree.makeInspectorItem(lights);
   GuiTreeViewCtrl::Item *set = tree.makeInspectorItem(plain);
   EXPECT_EQ(group->mIcon, 1);
   EXPECT_EQ(set->mIcon, GuiTreeViewCtrl::DefaultIcon);
   EXPECT_EQ(std::string(GuiTreeViewCtrl::DisplayText(group).text()),
             std::to_string(lights->getId()) + ": SimGroup - Lights");
   EXPECT_EQ(std::string(GuiTreeViewCtrl::DisplayText(set).text()), std::to_string(plain->getId()) + ": SimSet [door]");
   plain->setInternalName("");
   // The internal name was cleared without touching the item, so the text must be built from the
   // object's current state whenever it is asked for.
   EXPECT_EQ(std::string(GuiTreeViewCtrl::DisplayText(set).text()), std::to_string(plain->getId()) + ": SimSet");
   EXPECT_EQ(std::string(tree.getItemValue(group->mId)), std::to_string(lights->getId()));
   EXPECT_EQ(tree.findItemByObjectId(S32(plain->getId())), set->mId);
   // An inspector item has no text of its own for this look-up to match, even when its object
   // bears that name.
   EXPECT_EQ(tree.findItemByName("Lights"), 0);

   struct Case
   {
      std::function<void()> call;
      const char *error;
   };
   const std::string id = std::to_string(group->mId);
   // The messages name item 1 because the group was the first record made. Refused getters give 0
   // or null besides the error, and getTextToRoot gives an empty string.
   const Case cases[] = {
      {[&] { group->setNormalImage(3); }, "Tried to set normal image 3 for item 1, which is InspectorData!"},
      {[&] { group->setExpandedImage(4); }, "Tried to set expanded image 4 for item 1, which is InspectorData!"},
      {[&] { EXPECT_EQ(group->getNormalImage(), 0); }, "Tried to get the normal image for item 1, which is InspectorData!"},
      {[&] { EXPECT_EQ(group->getExpandedImage(), 0); },
       "Tried to get the expanded image for item 1, which is InspectorData!"},
      {[&] { EXPECT_EQ(group->getText(), nullptr); }, "Tried to get the text for item 1, which is InspectorData!"},
      {[&] { EXPECT_EQ(group->getValue(), nullptr); }, "Tried to get the value for item 1, which is InspectorData!"},
      {[&] { group->setText("x"); }, "Tried to set text for item 1, which is InspectorData!"},
      {[&] { group->setValue("x"); }, "Tried to set value for item 1, which is InspectorData!"},
      {[&] { EXPECT_FALSE(tree.editItem(1, "x", "y")); },
       "GuiTreeViewCtrl::editItem: item 1 is inspector data and may not be modified!"},
      {[&] { EXPECT_STREQ(tree.getTextToRoot(1, "/"), ""); },
       "GuiTreeViewCtrl::getTextToRoot: cannot get text to root of inspector data items"},
   };
   for (const Case &c : cases)
   {
      PrintCapture capture;
      c.call();
      EXPECT_TRUE(capture.hasError(c.error)) << c.error;
   }
   // A script item refuses the object.
   const S32 scriptId = tree.insertItem(0, "script");
   GuiTreeViewCtrl::Item *script = tree.getItem(scriptId);
   {
      PrintCapture capture;
      EXPECT_EQ(script->getObject(), nullptr);
      script->setObject(lights);
      EXPECT_TRUE(capture.hasError("Tried to get the object for item 3, which is not InspectorData!"));
      EXPECT_TRUE(capture.hasError("Tried to set the object for item 3, which is not InspectorData!"));
   }

   // The object's expanded bit is the item's expansion; a deleted object
   // leaves an empty text and a collapsed item.
   group->setExpanded(true);
   // Setting the item's state reaches the object, so the expansion is kept in one place and read
   // back through either of them.
   EXPECT_TRUE(lights->isExpanded());
   EXPECT_TRUE(group->isExpanded());
   EXPECT_FALSE(group->isParent());   // an empty group
   eval("Lights.add(new ScriptObject());");
   group->mState |= GuiTreeViewCtrl::Item::VirtualParent;
   // Checked once the group has a member and the item carries the VirtualParent bit; an empty
   // group without that bit was not a parent.
   EXPECT_TRUE(group->isParent());
   // The item outlives its object, so each query after this must cope with the object being gone.
   lights->deleteObject();
   EXPECT_FALSE(group->hasObject());
   EXPECT_FALSE(group->isExpanded());
   EXPECT_STREQ(GuiTreeViewCtrl::DisplayText(group).text(), "");
   EXPECT_EQ(tree.findItemByObjectId(1), -1);
}
