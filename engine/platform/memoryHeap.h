// The engine heap: best-fit blocks carved from large pools of system memory.
//
// Payloads are rounded up to 16 bytes and are 16-byte aligned. Every block
// knows its neighbours in address order, so a freed block merges with free
// neighbours at once and no two free blocks are ever adjacent. Free blocks are
// kept in a red-black tree keyed by payload size, one node per distinct size
// with a list of the blocks of that size, so best fit is logarithmic in the
// number of distinct free sizes.
//
// A heap takes pools of at least MinPoolBytes from the system and gives them
// back only when it is destroyed or when the system runs out of memory; the
// engine's global heap is never destroyed. A block that fills a pool of its
// own grows by resizing that pool, so a block growing step by step past the
// pool size leaves no outgrown pools behind. A heap is not locked: callers that
// share one across threads lock around it (platformMemory does).
//
// Small blocks (payloads up to CachedPayloadBytes) are not merged back at once
// when freed: each size has a short list of freed blocks of its own, and an
// allocation of that size takes the newest of them, so that the common
// allocate-and-free pattern skips the tree. Cached blocks stay out of the tree
// and out of the free reports: they go back to the tree (merging with their
// neighbours) before the heap takes a new pool and whenever the free blocks
// are visited, counted or validated. Freeing a cached block again is the same
// fatal assertion as any double free.
//
// Layout on every build (no pointer is stored in a block header, so headers
// are 16 bytes and payloads stay 16-byte aligned on 64-bit machines too):
//
//   pool:  | pool header, 32 bytes | block | block | ... |   (blocks tile it)
//   block: | U32 payload | U32 previous payload | U32 flags | U32 links |
//          | payload (multiple of 16 bytes) ...                          |
//   flags: 0 free, 1 allocated, 3 allocated through the array form,
//          4 freed and held in its size's cache
//   links: bit 0 first block of its pool, bit 1 last block of its pool,
//          bits 16-31 a fixed mark of the heap's blocks
//   a free payload begins with the next and previous free block of its size.
#pragma once
#include "platform/types.h"

class MemoryHeap
{
public:
   static const U32 MinPoolBytes = 8 * 1024 * 1024;   ///< smallest pool data size
   static const U32 HeaderBytes = 16;                 ///< block header before each payload
   static const U32 NodesPerPool = 2048;              ///< size-tree nodes carved per node pool
   static const U32 CachedPayloadBytes = 4096;        ///< largest payload kept in a size cache
   static const U32 CacheClasses = CachedPayloadBytes / 16;

   /// Size-class statistics of the free blocks, as "FreeMemoryDump" prints them.
   struct FreeClassStats
   {
      U32 bound;      ///< upper bound of the class: 16 << class index
      U32 count;      ///< free blocks in the class
      U32 depthSum;   ///< sum over the blocks of their node's depth in the tree
      U32 maxDepth;
      U32 minDepth;
   };
   static const U32 FreeClassCount = 20;

   /// Called when the system allocator cannot supply a pool; does not return.
   typedef void (*OutOfMemoryHandler)();

   /// An empty heap; constant-initialised, so a static heap is usable before
   /// any constructor of the program runs.
   constexpr MemoryHeap()
      : mPools(nullptr), mNodePools(nullptr), mFreeNodes(nullptr), mRoot(nullptr),
        mAllocationCount(0), mBreakAt(-1), mOutOfMemory(nullptr), mNil(), mCache(), mCacheCount(),
        mCachedBlocks(0)
   {
   }
   ~MemoryHeap();

   /// A payload of at least size bytes (rounded up to 16), or null for 0.
   void *alloc(U32 size, bool array);
   /// Returns a payload; null does nothing. Freeing a block twice, or memory
   /// the heap did not hand out, is a fatal assertion (and changes nothing).
   void free(void *payload);
   /// Resizes in place where possible; size 0 frees, a null payload allocates.
   void *realloc(U32 size, void *payload);

   /// Payload bytes of an allocated block.
   static U32 payloadSize(const void *payload);
   /// Flags of an allocated block: 1 scalar, 3 array.
   static U32 blockFlags(const void *payload);

   /// Number of allocations made so far.
   U32 getAllocationCount() const { return mAllocationCount; }
   /// Break into the debugger when the allocation counter reaches n (-1: never).
   void setBreakAlloc(S32 n) { mBreakAt = n; }

   /// Calls visit(payload size, user) for every free block, by ascending size.
   /// Cached blocks go back to the tree first.
   void visitFreeBlocks(void (*visit)(U32 size, void *user), void *user);
   /// Fills classes[FreeClassCount] and the totals over them; cached blocks
   /// go back to the tree first.
   void getFreeStats(FreeClassStats *classes, FreeClassStats &total);
   /// Checks the size caches, then returns their blocks to the tree and checks
   /// the pools, the neighbour links and the red-black tree; false on the first
   /// inconsistency.
   bool validate();

   /// Returns every cached block to the tree, merging it with free neighbours.
   void flushCache();
   /// Number of freed blocks held in the size caches.
   U32 getCachedBlockCount() const { return mCachedBlocks; }

   /// Returns every pool to the system (the out-of-memory stop and tests).
   void releaseAll();
   void setOutOfMemoryHandler(OutOfMemoryHandler handler) { mOutOfMemory = handler; }

private:
   struct Block;
   struct Pool;
   struct FreeLinks;
   static FreeLinks *freeLinks(Block *block);
   static bool checkAllocated(const void *payload);
   void releaseToTree(Block *block);
   bool checkCache() const;
   bool checkPools() const;
   struct Node
   {
      U32 key;          ///< payload size shared by the blocks of this node
      U32 black;        ///< 1 black, 0 red
      Node *parent;
      Node *left;
      Node *right;
      Block *first;     ///< free blocks of this size, oldest first
      Block *last;
      constexpr Node()
         : key(0), black(1), parent(nullptr), left(nullptr), right(nullptr), first(nullptr), last(nullptr)
      {
      }
   };

   Node *nodeFor(U32 size) const;
   Node *bestFit(U32 size) const;
   void insertFree(Block *block);
   void removeFree(Block *block);
   Node *takeNode();
   void insertNode(Node *node);
   void deleteNode(Node *node);
   void rotateLeft(Node *x);
   void rotateRight(Node *x);
   void transplant(Node *u, Node *v);
   Block *newBlockPool(U32 size);
   // Grows a block that is alone in its pool (perhaps with a free rest) by
   // resizing the pool through the system; null when it is not alone.
   void *growOwnPool(Block *block, U32 size);
   [[noreturn]] void exhausted();
   void split(Block *block, U32 size);
   void absorbNext(Block *block);
   void *systemAlloc(U64 bytes);
   void initialise();

   Pool *mPools;
   Pool *mNodePools;
   Node *mFreeNodes;
   Node *mRoot;                  ///< null until the first operation, then mNil when empty
   U32 mAllocationCount;
   S32 mBreakAt;
   OutOfMemoryHandler mOutOfMemory;
   Node mNil;                    ///< sentinel for every missing child and the root's parent
   Block *mCache[CacheClasses];  ///< freed blocks of payload 16 * (i + 1), newest first
   U16 mCacheCount[CacheClasses];
   U32 mCachedBlocks;
};
