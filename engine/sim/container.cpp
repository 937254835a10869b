/*
 * Files scene objects into wrapping grid bins and answers box, ray and radius queries from them.
 * An object gets one pooled link per bin it covers, chained both through the bin and through the
 * object, so it is found by place and taken out without a search. Box queries gather matches first
 * and then run callbacks; poly gathering and the radius search are built on them. castRay picks
 * the bins under the segment and keeps the nearest hit. A shared stamp marks visited objects, and
 * a stack of running box queries lets removal blank pending results.
 */
#include "sim/container.h"
#include "math/mathFinite.h"
#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "console/console.h"
#include "math/mathRoutineTable.h"
#include "platform/profiler.h"
#include "sim/sceneObject.h"

#include <cmath>
#include <cstdint>

// The server container is built first.
Container gServerContainer;
Container gClientContainer;

const F32 Container::BinSize = 64.0f;
const F32 Container::GridPeriod = 1024.0f;

namespace
{
   // One counter for both containers: every box query and ray cast takes a
   // new value and stamps the objects it visits with it.
   U32 sQueryStamp = 0;

   const U32 BinMask = Container::BinsPerAxis - 1;
   // Stored for all four ranges of an object whose box is not finite; binRange cannot produce it,
   // so refreshBins sees the change when the box becomes finite.
   const U32 NoBin = 0xFFFFFFFF;

   U32 binIndex(U32 x, U32 y)
   {
      return (y & BinMask) * Container::BinsPerAxis + (x & BinMask);
   }

   F32 wrapToGrid(F32 v)
   {
      F32 wrapped = std::fmod(v, Container::GridPeriod);
      if (wrapped < 0.0f)
         wrapped += Container::GridPeriod;
      // A tiny negative value plus 1024 can round to exactly 1024, which would be bin 16; it is
      // pulled back into bin 15.
      if (wrapped >= Container::GridPeriod)
         wrapped = Container::GridPeriod - 0.01f;
      return wrapped;
   }

   bool isFinite(const Box3F &box)
   {
      return isFinite(box.min) && isFinite(box.max);
   }

   bool passes(SceneObject *object, U32 mask)
   {
      return (object->getTypeMask() & mask) && object->getCollisionDisableCount() == 0;
   }
}

// A box query in progress: what it found and has not yet handed out.
// Removing an object clears its entries in every query in progress.
struct Container::ActiveQuery
{
   Vector<SceneObject *> *found;
   ActiveQuery *outer;
};

// Expects a link that is in no list, because its old neighbours are not told. The old successor is
// updated before other->next is overwritten, as it is reached through that pointer.
void Container::Link::linkAfter(Link *other)
{
   next = other->next;
   prev = other;
   other->next->prev = this;
   other->next = this;
}

void Container::Link::unlink()
{
   prev->next = next;
   next->prev = prev;
   // Pointing at itself makes a second unlink harmless.
   next = prev = this;
}

Container::Container()
   : mObjectCount(0), mFreeList(nullptr), mSearchCursor(-1), mActiveQueries(nullptr)
{
   mStart.next = &mEnd;
   mEnd.prev = &mStart;
   mStart.prev = nullptr;
   mEnd.next = nullptr;
   for (BinLink &bin : mBins)
      bin = BinLink{nullptr, nullptr, nullptr, nullptr};
   mOverflow = BinLink{nullptr, nullptr, nullptr, nullptr};
   allocateLinkBlock();
}

Container::~Container()
{
   // Objects are expected to have left; any still here is reported once and
   // detached, so that it never reaches into freed storage later.
   for (Link *link = mStart.next; link && link != &mEnd;)
   {
      Link *following = link->next;
      SceneObject *object = static_cast<SceneObject *>(link);
      if (object->mBinRefHead)
         Con::printWarning("Error, a %s (%llx) isn't properly out of the bins!", object->getClassName(),
                           (unsigned long long)(uintptr_t)object);
      // The object's bin links die with the blocks below, so its pointers to them and to this
      // container are dropped first.
      object->mCollisionContainer = nullptr;
      object->mBinRefHead = nullptr;
      link->next = link->prev = link;
      link = following;
   }
   clearSearch();
   for (BinLink *block : mLinkBlocks)
      delete[] block;
}

void Container::allocateLinkBlock()
{
   // Chained in address order, the last record pointing at the old head.
   BinLink *block = new BinLink[LinkBlockSize];
   mLinkBlocks.pushBack(block);
   for (U32 i = 0; i < LinkBlockSize; i++)
   {
      block[i].object = nullptr;
      block[i].nextInBin = block[i].prevInBin = nullptr;
      block[i].nextInObject = i + 1 < LinkBlockSize ? &block[i + 1] : mFreeList;
   }
   mFreeList = block;
}

Container::BinLink *Container::takeFreeLink()
{
   if (!mFreeList)
      allocateLinkBlock();
   BinLink *link = mFreeList;
   mFreeList = link->nextInObject;
   link->nextInObject = nullptr;
   return link;
}

// Turns an interval on one axis into an inclusive range of bins, left unwrapped when it crosses
// the grid's edge so that a loop from first to last still counts upward. For -10 to 10 the wrapped
// ends are 1014 and 10, bins 15 and 0; last becomes 16, and binIndex masks it back to 0.
void Container::binRange(F32 min, F32 max, U32 &first, U32 &last)
{
   if (!std::isfinite(min) || !std::isfinite(max))
   {
      first = 0;
      last = BinsPerAxis - 1;
      return;
   }
   F32 wrappedMin = wrapToGrid(min);
   first = U32(wrappedMin / BinSize);
   if (first > BinMask)
      first = BinMask;
   // Compared before wrapping, which hides full turns: 0 to 1034 would otherwise look like 0 to
   // 10.
   if (max - min >= GridPeriod)
   {
      last = first + BinMask;
      return;
   }
   F32 wrappedMax = wrapToGrid(max);
   last = U32(wrappedMax / BinSize);
   if (last > BinMask)
      last = BinMask;
   // The min != max test keeps a single point in one bin, since its wrapped ends are equal.
   if (min != max && wrappedMin >= wrappedMax)
      last += BinsPerAxis;
}

void Container::placeInBins(SceneObject *object)
{
   const Box3F &box = object->getWorldBox();
   bool finite = isFinite(box);
   if (finite)
   {
      binRange(box.min.x, box.max.x, object->mBinMinX, object->mBinMaxX);
      binRange(box.min.y, box.max.y, object->mBinMinY, object->mBinMaxY);
   }
   else
      object->mBinMinX = object->mBinMaxX = object->mBinMinY = object->mBinMaxY = NoBin;

   U32 spanX = object->mBinMaxX - object->mBinMinX + 1;
   U32 spanY = object->mBinMaxY - object->mBinMinY + 1;
   // finite must be tested apart from the spans, because four NoBin values give a span of 1. A box
   // of 16 or more bins on both axes goes to the overflow list.
   if (finite && (spanX < BinsPerAxis || (spanY < BinsPerAxis && !object->mGlobalBounds)))
   {
      BinLink **chain = &object->mBinRefHead;
      for (U32 y = object->mBinMinY; y <= object->mBinMaxY; y++)
      {
         for (U32 x = object->mBinMinX; x <= object->mBinMaxX; x++)
         {
            BinLink *link = takeFreeLink();
            BinLink &bin = mBins[binIndex(x, y)];
            link->object = object;
            // The first entry's prevInBin is the bin head itself, which lets takeOutOfBins unlink
            // it like the others.
            link->prevInBin = &bin;
            link->nextInBin = bin.nextInBin;
            if (bin.nextInBin)
               bin.nextInBin->prevInBin = link;
            bin.nextInBin = link;
            *chain = link;
            chain = &link->nextInObject;
         }
      }
   }
   else
   {
      BinLink *link = takeFreeLink();
      link->object = object;
      link->prevInBin = &mOverflow;
      link->nextInBin = mOverflow.nextInBin;
      if (mOverflow.nextInBin)
         mOverflow.nextInBin->prevInBin = link;
      mOverflow.nextInBin = link;
      object->mBinRefHead = link;
   }
}

void Container::takeOutOfBins(SceneObject *object)
{
   BinLink *link = object->mBinRefHead;
   while (link)
   {
      // Saved because nextInObject is about to carry the free list.
      BinLink *following = link->nextInObject;
      link->prevInBin->nextInBin = link->nextInBin;
      if (link->nextInBin)
         link->nextInBin->prevInBin = link->prevInBin;
      link->object = nullptr;
      link->nextInBin = link->prevInBin = nullptr;
      link->nextInObject = mFreeList;
      mFreeList = link;
      link = following;
   }
   object->mBinRefHead = nullptr;
}

bool Container::addObject(SceneObject *object)
{
   if (object->getContainer() == this)
      return true;
   if (object->getContainer())
      object->getContainer()->removeObject(object);
   object->mCollisionContainer = this;
   static_cast<Link *>(object)->linkAfter(&mStart);
   mObjectCount++;
   placeInBins(object);
   return true;
}

bool Container::removeObject(SceneObject *object)
{
   if (object->getContainer() != this)
      return false;
   takeOutOfBins(object);
   object->mCollisionContainer = nullptr;
   static_cast<Link *>(object)->unlink();
   mObjectCount--;
   // Entries are blanked, not erased, because the query loops are still stepping through these
   // lists by index.
   for (ActiveQuery *query = mActiveQueries; query; query = query->outer)
      for (SceneObject *&found : *query->found)
         if (found == object)
            found = nullptr;
   return true;
}

bool Container::isInOverflow(const SceneObject *object) const
{
   for (const BinLink *link = mOverflow.nextInBin; link; link = link->nextInBin)
      if (link->object == object)
         return true;
   return false;
}

// Rebins only when a range differs. A box moving from 10..20 to 30..40 stays in bin 0 and keeps
// its links, and so does one moving a whole period to 1034..1044, since that is bin 0 again.
void Container::refreshBins(SceneObject *object)
{
   if (!object->mBinRefHead)
   {
      placeInBins(object);
      return;
   }
   const Box3F &box = object->getWorldBox();
   U32 minX = NoBin, maxX = NoBin, minY = NoBin, maxY = NoBin;
   if (isFinite(box))
   {
      binRange(box.min.x, box.max.x, minX, maxX);
      binRange(box.min.y, box.max.y, minY, maxY);
   }
   if (minX == object->mBinMinX && maxX == object->mBinMaxX && minY == object->mBinMinY &&
       maxY == object->mBinMaxY)
      return;
   takeOutOfBins(object);
   placeInBins(object);
}

// Matches are chosen while gathering; the mask, the disable count and the box are not tested again
// before a callback, only whether the object was removed.
void Container::forEachObjectInBox(const Box3F &box, U32 mask, ObjectCallback callback, void *key)
{
   U32 minX, maxX, minY, maxY;
   binRange(box.min.x, box.max.x, minX, maxX);
   binRange(box.min.y, box.max.y, minY, maxY);
   U32 stamp = ++sQueryStamp;

   // Gathered first, handed out after: callbacks may query again (new
   // stamps) or remove objects (their entries are cleared).
   Vector<SceneObject *> local;
   // The scratch vector may still be walked by an outer query, so a nested one uses its own.
   Vector<SceneObject *> &found = mActiveQueries ? local : mQueryScratch;
   found.clear();
   auto consider = [&](SceneObject *object) {
      if (object->mContainerSeqKey == stamp)
         return;
      object->mContainerSeqKey = stamp;
      if (passes(object, mask) && (object->isGlobalBounds() || object->getWorldBox().overlaps(box)))
         found.pushBack(object);
   };
   for (U32 y = minY; y <= maxY; y++)
      for (U32 x = minX; x <= maxX; x++)
         for (BinLink *link = mBins[binIndex(x, y)].nextInBin; link; link = link->nextInBin)
            consider(link->object);
   for (BinLink *link = mOverflow.nextInBin; link; link = link->nextInBin)
      consider(link->object);

   ActiveQuery query = {&found, mActiveQueries};
   mActiveQueries = &query;
   for (U32 i = 0; i < found.size(); i++)
      if (found[i])
         callback(found[i], key);
   mActiveQueries = query.outer;
}

namespace
{
   struct CollisionFindKey
   {
      CollisionContainer::FindCallback callback;
      void *user;
   };

   void callCollisionCallback(SceneObject *object, void *key)
   {
      CollisionFindKey *find = static_cast<CollisionFindKey *>(key);
      find->callback(object, find->user);
   }
}

void Container::findObjectsInBox(const Box3F &box, U32 mask, FindCallback callback, void *user)
{
   CollisionFindKey key = {callback, user};
   forEachObjectInBox(box, mask, callCollisionCallback, &key);
}

// Carries the world segment into the object's unscaled space, casts there, and keeps the result if
// it beats bestT. Hits compare across objects because t is a fraction of the segment, which the
// transform and scaling leave unchanged.
void Container::testRayObject(SceneObject *object, const Point3F &start, const Point3F &end, RayHit &best,
                              F32 &bestT, bool visual)
{
   const Point3F &scale = object->getScale();
   // A flattened object has no space to carry the ray into.
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return;
   Point3F objectStart, objectEnd;
   object->getWorldTransform().transformPointTo(start, objectStart);
   object->getWorldTransform().transformPointTo(end, objectEnd);
   objectStart.set(objectStart.x / scale.x, objectStart.y / scale.y, objectStart.z / scale.z);
   objectEnd.set(objectEnd.x / scale.x, objectEnd.y / scale.y, objectEnd.z / scale.z);

   RayHit hit;
   bool hits = visual ? object->castRayVisual(objectStart, objectEnd, &hit)
                      : object->castRay(objectStart, objectEnd, &hit);
   if (hits && hit.t < bestT)
   {
      best = hit;
      best.point = start.plus(end.minus(start).times(hit.t));
      bestT = hit.t;
   }
}

// Tests one bin's objects. Objects are stamped before the filter, so one that is rejected is not
// examined again in the next bin. globalCounts lets an object with global bounds skip the segment
// against box test.
void Container::walkRayBin(U32 bin, U32 stamp, U32 mask, bool globalCounts, const Point3F &start,
                           const Point3F &end, RayHit &best, F32 &bestT)
{
   for (BinLink *link = mBins[bin].nextInBin; link; link = link->nextInBin)
   {
      SceneObject *object = link->object;
      if (object->mContainerSeqKey == stamp)
         continue;
      object->mContainerSeqKey = stamp;
      if (!passes(object, mask))
         continue;
      if ((globalCounts && object->isGlobalBounds()) || object->getWorldBox().intersectsSegment(start, end))
         testRayObject(object, start, end, best, bestT, false);
   }
}

bool Container::castRay(const Point3F &start, const Point3F &end, U32 mask, RayHit *hit)
{
   PROFILE_SCOPE(ContainerCastRay);

   if (!hit || !isFinite(start) || !isFinite(end))
      return false;
   U32 stamp = ++sQueryStamp;
   // Fractions run from 0 to 1, so 2 means nothing hit yet.
   F32 bestT = 2.0f;
   RayHit best;

   for (BinLink *link = mOverflow.nextInBin; link; link = link->nextInBin)
   {
      SceneObject *object = link->object;
      if (object->mContainerSeqKey == stamp)
         continue;
      object->mContainerSeqKey = stamp;
      if (passes(object, mask))
         testRayObject(object, start, end, best, bestT, false);
   }

   const Point3F &low = start.x <= end.x ? start : end;
   const Point3F &high = start.x <= end.x ? end : start;
   U32 minX, maxX, minY, maxY;
   binRange(low.x, high.x, minX, maxX);
   binRange(std::fmin(low.y, high.y), std::fmax(low.y, high.y), minY, maxY);
   F32 dx = high.x - low.x;
   F32 dy = high.y - low.y;

   // One column of bins. A ray with dx 0 always lands here, so the division by dx further down is
   // never reached with 0.
   if (std::fabs(dx) < GridPeriod && minX == maxX)
   {
      for (U32 y = minY; y <= maxY; y++)
         walkRayBin(binIndex(minX, y), stamp, mask, true, start, end, best, bestT);
   }
   else if (std::fabs(dy) < GridPeriod && minY == maxY)
   {
      for (U32 x = minX; x <= maxX; x++)
         walkRayBin(binIndex(x, minY), stamp, mask, true, start, end, best, bestT);
   }
   else if (std::fabs(dx) >= GridPeriod || std::fabs(dy) >= GridPeriod)
   {
      // The ray's footprint covers the grid's period: every bin once.
      for (U32 bin = 0; bin < BinCount; bin++)
         walkRayBin(bin, stamp, mask, false, start, end, best, bestT);
   }
   else if (dx > 0.0f)
   {
      // One slab (the ray is shorter than the period in x): column by
      // column, the y bins the ray crosses within each column.
      F32 slope = dy / dx;
      // From (10, 10) to (200, 100) the slope is about 0.47. Column 0 spans x 10 to 64 and y 10 to
      // 35.6, bin 0; column 1 reaches y 65.9, bins 0 and 1; column 2 reaches 96.2 and column 3 is
      // cut at x 200, both bin 1. Five bins are walked in place of the eight in the rectangle.
      auto yAt = [&](F32 x) { return low.y + (x - low.x) * slope; };
      F32 left = low.x;
      F32 right = low.x < 0.0f ? low.x - std::fmod(low.x, BinSize) : low.x + BinSize - std::fmod(low.x, BinSize);
      for (U32 x = minX; x <= maxX; x++)
      {
         if (right > high.x)
            right = high.x;
         F32 y0 = yAt(left);
         F32 y1 = yAt(right);
         U32 columnMinY, columnMaxY;
         binRange(std::fmin(y0, y1), std::fmax(y0, y1), columnMinY, columnMaxY);
         for (U32 y = columnMinY; y <= columnMaxY; y++)
            walkRayBin(binIndex(x, y), stamp, mask, false, start, end, best, bestT);
         left = right;
         right = left + BinSize;
      }
   }

   if (bestT >= 2.0f)
      return false;
   *hit = best;
   SceneObject *object = static_cast<SceneObject *>(best.object);
   if (object)
   {
      // The winning normal is still in object space; the object's transform and scale carry it to
      // the world. The plane's distance is 0 because only the resulting normal is used.
      Plane3F plane(best.normal.x, best.normal.y, best.normal.z, 0.0f), world;
      mathTransformPlane(object->getTransform(), object->getScale(), plane, world);
      hit->normal = world.getNormal();
   }
   return true;
}

// link->next is read after the callback; a removed object's link points at itself, so the walk
// would never reach mEnd.
void Container::forEachObject(ObjectCallback callback, void *key)
{
   for (Link *link = mStart.next; link != &mEnd; link = link->next)
      callback(static_cast<SceneObject *>(link), key);
}

// Walks the whole object list and not the bins; no stamp is needed, as each object is in the list
// once.
bool Container::castRayVisual(const Point3F &start, const Point3F &end, U32 mask, RayHit *hit)
{
   if (!hit || !isFinite(start) || !isFinite(end))
      return false;
   F32 bestT = 2.0f;
   RayHit best;
   for (Link *link = mStart.next; link != &mEnd; link = link->next)
   {
      SceneObject *object = static_cast<SceneObject *>(link);
      if (passes(object, mask))
         testRayObject(object, start, end, best, bestT, true);
   }
   if (bestT >= 2.0f)
      return false;
   *hit = best;
   return true;
}

namespace
{
   void collectPolysOf(SceneObject *object, void *key)
   {
      Container::GatherPolysKey *gather = static_cast<Container::GatherPolysKey *>(key);
      object->collectPolys(gather->polyList, gather->box, gather->sphere);
   }
}

// callback receives &gather and finds the caller's key in its key field. The result reports on the
// list, so polys it held beforehand count as well.
bool Container::gatherPolys(const Box3F &box, U32 mask, AbstractPolyList *list, ObjectCallback callback, void *key)
{
   if (!list)
      return false;
   GatherPolysKey gather;
   gather.polyList = list;
   gather.box = box;
   gather.sphere.center = box.getCenter();
   gather.sphere.radius = box.max.minus(box.min).length() * 0.5f;
   gather.key = key;
   forEachObjectInBox(box, mask, callback ? callback : collectPolysOf, &gather);
   return !list->isEmpty();
}

//----------------------------------------------------------------------------
// Radius search.

namespace
{
   void collectInto(SceneObject *object, void *key)
   {
      static_cast<Vector<SceneObject *> *>(key)->pushBack(object);
   }

   F32 distanceSquaredToBox(const Point3F &p, const Box3F &box)
   {
      F32 sum = 0.0f;
      const F32 point[3] = {p.x, p.y, p.z};
      const F32 lo[3] = {box.min.x, box.min.y, box.min.z};
      const F32 hi[3] = {box.max.x, box.max.y, box.max.z};
      for (S32 i = 0; i < 3; i++)
      {
         if (point[i] < lo[i])
            sum += (point[i] - lo[i]) * (point[i] - lo[i]);
         else if (point[i] > hi[i])
            sum += (point[i] - hi[i]) * (point[i] - hi[i]);
      }
      return sum;
   }

   // The comparator takes no extra argument, so startRadiusSearch leaves the center here just
   // before sorting.
   Point3F sSortCenter;

   // The sort hands over pointers to elements that are themselves pointers, hence the double
   // indirection. A ref that no longer resolves counts as distance 0.
   S32 compareByCenterDistance(const void *a, const void *b)
   {
      SceneObject *first = (*static_cast<SimObjectRef<SceneObject> *const *>(a))->get();
      SceneObject *second = (*static_cast<SimObjectRef<SceneObject> *const *>(b))->get();
      F32 da = first ? first->getWorldBox().getCenter().minus(sSortCenter).length() : 0.0f;
      F32 db = second ? second->getWorldBox().getCenter().minus(sSortCenter).length() : 0.0f;
      return da < db ? -1 : da > db ? 1 : 0;
   }
}

void Container::clearSearch()
{
   for (SimObjectRef<SceneObject> *ref : mSearchList)
      delete ref;
   mSearchList.clear();
   mSearchCursor = -1;
}

// Narrows a box query to the sphere, then orders by distance to each box's center. With radius 10
// around the origin, an object whose nearest point is (9, 9, 0) passes the box but has 162 against
// 100 and is dropped. The comparison is strict, so radius 0 leaves only objects with global
// bounds.
void Container::startRadiusSearch(const Point3F &center, F32 radius, U32 mask)
{
   clearSearch();
   mSearchCenter = center;
   Box3F box(center.minus(Point3F(radius, radius, radius)), center.plus(Point3F(radius, radius, radius)));
   Vector<SceneObject *> found;
   forEachObjectInBox(box, mask, collectInto, &found);
   F32 radiusSquared = radius * radius;
   for (SceneObject *object : found)
   {
      if (distanceSquaredToBox(center, object->getWorldBox()) < radiusSquared || object->isGlobalBounds())
         mSearchList.pushBack(new SimObjectRef<SceneObject>(object));
   }
   if (!mSearchList.empty())
   {
      sSortCenter = center;
      sortArray(mSearchList.address(), mSearchList.size(), sizeof(SimObjectRef<SceneObject> *),
                compareByCenterDistance);
   }
}

// Steps before reading, so the first call moves the cursor from -1 to 0. Past the end it stays at
// the list's size and each further call returns 0.
U32 Container::nextSearchResult()
{
   S32 count = S32(mSearchList.size());
   if (mSearchCursor >= count)
      return 0;
   mSearchCursor++;
   while (mSearchCursor < count && !mSearchList[U32(mSearchCursor)]->get())
      mSearchCursor++;
   if (mSearchCursor >= count)
      return 0;
   return mSearchList[U32(mSearchCursor)]->get()->getId();
}

// Uses the object's present box, so the value can differ from the distance it was sorted by.
F32 Container::currentSearchDistance()
{
   if (mSearchCursor < 0 || mSearchCursor >= S32(mSearchList.size()))
      return 0.0f;
   SceneObject *object = mSearchList[U32(mSearchCursor)]->get();
   if (!object)
      return 0.0f;
   return object->getWorldBox().getCenter().minus(mSearchCenter).length();
}

// Subtracts the box's shortest full side from the center distance: a 2 x 4 x 6 box centered 10
// away gives 8. The result does not fall below 0.
F32 Container::currentSearchRadiusDistance()
{
   if (mSearchCursor < 0 || mSearchCursor >= S32(mSearchList.size()))
      return 0.0f;
   SceneObject *object = mSearchList[U32(mSearchCursor)]->get();
   if (!object)
      return 0.0f;
   const Box3F &box = object->getWorldBox();
   Point3F extent = box.max.minus(box.min);
   F32 smallest = std::fmin(extent.x, std::fmin(extent.y, extent.z));
   F32 distance = box.getCenter().minus(mSearchCenter).length() - smallest;
   return distance < 0.0f ? 0.0f : distance;
}
