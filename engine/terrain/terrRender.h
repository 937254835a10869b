// TerrainRender: the module that draws the current terrain block, and its
// texture cache of blended block textures.
//
// A block texture is 128 x 128 RGB5551 with eight mip levels, blended once
// (Blender) for a block of 2^L x 2^L squares (L = 2-6) and kept between
// frames. Entries sit in one slot per block and level; a block seen in a
// second repetition of a tiled terrain in one frame gets extra entries that
// live for that frame only. Textures of freed entries go to a spare pool and
// are filled again by the next build, instead of new registrations.
//
// A frame of the cache, in the order the renderer drives it:
//   updateLightingMode();   // a changed lighting mode rebuilds everything
//   fillSparePool();        // the first frame only makes the 32 spares
//   for each repetition: setRepetition(column, row); getBlockTexture(...)...
//   trimTextureCache();     // levels 2-5 beyond the cache size go
//   while ((entry = takeFrameEntry())) draw entry->chunks, then those of
//                                      every extra entry, with entry->texture
//   endTextureFrame();      // extra entries go, chunk lists are emptied
//
// The light list: the frame's point lights outside (zone 0), in the current
// block's terrain space, at most MaxLights of them so that each has a bit
// in a 32-bit light mask.
//
// Invariants a caller must know:
// - One terrain draws at a time (setCurrentBlock); the cache and the
//   block's light-map copies belong to it. A block that goes away flushes.
// - An entry found in a slot is in exactly one of the frame, cache and
//   coarse lists; extra entries are in none.
// - Main thread only; none of this is re-entrant.
#pragma once
#include "dgl/textureManager.h"
#include "math/mathPoint.h"
#include "math/mathRect.h"
#include "platform/types.h"

class GBitmap;
class SceneState;
class TerrainBlock;
struct GridSquare;
struct BlockTextureEntry;

struct TerrainEdge;

// One chunk of 4 x 4 squares to draw with a block texture, as the level of
// detail walk left it.
struct TerrainChunk
{
   TerrainEdge *edges[4] = {};           // +y, +x, -y, -x
   S32 detailLevel = 2;                  // 2 coarsest to -1 full detail
   F32 morph = 0.0f;                     // 0-1 towards the coarser level
   S32 absX = 0, absY = 0;               // first square, repetition included
   S32 x = 0, y = 0;                     // within the terrain
   U16 emptyMask = 0;                    // holes (repetition (0, 0) only)
   bool clipFar = false;
   bool detail = false;                  // gets the detail pass
   bool bump = false;                    // gets the bump pass
   U32 lightMask = 0;
   TerrainChunk *next = nullptr;         // next chunk of the same texture
   TerrainChunk *nextMade = nullptr;     // next chunk of the frame
   BlockTextureEntry *texture = nullptr;
};

struct BlockTextureEntry
{
   S32 level = 0;   // grid level 2-6
   S32 x = 0;       // first square, repetition offset included
   S32 y = 0;
   TerrainChunk *chunks = nullptr;       // this frame's chunks
   TextureRef texture;                   // empty until built
   BlockTextureEntry *next = nullptr;    // list links; extra entries chain
   BlockTextureEntry *prev = nullptr;    //   through next
   BlockTextureEntry *extra = nullptr;   // this frame's extra entries
};

// One point light of the light list, in the block's terrain space.
struct TerrainLight
{
   Point3F position;
   F32 radius;
   F32 radiusSquared;
   F32 red, green, blue;
   F32 cameraDistanceSquared;   // from the camera point to the light
};

namespace TerrainRender
{
   enum
   {
      MinTextureLevel = 2,
      MaxTextureLevel = 6,
      TextureLevels = MaxTextureLevel - MinTextureLevel + 1,
      SpareTextures = 32,        // made at the first frame
      DefaultCacheSize = 512,
      MaxLights = 32,            // one bit each in a light mask
      FlatLightmapTexel = 0x7BDF,
   };

   // Game start-up: the console variables, the work bitmap, empty tables.
   void init();
   // Draws the block for the state's view: the modelview holds the block's
   // transform, the light manager its lights.
   void renderBlock(TerrainBlock *block, SceneState *state);
   // The preferences (console variables of the same names).
   struct Prefs
   {
      F32 screenError = 4.0f;
      S32 texDetail = 0;
      bool enableDetails = true;
      bool enableEmbossBumps = true;
      bool dynamicLights = true;
      F32 farDistance = 500.0f;
      F32 screenSize = 45.0f;
   };
   Prefs &prefs();
   // Game shut-down: the work bitmap goes, then everything is flushed.
   void shutdown();

   void setCurrentBlock(TerrainBlock *block);
   TerrainBlock *getCurrentBlock();
   // The repetition being walked: its offset is 256 squares per column
   // and row (and as many squares of the current block in world units).
   void setRepetition(S32 column, S32 row);
   Point2I getRepetitionSquares();
   Point2F getRepetitionOffset();
   // The camera point the light list measures from.
   void setCameraPosition(const Point3F &camera);

   // The entry of the block whose first square is (x, y) within the
   // terrain at the level, in the current repetition; it becomes the
   // current entry.
   BlockTextureEntry *getBlockTexture(S32 x, S32 y, S32 level);
   BlockTextureEntry *getCurrentEntry();
   // Blends the entry's block texture and uploads it.
   void buildBlockTexture(BlockTextureEntry *entry);
   // Gives the entry's texture to the spare pool and deletes the entry,
   // which its caller has taken out of its slot and list.
   void freeBlockTexture(BlockTextureEntry *entry);
   // Empties the cache; its textures are released, not kept.
   void flushTextureCache();
   // Frees every entry that shares a square with the rectangle of squares
   // grown by one on each side.
   void flushTextureCacheRect(const RectI &squares);

   // The frame's steps (see above).
   void updateLightingMode();
   void fillSparePool();
   void trimTextureCache();
   BlockTextureEntry *takeFrameEntry();
   void endTextureFrame();

   // What the cache holds, for the renderer's statistics and the tests.
   BlockTextureEntry *getSlot(S32 x, S32 y, S32 level);
   U32 getSparePoolSize();
   U32 getCachedCount();      // entries of levels 2-5 in the cache list
   U32 getCoarseCount();      // level-6 entries
   U32 getFrameCount();       // entries requested this frame, not yet drawn

   // The block's light maps that a build blends with: the flat copy when
   // the card lights the terrain, else the block's own; null for none.
   const U16 *getBlendLightmap(TerrainBlock *block);
   // A new copy of a 512 x 512 light map with its red and blue fields
   // exchanged, as the card reads RGB5551 (red in the top bits).
   GBitmap *copyLightmapForCard(const GBitmap &lightMap);

   // Rebuilds the light list from the client scene's lights of the frame.
   void buildLightArray();
   U32 getLightCount();
   const TerrainLight &getLight(U32 index);
   // Bits 0 to count - 1 (all 32 for 32 lights or more).
   U32 lightMaskFor(U32 count);
   // The lights of the mask whose reach touches the block of the level
   // whose first square is (x, y), in the current repetition.
   U32 testBlockLights(const GridSquare *block, S32 level, S32 x, S32 y, U32 mask);
}
