#include "sceneGraph/sceneState.h"
#include "sceneGraph/sceneGraph.h"

#include <cmath>

SceneState::SceneState(SceneState *parent, U32 numZones, F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane,
                       F64 farPlane, const RectI &viewport, const Point3F &camera, const MatrixF &modelview,
                       F32 fogDistance, F32 visibleDistance, const ColorF &fogColor, U32 numFogVolumes,
                       const FogVolume *fogVolumes, const TextureRef &environmentMap, F32 visibleDistanceFactor)
   : mCameraPosition(camera), mNearPlane(nearPlane), mFarPlane(farPlane),
     mVisibleDistanceFactor(visibleDistanceFactor), mParent(parent), mPortalOwner(nullptr), mPortalIndex(-1),
     mFogColor(fogColor), mFogDistance(fogDistance), mVisibleDistance(visibleDistance), mFogScale(1000.0f),
     mNumFogVolumes(numFogVolumes), mFogVolumes(fogVolumes), mEnvironmentMap(environmentMap), mFlipCull(false),
     mModelview(modelview)
{
   ZoneState cleared = {};
   cleared.render = false;
   cleared.clipPlanesValid = false;
   mZoneStates.resize(numZones);
   for (U32 i = 0; i < numZones; i++)
      mZoneStates[i] = cleared;
   mBaseZoneState = cleared;
   mBaseZoneState.frustum[0] = left;
   mBaseZoneState.frustum[1] = right;
   mBaseZoneState.frustum[2] = bottom;
   mBaseZoneState.frustum[3] = top;
   mBaseZoneState.viewport = viewport;
   setupFog();
}

SceneState::~SceneState()
{
}

void SceneState::setupFog()
{
   if (mVisibleDistance != mFogDistance)
      mFogScale = 1.0f / (mVisibleDistance - mFogDistance);

   const F32 z = mCameraPosition.z;
   U32 start = 0;
   while (start < mNumFogVolumes && !(mFogVolumes[start].maxHeight > z))
      start++;
   F32 h = z;
   for (U32 i = start; i < mNumFogVolumes; i++)
   {
      const FogVolume &volume = mFogVolumes[i];
      if (h < volume.minHeight)
      {
         FogBand clear = {false, volume.minHeight - h, 0.0f, volume.color};
         mFogBandsAbove.pushBack(clear);
         h = volume.minHeight;
      }
      FogBand fog = {true, volume.maxHeight - h,
                     volume.percentage / (volume.visibleDistance * mVisibleDistanceFactor), volume.color};
      mFogBandsAbove.pushBack(fog);
      h = volume.maxHeight;
   }

   S32 highest = -1;
   for (U32 i = 0; i < mNumFogVolumes; i++)
      if (mFogVolumes[i].minHeight < z)
         highest = S32(i);
   h = z;
   for (S32 i = highest; i >= 0; i--)
   {
      const FogVolume &volume = mFogVolumes[i];
      if (volume.maxHeight < h)
      {
         FogBand clear = {false, h - volume.maxHeight, 0.0f, volume.color};
         mFogBandsBelow.pushBack(clear);
         h = volume.maxHeight;
      }
      FogBand fog = {true, h - volume.minHeight,
                     volume.percentage / (volume.visibleDistance * mVisibleDistanceFactor), volume.color};
      mFogBandsBelow.pushBack(fog);
      h = volume.minHeight;
   }
}

F32 SceneState::getHaze(F32 distance) const
{
   if (!(distance > mFogDistance))
      return 0.0f;
   if (distance > mVisibleDistance)
      return 1.0f;
   F32 x = (distance - mFogDistance) * mFogScale - 1.0f;
   return 1.0f - x * x;
}

F32 SceneState::walkBands(F32 distance, F32 heightDifference, BandFog *bands, U32 *numBands) const
{
   const Vector<FogBand> &list = heightDifference >= 0.0f ? mFogBandsAbove : mFogBandsBelow;
   F32 length = distance;
   F32 height = std::fabs(heightDifference);
   F32 fog = 0.0f;
   if (numBands)
      *numBands = 0;
   for (U32 i = 0; i < list.size(); i++)
   {
      const FogBand &band = list[i];
      if (!(band.depth > 0.0f))
         continue;   // overlapping volumes leave empty bands
      F32 inside;
      bool last = band.depth > height;
      if (last)
         inside = length;
      else
         inside = band.depth * length / height;   // height >= depth > 0 here
      if (band.isFog)
      {
         F32 amount = inside * band.factor;
         fog += amount;
         if (bands && *numBands < MaxFogBands)
         {
            bands[*numBands].color = band.color;
            bands[*numBands].amount = amount;
            (*numBands)++;
         }
      }
      if (last)
         break;
      length -= inside;
      height -= band.depth;
   }
   return fog;
}

F32 SceneState::getHeightFog(F32 distance, F32 heightDifference) const
{
   return walkBands(distance, heightDifference, nullptr, nullptr);
}

F32 SceneState::getFogAmount(F32 distance, F32 heightDifference) const
{
   F32 haze = getHaze(distance);
   if (haze >= 1.0f)
      return 1.0f;
   F32 fog = haze + getHeightFog(distance, heightDifference);
   return fog > 1.0f ? 1.0f : fog;
}

void SceneState::getFogBands(F32 distance, F32 heightDifference, BandFog *bands, U32 &numBands) const
{
   walkBands(distance, heightDifference, bands, &numBands);
}

bool SceneState::isBandFogVisible(const Vector<FogBand> &bands, F32 distance, F32 haze, F32 nearDistance,
                                  F32 farDistance) const
{
   if (bands.empty())
      return true;
   const FogBand *band = &bands[0];
   if (!band->isFog)
   {
      if (nearDistance < band->depth)
         return true;
      if (bands.size() < 2)
         return true;
      const FogBand &next = bands[1];
      F32 reach = band->depth + next.depth;
      if (nearDistance <= reach)
      {
         if (haze + distance * next.factor * (nearDistance - band->depth) / nearDistance < 1.0f)
            return true;
         if (reach > farDistance)
            return false;
      }
      band = &next;
   }
   else if (nearDistance < band->depth)
   {
      if (band->factor * distance + haze < 1.0f)
         return true;
      if (band->depth > farDistance)
         return false;
   }
   if (!(farDistance > 0.0f))
      return true;
   F32 m = std::sqrt(std::fmax(farDistance * farDistance + distance * distance - nearDistance * nearDistance, 0.0f));
   return haze + m * (band->depth / farDistance) * band->factor < 1.0f;
}

bool SceneState::isBoxFogVisible(F32 distance, F32 top, F32 bottom) const
{
   F32 haze = 0.0f;
   if (distance > mFogDistance)
   {
      F32 x = (distance - mFogDistance) * mFogScale - 1.0f;
      haze = 1.0f - x * x;
   }
   const F32 z = mCameraPosition.z;
   if (top < z)
      return isBandFogVisible(mFogBandsBelow, distance, haze, z - top, z - bottom);
   if (bottom > z)
      return isBandFogVisible(mFogBandsAbove, distance, haze, bottom - z, top - z);

   if (mFogBandsAbove.empty() || mFogBandsBelow.empty() || !mFogBandsAbove[0].isFog)
      return true;
   const FogBand &above = mFogBandsAbove[0];
   if (distance * above.factor + haze < 1.0f)
      return true;
   F32 up = top - z;
   if (above.depth < up)
      return haze + (above.depth / up) * std::sqrt(distance * distance + up * up) * above.factor < 1.0f;
   F32 g = z - bottom;
   const FogBand &below = mFogBandsBelow[0];
   if (below.depth > g || !(g > 0.0f))
      return false;
   return haze + (below.depth / g) * std::sqrt(g * g + distance * distance) * below.factor < 1.0f;
}
