// The scene graph's drawing: renderScene, the traversal that fills a scene
// state (the walk outward through the zones, object collection and culling,
// render preparation, transform portals), terrain occlusion and the drawing
// of the state tree.
#include "sceneGraph/sceneGraph.h"
#include "collision/collision.h"
#include "console/console.h"
#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/sgUtil.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "terrain/sky.h"
#include "terrain/terrData.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>

namespace
{
   // An object's visit state during one traversal. Objects start (and end
   // every traversal) done, so a zone manager outside the collected set is
   // never visited on behalf of the objects in its zones.
   enum VisitState : U32
   {
      VisitDone = 0,
      // Set on the whole collected list before the first visit, so an owner can be recognised as
      // waiting for its turn.
      VisitPending = 1,
      // Held while an object's zone owners are visited. A manager that lies in a zone of its own,
      // or two that lie in each other's zones, is not pending here, so the recursion ends.
      VisitInProgress = 2,
   };

   // The first-frame fog switch: the preference is read at the first render.
   bool sFirstFogRead = false;
   bool sSkipFirstFog = false;

   struct Collection
   {
      Vector<SceneObject *> *found;
   };

   void collectFound(SceneObject *object, void *key)
   {
      static_cast<Collection *>(key)->found->pushBack(object);
   }

   // Clamping the point to the box gives the nearest point of the box. With a box spanning x 0 to
   // 10 and a point at x 15 level with it, the result is 25; a point inside gives 0.
   F32 nearestBoxDistanceSquared(const Box3F &box, const Point3F &point)
   {
      const Point3F nearest(std::clamp(point.x, box.min.x, box.max.x), std::clamp(point.y, box.min.y, box.max.y),
                            std::clamp(point.z, box.min.z, box.max.z));
      return nearest.minus(point).lengthSquared();
   }
}

// Puts the switch back to its unread state, so the next rendered frame looks the preference up
// again.
void SceneGraph::restartFirstFog()
{
   sFirstFogRead = false;
   sSkipFirstFog = false;
   TSShapeInstance::smSkipFirstFog = false;
}

//----------------------------------------------------------------------------
// One frame.

void SceneGraph::renderScene(U32 objectMask)
{
   PROFILE_SCOPE(SceneGraphRender);

   F32 factor = Con::getVariableFloat("$pref::visibleDistanceMod", 1.0f);
   // Keeps the factor within 0.5 to 1 and stores it back in the preference: 0.3 becomes 0.5 and
   // 1.4 becomes 1. A NaN fails both comparisons and also becomes 0.5.
   factor = factor > 1.0f ? 1.0f : (factor >= 0.5f ? factor : 0.5f);
   Con::setVariableFloat("$pref::visibleDistanceMod", factor);

   if (!sFirstFogRead)
   {
      sFirstFogRead = true;
      sSkipFirstFog = Con::getVariableBool("$pref::TS::skipFirstFog");
   }
   // With the preference on, the shape flag is true for exactly one frame. The first frame sets
   // it; the second finds it set and clears both flags, after which this block is no longer
   // entered.
   if (sSkipFirstFog)
   {
      if (TSShapeInstance::smSkipFirstFog)
         TSShapeInstance::smSkipFirstFog = sSkipFirstFog = false;
      else
         TSShapeInstance::smSkipFirstFog = true;
   }

   // The counters cover one frame, so they restart before anything is drawn.
   for (U32 i = 0; i < 4; i++)
      gGLState.triangleCount[i] = gGLState.primitiveCount[i] = 0;
   gGLState.metricsCategory = 0;

   MatrixF modelview;
   dgl::GetModelviewMatrix(modelview);
   MatrixF cameraToWorld = modelview;
   cameraToWorld.fullInverse();
   const Point3F camera = cameraToWorld.getPosition();
   // Stored ahead of the early returns, so it is updated even by a frame that draws nothing.
   mLastCameraPosition = camera;
   F64 left, right, bottom, top, nearPlane, farPlane;
   dgl::GetFrustum(&left, &right, &bottom, &top, &nearPlane, &farPlane);
   const RectI viewport = dgl::GetViewport();
   // A view without depth or area shows nothing (and would divide by 0).
   if (!(nearPlane > 0.0) || viewport.extent.x <= 0 || viewport.extent.y <= 0)
      return;

   TextureRef environmentMap;
   if (mCurrentSky)
      environmentMap = mCurrentSky->getEnvironmentMap();

   const F32 visibleDistance = mVisibleDistance * factor;
   // The scaled visible distance serves both as the far plane and as the end of the haze; the far
   // plane read from GL is not used.
   SceneState state(nullptr, mNextZoneIndex, left, right, bottom, top, nearPlane, visibleDistance, viewport, camera,
                    modelview, mFogDistance * factor, visibleDistance, mFogColor, mNumFogVolumes, mFogVolumes,
                    environmentMap, factor);
   {
      PROFILE_SCOPE(BuildFogTexture);
      if (Con::getVariableBool("$specialFog"))
         buildFogTextureSpecial(&state);
      else
         buildFogTexture(&state);
   }

   SceneObject *startManager;
   U32 startZone;
   findZone(camera, startManager, startZone);
   if (!startManager)
      return;
   {
      PROFILE_SCOPE(BuildSceneTree);
      if (gDetailManager)
         gDetailManager->beginFrame();
      // The root has depth 1. Mirror views are built inside this call, so they fall between the
      // detail manager's begin and end of frame too.
      buildSceneTree(&state, startManager, startZone, 1, objectMask);
      if (gDetailManager)
         gDetailManager->endFrame();
   }
   {
      PROFILE_SCOPE(RegisterLights);
      mLightManager.registerLights(false);
   }
   {
      PROFILE_SCOPE(TraverseScene);
      renderStateTree(&state);
   }
}

void SceneGraph::renderStateTree(SceneState *state)
{
   // Children draw before their parent, depth first, so a mirror's contents are on the screen
   // before the view that holds the mirror.
   for (SceneState *child : state->mChildStates)
      renderStateTree(child);
   if (!state->mParent || !state->mPortalOwner)
   {
      state->renderCurrentImages();
      return;
   }

   // The viewport is not part of the projection matrix stack, so it is saved here and set again by
   // hand after the portal closes.
   const RectI viewport = dgl::GetViewport();
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   glMatrixMode(GL_MODELVIEW);
   SceneObject *owner = state->mPortalOwner;
   const U32 portal = U32(state->mPortalIndex);
   owner->portalOpen(portal, state, state->mParent);
   // A mirror reverses the winding of triangles, so the faces to drop are the GL front ones.
   // Back-face culling is restored before the portal closes.
   if (state->mFlipCull)
      glCullFace(GL_FRONT);
   state->renderCurrentImages();
   if (state->mFlipCull)
      glCullFace(GL_BACK);
   owner->portalClose(portal, state, state->mParent);
   dgl::SetViewport(viewport);
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
}

//----------------------------------------------------------------------------
// The traversal.

void SceneGraph::buildSceneTree(SceneState *state, SceneObject *startManager, U32 startZone, U32 depth,
                                U32 objectMask)
{
   // Each build takes a new key, mirror views included, so the same object prepared for two views
   // in one frame gets two different keys.
   const U32 key = ++smStateKey;
   // Managers asked on the way outward may narrow the base view through setBaseView. The copy
   // brings the whole view back before objects are collected.
   const ZoneState savedBase = state->mBaseZoneState;

   // Outward from the camera's zone until a manager says the view is
   // closed; each step can happen once per manager.
   SceneObject *manager = startManager;
   bool outward = manager->prepRenderImage(state, key, startZone, true);
   // The step limit ends the walk even if managers lie in each other's zones and would lead round
   // in a circle.
   for (U32 steps = 0; outward && steps < mZoneManagers.size(); steps++)
   {
      if (manager->mCurrentZoneCount != 1)
         Con::printError("Error, must have one and only one zone to be a traversal root.  %s has %d",
                         manager->getName() ? manager->getName() : "", S32(manager->mCurrentZoneCount));
      // The manager's own zone reference names the zone it stands in, and the owner of that zone
      // is the next manager outward. The walk stops at a manager that has no zone or owns the zone
      // it stands in.
      ZoneRef *own = manager->mZoneRefHead;
      SceneObject *outer = own ? getZoneOwner(U32(own->zone)) : nullptr;
      if (!outer || outer == manager)
         break;
      manager = outer;
      outward = manager->prepRenderImage(state, key, U32(own->zone), true);
   }
   state->mBaseZoneState = savedBase;

   Vector<SceneObject *> objects;
   collectObjects(state, manager->getWorldBox(), objectMask, objects);
   for (SceneObject *object : objects)
      object->mTraversalState = VisitPending;
   // The state is checked again because an earlier object may already have visited this one as the
   // owner of its zone.
   for (SceneObject *object : objects)
      if (object->mTraversalState == VisitPending)
         treeTraverseVisit(object, state, key);

   // The depth limit ends the recursion when mirrors face each other. At the limit, portal
   // requests stay in the state but get no child view.
   if (depth < MaxPortalDepth)
      traversePortals(state, depth, objectMask);
}

// The container's objects in the view: in the search box (camera and far
// corners, within the last manager asked, grown by 5), then culled by
// visible distance, fog and the frustum planes. Global-bounds objects stay.
void SceneGraph::collectObjects(SceneState *state, const Box3F &managerBox, U32 objectMask,
                                Vector<SceneObject *> &objects)
{
   const Point3F &camera = state->mCameraPosition;
   Point3F corners[4];
   state->farCorners(state->mBaseZoneState.frustum, corners);
   Box3F box(camera, camera);
   for (const Point3F &corner : corners)
   {
      box.min.set(std::min(box.min.x, corner.x), std::min(box.min.y, corner.y), std::min(box.min.z, corner.z));
      box.max.set(std::max(box.max.x, corner.x), std::max(box.max.y, corner.y), std::max(box.max.z, corner.z));
   }
   // If the view spans x 0 to 100 and the manager's box 120 to 200, this gives 120 to 100, and
   // growing by 5 leaves 115 to 105: still inverted, so nothing is collected. A manager box
   // starting at 105 gives 100 to 105 and is searched.
   box.min.set(std::max(box.min.x, managerBox.min.x), std::max(box.min.y, managerBox.min.y),
               std::max(box.min.z, managerBox.min.z));
   box.max.set(std::min(box.max.x, managerBox.max.x), std::min(box.max.y, managerBox.max.y),
               std::min(box.max.z, managerBox.max.z));
   box.min = box.min.minus(Point3F(5, 5, 5));
   box.max = box.max.plus(Point3F(5, 5, 5));
   if (!(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z))
      return;
   Plane3F planes[5];
   SGUtil::buildPlanesFromCorners(planes, camera, corners[0], corners[1], corners[2], corners[3]);

   Vector<SceneObject *> found;
   Collection collection = {&found};
   Container &container = mIsClient ? gClientContainer : gServerContainer;
   // Objects are gathered into a list first, so culling and preparation run after the container's
   // walk has ended.
   container.forEachObjectInBox(box, objectMask, collectFound, &collection);

   const F32 visibleDistance = mVisibleDistance * state->mVisibleDistanceFactor;
   const F32 limitSquared = visibleDistance * visibleDistance;
   for (SceneObject *object : found)
   {
      if (!object->isGlobalBounds())
      {
         const Box3F &world = object->getWorldBox();
         const F32 distanceSquared = nearestBoxDistanceSquared(world, camera);
         // Squared distances spare a root for the objects rejected here. The negated test also
         // drops a box exactly at the limit and one whose distance is NaN.
         if (!(distanceSquared < limitSquared))
            continue;
         if (!state->isBoxFogVisible(std::sqrt(distanceSquared), world.max.z, world.min.z))
            continue;
         if (SceneState::isBoxOutsidePlanes(object, planes, 5))
            continue;
      }
      objects.pushBack(object);
   }
}

void SceneGraph::treeTraverseVisit(SceneObject *object, SceneState *state, U32 stateKey)
{
   // An object in no zone is not prepared, but is still marked done so that no pending state is
   // left for the next traversal.
   if (object->mCurrentZoneCount == 0)
   {
      object->mTraversalState = VisitDone;
      return;
   }
   // Zone managers prepare before the objects in their zones.
   object->mTraversalState = VisitInProgress;
   // Stays true only if each zone of the object is the first manager's first zone. One reference
   // to another zone rules out terrain occlusion.
   bool onlyRootZone = true;
   const U32 rootZone = mZoneManagers.empty() ? 0 : mZoneManagers[0].firstZone;
   for (ZoneRef *ref = object->mZoneRefHead; ref; ref = ref->nextInObject)
   {
      if (U32(ref->zone) != rootZone)
         onlyRootZone = false;
      SceneObject *owner = getZoneOwner(U32(ref->zone));
      if (owner && owner->mTraversalState == VisitPending)
         treeTraverseVisit(owner, state, stateKey);
   }
   // Set before the occlusion test, so a hidden object also ends the traversal done.
   object->mTraversalState = VisitDone;

   // The cheap conditions come first, because the occlusion test casts rays into the terrain.
   if (mCurrentTerrain && object->getWorldBox().min.x > -100000.0f && !object->isGlobalBounds() && onlyRootZone &&
       isOccludedByTerrain(mCurrentTerrain, object, state->mCameraPosition))
      return;
   object->prepRenderImage(state, stateKey, 0xFFFFFFFF, false);
}

void SceneGraph::traversePortals(SceneState *state, U32 depth, U32 objectMask)
{
   for (U32 i = 0; i < state->mPortalRequests.size(); i++)
   {
      const TransformPortalRequest request = state->mPortalRequests[i];
      // The sign is checked before the cast, since a negative zone would turn into a huge index.
      if (request.zone < 0 || U32(request.zone) >= state->mZoneStates.size())
         continue;
      SceneObject *manager = request.manager;
      const U32 portal = U32(request.portalIndex);
      Point3F camera = state->mCameraPosition;
      manager->portalTransformPoint(portal, camera);
      MatrixF view;
      manager->portalTransformView(portal, state->mModelview, view);

      const ZoneState &zone = state->mZoneStates[U32(request.zone)];
      F64 frustum[4];
      RectI viewport;
      // The child's frustum is cut from that of the zone the portal is seen through, not from the
      // whole view. A false result means no child state is made.
      if (!manager->portalComputeFrustum(portal, zone.frustum, state->mNearPlane, state->mFarPlane, zone.viewport,
                                         frustum, viewport, state->mFlipCull))
         continue;

      SceneState *child = new SceneState(state, mNextZoneIndex, frustum[0], frustum[1], frustum[2], frustum[3],
                                         state->mNearPlane, state->mFarPlane, viewport, camera, view, mFogDistance,
                                         mVisibleDistance, mFogColor, mNumFogVolumes, mFogVolumes,
                                         state->mEnvironmentMap, state->mVisibleDistanceFactor);
      // Two mirrors cancel out: a flipping portal seen in an already flipped view gives false, so
      // normal culling applies again.
      child->mFlipCull = request.flip != state->mFlipCull;
      child->setPortal(manager, request.portalIndex);

      glPushMatrix();
      // The child's view is loaded in GL while its tree is built, so code that reads the modelview
      // during preparation sees the mirrored camera.
      dgl::LoadMatrix(view);
      SceneObject *startManager;
      U32 startZone;
      // The start zone comes from the request's point, not from the transformed camera, which can
      // lie on the wrong side of the portal's wall.
      findZone(request.point, startManager, startZone);
      if (startManager)
         buildSceneTree(child, startManager, startZone, depth + 1, objectMask);
      glPopMatrix();
      // From here the parent state owns the child and deletes it. The child is kept even if no
      // start zone was found; it then has no images.
      state->mChildStates.pushBack(child);
   }
}

//----------------------------------------------------------------------------
// Terrain occlusion, in the terrain's space.

bool SceneGraph::isOccludedByTerrain(TerrainBlock *terrain, SceneObject *object, const Point3F &camera)
{
   // Answers true only when the terrain is shown to cover the object; each doubtful case returns
   // false and the object is drawn.
   if (object->isGlobalBounds())
      return false;
   const MatrixF &worldToTerrain = terrain->getWorldTransform();
   Point3F eye = camera;
   worldToTerrain.transformPoint(eye);
   F32 height;
   // The argument below needs an eye above the ground. Where the terrain gives no height, the test
   // goes on.
   if (terrain->getHeight(Point2F(eye.x, eye.y), &height) && eye.z < height)
      return false;
   const Box3F &box = object->getWorldBox();
   // The smaller horizontal side decides: a 200 by 50 box is tested, a 100 by 90 box counts as
   // visible at once.
   if (std::min(box.max.x - box.min.x, box.max.y - box.min.y) > 85.0f)
      return false;

   // Top corners: (min, min), (min, max), (max, min), (max, max).
   Point3F corners[4] = {Point3F(box.min.x, box.min.y, box.max.z), Point3F(box.min.x, box.max.y, box.max.z),
                         Point3F(box.max.x, box.min.y, box.max.z), Point3F(box.max.x, box.max.y, box.max.z)};
   for (Point3F &corner : corners)
      worldToTerrain.transformPoint(corner);
   RayHit hit;
   // Each step shrinks the box's top towards the eye, where it covers the same part of the view.
   // With the eye at height 10 and a corner at 30, t = 0.5 puts the point at height 20. One step
   // that succeeds is enough.
   for (F32 t : {0.75f, 0.5f, 0.25f})
   {
      Point3F p[4];
      for (U32 i = 0; i < 4; i++)
         p[i] = eye.plus(corners[i].minus(eye).times(t));
      // A diagonal that meets no surface and starts below the ground lies under it for its whole
      // length.
      if (terrain->castRay(p[0], p[3], &hit))
         continue;
      F32 ground;
      if (!terrain->getHeight(Point2F(p[0].x, p[0].y), &ground) || !(p[0].z < ground))
         continue;
      // The diagonals cross in their middle, which the first one has shown to be underground. With
      // no hit, the second lies underground as well.
      if (terrain->castRay(p[1], p[2], &hit))
         continue;
      const Point3F middle = p[1].plus(p[2]).times(0.5f);
      // The last ray confirms that terrain surface really stands between the eye and the buried
      // middle point.
      if (terrain->castRay(eye, middle, &hit))
         return true;
   }
   return false;
}
