// The directory tree: the mod paths' folders at every wake, folders listed on
// first expansion, selection reported as a relative path, setSelectedPath,
// and the paths and names it refuses.
#include "guiTestSupport.h"
#include "treeSkin.h"

#include "core/resManager.h"
#include "gui/controls/guiDirectoryTreeCtrl.h"
#include "platform/fileSystem.h"
#include "testing/printCapture.h"

#include <cstdlib>
#include <unistd.h>

class DirectoryTreeTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      // Mod paths are folders directly below the engine's working directory,
      // which the platform reads once per process: each test works there
      // (made again when an earlier test's temporary directory is gone).
      // Ours are named after a unique folder made there (root): root-a,
      // root-b and so on.
      char previous[4096];
      ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
      previousDirectory = previous;
      putBitmap("ui/tree.png", treeSkin::BitmapWidth, treeSkin::BitmapHeight, treeSkin::pixel);
      base = Platform::getWorkingDirectory();
      if (base != previousDirectory)
      {
         ASSERT_EQ(std::system(("mkdir -p '" + base + "/ui' && cp ui/tree.png '" + base + "/ui/'").c_str()), 0);
      }
      ASSERT_EQ(chdir(base.c_str()), 0);
      std::string pattern = base + "/dirtree-XXXXXX";
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      root = pattern.substr(base.size() + 1);
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
           "new GuiControlProfile(TreeProfile) { bitmap = \"ui/tree\"; canKeyFocus = true; };");
   }

   void TearDown() override
   {
      // Only what SetUp made: an early failure leaves root empty, and then
      // base itself must stay.
      if (!root.empty())
         std::system(("rm -rf '" + base + "/" + root + "' '" + base + "/" + root + "'-*").c_str());
      EXPECT_EQ(chdir(previousDirectory.c_str()), 0);
      if (base != previousDirectory)
         std::system(("rm -rf '" + base + "'").c_str());
      GuiTest::TearDown();
   }

   // Folders below our mod paths: "a/x" is root-a/x.
   void folders(std::initializer_list<std::string> paths)
   {
      for (const std::string &path : paths)
         ASSERT_EQ(std::system(("mkdir -p '" + base + "/" + root + "-" + path + "'").c_str()), 0);
   }

   // An awake directory tree named Dirs over our mod paths ("a;b" for
   // root-a and root-b) followed by "ui", which holds the tree's glyphs.
   GuiDirectoryTreeCtrl *make(const std::string &modPaths)
   {
      std::string text;
      for (size_t start = 0; start <= modPaths.size();)
      {
         const size_t end = std::min(modPaths.find(';', start), modPaths.size());
         text += root + "-" + modPaths.substr(start, end - start) + ";";
         start = end + 1;
      }
      eval("setModPaths(\"" + text + "ui\");");
      eval("new GuiControl(DirRoot) { Extent = \"640 480\"; };"
           "DirRoot.add(new GuiDirectoryTreeCtrl(Dirs) { Profile = \"TreeProfile\"; });"
           "function Dirs::onSelectPath(%this, %path) { $selected = $selected @ \"[\" @ %path @ \"]\"; }");
      Con::setVariableString("$selected", "");
      find<GuiControl>("DirRoot")->awaken();
      return find<GuiDirectoryTreeCtrl>("Dirs");
   }

   // Each item as value(children...), siblings separated by spaces, with
   // "~" for root; at the top only our mod paths' items.
   std::string dump(GuiDirectoryTreeCtrl *tree, S32 id, bool top = false) const
   {
      std::string all;
      for (; id; id = tree->getNextSibling(id))
      {
         std::string value = tree->getItemValue(id);
         if (value.compare(0, root.size(), root) == 0)
            value = "~" + value.substr(root.size());
         else if (top)
            continue;
         all += (all.empty() ? "" : " ") + value;
         if (tree->getChild(id))
            all += "(" + dump(tree, tree->getChild(id)) + ")";
      }
      return all;
   }
   std::string dump(GuiDirectoryTreeCtrl *tree) const { return dump(tree, tree->getFirstRootItem(), true); }

   S32 itemOf(GuiDirectoryTreeCtrl *tree, const std::string &relative) const
   {
      const std::string value = root + "-" + relative;
      for (S32 id = 1; id <= tree->getItemCount() + 64; id++)
         if (tree->getItem(id) && value == tree->getItemValue(id))
            return id;
      return 0;
   }

   static std::string value(const std::string &expression)
   {
      return Con::evaluateText(("return " + expression + ";").c_str());
   }

   std::string previousDirectory, base, root;
};

TEST_F(DirectoryTreeTest, TwoModPathsGiveTheirFoldersAndASecondWakeTheSameTree)
{
   folders({"a/x/deep", "b/y", "b/z"});
   GuiDirectoryTreeCtrl *tree = make("a;b");
   const std::string expected = "~-a(~-a/x) ~-b(~-b/y ~-b/z)";
   EXPECT_EQ(dump(tree), expected);
   EXPECT_STREQ(tree->getItemText(itemOf(tree, "a/x")), "x");
   // Every item shows the closed folder, and the open one when expanded.
   GuiTreeViewCtrl::Item *x = tree->getItem(itemOf(tree, "a/x"));
   EXPECT_EQ(x->getNormalImage(), 2);
   EXPECT_EQ(x->getExpandedImage(), 1);
   // x has a folder not listed yet; y has none.
   EXPECT_TRUE(x->isVirtualParent());
   EXPECT_FALSE(tree->getItem(itemOf(tree, "b/y"))->isVirtualParent());

   find<GuiControl>("DirRoot")->sleep();
   find<GuiControl>("DirRoot")->awaken();
   EXPECT_EQ(dump(tree), expected);
}

TEST_F(DirectoryTreeTest, AModPathWithoutFoldersAddsItsAbsolutePathOneItemPerComponent)
{
   folders({"empty"});
   GuiDirectoryTreeCtrl *tree = make("empty");
   // The components of the absolute path, each the child of the one before
   // (ui, with no folders either, adds a chain of its own after it).
   std::string texts;
   for (S32 id = tree->getFirstRootItem(); id; id = tree->getChild(id))
   {
      texts += std::string("/") + tree->getItemText(id);
   }
   EXPECT_EQ(texts, base + "/" + root + "-empty");
}

TEST_F(DirectoryTreeTest, AFolderListsItsSubfoldersOnItsFirstExpansionOnly)
{
   folders({"a/x/deep/deeper", "a/x/other"});
   GuiDirectoryTreeCtrl *tree = make("a");
   const S32 x = itemOf(tree, "a/x");
   GuiTreeViewCtrl::Item *item = tree->getItem(x);
   // setItemExpanded asks before the item is open: nothing is listed.
   tree->setItemExpanded(x, true);
   EXPECT_EQ(tree->getChild(x), 0);
   tree->setItemExpanded(x, false);

   // The expander's path: opened, then asked.
   item->setExpanded(true);
   EXPECT_TRUE(tree->onVirtualParentExpand(item));
   EXPECT_EQ(dump(tree, x), "~-a/x(~-a/x/deep ~-a/x/other)");
   EXPECT_FALSE(item->isVirtualParent());
   EXPECT_TRUE(tree->getItem(itemOf(tree, "a/x/deep"))->isVirtualParent());
   // Collapsing and expanding again lists nothing new.
   item->setExpanded(false);
   item->setExpanded(true);
   EXPECT_TRUE(tree->onVirtualParentExpand(item));
   EXPECT_EQ(dump(tree, x), "~-a/x(~-a/x/deep ~-a/x/other)");
}

TEST_F(DirectoryTreeTest, SelectingRaisesOnSelectPathWithTheRelativePath)
{
   folders({"a/x", "a/y"});
   GuiDirectoryTreeCtrl *tree = make("a");
   const S32 y = itemOf(tree, "a/y");
   EXPECT_EQ(value("Dirs.getSelectedPath()"), "");
   tree->setItemSelected(y, true);
   EXPECT_EQ(value("$selected"), "[" + root + "-a/y]");
   EXPECT_EQ(value("Dirs.getSelectedPath()"), root + "-a/y");
   // The tree's own selection report is left alone.
   EXPECT_EQ(tree->getSelectedItem(), 0);
}

TEST_F(DirectoryTreeTest, SetSelectedPathListsSelectsAndRevealsAFolder)
{
   folders({"a/x/deep/deeper"});
   GuiDirectoryTreeCtrl *tree = make("a");
   EXPECT_EQ(itemOf(tree, "a/x/deep/deeper"), 0);

   EXPECT_EQ(value("Dirs.setSelectedPath(\"" + root + "-a/x/deep/deeper\")"), "1");
   const S32 deeper = itemOf(tree, "a/x/deep/deeper");
   ASSERT_NE(deeper, 0);
   EXPECT_TRUE(tree->getItem(deeper)->isSelected());
   EXPECT_EQ(value("$selected"), "[" + root + "-a/x/deep/deeper]");
   // Every ancestor is open, so the folder has a row.
   for (S32 id = tree->getParentItem(deeper); id; id = tree->getParentItem(id))
      EXPECT_TRUE(tree->getItem(id)->isExpanded()) << tree->getItemValue(id);
   bool shown = false;
   for (S32 row = 0; row < tree->getRowCount(); row++)
      shown |= tree->getRowItem(row)->mId == deeper;
   EXPECT_TRUE(shown);

   // Neither a folder nor listed: nothing is selected.
   Con::setVariableString("$selected", "");
   EXPECT_EQ(value("Dirs.setSelectedPath(\"" + root + "-a/nothing\")"), "0");
   EXPECT_EQ(value("$selected"), "");
   EXPECT_TRUE(tree->getItem(deeper)->isSelected());
}

TEST_F(DirectoryTreeTest, NamesMatchExactlyAndNamesThatAreNotUTF8AreSkipped)
{
   folders({"a/Sub", "a/sub", "a/caf\xc3\xa9", "a/bad\xff\xfe"});
   PrintCapture capture;
   GuiDirectoryTreeCtrl *tree = make("a");
   // Both spellings are folders of their own; the bad name is left out.
   EXPECT_NE(itemOf(tree, "a/Sub"), 0);
   EXPECT_NE(itemOf(tree, "a/sub"), 0);
   EXPECT_NE(itemOf(tree, "a/caf\xc3\xa9"), 0);
   S32 children = 0;
   for (S32 id = tree->getChild(itemOf(tree, "a")); id; id = tree->getNextSibling(id))
      children++;
   EXPECT_EQ(children, 3);
   EXPECT_TRUE(capture.has("not UTF-8"));
}

TEST_F(DirectoryTreeTest, MissingAndOverlongPathsAreRefusedNeverCut)
{
   folders({"a/x"});
   GuiDirectoryTreeCtrl *tree = make("a");
   const std::string before = dump(tree);
   const S32 count = tree->getItemCount();
   PrintCapture capture;
   EXPECT_FALSE(tree->addPathToTree(nullptr));
   EXPECT_TRUE(capture.hasError("GuiDirectoryTreeCtrl::addPathToTree - Invalid Path!"));

   // 1,100 characters: refused whole, no item made from a cut.
   const std::string longPath = root + "-a/" + std::string(1100, 'q');
   EXPECT_TRUE(tree->addPathToTree(longPath.c_str()));
   EXPECT_TRUE(capture.hasError("path too long"));
   EXPECT_EQ(dump(tree), before);
   // A component that would make a value past 1,023 characters: the
   // components before it are added, it is not.
   const std::string longName = std::string(1000, 'r') + "/" + std::string(20, 's');
   GuiTreeViewCtrl::Item *added = tree->addPathToTree(tree->getItem(itemOf(tree, "a/x")), longName.c_str());
   ASSERT_NE(added, nullptr);
   EXPECT_EQ(std::string(added->getText()), std::string(1000, 'r'));
   EXPECT_EQ(tree->getChild(added->mId), 0);
   EXPECT_EQ(tree->getItemCount(), count + 1);
}
