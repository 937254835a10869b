// TSStatic: a shape file placed in the world as scenery. It has no
// datablock, no tick, no damage and no callbacks: it loads its shape, draws
// it, answers collision through the shape's collision details and rays
// through its line-of-sight details, and carries the lighting options of
// its scene object. Every client has it (scope-always).
//
// Invariants a caller must know:
// - Registration fails without a shape name ("TSStatic::onAdd: no shape
//   name!") or a shape that does not load ("TSStatic::onAdd: unable to load
//   shape: %s"); a client whose textures are missing while files are being
//   downloaded fails too, so the connection fetches them and tries again.
// - Detail names are matched without regard to case and never changed: the
//   shape is shared with every other instance of it.
// - Line-of-sight details alone answer rays but never collide.
// - At most 7 light-group ghost indices travel (a 3-bit count).
//
// Ghost update (every update):
//   16 x F32  object-to-world matrix, row order
//   3 x F32   scale
//   text      shape name (at most 255 characters)
//   1 bit     initial update; when set the lighting options follow
//             (SceneObject::packLightingOptions)
// A client applies the scale, then the transform, then takes the name.
#pragma once
#include "collision/convex.h"
#include "core/resManager.h"
#include "math/mathBox.h"
#include "sim/sceneObject.h"

class TSShape;
class TSShapeInstance;
class TSStatic;

/// The collision proxy of one collision detail of a TSStatic (kind 5).
class TSStaticConvex : public Convex
{
public:
   TSStaticConvex();

   /// The owner's transform times the node's when one was found.
   const MatrixF &getObjectTransform() override;
   Box3F getBoxInTransform(const MatrixF &matrix, const Point3F &scale) override;
   Box3F getWorldBox() override;
   Point3F getSupportPoint(const VectorF &direction) override;
   void getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set) override;
   void getPolyList(AbstractPolyList *list) override;

   TSStatic *owner;
   /// The detail's position in the owner's collision list.
   S32 hullIndex;
   /// The instance node carrying the hull, -1 for none.
   S32 node;
   Box3F box;

private:
   /// The last support vertex, where the next search starts.
   S32 supportHint = 0;
};

class TSStatic : public SceneObject
{
   DeclareConsoleClass(TSStatic, SceneObject);

public:
   enum
   {
      StaticObjectType = 0x1,
      StaticTSObjectType = 0x1000000,
      StaticRenderedObjectType = 0x4000000,
      /// Static occluders of the lighting system.
      StaticOccluderType = 0x10000000,
      InitialUpdateMask = 0x2,
   };

   TSStatic();
   ~TSStatic() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   /// On the server every dirty bit: the whole object is sent again.
   void inspectPostApply() override;

   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   /// Refuses ("Invalid packet.") a transform or scale that is not finite.
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

   /// Nothing beyond 99% fog or without a detail for the distance.
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   /// The nearest hit over the line-of-sight details (object space).
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   /// Every collision detail's polygons; true when there is one.
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   /// A TSStaticConvex for each collision detail with a hull, when the box
   /// meets the object box.
   void collectConvexes(const Box3F &box, Convex *querying) override;

   TSShapeInstance *getShapeInstance() const { return mShapeInstance; }
   const char *getShapeFileName() const { return mShapeName; }
   const Vector<S32> &getCollisionDetails() const { return mCollisionDetails; }
   const Vector<S32> &getLosDetails() const { return mLosDetails; }

private:
   InternedString mShapeName;
   U32 mShapeHash;
   ResourceHandle<TSShape> mShape;
   TSShapeInstance *mShapeInstance;
   Vector<S32> mCollisionDetails;
   Vector<S32> mLosDetails;
};
