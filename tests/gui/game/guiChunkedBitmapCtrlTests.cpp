// The bitmap display controls drawn for real: a chunked bitmap stretched and
// tiled (read back at its chunk seams and edges), a palettized one, the
// plain control of a failed load, loading while asleep or from a variable;
// the splash control's fade on a test clock.
#include "gui/guiRenderTestSupport.h"

#include "dgl/gPalette.h"
#include "gui/game/guiAviBitmapCtrl.h"
#include "gui/game/guiChunkedBitmapCtrl.h"
#include "gui/game/guiFadeinBitmapCtrl.h"

#include <string>

namespace
{
   // A colour per 256 x 256 block of a 640 x 480 bitmap.
   const ColorI BlockColours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                   {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
   // The result has the layout 0xRRGGBB, the same as the pixels at() reads back, and alpha is
   // dropped. (200, 100, 0) gives 0xC86400.
   U32 rgb(const ColorI &c) { return U32(c.red) << 16 | U32(c.green) << 8 | U32(c.blue); }

   // Shared by the test body and testClock(). A test sets it before waking the control and again
   // before drawing, so elapsed time is exact and no real time passes.
   U32 gClock = 0;
   U32 testClock() { return gClock; }

   class ChunkedBitmapTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) { opaque = true; fillColor = \"40 40 40 255\"; };"
              "new GuiControlProfile(ClearProfile) { opaque = false; };"
              "new GuiControl(ChunkRoot) { Profile = \"ClearProfile\"; Extent = \"" + std::to_string(mWidth) +
              " " + std::to_string(mHeight) + "\"; };");
         root = find<GuiControl>("ChunkRoot");
         // The index runs along the columns first, then down: pixel (600, 300) gives 2 + 3 * 1 =
         // block 5. The right column is just 128 pixels wide and the lower row 224 high, so partly
         // filled chunks are covered too.
         putBitmap("art/blocks.png", 640, 480, [](U32 x, U32 y) { return BlockColours[x / 256 + 3 * (y / 256)]; });
      }

      void TearDown() override
      {
         // The clock is set through a static call and would outlast this fixture, so it is put
         // back here even for tests that did not change it.
         GuiFadeinBitmapCtrl::setClock(nullptr);
         GuiRenderTest::TearDown();
      }

      // The fields are pasted into the script as they are, so each one needs its own semicolon.
      // The object is found again by its name, and ChunkRoot holds it as a child.
      template <class T>
      T *add(const char *className, const std::string &name, const std::string &fields)
      {
         eval("ChunkRoot.add(new " + std::string(className) + "(" + name + ") { " + fields + " });");
         return find<T>(name.c_str());
      }

      GuiControl *root = nullptr;
   };
}

TEST_F(ChunkedBitmapTest, StretchedChunksMeetWithoutGapsAndEndOnTheEdges)
{
   const struct
   {
      const char *position, *extent;
      // The second case scales 256 and 512 to 409.6 and 819.2, and the seam falls on the
      // rounded-down pixel. On screen that makes columns start at 185 and 595 and row 1 at 241.
      S32 seamX[2], seamY;   // first pixel of columns 1 and 2 and of row 1
   } cases[] = {
      // 1.25 times: the 256 seams at 320 and 640.
      {"0 0", "800 600", {320, 640}, 320},
      // 1.6 times (1024 x 768), shifted so that its right and bottom edges
      // are the window's: seams at 409 and 819 from the control's left.
      {"-224 -168", "1024 768", {-224 + 409, -224 + 819}, -168 + 409},
   };
   GuiChunkedBitmapCtrl *ctrl = add<GuiChunkedBitmapCtrl>("GuiChunkedBitmapCtrl", "Blocks", "bitmap = \"art/blocks\";");
   root->awaken();
   ASSERT_FALSE(ctrl->getTexture().isNull());
   // Counts round up: 640 / 256 is 2.5, giving 3 columns, and 480 / 256 is 1.875, giving 2 rows.
   EXPECT_EQ(ctrl->getTexture().getColumns(), 3u);
   EXPECT_EQ(ctrl->getTexture().getRows(), 2u);
   for (const auto &c : cases)
   {
      // The control stays awake while it is moved and resized, so both cases draw the texture
      // loaded above.
      eval(std::string("Blocks.position = \"") + c.position + "\"; Blocks.extent = \"" + c.extent + "\";");
      frame(root);
      const S32 top = 10, bottom = mHeight - 1;
      // The pixels on both sides of a seam are read. A gap would show the background here, and an
      // overlap or a wrong rounding the neighbour's colour.
      EXPECT_EQ(at(c.seamX[0] - 1, top), rgb(BlockColours[0])) << c.extent;
      EXPECT_EQ(at(c.seamX[0], top), rgb(BlockColours[1])) << c.extent;
      EXPECT_EQ(at(c.seamX[1] - 1, top), rgb(BlockColours[1])) << c.extent;
      EXPECT_EQ(at(c.seamX[1], top), rgb(BlockColours[2])) << c.extent;
      // Five pixels right of the first seam is inside column 1, so crossing the row seam goes from
      // block 1 to block 1 + 3 = 4.
      EXPECT_EQ(at(c.seamX[0] + 5, c.seamY - 1), rgb(BlockColours[1])) << c.extent;
      EXPECT_EQ(at(c.seamX[0] + 5, c.seamY), rgb(BlockColours[4])) << c.extent;
      // The last column and row reach the window's right and bottom edges.
      EXPECT_EQ(at(mWidth - 1, bottom), rgb(BlockColours[5])) << c.extent;
      EXPECT_EQ(at(mWidth - 1, top), rgb(BlockColours[2])) << c.extent;
   }
}

TEST_F(ChunkedBitmapTest, TiledCopiesStartAtTheControlAndAreCutByIt)
{
   // 300 x 200: blue along its left side, red along its top, green elsewhere.
   putBitmap("art/tile.png", 300, 200, [](U32 x, U32 y) {
      return x < 4 ? ColorI(0, 0, 255, 255) : y < 4 ? ColorI(255, 0, 0, 255) : ColorI(0, 255, 0, 255);
   });
   // Copies start at x 100, 400 and 700 and at y 50, 250 and 450. The control ends at 800 and 550,
   // so the last copy in both directions is cut to 100 pixels.
   add<GuiChunkedBitmapCtrl>("GuiChunkedBitmapCtrl", "Tiled",
                             "position = \"100 50\"; extent = \"700 500\"; tile = true; bitmap = \"art/tile\";");
   root->awaken();
   frame(root);
   for (S32 left : {100, 400, 700})
   {
      EXPECT_EQ(at(left + 1, 150), 0x0000FFu) << "copy at x " << left;
      // Left of the first copy lies the undrawn root. Left of the others lies the green right end
      // of the copy before.
      EXPECT_EQ(at(left - 1, 150), left == 100 ? 0u : 0x00FF00u) << "before x " << left;
   }
   for (S32 top : {50, 250, 450})
      EXPECT_EQ(at(200, top + 1), 0xFF0000u) << "copy at y " << top;
   EXPECT_EQ(at(799, 549), 0x00FF00u) << "the third row's third copy, cut at the control";
   EXPECT_EQ(at(300, 550), 0u) << "nothing below the control";
   EXPECT_EQ(at(99, 100), 0u) << "nothing left of it";
}

TEST_F(ChunkedBitmapTest, APalettizedBitmapIsDrawnInItsPaletteColours)
{
   // The width of 300 passes the 256 seam and the index changes exactly there, so the two chunks
   // show different palette entries.
   GBitmap *indexed = new GBitmap(300, 20, false, GBitmap::Palettized);
   for (U32 y = 0; y < 20; y++)
      for (U32 x = 0; x < 300; x++)
         *indexed->getPixelAddress(x, y) = x < 256 ? 1 : 2;
   GPalette *palette = new GPalette;
   palette->getColor(1) = ColorI(200, 100, 0, 255);
   palette->getColor(2) = ColorI(0, 100, 200, 255);
   indexed->setPalette(palette);
   ChunkedTextureRef texture(TextureManager::registerChunkedTexture(nullptr, indexed, false));
   // This control has no bitmap and is not woken. It just lends its renderRegion(), which is given
   // the texture directly and runs inside frame() so that there is a frame to draw into.
   GuiChunkedBitmapCtrl *ctrl = add<GuiChunkedBitmapCtrl>("GuiChunkedBitmapCtrl", "Indexed", "");
   frame([&] { ctrl->renderRegion(texture, Point2I(10, 10), Point2I(300, 20)); });
   EXPECT_EQ(at(100, 20), 0xC86400u);
   // x 290 is column 280 of the bitmap, in the second chunk, where the index is 2.
   EXPECT_EQ(at(290, 20), 0x0064C8u);
}

TEST_F(ChunkedBitmapTest, AFailedLoadDrawsAPlainControl)
{
   GuiChunkedBitmapCtrl *ctrl = add<GuiChunkedBitmapCtrl>("GuiChunkedBitmapCtrl", "Missing",
                                                          "position = \"50 50\"; extent = \"100 100\";"
                                                          " bitmap = \"art/nothing\";");
   root->awaken();
   // A missing file leaves the texture null but must not make the wake fail, or the control would
   // not be drawn at all.
   EXPECT_TRUE(ctrl->getTexture().isNull());
   EXPECT_TRUE(ctrl->isAwake());
   frame(root);
   EXPECT_EQ(at(100, 100), 0x282828u) << "the profile's fill";
   EXPECT_EQ(at(160, 100), 0u);
}

TEST_F(ChunkedBitmapTest, SetBitmapWhileAsleepOnlyStoresThePath)
{
   GuiChunkedBitmapCtrl *ctrl = add<GuiChunkedBitmapCtrl>("GuiChunkedBitmapCtrl", "Later", "");
   eval("Later.setBitmap(\"art/blocks\");");
   EXPECT_STREQ(ctrl->getBitmapName(), "art/blocks");
   EXPECT_TRUE(ctrl->getTexture().isNull());
   // The list of chunked textures is empty, which shows that nothing was loaded, not merely that
   // the control holds no reference.
   EXPECT_EQ(TextureManager::firstChunkedTexture(), nullptr);
   root->awaken();
   ASSERT_FALSE(ctrl->getTexture().isNull());
   // Awake, a new path is loaded at once; sleeping frees the record.
   putBitmap("art/small.png", 16, 16, [](U32, U32) { return ColorI(9, 9, 9, 255); });
   eval("Later.setBitmap(\"art/small\");");
   EXPECT_EQ(ctrl->getTexture().getWidth(), 16u);
   // A head without a successor means exactly one record is left, the new one.
   EXPECT_EQ(TextureManager::firstChunkedTexture()->next, nullptr) << "the old record went";
   root->sleep();
   EXPECT_EQ(TextureManager::firstChunkedTexture(), nullptr);
}

TEST_F(ChunkedBitmapTest, UseVariableTakesThePathFromTheControlsVariable)
{
   eval("$backdrop = \"art/blocks\";");
   // The bitmap field names a file that was not made, so a width of 640 can come only from the
   // variable's path.
   GuiChunkedBitmapCtrl *ctrl = add<GuiChunkedBitmapCtrl>(
      "GuiChunkedBitmapCtrl", "Variable", "useVariable = true; Variable = \"$backdrop\"; bitmap = \"art/none\";");
   GuiChunkedBitmapCtrl *unnamed = add<GuiChunkedBitmapCtrl>("GuiChunkedBitmapCtrl", "NoVariable", "useVariable = true;");
   root->awaken();
   EXPECT_EQ(ctrl->getTexture().getWidth(), 640u);
   EXPECT_TRUE(unnamed->getTexture().isNull());
}

TEST_F(ChunkedBitmapTest, TheFadeEmergesFromBlackWaitsAndSinksBack)
{
   // This has to come before the first awaken(), because waking stores the clock's value in
   // wakeTime.
   GuiFadeinBitmapCtrl::setClock(testClock);
   putBitmap("art/white.png", 8, 8, [](U32, U32) { return ColorI(255, 255, 255, 255); });
   const struct
   {
      U32 fadeout;
      U32 time;
      // White art under a black overlay gives 255 minus the overlay's alpha. At 500 of a 1000
      // fade-in the alpha is 127, so the level is 128, and 3500 is the same halfway point of the
      // fadeout. With a fadeout of 0 the picture stays white and is done at 3000.
      int grey;   // the read-back level, -1 for "about 128"
      bool done;
   } cases[] = {
      {1000, 0, 0, false},    {1000, 500, -1, false},  {1000, 1000, 255, false}, {1000, 2999, 255, false},
      {1000, 3500, -1, false}, {1000, 4000, 0, true},  {1000, 90000, 0, true},   {0, 3000, 255, true},
      {0, 10000, 255, true},
   };
   GuiFadeinBitmapCtrl *splash = add<GuiFadeinBitmapCtrl>(
      "GuiFadeinBitmapCtrl", "Splash", "position = \"0 0\"; extent = \"100 100\"; bitmap = \"art/white\";");
   for (const auto &c : cases)
   {
      splash->mFadeoutTime = S32(c.fadeout);
      // A start other than 0 shows that the fade is measured from the wake and not from the
      // clock's own zero.
      gClock = 5000;
      root->awaken();
      EXPECT_EQ(splash->wakeTime, 5000u);
      gClock = 5000 + c.time;
      frame(root);
      const int level = int(at(50, 50) & 0xFF);
      if (c.grey < 0)
         EXPECT_NEAR(level, 128, 3) << c.time;
      else
         EXPECT_NEAR(level, c.grey, 1) << c.fadeout << " at " << c.time;
      EXPECT_EQ(splash->mDone, c.done) << c.fadeout << " at " << c.time;
      // Sleeping lets the next case wake the control anew and take a fresh wakeTime.
      root->sleep();
   }
   // A wake starts the sequence again.
   root->awaken();
   // The last case ended with mDone true and no frame has been drawn since, so the wake itself
   // must have cleared it.
   EXPECT_FALSE(splash->mDone);
}

TEST(FadeinBitmapCtrl, TheOverlayAlphaFollowsTheThreeStages)
{
   const struct
   {
      U32 t, fadein, wait, fadeout;
      // Fractions are cut off: 3999 is 999 / 1000 into the fadeout, 254.7, giving 254. When the
      // three lengths are 0 the sequence is done at once with alpha 0, so the picture stays
      // visible. The huge case is 15 short of the end of its fade-in, so its alpha rounds down to
      // 0 and it is not done.
      U8 alpha;
      bool done;
   } cases[] = {
      {0, 1000, 2000, 1000, 255, false},     {500, 1000, 2000, 1000, 127, false},
      {1000, 1000, 2000, 1000, 0, false},    {3500, 1000, 2000, 1000, 127, false},
      {3999, 1000, 2000, 1000, 254, false},  {4000, 1000, 2000, 1000, 255, true},
      {0, 0, 0, 0, 0, true},                 {5, 0, 10, 0, 0, false},
      // Huge times add up without wrapping.
      {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, false},
   };
   for (const auto &c : cases)
   {
      bool done = false;
      EXPECT_EQ(GuiFadeinBitmapCtrl::overlayAlpha(c.t, c.fadein, c.wait, c.fadeout, done), c.alpha) << c.t;
      EXPECT_EQ(done, c.done) << c.t;
   }
}

TEST_F(ChunkedBitmapTest, TheAviControlKeepsItsDoneField)
{
   GuiAviBitmapCtrl *avi = add<GuiAviBitmapCtrl>("GuiAviBitmapCtrl", "Avi", "");
   ASSERT_NE(avi, nullptr);
   // A new control counts as done before anything was played, and the script field "done" writes
   // the same member.
   EXPECT_TRUE(avi->mDone);
   eval("Avi.done = false;");
   EXPECT_FALSE(avi->mDone);
}
