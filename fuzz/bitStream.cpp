// Fuzzes every bit-stream read routine over random bytes, as the network
// layer reads them from a datagram: the stream itself picks the next routine
// and its width, with and without a string history, and each value read is
// checked against the range it may take.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "math/mathRoutineTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   // The first function gives 0 to 8 and the second 0 to 299, which is where the bound of 300 in
   // case 9 comes from.
   const BitStream::ClassIndexWidths someClasses = {
      [](U32 group, U32 type) -> U32 { return (group * 3 + type) % 9; },
      [](U32 group, U32 type) -> U32 { return (group * 7 + type * 5) % 300; },
   };

   void readEverything(BitStream &stream)
   {
      char text[256];
      // The pass limit is what ends the loop: the default case can move the position backwards, so
      // a stream could otherwise repeat the same reads forever.
      for (int pass = 0; pass < 256 && stream.isValid(); pass++)
      {
         U32 selector = stream.readUInt(4);
         // Five bits give 0 to 31; the cases below adjust this where a routine needs another
         // range.
         S32 width = S32(stream.readUInt(5));
         switch (selector)
         {
         case 0:
            // No bit may be set above the width: 5 bits must give less than 32, and 0 bits must
            // give 0.
            check(width == 32 || stream.readUInt(width) >> width == 0);
            break;
         case 1:
         {
            // Adding to low keeps high from falling below it, and the sum is at most 65790, so it
            // cannot wrap.
            U32 low = stream.readUInt(8), high = low + stream.readUInt(16);
            U32 value = stream.readUIntInRange(low, high);
            check(!stream.isValid() || value >= low);
            break;
         }
         case 2:
            // Shifts the width to 1 to 32, so there is a bit for the sign.
            stream.readSignMagnitudeInt(width + 1);
            break;
         case 3:
         {
            // A width of 0 is raised to 1, here and in case 4.
            F32 f = stream.readUnitFloat(width ? width : 1);
            check(!stream.isValid() || (f >= 0.0f && f <= 1.0f));
            break;
         }
         case 4:
         {
            F32 f = stream.readSignedUnitFloat(width ? width : 1);
            check(!stream.isValid() || (f >= -1.0f && f <= 1.0f));
            break;
         }
         case 5:
            check(stream.readVarUInt() < 0x80000000u);
            break;
         case 6:
         {
            Point3F normal;
            stream.readNormalAsAngles(&normal, width);
            break;
         }
         case 7:
         {
            MatrixF matrix;
            stream.readTransform(&matrix);
            break;
         }
         case 8:
         {
            Point3F point;
            // The stream keeps its reference point between reads, so each pass sets or clears it
            // and packed points are read both ways.
            if (width & 1)
               stream.setReferencePoint(Point3F(1.0f, 2.0f, 3.0f));
            else
               stream.clearReferencePoint();
            stream.readPackedPoint(&point, 0.01f);
            break;
         }
         case 9:
         {
            S32 index = stream.readClassIndex(U32(width % 3), U32(width % 4));
            check(index >= -1 && index < 300);
            break;
         }
         case 10:
         // Two selectors lead here, so texts are read twice as often as most other values. The
         // buffer takes 255 characters and the terminator.
         case 11:
            stream.readText(text);
            check(strlen(text) < 256);
            break;
         case 12:
            stream.readBit();
            break;
         case 13:
         {
            U8 bytes[32];
            // At most 248 bits, or 31 bytes, which fits the buffer.
            stream.readBits(width * 8, bytes);
            break;
         }
         case 14:
         {
            U8 bytes[4];
            // The mask limits the count to 0 to 3 bytes.
            stream.readBytes(U32(width) & 3, bytes);
            break;
         }
         default:
            // Jumps to any bit from 0 to 16383, which may be back over data already read or past
            // the end.
            stream.setBitPosition(S32(stream.readUInt(14)));
            break;
         }
      }
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      mathInstall(0);
      BitStream::setClassIndexWidths(&someClasses);
      return true;
   }();
   (void)ready;
   // Longer inputs are cut to the largest packet, not skipped.
   if (size > BitStream::MaxPacketBytes)
      size = BitStream::MaxPacketBytes;

   // An exact-size copy, so a read past the end shows as a heap overflow.
   U8 *bytes = static_cast<U8 *>(malloc(size ? size : 1));
   memcpy(bytes, data, size);

   BitStream plain(bytes, S32(size));
   readEverything(plain);

   char history[256] = {};
   // Starts again at the first bit of the same bytes, so the difference between the two runs is
   // the string history.
   BitStream withHistory(bytes, S32(size));
   withHistory.setStringHistory(history);
   readEverything(withHistory);
   // The history is written by the text reads and must still be terminated inside its 256 bytes.
   check(strlen(history) < 256);

   free(bytes);
   return 0;
}
