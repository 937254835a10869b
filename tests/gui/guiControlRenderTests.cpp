// The border, frame and text helpers drawn for real and read back: where
// each bevel's colours land, the bitmap frames cut from a profile bitmap, and
// where a justified line of text starts.
#include "guiRenderTestSupport.h"

#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlRender.h"

#include <cstdlib>
#include <string>

namespace
{
   // Packed as 0xRRGGBB like the pixels at() returns; 200 is 0xC8. Each equals one colour field of
   // the Bevels profile, and all differ, so a pixel tells which field it was drawn from.
   const U32 Border = 0xC80000, NotActive = 0x00C800, High = 0x0000C8, Low = 0xC8C800, Fill = 0x00C8C8;

   // Solid 4 x 4 pieces in one row between magenta separators (a separator
   // row on top, a column between pieces); piece i has colour pieceColour(i).
   ColorI pieceColour(U32 i) { return ColorI(U8(20 + i * 25), U8(220 - i * 20), U8(40 + i * 12), 255); }
   // Packs a piece's colour in the order at() uses: piece 0 is (20, 220, 40), or 0x14DC28. From
   // piece 10 on the U8 casts wrap, so 13 has red 345 - 256 = 89; bitmap and expectation share
   // pieceColour and still agree.
   U32 pieceRgb(U32 i)
   {
      const ColorI c = pieceColour(i);
      return U32(c.red) << 16 | U32(c.green) << 8 | U32(c.blue);
   }
}

class GuiControlRenderTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      // The default profile comes first because later profiles copy from it, the font included.
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
           "new GuiControlProfile(Bevels) { borderColor = \"200 0 0 255\"; borderColorNA = \"0 200 0 255\";"
           "   bevelColorHL = \"0 0 200 255\"; bevelColorLL = \"200 200 0 255\"; fillColor = \"0 200 200 255\"; };");
      mBevels = find<GuiControlProfile>("Bevels");
      ASSERT_NE(mBevels, nullptr);
   }

   // A profile whose bitmap holds the given number of pieces, referenced so
   // that its texture and bitmap array exist.
   GuiControlProfile *skin(const char *name, U32 pieces, S32 border)
   {
      // The name serves for the bitmap file and for the profile, so a test must not use one twice.
      const std::string file = std::string("ui/") + name + ".png";
      // A piece takes a cell of 5 columns, four of colour and one separator, and the 5 rows are
      // the separator row plus four of colour. Eight pieces make a 40 x 5 bitmap, and x / 5 is the
      // piece index.
      putBitmap(file, pieces * 5, 5, [](U32 x, U32 y) {
         return y == 0 || x % 5 == 4 ? ColorI(255, 0, 255, 255) : pieceColour(x / 5);
      });
      eval(std::string("new GuiControlProfile(") + name + ") { bitmap = \"ui/" + name + "\"; border = " +
           std::to_string(border) + "; };");
      GuiControlProfile *profile = find<GuiControlProfile>(name);
      profile->incRef();
      // Remembered so that TearDown can give the reference back even when an assertion ends the
      // test early.
      mReferenced.push_back(profile);
      return profile;
   }

   void TearDown() override
   {
      // The references go back before the base fixture takes down what it set up.
      for (GuiControlProfile *profile : mReferenced)
         profile->decRef();
      GuiRenderTest::TearDown();
   }

   // A colour within a few levels in every channel (filtering may blend).
   static bool near(U32 actual, U32 expected)
   {
      // Compares one 8-bit channel per shift. The casts to S32 come before the subtraction, since
      // an unsigned difference such as 0x10 - 0x12 would wrap to a huge value.
      for (U32 shift : {0u, 8u, 16u})
         if (std::abs(S32((actual >> shift) & 0xFF) - S32((expected >> shift) & 0xFF)) > 3)
            return false;
      return true;
   }

   GuiControlProfile *mBevels = nullptr;
   std::vector<GuiControlProfile *> mReferenced;
};

TEST_F(GuiControlRenderTest, AnOutlineCoversBothEndsOfEveryEdge)
{
   mBevels->mBorder = 1;
   frame([&] { DrawProfileBorder(RectI(0, 0, 10, 10), mBevels); });
   // The box covers 0 to 9, so the loop visits every outline pixel, with the four corners reached
   // from both of their edges.
   for (S32 i = 0; i < 10; i++)
   {
      EXPECT_EQ(at(i, 0), Border) << i;
      EXPECT_EQ(at(i, 9), Border) << i;
      EXPECT_EQ(at(0, i), Border) << i;
      EXPECT_EQ(at(9, i), Border) << i;
   }
   EXPECT_EQ(at(10, 0), 0u);
   EXPECT_EQ(at(0, 10), 0u);
   // Style 1 is an outline only; the inside keeps the black of the cleared frame.
   EXPECT_EQ(at(5, 5), 0u);
}

TEST_F(GuiControlRenderTest, EachBorderStylePutsItsColoursOnItsEdges)
{
   // A 10 x 10 box at (10, 10): last column and row 19.
   struct Pixel
   {
      S32 x, y;
      U32 rgb;
   };
   struct Case
   {
      S32 border;
      std::vector<Pixel> pixels;
   };
   // Styles 0 and 7 draw nothing. In 2 to 4 two rings are drawn, on 10 and 19 and on 11 and 18,
   // and the centre stays empty; 5 is an outline around a filled box. The corner entries fix which
   // edge owns a shared corner: in style 2 the top row stops at 18, and (19, 10) belongs to the
   // right edge.
   const Case cases[] = {
      {0, {{10, 10, 0}, {19, 19, 0}}},
      {7, {{10, 10, 0}, {19, 19, 0}}},
      {2, {{11, 14, High}, {15, 11, High}, {19, 10, High}, {19, 19, High}, {10, 19, High}, {10, 10, NotActive},
           {18, 10, NotActive}, {10, 15, NotActive}, {15, 18, NotActive}, {18, 14, NotActive}, {14, 14, 0}}},
      {3, {{15, 19, High}, {19, 19, High}, {19, 10, High}, {15, 18, Fill}, {18, 14, Fill}, {10, 10, NotActive},
           {10, 18, NotActive}, {15, 10, NotActive}, {11, 14, Low}, {15, 11, Low}, {14, 14, 0}}},
      {4, {{10, 15, High}, {10, 10, High}, {19, 10, High}, {10, 19, Low}, {19, 15, Low}, {15, 18, Border},
           {18, 14, Border}, {14, 14, 0}}},
      {5, {{10, 10, Border}, {19, 19, Border}, {10, 19, Border}, {11, 11, Fill}, {14, 14, Fill}, {18, 18, Fill}}},
   };
   for (const Case &c : cases)
   {
      mBevels->mBorder = c.border;
      frame([&] { DrawProfileBorder(RectI(10, 10, 10, 10), mBevels); });
      for (const Pixel &p : c.pixels)
         EXPECT_EQ(at(p.x, p.y), p.rgb) << "border " << c.border << " at " << p.x << "," << p.y;
      // Nothing outside the bounds.
      for (S32 i = 9; i <= 20; i++)
      {
         // Walks the ring one pixel outside the box, from 9 to 20 on each side, so a line drawn
         // one pixel too long is caught.
         EXPECT_EQ(at(i, 9), 0u) << "border " << c.border;
         EXPECT_EQ(at(i, 20), 0u) << "border " << c.border;
         EXPECT_EQ(at(9, i), 0u) << "border " << c.border;
         EXPECT_EQ(at(20, i), 0u) << "border " << c.border;
      }
   }
}

TEST_F(GuiControlRenderTest, ARaisedBoxIsFilledAndLitFromTheTopLeft)
{
   frame([&] { DrawRaisedBox(RectI(10, 10, 10, 10), mBevels); });
   EXPECT_EQ(at(10, 15), High);
   EXPECT_EQ(at(15, 10), High);
   // This corner belongs to the dark right edge, whereas border style 4 above gives the same
   // corner the highlight.
   EXPECT_EQ(at(19, 10), Low);
   EXPECT_EQ(at(15, 19), Low);
   EXPECT_EQ(at(15, 18), Border);
   EXPECT_EQ(at(18, 14), Border);
   EXPECT_EQ(at(14, 14), Fill);
   EXPECT_EQ(at(20, 15), 0u);
}

TEST_F(GuiControlRenderTest, BoxesTooSmallForTheirBevelsDrawNothingOutsideThem)
{
   for (S32 border : {2, 3, 4, 5})
   {
      mBevels->mBorder = border;
      // Two bevel rings need at least 4 pixels each way. These sizes are below that, and include
      // an empty and a negative width.
      for (const Point2I &size : {Point2I(2, 2), Point2I(1, 5), Point2I(0, 4), Point2I(-3, 4)})
      {
         frame([&] {
            DrawProfileBorder(RectI(10, 10, size.x, size.y), mBevels);
            // Both helpers share one frame; the second box is 30 columns to the right, and the
            // scan from 5 to 54 covers both.
            DrawRaisedBox(RectI(40, 10, size.x, size.y), mBevels);
         });
         for (S32 y = 5; y < 20; y++)
            for (S32 x = 5; x < 55; x++)
            {
               // With a width of 0 or -3 this is false everywhere, so the whole scanned area has
               // to stay black.
               const bool insideA = x >= 10 && x < 10 + size.x && y >= 10 && y < 10 + size.y;
               const bool insideB = x >= 40 && x < 40 + size.x && y >= 10 && y < 10 + size.y;
               if (!insideA && !insideB)
               {
                  // ASSERT stops at the first stray pixel instead of reporting each one in the
                  // area.
                  ASSERT_EQ(at(x, y), 0u) << "border " << border << " size " << size.x << "x" << size.y << " at "
                                          << x << "," << y;
               }
            }
      }
   }
}

TEST_F(GuiControlRenderTest, AnEightPieceFrameNeedsEightRectanglesAndHasNoCentre)
{
   // One piece short of the eight the style needs: the frame is left out altogether, not drawn in
   // part.
   GuiControlProfile *seven = skin("SevenPieces", 7, -1);
   ASSERT_EQ(seven->mBitmapArrayRects.size(), 7u);
   frame([&] { DrawProfileBorder(RectI(100, 100, 40, 30), seven); });
   for (S32 y = 95; y < 135; y += 2)
      for (S32 x = 95; x < 145; x += 2)
         ASSERT_EQ(at(x, y), 0u) << x << "," << y;

   GuiControlProfile *eight = skin("EightPieces", 8, -1);
   ASSERT_EQ(eight->mBitmapArrayRects.size(), 8u);
   frame([&] { DrawProfileBorder(RectI(100, 100, 40, 30), eight); });
   // Corners at natural size, edges stretched between them.
   EXPECT_TRUE(near(at(101, 101), pieceRgb(0)));
   // The box spans columns 100 to 139 and rows 100 to 129. The pieces run row by row: 0 to 2 along
   // the top, 3 and 4 at the sides, 5 to 7 along the bottom.
   EXPECT_TRUE(near(at(100, 100), pieceRgb(0)));
   EXPECT_TRUE(near(at(120, 101), pieceRgb(1)));
   // The corner is 4 wide and covers 100 to 103, so 104 is the first column of the stretched top
   // edge.
   EXPECT_TRUE(near(at(104, 100), pieceRgb(1)));
   EXPECT_TRUE(near(at(138, 101), pieceRgb(2)));
   EXPECT_TRUE(near(at(101, 115), pieceRgb(3)));
   EXPECT_TRUE(near(at(138, 115), pieceRgb(4)));
   EXPECT_TRUE(near(at(101, 128), pieceRgb(5)));
   EXPECT_TRUE(near(at(120, 128), pieceRgb(6)));
   EXPECT_TRUE(near(at(139, 129), pieceRgb(7)));
   EXPECT_EQ(at(120, 115), 0u) << "no centre piece";
   EXPECT_EQ(at(140, 115), 0u);
   EXPECT_EQ(at(120, 130), 0u);
}

TEST_F(GuiControlRenderTest, NineAndThreePieceSkinsPickTheirSetByState)
{
   // Eighteen pieces are two sets of nine; border -2 draws the first. Unlike the eight-piece frame
   // a set has a centre, piece 4, which moves the right edge to 5 and the last corner to 8.
   GuiControlProfile *nine = skin("NinePieces", 18, -2);
   ASSERT_EQ(nine->mBitmapArrayRects.size(), 18u);
   frame([&] { DrawProfileBorder(RectI(100, 100, 40, 30), nine); });
   EXPECT_TRUE(near(at(101, 101), pieceRgb(0)));
   EXPECT_TRUE(near(at(120, 115), pieceRgb(4)));
   EXPECT_TRUE(near(at(138, 115), pieceRgb(5)));
   EXPECT_TRUE(near(at(139, 129), pieceRgb(8)));

   // The second set, and a set the array does not hold.
   frame([&] {
      // Sets count from 1, so set 2 starts at piece (2 - 1) * 9 = 9 and its centre is 9 + 4 = 13.
      DrawBitmapNinePiece(RectI(100, 100, 40, 30), 2, nine);
      // Set 3 would need pieces 18 to 26, past the end of the array, so nothing is drawn for it.
      DrawBitmapNinePiece(RectI(200, 100, 40, 30), 3, nine);
   });
   EXPECT_TRUE(near(at(101, 101), pieceRgb(9)));
   EXPECT_TRUE(near(at(120, 115), pieceRgb(13)));
   EXPECT_EQ(at(201, 101), 0u);
   EXPECT_EQ(at(220, 115), 0u);

   GuiControlProfile *bar = skin("BarPieces", 3, -3);
   frame([&] { DrawProfileBorder(RectI(100, 200, 40, 30), bar); });
   EXPECT_TRUE(near(at(101, 201), pieceRgb(0)));
   EXPECT_TRUE(near(at(120, 201), pieceRgb(1)));
   // Row 203 is the last one of a 4-pixel bar that starts at 200.
   EXPECT_TRUE(near(at(139, 203), pieceRgb(2)));
   // Drawn at the bar's own height (4), not the bounds'.
   EXPECT_EQ(at(120, 204), 0u);
   EXPECT_EQ(at(120, 220), 0u);
}

TEST(JustifiedText, StartsByJustificationAndCentresOnTheFontHeight)
{
   struct Case
   {
      S32 justify, textWidth, fontHeight;
      Point2I extent, start;
   };
   // Right justification gives 100 - 30 = 70 and centring (100 - 30) / 2 = 35. Odd remainders are
   // cut toward zero: 69 / 2 gives 34, and a 20-pixel font in 15 rows gives -5 / 2 = -2, not -3.
   const Case cases[] = {
      {GuiControlProfile::LeftJustify, 30, 10, Point2I(100, 20), Point2I(0, 5)},
      {GuiControlProfile::RightJustify, 30, 10, Point2I(100, 20), Point2I(70, 5)},
      {GuiControlProfile::CenterJustify, 30, 10, Point2I(100, 20), Point2I(35, 5)},
      {GuiControlProfile::CenterJustify, 31, 10, Point2I(100, 21), Point2I(34, 5)},
      // Wider than the extent: left-aligned whatever the justification.
      {GuiControlProfile::RightJustify, 120, 10, Point2I(100, 20), Point2I(0, 5)},
      {GuiControlProfile::CenterJustify, 101, 10, Point2I(100, 20), Point2I(0, 5)},
      // A font taller than the extent starts above it.
      {GuiControlProfile::LeftJustify, 10, 20, Point2I(100, 15), Point2I(0, -2)},
      {GuiControlProfile::LeftJustify, 10, 21, Point2I(100, 15), Point2I(0, -3)},
      {GuiControlProfile::LeftJustify, 10, 15, Point2I(100, 15), Point2I(0, 0)},
   };
   for (const Case &c : cases)
   {
      const Point2I start = JustifiedTextStart(c.justify, c.textWidth, c.fontHeight, c.extent);
      EXPECT_EQ(start.x, c.start.x) << c.justify << " " << c.textWidth;
      EXPECT_EQ(start.y, c.start.y) << c.fontHeight << " in " << c.extent.y;
   }
}

TEST_F(GuiControlRenderTest, JustifiedTextLandsAtTheRightEdgeUnlessItIsTooWide)
{
   eval("new GuiControlProfile(RightText) { justify = \"right\"; };"
        "new GuiControl(TextRoot) { Extent = \"800 600\"; };"
        "TextRoot.add(new GuiControl(TextKid) { Profile = \"RightText\"; });");
   GuiControl *root = find<GuiControl>("TextRoot");
   // The kid wakes with its root, and that loads the font which renderJustifiedText needs.
   root->awaken();
   GuiControl *kid = find<GuiControl>("TextKid");
   ASSERT_TRUE(kid->getProfile()->mFont);

   // The columns with ink between rows top and top + 40.
   auto inkColumns = [&](S32 top, S32 &first, S32 &last) {
      // Start values for "no ink found": a last column of -1 then fails the lower bounds checked
      // below.
      first = mWidth;
      last = -1;
      for (S32 y = top; y < top + 40; y++)
         for (S32 x = 0; x < mWidth; x++)
            if (at(x, y) != 0)
            {
               first = x < first ? x : first;
               last = x > last ? x : last;
            }
   };
   frame([&] {
      // Ink is any pixel that is not black, so the text is drawn in white.
      dgl::SetBitmapTint(ColorF(1, 1, 1, 1));
      kid->renderJustifiedText(Point2I(100, 100), Point2I(200, 30), "Crelix");
      kid->renderJustifiedText(Point2I(100, 200), Point2I(20, 30), "Crelix");
   });
   S32 first = 0, last = 0;
   inkColumns(95, first, last);
   // The extent covers columns 100 to 299. The text must sit in its right half and end within a
   // few columns of 299, since a glyph need not fill its full advance.
   EXPECT_GT(first, 200);
   EXPECT_LE(last, 299);
   EXPECT_GE(last, 294);
   inkColumns(195, first, last);
   EXPECT_GE(first, 100);
   EXPECT_LE(first, 103);
   EXPECT_GT(last, 130) << "the wide text runs past its extent";
}

TEST_F(GuiControlRenderTest, ATooltipIsAFilledBoxWithExactCornersKeptInsideTheWindow)
{
   GuiCanvas *canvas = new GuiCanvas;
   ASSERT_TRUE(canvas->registerObjectWithName("Canvas"));
   Canvas = canvas;
   eval("new GuiControlProfile(TipProfile) { fillColor = \"250 240 160 255\"; borderColor = \"200 0 0 255\";"
        "   fontColor = \"0 0 0 255\"; };"
        "new GuiControl(TipScreen) { Extent = \"800 600\";"
        "   new GuiControl(TipOwner) { tooltip = \"Tip\"; tooltipprofile = \"TipProfile\"; }; };");
   canvas->setContent(find<GuiControl>("TipScreen"));
   GuiControl *owner = find<GuiControl>("TipOwner");
   bool drawn = false;
   // The result is carried out of the lambda and checked afterwards, because an ASSERT inside
   // would return from the lambda only.
   frame([&] { drawn = owner->drawTooltip(Point2I(100, 100)); });
   ASSERT_TRUE(drawn);
   const U32 outline = 0xC80000, fill = 0xFAF0A0;
   // Without a default cursor the box starts at the cursor.
   EXPECT_EQ(at(100, 100), outline);
   EXPECT_EQ(at(101, 101), fill);
   EXPECT_EQ(at(99, 100), 0u);
   // Measures the box by following the outline along its top and left edges. right and bottom end
   // on the last outline pixel, and the second half of the test works from this size.
   S32 right = 100, bottom = 100;
   while (at(right + 1, 100) == outline)
      right++;
   while (at(100, bottom + 1) == outline)
      bottom++;
   EXPECT_EQ(at(right, bottom), outline) << "the closing corner is drawn";
   // The padding alone is 8 wide, so a wider box shows that the text was measured.
   EXPECT_GT(right - 100, 8);

   // Near the bottom-right corner it moves left of the edge and above the cursor.
   frame([&] { owner->drawTooltip(Point2I(795, 595)); });
   S32 lit = 0;
   for (S32 y = 540; y < 600; y++)
      for (S32 x = 700; x < 800; x++)
         lit += at(x, y) == outline;
   EXPECT_GT(lit, 20);
   EXPECT_EQ(at(799, 599), 0u);
   // Box width text + 8 and height font + 4: x = width - text - 13, y = cursor - font - 9.
   const S32 boxWidth = right - 100 + 1, boxHeight = bottom - 100 + 1;
   // Taking off the padding gives back the text width and font height. The box width then cancels
   // out: the last column is always 800 + 8 - 13 - 1 = 794, and the last row 595 + 4 - 9 - 1 =
   // 589, above the cursor.
   const S32 x = 800 - (boxWidth - 8) - 13, y = 595 - (boxHeight - 4) - 9;
   EXPECT_EQ(at(x, y), outline);
   EXPECT_EQ(at(x + boxWidth - 1, y + boxHeight - 1), outline);
   EXPECT_EQ(at(x - 1, y), 0u);
}
