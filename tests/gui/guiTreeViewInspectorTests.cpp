// The tree view's inspector mode: a set opened as the root item, its
// members' rows named after their objects, deleted objects leaving (and
// only their items going), members added later showing last; and its
// editing through the canvas's mouse and keys and through script: drops,
// Alt+arrow moves, moving items up and down, deleting and locking the
// selection, each mirrored in the object sets or refused as a whole.
#include "guiTestSupport.h"
#include "treeSkin.h"

#include "gui/controls/guiTreeViewCtrl.h"
#include "platform/platformString.h"
#include "testing/printCapture.h"

namespace
{
   enum Place
   {
      Onto = GuiTreeViewCtrl::DropOnto,
      Above = GuiTreeViewCtrl::DropAbove,
      Below = GuiTreeViewCtrl::DropBelow,
   };

   // An object as the tests name it: its name, else its internal name,
   // else its class.
   std::string label(SimObject *object)
   {
      if (object->getName() && *object->getName())
         return object->getName();
      if (object->getInternalName() && *object->getInternalName())
         return object->getInternalName();
      return object->getClassName();
   }
}

class TreeInspectorTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      putBitmap("ui/tree.png", treeSkin::BitmapWidth, treeSkin::BitmapHeight, treeSkin::pixel);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true; };"
           "new GuiControlProfile(TreeProfile) { bitmap = \"ui/tree\"; canKeyFocus = true; modal = true; };"
           "new GuiControl(TreeRoot) { Extent = \"640 480\"; };"
           "TreeRoot.add(new GuiScrollCtrl(TreeScroll) { Extent = \"400 460\"; hScrollBar = \"alwaysOff\";"
           " vScrollBar = \"alwaysOff\"; });"
           "TreeScroll.add(new GuiTreeViewCtrl(Tree) { Profile = \"TreeProfile\"; Position = \"1 1\"; });"
           // A group of three: a group of three lights, an unnamed object
           // with an internal name, an unnamed set holding one of the lights.
           "new SimGroup(DemoGroup) {"
           "  new SimGroup(Lights) { new ScriptObject(L1); new ScriptObject(L2); new ScriptObject(L3); };"
           "  new ScriptObject();"
           "  new SimSet(); };"
           "DemoGroup.getObject(1).setInternalName(\"door\"); DemoGroup.getObject(2).add(L1);");
      // Script items' callbacks of an earlier test do nothing here.
      for (const char *callback : {"onDeleteSelection", "onObjectDeleteCompleted", "onInstantGroupSelected"})
         eval(std::string("function Tree::") + callback + "(%this, %a) {}");
      canvas = openTestCanvas(find<GuiControl>("TreeRoot"));
      tree = find<GuiTreeViewCtrl>("Tree");
   }

   void TearDown() override
   {
      GuiTest::TearDown();
      Canvas = nullptr;
   }

   static std::string value(const std::string &expression)
   {
      return Con::evaluateText(("return " + expression + ";").c_str());
   }

   // The visible rows' display texts, "|" between them.
   std::string rows()
   {
      std::string all;
      for (S32 i = 0; i < tree->getRowCount(); i++)
         all += std::string(i ? "|" : "") + GuiTreeViewCtrl::DisplayText(tree->getRowItem(i)).text();
      return all;
   }

   void frames(S32 count)
   {
      for (S32 i = 0; i < count; i++)
         tree->beforeRender();
   }

   // The rows as depth dots and labels (a script item by its text), "|"
   // between them.
   std::string outline()
   {
      std::string all;
      for (S32 i = 0; i < tree->getRowCount(); i++)
      {
         const GuiTreeViewCtrl::Item *item = tree->getRowItem(i);
         all += std::string(i ? "|" : "") + std::string(item->mTabLevel, '.') +
                (item->isInspectorData() ? label(item->mObject.get()) : std::string(item->mText));
      }
      return all;
   }

   // A set's members' labels in order, "," between them.
   static std::string members(const char *name)
   {
      SimSet *set = find<SimSet>(name);
      std::string all;
      for (SimObject *member : *set)
         all += std::string(all.empty() ? "" : ",") + label(member);
      return all;
   }

   // The first row whose label is the text.
   S32 rowOf(const std::string &text)
   {
      for (S32 i = 0; i < tree->getRowCount(); i++)
      {
         const GuiTreeViewCtrl::Item *item = tree->getRowItem(i);
         // Object names ignore case (the string table keeps a name's first
         // spelling in the process).
         const std::string shown = item->isInspectorData() ? label(item->mObject.get()) : item->mText;
         if (strCompareNoCase(shown.c_str(), text.c_str()) == 0)
            return i;
      }
      ADD_FAILURE() << "no row " << text << " in " << outline();
      return 0;
   }

   // The canvas point on a row's text, dy pixels off its centre line.
   Point2I rowPoint(S32 row, S32 dy = 0)
   {
      const GuiTreeViewCtrl::Item *item = tree->getRowItem(row);
      return tree->toGlobal(Point2I(item->mTabLevel * tree->mTabSize + treeSkin::Width + 6,
                                    row * tree->mItemHeight + tree->mItemHeight / 2 + dy));
   }

   void clickRow(const std::string &text, U8 modifier = 0)
   {
      const Point2I at = rowPoint(rowOf(text));
      canvasMouseMove(canvas, at.x, at.y);
      canvasLeftButton(canvas, true, modifier);
      canvasLeftButton(canvas, false, modifier);
   }

   void key(U16 code, U8 modifier = 0)
   {
      InputEvent event;
      event.deviceType = KeyboardDeviceType;
      event.objType = ButtonObjectType;
      event.objInst = code;
      event.action = InputMake;
      event.modifier = modifier;
      canvas->processInputEvent(&event);
   }

   // Presses on one row's text, moves onto, above or below another row
   // and lets go.
   void drag(const std::string &from, const std::string &to, Place place)
   {
      const Point2I start = rowPoint(rowOf(from));
      canvasMouseMove(canvas, start.x, start.y);
      canvasLeftButton(canvas, true);
      const Point2I end = rowPoint(rowOf(to), place == Above ? -8 : place == Below ? 8 : 0);
      canvasMouseMove(canvas, end.x, end.y + 1);
      canvasMouseMove(canvas, end.x, end.y);
      canvasLeftButton(canvas, false);
   }

   // DemoGroup opened with its own row expanded.
   void openDemo(bool editable = true)
   {
      eval(std::string("Tree.open(DemoGroup, ") + (editable ? "true" : "false") +
           "); Tree.expandItem(Tree.getFirstRootItem());");
      tree->getRowCount();
   }

   // A fresh fixture with DemoGroup open and the case's script run.
   void reopenDemo(const char *setup)
   {
      TearDown();
      SetUp();
      openDemo();
      eval(setup);
   }

   void expand(const char *name)
   {
      eval(std::string("Tree.expandItem(Tree.findItemByObjectId(") + name + ".getId()));");
      tree->getRowCount();
   }

   GuiCanvas *canvas = nullptr;
   GuiTreeViewCtrl *tree = nullptr;
};

TEST_F(TreeInspectorTest, AnOpenedGroupShowsItsMembersNamedAfterTheirObjectsWhenExpanded)
{
   eval("Tree.open(DemoGroup);");
   const std::string group = value("DemoGroup.getId()");
   EXPECT_EQ(rows(), group + ": SimGroup - DemoGroup");
   EXPECT_EQ(value("Tree.getItemValue(Tree.getFirstRootItem())"), group);
   EXPECT_TRUE(tree->getStateBits() & 0x4) << "editable";

   eval("Tree.expandItem(Tree.getFirstRootItem());");
   const std::string lights = value("Lights.getId()"), door = value("DemoGroup.getObject(1).getId()"),
                     set = value("DemoGroup.getObject(2).getId()");
   EXPECT_EQ(rows(), group + ": SimGroup - DemoGroup|" + lights + ": SimGroup - Lights|" + door +
                        ": ScriptObject [door]|" + set + ": SimSet");
   // A group's icon; a plain object's default one.
   EXPECT_EQ(tree->getRowItem(1)->mIcon, 1);
   EXPECT_EQ(tree->getRowItem(2)->mIcon, 29);
   EXPECT_EQ(GuiTreeViewCtrl::iconIndexForClass("Trigger"), 27);
   EXPECT_EQ(GuiTreeViewCtrl::iconIndexForClass("NoSuchClass"), 29);

   // Expanding a second time adds no rows for members already shown.
   eval("Tree.expandItem(Tree.findItemByObjectId(Lights.getId()));");
   eval("Tree.buildVisibleTree(true);");
   EXPECT_EQ(tree->getRowCount(), 8);
   eval("Tree.buildVisibleTree(true);");
   EXPECT_EQ(tree->getRowCount(), 8);

   // Not editable when opened so; a name that is no set opens the root group.
   eval("Tree.open(L1, false);");
   EXPECT_FALSE(tree->getStateBits() & 0x4);
   EXPECT_EQ(value("Tree.getItemValue(Tree.getFirstRootItem())"), value("RootGroup.getId()"));
}

TEST_F(TreeInspectorTest, ADeletedSetsRowLeavesWithin31FramesAndItsMembersStay)
{
   eval("Tree.open(DemoGroup); Tree.expandItem(Tree.getFirstRootItem());");
   // The members' items are made as the rows are built.
   tree->getRowCount();
   eval("Tree.expandItem(Tree.findItemByObjectId(DemoGroup.getObject(2).getId()));");
   ASSERT_EQ(tree->getRowCount(), 5) << rows() << " set count " << value("DemoGroup.getObject(2).getCount()");   // DemoGroup, Lights, door, the set, L1 in the set
   const S32 count = tree->getItemCount();
   eval("DemoGroup.getObject(2).delete();");
   EXPECT_EQ(value("isObject(L1)"), "1") << "deleting a set leaves its members";
   frames(30);
   EXPECT_EQ(tree->getItemCount(), count) << "not before the 31st frame";
   frames(1);
   EXPECT_EQ(tree->getItemCount(), count - 2) << "the set's item and its member's";
   EXPECT_EQ(tree->getRowCount(), 3);
   // Only the items went: the member is still an object, in its group.
   EXPECT_EQ(value("isObject(L1)"), "1");
   EXPECT_EQ(value("Lights.isMember(L1)"), "1");
}

TEST_F(TreeInspectorTest, AMemberAddedToAnExpandedGroupShowsLast)
{
   eval("Tree.open(DemoGroup); Tree.expandItem(Tree.getFirstRootItem());");
   ASSERT_EQ(tree->getRowCount(), 4);
   eval("DemoGroup.add(new ScriptObject(Late));");
   frames(31);
   ASSERT_EQ(tree->getRowCount(), 5);
   EXPECT_EQ(std::string(GuiTreeViewCtrl::DisplayText(tree->getRowItem(4)).text()),
             value("Late.getId()") + ": ScriptObject - Late");
}

// A drop through the canvas: press on a row, drag onto, above or below
// another, let go. The rows and the sets agree afterwards; a refused drop
// leaves both as they were.
TEST_F(TreeInspectorTest, DropsMoveRowsAndObjectsTogetherOrNothingAtAll)
{
   struct Case
   {
      const char *name;
      const char *setup;   // script run after DemoGroup is opened and expanded
      const char *from, *to;
      Place place;
      const char *outline;   // the rows afterwards; null: as before
      const char *sets;      // DemoGroup's members / Lights' members
   };
   const Case cases[] = {
      {"above the previous sibling", "", "SimSet", "door", Above, "DemoGroup|.Lights|.SimSet|.door",
       "Lights,SimSet,door/L1,L2,L3"},
      {"onto a collapsed group: its first child", "", "door", "Lights", Onto,
       "DemoGroup|.Lights|..door|..L1|..L2|..L3|.SimSet", "Lights,SimSet/door,L1,L2,L3"},
      {"below the last row: last in the group", "", "Lights", "SimSet", Below, "DemoGroup|.door|.SimSet|.Lights",
       "door,SimSet,Lights/L1,L2,L3"},
      {"onto the first row", "", "SimSet", "DemoGroup", Onto, "DemoGroup|.SimSet|.Lights|.door",
       "SimSet,Lights,door/L1,L2,L3"},
      {"below a group's last member: after the group", "Tree.expandItem(Tree.findItemByObjectId(Lights.getId()));",
       "SimSet", "L3", Below, "DemoGroup|.Lights|..L1|..L2|..L3|.SimSet|.door", "Lights,SimSet,door/L1,L2,L3"},
      {"onto a leaf, DragToItemAllowed off: the group's first child",
       "Tree.DragToItemAllowed = false; Tree.expandItem(Tree.findItemByObjectId(Lights.getId()));", "door", "L2",
       Onto, "DemoGroup|.Lights|..door|..L1|..L2|..L3|.SimSet", "Lights,SimSet/door,L1,L2,L3"},
      // Refused: nothing moves.
      {"onto itself", "", "Lights", "Lights", Onto, nullptr, "Lights,door,SimSet/L1,L2,L3"},
      {"onto its own descendant", "", "DemoGroup", "Lights", Onto, nullptr, "Lights,door,SimSet/L1,L2,L3"},
      {"above the first row (a top-level place)", "", "door", "DemoGroup", Above, nullptr,
       "Lights,door,SimSet/L1,L2,L3"},
      {"onto a leaf that is no set (in no set then)", "Tree.expandItem(Tree.findItemByObjectId(Lights.getId()));",
       "door", "L2", Onto, nullptr, "Lights,door,SimSet/L1,L2,L3"},
      {"onto a script item outside every set", "Tree.insertItem(0, \"Loose\");", "door", "Loose", Onto, nullptr,
       "Lights,door,SimSet/L1,L2,L3"},
      {"a group into a group inside it",
       "Lights.add(new SimGroup(Inner)); DemoGroup.getObject(2).add(Inner);"
       "Tree.expandItem(Tree.findItemByObjectId(DemoGroup.getObject(2).getId()));",
       "Lights", "Inner", Onto, nullptr, "Lights,door,SimSet/L1,L2,L3,Inner"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      reopenDemo(c.setup);
      const std::string before = outline();
      drag(c.from, c.to, c.place);
      EXPECT_EQ(outline(), c.outline ? c.outline : before);
      EXPECT_EQ(members("DemoGroup") + "/" + members("Lights"), c.sets);
      EXPECT_EQ(find<SimObject>("Lights")->getGroup(), find<SimObject>("DemoGroup")) << "never in no group";
      EXPECT_EQ(tree->getDragPlace(), GuiTreeViewCtrl::DropOnto);
   }
}

TEST_F(TreeInspectorTest, EverySelectedRowMovesInOneDropInTheirRowOrder)
{
   openDemo();
   clickRow("door");
   clickRow("SimSet", ModifierLeftCtrl);
   ASSERT_EQ(tree->getSelectedItemsCount(), 2);
   drag("door", "Lights", Onto);
   EXPECT_EQ(outline(), "DemoGroup|.Lights|..door|..SimSet|..L1|..L2|..L3");
   EXPECT_EQ(members("DemoGroup") + "/" + members("Lights"), "Lights/door,SimSet,L1,L2,L3");
   EXPECT_EQ(tree->getSelectedItemsCount(), 2) << "still selected";
}

// A plain set owns nothing: an object dropped into one joins it and stays
// in its group, whose row no longer shows it twice.
TEST_F(TreeInspectorTest, AnObjectDroppedIntoAPlainSetJoinsItAndKeepsItsGroup)
{
   openDemo();
   drag("door", "SimSet", Onto);
   EXPECT_EQ(outline(), "DemoGroup|.Lights|.SimSet|..door|..L1");
   SimSet *set = dynamic_cast<SimSet *>(find<SimSet>("DemoGroup")->at(2));
   ASSERT_NE(set, nullptr);
   EXPECT_EQ(label(set->at(0)) + "," + label(set->at(1)), "door,L1");
   EXPECT_EQ(members("DemoGroup"), "Lights,door,SimSet");
   // Out of the set into a group: the group takes it over.
   drag("door", "Lights", Onto);
   EXPECT_EQ(members("DemoGroup") + "/" + members("Lights"), "Lights,SimSet/door,L1,L2,L3");
   EXPECT_EQ(set->size(), 1u);
   frames(31);
   EXPECT_EQ(outline(), "DemoGroup|.Lights|..door|..L1|..L2|..L3|.SimSet|..L1");
}

// A script row holding object rows carries their objects with it into the
// set it is dropped in.
TEST_F(TreeInspectorTest, AScriptRowCarriesTheObjectsBelowItIntoTheGroupItIsDroppedIn)
{
   openDemo();
   eval("Tree.insertItem(Tree.getFirstRootItem(), \"Folder\");");
   drag("door", "Folder", Onto);
   EXPECT_EQ(outline(), "DemoGroup|.Lights|.SimSet|.Folder|..door");
   EXPECT_EQ(members("DemoGroup"), "Lights,SimSet,door") << "still in its group, which the folder is in";
   drag("Folder", "Lights", Onto);
   EXPECT_EQ(outline(), "DemoGroup|.Lights|..Folder|...door|..L1|..L2|..L3|.SimSet");
   EXPECT_EQ(members("DemoGroup") + "/" + members("Lights"), "Lights,SimSet/L1,L2,L3,door");
}

TEST_F(TreeInspectorTest, ATreeOpenedNotEditableTakesNoDropsAndNoAltMoves)
{
   openDemo(false);
   const std::string before = outline();
   drag("SimSet", "door", Above);
   EXPECT_EQ(outline(), before);
   clickRow("Lights");
   key(KEY_DOWN, ModifierLeftAlt);
   EXPECT_EQ(outline(), before);
   EXPECT_EQ(members("DemoGroup"), "Lights,door,SimSet");
   EXPECT_EQ(tree->getSelectedObject(), S32(find<SimSet>("DemoGroup")->at(1)->getId()))
      << "the arrow moved the selection instead";
}

// Alt with an arrow key on the one selected row.
TEST_F(TreeInspectorTest, AltArrowsIndentOutdentAndMoveTheRowAndItsObject)
{
   struct Case
   {
      const char *name;
      const char *setup;
      const char *row;
      U16 key;
      const char *outline;   // null: as before
      const char *sets;
   };
   const char *const openLights = "Tree.expandItem(Tree.findItemByObjectId(Lights.getId()));";
   const Case cases[] = {
      {"right: into the group above, last, and it opens", "", "door", KEY_RIGHT,
       "DemoGroup|.Lights|..L1|..L2|..L3|..door|.SimSet", "Lights,SimSet/L1,L2,L3,door"},
      {"left: out of its group, right after it", openLights, "L2", KEY_LEFT,
       "DemoGroup|.Lights|..L1|..L3|.L2|.door|.SimSet", "Lights,L2,door,SimSet/L1,L3"},
      {"up", "", "SimSet", KEY_UP, "DemoGroup|.Lights|.SimSet|.door", "Lights,SimSet,door/L1,L2,L3"},
      {"down", "", "Lights", KEY_DOWN, "DemoGroup|.door|.Lights|.SimSet", "door,Lights,SimSet/L1,L2,L3"},
      {"down inside a group", openLights, "L1", KEY_DOWN, "DemoGroup|.Lights|..L2|..L1|..L3|.door|.SimSet",
       "Lights,door,SimSet/L2,L1,L3"},
      // Nothing moves.
      {"right under an object that is no set", "", "SimSet", KEY_RIGHT, nullptr, "Lights,door,SimSet/L1,L2,L3"},
      {"right without a row above", "", "Lights", KEY_RIGHT, nullptr, "Lights,door,SimSet/L1,L2,L3"},
      {"left out of the top row", "", "door", KEY_LEFT, nullptr, "Lights,door,SimSet/L1,L2,L3"},
      {"up on the first member", "", "Lights", KEY_UP, nullptr, "Lights,door,SimSet/L1,L2,L3"},
      {"down on the top row", "", "DemoGroup", KEY_DOWN, nullptr, "Lights,door,SimSet/L1,L2,L3"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      reopenDemo(c.setup);
      tree->getRowCount();
      clickRow(c.row);
      const std::string before = outline();
      key(c.key, ModifierLeftAlt);
      EXPECT_EQ(outline(), c.outline ? c.outline : before);
      EXPECT_EQ(members("DemoGroup") + "/" + members("Lights"), c.sets);
      ASSERT_EQ(tree->getSelectedItemsCount(), 1);
      EXPECT_EQ(label(tree->getSelectedItemAt(0)->mObject.get()), c.row) << "the moved row stays selected";
   }
}

TEST_F(TreeInspectorTest, MovingItemsUpAndDownByScriptReportsBadIds)
{
   openDemo();
   const std::string lights = value("Tree.findItemByObjectId(Lights.getId())");
   eval("Tree.moveItemDown(" + lights + ");");
   EXPECT_EQ(outline(), "DemoGroup|.door|.Lights|.SimSet");
   EXPECT_EQ(members("DemoGroup"), "door,Lights,SimSet");
   eval("Tree.moveItemUp(" + lights + ");");
   EXPECT_EQ(members("DemoGroup"), "Lights,door,SimSet");

   struct Case
   {
      const char *call;
      const char *error;
   };
   const Case cases[] = {
      {"Tree.moveItemUp(999);", "GuiTreeViewCtrl::moveItemUp: invalid item id!"},
      {"Tree.moveItemUp(Tree.findItemByObjectId(Lights.getId()));",
       "GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!"},
      {"Tree.moveItemUp(Tree.getFirstRootItem());", "GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!"},
      {"Tree.moveItemDown(0);", "GuiTreeViewCtrl::moveItemDown: invalid item id!"},
      {"Tree.moveItemDown(Tree.findItemByObjectId(DemoGroup.getObject(2).getId()));",
       "GuiTreeViewCtrl::moveItemDown: no next sibling?"},
   };
   for (const Case &c : cases)
   {
      PrintCapture capture;
      eval(c.call);
      EXPECT_TRUE(capture.hasError(c.error)) << c.call;
      EXPECT_EQ(members("DemoGroup"), "Lights,door,SimSet") << c.call;
   }
}

TEST_F(TreeInspectorTest, DeleteDeletesTheSelectedObjectsAndTheirRowsLeave)
{
   eval("$deleting = 0; $completed = 0;"
        "function Tree::onDeleteSelection(%this) { $deleting++; }"
        "function Tree::onObjectDeleteCompleted(%this) { $completed++; }");
   openDemo();
   const std::string door = value("DemoGroup.getObject(1).getId()");
   clickRow("door");
   key(KEY_DELETE);
   EXPECT_EQ(value("isObject(" + door + ")"), "0");
   EXPECT_EQ(outline(), "DemoGroup|.Lights|.SimSet");
   EXPECT_EQ(value("$deleting SPC $completed"), "1 1");
   EXPECT_EQ(tree->getSelectedItemsCount(), 0);

   // A group goes with its members; the set that held one of them stays.
   expand("Lights");
   clickRow("Lights");
   eval("Tree.deleteSelection();");
   EXPECT_EQ(value("isObject(Lights) SPC isObject(L1) SPC isObject(L3)"), "0 0 0");
   EXPECT_EQ(outline(), "DemoGroup|.SimSet");
   EXPECT_EQ(value("DemoGroup.getObject(0).getCount()"), "0");

   // A top-level row is only deselected.
   clickRow("DemoGroup");
   key(KEY_DELETE);
   EXPECT_EQ(value("isObject(DemoGroup)"), "1");
   EXPECT_EQ(tree->getSelectedItemsCount(), 0);
   EXPECT_EQ(value("$deleting SPC $completed"), "3 3");

   // Not allowed: the key deletes nothing.
   eval("Tree.DeleteObjectAllowed = false;");
   clickRow("SimSet");
   key(KEY_DELETE);
   EXPECT_EQ(outline(), "DemoGroup|.SimSet");
}

TEST_F(TreeInspectorTest, WithNoRowSelectedOnlyIdsGivenAsObjectIdsDelete)
{
   openDemo();
   // Script items until one has the door's object id as its item id; that
   // item is selected by its id...
   const S32 door = S32(find<SimSet>("DemoGroup")->at(1)->getId());
   while (tree->getItemCount() < door)
      tree->insertItem(0, "filler");
   ASSERT_NE(tree->getItem(door), nullptr);
   tree->addSelection(door);
   // ...and the tree is opened again collapsed: no row is selected now, and
   // the lights' id is selected as an object's id.
   eval("Tree.expandItem(Tree.getFirstRootItem(), false); Tree.open(DemoGroup);");
   eval("Tree.selectItem(Lights.getId());");
   tree->getRowCount();
   ASSERT_EQ(tree->getSelectedItemsCount(), 0);
   ASSERT_EQ(value("Tree.getSelectedItemList()"), value("Lights.getId()") + " " + std::to_string(door) + " ");
   eval("Tree.deleteSelection();");
   EXPECT_EQ(value("isObject(" + std::to_string(door) + ")"), "1") << "an item id deletes nothing";
   EXPECT_EQ(value("isObject(Lights)"), "0");
   EXPECT_EQ(value("Tree.getSelectedItemList()"), "");
}

TEST_F(TreeInspectorTest, TheRootGroupAndTheStartUpSetsAreNeverDeleted)
{
   openDemo();
   eval("new SimGroup(Holder); Holder.add(ActionMapGroup);");
   for (const char *name : {"RootGroup", "GuiGroup", "LightSet", "Holder", "DataBlockGroup"})
   {
      SCOPED_TRACE(name);
      PrintCapture capture;
      eval(std::string("Tree.selectItem(") + name + ".getId()); Tree.deleteSelection();");
      EXPECT_EQ(value(std::string("isObject(") + name + ")"), "1");
      EXPECT_TRUE(capture.has("stays"));
   }
   // Shown in a tree of the root group, selected rows too.
   eval("Tree.open(RootGroup); Tree.expandItem(Tree.getFirstRootItem());");
   clickRow("LightSet");
   key(KEY_DELETE);
   EXPECT_EQ(value("isObject(LightSet) SPC isObject(RootGroup)"), "1 1");
}

// Deleting the tree itself, or a control that holds it, from its own
// Delete key: nothing touches the tree after.
TEST_F(TreeInspectorTest, DeletingTheTreeOrItsHolderByItsOwnDeleteKeyIsSafe)
{
   for (const char *row : {"Tree", "TreeScroll"})
   {
      SCOPED_TRACE(row);
      TearDown();
      SetUp();
      eval("function Tree::onObjectDeleteCompleted(%this) { $completed = 1; } $completed = 0;");
      eval("Tree.open(TreeRoot); Tree.expandItem(Tree.getFirstRootItem());");
      tree->getRowCount();
      expand("TreeScroll");
      clickRow(row);
      key(KEY_DELETE);
      EXPECT_EQ(value("isObject(Tree)"), "0");
      EXPECT_EQ(value("isObject(TreeRoot)"), "1");
      EXPECT_EQ(value("$completed"), "0") << "no callback on a deleted tree";
   }
}

// Moving the tree's own control to a new parent makes it sleep and wake,
// which destroys its items in the middle of the move: the control lands in
// its new parent and the move touches no item after.
TEST_F(TreeInspectorTest, MovingTheTreesOwnControlToAnotherParentIsSafe)
{
   for (bool byKey : {false, true})
   {
      SCOPED_TRACE(byKey ? "alt+left" : "drop");
      TearDown();
      SetUp();
      eval("Tree.open(TreeRoot); Tree.expandItem(Tree.getFirstRootItem());");
      tree->getRowCount();
      expand("TreeScroll");
      ASSERT_EQ(tree->getRowCount(), 3) << outline();
      if (byKey)
      {
         clickRow("Tree");
         key(KEY_LEFT, ModifierLeftAlt);
      }
      else
         drag("Tree", "TreeRoot", Onto);
      ASSERT_EQ(value("isObject(Tree)"), "1");
      EXPECT_EQ(value("Tree.getGroup() == TreeRoot.getId()"), "1");
      EXPECT_EQ(value("TreeScroll.getCount()"), "0");
   }
}

TEST_F(TreeInspectorTest, LockSelectionLocksTheSelectedObjectsAndPassesOverScriptItems)
{
   openDemo();
   eval("Tree.insertItem(Tree.getFirstRootItem(), \"note\");");
   clickRow("door");
   clickRow("Lights", ModifierLeftCtrl);
   clickRow("note", ModifierLeftCtrl);
   ASSERT_EQ(tree->getSelectedItemsCount(), 3);
   eval("Tree.lockSelection();");
   EXPECT_EQ(value("DemoGroup.getObject(1).locked SPC Lights.locked SPC DemoGroup.getObject(2).locked"),
             "true true ");
   eval("Tree.lockSelection(false);");
   EXPECT_EQ(value("DemoGroup.getObject(1).locked SPC Lights.locked"), "false false");
}

TEST_F(TreeInspectorTest, TheSelectedObjectIsMinusOneForAScriptItem)
{
   openDemo();
   eval("Tree.insertItem(Tree.getFirstRootItem(), \"note\");");
   clickRow("door");
   EXPECT_EQ(value("Tree.getSelectedObject()"), value("DemoGroup.getObject(1).getId()"));
   clickRow("note");
   EXPECT_EQ(value("Tree.getSelectedObject()"), "-1");
}

TEST_F(TreeInspectorTest, AnAltClickOnAGroupMakesItTheInstantGroup)
{
   eval("$chosen = 0; function Tree::onInstantGroupSelected(%this, %group) { $chosen = %group; }"
        "$instantGroup = 0;");
   openDemo();
   clickRow("door", ModifierLeftAlt);
   EXPECT_EQ(value("$chosen SPC $instantGroup"), "0 0") << "not a group";
   EXPECT_EQ(tree->getInstantGroupItem(), tree->getRowItem(rowOf("door"))->mId);
   clickRow("Lights", ModifierLeftAlt);
   const std::string lights = value("Lights.getId()");
   EXPECT_EQ(value("$chosen"), lights);
   EXPECT_EQ(value("$instantGroup"), lights);
   EXPECT_EQ(tree->getInstantGroupItem(), tree->getRowItem(rowOf("Lights"))->mId);
}

TEST_F(TreeInspectorTest, SetsThatHoldEachOtherShowOnceEach)
{
   eval("new SimSet(A); new SimSet(B); A.add(B); B.add(A);");
   find<SimObject>("A")->setExpanded(true);
   find<SimObject>("B")->setExpanded(true);
   eval("Tree.open(A);");
   EXPECT_EQ(outline(), "A|.B");
   eval("Tree.buildVisibleTree(true);");
   EXPECT_EQ(outline(), "A|.B");
}
