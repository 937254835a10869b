// Shared by the bitmap reader fuzz targets: the console and the scratch
// arena once per process, then one reader over the input bytes; a bitmap that
// reads is sampled through its bytes and at the last pixel of every level it
// claims, so those reads must stay inside what the reader allocated.
#pragma once
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "dgl/gBitmap.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>

namespace FuzzBitmap
{
   inline int readOne(const uint8_t *data, size_t size, bool (GBitmap::*reader)(Stream &))
   {
      FuzzConsole::start(FuzzConsole::ConsoleOnly);
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
      MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
      GBitmap bitmap;
      if ((bitmap.*reader)(stream))
      {
         U32 sum = 0;
         const U8 *bits = bitmap.getBits(0);
         // A header may honestly claim hundreds of megabytes: touch one byte
         // of every 256 and the last, enough for the sanitizer to see the
         // whole block is there without making a slow run of a large image.
         for (U32 i = 0; i < bitmap.getByteSize(); i += 256)
            sum += bits[i];
         if (bitmap.getByteSize())
            sum += bits[bitmap.getByteSize() - 1];
         ColorI color;
         for (U32 level = 0; level < bitmap.getNumMipLevels(); level++)
            sum += *bitmap.getPixelAddress(bitmap.getMipWidth(level) - 1, bitmap.getMipHeight(level) - 1, level);
         bitmap.getColor(bitmap.getWidth() - 1, bitmap.getHeight() - 1, color);
         volatile U32 keep = sum + color.red;
         (void)keep;
      }
      return 0;
   }
}
