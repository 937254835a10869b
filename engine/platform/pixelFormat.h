// Pixel formats: the description of a framebuffer configuration that a
// display device asks for, and the chooser that picks the best one a
// display offers.
//
// Formats are numbered from 1; 0 means none. The chooser prefers, among
// formats that are not generic (software fallback) RGBA formats and that
// have every flag of the request, the first one matching the request's
// colour, depth and stencil bits, moving towards larger ones otherwise.
#pragma once
#include "platform/types.h"

struct PixelFormatDescriptor
{
   enum Flags : U32
   {
      DoubleBuffer = 0x01,
      Stereo = 0x02,
      DrawToWindow = 0x04,
      SupportOpenGL = 0x20,
      GenericFormat = 0x40,
   };
   enum PixelType : U8
   {
      TypeRGBA = 0,
      TypeColorIndex = 1,
   };

   U16 size = 40;
   U16 version = 1;
   U32 flags = 0;
   U8 pixelType = TypeRGBA;
   U8 colorBits = 0;
   U8 depthBits = 0;
   U8 stencilBits = 0;
};

/// The formats a display offers, numbered 1..count().
class PixelFormatList
{
public:
   virtual ~PixelFormatList() {}
   virtual S32 count() = 0;
   virtual bool describe(S32 index, PixelFormatDescriptor &descriptor) = 0;
};

namespace Platform
{
   /// Draw to window, OpenGL, double buffer (and stereo when asked), RGBA.
   void initPixelFormatDescriptor(PixelFormatDescriptor &descriptor, U8 colorBits, U8 depthBits, U8 stencilBits,
                                  bool stereo);
   /// The best format's index (its description copied over the request),
   /// or 0 when nothing fits. At most 256 formats are looked at.
   S32 chooseBestPixelFormat(PixelFormatList &formats, PixelFormatDescriptor &request);
}
