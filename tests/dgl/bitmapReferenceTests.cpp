// The readers against images nobody here made, pixel for pixel against the
// reference decoders of the same libraries' tool sets: pngtopam (16-bit
// samples by their high byte, the alpha plane with -alpha), djpeg and
// gif2rgb (compared inside the first image).
#include "bitmapTestSupport.h"

#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <algorithm>
#include <dirent.h>
#include <gif_lib.h>

using namespace bitmapTest;

namespace
{
   // The closing slash is needed: filesIn joins directory and entry name as they are, so each
   // folder passed to it must end in one.
   const std::string imageData = "/usr/share/go-1.19/src/image/";

   // Gives full paths in sorted order, since readdir promises none. A directory that does not open
   // gives an empty list, which the tests turn into a skip or a failed count.
   std::vector<std::string> filesIn(const std::string &directory, const std::string &suffix)
   {
      std::vector<std::string> names;
      if (DIR *dir = opendir(directory.c_str()))
      {
         while (dirent *entry = readdir(dir))
         {
            const std::string name = entry->d_name;
            // A name must be longer than the suffix, so a file called just ".png" is left out and
            // the subtraction cannot wrap below zero.
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
               names.push_back(directory + name);
         }
         closedir(dir);
      }
      std::sort(names.begin(), names.end());
      return names;
   }

   bool readFileAs(GBitmap &bitmap, bool (GBitmap::*reader)(Stream &), const std::string &path)
   {
      // Lives until the return value has been worked out, so it spans the whole read.
      PrintCapture quiet;
      return readBitmap(bitmap, reader, readFile(path));
   }

   // Empty when the bitmap's colour in the rectangle matches the reference
   // (grey references compare with each colour channel).
   std::string compareColour(const GBitmap &bitmap, const Netpbm &reference, U32 left = 0, U32 top = 0,
                             U32 width = 0, U32 height = 0)
   {
      // runNetpbm sets channels last, so 0 also covers output that was cut short. This has to come
      // before any sample8 call, which may divide by maxValue.
      if (!reference.channels)
         return "no reference image";
      if (reference.width != bitmap.getWidth() || reference.height != bitmap.getHeight())
         return "sides differ";
      // 0 stands for the bitmap's whole side, not for what remains after left or top: a caller
      // that gives an offset must give the size too, or the loops run past the edge.
      width = width ? width : bitmap.getWidth();
      height = height ? height : bitmap.getHeight();
      // Alpha is left to compareAlpha; a bitmap of fewer than three bytes a pixel is compared by
      // its first byte alone.
      const U32 colourChannels = bitmap.getBytesPerPixel() >= 3 ? 3 : 1;
      if (colourChannels == 1 && reference.channels != 1)
         return "a colour reference for a grey bitmap";
      for (U32 y = top; y < top + height; y++)
         for (U32 x = left; x < left + width; x++)
            for (U32 c = 0; c < colourChannels; c++)
            {
               // With a maxValue of 15 a sample of 7 is expected as 7 * 255 / 15 = 119; with 65535
               // a sample of 0x80FF is expected as 0x80.
               const U32 expected = reference.sample8(x, y, reference.channels == 1 ? 0 : c);
               if (channelOf(bitmap, x, y, c) != expected)
                  return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                         std::to_string(c) + " is " + std::to_string(channelOf(bitmap, x, y, c)) +
                         ", reference " + std::to_string(expected);
            }
      return "";
   }

   // Reads channel 3 without asking for the format, so it may be called for RGBA bitmaps only, as
   // comparePng does.
   std::string compareAlpha(const GBitmap &bitmap, const Netpbm &mask)
   {
      if (mask.channels != 1 || mask.width != bitmap.getWidth() || mask.height != bitmap.getHeight())
         return "no alpha reference";
      for (U32 y = 0; y < bitmap.getHeight(); y++)
         for (U32 x = 0; x < bitmap.getWidth(); x++)
            if (channelOf(bitmap, x, y, 3) != mask.sample8(x, y, 0))
               return "alpha of (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                      std::to_string(channelOf(bitmap, x, y, 3)) + ", reference " +
                      std::to_string(mask.sample8(x, y, 0));
      return "";
   }

   // The exit status is dropped and a pipe that does not open gives empty text, so the caller has
   // to judge by the text alone.
   std::string commandText(const std::string &command)
   {
      std::string text;
      if (FILE *pipe = popen(command.c_str(), "r"))
      {
         char piece[4096];
         size_t count;
         while ((count = fread(piece, 1, sizeof(piece), pipe)) > 0)
            text.append(piece, count);
         pclose(pipe);
      }
      return text;
   }

   // pngtopam -alpha gives a colour image's transparent colour no
   // transparency: its mask is made here from the colour that pngtopam
   // reports and its full-precision pixels.
   bool colourKeyMask(const std::string &path, const Netpbm &colour, Netpbm &mask)
   {
      // The order of the redirections matters: stderr is first sent into the pipe, then stdout
      // goes to /dev/null, which leaves the messages without the image.
      const std::string verbose = commandText("pngtopam -verbose '" + path + "' 2>&1 >/dev/null");
      const size_t at = verbose.find("transparent color = (");
      // On either early return the mask is untouched, and comparePng asks pngtopam for the alpha
      // plane instead.
      if (verbose.find("truecolor") == std::string::npos || at == std::string::npos)
         return false;
      U32 key[3] = {0, 0, 0};
      if (sscanf(verbose.c_str() + at, "transparent color = (%u,%u,%u)", &key[0], &key[1], &key[2]) != 3)
         return false;
      // The copy brings the sides over; the samples are then replaced by one opaque value a pixel.
      // With a maxValue of 255, sample8 hands 0 and 255 back unchanged.
      mask = colour;
      mask.channels = 1;
      mask.maxValue = 255;
      mask.samples.assign(size_t(colour.width) * colour.height, 255);
      for (U32 y = 0; y < colour.height; y++)
         for (U32 x = 0; x < colour.width; x++)
            if (colour.sample(x, y, 0) == key[0] && colour.sample(x, y, 1) == key[1] && colour.sample(x, y, 2) == key[2])
               mask.samples[y * colour.width + x] = 0;
      return true;
   }

   // An empty result means a match, or a failed read where mustRead is false. Alpha is looked at
   // only once the colours agree, so the text names the first difference.
   std::string comparePng(const std::string &path, bool mustRead)
   {
      GBitmap bitmap;
      if (!readFileAs(bitmap, &GBitmap::readPNG, path))
         return mustRead ? "did not read" : "";
      const Netpbm colour = runNetpbm("pngtopam '" + path + "'");
      std::string result = compareColour(bitmap, colour);
      if (result.empty() && bitmap.getFormat() == GBitmap::RGBA)
      {
         Netpbm mask;
         // The channel test comes first because colourKeyMask reads channels 1 and 2 of each
         // pixel, which a grey reference does not have.
         if (colour.channels != 3 || !colourKeyMask(path, colour, mask))
            mask = runNetpbm("pngtopam -alpha '" + path + "'");
         result = compareAlpha(bitmap, mask);
      }
      return result;
   }

   // One folder stands for the whole set of image files.
   bool installed()
   {
      return !filesIn(imageData + "testdata/", ".png").empty();
   }
}

TEST(BitmapReference, PngFilesMatchPngtopam)
{
   if (!installed())
      GTEST_SKIP() << "the image test files are not installed (tools/setup-debian.sh)";
   std::vector<std::string> files = filesIn(imageData + "png/testdata/pngsuite/", ".png");
   for (const std::string &name : filesIn(imageData + "png/testdata/", ".png"))
      files.push_back(name);
   for (const std::string &name : filesIn(imageData + "testdata/", ".png"))
      files.push_back(name);
   // Without a least count, a folder that lost its files would let the loop pass with little or
   // nothing compared.
   ASSERT_GT(files.size(), 40u);
   for (const std::string &path : files)
   {
      // Corrupt and cut files may fail; what they give must match.
      const bool damaged = path.find("invalid-") != std::string::npos || path.find("truncated") != std::string::npos;
      EXPECT_EQ(comparePng(path, !damaged), "") << path;
   }
}

TEST(BitmapReference, AdwaitaIconsMatchPngtopam)
{
   std::vector<std::string> icons;
   for (const char *folder : {"/usr/share/icons/Adwaita/512x512/places/", "/usr/share/icons/Adwaita/256x256/legacy/",
                              "/usr/share/icons/Adwaita/48x48/legacy/", "/usr/share/icons/Adwaita/16x16/legacy/"})
   {
      const std::vector<std::string> found = filesIn(folder, ".png");
      // Takes at most 12 icons a folder, spread over the sorted list: 100 files give a step of 1 +
      // 100 / 12 = 9, so 0, 9, up to 99. With fewer than 12 files the step is 1 and all are taken.
      for (size_t i = 0; i < found.size(); i += 1 + found.size() / 12)
         icons.push_back(found[i]);
   }
   if (icons.empty())
      GTEST_SKIP() << "the icon theme is not installed (tools/setup-debian.sh)";
   U32 rgba = 0;
   for (const std::string &path : icons)
   {
      EXPECT_EQ(comparePng(path, true), "") << path;
      GBitmap bitmap;
      // Read a second time because comparePng keeps its bitmap to itself. The truth value adds 0
      // or 1, and the count shows below that more than half of the icons went through the alpha
      // comparison.
      rgba += readFileAs(bitmap, &GBitmap::readPNG, path) && bitmap.getFormat() == GBitmap::RGBA;
   }
   EXPECT_GT(rgba, icons.size() / 2);
}

TEST(BitmapReference, JpegFilesMatchDjpeg)
{
   if (!installed())
      GTEST_SKIP() << "the image test files are not installed (tools/setup-debian.sh)";
   const std::vector<std::string> files = filesIn(imageData + "testdata/", ".jpeg");
   ASSERT_GT(files.size(), 20u);
   for (const std::string &path : files)
   {
      GBitmap bitmap;
      const bool read = readFileAs(bitmap, &GBitmap::readJPEG, path);
      // CMYK files have to be refused by the reader, which leaves no pixels to compare.
      if (path.find(".cmyk.") != std::string::npos)
      {
         EXPECT_FALSE(read) << path;
         continue;
      }
      ASSERT_TRUE(read) << path;
      // A grey file becomes a one-channel Alpha bitmap, for which compareColour accepts only a
      // grey reference.
      EXPECT_EQ(bitmap.getFormat(), path.find(".gray.") != std::string::npos ? GBitmap::Alpha : GBitmap::RGB) << path;
      EXPECT_EQ(compareColour(bitmap, runNetpbm("djpeg -pnm '" + path + "'")), "") << path;
   }
}

TEST(BitmapReference, GifFilesMatchGif2rgbInsideTheFirstImage)
{
   if (!installed())
      GTEST_SKIP() << "the image test files are not installed (tools/setup-debian.sh)";
   TempDirectory temp;
   const std::vector<std::string> files = filesIn(imageData + "testdata/", ".gif");
   ASSERT_GE(files.size(), 4u);
   for (const std::string &path : files)
   {
      GBitmap bitmap;
      ASSERT_TRUE(readFileAs(bitmap, &GBitmap::readGIF, path)) << path;

      int error = 0;
      GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
      ASSERT_NE(gif, nullptr);
      ASSERT_EQ(DGifSlurp(gif), GIF_OK);
      // Copied by value because DGifCloseFile frees SavedImages. Only the four numbers of the
      // rectangle are used after that.
      const GifImageDesc image = gif->SavedImages[0].ImageDesc;
      DGifCloseFile(gif, &error);

      ASSERT_EQ(std::system(("gif2rgb -1 -o out.rgb '" + path + "' 2>/dev/null").c_str()), 0) << path;
      const Bytes rgb = readFile("out.rgb");
      // The raw output has no header, so its length is the one check on the sides: the reference
      // below takes them from the bitmap itself.
      ASSERT_EQ(rgb.size(), size_t(bitmap.getWidth()) * bitmap.getHeight() * 3) << path;
      Netpbm reference;
      reference.width = bitmap.getWidth();
      reference.height = bitmap.getHeight();
      reference.channels = 3;
      reference.maxValue = 255;
      reference.samples.assign(rgb.begin(), rgb.end());
      EXPECT_EQ(compareColour(bitmap, reference, U32(image.Left), U32(image.Top), U32(image.Width),
                              U32(image.Height)),
                "")
         << path;
   }
}
