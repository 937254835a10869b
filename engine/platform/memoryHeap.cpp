/*
 * Hands out 16-byte-aligned payloads from malloc'd pools that are cut into blocks, each behind a
 * header that leads to its neighbours. alloc tries a cache of freed blocks of the exact size, then
 * the best fit in a red-black tree of free sizes, then a new pool; free puts a block into the
 * cache or, when that is full, merges it into the tree. Free blocks keep their list links in their
 * own payload, while tree nodes live in separate pools. Two neighbouring blocks do not both stay
 * free. No function here takes a lock, so callers must keep threads apart.
 */
#include "platform/memoryHeap.h"

#include "platform/platformAssert.h"
#include "platform/platformProcess.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
   // Values of Block::flags; allocated blocks have 1 or 3. CachedBlock differs from FreeBlock so
   // that neighbours do not merge with a cached block, and from 1 and 3 so that checkAllocated
   // rejects a second free of it.
   const U32 FreeBlock = 0;
   const U32 CachedBlock = 4;
   const U32 FirstInPool = 1;
   const U32 LastInPool = 2;
   /// The high half of every block's links word: a freed pointer that does
   /// not carry it was never handed out by an engine heap.
   const U32 BlockMagic = 0xB10C0000u;
   const U32 MagicMask = 0xFFFF0000u;
   const U32 PoolHeaderBytes = 32;
   const U32 Align = 16;
   /// The largest payload whose pool size still fits the pool header's U32.
   const U64 MaxPayload = (0xFFFFFFFFull - PoolHeaderBytes - MemoryHeap::HeaderBytes) & ~U64(Align - 1);

   // Computes in 64 bits because rounding near the U32 limit overflows: 0xFFFFFFF8 becomes
   // 0x100000000. 20 becomes 32, and 32 stays 32.
   U64 roundUp(U64 size)
   {
      return (size + (Align - 1)) & ~U64(Align - 1);
   }

   /// How many freed blocks of a payload size its cache holds: enough for
   /// bursts of small objects, while all caches together hold a few megabytes
   /// at most.
   U32 cacheLimit(U32 size)
   {
      return size <= 256 ? 64 : size <= 1024 ? 16 : 4;
   }
}

// The blocks of a pool lie back to back, so size leads to the next header and prevSize to the one
// before. Code that changes a block's size must also update prevSize in the block after it.
struct MemoryHeap::Block
{
   U32 size;       ///< payload bytes, a multiple of 16
   U32 prevSize;   ///< payload bytes of the block before it (0 for the first)
   U32 flags;      ///< 0 free, 1 allocated, 3 allocated as an array
   U32 links;      ///< FirstInPool, LastInPool

   U8 *payload() { return reinterpret_cast<U8 *>(this + 1); }
   // The two link bits end the walk at the pool's borders, where no further header exists.
   Block *next() { return (links & LastInPool) ? nullptr : reinterpret_cast<Block *>(payload() + size); }
   Block *prev()
   {
      return (links & FirstInPool) ? nullptr : reinterpret_cast<Block *>(reinterpret_cast<U8 *>(this) - prevSize - HeaderBytes);
   }
   static Block *of(const void *payload) { return reinterpret_cast<Block *>(const_cast<void *>(payload)) - 1; }
};

/// The start of a free block's payload.
struct MemoryHeap::FreeLinks
{
   // On a 64-bit platform the two pointers take 16 bytes, exactly the smallest payload. Cached
   // blocks use only nextFree.
   Block *nextFree;
   Block *prevFree;
};

struct MemoryHeap::Pool
{
   U32 totalSize;     ///< data size + 32
   Pool *next;        ///< pools, newest first
   Block *firstBlock; ///< the first block, null for node pools
   U8 *dataStart;     ///< header address + 32
};

// A first payload starts 32 + 16 = 48 bytes into its pool, so it inherits malloc's 16-byte
// alignment; later ones keep it because headers and sizes are multiples of 16.
static_assert(alignof(std::max_align_t) >= 16, "the system allocator must give 16-byte alignment");

MemoryHeap::FreeLinks *MemoryHeap::freeLinks(Block *block)
{
   static_assert(sizeof(Block) == HeaderBytes, "block headers are 16 bytes");
   static_assert(sizeof(Pool) <= PoolHeaderBytes, "pool headers fit 32 bytes");
   return reinterpret_cast<FreeLinks *>(block + 1);
}

MemoryHeap::~MemoryHeap()
{
   releaseAll();
}

// mNil stands in for each missing child and for the root's parent. Being black, it lets the tree
// code read colours without testing for null. A null mRoot marks a heap that has not been set up
// yet.
void MemoryHeap::initialise()
{
   mNil.black = 1;
   mNil.parent = mNil.left = mNil.right = &mNil;
   mRoot = &mNil;
}

void *MemoryHeap::systemAlloc(U64 bytes)
{
   // Larger requests would not fit a pool's U32 totalSize. alloc and realloc pass ~0 on purpose,
   // to reach exhausted through this test.
   void *raw = bytes > 0xFFFFFFFFull ? nullptr : std::malloc(bytes);
   if (!raw)
      exhausted();
   return raw;
}

void MemoryHeap::exhausted()
{
   // The handler runs while every pool is still in place: its report prints
   // through the console, whose buffers live in them. It returns the pools
   // itself before it ends the process.
   if (mOutOfMemory)
      mOutOfMemory();
   releaseAll();
   std::abort();
}

// Returns the pools whole, so all payloads handed out before become invalid. The cache and the
// tree are reset as well, since they point into those pools; after that the heap can be used
// again.
void MemoryHeap::releaseAll()
{
   Pool *lists[2] = {mPools, mNodePools};
   for (Pool *list : lists)
   {
      while (list)
      {
         Pool *next = list->next;
         std::free(list);
         list = next;
      }
   }
   mPools = nullptr;
   mNodePools = nullptr;
   mFreeNodes = nullptr;
   for (U32 i = 0; i < CacheClasses; i++)
   {
      mCache[i] = nullptr;
      mCacheCount[i] = 0;
   }
   mCachedBlocks = 0;
   initialise();
}

//------------------------------------------------------------------------------
// Allocation

void *MemoryHeap::alloc(U32 size, bool array)
{
   if (!mRoot)
      initialise();
   if (size == 0)
      return nullptr;

   U64 rounded = roundUp(size);
   if (rounded > MaxPayload)
      systemAlloc(~0ull);   // does not return
   U32 n = U32(rounded);

   Block *block;
   // A cached block has exactly the payload size n and needs no split. The class for 48 bytes is
   // 48 / 16 - 1 = 2.
   if (n <= CachedPayloadBytes && mCache[n / Align - 1])
   {
      U32 c = n / Align - 1;
      block = mCache[c];
      mCache[c] = freeLinks(block)->nextFree;
      mCacheCount[c]--;
      mCachedBlocks--;
   }
   else
   {
      Node *node = bestFit(n);
      if (!node && mCachedBlocks)
      {
         // Cached blocks may merge into a fit; try that before a new pool.
         flushCache();
         node = bestFit(n);
      }
      if (node)
      {
         block = node->first;
         // Leaves the tree before split changes its size, because removeFree looks up the node by
         // that size.
         removeFree(block);
      }
      else
         block = newBlockPool(n);
      split(block, n);
   }
   // Needed on each path: a cached block arrives with flag 4, one from the tree or a new pool with
   // 0.
   block->flags = array ? 3 : 1;

   // The number counts from 0, so mBreakAt 0 stops in the first allocation. Requests for 0 bytes
   // have already returned and are not counted.
   if (mBreakAt != -1 && mAllocationCount == U32(mBreakAt))
      Platform::debugBreak();
   mAllocationCount++;
   return block->payload();
}

/// Whether a payload may be freed or resized: a block of this kind of heap
/// that is allocated. Freeing anything else would corrupt the free tree.
bool MemoryHeap::checkAllocated(const void *payload)
{
   const Block *block = Block::of(payload);
   bool ok = (block->links & MagicMask) == BlockMagic && (block->flags == 1 || block->flags == 3);
   AssertFatal(ok, "MemoryHeap - freeing or resizing memory that is not an allocated block of the heap");
   return ok;
}

void MemoryHeap::free(void *payload)
{
   if (!payload || !checkAllocated(payload))
      return;
   Block *block = Block::of(payload);
   if (block->size <= CachedPayloadBytes)
   {
      U32 c = block->size / Align - 1;
      // Cached blocks stay unmerged, so the limit bounds how much memory is kept in pieces. With
      // 64 blocks of 256 bytes cached, the next one freed goes to the tree.
      if (mCacheCount[c] < cacheLimit(block->size))
      {
         block->flags = CachedBlock;
         freeLinks(block)->nextFree = mCache[c];
         mCache[c] = block;
         mCacheCount[c]++;
         mCachedBlocks++;
         return;
      }
   }
   releaseToTree(block);
}

void MemoryHeap::flushCache()
{
   for (U32 c = 0; mCachedBlocks && c < CacheClasses; c++)
   {
      while (Block *block = mCache[c])
      {
         // The block is unlinked first because releaseToTree reuses the link fields. A neighbour
         // still in a cache is not merged yet; it joins when its own turn comes.
         mCache[c] = freeLinks(block)->nextFree;
         mCacheCount[c]--;
         mCachedBlocks--;
         releaseToTree(block);
      }
   }
}

/// Marks a block free and merges it with its free neighbours into the tree.
void MemoryHeap::releaseToTree(Block *block)
{
   block->flags = FreeBlock;

   // Neighbours leave the tree before absorbNext, while their sizes still match their nodes.
   // Releasing 64 bytes between free blocks of 32 and 16 gives 64 + 16 + 16 = 96, then 32 + 96 +
   // 16 = 144.
   Block *next = block->next();
   if (next && next->flags == FreeBlock)
   {
      removeFree(next);
      absorbNext(block);
   }
   Block *prev = block->prev();
   if (prev && prev->flags == FreeBlock)
   {
      removeFree(prev);
      absorbNext(prev);
      block = prev;
   }
   insertFree(block);
}

void *MemoryHeap::realloc(U32 size, void *payload)
{
   if (size == 0)
   {
      free(payload);
      return nullptr;
   }
   if (!payload)
      return alloc(size, false);
   if (!checkAllocated(payload))
      return nullptr;

   U64 rounded = roundUp(size);
   if (rounded > MaxPayload)
      systemAlloc(~0ull);   // does not return
   U32 n = U32(rounded);

   Block *block = Block::of(payload);
   if (n == block->size)
      return payload;

   Block *next = block->next();
   // Covers growing and shrinking in place, and the swallowed header counts as room. A block of 64
   // with a free 32 behind it offers 112, enough for 96; the 16 bytes over are too few to split
   // off, so the block keeps 112.
   if (next && next->flags == FreeBlock && U64(block->size) + next->size + HeaderBytes >= n)
   {
      removeFree(next);
      absorbNext(block);
      split(block, n);
      return payload;
   }
   if (n > block->size)
   {
      if (void *grown = growOwnPool(block, n))
         return grown;
      void *grown = alloc(n, false);
      // The old payload is still intact, since alloc does not move allocated blocks and the free
      // comes after the copy. Only the old size is copied; the rest of the new payload is
      // uninitialised.
      std::memcpy(grown, payload, block->size);
      free(payload);
      return grown;
   }
   split(block, n);
   return payload;
}

// This can exceed the size asked for: a request for 20 bytes reports at least 32, and more when
// split left the surplus in the block.
U32 MemoryHeap::payloadSize(const void *payload)
{
   return Block::of(payload)->size;
}

U32 MemoryHeap::blockFlags(const void *payload)
{
   return Block::of(payload)->flags;
}

// Lets the system's realloc extend or move the whole pool. That is possible only when the block
// shares its pool with nothing but a free rest, because the addresses of other blocks would change
// too. Returns the payload's new address, or null when the block does not qualify.
void *MemoryHeap::growOwnPool(Block *block, U32 size)
{
   Block *next = block->next();
   const bool alone = (block->links & FirstInPool) &&
                      (!next || (next->flags == FreeBlock && (next->links & LastInPool)));
   if (!alone)
      return nullptr;
   Pool *pool = reinterpret_cast<Pool *>(reinterpret_cast<U8 *>(block) - PoolHeaderBytes);
   // link ends at the pointer that leads to this pool, so the list can be repaired through it
   // after a move. A pool that is not in this heap's list is refused.
   Pool **link = &mPools;
   while (*link && *link != pool)
      link = &(*link)->next;
   if (!*link)
      return nullptr;

   // The free rest must leave the tree before the pool moves, or its node would point into the old
   // memory.
   if (next)
   {
      removeFree(next);
      absorbNext(block);
   }
   // The pool grows by half again at least, so that a block that grows a
   // little at a time mostly grows in place into the free rest.
   const U64 maxData = MaxPayload + HeaderBytes;
   const U64 oldData = U64(block->size) + HeaderBytes;
   // For example, oldData 1048576 gives data 1572864. A requested payload of 1100000 then leaves
   // 1572864 - 16 - 1100000 - 16 = 472832 free bytes for later growth.
   U64 data = roundUp(oldData + oldData / 2);
   if (data < U64(size) + HeaderBytes)
      data = U64(size) + HeaderBytes;
   if (data > maxData)
      data = maxData;
   Pool *moved = static_cast<Pool *>(std::realloc(pool, data + PoolHeaderBytes));
   // A failed realloc leaves the old pool untouched, so a second try with just the needed size can
   // still succeed.
   if (!moved)
   {
      data = U64(size) + HeaderBytes;
      moved = static_cast<Pool *>(std::realloc(pool, data + PoolHeaderBytes));
      if (!moved)
         exhausted();
   }
   *link = moved;
   moved->totalSize = U32(data + PoolHeaderBytes);
   moved->dataStart = reinterpret_cast<U8 *>(moved) + PoolHeaderBytes;
   // The block's header, its payload and the pool's next pointer moved along with the memory; only
   // the pointers into the pool and the sizes have to be renewed.
   block = reinterpret_cast<Block *>(moved->dataStart);
   moved->firstBlock = block;
   block->size = U32(data - HeaderBytes);
   split(block, size);
   return block->payload();
}

// The pool starts as one block that is in no free list. alloc splits it at once, and split puts
// the rest into the tree.
MemoryHeap::Block *MemoryHeap::newBlockPool(U32 size)
{
   U64 dataSize = U64(size) + HeaderBytes;
   if (dataSize < MinPoolBytes)
      dataSize = MinPoolBytes;
   Pool *pool = static_cast<Pool *>(systemAlloc(dataSize + PoolHeaderBytes));
   pool->totalSize = U32(dataSize + PoolHeaderBytes);
   pool->next = mPools;
   pool->dataStart = reinterpret_cast<U8 *>(pool) + PoolHeaderBytes;
   mPools = pool;

   Block *block = reinterpret_cast<Block *>(pool->dataStart);
   block->size = U32(dataSize - HeaderBytes);
   block->prevSize = 0;
   block->flags = FreeBlock;
   block->links = BlockMagic | FirstInPool | LastInPool;
   pool->firstBlock = block;
   return block;
}

/// Cuts a free remainder off the end of block when at least 16 payload bytes
/// would be left over; otherwise the block keeps its larger payload.
void MemoryHeap::split(Block *block, U32 size)
{
   // The rest needs 16 bytes of header and 16 of payload. Cutting 64 down to 32 leaves a free
   // block of 16; cutting 64 down to 48 would leave no payload, so nothing is cut.
   if (block->size < U64(size) + 2 * HeaderBytes)
      return;
   Block *rest = reinterpret_cast<Block *>(block->payload() + size);
   rest->size = block->size - size - HeaderBytes;
   rest->prevSize = size;
   rest->flags = FreeBlock;
   // The rest takes over the last-in-pool mark and must copy it before the next statement clears
   // it in block.
   rest->links = BlockMagic | (block->links & LastInPool);
   block->links &= ~LastInPool;
   block->size = size;
   if (Block *after = rest->next())
      after->prevSize = rest->size;
   insertFree(rest);
}

/// Joins the (already unlinked) free block after block into it.
void MemoryHeap::absorbNext(Block *block)
{
   Block *next = block->next();
   block->size += next->size + HeaderBytes;
   block->links |= next->links & LastInPool;
   // next() relies on the new size and mark set just above, and so finds the block behind the
   // absorbed one.
   if (Block *after = block->next())
      after->prevSize = block->size;
}

//------------------------------------------------------------------------------
// Free lists and the size tree

MemoryHeap::Node *MemoryHeap::nodeFor(U32 size) const
{
   for (Node *x = mRoot; x != &mNil;)
   {
      if (x->key == size)
         return x;
      x = size < x->key ? x->left : x->right;
   }
   return nullptr;
}

// Finds the smallest key that is not below size, or null. With 64 at the root and 32 and 128 below
// it, a request for 48 remembers 64, goes left to 32, finds nothing to its right and returns 64.
MemoryHeap::Node *MemoryHeap::bestFit(U32 size) const
{
   Node *best = nullptr;
   for (Node *x = mRoot; x != &mNil;)
   {
      if (x->key == size)
         return x;
      if (x->key < size)
         x = x->right;
      else
      {
         best = x;
         x = x->left;
      }
   }
   return best;
}

void MemoryHeap::insertFree(Block *block)
{
   block->flags = FreeBlock;
   FreeLinks *links = freeLinks(block);
   links->nextFree = nullptr;

   if (Node *node = nodeFor(block->size))
   {
      links->prevFree = node->last;
      // New blocks join at the tail while alloc takes the head, so blocks of one size are reused
      // in the order they were freed.
      freeLinks(node->last)->nextFree = block;
      node->last = block;
      return;
   }
   Node *node = takeNode();
   node->key = block->size;
   node->first = node->last = block;
   links->prevFree = nullptr;
   insertNode(node);
}

void MemoryHeap::removeFree(Block *block)
{
   Node *node = nodeFor(block->size);
   FreeLinks *links = freeLinks(block);
   if (links->prevFree)
      freeLinks(links->prevFree)->nextFree = links->nextFree;
   else
      node->first = links->nextFree;
   if (links->nextFree)
      freeLinks(links->nextFree)->prevFree = links->prevFree;
   else
      node->last = links->prevFree;

   // A size without blocks leaves the tree, so bestFit can rely on each node having a first block.
   // The spare node is chained through parent, since it no longer has a place in the tree.
   if (!node->first)
   {
      deleteNode(node);
      node->parent = mFreeNodes;
      mFreeNodes = node;
   }
}

MemoryHeap::Node *MemoryHeap::takeNode()
{
   // Nodes come straight from the system: taking them from alloc would change the tree in the
   // middle of an insertion.
   if (!mFreeNodes)
   {
      U64 dataSize = U64(NodesPerPool) * sizeof(Node);
      Pool *pool = static_cast<Pool *>(systemAlloc(dataSize + PoolHeaderBytes));
      pool->totalSize = U32(dataSize + PoolHeaderBytes);
      pool->next = mNodePools;
      pool->firstBlock = nullptr;
      pool->dataStart = reinterpret_cast<U8 *>(pool) + PoolHeaderBytes;
      mNodePools = pool;
      Node *nodes = reinterpret_cast<Node *>(pool->dataStart);
      for (U32 i = 0; i < NodesPerPool; i++)
      {
         new (&nodes[i]) Node();
         nodes[i].parent = i + 1 < NodesPerPool ? &nodes[i + 1] : nullptr;
      }
      mFreeNodes = nodes;
   }
   Node *node = mFreeNodes;
   mFreeNodes = node->parent;
   return node;
}

// Needs a real right child, which takes the place of x; x becomes its left child and the key order
// stays the same.
void MemoryHeap::rotateLeft(Node *x)
{
   Node *y = x->right;
   x->right = y->left;
   // mNil's parent is left alone because deleteNode may be using it to find its way up from an
   // empty x.
   if (y->left != &mNil)
      y->left->parent = x;
   y->parent = x->parent;
   if (x->parent == &mNil)
      mRoot = y;
   else if (x == x->parent->left)
      x->parent->left = y;
   else
      x->parent->right = y;
   y->left = x;
   x->parent = y;
}

void MemoryHeap::rotateRight(Node *x)
{
   Node *y = x->left;
   x->left = y->right;
   if (y->right != &mNil)
      y->right->parent = x;
   y->parent = x->parent;
   if (x->parent == &mNil)
      mRoot = y;
   else if (x == x->parent->right)
      x->parent->right = y;
   else
      x->parent->left = y;
   y->right = x;
   x->parent = y;
}

void MemoryHeap::insertNode(Node *z)
{
   Node *parent = &mNil;
   for (Node *x = mRoot; x != &mNil;)
   {
      parent = x;
      x = z->key < x->key ? x->left : x->right;
   }
   z->parent = parent;
   if (parent == &mNil)
      mRoot = z;
   else if (z->key < parent->key)
      parent->left = z;
   else
      parent->right = z;
   z->left = z->right = &mNil;
   z->black = 0;

   // Repairs a red node under a red parent. A red parent is not the root, so grand is a real node.
   // A red uncle is settled by recolouring and moves the problem two levels up; a black uncle is
   // settled by one or two rotations, which end the loop.
   while (!z->parent->black)
   {
      Node *grand = z->parent->parent;
      if (z->parent == grand->left)
      {
         Node *uncle = grand->right;
         if (!uncle->black)
         {
            z->parent->black = 1;
            uncle->black = 1;
            grand->black = 0;
            z = grand;
            continue;
         }
         // An inner child is first turned to the outside, so that the single rotation around grand
         // below is enough.
         if (z == z->parent->right)
         {
            z = z->parent;
            rotateLeft(z);
         }
         z->parent->black = 1;
         z->parent->parent->black = 0;
         rotateRight(z->parent->parent);
      }
      else
      {
         Node *uncle = grand->left;
         if (!uncle->black)
         {
            z->parent->black = 1;
            uncle->black = 1;
            grand->black = 0;
            z = grand;
            continue;
         }
         if (z == z->parent->left)
         {
            z = z->parent;
            rotateRight(z);
         }
         z->parent->black = 1;
         z->parent->parent->black = 0;
         rotateLeft(z->parent->parent);
      }
   }
   // Recolouring may have reached the root and made it red.
   mRoot->black = 1;
}

void MemoryHeap::transplant(Node *u, Node *v)
{
   if (u->parent == &mNil)
      mRoot = v;
   else if (u == u->parent->left)
      u->parent->left = v;
   else
      u->parent->right = v;
   // Set even when v is mNil, because deleteNode's repair loop starts from x->parent and x may be
   // mNil.
   v->parent = u->parent;
}

void MemoryHeap::deleteNode(Node *z)
{
   Node *y = z;
   U32 removedBlack = y->black;
   Node *x;
   if (z->left == &mNil)
   {
      x = z->right;
      transplant(z, z->right);
   }
   else if (z->right == &mNil)
   {
      x = z->left;
      transplant(z, z->left);
   }
   else
   {
      // With two children, y, the smallest node on the right, takes over z's place and colour.
      // Nodes are relinked instead of copying keys, so z itself becomes free and removeFree can
      // recycle it.
      y = z->right;
      while (y->left != &mNil)
         y = y->left;
      removedBlack = y->black;
      x = y->right;
      // x already hangs below y, but it may be mNil, whose parent has to be set for the loop
      // below.
      if (y->parent == z)
         x->parent = y;
      else
      {
         transplant(y, y->right);
         y->right = z->right;
         y->right->parent = y;
      }
      transplant(z, y);
      y->left = z->left;
      y->left->parent = y;
      y->black = z->black;
   }
   // Taking out a red node leaves the number of black nodes on each path unchanged.
   if (!removedBlack)
      return;

   // The paths through x are one black node short. A red sibling w is first rotated away to get a
   // black one; if both children of w are black, w turns red and the shortage moves up; otherwise
   // rotations settle it, and x = mRoot ends the loop.
   while (x != mRoot && x->black)
   {
      if (x == x->parent->left)
      {
         Node *w = x->parent->right;
         if (!w->black)
         {
            w->black = 1;
            x->parent->black = 0;
            rotateLeft(x->parent);
            w = x->parent->right;
         }
         if (w->left->black && w->right->black)
         {
            w->black = 0;
            x = x->parent;
            continue;
         }
         if (w->right->black)
         {
            w->left->black = 1;
            w->black = 0;
            rotateRight(w);
            w = x->parent->right;
         }
         w->black = x->parent->black;
         x->parent->black = 1;
         w->right->black = 1;
         rotateLeft(x->parent);
         x = mRoot;
      }
      else
      {
         Node *w = x->parent->left;
         if (!w->black)
         {
            w->black = 1;
            x->parent->black = 0;
            rotateRight(x->parent);
            w = x->parent->left;
         }
         if (w->right->black && w->left->black)
         {
            w->black = 0;
            x = x->parent;
            continue;
         }
         if (w->left->black)
         {
            w->right->black = 1;
            w->black = 0;
            rotateLeft(w);
            w = x->parent->left;
         }
         w->black = x->parent->black;
         x->parent->black = 1;
         w->left->black = 1;
         rotateRight(x->parent);
         x = mRoot;
      }
   }
   // A red x makes up for the missing black node by turning black.
   x->black = 1;
}

//------------------------------------------------------------------------------
// Inspection

namespace
{
   // Visits the nodes in ascending key order; callers pass 1 as the root's depth.
   template <class Node, class Visit>
   void walkTree(const Node *x, const Node *nil, U32 depth, Visit &visit)
   {
      if (x == nil)
         return;
      walkTree(x->left, nil, depth + 1, visit);
      visit(x, depth);
      walkTree(x->right, nil, depth + 1, visit);
   }
}

// The cache is flushed first, so cached blocks are reported too, possibly merged with their
// neighbours. visit must not allocate from or free to this heap, since the walk holds pointers
// into the tree and its lists.
void MemoryHeap::visitFreeBlocks(void (*visit)(U32 size, void *user), void *user)
{
   if (!mRoot)
      return;
   flushCache();
   auto each = [&](const Node *node, U32)
   {
      for (Block *b = node->first; b; b = freeLinks(b)->nextFree)
         visit(b->size, user);
   };
   walkTree(mRoot, &mNil, 1, each);
}

void MemoryHeap::getFreeStats(FreeClassStats *classes, FreeClassStats &total)
{
   for (U32 i = 0; i < FreeClassCount; i++)
      classes[i] = FreeClassStats{16u << i, 0, 0, 0, 1000};
   total = FreeClassStats{0, 0, 0, 0, 1000};
   if (!mRoot)
      return;
   flushCache();

   auto each = [&](const Node *node, U32 depth)
   {
      U32 count = 0;
      for (Block *b = node->first; b; b = freeLinks(b)->nextFree)
         count++;
      for (U32 i = 0; i < FreeClassCount; i++)
      {
         // A node counts in the first class whose bound is not below its key: 48 goes to bound 64,
         // while 32 goes to bound 32.
         if (classes[i].bound < node->key)
            continue;
         FreeClassStats &c = classes[i];
         c.count += count;
         // Weighted by the number of blocks, so depthSum divided by count is the average depth at
         // which a free block is found.
         c.depthSum += depth * count;
         if (depth > c.maxDepth)
            c.maxDepth = depth;
         if (depth < c.minDepth)
            c.minDepth = depth;
         break;
      }
   };
   walkTree(mRoot, &mNil, 1, each);

   for (U32 i = 0; i < FreeClassCount; i++)
   {
      const FreeClassStats &c = classes[i];
      if (!c.count)
         continue;
      total.count += c.count;
      total.depthSum += c.depthSum;
      if (c.maxDepth > total.maxDepth)
         total.maxDepth = c.maxDepth;
      if (c.minDepth < total.minDepth)
         total.minDepth = c.minDepth;
   }
}

bool MemoryHeap::validate()
{
   if (!mRoot)
      return true;
   // The cache has to be checked before flushCache empties it, since flushing follows those same
   // links. Validation therefore changes the heap: cached blocks end up in the tree.
   if (!checkCache())
      return false;
   flushCache();
   return checkPools();
}

/// Every cached block is a block of the heap, marked cached, of its list's
/// size, and the counts agree with the lists.
bool MemoryHeap::checkCache() const
{
   U32 total = 0;
   for (U32 c = 0; c < CacheClasses; c++)
   {
      U32 count = 0;
      for (Block *b = mCache[c]; b; b = freeLinks(b)->nextFree)
      {
         // Counting inside the condition also stops at a list that runs in a circle.
         if ((b->links & MagicMask) != BlockMagic || b->flags != CachedBlock || b->size != (c + 1) * Align ||
             ++count > mCacheCount[c])
            return false;
      }
      if (count != mCacheCount[c])
         return false;
      total += count;
   }
   return total == mCachedBlocks;
}

bool MemoryHeap::checkPools() const
{
   U32 freeInPools = 0;
   for (Pool *pool = mPools; pool; pool = pool->next)
   {
      U8 *end = reinterpret_cast<U8 *>(pool) + pool->totalSize;
      Block *prev = nullptr;
      Block *b = pool->firstBlock;
      if (!(b->links & FirstInPool))
         return false;
      for (; b; prev = b, b = b->next())
      {
         if (b->size % Align || b->payload() + b->size > end)
            return false;
         if (prev && (b->prevSize != prev->size || b->prev() != prev || (b->links & FirstInPool)))
            return false;
         if (b->flags == FreeBlock)
         {
            // Two free neighbours mean that a merge was missed.
            if (prev && prev->flags == FreeBlock)
               return false;
            Node *node = nodeFor(b->size);
            if (!node)
               return false;
            // The block must also be on its node's list; a node of the right size is not enough.
            Block *f = node->first;
            while (f && f != b)
               f = freeLinks(f)->nextFree;
            if (!f)
               return false;
            freeInPools++;
         }
         if ((b->links & LastInPool) && b->payload() + b->size != end)
            return false;
      }
   }

   // Red-black properties, order and list integrity.
   U32 freeInTree = 0;
   bool ok = mRoot->black == 1 && mRoot->parent == &mNil;
   // The first leaf reached sets this, and each other leaf must then have the same number of black
   // nodes above it.
   S32 blackHeight = -1;
   struct Check
   {
      const MemoryHeap *heap;
      U32 *freeInTree;
      bool *ok;
      S32 *blackHeight;
      // low and high are the keys of the ancestors that bound this subtree. Errors only clear ok,
      // so the walk goes on and freeInTree covers the whole tree.
      void run(const Node *x, U32 low, U32 high, S32 blacks) const
      {
         const Node *nil = &heap->mNil;
         if (x == nil)
         {
            if (*blackHeight < 0)
               *blackHeight = blacks;
            else if (*blackHeight != blacks)
               *ok = false;
            return;
         }
         if (x->key < low || x->key > high || !x->first || x->last == nullptr)
            *ok = false;
         if (!x->black && (!x->left->black || !x->right->black))
            *ok = false;
         if ((x->left != nil && x->left->parent != x) || (x->right != nil && x->right->parent != x))
            *ok = false;
         Block *prev = nullptr;
         for (Block *b = x->first; b; prev = b, b = freeLinks(b)->nextFree)
         {
            if (b->size != x->key || b->flags != FreeBlock || freeLinks(b)->prevFree != prev)
               *ok = false;
            (*freeInTree)++;
         }
         if (prev != x->last)
            *ok = false;
         run(x->left, low, x->key, blacks + (x->left->black ? 1 : 0));
         run(x->right, x->key, high, blacks + (x->right->black ? 1 : 0));
      }
   };
   Check{this, &freeInTree, &ok, &blackHeight}.run(mRoot, 0, 0xFFFFFFFFu, 0);
   // Each free block in the pools was found in the tree above, so a differing total shows a listed
   // block that belongs to no pool or is listed twice.
   return ok && freeInTree == freeInPools;
}
