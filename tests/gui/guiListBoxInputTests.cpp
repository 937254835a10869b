// The list box and the directory file list on the canvas, met as a person
// meets them: real X input (xdotool) into the engine's window on a private
// Xvfb, the window's events dispatched to the canvas, frames drawn and read
// back. Ctrl-clicks select two rows drawn in fillColor, colour items show a
// 5 x 5 swatch in a black 7 x 7 outline, and a double click on a file row
// reaches "onDoubleClick" once.
#include "guiRenderTestSupport.h"

#include "gui/controls/guiDirectoryFileListCtrl.h"
#include "gui/controls/guiListBoxCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/fileSystem.h"
#include "platform/gameInterface.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
   // Hands the window's events to the canvas, as the game's event loop does.
   class CanvasGame : public GameInterface
   {
   public:
      void processInputEvent(const InputEvent *event) override
      {
         if (Canvas)
            Canvas->processInputEvent(event);
         inputs++;
      }
      void processMouseMoveEvent(const MouseMoveEvent *event) override
      {
         if (Canvas)
            Canvas->processMouseMoveEvent(event);
         moves++;
      }
      size_t inputs = 0, moves = 0;
   };

   const S32 BoxX = 100, BoxY = 50, FilesX = 400, FilesY = 50;
   const U32 SelectedFill = 0x0000C8u;
}

class ListBoxInputTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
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
      mCanvas = new GuiCanvas;
      ASSERT_TRUE(mCanvas->registerObjectWithName("Canvas"));
      Canvas = mCanvas;
      mCanvas->showCursor(false);
      mCanvas->setContent(find<GuiControl>("Screen"));
      mBox = find<GuiListBoxCtrl>("Box");
      mFiles = find<GuiDirectoryFileListCtrl>("Files");
      ASSERT_TRUE(mBox->isAwake());
      const std::string name = directory.substr(base.size() + 1);
      ASSERT_TRUE(mFiles->setPath(name.c_str(), "*.cs"));
      draw();
   }

   void TearDown() override
   {
      Sim::shutdown();
      Canvas = nullptr;
      std::system(("rm -rf '" + directory + "'").c_str());
      GuiRenderTest::TearDown();
   }

   void xdotool(const std::string &arguments) { ASSERT_EQ(mXvfb.run("xdotool " + arguments), 0) << arguments; }

   void moveTo(S32 x, S32 y)
   {
      xdotool("mousemove --window " + std::to_string(Platform::getMainWindow()) + " " + std::to_string(x) + " " +
              std::to_string(y));
      pump(0, 1);
   }

   void pump(size_t inputs, size_t moves = 0)
   {
      const size_t wantInputs = mGame.inputs + inputs, wantMoves = mGame.moves + moves;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (std::chrono::steady_clock::now() < end)
      {
         Platform::pumpMessages();
         mGame.processEvents();
         if (mGame.inputs >= wantInputs && mGame.moves >= wantMoves)
            break;
         std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
   }

   void draw()
   {
      mCanvas->renderFrame(false, false);
      readBack();
   }

   S32 rowMiddle(GuiListBoxCtrl *list, S32 top, S32 row) const
   {
      return top + row * list->getItemSize().y + list->getItemSize().y / 2;
   }

   CanvasGame mGame;
   GuiCanvas *mCanvas = nullptr;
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
