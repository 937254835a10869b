// Test helper: a tree view glyph skin of 13 pieces, 16 x 20 each, in one band
// under a magenta separator row and cut apart by magenta columns, so that
// glyph k lies at x = 17k. Every glyph has a colour of its own, so read-back
// pixels name the glyph drawn.
#pragma once
#include "guiTestSupport.h"

namespace treeSkin
{
   const S32 Glyphs = 13;
   const S32 Width = 16, Height = 20;

   inline ColorI colour(S32 glyph) { return ColorI(U8(30 + 17 * glyph), U8(240 - 15 * glyph), U8(60 + 11 * glyph)); }

   /// The colour as 0xRRGGBB, for comparing read-back pixels.
   inline U32 rgb(S32 glyph)
   {
      const ColorI c = colour(glyph);
      return U32(c.red) << 16 | U32(c.green) << 8 | U32(c.blue);
   }

   /// The skin's size and pixels, for GuiTest::putBitmap.
   const U32 BitmapWidth = Glyphs * (Width + 1), BitmapHeight = Height + 1;
   inline ColorI pixel(U32 x, U32 y)
   {
      if (y == 0 || x % (Width + 1) == U32(Width))
         return ColorI(255, 0, 255);
      return colour(S32(x / (Width + 1)));
   }
}
