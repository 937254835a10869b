// The rich text control on the canvas, met as a person meets it: real X input
// (xdotool) into the engine's window on a private Xvfb, frames drawn and read
// back. Text after a colour tag is drawn in that colour, links are underlined
// at baseline + 2 (gamelinks not), a bitmap sits at its margin, a mouse
// selection is drawn in fillColorHL and Ctrl+C puts it on the desktop's
// clipboard, and a link raises "onURL" only when released on it.
#include "guiCanvasInputTestSupport.h"

#include "gui/controls/guiMLTextCtrl.h"
#include "testing/tempDirectory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace
{
   const S32 TextX = 50, TextY = 60;
   const U32 Black = 0x000000u, SelectFill = 0x0000C8u, LinkGreen = 0x00FF00u;

   bool isRed(U32 rgb) { return (rgb >> 16 & 0xFF) > 150 && (rgb >> 8 & 0xFF) < 80 && (rgb & 0xFF) < 80; }
   bool isWhitish(U32 rgb) { return (rgb >> 16 & 0xFF) > 150 && (rgb >> 8 & 0xFF) > 150 && (rgb & 0xFF) > 150; }
}

class MLTextInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      putBitmap("pic.png", 20, 30, [](U32, U32) { return ColorI(255, 0, 255, 255); });
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 20; modal = true;"
           "   canKeyFocus = true; fontColor = \"255 255 255 255\"; fontColorLink = \"0 255 0 255\";"
           "   fontColorLinkHL = \"255 255 0 255\"; fillColorHL = \"0 0 200 255\"; fontColorHL = \"255 255 255 255\"; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiMLTextCtrl(Rich) { Position = \"" + std::to_string(TextX) + " " +
           std::to_string(TextY) + "\"; Extent = \"500 20\"; });"
           "$urls = \"\"; function Rich::onURL(%this, %target) { $urls = $urls @ \"[\" @ %target @ \"]\"; }");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mRich = find<GuiMLTextCtrl>("Rich");
      ASSERT_NE(mRich, nullptr);
      ASSERT_TRUE(mRich->isAwake());
   }

   void show(const std::string &markup)
   {
      mRich->setText(markup.c_str(), U32(markup.size()));
      draw();
   }

   // The n-th run of the first line (from 0).
   const GuiMLTextCtrl::TextRun *run(U32 n) const
   {
      const GuiMLTextCtrl::TextRun *r = mRich->getLines()->runs;
      for (U32 i = 0; r && i < n; i++)
         r = r->next;
      return r;
   }

   // Pixels of the rectangle (window coordinates) for which the test holds.
   template <class Test>
   U32 count(S32 x, S32 y, S32 width, S32 height, Test test) const
   {
      U32 n = 0;
      for (S32 j = y; j < y + height; j++)
         for (S32 i = x; i < x + width; i++)
            n += test(at(i, j)) ? 1 : 0;
      return n;
   }

   // Window x of the gap before text position p of a run, a pixel inside the
   // next character.
   S32 gapX(const GuiMLTextCtrl::TextRun *r, U32 p) const
   {
      GFont *font = r->style->font->font.operator->();
      return TextX + S32(r->x) + font->measureN16(mRich->getTextBuffer().getUTF16() + r->textStart, p - r->textStart) + 1;
   }

   // Presses at one point, moves through the others and releases at the last.
   void drag(std::initializer_list<Point2I> points)
   {
      const Point2I *p = points.begin();
      moveTo(p->x, p->y);
      xdotool("mousedown 1");
      pump(1);
      for (++p; p != points.end(); ++p)
         moveTo(p->x, p->y);
      xdotool("mouseup 1");
      pump(1);
   }

   GuiMLTextCtrl *mRich = nullptr;
};

TEST_F(MLTextInputTest, TextAfterAColourTagIsDrawnInThatColour)
{
   show("plain <color:ff0000>RED");
   const GuiMLTextCtrl::TextRun *plain = run(0), *red = run(1);
   ASSERT_NE(red, nullptr);
   const S32 top = TextY + S32(red->y), height = S32(red->baseline);
   EXPECT_GT(count(TextX + S32(red->x), top, S32(red->width), height, isRed), 20u);
   EXPECT_EQ(count(TextX + S32(plain->x), top, S32(plain->width), height, isRed), 0u);
   EXPECT_GT(count(TextX + S32(plain->x), top, S32(plain->width), height, isWhitish), 20u);

   // The control's alpha scales the text's.
   eval("Rich.setAlpha(0);");
   draw();
   EXPECT_EQ(count(TextX, top, S32(red->x + red->width), height, [](U32 rgb) { return rgb != Black; }), 0u);
}

TEST_F(MLTextInputTest, LinksAreUnderlinedAtBaselinePlusTwoAndGamelinksAreNot)
{
   // No descenders, so only an underline reaches those rows.
   show("<a:www.example.org>link</a> <a:gamelinkHome>home</a>");
   const GuiMLTextCtrl::TextRun *link = run(0), *home = run(2);
   ASSERT_NE(home, nullptr);
   ASSERT_NE(home->link, nullptr);
   const S32 underline = TextY + S32(link->y + link->baseline) + 2;
   auto green = [](U32 rgb) { return rgb == LinkGreen; };
   EXPECT_GE(count(TextX + S32(link->x), underline, S32(link->width), 1, green), U32(link->width) - 2);
   EXPECT_EQ(count(TextX + S32(link->x), underline - 1, S32(link->width), 1, green), 0u) << "one row only";
   EXPECT_EQ(count(TextX + S32(home->x), underline, S32(home->width), 1, green), 0u);
   EXPECT_GT(count(TextX + S32(home->x), TextY + S32(home->y), S32(home->width), S32(home->baseline), green), 20u)
      << "the gamelink's text is in the link colour";
}

TEST_F(MLTextInputTest, ABitmapIsDrawnAtItsMarginAndTextBesideIt)
{
   show("<lmargin:30><bitmap:pic>after");
   const GuiMLTextCtrl::PlacedBitmap *pic = mRich->getPlacedBitmaps();
   ASSERT_NE(pic, nullptr);
   EXPECT_EQ(pic->x, 30u);
   auto magenta = [](U32 rgb) { return rgb == 0xFF00FFu; };
   EXPECT_EQ(count(TextX + 30, TextY, 20, 30, magenta), 600u);
   EXPECT_EQ(at(TextX + 29, TextY + 10), Black);
   EXPECT_EQ(at(TextX + 50, TextY + 29), Black) << "text flows beside it, no taller";
   EXPECT_EQ(run(0)->x, 50u);
}

TEST_F(MLTextInputTest, ADragSelectsWorldInFillColourHLAndCtrlCCopiesIt)
{
   show("hello world");
   const GuiMLTextCtrl::TextRun *r = run(0);
   ASSERT_NE(r, nullptr);
   const S32 y = TextY + 8;
   const S32 from = gapX(r, 6) + 1, to = gapX(r, 11) - 2, helloEnd = gapX(r, 5);
   drag({Point2I(gapX(r, 6), y), Point2I(gapX(r, 8), y), Point2I(gapX(r, 11) + 20, y)});
   ASSERT_TRUE(mRich->isSelectionActive());
   EXPECT_EQ(mRich->getSelectionStart(), 6u);
   EXPECT_EQ(mRich->getSelectionEnd(), 10u);
   draw();
   auto blue = [](U32 rgb) { return rgb == SelectFill; };
   const S32 lineHeight = S32(mRich->getLines()->height);
   EXPECT_GT(count(from, TextY, to - from, lineHeight, blue), U32((to - from) * lineHeight / 3));
   EXPECT_EQ(count(TextX, TextY, helloEnd - TextX, lineHeight, blue), 0u) << "hello is not selected";

   // Ctrl+C, then another program reads the desktop's clipboard while the
   // window answers it.
   xdotool("key ctrl+c");
   pump(2);
   ASSERT_EQ(mXvfb.run("timeout 5 xclip -selection clipboard -o > clip.txt 2>/dev/null &"), 0);
   std::string clipped;
   for (int i = 0; i < 200 && clipped.empty(); i++)
   {
      Platform::pumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      clipped = TempDirectory::readFile("clip.txt");
   }
   EXPECT_EQ(clipped, "world");

   // Three selected characters: all three, the last highlighted one too.
   r = run(0);
   drag({Point2I(gapX(r, 6), y), Point2I(gapX(r, 9), y)});
   EXPECT_EQ(mRich->getSelectionEnd(), 8u);
   xdotool("key ctrl+c");
   pump(2);
   ASSERT_EQ(std::system("rm -f clip.txt"), 0);
   ASSERT_EQ(mXvfb.run("timeout 5 xclip -selection clipboard -o > clip.txt 2>/dev/null &"), 0);
   clipped.clear();
   for (int i = 0; i < 200 && clipped.empty(); i++)
   {
      Platform::pumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      clipped = TempDirectory::readFile("clip.txt");
   }
   EXPECT_EQ(clipped, "wor");
}

TEST_F(MLTextInputTest, ALinkPressedDraggedOffAndBackRaisesOnUrlOnceAndReleasedOffItNone)
{
   show("<a:target one>click me</a> and plain text");
   const GuiMLTextCtrl::TextRun *link = run(0), *plain = run(1);
   ASSERT_NE(plain, nullptr);
   const S32 y = TextY + 8;
   const Point2I on(TextX + S32(link->x + link->width / 2), y);
   const Point2I off(TextX + S32(plain->x + plain->width / 2), y);
   drag({on, off, on});
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[target one]");
   drag({on, off});
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[target one]");
   EXPECT_FALSE(mRich->isSelectionActive()) << "a drag from a link selects nothing";
}

TEST_F(MLTextInputTest, DivLinesAreShadedAcrossTheControlAndShadowsFallAtTheirOffset)
{
   show("<div:1>shaded\n<div:0><shadowcolor:ff0000><shadow:3:3>Shadowed");
   const GuiMLTextCtrl::LayoutLine *shaded = mRich->getLines(), *plain = shaded->next;
   ASSERT_NE(plain, nullptr);
   // Right of the text, across to the control's right edge.
   EXPECT_EQ(at(TextX + 300, TextY + S32(shaded->y) + 2), SelectFill);
   EXPECT_EQ(at(TextX + 499, TextY + S32(shaded->y) + S32(shaded->height) - 1), SelectFill);
   EXPECT_EQ(at(TextX + 300, TextY + S32(plain->y) + 2), Black);
   EXPECT_EQ(at(TextX + 500, TextY + S32(shaded->y) + 2), Black) << "no wider than the control";

   const GuiMLTextCtrl::TextRun *run = plain->runs;
   ASSERT_NE(run, nullptr);
   const U32 red = count(TextX + S32(run->x), TextY + S32(run->y), S32(run->width) + 4, S32(run->baseline) + 4, isRed);
   EXPECT_GT(red, 20u) << "the shadow shows beside the white letters";
   EXPECT_EQ(count(TextX + S32(run->x), TextY + S32(shaded->y), S32(run->width), S32(shaded->height), isRed), 0u);
}
