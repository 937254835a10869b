// The demonstration game's screens as a person meets them at different
// window sizes, and its log: the engine runs the game on a private Xvfb; a
// script beside main.cs walks every screen (each page of the gallery) at
// sizes from 640 x 480 to 1600 x 1200 and names every visible control that
// leaves the window or overlaps another without one holding the other; a
// start of the game, with the console opened and closed by its key, leaves
// no error or warning in console.log.
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
   /// Runs main.cs, then shows each screen at each size, resizing the
   /// canvas and the screen as a window of that size does, and prints a
   /// "Layout fault:" line for each fault it finds. A control drawn as one
   /// picture with its children (a map and its marks: "picture = true")
   /// counts as one control.
   const char *LayoutWalk =
      "// Walks every screen of the game at several window sizes and prints a\n"
      "// \"Layout fault:\" line for each visible control outside the window and each\n"
      "// pair of visible controls that overlap without one holding the other.\n"
      "exec(\"main.cs\");\n"
      "\n"
      "$Layout::sizes = \"640 480 800 600 1000 740 1280 1024 1600 1200\";\n"
      "\n"
      "function layoutCollect(%control)\n"
      "{\n"
      "   for (%i = 0; %i < %control.getCount(); %i++)\n"
      "   {\n"
      "      %child = %control.getObject(%i);\n"
      "      if (!%child.isVisible())\n"
      "         continue;\n"
      "      %extent = %child.getExtent();\n"
      "      if (getWord(%extent, 0) > 0 && getWord(%extent, 1) > 0)\n"
      "      {\n"
      "         $Layout::control[$Layout::count] = %child;\n"
      "         $Layout::rect[$Layout::count] = %child.getGlobalPosition() SPC %extent;\n"
      "         $Layout::count++;\n"
      "      }\n"
      "      // A picture drawn of controls (a map and its marks) is one control.\n"
      "      if (!%child.picture)\n"
      "         layoutCollect(%child);\n"
      "   }\n"
      "}\n"
      "\n"
      "function layoutName(%control)\n"
      "{\n"
      "   %name = %control.getName();\n"
      "   return (%name $= \"\" ? %control.getClassName() @ \" \\\"\" @ %control.text @ \"\\\" in \" @ layoutName(%control.getGroup()) : %name);\n"
      "}\n"
      "\n"
      "function layoutContains(%a, %b)\n"
      "{\n"
      "   return getWord(%a, 0) <= getWord(%b, 0) && getWord(%a, 1) <= getWord(%b, 1) &&\n"
      "          getWord(%a, 0) + getWord(%a, 2) >= getWord(%b, 0) + getWord(%b, 2) &&\n"
      "          getWord(%a, 1) + getWord(%a, 3) >= getWord(%b, 1) + getWord(%b, 3);\n"
      "}\n"
      "\n"
      "function layoutIntersect(%a, %b)\n"
      "{\n"
      "   return getWord(%a, 0) < getWord(%b, 0) + getWord(%b, 2) && getWord(%b, 0) < getWord(%a, 0) + getWord(%a, 2) &&\n"
      "          getWord(%a, 1) < getWord(%b, 1) + getWord(%b, 3) && getWord(%b, 1) < getWord(%a, 1) + getWord(%a, 3);\n"
      "}\n"
      "\n"
      "function layoutCheck(%where)\n"
      "{\n"
      "   $Layout::count = 0;\n"
      "   %content = Canvas.getContent();\n"
      "   layoutCollect(%content);\n"
      "   %window = \"0 0\" SPC %content.getExtent();\n"
      "   for (%i = 0; %i < $Layout::count; %i++)\n"
      "   {\n"
      "      if (!layoutContains(%window, $Layout::rect[%i]))\n"
      "         echo(\"Layout fault: \" @ %where @ \": \" @ layoutName($Layout::control[%i]) @ \" (\" @ $Layout::rect[%i] @\n"
      "              \") is outside the window\");\n"
      "      for (%j = %i + 1; %j < $Layout::count; %j++)\n"
      "         if (layoutIntersect($Layout::rect[%i], $Layout::rect[%j]) &&\n"
      "             !layoutContains($Layout::rect[%i], $Layout::rect[%j]) && !layoutContains($Layout::rect[%j], $Layout::rect[%i]))\n"
      "            echo(\"Layout fault: \" @ %where @ \": \" @ layoutName($Layout::control[%i]) @ \" (\" @ $Layout::rect[%i] @\n"
      "                 \") overlaps \" @ layoutName($Layout::control[%j]) @ \" (\" @ $Layout::rect[%j] @ \")\");\n"
      "   }\n"
      "   $Layout::checked++;\n"
      "}\n"
      "\n"
      "function layoutWalk()\n"
      "{\n"
      "   for (%s = 0; %s < getWordCount($Layout::sizes); %s += 2)\n"
      "   {\n"
      "      %size = getWords($Layout::sizes, %s, %s + 1);\n"
      "      Canvas.resize(0, 0, getWord(%size, 0), getWord(%size, 1));\n"
      "      for (%n = 0; %n < $Screen::count; %n++)\n"
      "      {\n"
      "         %screen = $Screen::name[%n];\n"
      "         if (%screen $= \"Everywhere\")\n"
      "            continue;\n"
      "         showScreen(%screen);\n"
      "         Canvas.getContent().resize(0, 0, getWord(%size, 0), getWord(%size, 1));\n"
      "         if (%screen !$= \"Gallery\")\n"
      "            layoutCheck(%screen @ \" at \" @ %size);\n"
      "         else\n"
      "            for (%p = 0; %p < GalleryPages.getCount(); %p++)\n"
      "            {\n"
      "               showGalleryPage(GalleryPages.getObject(%p));\n"
      "               layoutCheck(%screen @ \" (\" @ GalleryPages.getObject(%p).getName() @ \") at \" @ %size);\n"
      "            }\n"
      "      }\n"
      "   }\n"
      "   showScreen(MainMenu);\n"
      "   echo(\"Layout walk: \" @ $Layout::checked @ \" screens checked.\");\n"
      "   quit();\n"
      "}\n"
      "schedule(1500, 0, layoutWalk);\n";

   /// The lines of the text that hold the word.
   std::string linesWith(const std::string &text, const std::string &word)
   {
      std::istringstream lines(text);
      std::string line, found;
      while (std::getline(lines, line))
         if (line.find(word) != std::string::npos)
            found += line + "\n";
      return found;
   }
}

TEST(ScreenLayoutWindowTest, EveryScreenKeepsItsControlsInsideTheWindowWithoutOverlapFrom640x480To1600x1200)
{
   TempDirectory directory;
   XvfbDisplay xvfb("1600x1200x24");
   ASSERT_TRUE(xvfb.start());
   ASSERT_TRUE(gameWindow::copyGame("game"));
   ASSERT_EQ(chdir("game"), 0);
   TempDirectory::writeFile("layoutWalk.cs", LayoutWalk);
   EngineProcess game({"layoutWalk.cs"}, "game.txt");
   EXPECT_EQ(game.waitForExit(120), 0) << game.output();
   const std::string output = game.output();
   // Every screen the game registers, the gallery once per page, at five sizes.
   EXPECT_NE(output.find("Layout walk: "), std::string::npos) << output;
   EXPECT_EQ(output.find("Layout walk: 0 screens"), std::string::npos) << output;
   EXPECT_EQ(linesWith(output, "Layout fault:"), "");
}

TEST(QuietLogWindowTest, AStartOfTheGameLogsNoErrorOrWarning)
{
   TempDirectory directory;
   XvfbDisplay xvfb;
   ASSERT_TRUE(xvfb.start());
   ASSERT_TRUE(gameWindow::copyGame("game"));
   ASSERT_EQ(chdir("game"), 0);
   EngineProcess game({"main.cs"}, "game.txt");
   ASSERT_FALSE(gameWindow::focusEngineWindow(xvfb).empty()) << game.output();
   ASSERT_TRUE(gameWindow::waitForSplashEnd([&] { return game.output(); })) << game.output();
   // The console opens (its scroll and its profiles wake) and closes again.
   xvfb.run("xdotool key grave");
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   xvfb.run("xdotool key grave");
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   xvfb.run("xdotool key ctrl+q");
   ASSERT_EQ(game.waitForExit(30), 0) << game.output();
   const std::string log = TempDirectory::readFile("console.log");
   ASSERT_NE(log.find("Crelix engine, demonstration game"), std::string::npos) << "console.log holds the start";
   // The engine's errors and warnings say what failed, could not be done or
   // is unknown; a script's say where they were (file and line).
   std::string faults;
   // ("Error" and "error" rather than "rror", which "mirrors.cs" holds.)
   for (const char *word : {"ailed", "Error", "error", "arning", "Could not", "Unable to", "nknown command", ".cs ("})
      faults += linesWith(log, word);
   EXPECT_EQ(faults, "") << "lines of console.log that report a fault";
}

TEST(QuietLogWindowTest, TwoStartsDrawDifferentRandomNumbers)
{
   // The game seeds its random numbers from the time: the port its web page
   // is served on differs from run to run.
   TempDirectory directory;
   XvfbDisplay xvfb;
   ASSERT_TRUE(xvfb.start());
   ASSERT_TRUE(gameWindow::copyGame("game"));
   ASSERT_EQ(chdir("game"), 0);
   std::string ports[2];
   for (std::string &port : ports)
   {
      EngineProcess game({"main.cs", "-tour", "1"}, "game.txt");
      ASSERT_EQ(game.waitForExit(60), 0) << game.output();
      port = linesWith(game.output(), "Page fetched from 127.0.0.1:");
      ASSERT_FALSE(port.empty()) << game.output();
   }
   EXPECT_NE(ports[0], ports[1]);
}
