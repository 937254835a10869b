// SceneObject: the base of every object that has a place in the 3D world.
//
// A scene object adds to a replicated object a rigid transform with a
// separate scale, an object-space box and the world box and sphere that
// follow from them, a render transform that clients interpolate for
// drawing, membership of one container (the spatial bins) and of one scene
// graph, and the operations through which collision, ray casts, zoning and
// rendering reach it.
//
// Invariants a caller must know:
// - The world-to-object matrix is the affine inverse of the object-to-world
//   matrix after every transform change; the world box bounds the object box
//   scaled by the scale and carried by the object-to-world matrix.
// - Subclasses put themselves into their container and scene graph with
//   enterScene from their onAdd and leave with leaveScene from onRemove. An
//   object destroyed while still placed leaves its container and scene
//   graph on the way out, so no query meets freed memory.
// - While the collision-disable count is not 0 container queries skip the
//   object; callers exclude their own object by suspending its collision.
#pragma once
#include "collision/collisionObject.h"
#include "core/tVector.h"
#include "math/mathColor.h"
#include "math/mathRect.h"
#include "sim/container.h"
#include "sim/netObject.h"

class BitStream;
class NetConnection;
class SceneGraph;
class SceneState;
class SceneRenderImage;
struct ZoneRef;
struct RayHit;

class SceneObject : public NetObject, public Container::Link, public CollisionObject
{
   DeclareConsoleClass(SceneObject, NetObject);

public:
   // The dirty bit under which the scale travels.
   enum
   {
      ScaleMask = 0x1,
   };
   // Ambient sampling: terrain (0x4) and interiors (0x8) are what an
   // object can stand on.
   enum
   {
      AmbientSurfaceTypes = 0x4 | 0x8,
   };
   static constexpr F32 AmbientRayLength = 100.0f;
   static constexpr F32 AmbientBlendPerMs = 0.002f;

   SceneObject();
   ~SceneObject() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   // After edited fields were applied: re-applies transform and scale.
   void inspectPostApply() override;
   void applyEditedFields();

   virtual void suspendCollision();
   virtual void resumeCollision();
   virtual bool acceptsPush() { return false; }
   virtual Point3F getMomentum() const { return Point3F(0, 0, 0); }
   virtual void setMomentum(const Point3F &) {}
   virtual F32 getMass() const { return 1.0f; }
   virtual bool pushBy(const Point3F &) { return false; }
   virtual void setTransform(const MatrixF &transform);
   virtual void setScale(const Point3F &scale);
   virtual void setRenderMatrix(const MatrixF &transform);
   // Segment against the collision geometry / against what the object
   // draws, both ends in object space (unscaled).
   virtual bool castRay(const Point3F &start, const Point3F &end, RayHit *hit);
   virtual bool castRayVisual(const Point3F &start, const Point3F &end, RayHit *hit);
   virtual Point3F getVelocity() const { return Point3F(0, 0, 0); }
   virtual void setVelocity(const Point3F &) {}
   // Zone managers and portal owners override these; the defaults are
   // fatal assertions. getObjectZones receives in count the room of zones,
   // writes no more than that, and answers in count how many zones the
   // object lies in (more than the room when they did not fit); its result
   // says whether the object also reaches outside the manager.
   virtual bool getObjectZones(SceneObject *object, U32 *zones, U32 &count);
   virtual U32 getPointZone(const Point3F &p);
   virtual bool scopeStep(const Point3F &camera, F32 visibleDistance, void *scopeState);
   virtual void renderObject(SceneState *state, SceneRenderImage *image);
   virtual bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState);
   virtual bool onAddToScene(SceneGraph *sceneGraph);
   virtual void onRemoveFromScene();
   virtual void onScaleChanged() {}
   virtual void portalTransformView(U32 portal, const MatrixF &in, MatrixF &out);
   virtual void portalTransformPoint(U32 portal, Point3F &point);
   virtual bool portalComputeFrustum(U32 portal, const F64 *oldFrustum, F64 nearPlane, F64 farPlane,
                                     const RectI &oldViewport, F64 *newFrustum, RectI &newViewport, bool flip);
   virtual void portalOpen(U32 portal, SceneState *newState, SceneState *parentState);
   virtual void portalClose(U32 portal, SceneState *newState, SceneState *parentState);
   virtual void portalGetPlane(U32 portal, Plane3F &plane);
   // The baked light at a ray hit on this object's surface: colour holds
   // the last sample and receives the new one (or keeps it); false when
   // the object has no baked light to read there. Terrain and interiors
   // fill it in.
   virtual bool sampleAmbientLight(const RayHit &hit, ColorF &colour);
   // The ambient colour under the object: a ghost samples the surface
   // below it once after each move (one ray down, 100 units) and hands out
   // a colour that moves toward the sample by at most 0.002 a millisecond
   // per channel; others hand out 0.5 grey. Always true.
   virtual bool getLightingAmbientColor(ColorF *colour);

   Point3F getPosition() const { return mObjToWorld.getPosition(); }
   Point3F getRenderedPosition() const { return mRenderObjToWorld.getPosition(); }
   void setPosition(const Point3F &position);
   void recomputeWorldBox();
   void recomputeRenderWorldBox();
   bool enterScene();
   void leaveScene();
   void enableGlobalBounds();

   // Lighting state that the light manager reads.
   bool getLightAsDynamic() const { return mLightingEnabled; }
   bool getReceiveLMLighting() const { return mReceiveLMLighting; }
   bool getReceiveSunLight() const { return mReceiveSunLight; }
   bool getUseAdaptiveSelfIllumination() const { return mUseAdaptiveSelfIllumination; }
   bool getUseCustomAmbientLighting() const { return mUseCustomAmbientLighting; }
   bool getCustomAmbientSelfIllumination() const { return mCustomAmbientSelfIllumination; }
   const ColorF &getCustomAmbientLighting() const { return mCustomAmbientLighting; }
   bool getUseLightingOcclusion() const { return mUseLightingOcclusion; }
   const Vector<S32> &getLightGroupGhosts() const { return mLightIds; }
   InternedString getLightGroupName() const { return mLightGroupName; }
   /// Fills the light-group ghost indices with connection's ghost index of
   /// every light object named in "lightGroupName" (names separated by ';';
   /// a group gives its light objects): names that find nothing, objects
   /// that are no light and lights without a ghost there are skipped.
   void resolveLightGroupName(NetConnection *connection);
   /// Whether an object counts as a light of a light group; the lighting
   /// system fills this in (without it nothing does).
   typedef bool (*LightObjectTest)(SimObject *object);
   static void setLightObjectTest(LightObjectTest test) { smLightObjectTest = test; }
   /// The lighting options of a lit shape's update: the four flags
   /// receiveSunLight, useAdaptiveSelfIllumination, useCustomAmbientLighting,
   /// customAmbientSelfIllumination; customAmbientLighting as four bytes;
   /// receiveLMLighting and useLightingOcclusion; the light-group count (3
   /// bits, at most MaxSentLightGroupGhosts) and that many 12-bit ghost
   /// indices. On the server the light group is resolved for connection
   /// first; otherwise the indices held are sent.
   void packLightingOptions(NetConnection *connection, BitStream *stream);
   void unpackLightingOptions(BitStream *stream);
   /// Grows with every transform change of a ghost.
   U32 getLightingChangeCount() const { return mTransformChangeCount; }
   const ZoneRef *getZoneRefs() const { return mZoneRefHead; }

   // Caches keyed on scene objects (the lighting system's) hear of every
   // object being destroyed; at most MaxDestroyListeners.
   typedef void (*DestroyListener)(SceneObject *object);
   enum
   {
      MaxDestroyListeners = 4,
      /// The most light-group indices an update carries (a 3-bit count).
      MaxSentLightGroupGhosts = 7,
   };
   static void addDestroyListener(DestroyListener listener);

   const MatrixF &getWorldTransform() const { return mWorldToObj; }
   const MatrixF &getRenderTransform() const { return mRenderObjToWorld; }
   const MatrixF &getRenderWorldTransform() const { return mRenderWorldToObj; }
   const Box3F &getRenderWorldBox() const { return mRenderWorldBox; }
   const SphereF &getWorldSphere() const { return mWorldSphere; }
   Container *getContainer() const { return static_cast<Container *>(mCollisionContainer); }
   SceneGraph *getSceneGraph() const { return mSceneGraph; }
   bool isGlobalBounds() const { return mGlobalBounds; }
   U32 getCurrentZoneCount() const { return mCurrentZoneCount; }
   // The first zone index of a zone manager; 0xFFFFFFFF for other objects.
   U32 getZoneRangeStart() const { return mZoneRangeStart; }

   // Subclasses and tests set the object box (then recompute the world box)
   // and the type mask.
   void setObjBox(const Box3F &box) { mObjBox = box; }
   void setTypeMask(U32 mask) { mTypeMask = mask; }
   using SimObject::getTypeMask;

   // The container's side of the object: its chain of bin links and its
   // four (unwrapped) bin numbers.
   const Container::BinLink *getBinLinks() const { return mBinRefHead; }
   U32 getBinMinX() const { return mBinMinX; }
   U32 getBinMaxX() const { return mBinMaxX; }
   U32 getBinMinY() const { return mBinMinY; }
   U32 getBinMaxY() const { return mBinMaxY; }

protected:
   friend class Container;
   static DestroyListener smDestroyListeners[MaxDestroyListeners];
   static U32 smDestroyListenerCount;
   static LightObjectTest smLightObjectTest;
   /// The "Lighting" group of lit shapes' script fields.
   static void declareLightingFields();

   friend class SceneGraph;

   bool mLightingEnabled;
   bool mReceiveLMLighting;
   bool mReceiveSunLight;
   bool mUseAdaptiveSelfIllumination;
   bool mUseCustomAmbientLighting;
   bool mCustomAmbientSelfIllumination;
   ColorF mCustomAmbientLighting;
   InternedString mLightGroupName;
   Vector<S32> mLightIds;
   bool mUseLightingOcclusion;
   U32 mTransformChangeCount;
   struct LightingCache
   {
      bool valid;
      bool dirty;
      ColorF sampled;
      bool blending;
      ColorF current;
      U32 blendTime;
   } mLightingCache;

   MatrixF mWorldToObj;
   SphereF mWorldSphere;
   MatrixF mRenderObjToWorld;
   MatrixF mRenderWorldToObj;
   Box3F mRenderWorldBox;
   SphereF mRenderWorldSphere;

   ZoneRef *mZoneRefHead;
   Container::BinLink *mBinRefHead;
   U32 mBinMinX;
   U32 mBinMaxX;
   U32 mBinMinY;
   U32 mBinMaxY;
   U32 mContainerSeqKey;
   bool mGlobalBounds;
   SceneGraph *mSceneGraph;
   U32 mZoneRangeStart;
   U32 mCurrentZoneCount;
   U32 mTraversalState;
   SceneState *mLastRenderState;
   U32 mLastRenderKey;
};
