// Key-letter animation, shared by the effect light and the sun flare.
//
// A channel (colour, brightness, radius, ...) is driven by a string of key
// letters played once per period and then again: "A" is the channel's
// minimum and "Z" its maximum, upper and lower case alike. A channel of n
// keys moves at (n - 1) / period keys a second; with interpolation on it
// blends between neighbouring keys, otherwise it steps.
//
// Invariants a caller must know:
// - Reading never leaves the string: a position past its end reads as "A",
//   and a character outside the letters counts as the nearer of "A" and "Z",
//   so a value always lies between the minimum and the maximum.
// - A channel without keys has rate 0.
#pragma once
#include "math/mathColor.h"
#include "platform/types.h"

/// One channel's clock and where it stands among its keys.
struct fxKeyChannel
{
   F32 elapsed = 0.0f;
   /// Keys a second.
   F32 rate = 0.0f;
   /// The keys at and after the current position, and how far between.
   S32 index = 0;
   S32 nextIndex = 0;
   F32 fraction = 0.0f;

   /// Starts the channel again: elapsed 0, and unless period is 0 the rate
   /// of count keys over it (0 without keys). A period of 0 keeps the rate.
   void reset(U32 count, F32 period);
   /// Moves the clock on by dt seconds, wrapping it by the period, and
   /// works out the key position (interpolating with lerp).
   void advance(F32 dt, F32 period, bool lerp);
};

/// The number of keys in a string (null has none).
U32 fxKeyCount(const char *keys);

/// The value of keys at the channel's position between min ("A") and max
/// ("Z").
F32 fxEvaluateKey(const char *keys, const fxKeyChannel &channel, F32 min, F32 max);

/// min + (k0 + (k1 - k0) x fraction) x (max - min) / 25, with k0 and k1 the
/// keys at index and nextIndex.
F32 fxEvaluateKey(const char *keys, S32 index, S32 nextIndex, F32 min, F32 max, F32 fraction);

/// A channel's value after dt more seconds: the channel advances and reads
/// keys between min and max, or, with no keys (count 0), stands still and
/// gives fallback.
F32 fxAnimateChannel(fxKeyChannel &channel, const char *keys, U32 count, F32 dt, F32 period, bool lerp, F32 min,
                     F32 max, F32 fallback);

/// The keys of a colour. The red keys drive the channel; green and blue are
/// read at the red keys' position from keys of their own, or from the red
/// keys with single.
struct fxColourKeys
{
   const char *red, *green, *blue;
   U32 redCount, greenCount, blueCount;
   bool single;
};

/// A colour after dt more seconds, each component between min's and max's,
/// with base's alpha. Without red keys, or (unless single) without green or
/// blue keys, it is base; the channel advances whenever there are red keys.
ColorF fxAnimateColour(fxKeyChannel &channel, const fxColourKeys &keys, F32 dt, F32 period, bool lerp,
                       const ColorF &min, const ColorF &max, const ColorF &base);

/// Raises a period to at least 0.1 seconds (a period that is not a number
/// becomes 0.1 too).
void fxRaisePeriod(F32 &period);
