// SceneLighting::TerrainProxy: the light map of one terrain block in a
// scene-lighting run.
//
// Directional lights go through a sweep over the heights along the light's
// major axis that finds where the ground shadows itself; the outside
// surfaces of the run's interiors and the polygons of static shapes cast
// shadow volumes on the squares they can reach. Static point and spot
// lights are applied all at once, when the first of them is given, through
// a terrain light map. The two float buffers (512 x 512 cells) are summed
// into the block's 16-bit light-map texels when the block is finished.
//
// Texel: blue in bits 11-15, green 6-10, red 1-5, bit 0 set; a channel is
// trunc(value x 31 + 0.5) of the value clamped to 0..1.
//
// Invariants a caller must know:
// - A light direction that is not finite counts as straight down: the
//   sweep adds nothing for it.
// - The cache chunk is the block's 524288 light-map bytes; a chunk of
//   another kind or size is refused before the block changes.
// - Main thread only.
#pragma once
#include "lightingSystem/sceneLighting.h"
#include "math/mathColor.h"
#include "math/mathPlane.h"

#include <vector>

class ShadowBspTree;
class TerrainBlock;

class SceneLighting::TerrainProxy : public SceneLighting::ObjectProxy
{
public:
   enum
   {
      BufferSide = 512,
      SquareSide = 256,
      /// The most planes of a static shape's shadow volume that mark squares.
      MaxVolumePlanes = 8,
   };

   explicit TerrainProxy(TerrainBlock *block);
   ~TerrainProxy() override;

   void processLightingStart() override;
   bool qnAddLight(qnLightRecord *light) override;
   void light(qnLightRecord *light) override;
   void processLightingCompleted(bool success) override;
   U32 getResourceCRC() override;
   bool getPersistInfo(PersistInfo::PersistChunk *chunk) override;
   bool setPersistInfo(PersistInfo::PersistChunk *chunk) override;
   bool isTerrain() const override { return true; }

   TerrainBlock *getBlock() const;
   /// Cell (x, y) of the directional or static buffer.
   const ColorF &directionalCell(U32 x, U32 y) const { return mDirectional[y * BufferSide + x]; }
   const ColorF &staticCell(U32 x, U32 y) const { return mStatic[y * BufferSide + x]; }
   bool isMarked(U32 x, U32 y) const { return mMarks[(y & 255) * SquareSide + (x & 255)]; }
   void markAll();
   /// Marks the squares inside the convex set (the positive side of every
   /// plane, at most MaxVolumePlanes); true when it marked any.
   bool markSquares(const std::vector<Plane3F> &planes);

   /// The sweep of one light into the directional buffer, with the tree's
   /// shadow volumes (null for none) on the marked squares.
   void sweep(const qnLightRecord &light, ShadowBspTree *tree);
   /// The 16-bit texel of a colour.
   static U16 packTexel(const ColorF &colour);

private:
   void lightStatic();
   void gatherShadowCasters(const qnLightRecord &light, ShadowBspTree &tree);
   void addStaticShape(SceneObject *shape, const qnLightRecord &light, ShadowBspTree &tree);
   bool markBlock(U32 level, S32 x, S32 y, const std::vector<Plane3F> &planes, U32 active);
   void writeTexels();

   std::vector<bool> mMarks;
   std::vector<ColorF> mDirectional;
   std::vector<ColorF> mStatic;
   std::vector<qnLightRecord *> mStaticLights;
};
