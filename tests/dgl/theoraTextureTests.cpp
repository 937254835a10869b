// The video texture over Ogg Theora files written by the test: header
// parsing and its errors, YUV to RGB conversion of the picture area, the
// decode thread's pacing against a test clock, stopping, and the clock of
// audio buffers.
#include "textureTestSupport.h"

#include "core/memStream.h"
#include "dgl/magicalTrevor.h"
#include "dgl/theoraTexture.h"
#include "testing/oggVideoWriter.h"

#include <theora/theoradec.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
   // A frame of four quadrants of the picture (frame number in luma of the
   // top left), the coded margin outside the picture magenta-ish.
   struct Quadrant
   {
      // One colour as studio-range samples: luma counts from 16 and chroma is centred on 128, so u
      // = v = 128 is grey.
      unsigned char y, u, v;
   };
   const Quadrant TopLeft = {180, 128, 128}, TopRight = {81, 90, 240}, BottomLeft = {145, 54, 34},
                  BottomRight = {41, 240, 110}, Margin = {106, 202, 222};

   // The margin is painted over the whole coded frame first and the quadrants over it. The halves
   // are whole numbers, so an odd picture size would leave its last column or row in the margin
   // colour. Luma 180 + frame fits a byte up to frame 75 and wraps beyond it.
   void drawQuadrants(const oggVideo::Settings &s, int frame, oggVideo::Planes &p)
   {
      p.fill(0, 0, s.frameWidth, s.frameHeight, Margin.y, Margin.u, Margin.v);
      const int halfW = s.picWidth / 2, halfH = s.picHeight / 2;
      p.fill(s.picX, s.picY, halfW, halfH, (unsigned char)(TopLeft.y + frame), TopLeft.u, TopLeft.v);
      p.fill(s.picX + halfW, s.picY, halfW, halfH, TopRight.y, TopRight.u, TopRight.v);
      p.fill(s.picX, s.picY + halfH, halfW, halfH, BottomLeft.y, BottomLeft.u, BottomLeft.v);
      p.fill(s.picX + halfW, s.picY + halfH, halfW, halfH, BottomRight.y, BottomRight.u, BottomRight.v);
   }

   // The content depends on the settings and frame number alone, so a test can call this again to
   // get the file it has already written.
   std::string quadrantFile(const oggVideo::Settings &s)
   {
      return oggVideo::write(s, [&](int frame, oggVideo::Planes &p) { drawQuadrants(s, frame, p); });
   }

   // The BT.601 colour of a sample, computed apart from the engine's tables.
   ColorI rgbOf(const Quadrant &q, int lumaAdd = 0)
   {
      // For TopRight (81, 90, 240): y = 1.164 x 65 = 75.7, u = -38, v = 112. Red is 75.7 + 178.8 =
      // 254, green comes to -0.5 and blue to -1.0, and both are clamped to 0.
      const double y = 1.164 * (q.y + lumaAdd - 16), u = q.u - 128, v = q.v - 128;
      auto c = [](double x) { return U8(std::lround(std::min(255.0, std::max(0.0, x)))); };
      return ColorI(c(y + 1.596 * v), c(y - 0.391 * u - 0.813 * v), c(y + 2.018 * u));
   }

   // Frame `wanted` of a file decoded by libtheora alone: the picture area's
   // Y, U, V samples of each pixel.
   struct Reference
   {
      // Row by row over the picture, width x height entries in each plane. Chroma samples are
      // repeated for the pixels that share them, so one index serves all three. The size stays 0
      // when the wanted frame is not reached, which the callers check before indexing.
      int width = 0, height = 0;
      std::vector<unsigned char> y, u, v;
   };

   // Pages are taken out of the file, packets out of the Theora pages, and the packets go through
   // the three headers into the decoder. The whole file is handed over in one write, so the page
   // loop never has to ask for more data.
   Reference referenceFrame(const std::string &file, int wanted)
   {
      Reference out;
      ogg_sync_state sync;
      ogg_sync_init(&sync);
      char *buffer = ogg_sync_buffer(&sync, long(file.size()));
      std::memcpy(buffer, file.data(), file.size());
      ogg_sync_wrote(&sync, long(file.size()));
      th_info info;
      th_comment comment;
      th_setup_info *setup = nullptr;
      th_info_init(&info);
      th_comment_init(&comment);
      th_dec_ctx *decoder = nullptr;
      ogg_stream_state stream;
      // The number must match the serial of the Theora stream, as a stream state refuses pages of
      // another one. Pages of the Vorbis stream are skipped below for the same reason.
      ogg_stream_init(&stream, 0x1234);
      ogg_page page;
      ogg_packet packet;
      int frame = 0;
      while (ogg_sync_pageout(&sync, &page) > 0 && frame <= wanted)
      {
         if (ogg_page_serialno(&page) != 0x1234)
            continue;
         ogg_stream_pagein(&stream, &page);
         while (ogg_stream_packetout(&stream, &packet) > 0 && frame <= wanted)
         {
            if (!decoder)
            {
               // A positive result means a header was consumed. The first video packet gives 0 and
               // is not consumed, so once the decoder exists that same packet falls through to be
               // decoded as frame 0.
               if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                  continue;
               decoder = th_decode_alloc(&info, setup);
            }
            // Frames before the wanted one are decoded too, because a later frame may be coded as
            // a difference from them.
            th_decode_packetin(decoder, &packet, nullptr);
            // The count goes up after the comparison, so once the wanted frame has been copied,
            // frame is wanted + 1 and both loops end.
            if (frame++ != wanted)
               continue;
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            out.width = int(info.pic_width);
            out.height = int(info.pic_height);
            for (int row = 0; row < out.height; row++)
               for (int column = 0; column < out.width; column++)
               {
                  // The picture offset is added before halving for chroma, which matters when it
                  // is odd: with pic_x = 3, columns 0 and 1 are coded columns 3 and 4 and use
                  // chroma samples 1 and 2, not one shared sample. Rows are stepped by stride
                  // because a plane's rows may be longer than the frame.
                  const int fy = row + int(info.pic_y), fx = column + int(info.pic_x);
                  out.y.push_back(planes[0].data[fy * planes[0].stride + fx]);
                  out.u.push_back(planes[1].data[(fy / 2) * planes[1].stride + fx / 2]);
                  out.v.push_back(planes[2].data[(fy / 2) * planes[2].stride + fx / 2]);
               }
         }
      }
      // A file that ends within its headers leaves no decoder to free.
      if (decoder)
         th_decode_free(decoder);
      th_setup_free(setup);
      th_comment_clear(&comment);
      th_info_clear(&info);
      ogg_stream_clear(&stream);
      ogg_sync_clear(&sync);
      return out;
   }

   // The tables' colour of one sample triple, one pixel at a time: what
   // every converted pixel must equal, whichever path made it.
   ColorI tableColour(U8 y, U8 u, U8 v)
   {
      const TheoraTexture::YuvTables &t = TheoraTexture::yuvTables();
      // The table starts 384 entries below zero so that negative sums can index it directly. The
      // sums stay within it: the lowest is -19 - 258 = -277 and the highest 278 + 256 = 534,
      // against a range of -384 to 639.
      const U8 *clamp = t.clamp + 384;
      const S32 luma = t.y[y];
      return ColorI(clamp[luma + t.rV[v]], clamp[luma - (t.gU[u] + t.gV[v])], clamp[luma + t.bU[u]], 255);
   }

   // Samples that wander over the whole range, repeatable.
   struct Noise
   {
      // A linear congruential generator: the product wraps in 32 bits by design, and the same
      // starting state gives the same samples. The top byte is used because the low bits of such a
      // generator repeat after short periods.
      U32 state;
      U8 next()
      {
         state = state * 1664525u + 1013904223u;
         return U8(state >> 24);
      }
   };

   // Polls about every 2 ms, 5000 times for the default limit, and returns false if the condition
   // does not come true. The check after the loop counts a change that happens during the last
   // sleep. The condition is called many times, so it should have no side effects.
   template <typename Condition> bool waitFor(Condition condition, int milliseconds = 10000)
   {
      for (int i = 0; i < milliseconds / 2; i++)
      {
         if (condition())
            return true;
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return condition();
   }
}

// Uses the managers from the base fixture without opening a window, so the tests judge frames by
// their bitmaps rather than by pixels read from GL.
class TheoraTextureTest : public TextureFilesTest
{
protected:
   void putVideo(const std::string &path, const oggVideo::Settings &s) { put(path, bytes(quadrantFile(s))); }
   static bitmapTest::Bytes bytes(const std::string &text) { return bitmapTest::Bytes(text.begin(), text.end()); }
};

TEST(TheoraYuvTables, EntriesFollowTheIntegerFormulas)
{
   const TheoraTexture::YuvTables &t = TheoraTexture::yuvTables();
   struct Case
   {
      // Worked for y at 0: 298 x -16 = -4768, and the shift by 8 takes -18.625 down to -19, where
      // a division would give -18. At 128, 298 x 112 = 33376 gives 130.
      int i, rV, gV, gU, bU, y;
   };
   // (coefficient x (i - 128) + 128) >> 8 and (298 x (i - 16)) >> 8, with
   // arithmetic shifts of negative values.
   const Case cases[] = {
      {0, -204, -104, -50, -258, -19}, {16, -179, -91, -44, -226, 0}, {128, 0, 0, 0, 0, 130},
      {235, 171, 87, 42, 216, 254},    {255, 203, 103, 50, 256, 278},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(t.rV[c.i], c.rV) << c.i;
      EXPECT_EQ(t.gV[c.i], c.gV) << c.i;
      EXPECT_EQ(t.gU[c.i], c.gU) << c.i;
      EXPECT_EQ(t.bU[c.i], c.bU) << c.i;
      EXPECT_EQ(t.y[c.i], c.y) << c.i;
   }
   // Checks both ends of the table and both ends of the part that passes values through unchanged,
   // 0 to 255.
   const U8 *clamp = t.clamp + 384;
   EXPECT_EQ(clamp[-384], 0);
   EXPECT_EQ(clamp[0], 0);
   EXPECT_EQ(clamp[1], 1);
   EXPECT_EQ(clamp[255], 255);
   EXPECT_EQ(clamp[639], 255);
}

TEST(TheoraConvertRow, EveryLumaAndChromaPairingGivesTheTablesColour)
{
   // Rows of 256 pairs: one chroma plane runs 0 to 255 along the row, the
   // other holds one value, and every pair holds the same two luma values;
   // the rows cover every luma with every value of the running plane.
   const U8 heldValues[] = {0, 1, 16, 127, 128, 240, 255};
   // One chroma sample serves two pixels, so 256 of them go with 512 luma samples, and the output
   // takes four bytes a pixel.
   std::vector<U8> luma(512), running(256), held(256), out(512 * 4);
   for (int i = 0; i < 256; i++)
      running[size_t(i)] = U8(i);
   // Mismatches are counted and checked once. There are 2 x 7 x 128 x 512 = 917,504 pixels, and a
   // check on each could bury the log in messages.
   int wrong = 0;
   for (bool cbRuns : {true, false})
      for (U8 heldValue : heldValues)
      {
         std::fill(held.begin(), held.end(), heldValue);
         // The roles swap between the two outer passes, so both chroma tables are run through
         // their full range.
         const std::vector<U8> &cb = cbRuns ? running : held, &cr = cbRuns ? held : running;
         for (int lumaPair = 0; lumaPair < 128; lumaPair++)
         {
            // The pair is 2n and 2n + 1, so 128 rows cover luma 0 to 255.
            for (int i = 0; i < 512; i++)
               luma[size_t(i)] = U8(2 * lumaPair + (i & 1));
            TheoraTexture::convertRow(luma.data(), cb.data(), cr.data(), 0, 512, 255, out.data());
            for (int i = 0; i < 512; i++)
            {
               const ColorI want = tableColour(luma[size_t(i)], cb[size_t(i / 2)], cr[size_t(i / 2)]);
               const U8 *got = &out[size_t(i) * 4];
               if (got[0] != want.red || got[1] != want.green || got[2] != want.blue || got[3] != 255)
                  wrong++;
            }
         }
      }
   EXPECT_EQ(wrong, 0);
}

TEST(TheoraConvertRow, OddStartsAndEndsAndShortChromaRowsTakeTheNearestSample)
{
   struct Case
   {
      // The first pixel column, the number of pixels, and the index of the last chroma sample that
      // may be read.
      U32 first, count, chromaLast;
   };
   // Whole blocks, a part block, odd first and last pixels, a single pixel,
   // nothing, and chroma rows shorter than the pixels (the last sample
   // serves the rest).
   const Case cases[] = {{0, 64, 63}, {0, 96, 63}, {1, 95, 63}, {3, 40, 63}, {0, 45, 63}, {2, 70, 63},
                         {5, 1, 63}, {0, 0, 63},   {0, 128, 20}, {7, 100, 40}, {1, 126, 0}};
   Noise noise = {7};
   std::vector<U8> luma(128), cb(64), cr(64);
   for (U8 &sample : luma)
      sample = noise.next();
   for (size_t i = 0; i < 64; i++)
   {
      cb[i] = noise.next();
      cr[i] = noise.next();
   }
   for (const Case &c : cases)
   {
      // Eight spare bytes, two pixels' worth, hold a fill value that shows a write past the end.
      // With a count of 0 they are the whole buffer.
      std::vector<U8> out(size_t(c.count) * 4 + 8, 0xa5);
      // The input pointers stay at the start of the row and first selects the column, while the
      // output begins with the first converted pixel.
      TheoraTexture::convertRow(luma.data(), cb.data(), cr.data(), c.first, c.count, c.chromaLast, out.data());
      int wrong = 0;
      for (U32 i = 0; i < c.count; i++)
      {
         // For {7, 100, 40}, column 7 uses sample 3 and column 81 sample 40; column 106 would need
         // sample 53 and is held at 40. For {1, 126, 0}, all pixels use sample 0.
         const U32 column = c.first + i, chroma = std::min(column / 2, c.chromaLast);
         const ColorI want = tableColour(luma[column], cb[chroma], cr[chroma]);
         const U8 *got = &out[size_t(i) * 4];
         if (got[0] != want.red || got[1] != want.green || got[2] != want.blue || got[3] != 255)
            wrong++;
      }
      EXPECT_EQ(wrong, 0) << c.first << "+" << c.count;
      for (size_t i = size_t(c.count) * 4; i < out.size(); i++)
         EXPECT_EQ(out[i], 0xa5) << c.first << "+" << c.count << ": written past the row at " << i;
   }
}

TEST(MagicalTrevorClock, AdvancingSumsTheBufferAndEveryOlderOne)
{
   MagicalTrevor clock;
   clock.postBuffer(1, 0.25);
   clock.postBuffer(2, 0.5);
   clock.postBuffer(3, 1.0);
   // Buffer 2 was posted after buffer 1, so reaching it means both have been played: 0.25 + 0.5 =
   // 0.75. Their records are dropped, which leaves the one for buffer 3.
   EXPECT_DOUBLE_EQ(clock.advancetime(2), 0.75);
   EXPECT_DOUBLE_EQ(clock.advancetime(2), 0.0);   // still the same buffer
   EXPECT_EQ(clock.getRecordCount(), 1u);
   EXPECT_DOUBLE_EQ(clock.advancetime(3), 1.0);
   EXPECT_EQ(clock.getRecordCount(), 0u);
}

TEST(MagicalTrevorClock, AReusedIdTakesItsOldestRecordAndUnknownIdsWarn)
{
   PrintCapture console;
   MagicalTrevor clock;
   clock.postBuffer(7, 0.1);
   clock.postBuffer(8, 0.2);
   clock.postBuffer(7, 0.4);   // buffer 7 queued again after reuse
   // The search starts at the oldest record, so this finds 0.1. Starting from the newest would
   // return the sum of all three, 0.7.
   EXPECT_DOUBLE_EQ(clock.advancetime(7), 0.1);
   EXPECT_DOUBLE_EQ(clock.advancetime(8), 0.2);
   // Buffer 7 counts as new again because buffer 8 came in between; asking twice in a row gives 0,
   // as the test above shows.
   EXPECT_DOUBLE_EQ(clock.advancetime(7), 0.4);
   EXPECT_DOUBLE_EQ(clock.advancetime(9), 0.0);
   EXPECT_TRUE(console.has("MagicalTrevor::advancetime - no last occurrence for buffer 9 found!"));
   // Posted so that reset has a record to drop. If it survived, the last advance would return 0.6
   // instead of 0.3.
   clock.postBuffer(9, 0.3);
   clock.reset();
   EXPECT_EQ(clock.getRecordCount(), 0u);
   clock.postBuffer(9, 0.3);
   EXPECT_DOUBLE_EQ(clock.advancetime(9), 0.3);   // reset forgot the last id
}

TEST_F(TheoraTextureTest, MissingAndNonTheoraFilesAreRefused)
{
   TheoraTexture video;
   // The tests below show what the flags do: the second starts playback, and the third keeps the
   // present texture where it still fits. With the second false no thread runs, and the test pulls
   // frames itself with decodeFrames.
   EXPECT_FALSE(video.setFile("video/none.ogv", false, false));
   EXPECT_TRUE(mConsole.hasError("TheoraTexture::setFile - Theora file 'video/none.ogv' not found."));

   // One file has no bytes at all and the other has plenty but no Ogg page, and both must end in
   // the same two errors.
   put("video/empty.ogv", {});
   put("video/text.ogv", bytes(std::string(5000, 'x')));
   for (const char *name : {"video/empty.ogv", "video/text.ogv"})
   {
      // Cleared so that errors from the previous file cannot satisfy the checks for this one.
      mConsole.lines.clear();
      EXPECT_FALSE(video.setFile(name, false, false)) << name;
      EXPECT_TRUE(mConsole.hasError("TheoraTexture::parseHeaders - No theora stream headers found.")) << name;
      EXPECT_TRUE(mConsole.hasError("TheoraTexture::setFile - Failed to parse Ogg headers")) << name;
      EXPECT_FALSE(video.isReady());
   }
}

TEST_F(TheoraTextureTest, ThePictureAreaIsConvertedUprightAndFillsTheBitmap)
{
   oggVideo::Settings s;
   // The 60 x 40 picture at (2, 4) leaves a margin of 2 columns on the left and right and 4 rows
   // above and below. A conversion that ignored the offset would bring margin colour into the
   // picture.
   s.frameWidth = 64;
   s.frameHeight = 48;
   s.picWidth = 60;
   s.picHeight = 40;
   s.picX = 2;
   s.picY = 4;
   s.frames = 3;
   putVideo("video/offset.ogv", s);

   TheoraTexture video;
   ASSERT_TRUE(video.setFile("video/offset.ogv", false, false));
   EXPECT_TRUE(mConsole.has("TheoraTexture - Loading file 'video/offset.ogv'"));
   EXPECT_TRUE(mConsole.has("   Ogg logical stream 1234 is Theora 64x48 10.00 fps video"));
   EXPECT_TRUE(mConsole.has("      - Frame content is 60x40 with offset (2,4)."));
   ASSERT_TRUE(video.isReady());
   EXPECT_FALSE(video.hasAudio());
   ASSERT_FALSE(video.getTexture().isNull());
   EXPECT_EQ(video.getTexture().getWidth(), 60u);
   EXPECT_EQ(video.getTexture().getHeight(), 40u);

   // Stops at frame 1, the second one. That is why the reference below is frame 1 and the top left
   // quadrant is expected with 1 added to its luma.
   ASSERT_EQ(video.decodeFrames(2), 2u);
   // Nothing shows until the main thread takes the frame.
   const GBitmap *before = video.getBitmap();
   ColorI black;
   before->getColor(0, 0, black);
   EXPECT_EQ(black.red + black.green + black.blue, 0);
   video.refreshTexture();
   const GBitmap &frame = *video.getBitmap();
   // The texture entry must hold the bitmap that getBitmap returns, or an upload would send a
   // different frame.
   EXPECT_EQ(video.getTexture().getEntry()->bitmap, &frame);
   // Every pixel is the BT.601 colour of libtheora's own decoded samples of
   // the picture area.
   const Reference reference = referenceFrame(quadrantFile(s), 1);
   // The sizes are checked first because the loop indexes 60 x 40 samples of the reference.
   ASSERT_EQ(reference.width, 60);
   ASSERT_EQ(reference.height, 40);
   int wrong = 0;
   for (int y = 0; y < 40; y++)
      for (int x = 0; x < 60; x++)
      {
         const size_t i = size_t(y * 60 + x);
         const ColorI want = rgbOf({reference.y[i], reference.u[i], reference.v[i]});
         ColorI got;
         frame.getColor(U32(x), U32(y), got);
         // Up to 4 levels are allowed because rgbOf works in floating point while the converter
         // uses rounded integer tables.
         if (std::abs(got.red - want.red) > 4 || std::abs(got.green - want.green) > 4 ||
             std::abs(got.blue - want.blue) > 4)
            wrong++;
      }
   EXPECT_EQ(wrong, 0);
   // Upright, and the picture's edge rows and columns hold the picture, not
   // the coded margin: quadrant colours within the coding's loss.
   auto near = [&](U32 x, U32 y, const Quadrant &q, int lumaAdd = 0) {
      // This compares with the colours as painted, not as decoded, so the limit, 40 over the three
      // channels together, leaves room for lossy coding.
      ColorI got, want = rgbOf(q, lumaAdd);
      frame.getColor(x, y, got);
      EXPECT_LT(std::abs(got.red - want.red) + std::abs(got.green - want.green) + std::abs(got.blue - want.blue), 40)
         << x << "," << y;
   };
   // Each quadrant is 30 x 20. Columns 0, 8 and 21 are mirrored to 59, 51 and 38, and rows 0, 6
   // and 13 to 39, 33 and 26, so all four corners of the picture are sampled as well as points
   // further in.
   for (U32 x : {0u, 8u, 21u})
      for (U32 y : {0u, 6u, 13u})
      {
         near(x, y, TopLeft, 1);
         near(59 - x, y, TopRight);
         near(x, 39 - y, BottomLeft);
         near(59 - x, 39 - y, BottomRight);
      }
   EXPECT_EQ(video.decodeFrames(5), 1u);   // one frame left, then the end
}

TEST_F(TheoraTextureTest, EveryPixelOfNoiseIsTheTablesColourOfLibtheorasSamples)
{
   struct Case
   {
      int frameWidth, frameHeight, picWidth, picHeight, picX, picY;
   };
   // Whole blocks, odd offsets and sizes, a picture row that is not a
   // whole number of blocks.
   const Case cases[] = {{64, 32, 64, 32, 0, 0}, {80, 48, 75, 37, 3, 5}, {112, 48, 109, 40, 1, 2},
                         {96, 32, 70, 31, 16, 0}};
   for (const Case &c : cases)
   {
      oggVideo::Settings s;
      s.frameWidth = c.frameWidth;
      s.frameHeight = c.frameHeight;
      s.picWidth = c.picWidth;
      s.picHeight = c.picHeight;
      s.picX = c.picX;
      s.picY = c.picY;
      s.frames = 2;
      // Full-range noise: the sums run past both ends of the clamp.
      const std::string file = oggVideo::write(s, [](int frame, oggVideo::Planes &p) {
         // The seed is the frame number plus 1, so the two frames differ and showing the wrong one
         // would be noticed. The noise covers the margin as well.
         Noise noise = {U32(frame + 1)};
         for (unsigned char &sample : p.y)
            sample = noise.next();
         for (size_t i = 0; i < p.u.size(); i++)
         {
            p.u[i] = noise.next();
            p.v[i] = noise.next();
         }
      });
      TheoraTexture video;
      // The stream reads straight from the string's memory. The string is declared before the
      // video and so is destroyed after it.
      ASSERT_TRUE(video.setStream(new MemStream(U32(file.size()), const_cast<char *>(file.data()), true, false),
                                  false, false));
      ASSERT_EQ(video.decodeFrames(2), 2u);
      video.refreshTexture();
      const GBitmap &frame = *video.getBitmap();
      ASSERT_EQ(frame.getWidth(), U32(c.picWidth));
      ASSERT_EQ(frame.getHeight(), U32(c.picHeight));
      const Reference reference = referenceFrame(file, 1);
      ASSERT_EQ(reference.width, c.picWidth);
      int wrong = 0, clamped = 0;
      for (int y = 0; y < c.picHeight; y++)
         for (int x = 0; x < c.picWidth; x++)
         {
            const size_t i = size_t(y * c.picWidth + x);
            // Both sides use the same tables here, so the match must be exact, unlike the
            // comparison with rgbOf above.
            const ColorI want = tableColour(reference.y[i], reference.u[i], reference.v[i]);
            ColorI got;
            frame.getColor(U32(x), U32(y), got);
            if (got.red != want.red || got.green != want.green || got.blue != want.blue || got.alpha != 255)
               wrong++;
            // Counts channels that end at 0 or 255, so the test can show that the noise did reach
            // the limits of the clamp.
            for (U8 channel : {want.red, want.green, want.blue})
               clamped += channel == 0 || channel == 255;
         }
      EXPECT_EQ(wrong, 0) << c.picWidth << "x" << c.picHeight;
      EXPECT_GT(clamped, c.picWidth);
   }
}

TEST_F(TheoraTextureTest, AVorbisStreamIsFoundAndItsSoundDroppedWithoutASource)
{
   oggVideo::Settings s;
   s.frames = 4;
   s.audioChannels = 2;
   putVideo("video/tone.ogv", s);
   TheoraTexture video;
   ASSERT_TRUE(video.setFile("video/tone.ogv", false, false));
   // The sound stream is recognised from its headers even though no source can be made for it. The
   // video must then go on without audio and still deliver its 4 frames.
   EXPECT_TRUE(mConsole.has("   Ogg logical stream 5678 is Vorbis 2 channel 22050 Hz audio."));
   EXPECT_TRUE(mConsole.hasError("Could not alxCreateSource for oggMixedStream.\n"));
   EXPECT_FALSE(video.hasAudio());
   EXPECT_EQ(video.decodeFrames(10), 4u);
}

TEST_F(TheoraTextureTest, AHeldClockShowsTheNextFrameOnlyAfter500WaitsAndStopReturnsAtOnce)
{
   oggVideo::Settings s;
   s.frames = 20;
   putVideo("video/held.ogv", s);
   TheoraTexture video;
   // Atomic because the decode thread reads it while the test runs. The thread keeps using it
   // through the pointer, so the clock has to exist for as long as the thread runs; stop ends the
   // thread below.
   std::atomic<F64> clock(0.0);
   video.setTestClock(&clock);
   ASSERT_TRUE(video.setFile("video/held.ogv", true, false));
   EXPECT_TRUE(video.isPlaying());
   ASSERT_TRUE(waitFor([&] { return video.getFramesShown() >= 1; }));
   // The clock stands at 0, so the frame came out because its 500 waits were used up. Fewer than
   // 1000 means a second frame has not yet used up its own.
   EXPECT_GE(video.getWaitCount(), 500u);
   EXPECT_LT(video.getWaitCount(), 1000u);
   // The next frame waits again; stop ends it mid-wait.
   ASSERT_TRUE(waitFor([&] { return video.getWaitCount() > 500u; }));
   const auto start = std::chrono::steady_clock::now();
   video.stop();
   // A generous limit for a busy machine: the point is that stop does not wait for the remaining
   // frames.
   EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
   EXPECT_FALSE(video.isPlaying());
   // Stopping ends the thread but keeps the file loaded.
   EXPECT_TRUE(video.isReady());
}

TEST_F(TheoraTextureTest, LateFramesAreSkippedButOnePerSecondShows)
{
   oggVideo::Settings s;
   s.frames = 20;
   putVideo("video/late.ogv", s);
   TheoraTexture video;
   // At 10 frames a second the 20 frames cover 2 seconds, so at 100 even the last is about 98
   // seconds behind. With no frame ahead of the clock, the wait count stays 0.
   std::atomic<F64> clock(100.0);   // every frame is long overdue
   video.setTestClock(&clock);
   ASSERT_TRUE(video.setFile("video/late.ogv", true, false));
   ASSERT_TRUE(waitFor([&] { return !video.isPlaying(); }));
   EXPECT_EQ(video.getFramesShown(), 1u);   // the first: a second had passed since none
   EXPECT_EQ(video.getWaitCount(), 0u);
}

TEST_F(TheoraTextureTest, PlaybackEndsByItselfAndCanBeStartedAndReplacedAgain)
{
   oggVideo::Settings s;
   s.frames = 6;
   s.fpsNumerator = 60;
   putVideo("video/short.ogv", s);
   TheoraTexture video;
   ASSERT_TRUE(video.setFile("video/short.ogv", true, false));
   // The thread is expected to clear the playing state by itself at the end of the file; nothing
   // here calls stop.
   ASSERT_TRUE(waitFor([&] { return !video.isPlaying(); }));
   // On the real clock a loaded machine may make a frame late (skipped).
   EXPECT_GE(video.getFramesShown(), 1u);
   EXPECT_LE(video.getFramesShown(), 6u);
   EXPECT_GT(video.playbackTime(), 0.05);
   // A new start after the natural end frees the old thread; at the end of
   // the file it ends again at once.
   EXPECT_TRUE(video.startThread());
   ASSERT_TRUE(waitFor([&] { return !video.isPlaying(); }));

   // setFile while playing stops the thread first.
   std::atomic<F64> clock(0.0);
   // Set while no thread is running. A clock held at 0 slows playback down, so the video is still
   // playing when the next setFile arrives.
   video.setTestClock(&clock);
   ASSERT_TRUE(video.setFile("video/short.ogv", true, true));
   ASSERT_TRUE(waitFor([&] { return video.getWaitCount() > 10u; }));
   ASSERT_TRUE(video.setFile("video/short.ogv", false, true));
   EXPECT_FALSE(video.isPlaying());
   // All 6 frames are there, so the file was opened afresh and frames taken by the stopped thread
   // are not missing.
   EXPECT_EQ(video.decodeFrames(100), 6u);
}

TEST_F(TheoraTextureTest, AKeptTextureIsReplacedByALargerFile)
{
   oggVideo::Settings small, large;
   small.frames = large.frames = 1;
   // Both widths are raised together, so the picture still fills the coded frame across.
   large.frameWidth = large.picWidth = 48;
   putVideo("video/small.ogv", small);
   putVideo("video/large.ogv", large);
   TheoraTexture video;
   ASSERT_TRUE(video.setFile("video/small.ogv", false, false));
   const CachedTexture *first = video.getTexture().getEntry();
   ASSERT_TRUE(video.setFile("video/small.ogv", false, true));
   // For a file of the same size, keeping the texture means the same cache entry, not merely an
   // equal one.
   EXPECT_EQ(video.getTexture().getEntry(), first);
   // Keeping is asked for again, but the old bitmap does not fit a picture 48 wide, so the size
   // has to follow the new file.
   ASSERT_TRUE(video.setFile("video/large.ogv", false, true));
   EXPECT_EQ(video.getTexture().getWidth(), 48u);
   ASSERT_EQ(video.decodeFrames(1), 1u);
}

TEST_F(TheoraTextureTest, ManyStartStopCyclesLeaveItReady)
{
   oggVideo::Settings s;
   s.frames = 30;
   putVideo("video/cycles.ogv", s);
   TheoraTexture video;
   std::atomic<F64> clock(0.0);
   video.setTestClock(&clock);
   ASSERT_TRUE(video.setFile("video/cycles.ogv", false, false));
   // Stop comes right after start, so it can arrive before the thread has done any work. Starting
   // at the end of the file also succeeds, as an earlier test shows, so the loop does not depend
   // on how many of the 30 frames the cycles use up.
   for (int i = 0; i < 1000; i++)
   {
      ASSERT_TRUE(video.startThread());
      video.stop();
      ASSERT_FALSE(video.isPlaying());
   }
   EXPECT_TRUE(video.isReady());
}

TEST_F(TheoraTextureTest, CutAndCorruptFilesFailOrEndEarlyWithoutCrashing)
{
   oggVideo::Settings s;
   s.frames = 8;
   s.audioChannels = 1;
   const std::string whole = quadrantFile(s);
   TheoraTexture video;
   struct Cut
   {
      // How many bytes are kept from the start of the file.
      size_t size;
      const char *error;   // null: the file loads and ends early
   };
   // An Ogg page with the 42-byte Theora identification header takes 27 + 1 + 42 = 70 bytes, so
   // cuts at 27 and 60 cannot contain one and no stream is found. The longer cuts find the stream
   // but run out before its headers are complete, even at half the file.
   const char *noTheora = "TheoraTexture::parseHeaders - No theora stream headers found.";
   const char *endOfFile = "TheoraTexture::parseHeaders - End of file while searching for codec headers.";
   const Cut cuts[] = {
      {27, noTheora}, {60, noTheora}, {200, endOfFile}, {3000, endOfFile}, {whole.size() / 2, endOfFile},
      {whole.size() - 10, nullptr},
   };
   // The same object and path serve all the cuts, so each load also has to start properly after a
   // failed one.
   for (const Cut &cut : cuts)
   {
      put("video/cut.ogv", bytes(whole.substr(0, cut.size)));
      mConsole.lines.clear();
      const bool loaded = video.setFile("video/cut.ogv", false, false);
      EXPECT_EQ(loaded, cut.error == nullptr) << cut.size;
      if (cut.error)
      {
         EXPECT_TRUE(mConsole.hasError(cut.error)) << cut.size;
      }
      else
      {
         // The missing 10 bytes damage the end of the file, so frames may be lost there. The count
         // has an upper limit and no exact value.
         EXPECT_LE(video.decodeFrames(100), 8u) << cut.size;
      }
   }

   // Bytes flipped through the headers and frames.
   for (size_t step : {size_t(97), size_t(251), size_t(509)})
   {
      std::string broken = whole;
      // XOR with a nonzero value changes each byte it touches. The three steps put the damage at
      // different places in the headers and frames.
      for (size_t i = 40; i < broken.size(); i += step)
         broken[i] = char(broken[i] ^ 0x5a);
      put("video/broken.ogv", bytes(broken));
      // Refusing the file and loading it are both accepted. What is checked is that nothing
      // crashes and that no more than the 8 frames written come out.
      if (video.setFile("video/broken.ogv", false, false))
      {
         EXPECT_LE(video.decodeFrames(100), 8u);
      }
   }
}
