// Test helper: a window frame skin of any number of pieces, 16 x 16 each, in
// one band under a magenta separator row and cut apart by magenta columns,
// so that piece k lies at x = 17k. Each piece has a colour of its own
// (colour), so read-back pixels name the image drawn. A window needs 23.
#pragma once
#include "guiTestSupport.h"

namespace windowSkin
{
   const S32 Size = 16;

   inline ColorI colour(S32 piece) { return ColorI(U8(30 + 9 * piece), U8(240 - 9 * piece), U8(60 + 7 * piece)); }

   /// The colour as 0xRRGGBB, for comparing read-back pixels.
   inline U32 rgb(S32 piece)
   {
      const ColorI c = colour(piece);
      return U32(c.red) << 16 | U32(c.green) << 8 | U32(c.blue);
   }

   /// A skin of the given number of pieces: its width, its height and
   /// pixel for GuiTest::putBitmap.
   inline U32 width(S32 pieces) { return U32(pieces * (Size + 1)); }
   const U32 Height = Size + 1;
   inline ColorI pixel(U32 x, U32 y)
   {
      if (y == 0 || x % (Size + 1) == U32(Size))
         return ColorI(255, 0, 255);
      return colour(S32(x / (Size + 1)));
   }
}
