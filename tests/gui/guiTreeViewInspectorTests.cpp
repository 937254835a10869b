// The tree view's inspector mode: a set opened as the root item, its
// members' rows named after their objects, deleted objects leaving (and
// only their items going), members added later showing last.
#include "guiTestSupport.h"
#include "treeSkin.h"

#include "gui/controls/guiTreeViewCtrl.h"

class TreeInspectorTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      putBitmap("ui/tree.png", treeSkin::BitmapWidth, treeSkin::BitmapHeight, treeSkin::pixel);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
           "new GuiControlProfile(TreeProfile) { bitmap = \"ui/tree\"; };"
           "new GuiControl(TreeRoot) { Extent = \"640 480\"; };"
           "TreeRoot.add(new GuiTreeViewCtrl(Tree) { Profile = \"TreeProfile\"; });"
           // A group of three: a group of three lights, an unnamed object
           // with an internal name, an unnamed set holding one of the lights.
           "new SimGroup(DemoGroup) {"
           "  new SimGroup(Lights) { new ScriptObject(L1); new ScriptObject(L2); new ScriptObject(L3); };"
           "  new ScriptObject();"
           "  new SimSet(); };"
           "DemoGroup.getObject(1).setInternalName(\"door\"); DemoGroup.getObject(2).add(L1);");
      find<GuiControl>("TreeRoot")->awaken();
      tree = find<GuiTreeViewCtrl>("Tree");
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
