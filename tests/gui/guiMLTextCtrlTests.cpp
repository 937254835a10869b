// The rich text control without a window: CrelixML tags that take effect and
// those that stay text, line breaking, clipping, margins, bitmaps, tags and
// the layout's height; the text interface, positions and the cursor, mouse
// selection and link clicks through a canvas, the scrolling helpers and
// StripMLControlChars; "onResize" that deletes the control or sets its text.
#include "gui/guiTestSupport.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "testing/printCapture.h"

#include <string>

namespace
{
   // Packs the channels with red highest, so ColorI(1, 2, 3, 255) becomes 0x010203FF and one
   // comparison covers all four.
   U32 rgba(const ColorI &c) { return U32(c.red) << 24 | U32(c.green) << 16 | U32(c.blue) << 8 | c.alpha; }
   // Gives a point as text such as "2 -3", so a failed comparison prints both coordinates.
   std::string xy(const Point2I &p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

   // Gives each test an open canvas with a control named Root, in which make() places the control
   // named ML. Tests look ML up by name, so one that calls make() again deletes the earlier
   // control first. Mouse tests work in canvas coordinates and therefore add the control's
   // position, 10 10.
   class MLTextTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         // These values are the base style the tests expect: size 14, and a text colour of 1 2 3
         // that no tag in the tests sets, so an unstyled run can be told from a coloured one.
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
              " fontColor = \"1 2 3 255\"; fontColorLink = \"0 0 255 255\"; fontColorLinkHL = \"255 0 255 255\";"
              " canKeyFocus = true; modal = true; };");
         canvas = openRootCanvas();
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         // Tear-down runs in the reverse order of set-up, so the canvas closes before the base
         // fixture ends.
         closeTestCanvas();
         GuiTest::TearDown();
      }

      // A control 200 wide in Root, awake, with text laid out.
      GuiMLTextCtrl *make(const std::string &text, const std::string &fields = "")
      {
         eval("Root.add(new GuiMLTextCtrl(ML) { Position = \"10 10\"; Extent = \"200 16\"; " + fields + " });");
         GuiMLTextCtrl *ml = find<GuiMLTextCtrl>("ML");
         // A gtest ASSERT cannot be used in a function that returns a value, so null is passed on
         // for the caller to assert.
         if (ml)
         {
            // The length is in bytes, not characters. The reflow() after it lays the text out at
            // once; otherwise the layout would wait for a pass such as beforeRender().
            ml->setText(text.c_str(), U32(text.size()));
            ml->reflow();
         }
         return ml;
      }

      // The characters the runs show, as UTF-8, lines separated by "|".
      static std::string shown(GuiMLTextCtrl *ml)
      {
         std::string out;
         // Runs hold no characters of their own, only a start and a length into this UTF-16
         // buffer, so the text shown is rebuilt from both.
         const UTF16 *units = ml->getTextBuffer().getUTF16();
         for (const GuiMLTextCtrl::LayoutLine *line = ml->getLines(); line; line = line->next)
         {
            if (line != ml->getLines())
               out += "|";
            for (const GuiMLTextCtrl::TextRun *run = line->runs; run; run = run->next)
               for (U32 i = 0; i < run->length; i++)
                  out += char(units[run->textStart + i] < 128 ? units[run->textStart + i] : '?');
         }
         return out;
      }

      static U32 lineCount(GuiMLTextCtrl *ml)
      {
         U32 count = 0;
         for (const GuiMLTextCtrl::LayoutLine *line = ml->getLines(); line; line = line->next)
            count++;
         return count;
      }

      static const GuiMLTextCtrl::TextRun *lastRun(GuiMLTextCtrl *ml)
      {
         // Stays null when no line has a run. The result points into the current layout, and
         // setting the text discards that layout, so it must not be kept across a change.
         const GuiMLTextCtrl::TextRun *last = nullptr;
         for (const GuiMLTextCtrl::LayoutLine *line = ml->getLines(); line; line = line->next)
            for (const GuiMLTextCtrl::TextRun *run = line->runs; run; run = run->next)
               last = run;
         return last;
      }

      // Read from the loaded font, because the pixel height need not equal the font size of 14.
      static S32 baseHeight() { return find<GuiControlProfile>("GuiDefaultProfile")->mFont->getHeight(); }

      GuiCanvas *canvas = nullptr;
   };
}

TEST_F(MLTextTest, AnEmptyTextIsOneLineOfTheBaseFontsHeight)
{
   GuiMLTextCtrl *ml = make("");
   ASSERT_NE(ml, nullptr);
   ASSERT_EQ(lineCount(ml), 1u);
   EXPECT_EQ(S32(ml->getLines()->height), baseHeight());
   // The control was made 16 high; the layout replaces the height with the line's but leaves the
   // width of 200 alone.
   EXPECT_EQ(ml->getExtent().y, baseHeight());
   EXPECT_EQ(ml->getExtent().x, 200);
}

TEST_F(MLTextTest, TagsThatTakeEffectAndTagsThatStayText)
{
   struct Case
   {
      const char *markup;
      const char *shown;
   };
   // Tags that take effect vanish from the shown text, and refused ones stay in it letter for
   // letter. The rows probe limits: font sizes 0 and 65 are refused and 64 is taken, a size too
   // big for 32 bits is refused, and colours need six or eight hex digits. A link target with a
   // second colon is refused, yet its closing tag still disappears. In "<tab:10,,20>" the tag ends
   // at the empty entry, so ",20>" is left as text.
   const Case cases[] = {
      {"a<font:DejaVu Sans:0>b", "a<font:DejaVu Sans:0>b"},
      {"a<font:DejaVu Sans:65>b", "a<font:DejaVu Sans:65>b"},
      {"a<font:DejaVu Sans:64>b", "ab"},
      {"a<font:x:99999999999>b", "a<font:x:99999999999>b"},
      {"a<color:ff000>b", "a<color:ff000>b"},
      {"a<color:ff0000>b", "ab"},
      {"a<color:ff000080>b", "ab"},
      {"a<a:x:y>b</a>", "a<a:x:y>b"},
      {"a<a:>b", "a<a:>b"},
      {"a<COLOR:00ff00>b", "ab"},
      {"a<shadow:1:2>b<shadowcolor:000000>c", "abc"},
      {"a<spush>b<spop>c<spop>d", "abcd"},
      {"a<tag:1>b<div:1>c<just:center>d", "abcd"},
      {"a<font:Face", "a<font:Face"},
      {"a<", "a<"},
      {"a<nosuch>b", "a<nosuch>b"},
      {"a<tab:>b", "a<tab:>b"},
      {"a<tab:10,,20>b", "a,20>b"},
      {"one<br>two", "one|two"},
      {"one\ntwo", "one|two"},
   };
   for (const Case &c : cases)
   {
      GuiMLTextCtrl *ml = make(c.markup);
      ASSERT_NE(ml, nullptr);
      EXPECT_EQ(shown(ml), c.shown) << c.markup;
      // The next round makes another control named ML, so this one has to go first.
      ml->deleteObject();
   }
}

TEST_F(MLTextTest, FontColourAndShadowTagsSetTheRunsStyleAndAFullFontChangesTheLineHeight)
{
   GuiMLTextCtrl *ml = make("a<font:DejaVu Sans:64>b<color:10203040>c<shadow:2:-3>d");
   ASSERT_NE(ml, nullptr);
   const GuiMLTextCtrl::TextRun *a = ml->getLines()->runs;
   ASSERT_NE(a, nullptr);
   const GuiMLTextCtrl::TextRun *b = a->next, *c = b->next, *d = c->next;
   ASSERT_NE(d, nullptr);
   EXPECT_EQ(a->style->font->size, 14u);
   EXPECT_EQ(b->style->font->size, 64u);
   // A font tag changes only the font, so b keeps the profile's colour.
   EXPECT_EQ(rgba(b->style->color), rgba(ColorI(1, 2, 3, 255)));
   // Eight digits are read as red, green, blue and alpha: 10203040 ends in an alpha of 0x40.
   EXPECT_EQ(rgba(c->style->color), rgba(ColorI(0x10, 0x20, 0x30, 0x40)));
   EXPECT_EQ(xy(d->style->shadowOffset), "2 -3");
   EXPECT_EQ(xy(a->style->shadowOffset), "0 0") << "runs made before a change keep their look";
   // The line is as tall as the 64 font; the small run sits on the same
   // baseline.
   EXPECT_GT(S32(ml->getLines()->height), 2 * baseHeight());
   EXPECT_EQ(a->y + a->baseline, b->y + b->baseline);
}

TEST_F(MLTextTest, SpopOnTheBottomStyleDoesNothingAndPushedStylesComeBack)
{
   // The first pop has nothing above the bottom style to remove. Red is then set, saved by the
   // push, covered by green for b, and brought back for c by the second pop.
   GuiMLTextCtrl *ml = make("<spop><color:ff0000>a<spush><color:00ff00>b<spop>c");
   ASSERT_NE(ml, nullptr);
   const GuiMLTextCtrl::TextRun *a = ml->getLines()->runs, *b = a->next, *c = b->next;
   ASSERT_NE(c, nullptr);
   EXPECT_EQ(rgba(a->style->color), rgba(ColorI(255, 0, 0, 255)));
   EXPECT_EQ(rgba(b->style->color), rgba(ColorI(0, 255, 0, 255)));
   EXPECT_EQ(rgba(c->style->color), rgba(ColorI(255, 0, 0, 255)));
}

TEST_F(MLTextTest, LinksRecordTheirTargetAndGamelinksHaveNoUnderline)
{
   GuiMLTextCtrl *ml = make("<a:http//x>one</a> <a:GameLink3>two</a>");
   ASSERT_NE(ml, nullptr);
   const GuiMLTextCtrl::TextRun *one = ml->getLines()->runs;
   ASSERT_NE(one, nullptr);
   ASSERT_NE(one->link, nullptr);
   EXPECT_FALSE(one->link->noUnderline);
   // The target is kept as a place in the text, not as a copy: "<a:" takes units 0 to 2, so
   // "http//x" starts at 3 and is 7 long.
   EXPECT_EQ(one->link->textStart, 3u);
   EXPECT_EQ(one->link->length, 7u);
   const GuiMLTextCtrl::TextRun *space = one->next;
   ASSERT_NE(space, nullptr);
   // The closing tag ends the link at once, so the space between the two links belongs to neither.
   EXPECT_EQ(space->link, nullptr);
   ASSERT_NE(space->next, nullptr);
   ASSERT_NE(space->next->link, nullptr);
   // The mixed case of "GameLink3" does not matter, and characters may follow the word.
   EXPECT_TRUE(space->next->link->noUnderline);
}

TEST_F(MLTextTest, ALongFirstWordBreaksAtTheCharacterAndLaterWordsMoveWhole)
{
   // 60 "m"s are far wider than 200 pixels.
   const std::string word(60, 'm');
   GuiMLTextCtrl *ml = make(word);
   ASSERT_NE(ml, nullptr);
   EXPECT_GT(lineCount(ml), 1u);
   EXPECT_EQ(ml->getLines()->runs->textStart, 0u);
   EXPECT_GT(ml->getLines()->runs->length, 0u);
   // The first line takes some of the word but not all of it, so the break falls inside the word
   // instead of leaving an empty line before it.
   EXPECT_LT(ml->getLines()->runs->length, 60u);
   ml->deleteObject();

   // A word that fits on a line of its own, not after "aa ".
   GFont *font = find<GuiControlProfile>("GuiDefaultProfile")->mFont.operator->();
   // As many letters as fit in 196 pixels fit a 200-pixel line with a little to spare. The next
   // check makes sure they do not also fit after "aa ", or no wrap would be needed.
   const U32 count = U32(196 / font->measure("m"));
   ASSERT_GT(font->measure("aa ") + S32(count) * font->measure("m"), 200);
   ml = make("aa " + std::string(count, 'm'));
   ASSERT_NE(ml, nullptr);
   // The space before the break stays at the end of the first line, and the second starts with the
   // word.
   EXPECT_EQ(shown(ml), "aa |" + std::string(count, 'm'));
}

TEST_F(MLTextTest, TextInAClipRegionEndsWithDotsAndTheRestUpToTheNextFlushIsHidden)
{
   GuiMLTextCtrl *ml = make("<clip:60>" + std::string(40, 'x') + "<color:ff0000>yyyy</clip>zz");
   ASSERT_NE(ml, nullptr);
   const GuiMLTextCtrl::TextRun *first = ml->getLines()->runs;
   ASSERT_NE(first, nullptr);
   EXPECT_TRUE(first->clipped);
   EXPECT_LT(first->length, 40u);
   // The clipped run takes up the whole clip width, whatever its remaining letters and dots
   // measure.
   EXPECT_EQ(first->width, 60u);
   ASSERT_NE(first->next, nullptr);
   // The colour tag starts a new run inside the region; it is kept in the layout with a length of
   // 0.
   EXPECT_EQ(first->next->length, 0u) << "yyyy is not shown";
   EXPECT_EQ(shown(ml).substr(shown(ml).size() - 2), "zz");
   EXPECT_EQ(lineCount(ml), 1u);
}

TEST_F(MLTextTest, TabsMoveToTheirStopsAndWithoutStopsAddNoSpace)
{
   GuiMLTextCtrl *ml = make("a\tb");
   ASSERT_NE(ml, nullptr);
   const GuiMLTextCtrl::TextRun *a = ml->getLines()->runs;
   ASSERT_NE(a->next, nullptr);
   // With no stops set, b begins exactly where a ends.
   EXPECT_EQ(a->next->x, a->x + a->width);
   ml->deleteObject();

   ml = make("<tab:50,120>a\tb\tc\td");
   ASSERT_NE(ml, nullptr);
   a = ml->getLines()->runs;
   const GuiMLTextCtrl::TextRun *b = a->next, *c = b->next, *d = c->next;
   ASSERT_NE(d, nullptr);
   // Each tab goes to the next stop in turn, 50 for b and 120 for c, which leaves none for d.
   EXPECT_EQ(b->x, 50u);
   EXPECT_EQ(c->x, 120u);
   EXPECT_EQ(d->x, c->x + c->width) << "past the last stop a tab adds nothing";
}

TEST_F(MLTextTest, MarginsAndJustificationPlaceTheRuns)
{
   struct Case
   {
      const char *markup;
      U32 left, right;   // expected x of the run and of its end
   };
   GuiMLTextCtrl *probe = make("word");
   // The expected positions are built from the measured width of "word", so the table does not
   // depend on the font's exact metrics.
   const U32 width = probe->getLines()->runs->width;
   probe->deleteObject();
   // The control is 200 wide, so a left margin of 50% is 100. Right margins beyond the control are
   // cut back to 200; the huge percentage also checks that 99999999 * 200, which does not fit in
   // 32 bits, still ends there.
   const Case cases[] = {
      {"<lmargin:30>word", 30, 30 + width},
      {"<lmargin%:50>word", 100, 100 + width},
      {"<just:right>word", 200 - width, 200},
      {"<rmargin:100><just:right>word", 100 - width, 100},
      {"<rmargin:5000><just:right>word", 200 - width, 200},
      {"<rmargin%:99999999><just:right>word", 200 - width, 200},
      {"<just:center>word", (200 - width) / 2, (200 - width) / 2 + width},
   };
   for (const Case &c : cases)
   {
      GuiMLTextCtrl *ml = make(c.markup);
      ASSERT_NE(ml, nullptr);
      const GuiMLTextCtrl::TextRun *run = ml->getLines()->runs;
      ASSERT_NE(run, nullptr) << c.markup;
      EXPECT_EQ(run->x, c.left) << c.markup;
      EXPECT_EQ(run->x + run->width, c.right) << c.markup;
      ml->deleteObject();
   }
}

TEST_F(MLTextTest, BitmapsAreFlowedAroundAndMissingOrTooWideOnesChangeNothing)
{
   putBitmap("pic.png", 40, 50, [](U32, U32) { return ColorI(255, 0, 0, 255); });
   // At 300 pixels this is wider than the control's 200, which is what makes the tag do nothing
   // below.
   putBitmap("wide.png", 300, 10, [](U32, U32) { return ColorI(0, 255, 0, 255); });
   GuiMLTextCtrl *ml = make("<bitmap:pic>text");
   ASSERT_NE(ml, nullptr);
   const GuiMLTextCtrl::PlacedBitmap *pic = ml->getPlacedBitmaps();
   ASSERT_NE(pic, nullptr);
   EXPECT_EQ(pic->x, 0u);
   EXPECT_EQ(pic->width, 40u);
   EXPECT_EQ(pic->height, 50u);
   EXPECT_EQ(ml->getLines()->runs->x, 40u) << "text flows right of the bitmap";
   EXPECT_EQ(ml->getExtent().y, 50) << "the layout reaches the bitmap's bottom";
   ml->deleteObject();

   // A break-first bitmap starts below the first one.
   ml = make("<bitmap:pic><bitmapk:pic>x");
   ASSERT_NE(ml, nullptr);
   ASSERT_NE(ml->getPlacedBitmaps(), nullptr);
   // The list's head has to be the bitmap placed last for this to hold: it starts under the first,
   // whose height is 50, and so the extent reaches at least 50 + 50.
   EXPECT_GE(ml->getPlacedBitmaps()->y, 50u);
   EXPECT_GE(ml->getExtent().y, 100);
   ml->deleteObject();

   for (const char *markup : {"a<bitmap:missing>b", "a<bitmap:wide>b"})
   {
      ml = make(markup);
      ASSERT_NE(ml, nullptr);
      EXPECT_EQ(ml->getPlacedBitmaps(), nullptr) << markup;
      // The tag is still taken out of the text although no bitmap is placed.
      EXPECT_EQ(shown(ml), "ab") << markup;
      ml->deleteObject();
   }
}

TEST_F(MLTextTest, StyleBreaksEndLinesPastBitmapsInBoundedWork)
{
   putBitmap("tall.png", 20, 400, [](U32, U32) { return ColorI(255, 0, 0, 255); });
   // One-pixel-high lines would take hundreds of lines each; the layout
   // still ends below every bitmap and stays small.
   std::string markup = "<font:DejaVu Sans:1>";
   for (int i = 0; i < 200; i++)
      markup += "<bitmap:tall><sbreak>x";
   GuiMLTextCtrl *ml = make(markup);
   ASSERT_NE(ml, nullptr);
   // 200 bitmaps of 400 pixels stacked come to 80000 pixels, while the line limit below allows
   // about five lines for each bitmap.
   EXPECT_GE(ml->getExtent().y, 200 * 400);
   EXPECT_LT(lineCount(ml), 1000u);
}

TEST_F(MLTextTest, DuplicateTagIdsWarnOnceAndKeepTheFirst)
{
   // The capture must exist before make(), because the warnings are printed while the text is laid
   // out.
   PrintCapture capture;
   GuiMLTextCtrl *ml = make("<tag:7>a\nb\n<tag:7>c<tag:7>");
   ASSERT_NE(ml, nullptr);
   size_t warnings = 0;
   for (const PrintCapture::Line &line : capture.lines)
      warnings += line.text == "GuiMLTextCtrl - can't add duplicate line tags!";
   // Two of the three tags are duplicates, yet one layout prints the warning once.
   EXPECT_EQ(warnings, 1u);
   ASSERT_NE(ml->getTags(), nullptr);
   EXPECT_EQ(ml->getTags()->id, 7);
   // The later tags lie on the third line, so a y of 0 shows that the first one was kept.
   EXPECT_EQ(ml->getTags()->y, 0u);
   EXPECT_EQ(ml->getTags()->next, nullptr);
}

TEST_F(MLTextTest, OverlongNamesAndTooManyFontsMakeTheTagDoNothingWithOneWarning)
{
   PrintCapture capture;
   GuiMLTextCtrl *ml = make("a<font:" + std::string(300, 'f') + ":12>b<bitmap:" + std::string(300, 'g') + ">c");
   ASSERT_NE(ml, nullptr);
   EXPECT_EQ(shown(ml), "abc");
   size_t warnings = 0;
   for (const PrintCapture::Line &line : capture.lines)
      warnings += line.text.find("name is too long") != std::string::npos;
   // Both names, one for a font and one for a bitmap, are too long, but they share a single
   // warning in this layout.
   EXPECT_EQ(warnings, 1u);
   ml->deleteObject();

   capture.clear();
   std::string many;
   for (int size = 1; size <= 40; size++)
      many += "<font:DejaVu Sans:" + std::to_string(size) + ">x";
   ml = make(many);
   ASSERT_NE(ml, nullptr);
   EXPECT_TRUE(capture.has("too many fonts"));
   // The base font (size 14) is one of the 32: sizes 1 to 32 are had.
   EXPECT_EQ(lastRun(ml)->style->font->size, U32(GuiMLTextCtrl::MaxFonts));
   ml->deleteObject();

   // Pushes past the depth limit do nothing; the pops then reach the bottom
   // style with the limit's worth of pops.
   capture.clear();
   std::string deep = "<color:ff0000>";
   for (int i = 0; i < 300; i++)
      deep += "<spush>";
   // Only the top style turns green, so a red x at the end shows that the pops came back below it.
   // The 300 pushes have to stay above MaxStyleDepth for the warning to appear.
   deep += "<color:00ff00>";
   for (int i = 0; i < GuiMLTextCtrl::MaxStyleDepth; i++)
      deep += "<spop>";
   deep += "x";
   ml = make(deep);
   ASSERT_NE(ml, nullptr);
   EXPECT_TRUE(capture.has("styles pushed too deep"));
   EXPECT_EQ(rgba(lastRun(ml)->style->color), rgba(ColorI(255, 0, 0, 255)));
}

TEST_F(MLTextTest, PositionsCountUtf16UnitsAfterCharactersOutsideAscii)
{
   GuiMLTextCtrl *ml = make("\xC3\xA9\xE2\x82\xAC<color:ff0000>x");
   ASSERT_NE(ml, nullptr);
   // The two leading characters take 2 and 3 bytes but one UTF-16 unit each. With the 14 units of
   // the tag, x is at 2 + 14 = 16 and the length is 17, where bytes would give 20.
   EXPECT_EQ(ml->getTextLength(), 17u);
   const GuiMLTextCtrl::TextRun *x = lastRun(ml);
   ASSERT_NE(x, nullptr);
   EXPECT_EQ(x->textStart, 16u);
   EXPECT_EQ(rgba(x->style->color), rgba(ColorI(255, 0, 0, 255)));
}

TEST_F(MLTextTest, PointsMapToTextPositions)
{
   GuiMLTextCtrl *ml = make("hello world\n<br>last");
   ASSERT_NE(ml, nullptr);
   const S32 h = S32(ml->getLines()->height);
   const GuiMLTextCtrl::TextRun *hello = ml->getLines()->runs;
   // The newline is unit 11, the break tag units 12 to 15, and "last" starts at 16, making 20
   // units in all.
   EXPECT_EQ(ml->positionAt(Point2I(0, 1)), 0);
   EXPECT_EQ(ml->positionAt(Point2I(-50, 1)), 0) << "left of the control: the line start";
   EXPECT_EQ(ml->positionAt(Point2I(S32(hello->width) + 40, 1)), 11) << "right of every run: the line end";
   EXPECT_GT(ml->positionAt(Point2I(S32(hello->width) / 2, 1)), 2);
   // The empty line of the break tag ends where the tag begins.
   EXPECT_EQ(ml->positionAt(Point2I(30, h + 1)), 12);
   // The answer here is the last unit, 19, and not the end position 20.
   EXPECT_EQ(ml->positionAt(Point2I(5, 10 * h)), S32(ml->getTextLength()) - 1) << "below every line";
   // findRunAt() gives null for a point outside the text, where positionAt() moves to the nearest
   // line end.
   EXPECT_EQ(ml->findRunAt(Point2I(-5, 1)), nullptr);
   EXPECT_EQ(ml->findRunAt(Point2I(1, 1)), hello);
}

TEST_F(MLTextTest, SetCursorPositionClampsAndSaysSo)
{
   GuiMLTextCtrl *ml = make("abcdef");
   ASSERT_NE(ml, nullptr);
   EXPECT_TRUE(ml->setCursorPosition(-5));
   EXPECT_EQ(ml->getCursorPosition(), 0u);
   // 6 is the end of the six-character text. The cursor lands where asked and the result is still
   // true, so true alone does not mean that the position was changed.
   EXPECT_TRUE(ml->setCursorPosition(6));
   EXPECT_EQ(ml->getCursorPosition(), 6u);
   EXPECT_FALSE(ml->setCursorPosition(3));
   EXPECT_EQ(ml->getCursorPosition(), 3u);
   eval("$clamped = ML.setCursorPosition(-5);");
   EXPECT_TRUE(Con::getVariableBool("$clamped"));
}

TEST_F(MLTextTest, MaxCharsCountsUnitsAndRefusesAnAddPastIt)
{
   GuiMLTextCtrl *ml = make("", "maxChars = 0;");
   ASSERT_NE(ml, nullptr);
   ml->setText("abc", 3);
   // A limit of 0 admits no text at all, while the -1 in the next case means no limit.
   EXPECT_EQ(std::string(ml->getText()), "");
   ml->deleteObject();

   ml = make("", "maxChars = -1;");
   ml->setText("abcdef", 6);
   EXPECT_EQ(std::string(ml->getText()), "abcdef");
   ml->deleteObject();

   // Three characters of two and three bytes: never split.
   ml = make("", "maxChars = 3;");
   // The 9 bytes are characters of 2, 3 and 2 bytes followed by "xy"; the limit keeps the first
   // three characters, 7 bytes. setText() cuts text that is too long, but addText() below refuses
   // the whole addition.
   ml->setText("\xC3\xA9\xE2\x82\xAC\xC3\xA9xy", 9);
   EXPECT_EQ(std::string(ml->getText()), "\xC3\xA9\xE2\x82\xAC\xC3\xA9");
   ml->setText("ab", 2);
   ml->addText("c", 1, true);
   EXPECT_EQ(std::string(ml->getText()), "abc");
   ml->addText("d", 1, true);
   EXPECT_EQ(std::string(ml->getText()), "abc") << "an add past maxChars is refused";
   // A byte count that ends inside a character cuts before it.
   ml->setText("\xC3\xA9z", 1);
   EXPECT_EQ(std::string(ml->getText()), "");
}

TEST_F(MLTextTest, AddTextWithoutReformatShowsOnlyAfterForceReflow)
{
   GuiMLTextCtrl *ml = make("one");
   ASSERT_NE(ml, nullptr);
   ml->addText(" two", 4, false);
   EXPECT_EQ(std::string(ml->getText()), "one two");
   EXPECT_EQ(shown(ml), "one");
   // Without the reformat flag the control is not marked dirty, so later frames would not pick up
   // the new text by themselves either.
   EXPECT_FALSE(ml->isDirty());
   eval("ML.forceReflow();");
   EXPECT_EQ(shown(ml), "one two");
   eval("ML.addText(\"<br>three\", true);");
   // With the flag the control is only marked; the new line appears when reflow() runs.
   EXPECT_TRUE(ml->isDirty());
   ml->reflow();
   EXPECT_EQ(shown(ml), "one two|three");
   eval("$text = ML.getText();");
   EXPECT_EQ(std::string(Con::getVariableString("$text")), "one two<br>three");
}

TEST_F(MLTextTest, ForceReflowOnASleepingControlIsAnError)
{
   // The control is never added to Root, so it is not awake and forceReflow() must refuse it
   // without building any lines.
   eval("new GuiMLTextCtrl(Asleep);");
   PrintCapture capture;
   eval("Asleep.forceReflow();");
   EXPECT_TRUE(capture.hasError("GuiMLTextCtrl::forceReflow can only be called on visible controls."));
   EXPECT_EQ(find<GuiMLTextCtrl>("Asleep")->getLines(), nullptr);
}

TEST_F(MLTextTest, ScrollHelpersMoveTheParentScrollAndAMissingTagWarns)
{
   eval("new GuiControlProfile(ScrollProfile) { };"
        "Root.add(new GuiScrollCtrl(Scroll) { Profile = \"ScrollProfile\"; Extent = \"220 60\";"
        " vScrollBar = \"alwaysOn\"; hScrollBar = \"alwaysOff\";"
        " new GuiMLTextCtrl(Inside) { Extent = \"180 16\"; }; });");
   GuiMLTextCtrl *ml = find<GuiMLTextCtrl>("Inside");
   GuiScrollCtrl *scroll = find<GuiScrollCtrl>("Scroll");
   ASSERT_NE(ml, nullptr);
   std::string text;
   for (int i = 0; i < 30; i++)
      text += "line " + std::to_string(i) + (i == 20 ? "<tag:5>" : "") + "\n";
   ml->setText(text.c_str(), U32(text.size()));
   ml->reflow();
   ASSERT_GT(ml->getExtent().y, 200);
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
   eval("Inside.scrollToTag(5);");
   EXPECT_GT(scroll->getScrollPosition().y, 0);
   // The scroll position may not pass the tag's y, or the tagged line would be above the view.
   EXPECT_LE(scroll->getScrollPosition().y, S32(ml->getTags()->y));
   eval("Inside.scrollToTop();");
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
   eval("Inside.scrollToBottom();");
   EXPECT_GT(scroll->getScrollPosition().y, 300);
   PrintCapture capture;
   eval("Inside.scrollToTag(99);");
   EXPECT_TRUE(capture.has("GuiMLTextCtrl::scrollToTag - tag id 99 not found!"));
}

TEST_F(MLTextTest, OnResizeGetsTheWidthAndBottomAndMaySetTextOrDeleteTheControl)
{
   // (Script functions outlive a test: each case uses a name of its own.)
   eval("function Sized::onResize(%this, %w, %h) { $resized = $resized @ %w @ \"x\" @ %h @ \";\"; }");
   eval("Root.add(new GuiMLTextCtrl(Sized) { Extent = \"200 16\"; text = \"a\"; });");
   GuiMLTextCtrl *ml = find<GuiMLTextCtrl>("Sized");
   ASSERT_NE(ml, nullptr);
   ml->reflow();
   // The callback appends to $resized, so a second call would show up as a second entry. The
   // height given is the bottom of the single line.
   EXPECT_EQ(std::string(Con::getVariableString("$resized")), "200x" + std::to_string(baseHeight()) + ";");

   // Setting the text from the callback asks for one more layout, later.
   eval("$calls = 0; function Again::onResize(%this) { $calls++; if ($calls == 1) {"
        " %this.setText(\"new<br>text\"); %this.forceReflow(); } }");
   eval("Root.add(new GuiMLTextCtrl(Again) { Extent = \"200 16\"; text = \"old\"; });");
   ml = find<GuiMLTextCtrl>("Again");
   ASSERT_NE(ml, nullptr);
   ml->reflow();
   EXPECT_EQ(Con::getVariableInt("$calls"), 1);
   EXPECT_TRUE(ml->isDirty());
   EXPECT_EQ(ml->getLines(), nullptr) << "the old layout went with the old text";
   ml->beforeRender();
   EXPECT_EQ(Con::getVariableInt("$calls"), 2);
   EXPECT_EQ(shown(ml), "new|text");
   ml->beforeRender();
   EXPECT_EQ(Con::getVariableInt("$calls"), 2);

   // Deleted from the callback: the frame's pass and the mouse touch nothing.
   eval("function Gone::onResize(%this) { %this.delete(); }");
   eval("Root.add(new GuiMLTextCtrl(Gone) { Extent = \"200 16\"; text = \"bye\"; });");
   // Adding the control does not lay it out yet, so the deletion happens inside the canvas pass
   // that follows.
   ASSERT_NE(find<GuiMLTextCtrl>("Gone"), nullptr);
   PreRenderPass(canvas);
   EXPECT_EQ(find<GuiMLTextCtrl>("Gone"), nullptr);
   eval("Root.add(new GuiMLTextCtrl(Gone) { Position = \"0 300\"; Extent = \"200 16\"; text = \"bye\"; });");
   // The control lies at 0 300 and has not been laid out, so the layout and its deleting callback
   // come up while these mouse events are handled.
   canvasMouseMove(canvas, 5, 305);
   canvasLeftButton(canvas, true);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(find<GuiMLTextCtrl>("Gone"), nullptr);
   eval("Root.add(new GuiMLTextCtrl(Gone) { Extent = \"200 16\"; text = \"bye\"; });");
   // Here the object is deleted during its own script method call.
   eval("Gone.forceReflow();");
   EXPECT_EQ(find<GuiMLTextCtrl>("Gone"), nullptr);
}

TEST_F(MLTextTest, DraggingSelectsBetweenTheAnchorAndThePointer)
{
   GuiMLTextCtrl *ml = make("abcdefghijklmnop");
   ASSERT_NE(ml, nullptr);
   GFont *font = ml->getLines()->runs->style->font->font.operator->();
   const UTF16 *units = ml->getTextBuffer().getUTF16();
   // Canvas x of the gap before position p, a little inside its character.
   auto gapX = [&](U32 p) { return 10 + font->measureN16(units, p) + 1; };
   const S32 y = 12;
   canvasMouseMove(canvas, gapX(4), y);
   canvasLeftButton(canvas, true);
   canvasMouseMove(canvas, gapX(9), y);
   EXPECT_TRUE(ml->isSelectionActive());
   EXPECT_EQ(ml->getSelectionStart(), 4u);
   // The selection's end is inclusive: from anchor 4 to pointer position 9 it covers characters 4
   // to 8, while the cursor stands at 9.
   EXPECT_EQ(ml->getSelectionEnd(), 8u);
   EXPECT_EQ(ml->getCursorPosition(), 9u);
   canvasMouseMove(canvas, gapX(4), y);
   EXPECT_FALSE(ml->isSelectionActive()) << "back at the anchor";
   canvasMouseMove(canvas, gapX(9), y);
   canvasLeftButton(canvas, false);
   EXPECT_TRUE(ml->isSelectionActive());

   // Pressed a pixel left of the gap before position 3 and moved over it:
   // the drag selects one character either way; on release a move of 2
   // pixels clears it, one of 3 keeps it.
   const S32 boundary = 10 + font->measureN16(units, 3);
   struct Case
   {
      S32 move;
      bool kept;
   };
   for (const Case c : {Case{2, false}, Case{3, true}})
   {
      canvasMouseMove(canvas, boundary - 1, y);
      canvasLeftButton(canvas, true);
      // The moves end 1 and 2 pixels past the boundary, so both cross from position 2 to 3 and
      // select just character 2. Only the distance travelled differs at release.
      canvasMouseMove(canvas, boundary - 1 + c.move, y);
      ASSERT_TRUE(ml->isSelectionActive()) << c.move;
      EXPECT_EQ(ml->getSelectionStart(), 2u);
      EXPECT_EQ(ml->getSelectionEnd(), 2u);
      canvasLeftButton(canvas, false);
      EXPECT_EQ(ml->isSelectionActive(), c.kept) << c.move;
   }
}

TEST_F(MLTextTest, ALinkClickRaisesOnUrlOnceAndOnlyWhenReleasedOnTheLink)
{
   // Brackets around each target let one comparison check both the text passed and the number of
   // calls.
   eval("$urls = \"\"; function ML::onURL(%this, %target) { $urls = $urls @ \"[\" @ %target @ \"]\"; }");
   GuiMLTextCtrl *ml = make("<a:echo(\"x\");>click here</a> plain text");
   ASSERT_NE(ml, nullptr);
   const GuiMLTextCtrl::TextRun *link = ml->getLines()->runs;
   // One x is the middle of the link; the other is 30 pixels past its end, over plain text.
   const S32 linkX = 10 + S32(link->width) / 2, plainX = 10 + S32(link->width) + 30, y = 12;
   canvasMouseMove(canvas, linkX, y);
   canvasLeftButton(canvas, true);
   EXPECT_TRUE(link->link->pressed);
   canvasMouseMove(canvas, plainX, y);
   EXPECT_FALSE(link->link->pressed);
   EXPECT_FALSE(ml->isSelectionActive()) << "dragging with a pressed link selects nothing";
   canvasMouseMove(canvas, linkX, y);
   EXPECT_TRUE(link->link->pressed);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[echo(\"x\");]") << "passed, never evaluated";

   // This press starts on the link but is released off it, so $urls must keep the single entry
   // from the first click.
   canvasMouseMove(canvas, linkX, y);
   canvasLeftButton(canvas, true);
   canvasMouseMove(canvas, plainX, y);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[echo(\"x\");]");
}

TEST_F(MLTextTest, OnUrlThatDeletesTheControlEndsTheClick)
{
   // The target is stored before the delete, so it can still be checked once the control is gone.
   eval("function Doomed::onURL(%this, %target) { $target = %target; %this.delete(); }");
   eval("Root.add(new GuiMLTextCtrl(Doomed) { Position = \"10 10\"; Extent = \"200 16\"; text = \"<a:gone>link</a>\"; });");
   ASSERT_NE(find<GuiMLTextCtrl>("Doomed"), nullptr);
   canvasMouseMove(canvas, 12, 12);
   canvasLeftButton(canvas, true);
   // The release raises onURL, so the control is deleted while it is still handling this event.
   canvasLeftButton(canvas, false);
   EXPECT_EQ(std::string(Con::getVariableString("$target")), "gone");
   EXPECT_EQ(find<GuiMLTextCtrl>("Doomed"), nullptr);
}

TEST_F(MLTextTest, StripMLControlCharsRemovesEveryTagAndKeeps63BytesOnACharacterBoundary)
{
   struct Case
   {
      const char *in;
      const char *out;
   };
   // Stripping accepts more than the layout does: a font size of 200 is removed here although the
   // layout refuses sizes above 64. Line breaks, tabs and other control characters go as well,
   // while unknown, malformed or unclosed tags stay as text. The string with \x01 is split in two
   // because "c" is a hex digit and would otherwise be read as part of the escape.
   const Case cases[] = {
      {"a<br>b", "ab"},
      {"<color:ff0000>red", "red"},
      {"<color:ff000080>red", "red"},
      {"<shadowcolor:000000><linkcolor:112233><linkcolorhl:445566ff><shadow:1:1>x", "x"},
      {"<bitmapk:pic>x<bitmap:pic>", "x"},
      {"<font:Arial:200>big", "big"},
      {"<a:gamelink>go</a>", "go"},
      {"<tab:10,20>a\tb", "ab"},
      {"a\nb\x01" "c", "abc"},
      {"<nosuch>x", "<nosuch>x"},
      {"<color:12345>x", "<color:12345>x"},
      {"<br", "<br"},
   };
   char buffer[GuiMLTextCtrl::StripBytes + 1];
   for (const Case &c : cases)
   {
      GuiMLTextCtrl::stripControlChars(c.in, buffer);
      EXPECT_EQ(std::string(buffer), c.out) << c.in;
   }
   eval("$stripped = StripMLControlChars(\"<br><color:ff000080>x\");");
   EXPECT_EQ(std::string(Con::getVariableString("$stripped")), "x");
   // 100 bytes are well past the limit, and with one-byte characters the cut falls at exactly 63.
   const std::string longText(100, 'q');
   GuiMLTextCtrl::stripControlChars(longText.c_str(), buffer);
   EXPECT_EQ(std::string(buffer), std::string(63, 'q'));
   // 62 ASCII bytes then a two-byte character: the character does not fit.
   const std::string cut = std::string(62, 'q') + "\xC3\xA9";
   GuiMLTextCtrl::stripControlChars(cut.c_str(), buffer);
   EXPECT_EQ(std::string(buffer), std::string(62, 'q'));
}
