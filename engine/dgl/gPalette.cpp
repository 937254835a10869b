// The palette and its record in bitmap files.
#include "dgl/gPalette.h"

#include "core/stream.h"

// Loads and saves a table of 256 colours as one fixed record: two U32 values, then the colours
// packed four bytes each, with any failed stream call reported as false.
GPalette::GPalette() : mPaletteType(RGB) {}

GPalette::~GPalette() {}

bool GPalette::read(Stream &stream)
{
   U32 version = 0, type = 0;
   if (!stream.read(&version) || !stream.read(&type))
      return false;
   // A stored type other than 1 is taken as RGB. The type is already replaced if the colour read
   // below fails, while the colours keep their old values.
   mPaletteType = type == RGBA ? RGBA : RGB;
   U8 bytes[ColorCount * 4];
   if (!stream.readBytes(sizeof(bytes), bytes))
      return false;
   for (U32 i = 0; i < ColorCount; i++)
      mColors[i].set(bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]);
   return true;
}

bool GPalette::write(Stream &stream) const
{
   U8 bytes[ColorCount * 4];
   for (U32 i = 0; i < ColorCount; i++)
   {
      bytes[i * 4] = mColors[i].red;
      bytes[i * 4 + 1] = mColors[i].green;
      bytes[i * 4 + 2] = mColors[i].blue;
      bytes[i * 4 + 3] = mColors[i].alpha;
   }
   return stream.write(U32(RecordVersion)) && stream.write(U32(mPaletteType)) &&
          stream.writeBytes(sizeof(bytes), bytes);
}
