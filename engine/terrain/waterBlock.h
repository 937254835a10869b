// Water blocks: liquid volumes of a mission. A water block is an axis-aligned
// box (its object box (0, 0, 0)-(1, 1, 1) under its scale) whose top face is
// the liquid's surface. What stands so far is what other objects ask of it:
// which liquid it holds, its density and viscosity, its surface height and
// whether a point lies in it (inside the box's ground plan and not above the
// surface); and, during the world's render, the report that the camera is
// below a surface, which the game's overlays take once per frame. The
// simulated, drawn surface and the ghosting to clients come with the water
// blocks proper.
//
// Liquid types: 0-3 water kinds, 4-6 lava kinds, 7 quicksand.
//
// Invariants a caller must know:
// - A placed block is in its side's container (type WaterObjectType 0x10).
// - A camera report lasts until it is taken; the last report of a frame wins.
// - Main thread only.
#pragma once
#include "platform/types.h"
#include "sim/sceneObject.h"

class WaterBlock : public SceneObject
{
   DeclareConsoleClass(WaterBlock, SceneObject);

public:
   enum
   {
      LiquidTypes = 8,
      FirstLava = 4,
      Quicksand = 7,
      WaterObjectType = 0x10,
   };

   WaterBlock();
   static void declareFields();
   bool onAdd() override;
   void onRemove() override;
   void setTransform(const MatrixF &transform) override;
   void setScale(const Point3F &scale) override;

   U32 getLiquidType() const { return U32(mLiquidType); }
   F32 getDensity() const { return mDensity; }
   F32 getViscosity() const { return mViscosity; }
   /// The top of the box: position z + scale z.
   F32 getSurfaceHeight() const { return mSurfaceHeight; }
   /// A point at the surface counts as in the liquid.
   bool isUnderwater(const Point3F &point) const;

   static bool isWaterLiquid(U32 type) { return type < FirstLava; }
   static bool isLavaLiquid(U32 type) { return type >= FirstLava && type < Quicksand; }

   /// The camera is below the surface of a block of that liquid.
   static void reportCameraUnderLiquid(U32 type);
   /// This frame's report, cleared for the next; false when there was none.
   static bool takeCameraUnderLiquid(U32 *type);

private:
   void updateSurface();

   S32 mLiquidType;
   F32 mDensity;
   F32 mViscosity;
   F32 mSurfaceHeight;

   static bool smCameraUnder;
   static U32 smCameraLiquid;
};
