/*
 * Turns strings of key letters into numbers and colours that change over time. Each step adds the
 * passed seconds to a channel's clock, wraps it by the period and multiplies it by the rate, which
 * gives two keys and a blend between them to scale between two limits. Only reset sets the rate,
 * so it must run before the first step and again when the key count changes.
 */
#include "game/fx/fxKeyAnimation.h"

#include <cmath>
#include <cstring>

namespace
{
   const F32 ShortestPeriod = 0.1f;
   /// Beyond any key string (texts hold at most 255 characters): keeps a
   /// position that a changed period made huge a whole number.
   const F32 FarthestPosition = 1.0e6f;

   /// The key at index as 0 ("A") to 25 ("Z").
   S32 keyValue(const char *keys, S32 index)
   {
      if (!keys || index < 0 || size_t(index) >= strlen(keys))
         return 0;
      char letter = keys[index];
      if (letter >= 'a' && letter <= 'z')
         letter = char(letter - 'a' + 'A');
      // Digits sort below "A" and read as 0, while a character between "Z" and "a", such as an
      // underscore, reads as 25.
      if (letter < 'A')
         return 0;
      if (letter > 'Z')
         return 25;
      return letter - 'A';
   }
}

void fxKeyChannel::reset(U32 count, F32 period)
{
   elapsed = 0.0f;
   index = nextIndex = 0;
   fraction = 0.0f;
   // Three keys over 5 seconds give 2 / 5 = 0.4 keys a second, so the last key is reached just as
   // the period ends; a single key gives 0 and stands still.
   if (period != 0.0f)
      rate = count > 0 ? F32(count - 1) / period : 0.0f;
}

void fxKeyChannel::advance(F32 dt, F32 period, bool lerp)
{
   elapsed += dt;
   if (elapsed > period && period > 0.0f)
   {
      // Whole periods at once (a long pause would otherwise loop for
      // long), then the last one as a loop would leave it: in (0, period].
      const F32 periods = std::ceil(elapsed / period) - 1.0f;
      // With a period of 5, elapsed 12 gives ceil(2.4) - 1 = 2 and leaves 2, while exactly 10
      // gives 1 and leaves 5, the last key rather than the first.
      if (periods > 0.0f)
         elapsed -= periods * period;
      while (elapsed > period)
         elapsed -= period;
   }
   if (!std::isfinite(elapsed))
      elapsed = 0.0f;
   F32 position = rate * elapsed;
   // Written as a negation so that a position that is not a number also becomes 0 before the cast
   // to S32.
   if (!(position >= 0.0f))
      position = 0.0f;
   else if (position > FarthestPosition)
      position = FarthestPosition;
   index = S32(std::floor(position));
   if (lerp)
   {
      nextIndex = S32(std::ceil(position));
      fraction = position - F32(index);
   }
   else
   {
      nextIndex = index;
      fraction = 0.0f;
   }
}

U32 fxKeyCount(const char *keys)
{
   return keys ? U32(strlen(keys)) : 0;
}

F32 fxEvaluateKey(const char *keys, const fxKeyChannel &channel, F32 min, F32 max)
{
   return fxEvaluateKey(keys, channel.index, channel.nextIndex, min, max, channel.fraction);
}

F32 fxEvaluateKey(const char *keys, S32 index, S32 nextIndex, F32 min, F32 max, F32 fraction)
{
   const F32 k0 = F32(keyValue(keys, index));
   const F32 k1 = F32(keyValue(keys, nextIndex));
   return min + (k0 + (k1 - k0) * fraction) * (max - min) / 25.0f;
}

F32 fxAnimateChannel(fxKeyChannel &channel, const char *keys, U32 count, F32 dt, F32 period, bool lerp, F32 min,
                     F32 max, F32 fallback)
{
   if (count == 0)
      return fallback;
   channel.advance(dt, period, lerp);
   return fxEvaluateKey(keys, channel, min, max);
}

ColorF fxAnimateColour(fxKeyChannel &channel, const fxColourKeys &keys, F32 dt, F32 period, bool lerp,
                       const ColorF &min, const ColorF &max, const ColorF &base)
{
   if (keys.redCount == 0)
      return base;
   channel.advance(dt, period, lerp);
   if (!keys.single && (keys.greenCount == 0 || keys.blueCount == 0))
      return base;
   const char *green = keys.single ? keys.red : keys.green;
   const char *blue = keys.single ? keys.red : keys.blue;
   return ColorF(fxEvaluateKey(keys.red, channel, min.red, max.red), fxEvaluateKey(green, channel, min.green, max.green),
                 fxEvaluateKey(blue, channel, min.blue, max.blue), base.alpha);
}

void fxRaisePeriod(F32 &period)
{
   if (!(period >= ShortestPeriod))
      period = ShortestPeriod;
}
