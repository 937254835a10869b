// The ".jpg" reader and writer, over libjpeg and the engine's streams.
//
// libjpeg's errors end the read or write with a console error and false
// instead of ending the process. A source that runs dry ends the image with
// an end-of-image marker, as the library's own file source does, so a
// truncated file decodes what it holds and never waits for more. Greyscale
// files load as Alpha, colour files as RGB; other colour spaces are refused.
#include "console/console.h"
#include "dgl/bitmapStreams.h"
#include "dgl/gBitmap.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace
{
   enum
   {
      StreamBufferBytes = 4096,
      MaxWriteRows = 4096,
      // The decoder's own working memory (progressive coefficients).
      MaxDecoderBytes = 768u << 20,
   };

   // manager has to stay the first member: libjpeg knows just the jpeg_error_mgr, and
   // jpegErrorExit casts that pointer back to the whole struct. JpegSource and JpegDestination
   // depend on the same layout.
   struct JpegErrors
   {
      jpeg_error_mgr manager;
      jmp_buf jump;
      const char *action;
   };

   // libjpeg requires that this handler does not return. The jump goes to the setjmp in decodeJpeg
   // or encodeJpeg, whichever set errors->jump, and the library's state is destroyed there.
   void jpegErrorExit(j_common_ptr info)
   {
      JpegErrors *errors = reinterpret_cast<JpegErrors *>(info->err);
      char message[JMSG_LENGTH_MAX];
      (*info->err->format_message)(info, message);
      Con::printError("Error %s JPEG file:\n %s", errors->action, message);
      longjmp(errors->jump, 1);
   }

   void jpegQuiet(j_common_ptr)
   {
      // Warnings (a premature end, corrupt data) are counted, not printed.
   }

   struct JpegSource
   {
      jpeg_source_mgr manager;
      Stream *stream;
      JOCTET buffer[StreamBufferBytes];
   };

   void sourceStart(j_decompress_ptr)
   {
   }

   // Replaces the buffer's contents. With 5000 bytes left in a stream that reports its position,
   // the calls give 4096, then 904, then the 2-byte end marker.
   boolean sourceFill(j_decompress_ptr info)
   {
      JpegSource *source = reinterpret_cast<JpegSource *>(info->src);
      U32 count = BitmapStreams::readAvailable(*source->stream, StreamBufferBytes, source->buffer);
      if (count == 0)
      {
         WARNMS(info, JWRN_JPEG_EOF);
         source->buffer[0] = 0xFF;
         source->buffer[1] = JPEG_EOI;
         count = 2;
      }
      source->manager.next_input_byte = source->buffer;
      source->manager.bytes_in_buffer = count;
      // TRUE means that data is there; FALSE would make libjpeg suspend, which decodeJpeg is not
      // written to resume from.
      return TRUE;
   }

   void sourceSkip(j_decompress_ptr info, long count)
   {
      if (count <= 0)
         return;
      jpeg_source_mgr &manager = *info->src;
      // The buffered bytes are subtracted before sourceFill overwrites bytes_in_buffer. Skipping
      // 5000 with 1000 buffered leaves 4000, refills to 4096 and ends with 96. Past the end of the
      // stream a refill still supplies 2 bytes, so the loop ends.
      while (size_t(count) > manager.bytes_in_buffer)
      {
         count -= long(manager.bytes_in_buffer);
         sourceFill(info);
      }
      manager.next_input_byte += count;
      manager.bytes_in_buffer -= size_t(count);
   }

   void sourceEnd(j_decompress_ptr)
   {
   }

   struct JpegDestination
   {
      jpeg_destination_mgr manager;
      Stream *stream;
      JOCTET buffer[StreamBufferBytes];
   };

   void destinationStart(j_compress_ptr info)
   {
      JpegDestination *destination = reinterpret_cast<JpegDestination *>(info->dest);
      destination->manager.next_output_byte = destination->buffer;
      destination->manager.free_in_buffer = StreamBufferBytes;
   }

   // Called when the buffer is full, so StreamBufferBytes are written without looking at
   // free_in_buffer, which libjpeg does not keep current for this call.
   boolean destinationEmpty(j_compress_ptr info)
   {
      JpegDestination *destination = reinterpret_cast<JpegDestination *>(info->dest);
      if (!destination->stream->writeBytes(StreamBufferBytes, destination->buffer))
         ERREXIT(info, JERR_FILE_WRITE);
      destination->manager.next_output_byte = destination->buffer;
      destination->manager.free_in_buffer = StreamBufferBytes;
      return TRUE;
   }

   // Called by jpeg_finish_compress to write the remainder: with 3996 bytes free, the first 100 go
   // out. A failure here still jumps, so encodeJpeg cannot report success over a lost tail.
   void destinationEnd(j_compress_ptr info)
   {
      JpegDestination *destination = reinterpret_cast<JpegDestination *>(info->dest);
      const U32 count = U32(StreamBufferBytes - destination->manager.free_in_buffer);
      if (count && !destination->stream->writeBytes(count, destination->buffer))
         ERREXIT(info, JERR_FILE_WRITE);
   }

   void initErrors(JpegErrors &errors, const char *action)
   {
      // Fills in the whole manager, so the two replacements have to come after it.
      jpeg_std_error(&errors.manager);
      errors.manager.error_exit = jpegErrorExit;
      errors.manager.output_message = jpegQuiet;
      errors.action = action;
   }

   // Runs under the error jump: only plain data lives in this frame.
   bool decodeJpeg(GBitmap &bitmap, jpeg_decompress_struct &info, JpegErrors &errors, JpegSource &source)
   {
      // Zero on the direct call, 1 when jpegErrorExit jumps back from inside the library. info,
      // errors and source live in readJPEG's frame and so outlast the jump.
      if (setjmp(errors.jump))
      {
         jpeg_destroy_decompress(&info);
         bitmap.deleteImage();
         return false;
      }
      jpeg_create_decompress(&info);
      info.mem->max_memory_to_use = MaxDecoderBytes;
      source.manager.init_source = sourceStart;
      source.manager.fill_input_buffer = sourceFill;
      source.manager.skip_input_data = sourceSkip;
      source.manager.resync_to_restart = jpeg_resync_to_restart;
      source.manager.term_source = sourceEnd;
      source.manager.bytes_in_buffer = 0;
      source.manager.next_input_byte = nullptr;
      info.src = &source.manager;

      // TRUE makes a file with tables but no image an error. The header read also picks
      // out_color_space, which is tested below: YCbCr files come out as JCS_RGB.
      jpeg_read_header(&info, TRUE);
      GBitmap::PixelFormat format;
      if (info.out_color_space == JCS_GRAYSCALE)
         format = GBitmap::Alpha;
      else if (info.out_color_space == JCS_RGB)
         format = GBitmap::RGB;
      else
      {
         Con::printError("Error reading JPEG file:\n %s", "only greyscale and colour images are read");
         jpeg_destroy_decompress(&info);
         return false;
      }
      // Checked before jpeg_start_decompress, which allocates working memory according to the
      // image's size.
      if (!GBitmap::isSizeAllowed(info.image_width, info.image_height, GBitmap::bytesPerPixelOf(format)))
      {
         Con::printError("Error reading JPEG file:\n %s", "the image is too large");
         jpeg_destroy_decompress(&info);
         return false;
      }

      jpeg_start_decompress(&info);
      // Scanlines are written straight into the bitmap, so more components than the format has
      // bytes per pixel would run past the row. ERREXIT jumps to the setjmp above, which cleans
      // up.
      if (U32(info.output_components) != GBitmap::bytesPerPixelOf(format))
         ERREXIT(&info, JERR_BAD_IN_COLORSPACE);
      bitmap.allocate(info.output_width, info.output_height, false, format);
      while (info.output_scanline < info.output_height)
      {
         JSAMPROW row = bitmap.getPixelAddress(0, info.output_scanline);
         if (jpeg_read_scanlines(&info, &row, 1) != 1)
            ERREXIT(&info, JERR_INPUT_EOF);
      }
      jpeg_finish_decompress(&info);
      jpeg_destroy_decompress(&info);
      return true;
   }

   bool encodeJpeg(const GBitmap &bitmap, jpeg_compress_struct &info, JpegErrors &errors,
                   JpegDestination &destination)
   {
      if (setjmp(errors.jump))
      {
         jpeg_destroy_compress(&info);
         return false;
      }
      jpeg_create_compress(&info);
      destination.manager.init_destination = destinationStart;
      destination.manager.empty_output_buffer = destinationEmpty;
      destination.manager.term_destination = destinationEnd;
      info.dest = &destination.manager;

      info.image_width = bitmap.getMipWidth(0);
      info.image_height = bitmap.getMipHeight(0);
      info.input_components = int(bitmap.getBytesPerPixel());
      // writeJPEG admits RGB and Alpha, so what is not RGB here has one byte a pixel.
      info.in_color_space = bitmap.getFormat() == GBitmap::RGB ? JCS_RGB : JCS_GRAYSCALE;
      // Needs in_color_space to be set already and resets the quality tables, so it stands between
      // the two.
      jpeg_set_defaults(&info);
      jpeg_set_quality(&info, int(GBitmap::smJpegQuality > 100 ? 100 : GBitmap::smJpegQuality), FALSE);
      jpeg_start_compress(&info, TRUE);
      while (info.next_scanline < info.image_height)
      {
         JSAMPROW row = const_cast<JSAMPROW>(bitmap.getPixelAddress(0, info.next_scanline));
         jpeg_write_scanlines(&info, &row, 1);
      }
      jpeg_finish_compress(&info);
      jpeg_destroy_compress(&info);
      return true;
   }
}

bool GBitmap::readJPEG(Stream &stream)
{
   deleteImage();
   jpeg_decompress_struct info;
   JpegErrors errors;
   initErrors(errors, "reading");
   // Has to be set before jpeg_create_decompress, which keeps the pointer and may already report
   // through it.
   info.err = &errors.manager;
   JpegSource source;
   source.stream = &stream;
   return decodeJpeg(*this, info, errors, source);
}

bool GBitmap::writeJPEG(Stream &stream) const
{
   // Level 0 may have at most 4095 rows. A refusal prints nothing and writes nothing; a failure
   // during encoding leaves the bytes already written in the stream.
   if ((mFormat != RGB && mFormat != Alpha) || !mBits || getMipHeight(0) >= MaxWriteRows)
      return false;
   jpeg_compress_struct info;
   JpegErrors errors;
   initErrors(errors, "writing");
   info.err = &errors.manager;
   JpegDestination destination;
   destination.stream = &stream;
   return encodeJpeg(*this, info, errors, destination);
}
