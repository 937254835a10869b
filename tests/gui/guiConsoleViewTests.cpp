// The console views drawn by the canvas on a private Xvfb and read back: the
// log grows by the lines printed and follows them only while its scroll
// control shows the bottom; levels are drawn in their profile colours; the
// cell width grows for a longer line and never shrinks; Tab and Shift-Tab
// step through completions in opposite directions; the expression view shows
// its value from the next frame on.
#include "guiCanvasInputTestSupport.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiConsole.h"
#include "gui/controls/guiConsoleEditCtrl.h"
#include "gui/controls/guiConsoleTextCtrl.h"

#include <set>
#include <string>

namespace
{
   U32 logCount()
   {
      ConsoleLogEntry *entries = nullptr;
      U32 count = 0;
      Con::lockLogBuffer(entries, count);
      Con::unlockLogBuffer();
      return count;
   }

   enum Channel
   {
      Red = 16,
      Green = 8,
      Blue = 0
   };
   U32 channel(U32 rgb, Channel c) { return rgb >> U32(c) & 0xFF; }
}

class ConsoleViewTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans Mono\"; fontSize = 14;"
           "   canKeyFocus = true; fontColor = \"255 0 0 255\"; fontColorHL = \"0 255 0 255\";"
           "   fontColorNA = \"0 0 255 255\"; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };");
   }

   // True when the row band y0 .. y1 holds a pixel lit mostly in the channel.
   bool rowLitIn(S32 y0, S32 y1, Channel c) const
   {
      for (S32 y = y0; y < y1; y++)
         for (S32 x = 0; x < 300; x++)
         {
            const U32 rgb = at(x, y);
            bool others = true;
            for (Channel other : {Red, Green, Blue})
               if (other != c && channel(rgb, other) > 40)
                  others = false;
            if (channel(rgb, c) > 150 && others)
               return true;
         }
      return false;
   }
};

TEST_F(ConsoleViewTest, TheLogFollowsNewLinesOnlyWhileItsScrollShowsTheBottom)
{
   eval("Screen.add(new GuiScrollCtrl(LogScroll) { Position = \"0 0\"; Extent = \"400 200\";"
        "   hScrollBar = \"alwaysOff\"; vScrollBar = \"dynamic\";"
        "   new GuiConsole(Log) { Position = \"0 0\"; }; });");
   ASSERT_NO_FATAL_FAILURE(openCanvas());
   for (S32 i = 0; i < 40; i++)
      Con::printNormal("filler line %d", i);
   draw();
   GuiConsole *log = find<GuiConsole>("Log");
   GuiScrollCtrl *scroll = find<GuiScrollCtrl>("LogScroll");
   ASSERT_NE(log, nullptr);
   const S32 rowHeight = log->getCellExtent().y;
   ASSERT_GT(rowHeight, 0);
   EXPECT_EQ(log->getExtent().y, S32(logCount()) * rowHeight);
   auto bottomScroll = [&] { return scroll->getChildExtent().y - scroll->getContentExtent().y; };
   ASSERT_GT(bottomScroll(), 0);
   EXPECT_EQ(scroll->getScrollPosition().y, bottomScroll());

   // At the bottom: three lines grow the view by three rows and stay in view.
   const S32 before = log->getExtent().y;
   for (S32 i = 0; i < 3; i++)
      Con::printNormal("followed %d", i);
   draw();
   EXPECT_EQ(log->getExtent().y, before + 3 * rowHeight);
   EXPECT_EQ(scroll->getScrollPosition().y, bottomScroll());

   // Scrolled up: the view grows but does not move.
   scroll->scrollTo(0, 0);
   draw();
   for (S32 i = 0; i < 3; i++)
      Con::printNormal("not followed %d", i);
   draw();
   EXPECT_EQ(log->getExtent().y, before + 6 * rowHeight);
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
}

TEST_F(ConsoleViewTest, LevelsDrawInTheirColoursAndTheCellWidthOnlyGrows)
{
   eval("Screen.add(new GuiConsole(Log) { Position = \"0 0\"; });");
   ASSERT_NO_FATAL_FAILURE(openCanvas());
   draw();
   GuiConsole *log = find<GuiConsole>("Log");
   ASSERT_NE(log, nullptr);
   // Moved up so that the next line printed is its top row on screen.
   const S32 first = S32(logCount());
   log->resize(Point2I(0, -first * log->getCellExtent().y), log->getExtent());
   Con::printNormal("MMMM normal");
   Con::printWarning("MMMM warning");
   Con::printError("MMMM error");
   draw();
   const S32 rowHeight = log->getCellExtent().y;
   const Channel expected[] = {Red, Green, Blue};
   for (S32 row = 0; row < 3; row++)
   {
      const S32 y0 = row * rowHeight, y1 = y0 + rowHeight;
      for (Channel c : {Red, Green, Blue})
         EXPECT_EQ(rowLitIn(y0, y1, c), c == expected[row]) << "row " << row << " channel " << S32(c);
   }

   // The log is the process's, and an earlier test may have printed a long
   // line: this one is longer than the cell is wide (no glyph of the
   // monospaced font is under 7 pixels wide).
   const S32 narrow = log->getCellExtent().x;
   Con::printNormal("%s", std::string(size_t(narrow / 7 + 10), 'W').c_str());
   draw();
   const S32 wide = log->getCellExtent().x;
   EXPECT_GT(wide, narrow);
   EXPECT_EQ(log->getExtent().x, wide);
   EXPECT_EQ(wide, log->maxLineWidth(S32(logCount()) - 1, S32(logCount()) - 1));
   Con::printNormal("short");
   draw();
   EXPECT_EQ(log->getCellExtent().x, wide);
}

TEST_F(ConsoleViewTest, TabAndShiftTabStepThroughCompletionsInOppositeDirections)
{
   eval("function zqAlpha() {} function zqBeta() {} function zqGamma() {}"
        "Screen.add(new GuiConsoleEditCtrl(Entry) { Position = \"0 500\"; Extent = \"400 22\"; });");
   ASSERT_NO_FATAL_FAILURE(openCanvas());
   GuiConsoleEditCtrl *entry = find<GuiConsoleEditCtrl>("Entry");
   ASSERT_NE(entry, nullptr);
   GuiEventInfo tab;
   tab.keyCode = KEY_TAB;
   GuiEventInfo shiftTab = tab;
   shiftTab.modifier = ModifierLeftShift;

   auto steps = [&](const std::string &start, const GuiEventInfo &key) {
      entry->setText(start.c_str());
      std::vector<std::string> seen;
      for (S32 i = 0; i < 3; i++)
      {
         EXPECT_TRUE(entry->onKeyDown(key));
         seen.emplace_back(entry->getValue());
      }
      return seen;
   };
   // A non-ASCII character before the word: the cursor counts UTF-16 units,
   // the completion bytes, and the result keeps both apart.
   const std::string prefix = "\xC3\xA9 ";
   const std::vector<std::string> forward = steps(prefix + "zq", tab);
   const std::vector<std::string> backward = steps(prefix + "zq", shiftTab);
   const std::set<std::string> all(forward.begin(), forward.end());
   EXPECT_EQ(all, (std::set<std::string>{prefix + "zqAlpha", prefix + "zqBeta", prefix + "zqGamma"}));
   // Opposite directions: Tab from the last candidate down, Shift-Tab from
   // the first up.
   EXPECT_EQ(backward, (std::vector<std::string>{forward[2], forward[1], forward[0]}));
   EXPECT_EQ(forward[0], prefix + "zqGamma");
   EXPECT_EQ(entry->getCursorPos(), S32(entry->getTextLength()));
   EXPECT_EQ(entry->getCursorPos(), S32(backward[2].size()) - 1);   // two bytes, one unit
}

TEST_F(ConsoleViewTest, TheExpressionViewShowsTheSumAndItsNewValueInTheNextFrame)
{
   eval("$left = 2; $right = 40;"
        "Screen.add(new GuiConsoleTextCtrl(Sum) { Position = \"100 300\"; Extent = \"120 22\";"
        "   expression = \"$left + $right\"; });");
   ASSERT_NO_FATAL_FAILURE(openCanvas());
   GuiConsoleTextCtrl *sum = find<GuiConsoleTextCtrl>("Sum");
   ASSERT_NE(sum, nullptr);
   draw();
   EXPECT_EQ(sum->getResult(), "42");
   // A white box with the text in fontColor at its left.
   EXPECT_EQ(at(100 + 110, 300 + 10), 0xFFFFFFu);
   bool redText = false;
   for (S32 y = 300; y < 322; y++)
      for (S32 x = 102; x < 130; x++)
         redText = redText || (channel(at(x, y), Red) > 200 && channel(at(x, y), Green) < 80);
   EXPECT_TRUE(redText);

   eval("$left = 3;");
   EXPECT_EQ(sum->getResult(), "42");
   draw();
   EXPECT_EQ(sum->getResult(), "43");

   // A string expression, and one that does not compile: nothing shown.
   sum->setExpression("\"n\" @ $left");
   draw();
   EXPECT_EQ(sum->getResult(), "n3");
   sum->setExpression("$left +");
   draw();
   EXPECT_EQ(sum->getResult(), "");
}
