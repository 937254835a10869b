// The list box and the directory file list on the canvas, met as a person
// meets them: real X input (xdotool) into the engine's window on a private
// Xvfb, the window's events dispatched to the canvas, frames drawn and read
// back. Ctrl-clicks select two rows drawn in fillColor, colour items show a
// 5 x 5 swatch in a black 7 x 7 outline, and a double click on a file row
// reaches "onDoubleClick" once.
#include "guiCanvasInputTestSupport.h"

#include "gui/controls/guiDirectoryFileListCtrl.h"
#include "gui/controls/guiListBoxCtrl.h"
#include "platform/fileSystem.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
   const S32 BoxX = 100, BoxY = 50, FilesX = 400, FilesY = 50;
   const U32 SelectedFill = 0x0000C8u;
}

class ListBoxInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      base = Platform::getWorkingDirectory();
      ASSERT_EQ(std::system(("mkdir -p '" + base + "'").c_str()), 0);
      std::string pattern = base + "/boxinput-XXXXXX";
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      directory = pattern;
      for (const char *file : {"alpha.cs", "beta.cs", "gamma.cs"})
         std::ofstream(directory + "/" + file) << "x";

      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   fontColor = \"255 255 255 255\"; fillColor = \"0 0 200 255\"; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiListBoxCtrl(Box) { Position = \"" + std::to_string(BoxX) + " " +
           std::to_string(BoxY) + "\"; });"
           "Box.addItem(\"red\", \"1 0 0\"); Box.addItem(\"plain\"); Box.addItem(\"green\", \"0 1 0\");"
           "Box.addItem(\"last\");"
           "Screen.add(new GuiDirectoryFileListCtrl(Files) { Position = \"" + std::to_string(FilesX) + " " +
           std::to_string(FilesY) + "\"; AllowMultipleSelections = false; });"
           "$doubles = \"\"; function Files::onDoubleClick(%this) { $doubles = $doubles @ \"[\" @"
           "   %this.getSelectedFile() @ \"]\"; }");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mBox = find<GuiListBoxCtrl>("Box");
      mFiles = find<GuiDirectoryFileListCtrl>("Files");
      ASSERT_TRUE(mBox->isAwake());
      const std::string name = directory.substr(base.size() + 1);
      ASSERT_TRUE(mFiles->setPath(name.c_str(), "*.cs"));
      draw();
   }

   void TearDown() override
   {
      std::system(("rm -rf '" + directory + "'").c_str());
      GuiCanvasInputTest::TearDown();
   }

   S32 rowMiddle(GuiListBoxCtrl *list, S32 top, S32 row) const
   {
      return top + row * list->getItemSize().y + list->getItemSize().y / 2;
   }

   GuiListBoxCtrl *mBox = nullptr;
   GuiDirectoryFileListCtrl *mFiles = nullptr;
   std::string base, directory;
};

TEST_F(ListBoxInputTest, CtrlClicksSelectTwoRowsDrawnInFillColourBesideTheirSwatches)
{
   const S32 rowHeight = mBox->getItemSize().y;
   moveTo(BoxX + 30, rowMiddle(mBox, BoxY, 0));
   xdotool("keydown ctrl click 1 keyup ctrl");
   pump(4);
   moveTo(BoxX + 30, rowMiddle(mBox, BoxY, 2));
   xdotool("keydown ctrl click 1 keyup ctrl");
   pump(4);
   EXPECT_EQ(std::string(mBox->getSelectedItemsText()), "0 2 ");

   draw();
   // Selected rows are filled from the text start (past the swatch) to the
   // row's end; the unselected row between them is not.
   const S32 fillX = BoxX + mBox->getExtent().x - 2;
   EXPECT_EQ(at(fillX, BoxY + 1), SelectedFill);
   EXPECT_EQ(at(fillX, BoxY + 2 * rowHeight + 1), SelectedFill);
   EXPECT_NE(at(fillX, BoxY + rowHeight + 1), SelectedFill);

   // Row 0's swatch: the 7 x 7 outline around (x + 3, top + 8) is black, the
   // 5 x 5 inside it red; row 2's inside is green.
   const S32 left = BoxX + mBox->getProfile()->mTextOffset.x, top = BoxY + 5;
   for (S32 i = 0; i < 7; i++)
   {
      EXPECT_EQ(at(left + i, top), 0u) << i;
      EXPECT_EQ(at(left + i, top + 6), 0u) << i;
      EXPECT_EQ(at(left, top + i), 0u) << i;
      EXPECT_EQ(at(left + 6, top + i), 0u) << i;
   }
   for (S32 y = 1; y < 6; y++)
      for (S32 x = 1; x < 6; x++)
      {
         EXPECT_EQ(at(left + x, top + y), 0xFF0000u) << x << "," << y;
         EXPECT_EQ(at(left + x, top + 2 * rowHeight + y), 0x00FF00u) << x << "," << y;
      }
   // The row without a colour has no swatch.
   EXPECT_NE(at(left + 3, top + rowHeight + 3), 0xFF0000u);
}

TEST_F(ListBoxInputTest, ADoubleClickOnAFileRowReachesOnDoubleClickOnce)
{
   ASSERT_EQ(mFiles->getItemCount(), 3u);
   moveTo(FilesX + 20, rowMiddle(mFiles, FilesY, 1));
   xdotool("click --repeat 2 --delay 80 1");
   pump(4);
   EXPECT_EQ(std::string(mFiles->getSelectedFile()), "beta.cs");
   EXPECT_EQ(Con::getVariableString("$doubles"), std::string("[beta.cs]"));
   draw();
   EXPECT_EQ(at(FilesX + mFiles->getExtent().x - 2, FilesY + mFiles->getItemSize().y + 1), SelectedFill);
}
