/*
 * Places a fixed shape in the world, draws it, and answers collision queries from the shape's own
 * detail levels. onAdd loads the shape and lists the details used for collision and for rays; the
 * drawing and query methods depend on the instance it creates and give up when there is none.
 * Drawing runs in two steps: prepRenderImage picks a detail and queues up to two images, then
 * renderObject draws one half of the shape for each. A TSStaticConvex stands for one collision
 * detail and refers back to its owner by index, so it must not outlive that object.
 */
#include "game/tsStatic.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "collision/convexFeatureSet.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "game/shapeBaseConvex.h"
#include "game/shapeBaseData.h"
#include "lightingSystem/lightManager.h"
#include "math/mathFinite.h"
#include "math/mathIO.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>

ImplementNetObjectClass(TSStatic);

//----------------------------------------------------------------------------
// TSStatic

TSStatic::TSStatic() : mShapeName(nullptr), mShapeHash(0), mShapeInstance(nullptr)
{
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType | StaticOccluderType;
   mNetFlags |= Ghostable | ScopeAlways;
}

TSStatic::~TSStatic()
{
   // onRemove sets the pointer to null after its own delete, so this one frees only an instance
   // that onRemove did not.
   delete mShapeInstance;
}

void TSStatic::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Media");
   addField("shapeName", TypeFilename, FieldOffset(mShapeName, TSStatic));
   endFieldGroup("Media");
   declareLightingFields();
}

bool TSStatic::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (!mShapeName || !mShapeName[0])
   {
      Con::printError("TSStatic::onAdd: no shape name!");
      return false;
   }
   // Both render images use the hash as their sort key, so objects with the same shape name get
   // equal keys.
   mShapeHash = StringTable::hashText(mShapeName);
   // Without a resource manager mShape stays empty, and the object fails below like one whose file
   // did not load.
   if (::ResourceManager)
      mShape = ResourceHandle<TSShape>(mShapeName, false);
   if (!mShape)
   {
      Con::printError("TSStatic::onAdd: unable to load shape: %s", mShapeName);
      return false;
   }
   if (isGhost() && TextureManager::isActive())
   {
      // Textures matter only to a ghost that can draw. A missing one is fatal only if files were
      // downloaded; otherwise the object is added without it.
      const ResourceObject *object = mShape.getObject();
      if (!mShape->loadMaterialTextures(object && object->path ? object->path : "") &&
          NetConnection::filesWereDownloaded())
         return false;
   }

   mObjBox = mShape->bounds;
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   mShapeInstance = new TSShapeInstance(mShape, isGhost());

   ShapeBaseData::findDetailLists(*mShape, &mCollisionDetails, &mLosDetails);
   for (S32 detail : mCollisionDetails)
      mShape->getDetailHull(detail);

   enterScene();
   return true;
}

void TSStatic::onRemove()
{
   // The convexes point back at this object and read its instance, so they go before the instance
   // does.
   mConvexList.deleteAll();
   leaveScene();
   delete mShapeInstance;
   mShapeInstance = nullptr;
   Parent::onRemove();
}

void TSStatic::inspectPostApply()
{
   Parent::inspectPostApply();
   // All 32 bits include InitialUpdateMask, the one packUpdate needs before it sends the lighting
   // options.
   if (isServerObject())
      markDirty(0xFFFFFFFF);
}

U32 TSStatic::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   // Transform, scale and name are written whatever the mask holds; only the lighting options
   // depend on it. unpackUpdate reads in the same order.
   mathWriteMatrix(*stream, mObjToWorld);
   stream->writePoint3F(mObjScale);
   stream->writeText(mShapeName);
   if (stream->writeBit((mask & InitialUpdateMask) != 0))
      packLightingOptions(connection, stream);
   return left;
}

void TSStatic::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   MatrixF transform;
   Point3F scale;
   mathReadMatrix(*stream, &transform);
   stream->readPoint3F(&scale);
   // The values are checked before either is applied. On refusal the old place stays and the rest
   // of this object's update is left unread.
   if (!isFinitePlace(transform, scale))
   {
      if (connection)
         connection->setPacketError("Invalid packet.");
      return;
   }
   setScale(scale);
   setTransform(transform);
   // Only the name is stored here; the shape is loaded from it in onAdd.
   mShapeName = stream->readInternedString();
   if (stream->readBit())
      unpackLightingOptions(stream);
}

//----------------------------------------------------------------------------
// Drawing

bool TSStatic::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // Meeting the same state and key again means this object was already handled, and going on
   // would queue its images twice. The pair is stored before the visibility tests, so a culled
   // object is not tested again either.
   if (state == mLastRenderState && stateKey == mLastRenderKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!mShapeInstance || !state->isObjectVisible(this))
      return false;

   const Point3F toObject = getRenderedPosition().minus(state->getCameraPosition());
   // The lower limit keeps the distance above zero when the camera stands on the object's
   // position.
   const F32 distance = std::max(toObject.length(), 0.01f);
   if (state->getFogAmount(distance, toObject.z) > 0.99f)
      return false;
   const F32 largest = std::max(std::max(mObjScale.x, mObjScale.y), mObjScale.z);
   // An enlarged shape is judged as if it were nearer: with scale (1, 2, 4) the factor is 0.25, so
   // at distance 40 the detail is chosen as for 10. Scales that are not positive fall back to 1.
   const F32 scaleFactor = largest > 0 ? 1 / largest : 1;
   if (gDetailManager && gDetailManager->isInFrame())
   {
      gDetailManager->recordDetailCandidates(mShapeInstance, distance, scaleFactor);
      if (!gDetailManager->applyChosenDetail(mShapeInstance))
         return false;
   }
   else if (mShapeInstance->chooseDetail(distance * scaleFactor) < 0)
      return false;
   if (mShapeInstance->getCurrentDetail() < 0)
      return false;

   // Opaque and translucent parts are queued apart so that the translucent ones can be sorted by
   // point. renderObject tells the two images apart by isTranslucent.
   if (mShapeInstance->hasOpaqueParts())
   {
      SceneRenderImage *solid = new SceneRenderImage;
      solid->object = this;
      solid->sortKey = mShapeHash;
      state->addRenderImage(solid);
   }
   if (mShapeInstance->hasTranslucentParts())
   {
      SceneRenderImage *clear = new SceneRenderImage;
      clear->object = this;
      clear->isTranslucent = true;
      clear->sortType = SortByPoint;
      clear->sortKey = mShapeHash;
      state->setImageSortPoint(this, clear);
      state->addRenderImage(clear);
   }
   // The answer is false on all paths, as the images go straight to the state; it does not tell
   // whether anything was queued.
   return false;
}

void TSStatic::renderObject(SceneState *state, SceneRenderImage *image)
{
   PROFILE_SCOPE(TSStatic_renderObject);
   GLint viewport[4];
   // The viewport and the projection matrix are saved ahead of loadObjectProjection and put back
   // at the end, so that objects drawn later do not inherit them.
   glGetIntegerv(GL_VIEWPORT, viewport);
   LightManager *lights = gClientSceneGraph ? &gClientSceneGraph->getLightManager() : nullptr;
   if (lights)
      lights->qnSetupLights(this);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);

   // Tiny objects draw with small textures.
   const Box3F &box = getRenderWorldBox();
   const Point3F camera = state->getCameraPosition();
   // Clamping the camera to the world box gives the nearest point of the box: for a camera at x =
   // 10 and a box from 2 to 6, x becomes 6. From inside the box the distance is 0 and the size
   // test is skipped.
   Point3F nearest = camera;
   nearest.componentMax(box.min);
   nearest.componentMin(box.max);
   const F32 nearDistance = nearest.minus(camera).length();
   const Point3F extent = mObjBox.max.minus(mObjBox.min);
   // The limit is a projected radius under 25 * 0.0625 = 1.5625. The radius put in is the mean of
   // the three extents, so 2, 4 and 6 count as 4.
   if (nearDistance != 0 && dgl::RadiusToPixels(nearDistance, (extent.x + extent.y + extent.z) / 3) / 25 < 0.0625f)
      TextureManager::smallTexturesActive = true;

   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);
   mShapeInstance->setEnvironmentMap(state->getEnvironmentMap());
   mShapeInstance->setEnvironmentMapOn(true, 1);
   mShapeInstance->setAlphaAlways(1);
   const Point3F toObject = getRenderedPosition().minus(camera);
   TSShapeInstance::prepareFogTexture(state->getFogAmount(toObject.length(), toObject.z), &state->getFogColor());
   // These flags are static and so shared by all shape instances. Just one is set for each image,
   // and both are cleared after the draw, or the next shape would lose half its parts.
   TSShapeInstance::renderTranslucentOnly = image->isTranslucent;
   TSShapeInstance::renderOpaqueOnly = !image->isTranslucent;
   mShapeInstance->animate();
   mShapeInstance->render(&mObjScale);
   TSShapeInstance::renderTranslucentOnly = false;
   TSShapeInstance::renderOpaqueOnly = false;
   mShapeInstance->setEnvironmentMapOn(false, 1);
   glPopMatrix();

   if (lights)
      lights->resetGLLights();
   TextureManager::smallTexturesActive = false;
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

//----------------------------------------------------------------------------
// Collision

bool TSStatic::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   if (!mShapeInstance)
      return false;
   RayHit best;
   // The start value is large so that the first hit replaces it; found, not t, tells whether there
   // was a hit.
   best.t = 1e8f;
   bool found = false;
   for (S32 detail : mLosDetails)
   {
      mShapeInstance->animateDetailLevel(detail);
      RayHit one;
      // Details are tried in turn and the smallest t is kept: hits at 0.6 and then 0.4 leave 0.4.
      // On a tie the earlier detail stays.
      if (mShapeInstance->castRay(&start, &end, &one, detail) && one.t < best.t)
      {
         best = one;
         found = true;
      }
   }
   // A miss leaves the caller's hit untouched.
   if (!found)
      return false;
   *hit = best;
   hit->object = this;
   return true;
}

bool TSStatic::collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &)
{
   if (!mShapeInstance)
      return false;
   list->setTransform(&mObjToWorld, mObjScale);
   list->currentObject = this;
   for (S32 detail : mCollisionDetails)
   {
      mShapeInstance->animateDetailLevel(detail);
      mShapeInstance->addToPolyList(list, detail);
   }
   // True means that the shape has collision details, even if the list kept none of their
   // polygons. TriggerVolume::contains therefore tests the object box only for shapes without such
   // details.
   return mCollisionDetails.size() > 0;
}

void TSStatic::collectConvexes(const Box3F &box, Convex *querying)
{
   if (!mShapeInstance)
      return;
   // This runs before the scale and overlap tests, so unused convexes are freed even when the
   // query misses the object.
   mConvexList.deleteUnreferenced();
   if (mObjScale.x == 0 || mObjScale.y == 0 || mObjScale.z == 0)
      return;
   Box3F local = box;
   // The box is taken to object space and then divided by the scale, to match mObjBox, which is
   // unscaled. At scale 2, a local range of 2..6 becomes 1..3.
   mathMatrixTransformBox(mWorldToObj, local.min, local.max);
   local.min.set(local.min.x / mObjScale.x, local.min.y / mObjScale.y, local.min.z / mObjScale.z);
   local.max.set(local.max.x / mObjScale.x, local.max.y / mObjScale.y, local.max.z / mObjScale.z);
   if (!mObjBox.overlaps(local))
      return;
   const TSShape &shape = *mShapeInstance->getShape();
   for (U32 i = 0; i < mCollisionDetails.size(); i++)
   {
      const TSShape::DetailHull *hull = mShape->getDetailHull(mCollisionDetails[i]);
      if (!hull || hull->vertexCount == 0)
         continue;
      // One object can give several convexes, so the search compares hullIndex as well as the
      // object. The index is a position in mCollisionDetails, not a detail number: with details 3
      // and 5, index 1 means detail 5.
      bool held = false;
      for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList && !held;
           link = link->workNext)
         held = link->convex->kind == StaticShapeConvexKind && link->convex->object == this &&
                static_cast<TSStaticConvex *>(link->convex)->hullIndex == S32(i);
      if (held)
         continue;
      TSStaticConvex *convex = new TSStaticConvex;
      convex->object = this;
      convex->owner = this;
      convex->hullIndex = S32(i);
      convex->box = mObjBox;
      convex->node = hullNode(shape, mCollisionDetails[i]);
      mConvexList.addToRing(convex);
      querying->appendWorkingConvex(convex);
   }
}

//----------------------------------------------------------------------------
// TSStaticConvex

TSStaticConvex::TSStaticConvex() : owner(nullptr), hullIndex(0), node(-1)
{
   // With node at -1, getObjectTransform answers the owner's transform alone.
   kind = StaticShapeConvexKind;
}

namespace
{
   /// The convex's detail hull, null when it has none with vertices.
   const TSShape::DetailHull *hullOf(TSStatic *owner, S32 hullIndex)
   {
      // The owner has no instance after onRemove, which gives null here. getSupportPoint then
      // answers the origin, and getFeatures adds nothing to the set.
      TSShapeInstance *instance = owner ? owner->getShapeInstance() : nullptr;
      const Vector<S32> *details = owner ? &owner->getCollisionDetails() : nullptr;
      if (!instance || hullIndex < 0 || U32(hullIndex) >= details->size())
         return nullptr;
      const TSShape::DetailHull *hull = instance->getShape()->getDetailHull((*details)[U32(hullIndex)]);
      return hull && hull->vertexCount > 0 ? hull : nullptr;
   }
}

const MatrixF &TSStaticConvex::getObjectTransform()
{
   // One shared result, as callers read it at once.
   static MatrixF result;
   // The node transform is multiplied on the right, so a point goes through the node first and
   // then the object. Another call, on whichever convex, overwrites the result; keep a copy if two
   // are needed.
   result = owner->getTransform();
   TSShapeInstance *instance = owner->getShapeInstance();
   if (instance && node >= 0 && U32(node) < instance->nodeTransforms.size())
      result.postMultiply(instance->nodeTransforms[U32(node)]);
   return result;
}

Box3F TSStaticConvex::getBoxInTransform(const MatrixF &matrix, const Point3F &scale)
{
   // The box is in unscaled object space, so the scale comes before the matrix: -1..1 at scale 2
   // is transformed as -2..2.
   Box3F scaled(box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z, box.max.x * scale.x,
                box.max.y * scale.y, box.max.z * scale.z);
   mathMatrixTransformBox(matrix, scaled.min, scaled.max);
   return scaled;
}

Box3F TSStaticConvex::getWorldBox()
{
   return getBoxInTransform(owner->getTransform(), owner->getScale());
}

Point3F TSStaticConvex::getSupportPoint(const VectorF &direction)
{
   const TSShape::DetailHull *hull = hullOf(owner, hullIndex);
   if (!hull)
      return Point3F(0, 0, 0);
   // The last answer is passed back in as the hint for the next search. The vertex is returned as
   // the hull stores it, with neither scale nor transform applied.
   supportHint = hullSupportVertex(*hull, direction, supportHint);
   return hull->vertices[U32(supportHint)];
}

void TSStaticConvex::getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set)
{
   set->material = 0;
   set->object = owner;
   if (const TSShape::DetailHull *hull = hullOf(owner, hullIndex))
      addHullFeatures(*hull, matrix, direction, set);
}

void TSStaticConvex::getPolyList(AbstractPolyList *list)
{
   TSShapeInstance *instance = owner->getShapeInstance();
   const Vector<S32> &details = owner->getCollisionDetails();
   if (!instance || hullIndex < 0 || U32(hullIndex) >= details.size())
      return;
   list->setTransform(&owner->getTransform(), owner->getScale());
   list->currentObject = owner;
   // Only this convex's own detail is added, where TSStatic::collectPolys adds them all.
   const S32 detail = details[U32(hullIndex)];
   instance->animateDetailLevel(detail);
   instance->addToPolyList(list, detail);
}
