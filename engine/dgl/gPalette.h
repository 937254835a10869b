// GPalette: the 256-entry colour table of a palettized bitmap.
//
// The type says whether the alpha bytes of the colours count (RGBA) or not
// (RGB); the texture upload expands palettized pixels by it. A new palette's
// colours are not initialised.
//
// Palette record, little-endian, version 1:
//
//   | field        | type       | notes                               |
//   |--------------|------------|-------------------------------------|
//   | version      | U32        | written as 1; ignored on read       |
//   | palette type | U32        | 0 RGB, 1 RGBA                       |
//   | colours      | 1024 bytes | 256 x (red, green, blue, alpha)     |
#pragma once
#include "math/mathColor.h"
#include "platform/types.h"

class Stream;

class GPalette
{
public:
   enum PaletteType
   {
      RGB = 0,
      RGBA = 1,
   };

   enum
   {
      ColorCount = 256,
      RecordVersion = 1,
   };

   GPalette();
   virtual ~GPalette();

   // True when every field came from the stream.
   bool read(Stream &stream);
   bool write(Stream &stream) const;

   PaletteType getPaletteType() const { return mPaletteType; }
   void setPaletteType(PaletteType type) { mPaletteType = type; }

   const ColorI *getColors() const { return mColors; }
   ColorI *getColors() { return mColors; }
   const ColorI &getColor(U32 index) const { return mColors[index & 255]; }
   ColorI &getColor(U32 index) { return mColors[index & 255]; }

private:
   PaletteType mPaletteType;
   ColorI mColors[ColorCount];
};
