// The images the bitmap and texture load figures read: square RGB pictures of
// smooth colour with a little noise, as photographs and painted textures are,
// each written once as PNG and once as JPEG by the engine's own writers.
#pragma once
#include "core/fileStream.h"
#include "dgl/gBitmap.h"

#include <string>

/// Picture number index (the same index always gives the same picture).
inline void fillBenchImage(GBitmap &bitmap, int index)
{
   U32 seed = U32(index) * 2654435761u + 7;
   for (U32 y = 0; y < bitmap.getHeight(); y++)
      for (U32 x = 0; x < bitmap.getWidth(); x++)
      {
         seed = seed * 1664525u + 1013904223u;
         const U32 noise = seed >> 28;
         bitmap.setColor(x, y, ColorI(U8((x + index * 3) / 2 + noise), U8((y + x) / 4 + noise), U8(y / 2 + noise)));
      }
}

/// Writes pictures 0 to count - 1, side x side, to fileName(".png", i) and
/// fileName(".jpg", i).
inline void writeBenchImages(std::string (*fileName)(const char *extension, int index), int count, U32 side)
{
   GBitmap bitmap(side, side, false, GBitmap::RGB);
   for (int i = 0; i < count; i++)
   {
      fillBenchImage(bitmap, i);
      FileStream png, jpg;
      png.open(fileName(".png", i).c_str(), File::Write);
      bitmap.writePNG(png);
      png.close();
      jpg.open(fileName(".jpg", i).c_str(), File::Write);
      bitmap.writeJPEG(jpg);
      jpg.close();
   }
}
