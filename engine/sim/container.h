// A container: the spatial index of scene objects that box, ray and radius
// searches run over. Exactly two exist, the server's and the client's.
//
// The horizontal plane is cut into a 16 x 16 grid of bins, each 64 units
// square, that repeats every 1024 units in x and in y: a bin holds every
// object whose world box covers a place that maps to it. Objects too large
// for the grid (and objects whose boxes are not finite) go to one overflow
// list that every query also walks. Height does not take part in binning.
//
// Invariants a caller must know:
// - An object is in at most one container; take it out before adding it to
//   another.
// - Each query visits an object at most once. A box query's callback may
//   run queries, and may remove or delete objects: objects it removed are
//   not handed to later callbacks of the same query.
// - Bin links come from pooled blocks of 4096 and go back to a free list;
//   re-binning an object whose bin ranges did not change does nothing.
// Main thread only.
#pragma once
#include "collision/collisionObject.h"
#include "core/tVector.h"
#include "math/mathBox.h"
#include "platform/types.h"

class AbstractPolyList;
class SceneObject;
struct RayHit;
template <class T> class SimObjectRef;

class Container : public CollisionContainer
{
public:
   // The two-pointer link that threads every object into its container's
   // object list.
   struct Link
   {
      Link *next;
      Link *prev;

      Link() : next(this), prev(this) {}
      void linkAfter(Link *other);
      void unlink();
   };

   // One object's entry in one bin (or the overflow list).
   struct BinLink
   {
      SceneObject *object;
      BinLink *nextInBin;
      BinLink *prevInBin;
      BinLink *nextInObject;
   };

   enum
   {
      BinsPerAxis = 16,
      BinCount = BinsPerAxis * BinsPerAxis,
      LinkBlockSize = 4096,
   };
   static const F32 BinSize;
   static const F32 GridPeriod;

   typedef void (*ObjectCallback)(SceneObject *object, void *key);

   Container();
   ~Container() override;

   bool addObject(SceneObject *object);
   bool removeObject(SceneObject *object);
   void refreshBins(SceneObject *object);
   U32 getObjectCount() const { return mObjectCount; }
   // Whether the object lies in the overflow list (not in the bins).
   bool isInOverflow(const SceneObject *object) const;

   // Calls callback(object, key) for every object whose type mask shares a
   // bit with mask, whose collision-disable count is 0 and whose world box
   // overlaps or touches box, or that has global bounds.
   void forEachObjectInBox(const Box3F &box, U32 mask, ObjectCallback callback, void *key);
   void findObjectsInBox(const Box3F &box, U32 mask, FindCallback callback, void *user) override;
   // Calls callback(object, key) for every object in the container, newest
   // first; the callback must neither add nor remove objects.
   void forEachObject(ObjectCallback callback, void *key);

   // Nearest hit of the segment against the collision geometry (castRay)
   // or against what the objects draw (castRayVisual) of matching objects.
   bool castRay(const Point3F &start, const Point3F &end, U32 mask, RayHit *hit);
   bool castRayVisual(const Point3F &start, const Point3F &end, U32 mask, RayHit *hit);

   // Feeds the geometry of matching objects in box to list (through
   // callback, or each object's collectPolys); true when the list is not
   // empty afterwards. The callback's key is a GatherPolysKey.
   struct GatherPolysKey
   {
      AbstractPolyList *polyList;
      Box3F box;
      SphereF sphere;
      void *key;
   };
   bool gatherPolys(const Box3F &box, U32 mask, AbstractPolyList *list, ObjectCallback callback, void *key);

   // The radius search behind the script functions.
   void startRadiusSearch(const Point3F &center, F32 radius, U32 mask);
   U32 nextSearchResult();
   F32 currentSearchDistance();
   F32 currentSearchRadiusDistance();
   void clearSearch();

   // The bins of [min, max] on one axis: first is 0..15, last may reach 30
   // (unwrapped); every use takes them & 15.
   static void binRange(F32 min, F32 max, U32 &first, U32 &last);

private:
   friend class SceneObject;
   struct ActiveQuery;

   Link mStart;
   Link mEnd;
   U32 mObjectCount;
   BinLink *mFreeList;
   Vector<BinLink *> mLinkBlocks;
   BinLink mBins[BinCount];
   BinLink mOverflow;
   Vector<SimObjectRef<SceneObject> *> mSearchList;
   S32 mSearchCursor;
   Point3F mSearchCenter;
   ActiveQuery *mActiveQueries;
   Vector<SceneObject *> mQueryScratch;

   void placeInBins(SceneObject *object);
   void takeOutOfBins(SceneObject *object);
   void allocateLinkBlock();
   BinLink *takeFreeLink();
   void testRayObject(SceneObject *object, const Point3F &start, const Point3F &end, RayHit &best,
                      F32 &bestT, bool visual);
   void walkRayBin(U32 bin, U32 stamp, U32 mask, bool globalCounts, const Point3F &start, const Point3F &end,
                   RayHit &best, F32 &bestT);

   Container(const Container &) = delete;
   Container &operator=(const Container &) = delete;
};

extern Container gServerContainer;
extern Container gClientContainer;
