// 2D drawing against real GL: a private Xvfb, Mesa's software renderer, and
// the pixels read back after each draw.
#include "fontTestSupport.h"

#include "core/unicode.h"
#include "dgl/dgl.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platform/platformWindow.h"
#include "testing/glTestWindow.h"
#include "testing/xvfbDisplay.h"

#include <vector>

namespace
{
   // Three bytes without padding: readBack has GL write packed RGB bytes straight into an array of
   // these.
   struct Rgb
   {
      U8 r, g, b;
      bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
      bool operator!=(const Rgb &o) const { return !(*this == o); }
   };

   const Rgb Black = {0, 0, 0};

   // UTF-8 text never needs more UTF-16 units than it has bytes, so its length plus the terminator
   // is always enough. Callers pass data() of the temporary, which lives until the end of that
   // statement.
   std::vector<UTF16> wide(const char *text)
   {
      std::vector<UTF16> units(strlen(text) + 1);
      convertUTF8toUTF16(text, units.data(), U32(units.size()));
      return units;
   }
}

// The tests draw, call readBack and then examine the stored pixels through at or litPixels. Window
// coordinates count from the top left, and a width of 800 is built into the index arithmetic.
class DrawTest : public FontTest
{
protected:
   // The order is fixed: the display has to run before the platform connects to it, and the window
   // with its GL context has to exist before the font fixture sets up the textures.
   void SetUp() override
   {
      ASSERT_TRUE(mXvfb.start());
      Platform::init();
      openGLTestWindow("Draw Test");
      ASSERT_NE(Platform::getMainWindow(), 0u);
      FontTest::SetUp();
      ASSERT_TRUE(TextureManager::isGLUsable());
      S32 width = 0;
      Platform::getWindowSize(width, mHeight);
      dgl::ClearBitmapTint();
      clear();
   }

   void TearDown() override
   {
      ::ResourceManager->purge();
      // TearDown also runs when an ASSERT ended SetUp early, so the manager may not be active yet.
      if (TextureManager::isActive())
         TextureManager::preDestroy();
      FontTest::TearDown();
      // Comes last, so the window is still there while resources and textures are let go.
      Platform::shutdown();
   }

   // Opens the clip to the whole window first, so one set by an earlier draw does not carry over
   // into the next.
   void clear()
   {
      dgl::SetClipRect(RectI(0, 0, 800, mHeight));
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
   }

   // The window's pixels, rows from the top.
   std::vector<Rgb> readBack()
   {
      glFinish();
      std::vector<Rgb> rows(size_t(800) * size_t(mHeight));
      // Asks for rows without padding bytes, to match the layout of the array.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, 800, mHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
      std::vector<Rgb> topDown(rows.size());
      // GL counts rows from the bottom, so row y from the top is row mHeight - 1 - y of what was
      // read: in a window 600 high, row 0 comes from row 599.
      for (S32 y = 0; y < mHeight; y++)
         memcpy(&topDown[size_t(y) * 800], &rows[size_t(mHeight - 1 - y) * 800], 800 * sizeof(Rgb));
      mPixels = topDown;
      return topDown;
   }

   // Looks at the last readBack, not at the window: later draws stay unseen until the next one. x
   // and y are not checked and must lie inside the window.
   Rgb at(S32 x, S32 y) const { return mPixels[size_t(y) * 800 + size_t(x)]; }

   // Every lit pixel of the window, as (x, y).
   std::vector<Point2I> litPixels() const
   {
      // Lit means different from black, so whatever a test wants counted must be drawn in another
      // colour.
      std::vector<Point2I> lit;
      for (S32 y = 0; y < mHeight; y++)
         for (S32 x = 0; x < 800; x++)
            if (at(x, y) != Black)
               lit.push_back(Point2I(x, y));
      return lit;
   }

   // A texture of the given colours, row by row.
   static TextureRef colourTexture(const char *name, U32 width, U32 height, const std::vector<ColorI> &colours)
   {
      GBitmap *bitmap = new GBitmap(width, height, false, GBitmap::RGBA);
      for (U32 y = 0; y < height; y++)
         for (U32 x = 0; x < width; x++)
            bitmap->setColor(x, y, colours[y * width + x]);
      TextureRef texture(name, bitmap, TextureKind::OneLevelKeep, true);
      // Nearest filtering keeps neighbouring texels from blending, so the tests can compare
      // colours exactly.
      texture.setFilterNearest();
      return texture;
   }

   // Being a member, it is destroyed only after TearDown has shut the platform down.
   XvfbDisplay mXvfb;
   S32 mHeight = 0;
   std::vector<Rgb> mPixels;
};

TEST_F(DrawTest, ALineIsDrawnOnlyInsideTheClip)
{
   dgl::SetClipRect(RectI(10, 10, 40, 40));
   dgl::DrawLineXY(0, 0, 99, 99, ColorI(255, 255, 255));
   readBack();
   const std::vector<Point2I> lit = litPixels();
   ASSERT_FALSE(lit.empty());
   for (const Point2I &p : lit)
   {
      EXPECT_GE(p.x, 10);
      EXPECT_LT(p.x, 50);
      EXPECT_GE(p.y, 10);
      EXPECT_LT(p.y, 50);
      EXPECT_LE(std::abs(p.x - p.y), 1) << p.x << "," << p.y;
   }
   // The diagonal crosses the clip from 10 to 49, which is 40 pixels; the bound leaves room for
   // two at the ends.
   EXPECT_GE(lit.size(), 38u);
   EXPECT_EQ(dgl::GetClipRect().point.x, 10);
}

TEST_F(DrawTest, FilledAndOutlinedRectanglesCoverTheirPixels)
{
   dgl::FillRect(RectI(5, 5, 10, 4), ColorI(255, 0, 0));
   readBack();
   std::vector<Point2I> lit = litPixels();
   ASSERT_EQ(lit.size(), 40u);
   for (const Point2I &p : lit)
   {
      EXPECT_TRUE(p.x >= 5 && p.x < 15 && p.y >= 5 && p.y < 9) << p.x << "," << p.y;
      // The extra parentheses keep the macro from taking the commas in the braces as separators
      // between its arguments.
      EXPECT_TRUE((at(p.x, p.y) == Rgb{255, 0, 0}));
   }

   clear();
   dgl::DrawRect(RectI(20, 20, 6, 5), ColorI(0, 255, 0));
   readBack();
   lit = litPixels();
   // The outline of 6 x 5 has 2 * 6 + 2 * 3 pixels; the line rule may leave
   // out a corner where the loop closes.
   EXPECT_GE(lit.size(), 17u);
   EXPECT_LE(lit.size(), 18u);
   for (const Point2I &p : lit)
      EXPECT_TRUE(p.x == 20 || p.x == 25 || p.y == 20 || p.y == 24) << p.x << "," << p.y;
}

TEST_F(DrawTest, AStretchedBitmapFlipsAndRotates)
{
   const ColorI red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);
   TextureRef texture = colourTexture("quads", 2, 2, {red, green, blue, white});
   const Rgb r = {255, 0, 0}, g = {0, 255, 0}, b = {0, 0, 255}, w = {255, 255, 255};
   struct Case
   {
      U32 flip;
      F32 rotation;
      Rgb topLeft, topRight, bottomLeft, bottomRight;
   };
   // Bit 0 of flip swaps left and right, bit 1 swaps top and bottom, and 3 does both. The last
   // case has a rotation that is not zero yet too small to be seen, so it must give the picture of
   // the first.
   const Case cases[] = {
      {0, 0.0f, r, g, b, w},
      {1, 0.0f, g, r, w, b},
      {2, 0.0f, b, w, r, g},
      {3, 0.0f, w, b, g, r},
      {0, 0.0001f, r, g, b, w},
   };
   for (const Case &c : cases)
   {
      clear();
      dgl::DrawBitmapStretched(texture, RectI(100, 50, 64, 64), c.flip, c.rotation);
      readBack();
      const Rgb expected[4] = {c.topLeft, c.topRight, c.bottomLeft, c.bottomRight};
      for (S32 quadrant = 0; quadrant < 4; quadrant++)
      {
         // Bit 0 of the quadrant picks the column and bit 1 the row: quadrant 2 starts at (100,
         // 82).
         const S32 x0 = 100 + (quadrant & 1) * 32, y0 = 50 + (quadrant >> 1) * 32;
         // Inside each 32 x 32 quadrant, a pixel away from the seams.
         for (S32 y = y0 + 1; y < y0 + 31; y += 5)
            for (S32 x = x0 + 1; x < x0 + 31; x += 5)
               ASSERT_TRUE(at(x, y) == expected[quadrant]) << c.flip << " " << c.rotation << " " << x << "," << y;
      }
      // Only the unrotated cases are held to exact edges: the square covers 100 to 163 and 50 to
      // 113, with the seams between 131 and 132 and between 81 and 82.
      if (c.rotation == 0.0f)
      {
         EXPECT_TRUE(at(100, 50) == c.topLeft);
         EXPECT_TRUE(at(131, 81) == c.topLeft);
         EXPECT_TRUE(at(132, 82) == c.bottomRight);
         EXPECT_TRUE(at(163, 113) == c.bottomRight);
         EXPECT_EQ(litPixels().size(), 64u * 64u);
      }
   }
}

TEST_F(DrawTest, ABitmapAtItsSizeReadsBackItsOwnPixels)
{
   // Each channel is odd, so no pixel is black and litPixels counts them all. The largest values,
   // 199, 237 and 159, fit into a byte.
   std::vector<ColorI> colours;
   for (U32 y = 0; y < 60; y++)
      for (U32 x = 0; x < 100; x++)
         colours.push_back(ColorI(U8(x * 2 + 1), U8(y * 4 + 1), U8((x + y) | 1)));
   TextureRef texture = colourTexture("picture", 100, 60, colours);
   dgl::DrawBitmap(texture, Point2I(30, 40));
   readBack();
   for (U32 y = 0; y < 60; y++)
      for (U32 x = 0; x < 100; x++)
      {
         const ColorI &c = colours[y * 100 + x];
         ASSERT_TRUE((at(S32(30 + x), S32(40 + y)) == Rgb{c.red, c.green, c.blue})) << x << "," << y;
      }
   EXPECT_EQ(litPixels().size(), 6000u);

   // A region, and an empty or null draw that leaves everything as it was.
   clear();
   dgl::DrawBitmapRegion(texture, Point2I(0, 0), RectI(10, 20, 5, 5));
   readBack();
   // The region starts at texel (10, 20), whose colour is 10 * 2 + 1 = 21, 20 * 4 + 1 = 81 and 30
   // | 1 = 31.
   EXPECT_TRUE((at(0, 0) == Rgb{21, 81, 31}));
   EXPECT_EQ(litPixels().size(), 25u);
   clear();
   dgl::DrawBitmapStretched(texture, RectI(0, 0, 0, 10));
   dgl::DrawBitmapStretched(TextureRef(), RectI(0, 0, 10, 10));
   dgl::DrawBitmap(TextureRef(), Point2I(0, 0));
   readBack();
   EXPECT_TRUE(litPixels().empty());
}

TEST_F(DrawTest, TintedTextEqualsItsGlyphCoverage)
{
   ResourceHandle<GFont> font = dejaVu(16);
   ASSERT_TRUE(font);
   // With a pure red tint on black, the red channel alone carries the coverage, and green and blue
   // must stay 0.
   dgl::SetBitmapTint(ColorF(1, 0, 0, 1));
   const Point2I origin(20, 30);
   const S32 advance = dgl::DrawText(font.operator->(), origin, wide("Hi").data(), 2);
   EXPECT_EQ(advance, font->measure("Hi"));
   readBack();

   // The expected picture: each glyph's sheet coverage in its box.
   std::vector<S32> expected(size_t(800) * size_t(mHeight), 0);
   S32 pen = 0;
   for (char c : {'H', 'i'})
   {
      const GFont::Glyph &glyph = font->getCharInfo(UTF16(c));
      const GBitmap *sheet = font->getSheetTexture(U32(glyph.bitmapIndex)).getBitmap();
      ASSERT_NE(sheet, nullptr);
      // The box starts xOrigin to the right of the pen. The same amount is taken off again after
      // the glyph, so each character advances by xIncrement in all.
      pen += glyph.xOrigin;
      for (U32 y = 0; y < glyph.height; y++)
         for (U32 x = 0; x < glyph.width; x++)
         {
            // yOrigin counts upwards from the baseline, so the top row of the box is the baseline
            // less yOrigin.
            const S32 px = origin.x + pen + S32(x), py = origin.y + font->getBaseline() - glyph.yOrigin + S32(y);
            expected[size_t(py) * 800 + size_t(px)] = *sheet->getPixelAddress(glyph.xOffset + x, glyph.yOffset + y);
         }
      pen += glyph.xIncrement - glyph.xOrigin;
   }
   U32 covered = 0;
   for (S32 y = 0; y < mHeight; y++)
      for (S32 x = 0; x < 800; x++)
      {
         const Rgb p = at(x, y);
         const S32 want = expected[size_t(y) * 800 + size_t(x)];
         // Blending may round by one step, hence the tolerance.
         ASSERT_NEAR(p.r, want, 1) << x << "," << y;
         ASSERT_EQ(p.g, 0);
         ASSERT_EQ(p.b, 0);
         covered += want > 0;
      }
   // Guards against a blank sheet, which would match a blank window.
   EXPECT_GT(covered, 20u);
}

TEST_F(DrawTest, ColourCodesChangeTheTint)
{
   ResourceHandle<GFont> font = dejaVu(16);
   ASSERT_TRUE(font);
   ColorI table[10];
   for (U32 i = 0; i < 10; i++)
      table[i] = ColorI(U8(10 + i), U8(20 + i), U8(30 + i));
   const ColorI white(255, 255, 255, 255);
   auto tintIs = [](const ColorI &c) {
      const ColorI t = dgl::GetBitmapTint();
      return t.red == c.red && t.green == c.green && t.blue == c.blue && t.alpha == c.alpha;
   };

   struct Case
   {
      // The literals below are split after some codes because a hex escape takes every hex digit
      // that follows: "\x01b" would be the single character 0x1B.
      const char *text;
      bool withTable;
      U32 maxIndex;
      ColorI after;
   };
   // Code 1 picks entry 0, and 0x0b, 0x0c and 0x0e pick 7, 8 and 9. An entry above maxIndex or a
   // missing table leaves the tint alone. In the seventh case 3 sets entry 2, 0x10 stores it, 1
   // sets entry 0 and 0x11 brings entry 2 back. In the last, 0x0f returns to the tint the text
   // began with.
   const Case cases[] = {
      {"a\x01" "b", true, 9, table[0]},
      {"a\x02" "b", true, 0, white},
      {"a\x01" "b", false, 9, white},
      {"a\x0b" "b", true, 9, table[7]},
      {"a\x0c" "b", true, 9, table[8]},
      {"a\x0e" "b", true, 9, table[9]},
      {"\x03\x10\x01\x11", true, 9, table[2]},
      {"\x03\x0f", true, 9, white},
   };
   for (const Case &c : cases)
   {
      // The tint a code sets outlasts DrawText, which is what tintIs reads, so each case has to
      // start from white again.
      dgl::SetBitmapTint(ColorF(1, 1, 1, 1));
      dgl::DrawText(font.operator->(), Point2I(0, 0), wide(c.text).data(), U32(strlen(c.text)),
                    c.withTable ? table : nullptr, c.maxIndex);
      // Adding 0 turns the char into an int, so a failure prints the code's number instead of a
      // control character.
      EXPECT_TRUE(tintIs(c.after)) << c.text[1] + 0;
   }

   // The second letter is drawn in entry 0.
   clear();
   dgl::SetBitmapTint(ColorF(1, 1, 1, 1));
   table[0] = ColorI(0, 255, 0);
   const S32 firstWidth = font->measure("H");
   dgl::DrawText(font.operator->(), Point2I(10, 10), wide("H\x01H").data(), 3, table, 9);
   readBack();
   bool sawWhite = false, sawGreen = false;
   EXPECT_FALSE(litPixels().empty());
   for (const Point2I &p : litPixels())
   {
      const Rgb c = at(p.x, p.y);
      // The code between the letters has no width, so the second one begins right after the first.
      // The 200 bounds pass over the dim pixels at the letters' edges.
      if (p.x < 10 + firstWidth)
         sawWhite |= c.r > 200 && c.g == c.r && c.b == c.r;
      else
         sawGreen |= c.r == 0 && c.g > 200 && c.b == 0;
   }
   EXPECT_TRUE(sawWhite);
   EXPECT_TRUE(sawGreen);
}

TEST_F(DrawTest, TextAdvancesTabsCountsAndBatches)
{
   ResourceHandle<GFont> font = dejaVu(16);
   ASSERT_TRUE(font);
   GFont *f = font.operator->();
   // A count of 0 gives back the start x itself, whereas the longer draws return the width drawn:
   // "Hi" at x = 20 gave just its measure.
   EXPECT_EQ(dgl::DrawText(f, Point2I(37, 5), wide("abc").data(), 0), 37);
   const S32 space = f->getCharInfo(' ').xIncrement;
   // A tab is worth three spaces wherever it stands; it does not move to a tab stop.
   EXPECT_EQ(dgl::DrawText(f, Point2I(0, 0), wide("a\tb").data(), 3), f->measure("a") + 3 * space + f->measure("b"));
   EXPECT_EQ(dgl::DrawText(f, Point2I(0, 0), wide("abcd").data(), 2), f->measure("ab"));

   // Codes 8, 10 and 13 are glyphs like any other.
   FakePlatformFont *fake = new FakePlatformFont(3, f->getHeight(), 5);
   f->setPlatformFont(fake);
   const UTF16 controls[] = {8, 10, 13, 0};
   // Each of the three codes advances by the 5 given to the fake font, so none was skipped or
   // treated as a line break.
   EXPECT_EQ(dgl::DrawText(f, Point2I(0, 0), controls, 3), 15);

   // 1000 characters of one sheet are one batch; a text longer than a
   // batch is drawn in several, never past the scratch arena.
   std::vector<UTF16> many(1001, UTF16('a'));
   many[1000] = 0;
   // The counter is a running total, so only the difference across a draw means anything.
   U32 before = dgl::GetTextBatchCount();
   dgl::DrawText(f, Point2I(0, 0), many.data(), 1000);
   EXPECT_EQ(dgl::GetTextBatchCount() - before, 1u);
   std::vector<UTF16> huge(200001, UTF16('a'));
   huge[200000] = 0;
   before = dgl::GetTextBatchCount();
   const U32 fill = ScratchArena::getFillLevel();
   EXPECT_EQ(dgl::DrawText(f, Point2I(0, 0), huge.data(), 200000), f->measure("a") * 200000);
   EXPECT_GT(dgl::GetTextBatchCount() - before, 1u);
   // The arena must be back at its earlier level, so each batch returns what it borrowed.
   EXPECT_EQ(ScratchArena::getFillLevel(), fill);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawTest, TintViewportAndProjectionScales)
{
   dgl::SetBitmapTint(ColorF(2, -1, 0.5f, 1));
   const ColorI tint = dgl::GetBitmapTint();
   EXPECT_EQ(tint.red, 255);
   EXPECT_EQ(tint.green, 0);
   // 0.5 * 255 = 127.5 is rounded up, while 2 and -1 are held to the ends of the range.
   EXPECT_EQ(tint.blue, 128);
   EXPECT_EQ(tint.alpha, 255);
   dgl::ClearBitmapTint();
   EXPECT_EQ(dgl::GetBitmapTint().green, 255);

   dgl::SetViewport(RectI(0, 0, 1280, 600));
   // The scale is the width over 640: 1280 / 640 = 2, with the height playing no part.
   EXPECT_FLOAT_EQ(dgl::GetViewportScale(), 2.0f);
   dgl::SetViewport(RectI(0, 0, 800, 600));
   dgl::SetFrustum(-0.5, 0.5, -0.375, 0.375, 0.1, 100.0, false);
   // At distance 10 the radius 1 shrinks by 0.1 / 10 to 0.01 on the near plane, which is 1 wide
   // over 800 pixels: 8. This needs the viewport set back to 800 first.
   EXPECT_FLOAT_EQ(dgl::RadiusToPixels(10, 1), 8.0f);
   EXPECT_FALSE(dgl::IsOrtho());
   dgl::SetFrustum(-2, 2, -1.5, 1.5, 0.1, 100.0, true);
   // Without perspective the distance drops out: 800 pixels over a width of 4 make 200 for each
   // unit.
   EXPECT_FLOAT_EQ(dgl::RadiusToPixels(1, 1), 200.0f);
   EXPECT_TRUE(dgl::IsOrtho());

   // A matrix goes to GL and comes back unchanged.
   MatrixF m;
   // Both values sit off the diagonal, so a transpose on only one of the two ways would move them
   // and show.
   m(0, 3) = 5.0f;
   m(1, 2) = 0.25f;
   dgl::LoadMatrix(m);
   MatrixF back;
   dgl::GetModelviewMatrix(back);
   for (S32 i = 0; i < 16; i++)
      EXPECT_FLOAT_EQ(back.m[i], m.m[i]) << i;
   dgl::ResetGLState();
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DrawTest, AnExportedStripImportedWithPaddingDrawsTheSamePixels)
{
   ResourceHandle<GFont> font = dejaVu(16);
   ASSERT_TRUE(font);
   const char *text = "Quick jgy";
   font->measure(text);
   auto draw = [&]() {
      // Both runs start from the same cleared window and tint, so any difference comes from the
      // font's sheets.
      clear();
      dgl::ClearBitmapTint();
      dgl::DrawString(font.operator->(), Point2I(15, 40), text);
      return readBack();
   };
   const std::vector<Rgb> before = draw();
   // Both calls get the same numbers, since the import has to read the strip by the layout the
   // export gave it.
   ASSERT_TRUE(font->exportStrip("strips/quick.png", 2, 0));
   ASSERT_TRUE(font->importStrip("strips/quick.png", 2, 0));
   const std::vector<Rgb> after = draw();
   U32 lit = 0;
   for (size_t i = 0; i < before.size(); i++)
   {
      ASSERT_NEAR(before[i].r, after[i].r, 1) << i % 800 << "," << i / 800;
      lit += before[i] != Black;
   }
   // Two blank pictures would match as well, so some pixels must be lit.
   EXPECT_GT(lit, 50u);

   // A glyph made after the import goes to a fresh sheet.
   const U32 sheets = font->getSheetCount();
   const GFont::Glyph &fresh = font->getCharInfo('Z');
   EXPECT_EQ(U32(fresh.bitmapIndex), sheets);
   EXPECT_EQ(fresh.xOffset, 0u);
   EXPECT_EQ(fresh.yOffset, 0u);
}
