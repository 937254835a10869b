// InteriorInstance's drawing: the detail level for the view, the walk of the
// building's zones that tells the scene which rooms are seen and through
// what, the render image with the sub-objects' images (mirrors), and the
// draw itself: lights animated and their lightmaps rebuilt, fogged from the
// state, and the frame's dynamic lights added over the surfaces each one
// touches (cached per instance and light).
#include "interior/interiorInstance.h"

#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "interior/interior.h"
#include "interior/interiorActiveSurfaces.h"
#include "interior/interiorDynamicLightCache.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorPrefs.h"
#include "interior/interiorRenderImage.h"
#include "interior/interiorRes.h"
#include "interior/interiorSubObject.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/editorActive.h"

#include <cmath>

namespace
{
   // At most this many of the frame's lights reach one building.
   const U32 MaxObjectLights = 32;

   // Answers false for a negative zone or one past the state's count, so callers can pass a zone
   // reference unchecked. The sign is tested before the cast to U32, and both tests come before
   // getZoneState, which is then only asked about zones the state has.
   bool zoneRendered(SceneState *state, S32 zone)
   {
      return zone >= 0 && U32(zone) < state->getNumZones() && state->getZoneState(U32(zone)).render;
   }
}

//-----------------------------------------------------------------------------
// Detail choice.

U32 InteriorInstance::chooseDetailLevel(SceneState *state, const Point3F &camera)
{
   // (A value that is not a number becomes 0.3.)
   InteriorPrefs::detailAdjust = std::fmin(std::fmax(InteriorPrefs::detailAdjust, 0.3f), 1.0f);
   // With one level or none the answer is 0 before the forced level is looked at, so callers must
   // still check for an interior without levels.
   const U32 levels = getNumDetailLevels();
   if (levels <= 1)
      return 0;
   // A negative forced level means no forcing. One past the last level is ignored, not clamped,
   // and the choice goes on by size.
   if (mForcedDetailLevel >= 0 && U32(mForcedDetailLevel) < levels)
      return U32(mForcedDetailLevel);

   Point3F local;
   if (!toInteriorSpace(camera, local) || getObjBox().containsPoint(local))
      return 0;

   // The screen area the building's zones take in this view.
   RectI united(0, 0, 0, 0);
   bool any = false;
   F64 left = 1e10, right = -1e10;
   for (const ZoneRef *ref = getZoneRefs(); ref; ref = ref->nextInObject)
   {
      if (!zoneRendered(state, ref->zone))
         continue;
      const ZoneState &zone = state->getZoneState(U32(ref->zone));
      // The first rendered zone replaces the placeholder rectangle, so the point at 0, 0 never
      // becomes part of the union.
      if (!any)
         united = zone.viewport;
      else
         united.unite(zone.viewport);
      any = true;
      left = std::fmin(left, zone.frustum[0]);
      right = std::fmax(right, zone.frustum[1]);
   }
   // No zone of it is seen (only while the view is being changed): the
   // finest level, as from close by.
   if (!any || !(right > left))
      return 0;

   // The coarsest level's sphere stands for the building whichever level is being tested, so one
   // size is compared with all the thresholds.
   const Interior &coarsest = *getResource()->detailLevels[levels - 1];
   const F32 distance = camera.minus(coarsest.boundingSphereCenter).length();
   // Written as a negated test so that a distance that is not a number also ends here; zero would
   // divide by zero below.
   if (!(distance > 0.0f))
      return 0;
   const Point3F &scale = getScale();
   // Absolute values, because a mirrored building has a negative scale; the largest axis is used
   // so that a stretched building is not judged too small.
   const F32 largest = std::fmax(std::fabs(scale.x), std::fmax(std::fabs(scale.y), std::fabs(scale.z)));
   // Pixels covered by one unit at distance one. For example, 800 pixels over a frustum 0.2 wide
   // at a near plane of 0.1 give 400; a radius of 10 at distance 40 then makes 100 pixels, and a
   // largest scale of 2 makes 200.
   const F64 pixelsPerUnit = F64(united.extent.x) * state->getNearPlane() / (right - left);
   const F32 size = F32((coarsest.boundingSphereRadius / distance) * pixelsPerUnit) * largest;
   // Levels are tried from the finest on and the first match wins. With detailAdjust 0.5 and size
   // 200 the limit is 100: minimum sizes of 150, 80 and 0 skip level 0 and choose level 1.
   for (U32 i = 0; i < levels; i++)
      if (F32(getResource()->detailLevels[i]->minPixelSize) < InteriorPrefs::detailAdjust * size)
         return i;
   // Reached when the building is smaller on screen than every level's minimum; the coarsest level
   // is still drawn.
   return levels - 1;
}

//-----------------------------------------------------------------------------
// Render images.

U32 InteriorInstance::toLocalZone(U32 sceneZone) const
{
   // The range start 0xFFFFFFFF means the building holds no scene zones. With a start of 5 and
   // four local zones, scene zones 5 to 7 become 1 to 3, while 4 and 8 both give 0, the outside.
   // Level 0 must exist once a range is set.
   if (sceneZone == 0 || mZoneRangeStart == 0xFFFFFFFF || sceneZone < mZoneRangeStart)
      return 0;
   const U32 local = sceneZone - mZoneRangeStart + 1;
   return local < getResource()->detailLevels[0]->zones.size() ? local : 0;
}

bool InteriorInstance::prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   // State and key are recorded before the visibility test further down, so a building rejected
   // there is not tested again for the same pair.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   if (!getNumDetailLevels())
      return false;
   PROFILE_SCOPE(InteriorPrepRenderImage);
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   // Placed in no zone at all: nothing to see it through this frame.
   const ZoneRef *firstZone = getZoneRefs();
   if (!firstZone)
      return false;

   // A start zone of 0xFFFFFFFF means the caller names none, and the camera's own zone is used.
   // The result is a local zone, which the image carries to renderObject.
   const U32 localStart = toLocalZone(startZone == 0xFFFFFFFF ? getPointZone(state->getCameraPosition()) : startZone);

   // A caller that modifies the base state skips the visibility test, because this walk is itself
   // what decides which zones are seen.
   if (modifyBaseState)
   {
      if (mShowTerrainInside)
         state->setShowTerrain(true);
   }
   else if (!state->isObjectVisible(this))
      return false;

   // Only a view starting from the camera picks a level by size; a view from a named zone uses
   // level 0, the one level whose zones are walked here.
   const U32 detail = startZone == 0xFFFFFFFF ? chooseDetailLevel(state, state->getCameraPosition()) : 0;

   if (!InteriorPrefs::vertexLighting)
   {
      const U32 now = Platform::getVirtualMilliseconds();
      // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFFB to 5 is 10.
      const U32 elapsed = now - mLastLightUpdateTime;
      if (S32(elapsed) > InteriorPrefs::lightUpdatePeriod)
      {
         updateAllLights(elapsed);
         // The time moves on only when the lights do, so short frames add up. With a period of 40
         // and frames of 16 ms, nothing happens at 16 and 32, then the lights advance by 48.
         mLastLightUpdateTime = now;
      }
   }

   // The zone the building is seen through, and whether the state's whole
   // view is: the first of its zones the state renders.
   S32 baseZone = firstZone->zone;
   bool useStateView = false;
   // A building in a single zone keeps that zone without a test. In several zones it takes the
   // first rendered one, or -1 when none is, and more than one rendered zone switches to the
   // state's whole view.
   if (getCurrentZoneCount() >= 2)
   {
      baseZone = -1;
      U32 rendered = 0;
      for (const ZoneRef *ref = firstZone; ref; ref = ref->nextInObject)
         if (zoneRendered(state, ref->zone))
         {
            if (!rendered)
               baseZone = ref->zone;
            rendered++;
         }
      useStateView = rendered > 1;
   }

   bool seesOutside = false;
   // For a coarser level no zones are walked here and the answer stays false; setupActiveSurfaces
   // does that level's walk at draw time.
   if (detail == 0)
      seesOutside = getResource()->detailLevels[0]->prepareZoneViews(
         state, U32(baseZone), S32(localStart), mZoneRangeStart, getRenderTransform(), getScale(), modifyBaseState,
         useStateView, state->isFlipCull());

   InteriorRenderImage *image = new InteriorRenderImage;
   image->object = this;
   image->sortType = SortNormal;
   image->sortKey = mRenderSortKey;
   image->detailLevel = detail;
   image->baseZone = localStart;
   state->addRenderImage(image);

   prepSubObjectImages(state, detail, modifyBaseState);
   return seesOutside;
}

// Relies on prepRenderImage having returned already for a building without zone references, since
// the first one is read unchecked.
void InteriorInstance::prepSubObjectImages(SceneState *state, U32 detail, bool modifyBaseState)
{
   Point3F camera;
   if (!toInteriorSpace(state->getCameraPosition(), camera))
      return;
   const S32 firstZone = getZoneRefs()->zone;
   // Level 0's sub-objects that do not change with the level, then the
   // chosen level's that do.
   for (U32 group = 0; group < 2; group++)
   {
      // With detail 2, the first pass takes level 0's fixed sub-objects and the second takes level
      // 2's dependent ones. With detail 0 both passes read the same list, and the
      // dependsOnDetailLevel test keeps an object from being queued twice.
      const U32 level = group == 0 ? 0 : detail;
      if (level >= U32(mSubObjects.size()))
         continue;
      for (InteriorSubObject *object : *mSubObjects[level])
      {
         if (object->dependsOnDetailLevel() != (group == 1))
            continue;
         const U32 zone = object->getZone();
         // Sub-objects in local zone 0 are queued untested when the base state is being modified;
         // all others need their scene zone rendered. Zone 0 has no scene zone of the building's
         // own, so the first zone it stands in is tested instead.
         if (!modifyBaseState || zone != 0)
         {
            const S32 sceneZone = zone == 0 || mZoneRangeStart == 0xFFFFFFFF ? firstZone
                                                                             : S32(mZoneRangeStart + zone - 1);
            if (!zoneRendered(state, sceneZone))
               continue;
         }
         SceneRenderImage *image = object->prepSubObjectRenderImage(state, camera);
         if (!image)
            continue;
         // The level is that of the list the sub-object came from, which for the fixed ones is 0
         // even when the building itself is drawn coarser.
         if (InteriorRenderImage *interiorImage = dynamic_cast<InteriorRenderImage *>(image))
            interiorImage->detailLevel = level;
         state->addRenderImage(image);
      }
   }
}

//-----------------------------------------------------------------------------
// Drawing.

void InteriorInstance::setupActiveSurfaces(SceneState *state, Interior &interior, U32 detail)
{
   // The conversion's result is not tested because renderObject has already returned for a scale
   // of zero on any axis.
   Point3F camera(0, 0, 0);
   toInteriorSpace(state->getCameraPosition(), camera);

   // The walk starts from the first of the building's zones the state
   // renders (its first zone when it renders none).
   const ZoneRef *first = getZoneRefs();
   U32 startZone = first ? U32(first->zone) : 0;
   if (getCurrentZoneCount() > 1)
      for (const ZoneRef *ref = first; ref; ref = ref->nextInObject)
         if (zoneRendered(state, ref->zone))
         {
            startZone = U32(ref->zone);
            break;
         }

   // Level 0 was walked by prepareZoneViews while the images were queued. Other levels have no
   // such results, so they are walked now, before setupActivePolyList reads the source.
   const bool useWalk = detail != 0;
   if (useWalk)
      interior.prepTempRender(state, first ? U32(first->zone) : 0, 0, getRenderTransform(), getScale(),
                              state->isFlipCull());
   const U32 rangeStart = mZoneRangeStart == 0xFFFFFFFF ? 0 : mZoneRangeStart;
   ZoneVisibilitySource source = {useWalk, state, rangeStart, startZone};

   // The view's forward direction (the modelview's second row) in interior
   // space.
   const MatrixF &view = state->getModelview();
   Point3F forward(view(1, 0), view(1, 1), view(1, 2)), localForward;
   getWorldTransform().transformVectorTo(forward, localForward);
   const Point3F &scale = getScale();
   localForward.set(localForward.x / scale.x, localForward.y / scale.y, localForward.z / scale.z);
   const MatrixF &placement = getRenderTransform();
   // This row with the translation (2, 3) gives the world height of a scaled interior point: in an
   // unrotated building at height 100 with scale 2, a point 5 up lies at 110.
   const Point3F upRow(placement(2, 0), placement(2, 1), placement(2, 2));
   interior.setupActivePolyList(source, state, camera, localForward, upRow, placement(2, 3), scale);
   Interior::setRenderCameraPosition(camera);
   Interior::setFogColour(state->getFogColor());
}

void InteriorInstance::renderObject(SceneState *state, SceneRenderImage *image)
{
   if (editorActive && isHidden())
      return;
   if (!getNumDetailLevels() || mLightData.empty())
      return;
   const InteriorRenderImage *interiorImage = dynamic_cast<InteriorRenderImage *>(image);
   U32 detail = interiorImage ? interiorImage->detailLevel : 0;
   // An image of another type, or a level without light data, falls back to level 0 so that the
   // indexing below stays in range.
   if (detail >= getNumDetailLevels() || detail >= U32(mLightData.size()))
      detail = 0;
   Interior &interior = *getResource()->detailLevels[detail];
   if (!interior.preparedForRender)
      return;
   const Point3F &scale = getScale();
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return;
   PROFILE_SCOPE(InteriorRenderObject);
   // Scratch memory taken during the draw is given back by restoring this level at the end. Every
   // early return must therefore stay above this line, as it must for the matrix pushes.
   const U32 fillLevel = ScratchArena::getFillLevel();

   const RectI viewport = dgl::GetViewport();
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   const U32 baseZone = interiorImage ? interiorImage->baseZone : 0;
   // Turns the image's local zone back into a scene zone, the reverse of toLocalZone: with a range
   // start of 5, local zone 3 loads the projection of zone 7.
   if (baseZone != 0 && mZoneRangeStart != 0xFFFFFFFF)
      state->loadZoneProjection(mZoneRangeStart + baseZone - 1);
   else
      state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   glScalef(scale.x, scale.y, scale.z);
   glEnable(GL_DEPTH_TEST);
   glDepthMask(1);
   glDisable(GL_CULL_FACE);

   {
      PROFILE_SCOPE(IRO_ComputeActivePolys);
      // Must come before the lightmap update and the drawing, which both work on the surfaces made
      // active here.
      setupActiveSurfaces(state, interior, detail);
   }
   // Lightmaps nobody uploaded yet (no lighting run) go up now.
   if (!interior.normalLightmapOf.empty())
   {
      // The first lightmap answers for the whole set: if it has no GL texture yet, all the
      // interior's lightmaps are uploaded.
      const TextureRef *first = gInteriorLMManager.getHandle(interior.lightmapHandle, mLightmapHandle, 0);
      if (first && first->getGLTexture() == 0)
         gInteriorLMManager.downloadGLTextures(interior.lightmapHandle);
   }
   // Filled once, on the first coloured draw that finds the list empty. Normal and alarm colours
   // are computed together, so a later alarm needs no new pass.
   if (detail < U32(mVertexColors.size()) && mVertexColors[detail]->empty() && Interior::drawsColoured())
      interior.computeVertexColors(mLightmapHandle, *mVertexColors[detail], *mAlarmVertexColors[detail]);
   {
      PROFILE_SCOPE(IRO_UpdateAnimatedLights);
      updateDirtyLightMaps(state, &interior, mLightData[detail]);
   }

   {
      PROFILE_SCOPE(IRO_RenderSolids);
      if (mUseGLLighting && gClientSceneGraph)
      {
         gClientSceneGraph->getLightManager().qnSetupLights(this);
         interior.renderLit();
         gClientSceneGraph->getLightManager().resetGLLights();
      }
      else
      {
         Interior::beginFogCoords(state);
         // Null stands for a list this level does not have.
         interior.render(mAlarmState, detail < U32(mMaterialLists.size()) ? mMaterialLists[detail] : nullptr,
                         mLightmapHandle, detail < U32(mVertexColors.size()) ? mVertexColors[detail] : nullptr,
                         detail < U32(mAlarmVertexColors.size()) ? mAlarmVertexColors[detail] : nullptr);
         Interior::endFogCoords();
      }
   }
   if (InteriorPrefs::dynamicLights)
   {
      PROFILE_SCOPE(IRO_RenderDynamicLights);
      renderDynamicLights(interior);
   }

   // Unit 1 is switched off first and unit 0 left active, so that the disable after this block
   // acts on unit 0.
   if (gGLState.ARBMultitexture)
   {
      glActiveTextureARB(GL_TEXTURE1_ARB);
      glDisable(GL_TEXTURE_2D);
      glActiveTextureARB(GL_TEXTURE0_ARB);
   }
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   dgl::SetViewport(viewport);
   ScratchArena::setFillLevel(fillLevel);
}

// The reference points into the cache entry, so use it before another lookup could reuse the
// entry.
const Vector<U16> &InteriorInstance::litSurfaces(Interior &interior, const qnLightRecord &light)
{
   qnInteriorDynamicLightingCache &entry = InteriorDynamicLightCache::lookup(this, &interior, &light);
   if (entry.valid && entry.changeStamp == light.changeCount && !light.dynamic)
      return entry.surfaces;
   // Marked valid before the search, so the empty list of a flat building is cached as well.
   entry.valid = true;
   entry.changeStamp = light.changeCount;
   entry.surfaces.clear();

   Point3F centre;
   if (!toInteriorSpace(light.position, centre))
      return entry.surfaces;
   const Point3F &scale = getScale();
   // The light's reach, in interior units on each axis.
   const Point3F reach(light.radius / std::fabs(scale.x), light.radius / std::fabs(scale.y),
                       light.radius / std::fabs(scale.z));
   Vector<U32> found;
   // The search is by box, so a surface near a corner can be listed though it lies beyond the
   // radius. A radius of 10 under a scale of 2, 1, 1 reaches 5 units along x and 10 along y and z.
   interior.getSurfacesInBox(Box3F(centre.minus(reach), centre.plus(reach)), found);
   const S32 firstZone = getZoneRefs() ? getZoneRefs()->zone : 0;
   const U32 rangeStart = mZoneRangeStart == 0xFFFFFFFF ? 0 : mZoneRangeStart;
   for (U32 surface : found)
   {
      if (light.diffuseRestrictZone)
      {
         // A surface with no recorded zone, or a negative one, counts as being in the first zone
         // the building stands in.
         const S32 local = surface < U32(interior.surfaceZones.size()) ? interior.surfaceZones[surface] : -1;
         const S32 zone = local < 0 ? firstZone : local + S32(rangeStart);
         if (!light.isInZone(zone))
            continue;
      }
      entry.surfaces.pushBack(U16(surface));
   }
   return entry.surfaces;
}

void InteriorInstance::renderDynamicLights(Interior &interior)
{
   if (!gClientSceneGraph)
      return;
   LightManager &manager = gClientSceneGraph->getLightManager();
   const Box3F &box = getWorldBox();
   U32 taken = 0;
   for (qnLightRecord *light : manager.getLights())
   {
      // The negated radius test also drops a radius that is not a number.
      if (!light || light->type != qnLightRecord::Point || !light->isFinite() || !(light->radius > 0.0f))
         continue;
      const Point3F &p = light->position;
      const F32 r = light->radius;
      if (!box.overlaps(Box3F(p.minus(Point3F(r, r, r)), p.plus(Point3F(r, r, r)))))
         continue;
      // Only lights that passed the tests above are counted, in the manager's order; the 33rd ends
      // the loop.
      if (++taken > MaxObjectLights)
         break;
      const Vector<U16> &surfaces = litSurfaces(interior, *light);
      if (!surfaces.empty())
         interior.renderDynamicLight(*light, getWorldTransform(), getScale(), surfaces);
   }
   manager.resetGLLights();
}
