// The bitmap mip filter table and the processor-specific mip routines.
//
// A level filter box-filters one mip level (2x2 source pixels per destination
// pixel) into the next; it receives the source level's size, and the
// destination is max(1, width / 2) by max(1, height / 2). A level one pixel
// tall (or wide) pairs its row (or column) with itself, so no routine reads
// past the source level. The table holds the portable routines from static
// initialisation on; installMipFilters, run at the end of processor
// identification, swaps in the routines the processor allows.
//
// Pixel formats: RGB is 3 bytes (red, green, blue); RGBA 4 bytes; RGB5551 one
// U16 with red in bits 11-15, green 6-10, blue 1-5 and alpha in bit 0.
#pragma once
#include "platform/types.h"

struct MipFilterTable
{
   void (*filterRGB5551)(const U16 *source, U16 *destination, U32 sourceHeight, U32 sourceWidth);
   void (*filterRGB)(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth);
   void (*filterRGBA)(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth);
   void (*filterPalettized)(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth);
   // In place: RGB pixels become RGB5551 words from the buffer's start.
   void (*convertRGBTo5551)(U8 *pixels, U32 pixelCount);
};

extern MipFilterTable mipFilterTable;

void installMipFilters();

// Portable routines. The byte filters round ((sum + 2) >> 2; a one-pixel-wide
// level averages row pairs as (a + b + 1) >> 1).
void mipFilterRGB(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth);
void mipFilterRGBA(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth);
// Fills the destination with palette index 0.
void mipFilterPalettized(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth);
void convertRGBTo5551(U8 *pixels, U32 pixelCount);

// Processor-specific routines (installed when the processor has MMX).
// Fields are summed and divided by 4 with truncation; the result's alpha bit is 0.
void mipFilter5551(const U16 *source, U16 *destination, U32 sourceHeight, U32 sourceWidth);
// Truncates (sum >> 2), so it may differ from mipFilterRGB by 1; levels one
// pixel tall or wide, or narrower than 4 pixels, go to mipFilterRGB.
void mipFilterRGBMMX(const U8 *source, U8 *destination, U32 sourceHeight, U32 sourceWidth);
void convertRGBTo5551MMX(U8 *pixels, U32 pixelCount);
