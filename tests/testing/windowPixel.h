// Test helper: one pixel of a window on a test's private display, read back
// from the X server as a person would see it, and a colour comparison with a
// tolerance (the software renderer's blending is not exact).
#pragma once
#include "platformLinux/x11.h"

#include <cstdlib>
#include <functional>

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

/// How many pixels of the whole window the test accepts; 0 when the window
/// cannot be read.
inline int countWindowPixels(Display *display, Window window, const std::function<bool(const Rgb &)> &accepts)
{
   XWindowAttributes attributes;
   if (!XGetWindowAttributes(display, window, &attributes))
      return 0;
   XImage *image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                             AllPlanes, ZPixmap);
   if (!image)
      return 0;
   int count = 0;
   for (int y = 0; y < attributes.height; y++)
      for (int x = 0; x < attributes.width; x++)
      {
         const unsigned long value = XGetPixel(image, x, y);
         const Rgb rgb = {int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF};
         count += accepts(rgb);
      }
   XDestroyImage(image);
   return count;
}

/// How many pixels of the whole window are within the tolerance of the
/// colour; 0 when the window cannot be read.
inline int countWindowColour(Display *display, Window window, const Rgb &colour, int tolerance = 12)
{
   return countWindowPixels(display, window, [&](const Rgb &rgb) { return nearColour(rgb, colour, tolerance); });
}
