// DataChunker: a bump allocator over a chain of fixed-size blocks.
//
// For many small records that live as long as their owner: each alloc takes
// the next bytes of the newest block (4-byte aligned, and
// pointer-aligned on machines with 8-byte pointers) and nothing is freed
// one by one; releaseAll (or destruction) frees every block at once.
//
// A single request larger than the block size raises a fatal assertion; if
// the handler lets the program go on, the request is served from a block of
// its own, so memory is never overrun.
#pragma once
#include "platform/types.h"

class DataChunker
{
public:
   enum
   {
      ChunkSize = 16376,
   };

   explicit DataChunker(S32 blockSize = ChunkSize);
   ~DataChunker();

   void *alloc(S32 size);
   void  releaseAll();

   S32 getBlockSize() const { return mBlockSize; }

private:
   struct DataChunkerBlock
   {
      DataChunkerBlock *next;
      U8  *data;
      U32  used;
      U32  size;
   };

   DataChunkerBlock *newBlock(U32 size);

   DataChunkerBlock *mCurrentBlock;
   S32 mBlockSize;

   DataChunker(const DataChunker &) = delete;
   DataChunker &operator=(const DataChunker &) = delete;
};
