// The overlay drawn over the finished 3D scene while the camera is inside a
// lava-like liquid: the water block's two submerge textures as a full-screen
// grid whose texture coordinates wobble in sine waves, the second layer a
// phase of 10 ahead of the first, so that the view shimmers.
//
// Invariants a caller must know:
// - The grid has trunc(aspect x 50) columns and 50 rows for the current
//   viewport; a grid of fewer than 2 columns (or a viewport of no height)
//   draws nothing.
// - A missing submerge texture draws no layer, but the GL state is set and
//   put back all the same.
#pragma once
#include "platform/types.h"

struct LavaOverlayState
{
   F32 aspect = 0.0f;
   S32 columns = 0;
   S32 rows = 50;
   F32 repeatT = 1.0f;
   F32 frequency = 2.0f;
   F32 amplitude = 0.02f;
   F32 phase = 0.0f;
   F32 drift = 0.0f;
   S32 width = 0;
   S32 height = 0;

   /// The grid for a viewport of width x height at simulation time ms.
   void setup(S32 viewWidth, S32 viewHeight, U32 simulationMs);
   /// Whether the grid has the two columns a strip needs.
   bool drawable() const { return columns >= 2 && rows >= 2; }

   /// Vertex i of row r (upper: its top edge), in device coordinates, with
   /// its wobbled texture coordinates.
   struct Vertex
   {
      F32 x, y, s, t;
   };
   Vertex vertex(S32 r, S32 i, bool upper) const;
};

class TextureRef;

/// The overlay over the current viewport with the water's submerge
/// textures at the simulation's time (the game's world rendering calls it
/// when the camera is in lava).
void drawLavaOverlay();
/// The same with the given layers at simulationMs.
void drawLavaOverlay(const TextureRef &first, const TextureRef &second, U32 simulationMs);
/// The state of the last draw.
const LavaOverlayState &lastLavaOverlay();
