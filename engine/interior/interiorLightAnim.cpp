#include "interior/interiorLightAnim.h"

#include "console/console.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "interior/interiorRes.h"
#include "interior/lightUpdateGrouper.h"

#include <strings.h>

void addIntensityMap(U8 *pixels, U32 width, U32 height, const U8 *intensityMap, const ColorI &colour)
{
   const U32 channels[3] = {colour.red, colour.green, colour.blue};
   const U32 count = width * height;
   for (U32 i = 0; i < count; i++)
      for (U32 c = 0; c < 3; c++)
      {
         const U32 value = pixels[i * 3 + c] + ((channels[c] * intensityMap[i] + 128) >> 8);
         pixels[i * 3 + c] = U8(value > 255 ? 255 : value);
      }
}

namespace
{
   const U16 AlarmLightFlag = 0x8;

   // The light's first key frame, or null when the light names none.
   const Interior::LightKeyFrame *firstKeyFrame(const Interior &interior, const Interior::AnimatedLight &light)
   {
      return light.firstKeyFrame < interior.lightKeyFrames.size() ? &interior.lightKeyFrames[light.firstKeyFrame]
                                                                  : nullptr;
   }

   void showFirstKeyFrame(const Interior &interior, U32 index, InteriorInstance::LightInstanceState &state)
   {
      const Interior::LightKeyFrame *key = firstKeyFrame(interior, interior.animatedLights[index]);
      state.currentKeyFrame = 0;
      state.currentTime = 0;
      state.red = key ? key->red : 0;
      state.green = key ? key->green : 0;
      state.blue = key ? key->blue : 0;
      state.alpha = 255;
   }
}

void InteriorInstance::buildLightStates()
{
   InteriorResource *resource = getResource();
   const U32 levels = resource ? resource->detailLevels.size() : 0;
   for (U32 level = 0; level < levels; level++)
   {
      const Interior &interior = *resource->detailLevels[level];
      InstanceLightData *data = new InstanceLightData;
      data->lights.resize(interior.animatedLights.size());
      data->dirtySurfaces.resize(interior.surfaces.size());
      for (U32 i = 0; i < data->dirtySurfaces.size(); i++)
         data->dirtySurfaces[i] = false;
      data->entries.resize(interior.lightStateEntryCount);
      for (LightStateEntry &entry : data->entries)
         entry = LightStateEntry{0, 0, 0, 0, nullptr, false};
      mLightData.pushBack(data);
      for (U32 i = 0; i < interior.animatedLights.size(); i++)
      {
         LightInstanceState &state = data->lights[i];
         showFirstKeyFrame(interior, i, state);
         state.active = false;
         state.alarm = (interior.animatedLights[i].flags & AlarmLightFlag) != 0;
         installLight(level, i);
      }
   }
}

void InteriorInstance::installLight(U32 detail, U32 index)
{
   if (detail >= mLightData.size() || detail >= getNumDetailLevels())
      return;
   const Interior &interior = *getResource()->detailLevels[detail];
   InstanceLightData &data = *mLightData[detail];
   if (index >= data.lights.size())
      return;
   const Interior::AnimatedLight &light = interior.animatedLights[index];
   const LightInstanceState &state = data.lights[index];
   const U32 keyIndex = light.firstKeyFrame + state.currentKeyFrame;
   if (keyIndex >= interior.lightKeyFrames.size())
      return;
   const Interior::LightKeyFrame &key = interior.lightKeyFrames[keyIndex];
   for (U32 s = 0; s < key.surfaceCount; s++)
   {
      const U32 at = key.firstSurface + s;
      if (at >= interior.keyFrameSurfaces.size())
         break;
      const Interior::KeyFrameSurface &surface = interior.keyFrameSurfaces[at];
      if (surface.entryIndex >= data.entries.size())
         continue;
      LightStateEntry &entry = data.entries[surface.entryIndex];
      entry.red = state.red;
      entry.green = state.green;
      entry.blue = state.blue;
      entry.alpha = state.alpha;
      entry.intensityMap = surface.mapOffset == Interior::NoIntensityMap || surface.mapOffset >= interior.intensityMaps.size()
                              ? nullptr
                              : interior.intensityMaps.address() + surface.mapOffset;
      entry.alarm = state.alarm;
      if (surface.surfaceIndex < data.dirtySurfaces.size())
         data.dirtySurfaces[surface.surfaceIndex] = true;
   }
}

void InteriorInstance::activateLight(U32 detail, U32 index)
{
   if (detail >= mLightData.size() || index >= mLightData[detail]->lights.size())
      return;
   LightInstanceState &state = mLightData[detail]->lights[index];
   if (state.active)
      return;
   state.active = true;
   showFirstKeyFrame(*getResource()->detailLevels[detail], index, state);
   installLight(detail, index);
   if (isServerObject() && mLightGrouper && index < getResource()->detailLevels[detail]->triggerableLightCount)
      markDirty(mLightGrouper->bitForKey((detail << 16) | index));
}

void InteriorInstance::deactivateLight(U32 detail, U32 index)
{
   if (detail >= mLightData.size() || index >= mLightData[detail]->lights.size())
      return;
   LightInstanceState &state = mLightData[detail]->lights[index];
   if (!state.active)
      return;
   state.active = false;
   showFirstKeyFrame(*getResource()->detailLevels[detail], index, state);
   installLight(detail, index);
   if (isServerObject() && mLightGrouper && index < getResource()->detailLevels[detail]->triggerableLightCount)
      markDirty(mLightGrouper->bitForKey((detail << 16) | index));
}

namespace
{
   // The first triggerable light of the level with the name, or -1.
   S32 findTriggerableLight(const Interior &interior, const char *name)
   {
      for (U32 i = 0; i < interior.triggerableLightCount && i < interior.animatedLights.size(); i++)
         if (!strcasecmp(interior.getLightName(i), name))
            return S32(i);
      return -1;
   }
}

void InteriorInstance::activateLight(const char *name)
{
   for (U32 level = 0; level < getNumDetailLevels() && level < mLightData.size(); level++)
   {
      const S32 light = findTriggerableLight(*getResource()->detailLevels[level], name);
      if (light >= 0)
         activateLight(level, U32(light));
   }
}

void InteriorInstance::deactivateLight(const char *name)
{
   for (U32 level = 0; level < getNumDetailLevels() && level < mLightData.size(); level++)
   {
      const S32 light = findTriggerableLight(*getResource()->detailLevels[level], name);
      if (light >= 0)
         deactivateLight(level, U32(light));
   }
}

bool InteriorInstance::lightKeyActive(U32 key) const
{
   const U32 detail = key >> 16, index = key & 0xFFFF;
   return detail < mLightData.size() && index < mLightData[detail]->lights.size() &&
          mLightData[detail]->lights[index].active;
}

void InteriorInstance::setLightFromKey(U32 key, bool active)
{
   if (active)
      activateLight(key >> 16, key & 0xFFFF);
   else
      deactivateLight(key >> 16, key & 0xFFFF);
}

void InteriorInstance::dumpTriggerableLights()
{
   if (!getNumDetailLevels())
      return;
   const Interior &interior = *getResource()->detailLevels[0];
   Con::printNormal("Interior: %s", mInteriorFile ? mInteriorFile : "");
   Con::printNormal("  %d Triggerable lights:", S32(interior.triggerableLightCount));
   for (U32 i = 0; i < interior.triggerableLightCount && i < interior.animatedLights.size(); i++)
   {
      const Interior::AnimatedLight &light = interior.animatedLights[i];
      const char *kind = "<UNKNOWN>";
      switch (light.flags & 7)
      {
      case 0: kind = "TriggerableRamp"; break;
      case 2: kind = "TriggerableLoop"; break;
      case 3: kind = "AmbientLooping"; break;
      case 4: kind = "TriggerableFlicker"; break;
      case 5: kind = "AmbientFlicker"; break;
      default: break;
      }
      Con::printNormal("  - %s [%s, Duration: %g, NumStates: %d]", interior.getLightName(i), kind, F64(light.cycleTime),
                  S32(light.keyFrameCount));
   }
}
