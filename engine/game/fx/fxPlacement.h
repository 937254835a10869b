// What the two replicators share: where a seeded copy may stand, the limits
// on the counts and radii they are given, and the placement rings the world
// editor shows.
//
// Invariants a caller must know:
// - A placement ray runs straight down from height 2000 to -2000 through the
//   given container; ground outside that band is never found.
// - Counts, tries and radii pass through the limits below before they are
//   used, whether they came from a mission file or from a server.
#pragma once
#include "collision/collision.h"
#include "math/mathColor.h"
#include "platform/types.h"

class Container;

struct fxPlacementRules
{
   bool onTerrain = true;
   bool onInteriors = true;
   bool onStatics = true;
   bool onWater = false;
   /// On water: stand on the surface rather than on what lies below it.
   bool waterSurface = false;
   /// Steepest surface taken, in degrees from horizontal.
   S32 allowedSlope = 90;

   bool anyAllowed() const { return onTerrain || onInteriors || onStatics || onWater; }
};

enum
{
   fxPlacementStaticType = 0x1,
   fxPlacementTerrainType = 0x4,
   fxPlacementInteriorType = 0x8,
   fxPlacementWaterType = 0x10,
   fxPlacementStaticTSType = 0x1000000,
   /// What a placement ray looks for.
   fxPlacementRayMask = fxPlacementStaticType | fxPlacementTerrainType | fxPlacementInteriorType |
                        fxPlacementWaterType,
   /// Radii are held within 0 to this.
   fxMostPlacementRadius = 100000,
};

/// The ground under (x, y) that the rules accept: the nearest hit of the
/// downward ray, refused when its kind is not allowed or it is steeper than
/// the slope; on water without waterSurface the same ray again without water
/// (nothing below: refused). True with the accepted hit in *hit.
bool fxFindPlacement(Container &container, F32 x, F32 y, const fxPlacementRules &rules, RayHit *hit);

/// Items to place: below 1 none, above most the most (*clamped set).
U32 fxReplicaCount(S32 count, U32 most, bool *clamped);
/// Tries per item: below 1 one try.
U32 fxReplicaTries(S32 tries);
/// A radius within 0 to fxMostPlacementRadius (*clamped set when it was not).
S32 fxReplicaRadius(S32 radius, bool *clamped);

/// One placement ring in the current model-view: a triangle strip of 360
/// one-degree steps from startAngle, clockwise seen from above, fading in
/// alpha from 0 to 359/360, height units tall about z = 0. Blending is the
/// caller's.
void fxDrawPlacementRing(F32 radiusX, F32 radiusY, F32 height, const ColorF &colour, U32 startAngle);
