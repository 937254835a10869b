/*
 * Holds one view of the scene for a frame and draws it. The constructor closes the zones and turns
 * the fog volumes into bands above and below the camera. Zone managers then open zones, objects
 * are tested against frustum and fog and hand in images, and renderCurrentImages sorts and draws
 * them: opaque, decals, a BSP of translucent planes and points, then the rest. The order matters,
 * because visibility tests cache clip planes from the zone frusta and the BSP is built from the
 * images collected by then.
 */
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sceneGraph.h"
#include "dgl/dgl.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sgUtil.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

SceneState::SceneState(SceneState *parent, U32 numZones, F64 left, F64 right, F64 bottom, F64 top, F64 nearPlane,
                       F64 farPlane, const RectI &viewport, const Point3F &camera, const MatrixF &modelview,
                       F32 fogDistance, F32 visibleDistance, const ColorF &fogColor, U32 numFogVolumes,
                       const FogVolume *fogVolumes, const TextureRef &environmentMap, F32 visibleDistanceFactor)
   : mCameraPosition(camera), mNearPlane(nearPlane), mFarPlane(farPlane),
     mVisibleDistanceFactor(visibleDistanceFactor), mParent(parent), mPortalOwner(nullptr), mPortalIndex(-1),
     mFogColor(fogColor), mFogDistance(fogDistance), mVisibleDistance(visibleDistance), mFogScale(1000.0f),
     mNumFogVolumes(numFogVolumes), mFogVolumes(fogVolumes), mEnvironmentMap(environmentMap), mFlipCull(false),
     mModelview(modelview), mCameraToWorld(modelview)
{
   mCameraToWorld.fullInverse();
   mBspNodes.reserve(64);
   // Node 0 exists from the start as an empty leaf, so insertion and drawing can begin there even
   // without a plane image.
   mBspNodes.pushBack(TranslucentBspNode{Plane3F(), nullptr, TranslucentBspNode::NoChild,
                                         TranslucentBspNode::NoChild, nullptr});
   mOpaqueImages.reserve(128);
   mPlaneImages.reserve(128);
   mPointImages.reserve(128);
   mBeforeImages.reserve(32);
   mAfterImages.reserve(32);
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

// The state owns its child states and the images given to addRenderImage, so an image must be
// added once, to one state, and not deleted elsewhere.
SceneState::~SceneState()
{
   for (SceneState *child : mChildStates)
      delete child;
   for (Vector<SceneRenderImage *> *list : {&mOpaqueImages, &mPlaneImages, &mPointImages, &mAfterImages, &mBeforeImages})
      for (SceneRenderImage *image : *list)
         delete image;
}

// Cuts the air above and below the camera into bands, nearest first; the volumes are expected in
// ascending order of height. With the camera at z 150 and one volume from 0 to 100, the list above
// stays empty and the one below gets a clear band 50 deep, then a fog band 100 deep. At z 50 each
// list gets one fog band 50 deep.
void SceneState::setupFog()
{
   // Equal distances keep the constructor's scale instead of dividing by zero; getHaze then steps
   // straight from 0 to 1.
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
      // The factor is fog per unit of ray length inside the band: percentage 1, visible distance
      // 200 and a distance factor of 0.5 give 0.01, so 100 units reach full fog.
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

// Haze rises along a parabola, steep at first and flat near 1. With fog distance 100 and visible
// distance 300, a distance of 200 gives x = 100 / 200 - 1 = -0.5 and a haze of 0.75.
F32 SceneState::getHaze(F32 distance) const
{
   if (!(distance > mFogDistance))
      return 0.0f;
   if (distance > mVisibleDistance)
      return 1.0f;
   F32 x = (distance - mFogDistance) * mFogScale - 1.0f;
   return 1.0f - x * x;
}

// Sums the fog along a straight ray of the given length that climbs or drops by heightDifference.
// Height changes evenly along the ray, so a band takes the share of the remaining length that its
// depth has of the remaining height. For length 100, height 50 and a first fog band 20 deep with
// factor 0.01, inside is 40 and the fog 0.4; length 60 and height 30 go on to the next band. When
// bands is given, numBands must be too.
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
      // A band deeper than the height left holds the end of the ray. A level ray, with height 0,
      // thus ends in the first non-empty band and does not reach the division.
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

// Answers whether a box wholly above or below the camera may still show. nearDistance and
// farDistance are the heights to its nearer and farther edge, distance the ray length to the
// nearer one; only the first fog band is weighed. If the near edge is fogged out, the steeper ray
// to the far edge may still spend less length in fog. With haze 0, distance 100, heights 10 and
// 100 and a fog band 20 deep of factor 0.02, the near ray gives 2 and the far one about 0.56:
// visible.
bool SceneState::isBandFogVisible(const Vector<FogBand> &bands, F32 distance, F32 haze, F32 nearDistance,
                                  F32 farDistance) const
{
   if (bands.empty())
      return true;
   const FogBand *band = &bands[0];
   if (!band->isFog)
   {
      // Past this test nearDistance is at least the clear band's depth, which setupFog makes
      // positive, so the division below has a nonzero divisor.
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
   // Turns the ray to the near edge into the ray to the far edge at the same horizontal distance;
   // the clamp keeps the root's argument from going negative.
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

   // The tests that follow read the first band of both lists, so a missing one, or clear air
   // directly above the camera, settles for visible.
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

//----------------------------------------------------------------------------
// Visibility.

void SceneState::farCorners(const F64 *frustum, Point3F *corners) const
{
   // The frustum is given at the near plane and scaled out to the far one: near 0.1 and far 1000
   // turn a left of -0.05 into -500. Camera space has y forward and z up.
   const F64 scale = mFarPlane / mNearPlane;
   const F32 left = F32(frustum[0] * scale), right = F32(frustum[1] * scale);
   const F32 bottom = F32(frustum[2] * scale), top = F32(frustum[3] * scale);
   const F32 far = F32(mFarPlane);
   corners[0].set(left, far, top);
   corners[1].set(left, far, bottom);
   corners[2].set(right, far, top);
   corners[3].set(right, far, bottom);
   for (U32 i = 0; i < 4; i++)
      mCameraToWorld.transformPoint(corners[i]);
}

// The planes stay cached while clipPlanesValid is set, so a zone's frustum must be final before
// the first visibility test; a later change would be tested against the old planes.
void SceneState::setupClipPlanes(ZoneState &zone)
{
   Point3F corners[4];
   farCorners(zone.frustum, corners);
   SGUtil::buildPlanesFromCorners(zone.clipPlanes, mCameraPosition, corners[0], corners[1], corners[2], corners[3]);
   zone.clipPlanesValid = true;
}

// Builds the object's oriented box from its scaled centre and half extents: 0 to 4 in x at scale 2
// gives centre 4 and half axis 4 before the transform. One plane with the whole box behind it
// rejects the object; a box outside the frustum but behind no single plane still passes, which
// costs drawing time only.
bool SceneState::isBoxOutsidePlanes(const SceneObject *object, const Plane3F *planes, U32 numPlanes)
{
   const Box3F &box = object->getObjBox();
   const Point3F &scale = object->getScale();
   const MatrixF &transform = object->getRenderTransform();
   Point3F centre = box.getCenter();
   centre.set(centre.x * scale.x, centre.y * scale.y, centre.z * scale.z);
   transform.transformPoint(centre);
   const Point3F axisX = transform.getColumn(0).times((box.max.x - box.min.x) * 0.5f * scale.x);
   const Point3F axisY = transform.getColumn(1).times((box.max.y - box.min.y) * 0.5f * scale.y);
   const Point3F axisZ = transform.getColumn(2).times((box.max.z - box.min.z) * 0.5f * scale.z);
   for (U32 i = 0; i < numPlanes; i++)
      if (planes[i].whichSideOfBox(centre, axisX, axisY, axisZ) == -1)
         return true;
   return false;
}

bool SceneState::isObjectVisible(SceneObject *object)
{
   for (ZoneRef *ref = SceneGraph::getObjectZones(object); ref; ref = ref->nextInObject)
   {
      if (ref->zone < 0 || U32(ref->zone) >= mZoneStates.size())
         continue;
      ZoneState &zone = mZoneStates[U32(ref->zone)];
      if (!zone.render)
         continue;
      if (!zone.clipPlanesValid)
         setupClipPlanes(zone);
      if (object->isGlobalBounds())
         return true;
      if (!isBoxOutsidePlanes(object, zone.clipPlanes, 5))
         return true;
   }
   return false;
}

// Picks the point of the object's box nearest the camera by clamping the camera position in
// unscaled object space. On an axis with box -1 to 1 and scale 2, a camera at 5 becomes 2.5, is
// clamped to 1 and ends at 2. A camera inside the box gives its own position, so the image sorts
// at distance 0.
void SceneState::setImageSortPoint(SceneObject *object, SceneRenderImage *image)
{
   Point3F point = mCameraPosition;
   object->getRenderWorldTransform().transformPoint(point);
   const Point3F &scale = object->getScale();
   const Box3F &box = object->getObjBox();
   F32 *axes[3] = {&point.x, &point.y, &point.z};
   const F32 scales[3] = {scale.x, scale.y, scale.z};
   const F32 low[3] = {box.min.x, box.min.y, box.min.z};
   const F32 high[3] = {box.max.x, box.max.y, box.max.z};
   for (U32 i = 0; i < 3; i++)
   {
      // A flattened axis has only the box's one value.
      F32 value = scales[i] != 0.0f ? *axes[i] / scales[i] : low[i];
      value = value < low[i] ? low[i] : (value > high[i] ? high[i] : value);
      *axes[i] = value * scales[i];
   }
   object->getRenderTransform().transformPoint(point);
   image->poly[0] = point;
}

//----------------------------------------------------------------------------
// Images and portals.

void SceneState::addRenderImage(SceneRenderImage *image)
{
   // isTranslucent and sortType choose the list here, so they must be set before the call; poly,
   // depth and sortKey are not read until renderCurrentImages. Translucent images whose type has
   // no list of its own are drawn last.
   if (!image->isTranslucent)
      mOpaqueImages.pushBack(image);
   else if (image->sortType == SortByPlane)
      mPlaneImages.pushBack(image);
   else if (image->sortType == SortByPoint)
      mPointImages.pushBack(image);
   else if (image->sortType == SortBeforeTranslucent)
      mBeforeImages.pushBack(image);
   else
      mAfterImages.pushBack(image);
}

void SceneState::insertTransformPortal(SceneObject *manager, S32 portalIndex, S32 zone, const Point3F &point,
                                       bool flip)
{
   mPortalRequests.pushBack(TransformPortalRequest{manager, portalIndex, zone, point, flip});
}

// In a state with a parent, a non-null owner makes renderCurrentImages clip at this portal's
// plane, so portalIndex must then be a valid index.
void SceneState::setPortal(SceneObject *owner, S32 portalIndex)
{
   mPortalOwner = owner;
   mPortalIndex = portalIndex;
}

//----------------------------------------------------------------------------
// Projections.

void SceneState::loadProjection(const F64 *frustum, const RectI &viewport)
{
   glMatrixMode(GL_PROJECTION);
   glLoadIdentity();
   dgl::SetFrustum(frustum[0], frustum[1], frustum[2], frustum[3], mNearPlane, mFarPlane, dgl::IsOrtho());
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}

void SceneState::loadBaseProjection()
{
   loadProjection(mBaseZoneState.frustum, mBaseZoneState.viewport);
}

void SceneState::loadZoneProjection(U32 zone)
{
   if (zone < mZoneStates.size())
      loadProjection(mZoneStates[zone].frustum, mZoneStates[zone].viewport);
}

void SceneState::loadObjectProjection(SceneObject *object)
{
   // Starts inside out so that the first open zone replaces every bound. Frustum and viewport then
   // grow together over the object's open zones: viewports from x 0 to 100 and 50 to 150 give 0 to
   // 150.
   F64 frustum[4] = {1e30, -1e30, 1e30, -1e30};
   RectI viewport;
   bool any = false;
   for (ZoneRef *ref = SceneGraph::getObjectZones(object); ref; ref = ref->nextInObject)
   {
      if (ref->zone < 0 || U32(ref->zone) >= mZoneStates.size() || !mZoneStates[U32(ref->zone)].render)
         continue;
      const ZoneState &zone = mZoneStates[U32(ref->zone)];
      frustum[0] = std::min(frustum[0], zone.frustum[0]);
      frustum[1] = std::max(frustum[1], zone.frustum[1]);
      frustum[2] = std::min(frustum[2], zone.frustum[2]);
      frustum[3] = std::max(frustum[3], zone.frustum[3]);
      if (!any)
         viewport = zone.viewport;
      else
      {
         const S32 x0 = std::min(viewport.point.x, zone.viewport.point.x);
         const S32 y0 = std::min(viewport.point.y, zone.viewport.point.y);
         const S32 x1 = std::max(viewport.point.x + viewport.extent.x, zone.viewport.point.x + zone.viewport.extent.x);
         const S32 y1 = std::max(viewport.point.y + viewport.extent.y, zone.viewport.point.y + zone.viewport.extent.y);
         viewport = RectI(x0, y0, x1 - x0, y1 - y0);
      }
      any = true;
   }
   // An object no rendered zone sees keeps the whole view.
   if (!any)
   {
      loadBaseProjection();
      return;
   }
   loadProjection(frustum, viewport);
}

//----------------------------------------------------------------------------
// Sorting and drawing.

namespace
{
   bool compareImagesBySortTypeAndKey(const SceneRenderImage *a, const SceneRenderImage *b)
   {
      if (a->sortType != b->sortType)
         return a->sortType < b->sortType;
      return a->sortKey < b->sortKey;
   }

   bool compareImagesByKey(const SceneRenderImage *a, const SceneRenderImage *b)
   {
      return a->sortKey < b->sortKey;
   }

   bool compareImagesByDepth(const SceneRenderImage *a, const SceneRenderImage *b)
   {
      return a->depth > b->depth;
   }

   // Far first; among equal distances a tieFirst image first.
   bool compareImagesByDistance(const SceneRenderImage *a, const SceneRenderImage *b)
   {
      if (a->distance != b->distance)
         return a->distance > b->distance;
      return a->tieFirst && !b->tieFirst;
   }
}

// Each plane image splits the leaves it reaches; one straddling a node goes
// to both sides, attached (drawn) on the side where most of it lies.
void SceneState::insertIntoBsp(SceneRenderImage *image)
{
   // A subtree still to descend. attach stays true on exactly one path, so the image is drawn once
   // however many leaves it splits.
   struct Step
   {
      U32 node;
      bool attach;
   };
   Vector<Step> pending;
   pending.pushBack(Step{0, true});
   while (!pending.empty())
   {
      Step step = pending.last();
      pending.popBack();
      while (!mBspNodes[step.node].isLeaf())
      {
         const TranslucentBspNode &node = mBspNodes[step.node];
         U32 inFront = 0;
         F32 sum = 0.0f;
         // A corner on the plane counts as in front, so a coplanar image goes to the front side.
         // For a straddling one the sum decides: corners at 3, 3, -1 and -1 add up to 4 and attach
         // it in front.
         for (const Point3F &corner : image->poly)
         {
            const F32 distance = node.plane.distanceTo(corner);
            sum += distance;
            if (distance >= 0.0f)
               inFront++;
         }
         if (inFront == 4)
            step.node = node.front;
         else if (inFront == 0)
            step.node = node.back;
         else
         {
            const bool frontAttach = sum >= 0.0f ? step.attach : false;
            const bool backAttach = sum >= 0.0f ? false : step.attach;
            if (pending.size() == pending.capacity())
               pending.reserve(2 * pending.size() + 16);
            pending.pushBack(Step{node.front, frontAttach});
            step = Step{node.back, backAttach};
         }
      }
      const U32 count = mBspNodes.size();
      // Room for both children is made before the reference to the leaf is taken, since growing
      // the array could move the nodes.
      if (count + 2 > mBspNodes.capacity())
         mBspNodes.reserve(2 * count + 2);   // grow by doubling: trees of crossing planes double too
      TranslucentBspNode &leaf = mBspNodes[step.node];
      leaf.plane = image->plane;
      leaf.front = count;
      leaf.back = count + 1;
      if (step.attach)
         leaf.image = image;
      const TranslucentBspNode empty = {Plane3F(), nullptr, TranslucentBspNode::NoChild, TranslucentBspNode::NoChild,
                                        nullptr};
      mBspNodes.pushBack(empty);
      mBspNodes.pushBack(empty);
   }
}

void SceneState::renderImage(SceneRenderImage *image)
{
   PROFILE_SCOPE(SceneStateRenderImage);
   image->object->renderObject(this, image);
}

// Far side first at every node; a leaf's point images far first.
void SceneState::renderTranslucentBsp()
{
   struct Step
   {
      U32 node;
      SceneRenderImage *image;   ///< set: draw this plane image
   };
   Vector<Step> pending;
   pending.pushBack(Step{0, nullptr});
   Vector<SceneRenderImage *> leafImages;
   while (!pending.empty())
   {
      const Step step = pending.last();
      pending.popBack();
      if (step.image)
      {
         renderImage(step.image);
         continue;
      }
      const TranslucentBspNode &node = mBspNodes[step.node];
      if (node.isLeaf())
      {
         leafImages.clear();
         for (SceneRenderImage *image = node.leafImages; image; image = image->nextInLeaf)
         {
            if (leafImages.size() == leafImages.capacity())
               leafImages.reserve(2 * leafImages.size() + 16);
            image->distance = image->poly[0].minus(mCameraPosition).lengthSquared();
            leafImages.pushBack(image);
         }
         std::sort(leafImages.begin(), leafImages.end(), compareImagesByDistance);
         for (SceneRenderImage *image : leafImages)
            renderImage(image);
         continue;
      }
      const bool cameraInFront = node.plane.distanceTo(mCameraPosition) >= 0.0f;
      const U32 farSide = cameraInFront ? node.back : node.front;
      const U32 nearSide = cameraInFront ? node.front : node.back;
      // The stack returns the last entry first, so the pushes run in the reverse of the drawing
      // order.
      pending.pushBack(Step{nearSide, nullptr});
      if (node.image)
         pending.pushBack(Step{0, node.image});
      pending.pushBack(Step{farSide, nullptr});
   }
}

void SceneState::renderCurrentImages()
{
   std::sort(mOpaqueImages.begin(), mOpaqueImages.end(), compareImagesBySortTypeAndKey);
   std::sort(mPointImages.begin(), mPointImages.end(), compareImagesByKey);
   std::sort(mPlaneImages.begin(), mPlaneImages.end(), compareImagesByDepth);

   // Plane images go in before any point image: splitting a leaf that already held point images
   // would leave them on an inner node, where drawing does not look.
   for (SceneRenderImage *image : mPlaneImages)
      insertIntoBsp(image);
   for (SceneRenderImage *image : mPointImages)
   {
      U32 node = 0;
      while (!mBspNodes[node].isLeaf())
      {
         const TranslucentBspNode &inner = mBspNodes[node];
         node = inner.plane.distanceTo(image->poly[0]) >= 0.0f ? inner.front : inner.back;
      }
      image->nextInLeaf = mBspNodes[node].leafImages;
      mBspNodes[node].leafImages = image;
   }

   const bool child = mParent && mPortalOwner;
   if (child)
   {
      Plane3F plane;
      // glClipPlane transforms the plane by the modelview matrix current at the call, so this has
      // to stay ahead of loading the state's own matrix. GL keeps the side where the equation is
      // not negative; negating all four terms keeps the other side.
      mPortalOwner->portalGetPlane(U32(mPortalIndex), plane);
      if (mFlipCull)
         plane = Plane3F(-plane.x, -plane.y, -plane.z, -plane.d);
      const GLdouble equation[4] = {plane.x, plane.y, plane.z, plane.d};
      glClipPlane(GL_CLIP_PLANE0, equation);
      glEnable(GL_CLIP_PLANE0);
   }
   glPushMatrix();
   dgl::LoadMatrix(mModelview);

   for (SceneRenderImage *image : mOpaqueImages)
      renderImage(image);
   for (SceneRenderImage *image : mBeforeImages)
      renderImage(image);
   renderTranslucentBsp();
   for (SceneRenderImage *image : mAfterImages)
      renderImage(image);

   glPopMatrix();
   if (child)
      glDisable(GL_CLIP_PLANE0);
}

// Zones that already copied the base view keep the old one, so call this before the zone managers
// prepare their zones.
void SceneState::setBaseView(const F64 *frustum, const RectI &viewport)
{
   for (U32 i = 0; i < 4; i++)
      mBaseZoneState.frustum[i] = frustum[i];
   mBaseZoneState.viewport = viewport;
}
