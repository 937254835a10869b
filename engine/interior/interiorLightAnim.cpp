/*
 * Animates the lights of placed interiors and paints their glow into the lightmap textures. Each
 * detail level has its own light states, light entries and per-surface dirty flags, held in
 * mLightData under the level's index. Triggers and time steps change a light's state; installLight
 * then copies the colour into the entries of the surfaces that the current key frame lists and
 * marks those surfaces dirty. When surfaces are drawn, updateDirtyLightMaps rebuilds the dirty
 * ones from the unlit base bitmap plus their entries and uploads the result. buildLightStates has
 * to run first, since the other steps ignore levels that have no data yet.
 */
#include "interior/interiorLightAnim.h"

#include "console/console.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "interior/interiorRes.h"
#include "interior/interiorActiveSurfaces.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorPrefs.h"
#include "interior/lightUpdateGrouper.h"
#include "math/mathRandom.h"
#include "platform/platformAssert.h"
#include "platform/platformGL.h"
#include "dgl/gBitmap.h"

#include <cstring>
#include <strings.h>

// Adds one light to tightly packed RGB pixels in place, scaling the colour by one intensity byte
// per pixel. Repeated calls accumulate, so the caller has to start from unlit pixels.
void addIntensityMap(U8 *pixels, U32 width, U32 height, const U8 *intensityMap, const ColorI &colour)
{
   const U32 channels[3] = {colour.red, colour.green, colour.blue};
   const U32 count = width * height;
   for (U32 i = 0; i < count; i++)
      for (U32 c = 0; c < 3; c++)
      {
         // The 128 rounds the division by 256. Colour 255 at intensity 255 gives 65153 >> 8 = 254;
         // on a base of 100 that makes 354, which is held at 255 instead of wrapping to 98.
         const U32 value = pixels[i * 3 + c] + ((channels[c] * intensityMap[i] + 128) >> 8);
         pixels[i * 3 + c] = U8(value > 255 ? 255 : value);
      }
}

namespace
{
   // Lies just above the three low flag bits that select the kind of animation, so a light of any
   // kind can be an alarm light.
   const U16 AlarmLightFlag = 0x8;

   // The light's first key frame, or null when the light names none.
   const Interior::LightKeyFrame *firstKeyFrame(const Interior &interior, const Interior::AnimatedLight &light)
   {
      return light.firstKeyFrame < interior.lightKeyFrames.size() ? &interior.lightKeyFrames[light.firstKeyFrame]
                                                                  : nullptr;
   }

   // Rewinds the state to its start and leaves the active and alarm flags alone, which the callers
   // set themselves. A light without key frames becomes black.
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

// Expects mLightData to be empty: each level's data is appended, and the other methods look it up
// by the level's index.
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
      // An entry that no light fills keeps its null map, and updateLightMap passes over it.
      for (LightStateEntry &entry : data->entries)
         entry = LightStateEntry{0, 0, 0, 0, nullptr, false};
      // Must come before the loop below, because installLight finds the data through
      // mLightData[level].
      mLightData.pushBack(data);
      for (U32 i = 0; i < interior.animatedLights.size(); i++)
      {
         LightInstanceState &state = data->lights[i];
         showFirstKeyFrame(interior, i, state);
         state.active = false;
         state.alarm = (interior.animatedLights[i].flags & AlarmLightFlag) != 0;
         // Lights start inactive but still show the colour of their first key, so their surfaces
         // are dirty from the beginning.
         installLight(level, i);
      }
   }
}

// Publishes a light's present colour to the surfaces of its current key frame. It touches no
// texture; the dirty flags leave that to the next updateDirtyLightMaps that meets the surface.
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
   // The state counts key frames from the light's own first one: with firstKeyFrame 10 and
   // currentKeyFrame 2, key 12 of the interior is used.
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
      // The entry points straight into the interior's map storage, so that array must not be
      // reallocated or freed while entries refer to it. A missing or out-of-range offset becomes
      // null, which adds no light.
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
   // Activating a running light again must not rewind its animation.
   if (state.active)
      return;
   state.active = true;
   showFirstKeyFrame(*getResource()->detailLevels[detail], index, state);
   installLight(detail, index);
   // Only server objects mark a change, and only for lights below triggerableLightCount. The key
   // holds the level in the high 16 bits and the light in the low 16, so level 1, light 5 is
   // 0x10005; lightKeyActive and setLightFromKey take it apart the same way.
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
   // Switching off returns the light to its first key's colour, which is dark only if that key is
   // black.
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

// Searches each level separately, because the same name may stand at a different index there or be
// absent. Within a level, only the first match, ignoring case, is switched.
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

// A key whose level or light does not exist reads as inactive.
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
   // Only the first detail level is listed.
   const Interior &interior = *getResource()->detailLevels[0];
   Con::printNormal("Interior: %s", mInteriorFile ? mInteriorFile : "");
   Con::printNormal("  %d Triggerable lights:", S32(interior.triggerableLightCount));
   for (U32 i = 0; i < interior.triggerableLightCount && i < interior.animatedLights.size(); i++)
   {
      const Interior::AnimatedLight &light = interior.animatedLights[i];
      const char *kind = "<UNKNOWN>";
      // Masks off the alarm flag and anything above it, leaving the kind that updateOfKind also
      // switches on.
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

//-----------------------------------------------------------------------------
// Animation.

namespace
{
   enum LightUpdate
   {
      NoUpdate,
      RampUpdate,
      LoopUpdate,
      FlickerUpdate,
   };

   // Kinds 1, 6 and 7 have no animation, so such lights keep the colour they were given.
   LightUpdate updateOfKind(U16 flags)
   {
      switch (flags & 7)
      {
      case 0: return RampUpdate;
      case 2:
      case 3: return LoopUpdate;
      case 4:
      case 5: return FlickerUpdate;
      default: return NoUpdate;
      }
   }

   // The light's key frames that the interior holds.
   U32 keyCount(const Interior &interior, const Interior::AnimatedLight &light)
   {
      if (light.firstKeyFrame >= interior.lightKeyFrames.size())
         return 0;
      // Cuts the count to what the array holds: a light that names 5 keys from index 8 of a 10-key
      // array gets 2.
      const U32 available = interior.lightKeyFrames.size() - light.firstKeyFrame;
      return light.keyFrameCount < available ? light.keyFrameCount : available;
   }

   // The last key frame whose time is at or before time (0 when none later
   // than the first qualifies).
   U32 keyAtTime(const Interior::LightKeyFrame *keys, U32 count, U32 time)
   {
      U32 key = 0;
      // Stops at the first later key, so the times must ascend. With keys at 0, 100 and 250, time
      // 180 gives key 1, and so does exactly 100.
      for (U32 k = 1; k < count && keys[k].keyTime <= time; k++)
         key = k;
      return key;
   }

   // Linear mix rounded to the nearest step: x = 0.25 between current 100 and next 200 gives
   // 125.5, stored as 125.
   U8 blendChannel(F32 x, U8 next, U8 current)
   {
      const F32 value = x * F32(next) + (1.0f - x) * F32(current) + 0.5f;
      return U8(value <= 0.0f ? 0 : (value >= 255.0f ? 255 : S32(value)));
   }

   void showKey(InteriorInstance::LightInstanceState &state, const Interior::LightKeyFrame &key)
   {
      state.red = key.red;
      state.green = key.green;
      state.blue = key.blue;
      state.alpha = 255;
   }

   // The colour at time between key and the next one (at nextTime); a span
   // of 0 shows the next key.
   void blendKeys(InteriorInstance::LightInstanceState &state, const Interior::LightKeyFrame &key,
                  const Interior::LightKeyFrame &next, U32 nextTime, U32 time)
   {
      if (nextTime <= key.keyTime)
      {
         showKey(state, next);
         return;
      }
      const F32 x = F32(time - key.keyTime) / F32(nextTime - key.keyTime);
      state.red = blendChannel(x, next.red, key.red);
      state.green = blendChannel(x, next.green, key.green);
      state.blue = blendChannel(x, next.blue, key.blue);
      state.alpha = 255;
   }

   // One random sequence serves the flickering lights of all instances, created on first use.
   MRandomLCG &flickerRandom()
   {
      static MRandomLCG random;
      return random;
   }
}

void InteriorInstance::updateAllLights(U32 ms)
{
   for (U32 detail = 0; detail < mLightData.size() && detail < getNumDetailLevels(); detail++)
   {
      const InstanceLightData &data = *mLightData[detail];
      for (U32 i = 0; i < data.lights.size(); i++)
      {
         const LightInstanceState &state = data.lights[i];
         // While the alarm is on, only alarm lights advance, whether activated or not; otherwise
         // only activated lights that are not alarm lights do.
         if (mAlarmState ? state.alarm : state.active && !state.alarm)
            updateLightTime(detail, i, ms);
      }
   }
}

void InteriorInstance::updateLightTime(U32 detail, U32 index, U32 ms)
{
   if (detail >= mLightData.size() || detail >= getNumDetailLevels() || index >= mLightData[detail]->lights.size())
      return;
   Interior &interior = *getResource()->detailLevels[detail];
   LightInstanceState &state = mLightData[detail]->lights[index];
   // Kept for the comparison below, so a light whose key and colour did not change dirties no
   // surfaces and costs no lightmap rebuild.
   const LightInstanceState before = state;
   switch (updateOfKind(interior.animatedLights[index].flags))
   {
   case RampUpdate: updateRampLight(interior, state, index, ms); break;
   case LoopUpdate: updateLoopingLight(interior, state, index, ms); break;
   case FlickerUpdate: updateFlickerLight(interior, state, index, ms); break;
   case NoUpdate: break;
   }
   if (state.currentKeyFrame != before.currentKeyFrame || state.red != before.red || state.green != before.green ||
       state.blue != before.blue)
      installLight(detail, index);
}

void InteriorInstance::updateLoopingLight(Interior &interior, LightInstanceState &state, U32 index, U32 ms)
{
   AssertFatal(index < interior.animatedLights.size(), "out of bounds array access in InteriorInstance::updateLoopingLight");
   if (index >= interior.animatedLights.size())
      return;
   const Interior::AnimatedLight &light = interior.animatedLights[index];
   const U32 count = keyCount(interior, light);
   // A cycle of no length holds its first key.
   if (count == 0 || light.cycleTime == 0)
      return;
   const Interior::LightKeyFrame *keys = &interior.lightKeyFrames[light.firstKeyFrame];
   // The sum is made in 64 bits so that it cannot wrap before the modulo. With a cycle of 1000,
   // time 950 plus 100 ms becomes 50.
   state.currentTime = U32((U64(state.currentTime) + ms) % light.cycleTime);
   state.currentKeyFrame = keyAtTime(keys, count, state.currentTime);
   // The last key blends back to the first, which is reached at the end of the cycle. With keys at
   // 0 and 600 and a cycle of 1000, time 800 is halfway from key 1 to key 0.
   const U32 next = state.currentKeyFrame + 1 < count ? state.currentKeyFrame + 1 : 0;
   const U32 nextTime = next ? keys[next].keyTime : light.cycleTime;
   blendKeys(state, keys[state.currentKeyFrame], keys[next], nextTime, state.currentTime);
}

void InteriorInstance::updateRampLight(Interior &interior, LightInstanceState &state, U32 index, U32 ms)
{
   const Interior::AnimatedLight &light = interior.animatedLights[index];
   const U32 count = keyCount(interior, light);
   if (count == 0)
      return;
   const Interior::LightKeyFrame *keys = &interior.lightKeyFrames[light.firstKeyFrame];
   const U64 time = U64(state.currentTime) + ms;
   // A ramp runs once and stops at its end: 480 plus 50 ms in a cycle of 500 stays at 500. The
   // light remains active, but updateLightTime then sees no further change.
   state.currentTime = time < light.cycleTime ? U32(time) : light.cycleTime;
   state.currentKeyFrame = keyAtTime(keys, count, state.currentTime);
   const U32 key = state.currentKeyFrame;
   if (key + 1 < count)
      blendKeys(state, keys[key], keys[key + 1], keys[key + 1].keyTime, state.currentTime);
   else
      showKey(state, keys[key]);
}

// Jumps between keys without blending. The second key's time doubles as the hold time between two
// picks.
void InteriorInstance::updateFlickerLight(Interior &interior, LightInstanceState &state, U32 index, U32 ms)
{
   const Interior::AnimatedLight &light = interior.animatedLights[index];
   const U32 count = keyCount(interior, light);
   // A flicker of one key holds it.
   if (count < 2)
      return;
   const Interior::LightKeyFrame *keys = &interior.lightKeyFrames[light.firstKeyFrame];
   state.currentTime += ms;
   if (state.currentTime < keys[1].keyTime)
      return;
   state.currentTime = 0;
   // Picks a time from 0 to cycleTime inclusive, so keys with longer spans come up more often:
   // with keys at 0, 100 and 400, a pick of 250 shows key 1. The 64-bit addition keeps the divisor
   // from wrapping to 0 at the largest cycle time.
   const U32 pick = U32(flickerRandom().nextInt() % (U64(light.cycleTime) + 1));
   state.currentKeyFrame = keyAtTime(keys, count, pick);
   showKey(state, keys[state.currentKeyFrame]);
}

//-----------------------------------------------------------------------------
// Lightmap rebuilds.

void InteriorInstance::updateDirtyLightMaps(SceneState *, Interior *interior, InstanceLightData *data)
{
   // With vertex lighting there are no lightmaps to rebuild, and the dirty flags stay set.
   if (InteriorPrefs::vertexLighting || !interior || !data)
      return;
   // The active list holds surface indices, so it must describe the same interior that is passed
   // in. Dirty surfaces missing from it keep their flag and are rebuilt once they are listed.
   const InteriorActiveSurfaces &active = gInteriorActiveSurfaces;
   for (U32 i = 0; i < active.surfaceCount; i++)
   {
      const U16 surface = active.surfaces[i];
      if (surface < data->dirtySurfaces.size() && data->dirtySurfaces[surface])
      {
         updateLightMap(interior, data, surface);
         data->dirtySurfaces[surface] = false;
      }
   }
}

void InteriorInstance::updateLightMap(Interior *interior, InstanceLightData *data, U32 surfaceIndex)
{
   if (surfaceIndex >= interior->surfaces.size())
      return;
   const Interior::Surface &surface = interior->surfaces[surfaceIndex];
   if (surface.lightCount == 0)
      return;
   // A surface has separate lightmaps for the normal and the alarm state.
   const U32 index = (mAlarmState ? interior->alarmLightmapOf : interior->normalLightmapOf)[surfaceIndex];
   // Without a registration of its own, the instance uses the base, instance 0.
   const S32 instance = mLightmapHandle == -1 ? 0 : mLightmapHandle;
   TextureRef *texture = gInteriorLMManager.getHandle(interior->lightmapHandle, instance, index);
   GBitmap *bitmap = texture ? texture->getBitmap() : nullptr;
   // The bitmap may have been purged, and the byte offsets and GL_RGB uploads below rely on three
   // bytes per pixel.
   if (!bitmap || bitmap->getBytesPerPixel() != 3)
      return;
   const U32 width = surface.lightmapWidth, height = surface.lightmapHeight;
   const U32 bitmapWidth = bitmap->getWidth() ? bitmap->getWidth() : 1;
   // Rejects empty rectangles and any that would leave the bitmap; the 64-bit sums cannot wrap
   // past the test.
   if (width == 0 || height == 0 || surface.lightmapX + U64(width) > bitmapWidth ||
       surface.lightmapY + U64(height) > bitmap->getHeight())
      return;

   // The untouched base rectangle, row after row.
   static Vector<U8> scratch;
   const U32 rowBytes = width * 3;
   // The buffer is shared by all rebuilds and only grows, so it may be larger than this rectangle
   // needs.
   if (scratch.size() < rowBytes * height)
      scratch.resize(rowBytes * height);
   const U8 *base = bitmap->getBits(0);
   // Each rebuild starts from the base pixels, so a light that dims or goes out leaves nothing
   // behind from earlier frames.
   for (U32 y = 0; y < height; y++)
      std::memcpy(&scratch[y * rowBytes], base + ((surface.lightmapY + y) * bitmapWidth + surface.lightmapX) * 3, rowBytes);

   const U8 *mapsEnd = interior->intensityMaps.address() + interior->intensityMaps.size();
   for (U32 e = 0; e < surface.lightCount; e++)
   {
      const U32 at = surface.lightInfoStart + e;
      if (at >= data->entries.size())
         break;
      // Entries of the other alarm state are skipped. A map needs one byte per pixel, so a 16 by 8
      // rectangle requires 128 bytes before the end of the maps.
      const LightStateEntry &entry = data->entries[at];
      // A map that would run past the interior's maps is left out.
      if (!entry.intensityMap || entry.alarm != mAlarmState || U64(mapsEnd - entry.intensityMap) < U64(width) * height)
         continue;
      addIntensityMap(scratch.address(), width, height, entry.intensityMap, ColorI(entry.red, entry.green, entry.blue));
   }

   glBindTexture(GL_TEXTURE_2D, texture->getGLTexture());
   // Rows are packed without padding: a width of 5 gives 15 bytes, where GL's default alignment of
   // 4 would step 16 and skew the image. The alignment and the texture binding are both left
   // changed on return.
   glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
   if (!Con::getVariableBool("$pref::OpenGL::disableSubImage", false))
   {
      // Replaces only this surface's rectangle, so the other surfaces in the same texture keep
      // their lighting.
      glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(surface.lightmapX), GLint(surface.lightmapY), GLsizei(width),
                      GLsizei(height), GL_RGB, GL_UNSIGNED_BYTE, scratch.address());
      return;
   }
   // Whole uploads: the rectangle goes into this instance's shown copy of
   // the lightmap, so the base stays as the file had it.
   if (data->shownLightmaps.size() <= index)
      data->shownLightmaps.resize(index + 1);
   // glTexImage2D replaces the whole image, so this copy must carry the lit rectangles of the
   // other surfaces from one upload to the next.
   std::vector<U8> &shown = data->shownLightmaps[index];
   const U32 bytes = bitmapWidth * bitmap->getHeight() * 3;
   // Covers both the first use, when the copy is empty, and a lightmap whose size has changed;
   // either way it starts again from the base.
   if (shown.size() != bytes)
      shown.assign(base, base + bytes);
   for (U32 y = 0; y < height; y++)
      std::memcpy(&shown[((surface.lightmapY + y) * bitmapWidth + surface.lightmapX) * 3], &scratch[y * rowBytes], rowBytes);
   glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, GLsizei(bitmapWidth), GLsizei(bitmap->getHeight() ? bitmap->getHeight() : 1),
                0, GL_RGB, GL_UNSIGNED_BYTE, shown.data());
}
