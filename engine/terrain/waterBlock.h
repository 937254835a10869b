// Water blocks: liquid volumes of a mission. So far only what the game view
// reads of them exists: during the world's render a water block reports
// that the camera is below its surface and in which liquid, and the game's
// overlays take that report once per frame.
//
// Liquid types: 0-3 water kinds, 4-6 lava kinds, 7 quicksand.
//
// Invariants a caller must know:
// - A report lasts until it is taken; the last report of a frame wins.
// - Main thread only.
#pragma once
#include "platform/types.h"

class WaterBlock
{
public:
   enum
   {
      LiquidTypes = 8,
      FirstLava = 4,
      Quicksand = 7,
   };

   static bool isWaterLiquid(U32 type) { return type < FirstLava; }
   static bool isLavaLiquid(U32 type) { return type >= FirstLava && type < Quicksand; }

   /// The camera is below the surface of a block of that liquid.
   static void reportCameraUnderLiquid(U32 type);
   /// This frame's report, cleared for the next; false when there was none.
   static bool takeCameraUnderLiquid(U32 *type);

private:
   static bool smCameraUnder;
   static U32 smCameraLiquid;
};
