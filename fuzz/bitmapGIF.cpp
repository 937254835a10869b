// Fuzzes the .gif reader over bytes in memory.
#include "fuzzBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   return FuzzBitmap::readOne(data, size, &GBitmap::readGIF);
}
