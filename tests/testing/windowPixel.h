// Test helper: one pixel of a window on a test's private display, read back
// from the X server as a person would see it, and a colour comparison with a
// tolerance (the software renderer's blending is not exact).
#pragma once
#include "platformLinux/x11.h"

#include <cstdlib>

struct Rgb
{
   int r, g, b;
};

/// The pixel at (x, y) of the window; {-1, -1, -1} when it cannot be read.
inline Rgb readWindowPixel(Display *display, Window window, int x, int y)
{
   Rgb rgb = {-1, -1, -1};
   XImage *image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
   if (image)
   {
      const unsigned long value = XGetPixel(image, 0, 0);
      rgb = {int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF};
      XDestroyImage(image);
   }
   return rgb;
}

/// Whether each channel is within the tolerance of the other colour's.
inline bool nearColour(const Rgb &a, const Rgb &b, int tolerance)
{
   return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
