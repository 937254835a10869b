// Colours: ColorF with four float channels and ColorI with four bytes, both
// red, green, blue, alpha in that order.
//
// Conversion from float to byte scales by 255, rounds half up and keeps the
// low byte without clamping, so 1.2 becomes 50 rather than 255; clamp first
// where a channel may lie outside [0, 1].
#pragma once
#include "platform/types.h"

struct ColorI;

struct ColorF
{
   F32 red = 0.0f;
   F32 green = 0.0f;
   F32 blue = 0.0f;
   F32 alpha = 1.0f;

   ColorF() = default;
   ColorF(F32 r, F32 g, F32 b, F32 a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}
   void set(F32 r, F32 g, F32 b, F32 a = 1.0f) { red = r; green = g; blue = b; alpha = a; }

   // Each channel to [0, 1], in place.
   void clamp();
   // This colour becomes a (1 - t) + b t, channel by channel.
   void interpolate(const ColorF &a, const ColorF &b, F32 t)
   {
      red = a.red * (1.0f - t) + b.red * t;
      green = a.green * (1.0f - t) + b.green * t;
      blue = a.blue * (1.0f - t) + b.blue * t;
      alpha = a.alpha * (1.0f - t) + b.alpha * t;
   }
   ColorI toColorI() const;
};

struct ColorI
{
   U8 red = 0;
   U8 green = 0;
   U8 blue = 0;
   U8 alpha = 255;

   ColorI() = default;
   ColorI(U8 r, U8 g, U8 b, U8 a = 255) : red(r), green(g), blue(b), alpha(a) {}
   void set(U8 r, U8 g, U8 b, U8 a = 255) { red = r; green = g; blue = b; alpha = a; }

   // Each channel divided by 255.
   ColorF toColorF() const;
};
