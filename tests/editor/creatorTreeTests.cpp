// The creator tree: groups found again by name, items, ids, the file-name
// test of the creator scripts, clicks on rows and expand boxes, and the
// selection that every rebuild of the rows clears.
#include "gui/guiTestSupport.h"

#include "editor/creatorTree.h"

#include <string>

namespace
{
class CreatorTreeTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      defaultProfile();
      eval("new CreatorTree(Creator) { Profile = \"GuiDefaultProfile\"; };");
      mTree = find<CreatorTree>("Creator");
      ASSERT_NE(mTree, nullptr);
   }

   static std::string call(const std::string &script) { return Con::evaluateText(script.c_str()); }
   static S32 number(const std::string &script) { return strToInt(call(script).c_str()); }

   // A press on the tree at (x, y) of the control, clicks as the count.
   void press(S32 x, S32 y, U8 clicks = 1)
   {
      GuiEventInfo event;
      event.mousePoint = mTree->toGlobal(Point2I(x, y));
      event.mouseClickCount = clicks;
      mTree->onMouseDown(event);
   }

   // The row's y in the middle of row r.
   static S32 rowY(S32 row) { return row * CreatorTree::RowHeight + 5; }

   CreatorTree *mTree = nullptr;
};
} // namespace

TEST_F(CreatorTreeTest, AGroupNameIsFoundAgainInAnyCaseAndItemsAreNeverMerged)
{
   const S32 shapes = number("return Creator.addGroup(0, \"Shapes\");");
   EXPECT_EQ(shapes, 1);
   EXPECT_EQ(number("return Creator.addGroup(0, \"shapes\");"), shapes);
   EXPECT_EQ(number("return Creator.addGroup(0, \"SHAPES\");"), shapes);
   const S32 tree = number("return Creator.addItem(" + std::to_string(shapes) + ", \"Tree\", \"makeTree();\");");
   const S32 again = number("return Creator.addItem(" + std::to_string(shapes) + ", \"Tree\", \"other();\");");
   EXPECT_NE(tree, again);
   // A group named like an item below the same parent is that item.
   EXPECT_EQ(number("return Creator.addGroup(" + std::to_string(shapes) + ", \"tree\");"), tree);

   EXPECT_EQ(call("return Creator.getName(" + std::to_string(tree) + ");"), "Tree");
   EXPECT_EQ(call("return Creator.getValue(" + std::to_string(again) + ");"), "other();");
   EXPECT_EQ(number("return Creator.getParent(" + std::to_string(tree) + ");"), shapes);
   EXPECT_EQ(number("return Creator.getParent(" + std::to_string(shapes) + ");"), 0);
   EXPECT_EQ(call("return Creator.isGroup(" + std::to_string(shapes) + ");"), "1");
   EXPECT_EQ(call("return Creator.isGroup(" + std::to_string(tree) + ");"), "0");
}

TEST_F(CreatorTreeTest, AParentThatIsNoGroupOrNoNodeRefusesAndUnknownIdsAnswerEmpty)
{
   const S32 item = number("return Creator.addItem(0, \"Crate\", \"makeCrate();\");");
   EXPECT_EQ(number("return Creator.addGroup(" + std::to_string(item) + ", \"Below\");"), -1);
   EXPECT_EQ(number("return Creator.addItem(" + std::to_string(item) + ", \"Below\", \"x\");"), -1);
   EXPECT_EQ(number("return Creator.addItem(99, \"Below\", \"x\");"), -1);
   EXPECT_EQ(mTree->getVisible().size(), 1u) << "nothing was added";
   EXPECT_EQ(call("return Creator.getName(99);"), "");
   EXPECT_EQ(call("return Creator.getValue(99);"), "");
   EXPECT_EQ(number("return Creator.getParent(99);"), -1);
   EXPECT_EQ(number("return Creator.getParent(0);"), -1);
   EXPECT_EQ(call("return Creator.isGroup(99);"), "0");
}

TEST_F(CreatorTreeTest, FileNameMatchWantsTheWorldLetterThenTheType)
{
   struct Case
   {
      const char *world, *type, *file;
      bool match;
   } cases[] = {
      {"desert", "Tree", "dTree01.dts", true},
      {"desert", "Tree", "dTree", true},      // one longer than the type
      {"desert", "Tree", "Tree", false},      // not longer
      {"desert", "Tree", "xTree01", false},   // another world
      {"Desert", "tree", "DTREE02.dts", true},
      {"desert", "Tree", "dTrex01", false},
      {"", "Tree", "dTree01", false},
   };
   for (const Case &c : cases)
      EXPECT_EQ(call(std::string("return Creator.fileNameMatch(\"") + c.world + "\", \"" + c.type + "\", \"" + c.file +
                     "\");"),
                c.match ? "1" : "0")
         << c.world << " " << c.type << " " << c.file;
}

TEST_F(CreatorTreeTest, ClearStartsTheIdsAgainAtOne)
{
   call("Creator.addGroup(0, \"A\"); Creator.addItem(0, \"b\", \"\");");
   EXPECT_EQ(number("return Creator.addItem(0, \"c\", \"\");"), 3);
   call("Creator.clear();");
   EXPECT_TRUE(mTree->getVisible().empty());
   EXPECT_EQ(mTree->getCellCount().y, 0);
   EXPECT_EQ(call("return Creator.getName(3);"), "");
   EXPECT_EQ(number("return Creator.addGroup(0, \"A\");"), 1);
}

TEST_F(CreatorTreeTest, TheExpandBoxOpensAGroupWithChildrenOnlyWhileADoubleClickOpensAnyGroup)
{
   const S32 full = number("return Creator.addGroup(0, \"Full\");");
   number("return Creator.addItem(" + std::to_string(full) + ", \"one\", \"1\");");
   number("return Creator.addItem(" + std::to_string(full) + ", \"two\", \"2\");");
   const S32 empty = number("return Creator.addGroup(0, \"Empty\");");
   ASSERT_EQ(mTree->getVisible().size(), 2u);

   // The expand box of the group with children: opened, its rows follow it,
   // and the click selects it.
   press(CreatorTree::TabSize / 2, rowY(0));
   ASSERT_EQ(mTree->getVisible().size(), 4u);
   EXPECT_EQ(mTree->getVisible()[1]->depth, 1);
   EXPECT_EQ(mTree->getCellCount().y, 4);
   EXPECT_EQ(mTree->getSelected(), full);

   // A click on the empty group's box toggles nothing: it selects it.
   CreatorTree::Node *emptyNode = mTree->findNode(empty);
   press(CreatorTree::TabSize / 2, rowY(3));
   EXPECT_FALSE(emptyNode->isExpanded());
   EXPECT_EQ(mTree->getSelected(), empty);
   // A double click on its row does, and again closes it.
   press(40, rowY(3), 2);
   EXPECT_TRUE(emptyNode->isExpanded());
   press(40, rowY(3), 2);
   EXPECT_FALSE(emptyNode->isExpanded());

   // A double click on the full group's box only toggles once: closed.
   press(CreatorTree::TabSize / 2, rowY(0), 2);
   EXPECT_EQ(mTree->getVisible().size(), 2u);
}

TEST_F(CreatorTreeTest, AClickSelectsARowAndAnyAddClearsTheSelection)
{
   const S32 group = number("return Creator.addGroup(0, \"G\");");
   const S32 item = number("return Creator.addItem(" + std::to_string(group) + ", \"i\", \"x\");");
   mTree->findNode(group)->setExpanded(true);
   mTree->buildVisible();
   EXPECT_EQ(number("return Creator.getSelected();"), -1);

   // Left of the item's indent: nothing; on its text: selected.
   press(CreatorTree::TabSize - 2, rowY(1));
   EXPECT_EQ(number("return Creator.getSelected();"), -1);
   press(CreatorTree::TabSize + 12, rowY(1));
   EXPECT_EQ(number("return Creator.getSelected();"), item);
   // Below the last row or left of the control: nothing changes.
   press(10, rowY(5));
   press(-3, rowY(1));
   EXPECT_EQ(number("return Creator.getSelected();"), item);

   number("return Creator.addItem(0, \"other\", \"y\");");
   EXPECT_EQ(number("return Creator.getSelected();"), -1);
}

TEST_F(CreatorTreeTest, CollapsingClosesTheChildGroupsAndARootStaysOpen)
{
   const S32 outer = number("return Creator.addGroup(0, \"Outer\");");
   const S32 inner = number("return Creator.addGroup(" + std::to_string(outer) + ", \"Inner\");");
   number("return Creator.addItem(" + std::to_string(inner) + ", \"leaf\", \"\");");
   // Expanding the inner group opens its ancestors.
   mTree->findNode(inner)->setExpanded(true);
   mTree->buildVisible();
   ASSERT_EQ(mTree->getVisible().size(), 3u);
   EXPECT_EQ(mTree->getVisible()[2]->depth, 2);

   mTree->findNode(outer)->setExpanded(false);
   EXPECT_FALSE(mTree->findNode(inner)->isExpanded());
   mTree->findNode(0)->setExpanded(false);
   EXPECT_TRUE(mTree->findNode(0)->isExpanded());
   mTree->buildVisible();
   EXPECT_EQ(mTree->getVisible().size(), 1u);
}

TEST_F(CreatorTreeTest, AReleaseRunsTheCommand)
{
   eval("Creator.command = \"$created = Creator.getValue(Creator.getSelected());\";");
   const S32 item = number("return Creator.addItem(0, \"crate\", \"makeCrate\");");
   press(CreatorTree::TabSize + 12, rowY(0));
   ASSERT_EQ(mTree->getSelected(), item);
   GuiEventInfo event;
   mTree->onMouseUp(event);
   EXPECT_EQ(call("return $created;"), "makeCrate");
}
