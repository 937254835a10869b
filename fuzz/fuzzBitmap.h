// Shared by the bitmap reader fuzz targets: the console and the scratch
// arena once per process, then one reader over the input bytes; a bitmap that
// reads is walked pixel by pixel so every level it claims is touched.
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
         for (U32 i = 0; i < bitmap.getByteSize(); i++)
            sum += bits[i];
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
