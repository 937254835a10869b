// Arbitrary bytes loaded as a chunk file: the loader must refuse or keep
// what it read without reading past the input, and every chunk it keeps
// must hang under the root in "ChunkFileGroup".
#include "console/simManager.h"
#include "core/chunkFile.h"
#include "core/memStream.h"
#include "core/simChunk.h"
#include "fuzzConsole.h"

#include <cstdlib>

namespace
{
   void checkTree(SimChunk *chunk)
   {
      for (SimObject *child : *chunk)
      {
         SimChunk *childChunk = dynamic_cast<SimChunk *>(child);
         if (!childChunk || childChunk->getGroup() != chunk)
            abort();
         checkTree(childChunk);
      }
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   static bool mapped = false;
   if (!mapped)
   {
      SimChunk::initChunkMappings();
      mapped = true;
   }

   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   ChunkFile *file = static_cast<ChunkFile *>(ChunkFile::createFromStream(stream));
   if (!file)
      return 0;
   SimChunk *root = file->getRoot();
   if (!root || root->getGroup() != Sim::gChunkFileGroup)
      abort();
   checkTree(root);
   root->deleteObject();
   delete file;
   return 0;
}
