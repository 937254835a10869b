// Chunk files: a tree of chunk objects (simChunk.h) stored as records.
//
// File layout (little-endian):
//   offset 0   U32   magic "CCHK" (low byte 'C')
//   offset 4   U32   file version, 2
//   offset 8   ...   the root chunk's record
// Record:
//   U8          H, the header's byte length
//   H bytes     header, a bit stream without string history:
//                 writeVarUInt  version the chunk was written with
//                 writeVarUInt  data length
//                 writeText     four-letter code text (max 4, Huffman)
//                 writeVarUInt  child count
//                 32 bits       CRC-32 of the data from 0xFFFFFFFF, not
//                               inverted (written, never verified)
//               unused high bits of the last byte are 0
//   data        the chunk's own bytes
//   children    one record per child, in the group's order
//
// Loading registers every chunk with the simulation and puts the root into
// "ChunkFileGroup". Every length and count is checked against the bytes
// left in the file before anything is allocated; a damaged record ends the
// load with an error and keeps the chunks read before it (the root stays
// when it was read whole). A file that does not start with a whole root
// record loads nothing.
#pragma once
#include "console/simObject.h"
#include "core/resManager.h"

class SimChunk;
class Stream;

class ChunkFile : public ResourceInstance
{
public:
   ChunkFile();

   // Writes through the resource manager's writable-file rule; false (after
   // an error) when the file cannot be opened or not written whole.
   bool save(const char *path);
   bool load(Stream &stream);

   // The create function of ".chunk": a loaded file, or null.
   static ResourceInstance *createFromStream(Stream &stream);

   SimChunk *getRoot() const;
   void setRoot(SimChunk *root);

   enum
   {
      Magic = 0x4B484343,   // "CCHK"
      FileVersion = 2,
      // Deeper trees are refused as damaged.
      MaxDepth = 256,
   };

private:
   bool saveInner(Stream &stream, SimChunk *chunk);
   // Null when the record is damaged; *damaged tells whether the load must
   // stop (children read before the damage stay with their parents).
   SimChunk *loadInner(Stream &stream, U32 depth, bool *damaged);

   SimObjectRef<SimChunk> mRoot;
};
