// The ".png" reader and writer, over libpng and the engine's streams.
//
// Every byte libpng asks for comes from the scratch arena and is given back
// at once when the read or write ends (the arena's fill level is put back):
// a file whose decoder needs more than the arena holds fails instead of
// reaching the heap. Reading keeps 8 bits per sample; greyscale loads as
// Alpha, greyscale or colour with a transparency chunk or an alpha channel as
// RGBA, everything else as RGB. At most MaxPngRows rows are read.
#include "console/console.h"
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "dgl/bitmapStreams.h"
#include "dgl/gBitmap.h"
#include "platform/platformMemory.h"

#include <png.h>

namespace
{
   enum
   {
      MaxPngRows = 2048,
      MaxPngWriteRows = 4096,
      SearchBufferBytes = 4 << 20,
   };

   // Null tells libpng that memory ran out. The size test keeps the U32 cast from turning an
   // oversized request into a small one.
   png_voidp pngAllocate(png_structp, png_alloc_size_t size)
   {
      return size <= 0xFFFFFFFFu ? ScratchArena::take(U32(size)) : nullptr;
   }

   // Blocks that libpng frees midway keep their place in the arena, so it has to hold the sum of
   // the requests, not their peak.
   void pngRelease(png_structp, png_voidp)
   {
      // Released all at once when the fill level is put back.
   }

   // Must not return, because libpng cannot go on after an error. The jump lands at the setjmp in
   // decodePng.
   void pngReadError(png_structp png, png_const_charp message)
   {
      Con::printError("Error reading PNG file:\n %s", message);
      png_longjmp(png, 1);
   }

   void pngWriteError(png_structp png, png_const_charp message)
   {
      Con::printError("Error writing PNG file:\n %s", message);
      png_longjmp(png, 1);
   }

   void pngWarning(png_structp, png_const_charp)
   {
   }

   // libpng expects exactly length bytes and cannot take fewer, so a truncated file fails here,
   // unlike in the JPEG reader.
   void pngReadBytes(png_structp png, png_bytep data, size_t length)
   {
      Stream *stream = static_cast<Stream *>(png_get_io_ptr(png));
      if (length > 0xFFFFFFFFu || BitmapStreams::readAvailable(*stream, U32(length), data) != length)
         png_error(png, "the file ends early");
   }

   void pngWriteBytes(png_structp png, png_bytep data, size_t length)
   {
      Stream *stream = static_cast<Stream *>(png_get_io_ptr(png));
      if (length > 0xFFFFFFFFu || !stream->writeBytes(U32(length), data))
         png_error(png, "the stream refused the bytes");
   }

   // Has to exist although it does nothing: given a null flush function, libpng uses its own,
   // which treats the io pointer as a FILE.
   void pngFlush(png_structp)
   {
   }

   // Runs under libpng's error jump: only plain data lives in this frame.
   bool decodePng(GBitmap &bitmap, Stream &stream)
   {
      png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngReadError, pngWarning, nullptr,
                                                 pngAllocate, pngRelease);
      if (!png)
      {
         Con::printError("Error reading PNG file:\n %s", "no memory for the decoder");
         return false;
      }
      // png, info and endInfo are set before the setjmp and not reassigned while a jump can
      // happen, so the error path can rely on them. endInfo takes the chunks that follow the
      // pixels.
      png_infop info = png_create_info_struct(png);
      png_infop endInfo = png_create_info_struct(png);
      if (!info || !endInfo)
      {
         png_destroy_read_struct(&png, info ? &info : nullptr, endInfo ? &endInfo : nullptr);
         Con::printError("Error reading PNG file:\n %s", "no memory for the decoder");
         return false;
      }
      // Zero at first, nonzero when pngReadError jumps back, which the png_error calls below also
      // cause. Pixels read so far are dropped with the image.
      if (setjmp(png_jmpbuf(png)))
      {
         png_destroy_read_struct(&png, &info, &endInfo);
         bitmap.deleteImage();
         return false;
      }

      png_set_read_fn(png, &stream, pngReadBytes);
      // readPNG has already taken the 8 signature bytes from the stream; without this call libpng
      // would look for them again.
      png_set_sig_bytes(png, 8);
      png_set_user_limits(png, GBitmap::MaxSide, GBitmap::MaxSide);
      png_read_info(png, info);

      png_uint_32 width = 0, height = 0;
      int bitDepth = 0, colorType = 0;
      png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
      if (height > MaxPngRows)
      {
         Con::printError("Error, cannot load pngs taller than 2048 pixels!");
         png_destroy_read_struct(&png, &info, &endInfo);
         return false;
      }

      // A tRNS chunk has to come before the pixel data, and png_read_info has read up to there, so
      // the answer is final.
      const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
      GBitmap::PixelFormat format = GBitmap::RGB;
      if (bitDepth == 16)
         png_set_strip_16(png);
      // Transformations and format are chosen together so that rows come out as the format stores
      // them. png_set_expand widens grey of 1, 2 or 4 bits to 8, turns palette indices into RGB
      // and a tRNS chunk into alpha.
      switch (colorType)
      {
         case PNG_COLOR_TYPE_GRAY:
            png_set_expand(png);
            if (transparency)
            {
               // Grey and its transparency mask make two bytes a pixel:
               // such an image loads as RGBA.
               png_set_gray_to_rgb(png);
               format = GBitmap::RGBA;
            }
            else
               format = GBitmap::Alpha;
            break;
         case PNG_COLOR_TYPE_RGB:
         case PNG_COLOR_TYPE_PALETTE:
            png_set_expand(png);
            format = transparency ? GBitmap::RGBA : GBitmap::RGB;
            break;
         case PNG_COLOR_TYPE_GRAY_ALPHA:
            png_set_expand(png);
            png_set_gray_to_rgb(png);
            format = GBitmap::RGBA;
            break;
         case PNG_COLOR_TYPE_RGB_ALPHA:
            png_set_expand(png);
            format = GBitmap::RGBA;
            break;
         default:
            break;
      }
      // Has to precede png_read_update_info, which applies the requested transformations to the
      // row size read below.
      png_set_interlace_handling(png);
      png_read_update_info(png, info);

      const size_t rowBytes = png_get_rowbytes(png, info);
      // Rows are decoded straight into the bitmap, so a longer one would overwrite what follows
      // it. A 100-pixel RGBA row must be 400 bytes.
      if (rowBytes != size_t(width) * GBitmap::bytesPerPixelOf(format))
         png_error(png, "unexpected row layout");

      bitmap.allocate(width, height, false, format);
      // At most 2048 pointers, 16384 bytes when a pointer has 8, from the same arena; readPNG
      // gives them back with the rest.
      png_bytep *rows = static_cast<png_bytep *>(ScratchArena::take(U32(height * sizeof(png_bytep))));
      if (!rows)
         png_error(png, "no memory for the row table");
      for (png_uint_32 y = 0; y < height; y++)
         rows[y] = bitmap.getPixelAddress(0, y);
      png_read_image(png, rows);
      // Reads on to the end chunk, so a file cut off after its pixels still fails and loses its
      // image.
      png_read_end(png, endInfo);
      png_destroy_read_struct(&png, &info, &endInfo);
      return true;
   }

   bool encodePng(const GBitmap &bitmap, Stream &stream, U32 zlibLevel, U32 zlibStrategy, U32 filterSet)
   {
      png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, pngWriteError, pngWarning,
                                                  nullptr, pngAllocate, pngRelease);
      if (!png)
      {
         Con::printError("Error writing PNG file:\n %s", "no memory for the encoder");
         return false;
      }
      png_infop info = png_create_info_struct(png);
      if (!info)
      {
         png_destroy_write_struct(&png, nullptr);
         Con::printError("Error writing PNG file:\n %s", "no memory for the encoder");
         return false;
      }
      // Errors raised through pngWriteError land here. Bytes already passed to the stream stay
      // there.
      if (setjmp(png_jmpbuf(png)))
      {
         png_destroy_write_struct(&png, &info);
         return false;
      }

      png_set_write_fn(png, &stream, pngWriteBytes, pngFlush);
      // These settings have to be in place before the first row is written; filterSet is a mask of
      // PNG_FILTER_ bits.
      png_set_compression_strategy(png, int(zlibStrategy));
      png_set_compression_window_bits(png, 15);
      png_set_compression_level(png, int(zlibLevel));
      png_set_filter(png, 0, int(filterSet));

      int colorType = PNG_COLOR_TYPE_RGB;
      if (bitmap.getFormat() == GBitmap::RGBA)
         colorType = PNG_COLOR_TYPE_RGB_ALPHA;
      else if (bitmap.getFormat() == GBitmap::Alpha)
         colorType = PNG_COLOR_TYPE_GRAY;
      const U32 width = bitmap.getMipWidth(0), height = bitmap.getMipHeight(0);
      png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      for (U32 y = 0; y < height; y++)
         png_write_row(png, const_cast<png_bytep>(bitmap.getPixelAddress(0, y)));
      png_write_end(png, info);
      png_destroy_write_struct(&png, &info);
      return true;
   }
}

bool GBitmap::readPNG(Stream &stream)
{
   U8 signature[8];
   // Checked before deleteImage, so a stream that is not a PNG leaves the bitmap's old contents in
   // place, unlike the later failures.
   if (!stream.readBytes(sizeof(signature), signature) || png_sig_cmp(signature, 0, sizeof(signature)) != 0)
   {
      Con::printError("Error reading PNG file:\n %s", "not a PNG file");
      return false;
   }
   deleteImage();
   // Saved before libpng's first request and put back on success and failure alike, after
   // decodePng has destroyed its structs. As pngRelease does nothing, this is what frees the
   // decoder's memory.
   const U32 fillLevel = ScratchArena::getFillLevel();
   const bool ok = decodePng(*this, stream);
   ScratchArena::setFillLevel(fillLevel);
   return ok;
}

bool GBitmap::writePNGWithSettings(Stream &stream, U32 zlibLevel, U32 zlibStrategy, U32 filterSet) const
{
   if ((mFormat != RGB && mFormat != RGBA && mFormat != Alpha) || !mBits || getMipHeight(0) >= MaxPngWriteRows)
      return false;
   // Putting the level back after a write lets the trials of writePNG reuse the same arena space.
   const U32 fillLevel = ScratchArena::getFillLevel();
   const bool ok = encodePng(*this, stream, zlibLevel, zlibStrategy, filterSet);
   ScratchArena::setFillLevel(fillLevel);
   return ok;
}

bool GBitmap::writePNG(Stream &stream, bool exhaustive) const
{
   enum
   {
      DefaultLevel = 6,
      DefaultStrategy = 0,
      AllFilters = PNG_ALL_FILTERS,
   };
   if (!exhaustive)
      return writePNGWithSettings(stream, DefaultLevel, DefaultStrategy, AllFilters);

   static const U32 strategies[] = {0, 1};
   static const U32 filterSets[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,  PNG_FILTER_UP,
                                    PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
   U8 *buffer = static_cast<U8 *>(memoryAlloc(SearchBufferBytes, true));
   MemStream trial(SearchBufferBytes, buffer);
   // If no trial fits the 4 MiB buffer, these starting values remain and the final write equals
   // the non-exhaustive one.
   U32 bestSize = 0xFFFFFFFF, bestLevel = DefaultLevel, bestStrategy = DefaultStrategy, bestFilters = AllFilters;
   // Tries 10 levels, 2 strategies and 6 filter sets, 120 encodes, before the winner is written
   // once more to the real stream. The strict comparison keeps the earlier trial on a tie, hence
   // the lower level.
   for (U32 level = 0; level <= 9; level++)
      for (U32 strategy : strategies)
         for (U32 filters : filterSets)
         {
            // Rewinding makes the position after the write the size of this trial alone.
            trial.setPosition(0);
            // A trial that does not fit the buffer proves nothing about its size.
            if (!writePNGWithSettings(trial, level, strategy, filters))
               continue;
            if (trial.getPosition() < bestSize)
            {
               bestSize = trial.getPosition();
               bestLevel = level;
               bestStrategy = strategy;
               bestFilters = filters;
            }
         }
   memoryFree(buffer);
   return writePNGWithSettings(stream, bestLevel, bestStrategy, bestFilters);
}
