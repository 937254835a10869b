/*
 * Fills a descriptor with what an OpenGL window needs, and picks the closest format from a
 * display's list. The chooser walks the list once, drops formats that fail a hard requirement, and
 * keeps a running best by comparing colour, depth and stencil bits with the request. The winner
 * then replaces the request.
 */
#include "platform/pixelFormat.h"

void Platform::initPixelFormatDescriptor(PixelFormatDescriptor &descriptor, U8 colorBits, U8 depthBits,
                                         U8 stencilBits, bool stereo)
{
   descriptor = PixelFormatDescriptor();
   descriptor.flags = PixelFormatDescriptor::DrawToWindow | PixelFormatDescriptor::SupportOpenGL |
                      PixelFormatDescriptor::DoubleBuffer;
   if (stereo)
      descriptor.flags |= PixelFormatDescriptor::Stereo;
   descriptor.pixelType = PixelFormatDescriptor::TypeRGBA;
   descriptor.colorBits = colorBits;
   descriptor.depthBits = depthBits;
   descriptor.stencilBits = stencilBits;
}

S32 Platform::chooseBestPixelFormat(PixelFormatList &formats, PixelFormatDescriptor &request)
{
   const S32 MaxFormats = 256;
   S32 count = formats.count();
   if (count > MaxFormats)
      count = MaxFormats;

   S32 bestIndex = 0;
   PixelFormatDescriptor best;
   for (S32 i = 1; i <= count; i++)
   {
      PixelFormatDescriptor candidate;
      if (!formats.describe(i, candidate))
         continue;
      if (candidate.flags & PixelFormatDescriptor::GenericFormat)
         continue;
      if (candidate.pixelType != PixelFormatDescriptor::TypeRGBA)
         continue;
      // Extra flags are fine, missing ones are not: a stereo request of 0x27 rejects a candidate
      // with 0x25.
      if ((candidate.flags & request.flags) != request.flags)
         continue;
      if (!bestIndex)
      {
         bestIndex = i;
         best = candidate;
         continue;
      }
      // A field that already equals the request cannot trigger a replacement. For 24 depth bits,
      // 16 gives way to 32 and 32 to 24.
      bool better =
         (best.colorBits != request.colorBits &&
          (candidate.colorBits == request.colorBits || candidate.colorBits > best.colorBits)) ||
         (best.depthBits != request.depthBits &&
          (candidate.depthBits == request.depthBits || candidate.depthBits > best.depthBits)) ||
         (best.stencilBits != request.stencilBits &&
          (candidate.stencilBits == request.stencilBits ||
           (candidate.stencilBits > best.stencilBits && request.stencilBits > 0)));
      if (better)
      {
         bestIndex = i;
         best = candidate;
      }
   }
   // Copied only after the loop, since the comparisons need the original request.
   if (bestIndex)
      request = best;
   return bestIndex;
}
