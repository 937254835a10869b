// The debug view's text lines and world lines as script sets them, and its
// text as drawn on a private X server.
#include "gui/guiRenderTestSupport.h"

#include "game/debugView.h"
#include "testing/printCapture.h"

#include <string>

// Each test makes its view by script and finds it again by name, so calls go in through the
// console while results are read from the C++ object.
class DebugViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      defaultProfile();
      // The vertical position of 30 is the offset that EmptyLinesKeepTheirPlace adds to its
      // expected rows.
      eval("new DebugView(Debug) { Profile = \"GuiDefaultProfile\"; Position = \"40 30\"; Extent = \"300 400\"; };");
      mView = find<DebugView>("Debug");
      ASSERT_NE(mView, nullptr);
   }

   DebugView *mView = nullptr;
};

TEST_F(DebugViewTest, TextLinesAreSetAndClearedByIndex)
{
   // 0 and 63 are the ends of the index range; 64 and -1 lie just outside it and must not spill
   // into either end.
   eval("Debug.setText(0, \"first\", \"1 0 0\"); Debug.setText(63, \"last\"); Debug.setText(64, \"past\");"
        "Debug.setText(-1, \"before\");");
   EXPECT_STREQ(mView->getLine(0), "first");
   EXPECT_STREQ(mView->getLine(63), "last");
   // An index past the end clears nothing, unlike a negative or missing one, which clears every
   // line.
   eval("Debug.clearText(64);");
   EXPECT_STREQ(mView->getLine(63), "last") << "64 is past the last line";
   eval("Debug.clearText(63);");
   EXPECT_STREQ(mView->getLine(63), "");
   EXPECT_STREQ(mView->getLine(0), "first");
   eval("Debug.setText(5, \"five\"); Debug.clearText();");
   EXPECT_STREQ(mView->getLine(0), "");
   EXPECT_STREQ(mView->getLine(5), "");
   eval("Debug.setText(7, \"seven\"); Debug.clearText(-4);");
   EXPECT_STREQ(mView->getLine(7), "") << "a negative line clears them all";
}

TEST_F(DebugViewTest, ALongTextKeeps255CharactersAndABadColourTakesTheFontColour)
{
   // "0 1" has only two numbers, so it does not count as a colour and the profile's font colour is
   // used.
   eval("Debug.setText(2, \"" + std::string(300, 'x') + "\", \"0 1\");");
   EXPECT_EQ(std::string(mView->getLine(2)), std::string(255, 'x'));
   const ColorF font = mView->getProfile()->mFontColor.toColorF();
   EXPECT_EQ(mView->getLineColor(2).red, font.red);
   EXPECT_EQ(mView->getLineColor(2).green, font.green);
   EXPECT_EQ(mView->getLineColor(2).blue, font.blue);
   // Three numbers are enough for a colour; the alpha left out becomes 1.
   eval("Debug.setText(2, \"y\", \"0 0.5 1\");");
   EXPECT_EQ(mView->getLineColor(2).green, 0.5f);
   EXPECT_EQ(mView->getLineColor(2).alpha, 1.0f);
}

TEST_F(DebugViewTest, AddLineTakesThreeNumbersForEachPointAndTheColour)
{
   // The arguments are checked in order and the first bad one names the message: the last row has
   // three bad ones and reports the start point.
   const struct
   {
      const char *start, *end, *color, *message;
   } cases[] = {
      {"1 2", "4 5 6", "1 0 0", "addLine() - invalid start point."},
      {"1 2 3", "x", "1 0 0", "addLine() - invalid end point."},
      {"1 2 3", "4 5 6", "", "addLine() - invalid color."},
      {"", "", "", "addLine() - invalid start point."},
   };
   for (const auto &c : cases)
   {
      // Made anew for each case, so a message printed by an earlier row cannot satisfy this one.
      PrintCapture printed;
      eval(std::string("Debug.addLine(\"") + c.start + "\", \"" + c.end + "\", \"" + c.color + "\");");
      EXPECT_TRUE(printed.has(c.message)) << c.start << " / " << c.end << " / " << c.color;
      EXPECT_TRUE(mView->getWorldLines().empty());
   }
   eval("Debug.addLine(\"1 2 3\", \"4 5 6\", \"0 1 0.5\");");
   ASSERT_EQ(mView->getWorldLines().size(), 1u);
   const DebugView::WorldLine &line = mView->getWorldLines()[0];
   EXPECT_EQ(line.start.z, 3.0f);
   EXPECT_EQ(line.end.x, 4.0f);
   EXPECT_EQ(line.color.blue, 0.5f);
   EXPECT_EQ(line.color.alpha, 1.0f);
   eval("Debug.clearLines();");
   EXPECT_TRUE(mView->getWorldLines().empty());
}

TEST_F(DebugViewTest, EmptyLinesKeepTheirPlace)
{
   eval("Debug.setText(4, \"MMMM\", \"0 1 0\");");
   frame([&] { mView->render(mView->getPosition(), mView->getBounds()); });
   const S32 height = mView->getProfile()->mFont->getHeight();
   // Finds the topmost row with a bright green pixel. The break leaves only the inner loop; the
   // test of top in the outer loop ends the search.
   S32 top = -1;
   for (S32 y = 0; y < mHeight && top < 0; y++)
      for (S32 x = 0; x < mWidth; x++)
         if (((at(x, y) >> 8) & 0xFF) > 128)
         {
            top = y;
            break;
         }
   ASSERT_GE(top, 0) << "the text is drawn in its colour";
   EXPECT_GE(top, 30 + 4 * height);
   EXPECT_LT(top, 30 + 5 * height);
}
