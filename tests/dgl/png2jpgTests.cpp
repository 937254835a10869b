/*
 * Runs the png2jpg console command on generated images and checks its return value, its messages
 * and the JPEG files it leaves. Sources are written to disk, converted by path, and the results
 * decoded again to compare format and size. The JPEG quality is a global setting that the command
 * changes, so the fixture saves and restores it around each test.
 */
#include "bitmapTestSupport.h"

#include "core/resManager.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

using namespace bitmapTest;

namespace
{
   class Png2JpgTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         ResourceManager::createGlobal();
         ASSERT_EQ(std::system("mkdir -p art"), 0);
         mQuality = GBitmap::smJpegQuality;
      }
      void TearDown() override
      {
         GBitmap::smJpegQuality = mQuality;
         ResourceManager::destroyGlobal();
      }

      static void putPng(const std::string &path, GBitmap::PixelFormat format)
      {
         GBitmap bitmap(16, 8, false, format);
         // The byte value wraps at 256: byte 51 holds 255 and byte 52 holds 4.
         for (U32 i = 0; i < bitmap.getByteSize(); i++)
            bitmap.getBits()[i] = U8(i * 5);
         const Bytes bytes = writeBitmap([&](Stream &s) { return bitmap.writePNG(s); });
         TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
      }

      static S32 convert(const char *name, const char *quality = nullptr)
      {
         const char *argv[] = {"png2jpg", name, quality};
         // Without a quality the count is 2, so the null third pointer is not part of the call and
         // the command falls back to its default.
         return strToInt(Con::executeCommand(quality ? 3 : 2, argv));
      }

      // Compares format and size but not pixels, since JPEG does not keep exact values. Format and
      // size are looked at only after a successful decode.
      static bool readsAs(const std::string &path, GBitmap::PixelFormat format)
      {
         GBitmap bitmap;
         return readBitmap(bitmap, &GBitmap::readJPEG, readFile(path)) && bitmap.getFormat() == format &&
                bitmap.getWidth() == 16 && bitmap.getHeight() == 8;
      }

      TempDirectory mDirectory;
      PrintCapture mConsole;
      U32 mQuality;
   };
}

TEST_F(Png2JpgTest, RgbaBecomesColourAndAlphaJpegs)
{
   putPng("art/a.png", GBitmap::RGBA);
   EXPECT_EQ(convert("art/a.png", "80"), 0);
   EXPECT_TRUE(mConsole.has("Converting file: art/a.png"));
   EXPECT_TRUE(mConsole.has("texture: width=16, height=8"));
   // The .png ending is replaced, giving a.jpg for the colour and a.alpha.jpg for the alpha.
   EXPECT_TRUE(readsAs("art/a.jpg", GBitmap::RGB));
   EXPECT_TRUE(readsAs("art/a.alpha.jpg", GBitmap::Alpha));
   // The alpha part is written at 60, and the setting stays there.
   EXPECT_EQ(GBitmap::smJpegQuality, 60u);
}

TEST_F(Png2JpgTest, RgbWritesOnlyTheColourJpegAtTheGivenQuality)
{
   putPng("art/b.png", GBitmap::RGB);
   EXPECT_EQ(convert("art/b.png"), 0);
   // With no alpha part to write, the setting stays at the default of 90 used for the colour file.
   EXPECT_EQ(GBitmap::smJpegQuality, 90u);
   EXPECT_TRUE(readsAs("art/b.jpg", GBitmap::RGB));
   // An absent file reads back as empty here.
   EXPECT_TRUE(readFile("art/b.alpha.jpg").empty());
}

TEST_F(Png2JpgTest, FailuresGiveMinusOne)
{
   EXPECT_EQ(convert("art/missing.png"), -1);
   EXPECT_TRUE(mConsole.hasError("Error: unable to open file: art/missing.png for reading"));

   TempDirectory::writeFile("art/junk.png", "not a png at all");
   // This file opens but does not decode, so it reaches a later step than the missing one and
   // gives a different message.
   EXPECT_EQ(convert("art/junk.png"), -1);
   EXPECT_TRUE(mConsole.hasError("Error: unable to read art/junk.png as a .PNG"));

   putPng("art/grey.png", GBitmap::Alpha);
   EXPECT_EQ(convert("art/grey.png"), -1);
   EXPECT_TRUE(mConsole.hasError("Error: art/grey.png is not a 24 or 32-bit .PNG"));
   // The format is checked before output begins, so a refused image leaves no JPEG behind.
   EXPECT_TRUE(readFile("art/grey.jpg").empty());

   // The working directory itself is not writable: the write fails.
   putPng("top.png", GBitmap::RGB);
   EXPECT_EQ(convert("top.png"), -1);
   EXPECT_TRUE(mConsole.hasError("Error: unable to open file: top.jpg for writing"));
}
