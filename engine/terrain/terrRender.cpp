// The terrain renderer's texture cache and light list.
#include "terrain/terrRender.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/tVector.h"
#include "dgl/gBitmap.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "terrain/blender.h"
#include "terrain/terrData.h"

#include <cmath>

namespace
{
   const S32 TerrainSide = 256;

   // A doubly linked list of entries between two sentinels.
   struct EntryList
   {
      // The sentinels are members of the list and the constructor points them at each other, so a
      // list must stay where it was built: a copy would still link to the first one's sentinels.
      // With them in place, a linked entry has a neighbour on both sides and pushHead needs no
      // empty case.
      BlockTextureEntry head, tail;
      EntryList()
      {
         head.next = &tail;
         tail.prev = &head;
      }
      bool isEmpty() const { return head.next == &tail; }
      BlockTextureEntry *first() { return isEmpty() ? nullptr : head.next; }
      void pushHead(BlockTextureEntry *entry)
      {
         entry->next = head.next;
         entry->prev = &head;
         head.next->prev = entry;
         head.next = entry;
      }
   };

   // Needs no list argument, since the sentinels supply the neighbours. The links are nulled
   // afterwards, so a second call on the same entry changes nothing.
   void unlink(BlockTextureEntry *entry)
   {
      if (entry->prev)
         entry->prev->next = entry->next;
      if (entry->next)
         entry->next->prev = entry->prev;
      entry->next = entry->prev = nullptr;
   }

   // Slots, one table per level 2-6 of (256 >> level)^2 entries.
   BlockTextureEntry *gSlots2[64 * 64], *gSlots3[32 * 32], *gSlots4[16 * 16], *gSlots5[8 * 8], *gSlots6[4 * 4];
   BlockTextureEntry **const gSlotTables[TerrainRender::TextureLevels] = {gSlots2, gSlots3, gSlots4, gSlots5, gSlots6};

   // Requested entries wait in gFrameList until takeFrameEntry or endTextureFrame moves them on:
   // the coarsest level to gCoarseList, the others to gCacheList. Entries go in at the head, so
   // the tail end is the least recently used. trimTextureCache shortens only gCacheList.
   EntryList gFrameList, gCacheList, gCoarseList;
   // Registered textures that belong to no entry. freeBlockTexture puts them here and
   // buildBlockTexture takes them out again before it registers a new one.
   Vector<TextureRef> gSparePool;
   bool gSparePoolFilled = false;
   bool gLastDynamicMode = false;
   // One bitmap serves every blend, so its contents last only until the next buildBlockTexture and
   // must reach a texture before then.
   GBitmap *gWorkBitmap = nullptr;

   // Entries drawn this frame (their chunk lists and extra entries are
   // cleared at its end).
   Vector<BlockTextureEntry *> gDrawn;

   TerrainBlock *gBlock = nullptr;
   BlockTextureEntry *gCurrentEntry = nullptr;
   Point2I gRepetitionSquares(0, 0);
   Point2F gRepetitionOffset(0.0f, 0.0f);
   Point3F gCamera(0.0f, 0.0f, 0.0f);

   S32 gTextureCacheSize = TerrainRender::DefaultCacheSize;
   S32 gDynamicTextureCount = 0;
   S32 gStaticTextureCount = 0;

   TerrainLight gLights[TerrainRender::MaxLights];
   U32 gLightCount = 0;

   bool isTextureLevel(S32 level) { return level >= TerrainRender::MinTextureLevel && level <= TerrainRender::MaxTextureLevel; }

   // The level must be one isTextureLevel accepts, as it indexes the table unchecked. Coordinates
   // are wrapped to the terrain, so every repetition of a block shares a slot: x = 300, y = 20 at
   // level 4 gives side 16, column 44 >> 4 = 2, row 1, and so index 18. The result is a reference,
   // through which callers fill or clear the slot.
   BlockTextureEntry *&slotOf(S32 x, S32 y, S32 level)
   {
      const S32 side = TerrainSide >> level;
      return gSlotTables[level - TerrainRender::MinTextureLevel][((y & 255) >> level) * side + ((x & 255) >> level)];
   }

   S32 slotCount(S32 level)
   {
      const S32 side = TerrainSide >> level;
      return side * side;
   }

   GBitmap *workBitmap()
   {
      if (!gWorkBitmap)
         gWorkBitmap = new GBitmap(Blender::TextureSize, Blender::TextureSize, true, GBitmap::RGB5551);
      return gWorkBitmap;
   }

   // The texture is registered as caller-owned because the bitmap behind it is the shared one,
   // which goes on being used for later blends.
   TextureRef registerWorkTexture()
   {
      return TextureRef(TextureManager::registerTexture(nullptr, workBitmap(), TextureKind::CallerOwned, true));
   }

   // An entry's extra entries go (they never hold a texture of their own).
   void deleteExtras(BlockTextureEntry *entry)
   {
      for (BlockTextureEntry *extra = entry->extra; extra;)
      {
         // Read before the delete, as the link lives in the entry being freed.
         BlockTextureEntry *next = extra->next;
         extra->texture.release();
         delete extra;
         extra = next;
      }
      entry->extra = nullptr;
   }

   // What else refers to an entry about to be deleted forgets it.
   void forget(BlockTextureEntry *entry)
   {
      deleteExtras(entry);
      for (U32 i = 0; i < gDrawn.size(); i++)
         if (gDrawn[i] == entry)
         {
            gDrawn.erase(i);
            break;
         }
      if (gCurrentEntry == entry)
         gCurrentEntry = nullptr;
   }

   // Whether [a, a + n) and [r, r + w) share a square on the terrain's
   // 256-square circle (a within 0-255).
   bool axisOverlaps(S32 a, S32 n, S32 r, S32 w)
   {
      if (w <= 0 || n <= 0)
         return false;
      // A range this wide covers the whole circle, wherever it starts.
      if (w >= TerrainSide)
         return true;
      // Brings the start into 0-255, negative values included. The range may then run past 255,
      // which the shifted copies of [a, a + n) catch: r = -1, w = 3 starts at 255 and ends before
      // 258, so it meets the block at 252 unshifted and the block at 0 shifted by 256.
      const S32 start = r & 255;
      for (S32 shift = -TerrainSide; shift <= TerrainSide; shift += TerrainSide)
         if (a + shift < start + w && start < a + shift + n)
            return true;
      return false;
   }

   // Destroys the entries and their textures instead of recycling them. The slots must have been
   // cleared already, since nothing here looks for the pointers they hold.
   void releaseList(EntryList &list)
   {
      while (BlockTextureEntry *entry = list.first())
      {
         unlink(entry);
         forget(entry);
         entry->texture.release();
         delete entry;
      }
   }

   // Light-map texels: red and blue fields exchanged, so that GL's RGB5551
   // (red in the top bits) reads the light map's colours.
   U16 swapRedBlue(U16 texel) { return U16((texel & 0x07C1) | ((texel & 0xF800) >> 10) | ((texel & 0x003E) << 10)); }

   // Size and format are both checked because getBlendLightmap hands out the raw bits as U16
   // texels, with no dimensions alongside.
   bool isLightMap(const GBitmap *map)
   {
      return map && map->getWidth() == 512 && map->getHeight() == 512 && map->getFormat() == GBitmap::RGB5551;
   }
}

//-----------------------------------------------------------------------------
// Module life

namespace TerrainRender
{
   void bindPrefs();   // terrDraw.cpp
}

void TerrainRender::init()
{
   bindPrefs();
   // shutdown leaves the size as it was, so it is set back here for a second init.
   gTextureCacheSize = DefaultCacheSize;
   Con::bindVariable("pref::Terrain::textureCacheSize", TypeS32, &gTextureCacheSize);
   Con::bindVariable("Z4::dynamicTextureCount", TypeS32, &gDynamicTextureCount);
   Con::bindVariable("Z4::staticTextureCount", TypeS32, &gStaticTextureCount);
   flushTextureCache();
   workBitmap();
}

void TerrainRender::shutdown()
{
   delete gWorkBitmap;
   gWorkBitmap = nullptr;
   flushTextureCache();
   // Lets fillSparePool run again after the next init; the flush alone empties the pool but leaves
   // this flag set.
   gSparePoolFilled = false;
   gLastDynamicMode = false;
   gBlock = nullptr;
   gLightCount = 0;
}

// Only the pointer is kept; ownership stays with the caller. Set the block before setRepetition,
// buildLightArray and testBlockLights, which read its square size or transform.
void TerrainRender::setCurrentBlock(TerrainBlock *block)
{
   gBlock = block;
}

TerrainBlock *TerrainRender::getCurrentBlock()
{
   return gBlock;
}

// Keeps the shift both in squares and in world units. Column -1, row 2 with 8-unit squares gives
// (-256, 512) squares and an offset of (-2048, 4096). Without a block the offset is zero, though
// the squares are still set.
void TerrainRender::setRepetition(S32 column, S32 row)
{
   const F32 squareSize = gBlock ? F32(gBlock->getSquareSize()) : 0.0f;
   gRepetitionSquares.set(column * TerrainSide, row * TerrainSide);
   gRepetitionOffset.set(F32(column) * TerrainSide * squareSize, F32(row) * TerrainSide * squareSize);
}

Point2I TerrainRender::getRepetitionSquares()
{
   return gRepetitionSquares;
}

Point2F TerrainRender::getRepetitionOffset()
{
   return gRepetitionOffset;
}

void TerrainRender::setCameraPosition(const Point3F &camera)
{
   gCamera = camera;
}

//-----------------------------------------------------------------------------
// Entries

BlockTextureEntry *TerrainRender::getBlockTexture(S32 x, S32 y, S32 level)
{
   if (!isTextureLevel(level))
      return nullptr;
   // The slot is found from the position within the terrain, but the entry stores the absolute
   // one, so that it tells which repetition it stands for.
   const S32 ax = x + gRepetitionSquares.x, ay = y + gRepetitionSquares.y;
   BlockTextureEntry *&slot = slotOf(x, y, level);
   // A slot that is empty gets a new entry without a texture; takeFrameEntry has it built when it
   // is drawn.
   if (!slot)
   {
      slot = new BlockTextureEntry;
      slot->level = level;
      slot->x = ax;
      slot->y = ay;
      gFrameList.pushHead(slot);
      gCurrentEntry = slot;
   }
   else if (slot->chunks && (slot->x != ax || slot->y != ay))
   {
      // The same block in a second repetition this frame.
      BlockTextureEntry *extra = slot->extra;
      while (extra && (extra->x != ax || extra->y != ay))
         extra = extra->next;
      if (!extra)
      {
         extra = new BlockTextureEntry;
         extra->level = level;
         extra->x = ax;
         extra->y = ay;
         extra->next = slot->extra;
         slot->extra = extra;
      }
      // An extra is reached only through its slot's entry and joins none of the lists, so it lasts
      // until deleteExtras runs on that entry.
      gCurrentEntry = extra;
   }
   else
   {
      // Reached when the entry has no chunks yet or stands at the same position. It is moved,
      // texture and all, to the head of the frame list, which also takes it out of
      // trimTextureCache's reach. Without chunks it can simply change repetition.
      unlink(slot);
      slot->x = ax;
      slot->y = ay;
      gFrameList.pushHead(slot);
      gCurrentEntry = slot;
   }
   return gCurrentEntry;
}

BlockTextureEntry *TerrainRender::getCurrentEntry()
{
   return gCurrentEntry;
}

const U16 *TerrainRender::getBlendLightmap(TerrainBlock *block)
{
   if (!block)
      return nullptr;
   // A light map of another size or format is treated as if the block had none.
   const GBitmap *own = isLightMap(block->getLightMap()) ? block->getLightMap() : nullptr;
   const bool byCard = LightManager::canBlendTerrainDynamicLighting();
   if (own && !byCard)
      return reinterpret_cast<const U16 *>(own->getBits());

   // The card applies the light map (or there is none): blend flat.
   if (!block->getFlatLightMap())
   {
      GBitmap *flat = new GBitmap(512, 512, false, GBitmap::RGB5551);
      U16 *texels = reinterpret_cast<U16 *>(flat->getBits());
      for (U32 i = 0; i < 512 * 512; i++)
         texels[i] = FlatLightmapTexel;
      block->setFlatLightMap(flat);
   }
   // The card's copy is made only while the block has no light-map texture; updateLightingMode
   // frees that texture when the mode changes, and the next call here makes it anew.
   if (own && byCard && block->getLightMapTexture().isNull())
   {
      GBitmap *copy = copyLightmapForCard(*own);
      CachedTexture *texture = TextureManager::registerBitmap(nullptr, copy, false);
      // On failure no texture took the copy, so it is freed here.
      if (!texture)
         delete copy;
      block->setLightMapTexture(TextureRef(texture));
   }
   return reinterpret_cast<const U16 *>(block->getFlatLightMap()->getBits());
}

// The caller receives a new bitmap and must free it or pass it on. The exchange works on each
// texel: 0xF800 becomes 0x003E and the reverse, while green (bits 6-10) and bit 0 stay in place.
GBitmap *TerrainRender::copyLightmapForCard(const GBitmap &lightMap)
{
   const U32 width = lightMap.getWidth(), height = lightMap.getHeight();
   GBitmap *copy = new GBitmap(width, height, false, GBitmap::RGB5551);
   const U16 *from = reinterpret_cast<const U16 *>(lightMap.getBits());
   U16 *to = reinterpret_cast<U16 *>(copy->getBits());
   for (U32 i = 0; i < width * height; i++)
      to[i] = swapRedBlue(from[i]);
   return copy;
}

void TerrainRender::buildBlockTexture(BlockTextureEntry *entry)
{
   if (!entry)
      return;
   PROFILE_SCOPE(TerrainRenderBuildBlendMap);
   GBitmap *work = workBitmap();
   Blender *blender = gBlock ? gBlock->getBlender() : nullptr;
   const U16 *lightmap = getBlendLightmap(gBlock);
   if (blender && lightmap)
   {
      U16 *levels[Blender::MipLevels];
      // These point into the shared bitmap's own mip levels, so the blend writes straight into
      // what is uploaded below.
      for (U32 i = 0; i < Blender::MipLevels; i++)
         levels[i] = reinterpret_cast<U16 *>(work->getBits(i));
      blender->blend(entry->x, entry->y, entry->level, lightmap, levels);
   }
   gDynamicTextureCount++;
   if (!gSparePool.empty())
   {
      entry->texture = gSparePool.last();
      // The entry holds its reference by now, so the pool's can go before the element is popped.
      gSparePool.last().release();
      gSparePool.popBack();
      TextureManager::refreshFromBitmap(entry->texture.getEntry(), work);
   }
   else
      entry->texture = registerWorkTexture();
}

// Recycles the texture and deletes the entry. The caller must first have cleared its slot and
// unlinked it, as trimTextureCache and flushTextureCacheRect do, or both would keep a pointer to
// freed memory.
void TerrainRender::freeBlockTexture(BlockTextureEntry *entry)
{
   if (!entry)
      return;
   forget(entry);
   // The pool takes its reference before the entry drops its own, so the texture is held
   // throughout.
   if (!entry->texture.isNull())
      gSparePool.pushBack(entry->texture);
   entry->texture.release();
   delete entry;
}

void TerrainRender::flushTextureCache()
{
   // The slots are cleared first because the entries they point at are deleted further down.
   for (S32 level = MinTextureLevel; level <= MaxTextureLevel; level++)
      for (S32 i = 0; i < slotCount(level); i++)
         gSlotTables[level - MinTextureLevel][i] = nullptr;
   for (TextureRef &texture : gSparePool)
      texture.release();
   gSparePool.clear();
   // The frame list is empty between frames; a flush inside one takes its
   // entries too, so that none is left outside its slot.
   releaseList(gFrameList);
   releaseList(gCacheList);
   releaseList(gCoarseList);
   gDrawn.clear();
   gCurrentEntry = nullptr;
}

void TerrainRender::flushTextureCacheRect(const RectI &squares)
{
   // One square more on each side also frees blocks that only border the edit: a change to square
   // 16 becomes 15-17 and so reaches the level 4 block of squares 0-15 as well.
   const RectI grown(squares.point.x - 1, squares.point.y - 1, squares.extent.x + 2, squares.extent.y + 2);
   for (S32 level = MinTextureLevel; level <= MaxTextureLevel; level++)
   {
      const S32 size = 1 << level;
      for (S32 i = 0; i < slotCount(level); i++)
      {
         BlockTextureEntry *&slot = gSlotTables[level - MinTextureLevel][i];
         if (!slot)
            continue;
         // Within the terrain: a block's texture is the same in every
         // repetition, so an edit frees it wherever it was last drawn.
         if (!axisOverlaps(slot->x & 255, size, grown.point.x, grown.extent.x) ||
             !axisOverlaps(slot->y & 255, size, grown.point.y, grown.extent.y))
            continue;
         // slot is a reference into the table, so the pointer is saved before the table is
         // cleared.
         BlockTextureEntry *entry = slot;
         slot = nullptr;
         unlink(entry);
         freeBlockTexture(entry);
      }
   }
}

//-----------------------------------------------------------------------------
// A frame

void TerrainRender::updateLightingMode()
{
   // The mode decides whether getBlendLightmap supplies the block's own light map or the flat one,
   // so textures blended under the other mode are wrong and all of them go.
   const bool mode = LightManager::canBlendTerrainDynamicLighting();
   if (mode == gLastDynamicMode)
      return;
   if (gBlock)
      gBlock->freeLightmapTexture();
   flushTextureCache();
   gLastDynamicMode = mode;
}

void TerrainRender::fillSparePool()
{
   if (gSparePoolFilled)
      return;
   // Set before the loop, so a registration that fails is not tried again every time this is
   // called.
   gSparePoolFilled = true;
   for (U32 i = 0; i < SpareTextures; i++)
   {
      // The contents do not matter yet, since buildBlockTexture refreshes a pooled texture before
      // an entry uses it.
      TextureRef texture = registerWorkTexture();
      if (texture.isNull())
         break;
      gSparePool.pushBack(texture);
   }
}

void TerrainRender::trimTextureCache()
{
   // Zero or a negative preference keeps nothing.
   const S32 keep = gTextureCacheSize > 0 ? gTextureCacheSize : 0;
   // Steps over the most recently used entries and frees what follows: with keep = 2 and a list A,
   // B, C, D, the loop stops at C, and C and D go. An empty list gives null here, which both loops
   // accept.
   BlockTextureEntry *entry = gCacheList.first();
   for (S32 kept = 0; entry && entry != &gCacheList.tail && kept < keep; kept++)
      entry = entry->next;
   while (entry && entry != &gCacheList.tail)
   {
      // Read before freeBlockTexture deletes the entry.
      BlockTextureEntry *next = entry->next;
      slotOf(entry->x, entry->y, entry->level) = nullptr;
      unlink(entry);
      freeBlockTexture(entry);
      entry = next;
   }
}

// Hands out the requested entries one at a time, latest request first, until null marks the end.
// Each is moved to its cache list, and its texture is built only if it has none, so a block cached
// from an earlier frame costs no blend.
BlockTextureEntry *TerrainRender::takeFrameEntry()
{
   BlockTextureEntry *entry = gFrameList.first();
   if (!entry)
      return nullptr;
   unlink(entry);
   (entry->level == MaxTextureLevel ? gCoarseList : gCacheList).pushHead(entry);
   if (entry->texture.isNull())
      buildBlockTexture(entry);
   gStaticTextureCount++;
   // The entry has left the frame list, so this record is how endTextureFrame finds it to clear
   // its chunks.
   gDrawn.pushBack(entry);
   return entry;
}

void TerrainRender::endTextureFrame()
{
   // Entries requested but not drawn still leave the frame list.
   while (BlockTextureEntry *entry = gFrameList.first())
   {
      unlink(entry);
      (entry->level == MaxTextureLevel ? gCoarseList : gCacheList).pushHead(entry);
      // Chunks live in the frame's arena, so the pointer must not outlast the frame.
      // getBlockTexture also reads a non-null value as "already used this frame" and would make an
      // extra entry for it.
      entry->chunks = nullptr;
      deleteExtras(entry);
   }
   for (BlockTextureEntry *entry : gDrawn)
   {
      entry->chunks = nullptr;
      deleteExtras(entry);
   }
   gDrawn.clear();
   gCurrentEntry = nullptr;
}

// A plain lookup: unlike getBlockTexture, it creates nothing and leaves the lists and the current
// entry alone.
BlockTextureEntry *TerrainRender::getSlot(S32 x, S32 y, S32 level)
{
   return isTextureLevel(level) ? slotOf(x, y, level) : nullptr;
}

U32 TerrainRender::getSparePoolSize()
{
   return gSparePool.size();
}

namespace
{
   U32 countOf(EntryList &list)
   {
      U32 count = 0;
      for (BlockTextureEntry *entry = list.head.next; entry != &list.tail; entry = entry->next)
         count++;
      return count;
   }
}

U32 TerrainRender::getCachedCount()
{
   return countOf(gCacheList);
}

U32 TerrainRender::getCoarseCount()
{
   return countOf(gCoarseList);
}

U32 TerrainRender::getFrameCount()
{
   return countOf(gFrameList);
}

//-----------------------------------------------------------------------------
// Lights

void TerrainRender::buildLightArray()
{
   // Reset before the early return, so that without a scene graph the last frame's lights are not
   // kept.
   gLightCount = 0;
   if (!gClientSceneGraph)
      return;
   const Vector<qnLightRecord *> &lights = gClientSceneGraph->getLightManager().getLights();
   for (const qnLightRecord *light : lights)
   {
      // Lights beyond the limit are left out in the manager's order, not by distance or
      // brightness.
      if (gLightCount == MaxLights)
         break;
      if (!light || light->type != qnLightRecord::Point || !light->passesZoneRestriction(0))
         continue;
      TerrainLight &record = gLights[gLightCount++];
      record.position = light->position;
      if (gBlock)
         gBlock->getWorldTransform().transformPoint(record.position);
      record.radius = light->radius;
      record.radiusSquared = light->radius * light->radius;
      record.red = light->colour.red;
      record.green = light->colour.green;
      record.blue = light->colour.blue;
      // Measured from the light's position before the block's transform, so setCameraPosition must
      // have been given a camera in that same space.
      const Point3F d(gCamera.x - light->position.x, gCamera.y - light->position.y, gCamera.z - light->position.z);
      record.cameraDistanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
   }
}

U32 TerrainRender::getLightCount()
{
   return gLightCount;
}

// An index out of range yields record 0, so the reference is valid even when there are no lights;
// getLightCount tells whether it means anything.
const TerrainLight &TerrainRender::getLight(U32 index)
{
   return gLights[index < gLightCount ? index : 0];
}

// Three lights give 0b111. 32 is handled apart because shifting a 32-bit value by 32 is undefined.
U32 TerrainRender::lightMaskFor(U32 count)
{
   return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
}

namespace
{
   // The distance from a coordinate to the interval [low, high] (0 inside).
   F32 gap(F32 value, F32 low, F32 high)
   {
      return value < low ? low - value : (value > high ? value - high : 0.0f);
   }
}

// Tests each light's sphere against the block's box and returns the bits of those that reach it.
// The result can serve as the mask for the block's quarters, as a light that misses the whole
// misses its parts.
U32 TerrainRender::testBlockLights(const GridSquare *block, S32 level, S32 x, S32 y, U32 mask)
{
   if (!block || level < 0 || level > 8)
      return 0;
   const F32 squareSize = gBlock ? F32(gBlock->getSquareSize()) : 0.0f;
   const F32 side = squareSize * F32(1 << level);
   const F32 x0 = F32(x) * squareSize + gRepetitionOffset.x, y0 = F32(y) * squareSize + gRepetitionOffset.y;
   // Grid heights are in 1/32 of a unit: 3200 stands for 100.0.
   const F32 z0 = F32(block->minHeight) / 32.0f, z1 = F32(block->maxHeight) / 32.0f;
   // Drops bits that have no light behind them, so a caller may pass all ones.
   mask &= lightMaskFor(gLightCount);
   U32 reached = 0;
   // Stops as soon as no higher bit is set; the MaxLights test comes first and bounds the shift.
   for (U32 i = 0; i < MaxLights && (mask >> i) != 0; i++)
   {
      if (!(mask & (1u << i)))
         continue;
      const TerrainLight &light = gLights[i];
      const F32 gx = gap(light.position.x, x0, x0 + side), gy = gap(light.position.y, y0, y0 + side);
      const F32 gz = gap(light.position.z, z0, z1);
      // Touching does not count: gaps of 6, 8 and 0 make a distance of 10, which a radius of 10
      // does not reach. A light inside the box has distance 0.
      if (std::sqrt(gx * gx + gy * gy + gz * gz) < light.radius)
         reached |= 1u << i;
   }
   return reached;
}
