// The directory file list: listing the working directory on wake, paths and
// filters, selected names, and the paths it refuses.
#include "guiTestSupport.h"

#include "gui/controls/guiDirectoryFileListCtrl.h"
#include "platform/fileSystem.h"
#include "testing/printCapture.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

// Gives each test a folder of its own with five files and an empty subfolder, sub. Scripts name
// that folder by name, relative to the working directory base, while directory is the full path
// that getPath is compared with.
class FileListTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };");
      // A directory of our own below the engine's working directory.
      base = Platform::getWorkingDirectory();
      // The working directory may not exist at this point, and mkdtemp does not create missing
      // parents.
      ASSERT_EQ(std::system(("mkdir -p '" + base + "'").c_str()), 0);
      std::string pattern = base + "/filelist-XXXXXX";
      // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      directory = pattern;
      // The extra 1 skips the slash between base and the folder name.
      name = directory.substr(base.size() + 1);
      for (const char *file : {"b.cs", "a.gui", "Notes.TXT", "two words.cs", "image.png"})
         std::ofstream(directory + "/" + file) << "x";
      ASSERT_EQ(std::system(("mkdir '" + directory + "/sub'").c_str()), 0);
   }

   void TearDown() override
   {
      std::system(("rm -rf '" + directory + "'").c_str());
      GuiTest::TearDown();
   }

   // The list is filled during awaken, so files that the first listing should show must exist
   // before this call.
   GuiDirectoryFileListCtrl *make()
   {
      eval("new GuiControl(FileRoot) { Extent = \"640 480\"; };"
           "FileRoot.add(new GuiDirectoryFileListCtrl(Files));");
      find<GuiControl>("FileRoot")->awaken();
      return find<GuiDirectoryFileListCtrl>("Files");
   }

   static std::string value(const std::string &expression)
   {
      return Con::evaluateText(("return " + expression + ";").c_str());
   }

   // Joins the item texts with a bar, since a space would blur the border between names such as
   // "two words.cs".
   static std::string items(GuiListBoxCtrl *list)
   {
      std::string all;
      for (U32 i = 0; i < list->getItemCount(); i++)
         all += std::string(i ? "|" : "") + list->getItem(i).text;
      return all;
   }

   std::string base, directory, name;
};

TEST_F(FileListTest, WakeListsTheWorkingDirectoryAndSlashListsTheSame)
{
   // The marker lies in the working directory itself, and the unique folder name in it keeps it
   // apart from other files there.
   std::ofstream(base + "/" + name + "-marker.dat") << "x";
   GuiDirectoryFileListCtrl *files = make();
   EXPECT_STREQ(files->getPath(), base.c_str());
   EXPECT_STREQ(files->getFilter(), "*.*");
   const std::string woken = items(files);
   EXPECT_NE(woken.find(name + "-marker.dat"), std::string::npos);
   EXPECT_EQ(value("Files.setPath(\"/\")"), "1");
   EXPECT_EQ(items(files), woken);
   // TearDown removes only the test's own folder, so the marker has to be removed here.
   std::remove((base + "/" + name + "-marker.dat").c_str());
}

TEST_F(FileListTest, PatternsIgnoreCaseAndTwoPatternsListTheUnion)
{
   GuiDirectoryFileListCtrl *files = make();
   EXPECT_EQ(value("Files.setPath(\"" + name + "\", \"*.cs\")"), "1");
   EXPECT_EQ(items(files), "b.cs|two words.cs");
   // setFilter lists the current directory again at once; no setPath is needed.
   eval("Files.setFilter(\"*.gui *.txt\");");
   EXPECT_EQ(items(files), "a.gui|Notes.TXT");
   // An empty filter text keeps the filter in use.
   EXPECT_EQ(value("Files.setPath(\"" + name + "/\", \"\")"), "1");
   EXPECT_STREQ(files->getFilter(), "*.gui *.txt");
   // The slash at the end of the path given above is not kept in the stored path.
   EXPECT_EQ(files->getPath(), directory);
}

TEST_F(FileListTest, SelectedFileKeepsASpaceAndSelectedFilesJoinsBySpaces)
{
   make();
   eval("Files.setPath(\"" + name + "\", \"*.cs\");");
   EXPECT_EQ(value("Files.getSelectedFile()"), "");
   EXPECT_EQ(value("Files.getSelectedFiles()"), "");
   eval("Files.setSelected(1);");
   EXPECT_EQ(value("Files.getSelectedFile()"), "two words.cs");
   // Selecting row 0 adds to the selection of row 1. The names come back in row order, not in the
   // order they were selected.
   eval("Files.setSelected(0);");
   EXPECT_EQ(value("Files.getSelectedFiles()"), "b.cs two words.cs");
}

TEST_F(FileListTest, PathsThatAreNoDirectoryClimbOutOrOverflowAreRefused)
{
   GuiDirectoryFileListCtrl *files = make();
   // The filter set here differs from the "*.*" passed with each refused path, so a call that
   // changed the filter or list before failing would show.
   ASSERT_EQ(value("Files.setPath(\"" + name + "\", \"*.png\")"), "1");
   const std::string before = items(files);
   PrintCapture capture;
   // In turn: a file, a missing folder, a path that ends in "..", the parent, a path that leaves
   // and comes back, and a name of 600 characters. Even "sub/..", which would resolve to a folder
   // inside, is refused.
   for (const std::string &bad : {name + "/b.cs", name + "/missing", name + "/sub/..", std::string(".."),
                                  name + "/../" + name, std::string(600, 'x')})
   {
      EXPECT_EQ(value("Files.setPath(\"" + bad + "\", \"*.*\")"), "0") << bad;
      EXPECT_EQ(files->getPath(), directory) << bad;
      EXPECT_STREQ(files->getFilter(), "*.png") << bad;
      EXPECT_EQ(items(files), before) << bad;
   }
   EXPECT_TRUE(capture.hasError("leaves the working directory"));
   EXPECT_TRUE(capture.hasError("path too long"));
   // A name with ".." inside a component is an ordinary name.
   std::ofstream(directory + "/sub/a..b.cs") << "x";
   EXPECT_EQ(value("Files.setPath(\"" + name + "/sub\", \"*.cs\")"), "1");
   EXPECT_EQ(items(files), "a..b.cs");
}

TEST_F(FileListTest, NamesThatAreNotUTF8AreSkippedWithAWarning)
{
   // The bytes ff and fe never occur in UTF-8, while c3 a9 is a valid two-byte character, so only
   // the second file may be listed.
   std::ofstream(directory + "/sub/bad\xff\xfe.cs") << "x";
   std::ofstream(directory + "/sub/caf\xc3\xa9.cs") << "x";
   make();
   // Capturing starts after make, so the warning must come from the setPath call below and not
   // from the listing at wake.
   PrintCapture capture;
   EXPECT_EQ(value("Files.setPath(\"" + name + "/sub\")"), "1");
   EXPECT_EQ(items(find<GuiDirectoryFileListCtrl>("Files")), "caf\xc3\xa9.cs");
   EXPECT_TRUE(capture.has("not UTF-8"));
}
