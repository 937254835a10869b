// The foliage replicator's items and the nodes of its culling quad-tree,
// both on clients only.
//
// Invariants a caller must know:
// - Item boxes are in world space: the base point's x widened by half the
//   width, y by 0.5, z up to the height, and with sway by the sway
//   magnitudes on both sides.
// - A node's child is null where its quadrant holds no item; only leaves
//   (level 0) list items, and an item may sit in several leaves.
#pragma once
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "platform/types.h"

#include <vector>

struct FoliageBillboard
{
   /// Identity rotation; the translation is the item's base point.
   MatrixF transform;
   F32 width = 0;
   F32 height = 0;
   Box3F box;
   /// Texture mirrored horizontally.
   bool flipped = false;
   /// Positions in the 720-entry tables and their steps (entries a second).
   F32 swayAngle = 0;
   F32 swayStep = 0;
   F32 lightAngle = 0;
   F32 lightStep = 0;
   /// The frame counter when last drawn.
   U32 lastDrawnFrame = 0;
};

struct FoliageCell
{
   U32 level = 0;
   Box3F box;
   /// Quadrants 0 (min x, max y), 1 (max x, max y), 2 (min x, min y),
   /// 3 (max x, min y).
   FoliageCell *children[4] = {nullptr, nullptr, nullptr, nullptr};
   std::vector<FoliageBillboard *> items;
};
