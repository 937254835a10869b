// The window control as a person meets it: the engine runs a screen holding
// one window (the demonstration game's generated frame skin) on a private
// Xvfb, xdotool drags its title and its corner and clicks its buttons, and
// the frame's pixels are read back from the X server.
#include "platformLinux/linuxWindow.h"
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/windowPixel.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{
   // An 800 x 600 black screen with a 200 x 150 window at (100, 100) whose
   // client area is green; its buttons sit at the left of the title
   // (centred title): close at x 4, minimize at 22, maximize at 40, y 2.
   const char *ScreenScript =
      "$pref::Video::displayDevice = \"OpenGL\";\n"
      "$pref::Video::allowOpenGL = 1;\n"
      "$pref::Video::resolution = \"800 600 32\";\n"
      "$pref::Video::fullScreen = 0;\n"
      "function resetCanvas() {}\n"
      "$GUI::fontCacheDirectory = \"fonts\";\n"
      "new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
      "   fontColor = \"255 255 255 255\"; opaque = true; fillColor = \"0 0 0 255\"; };\n"
      "new GuiControlProfile(WindowProfile) { modal = true; fillColor = \"0 200 0 255\";"
      "   fontColor = \"255 255 255 255\"; justify = \"center\"; textOffset = \"4 2\"; bitmap = \"window\"; };\n"
      "new GuiControlProfile(MenuProfile) { modal = true; opaque = true; border = 1; canKeyFocus = true;"
      "   fillColor = \"0 0 200 255\"; fillColorNA = \"0 0 120 255\"; borderColorHL = \"255 255 255 255\";"
      "   fontColor = \"255 255 255 255\"; };\n"
      "function Menu::onSelect(%this, %id, %text) { echo(\"chose \" @ %id @ \" \" @ %text); }\n"
      "function Menu::onCancel(%this) { echo(\"menu cancelled\"); }\n"
      "new GuiControl(Screen) {\n"
      "   new GuiWindowCtrl(Win) { Profile = \"WindowProfile\"; Position = \"100 100\"; Extent = \"200 150\";"
      "      text = \"Test\"; closeCommand = \"echo(\\\"window closed\\\");\";\n"
      "      new GuiPopUpMenuCtrl(Menu) { Profile = \"MenuProfile\"; Position = \"10 100\"; Extent = \"120 20\"; };\n"
      "   };\n"
      "};\n"
      "if (createCanvas(\"Crelix Windows\"))\n"
      "{\n"
      "   Canvas.setContent(Screen);\n"
      "   for (%i = 1; %i <= 3; %i++) Menu.add(\"entry \" @ %i, %i);\n"
      "   echo(\"entries ready\");\n"
      "   echo(\"screen ready\");\n"
      "}\n"
      "else\n"
      "   quit();\n"
      "function onMarker(%make) { if (!%make) echo(\"marker \" @ Win.position SPC Win.extent); }\n"
      "GlobalActionMap.bind(keyboard, m, onMarker);\n"
      "schedule(60000, 0, quit);\n";
}

class WindowWindowTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(xvfb.start());
      ASSERT_EQ(std::system("cp '" CRELIX_GAME_DIRECTORY "/ui/window.png' window.png"), 0);
      TempDirectory::writeFile("windows.cs", ScreenScript);
      engine.reset(new EngineProcess({"windows.cs"}, "windows.txt"));
      for (int i = 0; i < 3000 && output().find("screen ready") == std::string::npos; i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_NE(output().find("screen ready"), std::string::npos) << output();
      window = gameWindow::focusEngineWindow(xvfb);
      ASSERT_FALSE(window.empty()) << output();
      xWindow = Window(std::stoul(window));
      ASSERT_TRUE(waitForColour(150, 150, 0, 200, 0)) << "the first frame shows the client fill\n" << output();
   }

   void TearDown() override
   {
      if (engine)
         engine->stop();
      LinuxWindow::closeDisplay();
   }

   std::string output() const { return engine ? engine->output() : std::string(); }

   void x(const std::string &arguments) { ASSERT_EQ(xvfb.run("xdotool " + arguments), 0) << arguments; }
   void moveTo(int px, int py) { x("mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(py)); }
   void drag(int fromX, int fromY, int toX, int toY)
   {
      moveTo(fromX, fromY);
      x("mousedown 1");
      moveTo((fromX + toX) / 2, (fromY + toY) / 2);
      moveTo(toX, toY);
      x("mouseup 1");
   }
   void click(int px, int py) { drag(px, py, px, py); }

   Rgb pixel(int px, int py) { return readWindowPixel(LinuxWindow::getDisplay(), xWindow, px, py); }

   bool waitForColour(int px, int py, int red, int green, int blue)
   {
      for (int i = 0; i < 400; i++)
      {
         if (nearColour(pixel(px, py), {red, green, blue}, 3))
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return false;
   }

   // Every event sent so far has been handled once the marker key's line
   // appears; returns the window's position and extent from it.
   std::string marker()
   {
      const size_t before = countOf("marker ");
      x("key m");
      for (int i = 0; i < 2000 && countOf("marker ") == before; i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::string text = output();
      const size_t at = text.rfind("marker ");
      return at == std::string::npos ? "" : text.substr(at + 7, text.find('\n', at) - at - 7);
   }

   size_t countOf(const std::string &needle) const
   {
      const std::string text = output();
      size_t count = 0;
      for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
         count++;
      return count;
   }

   XvfbDisplay xvfb;
   TempDirectory directory;
   std::unique_ptr<EngineProcess> engine;
   std::string window;
   Window xWindow = 0;
};

TEST_F(WindowWindowTest, DraggingMovesAndResizesTheFrameAndTheButtonsMinimizeRestoreAndClose)
{
   // The title bar (focused: the skin's blue) above the green client area.
   // (sampled clear of the centred title text and the buttons at the left)
   EXPECT_TRUE(waitForColour(270, 110, 80, 120, 210)) << "title row 10";

   // The title dragged by (100, 50): the frame follows, its old place clears.
   drag(200, 110, 300, 160);
   EXPECT_EQ(marker(), "200 150 200 150") << output();
   EXPECT_TRUE(waitForColour(250, 200, 0, 200, 0)) << "client at its new place";
   EXPECT_TRUE(waitForColour(150, 150, 0, 0, 0)) << "old place cleared";
   EXPECT_TRUE(waitForColour(370, 160, 80, 120, 210)) << "title at its new place";

   // The bottom-right corner dragged by (50, 30).
   EXPECT_TRUE(waitForColour(440, 320, 0, 0, 0));
   drag(398, 298, 448, 328);
   EXPECT_EQ(marker(), "200 150 250 180") << output();
   EXPECT_TRUE(waitForColour(440, 320, 0, 200, 0)) << "the client grew";

   // Minimize: a 98 x 20 title strip in slot 0 at (2, 576), the client gone.
   click(200 + 22 + 8, 150 + 2 + 8);
   EXPECT_EQ(marker(), "2 576 98 20") << output();
   EXPECT_TRUE(waitForColour(80, 586, 80, 120, 210)) << "the strip's title";
   EXPECT_TRUE(waitForColour(250, 200, 0, 0, 0)) << "the window's place cleared";

   // The strip's restore image brings the window back as it was.
   click(2 + 22 + 8, 576 + 10);
   EXPECT_EQ(marker(), "200 150 250 180") << output();
   EXPECT_TRUE(waitForColour(250, 200, 0, 200, 0));

   // A press on close released outside does nothing; a click closes.
   drag(200 + 4 + 8, 160, 300, 250);
   EXPECT_EQ(marker(), "200 150 250 180") << output();
   EXPECT_EQ(countOf("window closed"), 0u);
   click(200 + 4 + 8, 160);
   marker();
   EXPECT_EQ(countOf("window closed"), 1u) << output();
}

TEST_F(WindowWindowTest, APopUpMenuInTheWindowOpensItsListAndAClickedRowIsChosen)
{
   ASSERT_NE(output().find("entries ready"), std::string::npos) << output();
   // The closed control's fill, the window's client below it.
   EXPECT_TRUE(waitForColour(150, 210, 0, 0, 200));
   EXPECT_TRUE(waitForColour(150, 240, 0, 200, 0));
   click(150, 210);
   EXPECT_TRUE(waitForColour(150, 240, 0, 0, 200)) << "the open list covers the client\n" << output();
   EXPECT_TRUE(waitForColour(250, 240, 0, 200, 0)) << "beside the list the screen stays in view";
   click(150, 248);
   marker();
   EXPECT_NE(output().find("chose 2 entry 2"), std::string::npos) << output();
   EXPECT_TRUE(waitForColour(150, 240, 0, 200, 0)) << "the list is gone";

   // Escape closes a list without choosing.
   click(150, 210);
   EXPECT_TRUE(waitForColour(150, 240, 0, 0, 200));
   x("key Escape");
   marker();
   EXPECT_NE(output().find("menu cancelled"), std::string::npos) << output();
   EXPECT_TRUE(waitForColour(150, 240, 0, 200, 0));
}
