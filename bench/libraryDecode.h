// The image libraries called directly, as the yardstick the engine's own
// loaders are measured against: one PNG or JPEG file into 8-bit pixels, rows
// packed top to bottom with no padding.
#pragma once
#include "platform/types.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <png.h>

/// Decodes a PNG (16-bit channels stripped, palettes and low depths
/// expanded); rows points into pixels. False when libpng gives up.
inline bool libpngDecode(FILE *file, std::vector<U8> &pixels, std::vector<png_bytep> &rows, U32 &width, U32 &height)
{
   png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
   png_infop info = png_create_info_struct(png);
   if (setjmp(png_jmpbuf(png)))
   {
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
   }
   png_init_io(png, file);
   png_read_info(png, info);
   png_set_strip_16(png);
   png_set_expand(png);
   png_read_update_info(png, info);
   const size_t rowBytes = png_get_rowbytes(png, info);
   width = png_get_image_width(png, info);
   height = png_get_image_height(png, info);
   pixels.assign(rowBytes * height, 0);
   rows.resize(height);
   for (U32 y = 0; y < height; y++)
      rows[y] = pixels.data() + y * rowBytes;
   png_read_image(png, rows.data());
   png_read_end(png, nullptr);
   png_destroy_read_struct(&png, &info, nullptr);
   return true;
}

/// Decodes a JPEG with libjpeg's standard error handling (which exits on a
/// broken file: the benchmarks only feed it files they wrote).
inline void libjpegDecode(FILE *file, std::vector<U8> &pixels, U32 &width, U32 &height)
{
   jpeg_decompress_struct info;
   jpeg_error_mgr errors;
   info.err = jpeg_std_error(&errors);
   jpeg_create_decompress(&info);
   jpeg_stdio_src(&info, file);
   jpeg_read_header(&info, TRUE);
   jpeg_start_decompress(&info);
   const size_t rowBytes = size_t(info.output_width) * info.output_components;
   width = info.output_width;
   height = info.output_height;
   pixels.assign(rowBytes * info.output_height, 0);
   while (info.output_scanline < info.output_height)
   {
      JSAMPROW row = pixels.data() + info.output_scanline * rowBytes;
      jpeg_read_scanlines(&info, &row, 1);
   }
   jpeg_finish_decompress(&info);
   jpeg_destroy_decompress(&info);
}
