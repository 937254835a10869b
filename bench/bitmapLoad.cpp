// Bitmap loading figures, printed as text: 100 PNG and 100 JPEG files of
// 512x512 read through the engine's create functions (file stream, reader,
// bitmap) against the same files decoded by libpng and libjpeg alone over
// stdio into a plain buffer, as a ratio per format (below 1 means the engine
// is faster). The files are generated in a temporary directory and removed
// afterwards.
#include "benchImages.h"
#include "core/fileStream.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/bitmapResources.h"
#include "dgl/gBitmap.h"
#include "libraryDecode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   // The result lines in main spell out "100 x 512x512", so their text has to change along with
   // FileCount or Side.
   const int FileCount = 100;
   const U32 Side = 512;
   const int Rounds = 3;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // The name is relative, so it depends on main having changed into the temporary directory. The
   // writer and all the loaders share this function and so agree on the names.
   std::string fileName(const char *extension, int index)
   {
      return "bench-bitmap-" + std::to_string(index) + extension;
   }

   // Opens, decodes and frees each file in turn; the bitmap that create returns is deleted here. A
   // file that fails to decode is reported and adds nothing to the checksum.
   U64 engineLoad(const char *extension, ResourceInstance *(*create)(Stream &))
   {
      U64 checksum = 0;
      for (int i = 0; i < FileCount; i++)
      {
         FileStream file;
         file.open(fileName(extension, i).c_str(), File::Read);
         GBitmap *bitmap = static_cast<GBitmap *>(create(file));
         if (!bitmap)
         {
            std::printf("engine could not read %s\n", fileName(extension, i).c_str());
            continue;
         }
         // Samples the middle byte. With three bytes a pixel and no padding, 512x512 is 786,432
         // bytes, so this is index 393,216: the first byte of row 256. The library loaders sample
         // the same place, which makes the sums comparable.
         checksum += bitmap->getBits()[bitmap->getByteSize() / 2];
         delete bitmap;
      }
      return checksum;
   }

   U64 libpngLoad()
   {
      U64 checksum = 0;
      for (int i = 0; i < FileCount; i++)
      {
         FILE *file = std::fopen(fileName(".png", i).c_str(), "rb");
         std::vector<U8> pixels;
         std::vector<png_bytep> rows;
         U32 width = 0, height = 0;
         // pixels is indexed only after a successful decode, as it may be empty otherwise.
         if (libpngDecode(file, pixels, rows, width, height))
            checksum += pixels[pixels.size() / 2];
         std::fclose(file);
      }
      return checksum;
   }

   U64 libjpegLoad()
   {
      U64 checksum = 0;
      for (int i = 0; i < FileCount; i++)
      {
         FILE *file = std::fopen(fileName(".jpg", i).c_str(), "rb");
         std::vector<U8> pixels;
         U32 width = 0, height = 0;
         libjpegDecode(file, pixels, width, height);
         std::fclose(file);
         checksum += pixels[pixels.size() / 2];
      }
      return checksum;
   }

   // Keeps the fastest round, the one least disturbed by other work on the machine or by a cold
   // file cache. checksum is overwritten, not added to, so it stands for a single pass whatever
   // Rounds is.
   template <typename Load>
   double best(Load load, U64 &checksum)
   {
      double fastest = 1e30;
      for (int round = 0; round < Rounds; round++)
      {
         const auto start = std::chrono::steady_clock::now();
         checksum = load();
         const double seconds = secondsSince(start);
         fastest = seconds < fastest ? seconds : fastest;
      }
      return fastest;
   }
}

int main()
{
   StringTable::createGlobal();
   ScratchArena::init();
   // mkdtemp replaces the X's in place, so this must be a writable array; it then holds the
   // absolute path that rmdir needs at the end.
   char pattern[] = "/tmp/crelix-bench-XXXXXX";
   if (!mkdtemp(pattern) || chdir(pattern) != 0)
      return 1;
   writeBenchImages(fileName, FileCount, Side);

   U64 engineSum = 0, librarySum = 0;
   const double enginePng = best([] { return engineLoad(".png", constructBitmapPNG); }, engineSum);
   const double libraryPng = best(libpngLoad, librarySum);
   // Equal sums mean that the totals of the sampled bytes agree, one byte per picture, not that
   // every pixel was compared.
   std::printf("PNG  100 x 512x512: create function %.3f s, libpng alone %.3f s, ratio %.3f%s\n", enginePng,
               libraryPng, enginePng / libraryPng, engineSum == librarySum ? "" : " (pixels differ)");
   const double engineJpeg = best([] { return engineLoad(".jpg", constructBitmapJPEG); }, engineSum);
   const double libraryJpeg = best(libjpegLoad, librarySum);
   std::printf("JPEG 100 x 512x512: create function %.3f s, libjpeg alone %.3f s, ratio %.3f%s\n", engineJpeg,
               libraryJpeg, engineJpeg / libraryJpeg, engineSum == librarySum ? "" : " (pixels differ)");

   // The files go first because rmdir removes only an empty directory.
   for (int i = 0; i < FileCount; i++)
   {
      std::remove(fileName(".png", i).c_str());
      std::remove(fileName(".jpg", i).c_str());
   }
   if (chdir("/tmp") == 0)
      rmdir(pattern);
   return 0;
}
