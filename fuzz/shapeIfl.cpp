// Fuzzes the ".ifl" frame-list reader: the bytes as one file of frames for
// one IFL material of an empty shape; the frame times must only grow.
#include "fuzzConsole.h"

#include "core/memStream.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   TSShape shape;
   shape.materialList = new TSMaterialList;
   TSShape::IflMaterial ifl = {0, 0, 0, 0, 0};
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   shape.readIflFrames(stream, ifl);
   if (U32(ifl.frameCount) != shape.iflFrameTimes.size() || shape.materialList->size() != U32(ifl.frameCount))
      std::abort();
   for (U32 i = 1; i < shape.iflFrameTimes.size(); i++)
      if (shape.iflFrameTimes[i] < shape.iflFrameTimes[i - 1])
         std::abort();
   return 0;
}
