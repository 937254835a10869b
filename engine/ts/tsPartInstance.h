// TSPartInstance: one piece of a shape instance broken apart (debris): a
// subset of the source instance's objects and decals, with bounds, detail
// selection and polygon counts of its own, drawn with the source's node
// transforms and materials.
//
// A part points into its source instance, which must outlive it (owners
// hold the source's debris reference). breakShape groups a sub-shape's
// objects into parts at random, driven by per-depth probabilities; objects
// animated to invisibility are left out and empty parts dropped.
//
// A part made without a source (the scene's detail manager tests) draws
// nothing and keeps the level last set with setDetail.
#pragma once
#include "core/tVector.h"
#include "math/mathBox.h"
#include "math/mathPoint.h"
#include "platform/types.h"
#include "ts/tsShapeInstance.h"

struct DetailRecord;

class TSPartInstance
{
public:
   explicit TSPartInstance(TSShapeInstance *source = nullptr);
   // A part holding one object (addObject).
   TSPartInstance(TSShapeInstance *source, S32 objectIndex);
   ~TSPartInstance();
   TSPartInstance(const TSPartInstance &) = delete;
   TSPartInstance &operator=(const TSPartInstance &) = delete;

   // Adds the source's object (nothing when its visibility is below 0.01)
   // and the decals on it whose frame is not negative.
   void addObject(S32 objectIndex);

   // Breaks the sub-shape into parts appended to the list. Probabilities
   // (null: 1) are per depth of the node tree, probDepth levels of them.
   static void breakShape(TSShapeInstance *source, S32 subShape, Vector<TSPartInstance *> &parts,
                          const F32 *probShatter, const F32 *probBreak, S32 probDepth);

   // Bounds of the part's meshes under the current node transforms.
   void computeBounds();

   // Detail selection: by the part's own sizes when set, else the source's
   // choice copied.
   void selectCurrentDetail(F32 distance);
   void selectCurrentDetailBySize(F32 pixelSize, const F32 *sizes, S32 count);
   void setDetail(S32 detail, F32 intraDetail)
   {
      mCurrentDetail = detail;
      mCurrentIntraDetail = intraDetail;
   }
   S32 getCurrentDetail() const { return mCurrentDetail; }
   F32 getCurrentIntraDetail() const { return mCurrentIntraDetail; }

   // Sizes of the part's own levels (not owned), largest first.
   void setDetailSizes(const F32 *sizes, S32 count)
   {
      mSizes = sizes;
      mDetailCount = count;
   }

   // Polygons of the part at an object detail; 0 outside the levels.
   S32 getPolyCount(S32 detail);

   // Draws the part at an object detail at the current GL modelview.
   void render(S32 detail, const Point3F *objectScale = nullptr);

   TSShapeInstance *getSourceInstance() const { return mSourceInstance; }
   const Box3F &getBounds() const { return mBounds; }
   const Point3F &getCenter() const { return mCenter; }
   F32 getRadius() const { return mRadius; }
   const Vector<TSShapeInstance::MeshObjectInstance *> &getMeshObjects() const { return mMeshObjects; }
   const Vector<TSShapeInstance::DecalObjectInstance *> &getDecalObjects() const { return mDecalObjects; }

   DetailRecord *getDetailRecord() const { return mDetailRecord; }
   void setDetailRecord(DetailRecord *record) { mDetailRecord = record; }

private:
   static void breakNode(TSShapeInstance *source, S32 node, TSPartInstance *current,
                         Vector<TSPartInstance *> &parts, const F32 *probShatter, const F32 *probBreak, S32 depth);
   void addNodeObjects(S32 node);

   TSShapeInstance *mSourceInstance;
   Box3F mBounds;
   Point3F mCenter;
   F32 mRadius = 0.0f;
   const F32 *mSizes = nullptr;
   S32 mDetailCount = 0;
   S32 *mPolyCounts = nullptr;
   S32 mCurrentDetail = 0;
   F32 mCurrentIntraDetail = 1.0f;
   Vector<TSShapeInstance::MeshObjectInstance *> mMeshObjects;
   Vector<TSShapeInstance::DecalObjectInstance *> mDecalObjects;
   DetailRecord *mDetailRecord = nullptr;
};
