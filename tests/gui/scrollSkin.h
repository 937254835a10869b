// Test helper: a scroll bar skin of 37 pieces, 16 x 16 each, in one band
// under a magenta separator row and cut apart by magenta columns, so that
// piece k lies at x = 17k. Every piece has a colour of its own
// (skinColour), so read-back pixels name the image drawn.
#pragma once
#include "guiTestSupport.h"

namespace scrollSkin
{
   const S32 Pieces = 37;
   const S32 Size = 16;

   inline ColorI colour(S32 piece) { return ColorI(U8(20 + 6 * piece), U8(250 - 6 * piece), U8(40 + 5 * piece)); }

   /// The colour as 0xRRGGBB, for comparing read-back pixels.
   inline U32 rgb(S32 piece)
   {
      const ColorI c = colour(piece);
      return U32(c.red) << 16 | U32(c.green) << 8 | U32(c.blue);
   }

   /// The skin's size and pixels, for GuiTest::putBitmap.
   const U32 Width = Pieces * (Size + 1), Height = Size + 1;
   inline ColorI pixel(U32 x, U32 y)
   {
      if (y == 0 || x % (Size + 1) == U32(Size))
         return ColorI(255, 0, 255);
      return colour(S32(x / (Size + 1)));
   }
}
