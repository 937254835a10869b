// The chat view met as a person meets it: real X input (xdotool) into the
// engine's window on a private Xvfb. A line typed into a text edit is pushed
// onto a MessageVector on Return; the view shows its URL in matchColor,
// underlined, and a click on it reaches "urlClickCallback" once, while a
// press on it released over another URL does nothing.
#include "guiCanvasInputTestSupport.h"

#include "dgl/gFont.h"
#include "gui/game/guiMessageVectorCtrl.h"

namespace
{
   const S32 ViewX = 40, ViewY = 40;
   const U32 MatchColour = 0xFF2000u;
}

class MessageVectorInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 16; modal = true;"
           "   opaque = true; fillColor = \"0 0 0 255\"; fontColor = \"255 255 255 255\"; canKeyFocus = true; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
           "new MessageVector(ChatHistory);"
           "ChatHistory.pushBackLine(\"other: https://first.url/x\", 0);"
           "Screen.add(new GuiScrollCtrl(ChatScroll) { Position = \"" + std::to_string(ViewX) + " " +
           std::to_string(ViewY) + "\"; Extent = \"400 200\"; hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOff\";"
           "   new GuiMessageVectorCtrl(ChatView) { Position = \"0 0\"; Extent = \"400 16\";"
           "      allowedMatches[0] = \"http\"; allowedMatches[1] = \"https\"; matchColor = \"255 32 0 255\"; }; });"
           "Screen.add(new GuiTextEditCtrl(ChatEntry) { Position = \"40 300\"; Extent = \"400 24\"; });"
           "function ChatEntry::onReturn(%this) { ChatHistory.pushBackLine(\"you: \" @ %this.getValue(), 0);"
           "   %this.setValue(\"\"); }"
           "$urls = \"\"; function ChatView::urlClickCallback(%this, %url) { $urls = $urls @ \"[\" @ %url @ \"]\"; }");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mView = find<GuiMessageVectorCtrl>("ChatView");
      ASSERT_TRUE(mView->isAwake());
      ASSERT_TRUE(mView->attach(find<MessageVector>("ChatHistory")));
      find<GuiControl>("ChatEntry")->setFirstResponder();
      draw();
   }

   S32 rowMiddle(S32 row) const { return ViewY + row * mView->rowHeight() + mView->rowHeight() / 2; }

   GuiMessageVectorCtrl *mView = nullptr;
};

TEST_F(MessageVectorInputTest, ATypedUrlIsDrawnUnderlinedInMatchColourAndAClickReportsItOnce)
{
   moveTo(60, 310);
   xdotool("type --delay 20 'see HTTP://a.b/c ok'");
   xdotool("key Return");
   pump(20);
   ASSERT_EQ(find<MessageVector>("ChatHistory")->getNumLines(), 2u);
   EXPECT_EQ(find<MessageVector>("ChatHistory")->getLine(1).text, "you: see HTTP://a.b/c ok");

   draw();
   GFont *font = mView->getProfile()->mFont.operator->();
   const S32 urlLeft = ViewX + font->measure("you: see "), urlRight = urlLeft + font->measure("HTTP://a.b/c");
   const S32 rowTop = ViewY + mView->rowHeight();
   // Text pixels of the URL are matchColor, none in the font's white; the
   // plain text before it is white.
   U32 urlPixels = 0, whiteInUrl = 0, whitePixels = 0;
   for (S32 y = rowTop; y < rowTop + font->getBaseline(); y++)
   {
      for (S32 x = urlLeft; x < urlRight; x++)
      {
         urlPixels += at(x, y) == MatchColour;
         whiteInUrl += at(x, y) == 0xFFFFFFu;
      }
      for (S32 x = ViewX; x < urlLeft - font->measure(" "); x++)
         whitePixels += at(x, y) == 0xFFFFFFu;
   }
   EXPECT_GT(urlPixels, 8u);
   EXPECT_EQ(whiteInUrl, 0u);
   EXPECT_GT(whitePixels, 8u);
   // The underline: a line of matchColor just below the baseline under the
   // URL's whole width, and none under the plain text.
   S32 underline = -1;
   for (S32 y = rowTop + font->getBaseline(); y < rowTop + mView->rowHeight() && underline < 0; y++)
   {
      S32 run = 0;
      for (S32 x = urlLeft; x < urlRight; x++)
         run += at(x, y) == MatchColour;
      if (run >= urlRight - urlLeft - 1)
         underline = y;
   }
   EXPECT_GE(underline, rowTop + font->getBaseline() + 1);
   EXPECT_LE(underline, rowTop + font->getBaseline() + 2);
   for (S32 x = ViewX; x < urlLeft - 2; x++)
      EXPECT_NE(at(x, underline), MatchColour) << x;

   // A click on the URL: reported once, as typed.
   moveTo(urlLeft + 10, rowMiddle(1));
   xdotool("click 1");
   pump(2);
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[HTTP://a.b/c]");

   // Pressed on it, released over the other URL: nothing.
   moveTo(urlLeft + 10, rowMiddle(1));
   xdotool("mousedown 1");
   pump(1);
   moveTo(ViewX + font->measure("other: ") + 10, rowMiddle(0));
   xdotool("mouseup 1");
   pump(1);
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[HTTP://a.b/c]");
}
