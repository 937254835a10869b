/*
 * Tests how a pixel format is chosen from a list without asking a real display driver.
 * StandInFormats serves descriptors from a vector, format() builds them from bit depths, and
 * chooseBestPixelFormat walks the list and returns a position, leaving the request as it was.
 */
#include "platform/pixelFormat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   class StandInFormats : public PixelFormatList
   {
   public:
      explicit StandInFormats(std::vector<PixelFormatDescriptor> formats) : mFormats(formats) {}
      S32 count() override { return S32(mFormats.size()); }
      bool describe(S32 index, PixelFormatDescriptor &descriptor) override
      {
         // Positions start at 1, so that 0 is free to mean that no format was found; the vector
         // index is one lower.
         if (index < 1 || index > count())
            return false;
         descriptor = mFormats[size_t(index - 1)];
         return true;
      }
      std::vector<PixelFormatDescriptor> mFormats;
   };

   PixelFormatDescriptor format(U8 color, U8 depth, U8 stencil, U32 extraFlags = 0, bool doubleBuffered = true)
   {
      PixelFormatDescriptor descriptor;
      Platform::initPixelFormatDescriptor(descriptor, color, depth, stencil, false);
      if (!doubleBuffered)
         descriptor.flags &= ~U32(PixelFormatDescriptor::DoubleBuffer);
      descriptor.flags |= extraFlags;
      return descriptor;
   }
}

TEST(PixelFormat, TheRequestDescriptorAsksForAWindowGLAndDoubleBuffering)
{
   PixelFormatDescriptor descriptor;
   Platform::initPixelFormatDescriptor(descriptor, 32, 24, 8, false);
   EXPECT_EQ(descriptor.size, 40);
   EXPECT_EQ(descriptor.version, 1);
   EXPECT_EQ(descriptor.flags, 0x25u);
   Platform::initPixelFormatDescriptor(descriptor, 16, 16, 0, true);
   // The last argument adds the single bit 0x02 to the 0x25 of the first request.
   EXPECT_EQ(descriptor.flags, 0x27u);
   EXPECT_EQ(descriptor.colorBits, 16);
}

TEST(PixelFormat, TheFirstExactMatchWinsOverLaterOnes)
{
   StandInFormats formats({format(16, 16, 0), format(32, 24, 8), format(32, 24, 8), format(32, 32, 8)});
   PixelFormatDescriptor request = format(32, 24, 8);
   // Positions 2 and 3 are identical exact matches, and the earlier one wins even though position
   // 4 offers more depth.
   EXPECT_EQ(Platform::chooseBestPixelFormat(formats, request), 2);
   EXPECT_EQ(request.depthBits, 24);
}

TEST(PixelFormat, GenericSingleBufferedAndIndexedFormatsAreSkipped)
{
   PixelFormatDescriptor indexed = format(32, 24, 8);
   indexed.pixelType = PixelFormatDescriptor::TypeColorIndex;
   StandInFormats formats({format(32, 24, 8, PixelFormatDescriptor::GenericFormat), format(32, 24, 8, 0, false),
                           indexed, format(16, 16, 0)});
   PixelFormatDescriptor request = format(32, 24, 8);
   // The first three match the requested bits but are generic, single-buffered and indexed in
   // turn. The 16-bit format wins only because it is the one left.
   EXPECT_EQ(Platform::chooseBestPixelFormat(formats, request), 4);
}

TEST(PixelFormat, OnlyGenericFormatsGiveNone)
{
   StandInFormats formats({format(32, 24, 8, PixelFormatDescriptor::GenericFormat)});
   PixelFormatDescriptor request = format(32, 24, 8);
   EXPECT_EQ(Platform::chooseBestPixelFormat(formats, request), 0);
   EXPECT_EQ(request.flags, 0x25u);   // the request is left as it was
}

TEST(PixelFormat, WithoutAnExactMatchLargerBitsAreTaken)
{
   StandInFormats formats({format(16, 16, 0), format(24, 24, 0), format(24, 24, 8)});
   PixelFormatDescriptor request = format(32, 24, 8);
   // No entry has 32 color bits. Positions 2 and 3 tie on color and depth, so the 8 stencil bits
   // decide.
   EXPECT_EQ(Platform::chooseBestPixelFormat(formats, request), 3);
}
