#include "interior/interiorLightAnim.h"

void addIntensityMap(U8 *pixels, U32 width, U32 height, const U8 *intensityMap, const ColorI &colour)
{
   const U32 channels[3] = {colour.red, colour.green, colour.blue};
   const U32 count = width * height;
   for (U32 i = 0; i < count; i++)
      for (U32 c = 0; c < 3; c++)
      {
         const U32 value = pixels[i * 3 + c] + ((channels[c] * intensityMap[i] + 128) >> 8);
         pixels[i * 3 + c] = U8(value > 255 ? 255 : value);
      }
}
