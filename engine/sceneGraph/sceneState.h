// One view of the world for one frame: the camera, the view frustum and
// viewport, one ZoneState per zone saying whether and through which
// sub-frustum the zone is seen, and the fog of this view (distance haze
// and the fog bands met going up and down from the camera).
//
// Invariants a caller must know:
// - The fog volumes are the scene graph's own array, not copied: the state
//   lives no longer than one frame of its scene graph.
// - Every fog query answers a finite value; the fog amount lies in [0, 1].
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "math/mathMatrix.h"
#include "math/mathPlane.h"
#include "math/mathRect.h"
#include "platform/types.h"

struct FogVolume;
class SceneObject;

/// Whether and how one zone is seen.
struct ZoneState
{
   bool render;
   F64 frustum[4];   ///< left, right, bottom, top at the near plane, camera space
   RectI viewport;
   bool clipPlanesValid;
   Plane3F clipPlanes[5];   ///< left, top, right, bottom, far; world space, facing inward
};

/// A layer of the air above or below the camera: fog, or a clear gap.
struct FogBand
{
   bool isFog;
   F32 depth;    ///< vertical extent
   F32 factor;   ///< fog per unit of distance travelled inside
   ColorF color;
};

class SceneState
{
public:
   /// A fog band crossed on the way to a point: its colour and the fog it adds.
   struct BandFog
   {
      ColorF color;
      F32 amount;
   };

   SceneState(SceneState *parent, U32 numZones, F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane,
              F64 farPlane, const RectI &viewport, const Point3F &camera, const MatrixF &modelview,
              F32 fogDistance, F32 visibleDistance, const ColorF &fogColor, U32 numFogVolumes,
              const FogVolume *fogVolumes, const TextureRef &environmentMap, F32 visibleDistanceFactor);
   ~SceneState();

   // Distance haze at distance d: 0 up to the fog distance, 1 beyond the
   // visible distance, rising as 1 - x^2 between.
   F32 getHaze(F32 distance) const;
   // Fog of the bands alone on a line of length distance that rises (or
   // falls) by heightDifference.
   F32 getHeightFog(F32 distance, F32 heightDifference) const;
   // Haze plus band fog, at most 1.
   F32 getFogAmount(F32 distance, F32 heightDifference) const;
   // The fog bands crossed, at most MaxFogBands of them.
   void getFogBands(F32 distance, F32 heightDifference, BandFog *bands, U32 &numBands) const;
   // Whether a box at distance d spanning bottom..top can show through fog.
   bool isBoxFogVisible(F32 distance, F32 top, F32 bottom) const;

   const Vector<FogBand> &getFogBandsAbove() const { return mFogBandsAbove; }
   const Vector<FogBand> &getFogBandsBelow() const { return mFogBandsBelow; }
   F32 getFogScale() const { return mFogScale; }
   F32 getFogDistance() const { return mFogDistance; }
   F32 getVisibleDistance() const { return mVisibleDistance; }
   F32 getVisibleDistanceFactor() const { return mVisibleDistanceFactor; }
   const ColorF &getFogColor() const { return mFogColor; }
   const Point3F &getCameraPosition() const { return mCameraPosition; }
   TextureRef getEnvironmentMap() const { return mEnvironmentMap; }

   ZoneState &getZoneState(U32 zone) { return mZoneStates[zone]; }
   U32 getNumZones() const { return mZoneStates.size(); }
   const ZoneState &getBaseZoneState() const { return mBaseZoneState; }
   SceneState *getParent() const { return mParent; }

   enum
   {
      MaxFogBands = 2 * 3 + 2,   ///< a clear gap and a fog band per volume, each way
   };

private:
   void setupFog();
   bool isBandFogVisible(const Vector<FogBand> &bands, F32 distance, F32 haze, F32 nearDistance,
                         F32 farDistance) const;
   F32 walkBands(F32 distance, F32 heightDifference, BandFog *bands, U32 *numBands) const;

   Vector<ZoneState> mZoneStates;
   Vector<FogBand> mFogBandsAbove;
   Vector<FogBand> mFogBandsBelow;
   ZoneState mBaseZoneState;
   Point3F mCameraPosition;
   F64 mNearPlane;
   F64 mFarPlane;
   F32 mVisibleDistanceFactor;
   SceneState *mParent;
   SceneObject *mPortalOwner;
   S32 mPortalIndex;
   ColorF mFogColor;
   F32 mFogDistance;
   F32 mVisibleDistance;
   F32 mFogScale;
   U32 mNumFogVolumes;
   const FogVolume *mFogVolumes;
   TextureRef mEnvironmentMap;
   bool mFlipCull;
   MatrixF mModelview;
};
