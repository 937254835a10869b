// Colour conversions.
#include "math/mathColor.h"

namespace
{
   // (int)(v * 255 + 0.5), truncated toward zero, low byte kept. Values whose
   // integer part does not fit 32 bits (and NaN) give 0 instead of undefined
   // behaviour.
   U8 channelToByte(F32 value)
   {
      const F64 scaled = F64(value) * 255.0 + 0.5;
      if (!(scaled > -2147483648.0 && scaled < 2147483648.0))
         return 0;
      return U8(U32(S32(scaled)) & 0xFF);
   }

   F32 clampChannel(F32 value)
   {
      if (value < 0.0f)
         return 0.0f;
      if (value > 1.0f)
         return 1.0f;
      return value;
   }
}

void ColorF::clamp()
{
   red = clampChannel(red);
   green = clampChannel(green);
   blue = clampChannel(blue);
   alpha = clampChannel(alpha);
}

ColorI ColorF::toColorI() const
{
   return ColorI(channelToByte(red), channelToByte(green), channelToByte(blue), channelToByte(alpha));
}

ColorF ColorI::toColorF() const
{
   return ColorF(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
}
