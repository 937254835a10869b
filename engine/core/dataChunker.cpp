// DataChunker blocks: the header and its data come from one allocation.
#include "core/dataChunker.h"
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"

namespace
{
   // Results are 4-byte aligned, or pointer-aligned where pointers are wider,
   // so that records holding pointers may live in a chunker.
   const U32 Alignment = alignof(void *) > 4 ? U32(alignof(void *)) : 4u;
}

DataChunker::DataChunker(S32 blockSize)
   : mCurrentBlock(nullptr), mBlockSize(blockSize > 0 ? blockSize : ChunkSize)
{
   mCurrentBlock = newBlock(U32(mBlockSize));
}

DataChunker::~DataChunker()
{
   releaseAll();
}

DataChunker::DataChunkerBlock *DataChunker::newBlock(U32 size)
{
   // The data follows the header, which keeps it 8-byte aligned.
   DataChunkerBlock *block =
      static_cast<DataChunkerBlock *>(memoryAlloc(U32(sizeof(DataChunkerBlock)) + size, false));
   block->data = reinterpret_cast<U8 *>(block + 1);
   block->used = 0;
   block->size = size;
   block->next = nullptr;
   return block;
}

void *DataChunker::alloc(S32 size)
{
   AssertFatal(size >= 0, "DataChunker::alloc - negative size");
   U32 bytes = size > 0 ? U32(size) : 0;
   AssertFatal(bytes <= U32(mBlockSize), "DataChunker::alloc - request larger than a block");

   if (bytes > U32(mBlockSize))
   {
      // Served from a block of its own, kept behind the current one so that
      // the current block goes on filling.
      DataChunkerBlock *block = newBlock(bytes);
      block->used = bytes;
      if (mCurrentBlock)
      {
         block->next = mCurrentBlock->next;
         mCurrentBlock->next = block;
      }
      else
         mCurrentBlock = block;
      return block->data;
   }

   if (!mCurrentBlock || mCurrentBlock->used + bytes > mCurrentBlock->size)
   {
      DataChunkerBlock *block = newBlock(U32(mBlockSize));
      block->next = mCurrentBlock;
      mCurrentBlock = block;
   }

   void *result = mCurrentBlock->data + mCurrentBlock->used;
   U32 advance = (bytes + Alignment - 1) & ~(Alignment - 1);
   U32 left = mCurrentBlock->size - mCurrentBlock->used;
   mCurrentBlock->used += advance < left ? advance : left;
   return result;
}

void DataChunker::releaseAll()
{
   while (mCurrentBlock)
   {
      DataChunkerBlock *next = mCurrentBlock->next;
      memoryFree(mCurrentBlock);
      mCurrentBlock = next;
   }
}
