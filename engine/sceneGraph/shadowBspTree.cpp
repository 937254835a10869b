/*
 * Builds a BSP tree of the volumes that polygons shadow along a directional light, and measures
 * how much of a polygon stays lit. addShadowVolume makes a chain of plane nodes linked through
 * front; being in front of every plane means being inside. pushPoly sends a polygon down the tree,
 * cutting it at planes: parts inside a volume are recorded as shadowed, and parts reaching an
 * empty slot hang a copy of the polygon's own volume there, so that volume has to be added
 * beforehand. getLitArea tests against one given volume instead. Both consume the polygon they are
 * given and share the mWork stack.
 */
#include "sceneGraph/shadowBspTree.h"
#include "math/mathFinite.h"

#include "console/console.h"
#include "lightingSystem/qnLightRecord.h"
#include "math/mathRoutineTable.h"

#include <cmath>
#include <initializer_list>
#include <new>

ShadowBspTree::ShadowBspTree()
   : mNodePool(DataChunker::ChunkSize), mPolyPool(DataChunker::ChunkSize), mRoot(nullptr), mFreeNodes(nullptr),
     mFreePolys(nullptr), mFirstShadowingVolume(nullptr)
{
}

ShadowBspTree::~ShadowBspTree()
{
   for (SurfaceInfo *surface : mSurfaces)
      delete surface;
}

// The tree keeps ownership: the destructor deletes each surface, so the pointer must not outlive
// the tree or be deleted by the caller.
ShadowBspTree::SurfaceInfo *ShadowBspTree::allocSurface()
{
   SurfaceInfo *surface = new SurfaceInfo;
   mSurfaces.pushBack(surface);
   return surface;
}

// A recycled polygon still carries its old points and plane; the caller has to fill in both.
ShadowBspTree::ShadowPoly *ShadowBspTree::allocPoly()
{
   ShadowPoly *poly = mFreePolys;
   if (poly)
      mFreePolys = poly->next;
   else
      poly = new (mPolyPool.alloc(sizeof(ShadowPoly))) ShadowPoly;
   poly->numPoints = 0;
   poly->lastNode = nullptr;
   poly->volumeIndex = -1;
   poly->next = nullptr;
   poly->surface = nullptr;
   return poly;
}

// The copy belongs to no list and has no lastNode, but it shares the source's surface and volume.
// Points beyond MaxPoints are dropped.
ShadowBspTree::ShadowPoly *ShadowBspTree::copyPoly(const ShadowPoly *source)
{
   ShadowPoly *poly = allocPoly();
   U32 count = source->numPoints <= (U32)MaxPoints ? source->numPoints : (U32)MaxPoints;
   poly->numPoints = count;
   for (U32 i = 0; i < count; i++)
      poly->points[i] = source->points[i];
   poly->plane = source->plane;
   poly->volumeIndex = source->volumeIndex;
   poly->surface = source->surface;
   return poly;
}

// Follows next to the end, so a single polygon must have its next cleared first or its followers
// are freed with it. A null list is fine.
void ShadowBspTree::freePolys(ShadowPoly *list)
{
   while (list)
   {
      ShadowPoly *next = list->next;
      list->next = mFreePolys;
      mFreePolys = list;
      list = next;
   }
}

// Free nodes are chained through front. Pool memory arrives raw, which is why each field is set
// here.
ShadowBspTree::ShadowNode *ShadowBspTree::allocNode()
{
   ShadowNode *node = mFreeNodes;
   if (node)
      mFreeNodes = node->front;
   else
      node = static_cast<ShadowNode *>(mNodePool.alloc(sizeof(ShadowNode)));
   node->front = nullptr;
   node->back = nullptr;
   node->planeIndex = 0;
   node->volumeIndex = 0;
   node->surface = nullptr;
   return node;
}

// Nodes hold the returned index and no pointer, because mPlanes may move its storage as it grows.
U32 ShadowBspTree::addPlane(const Plane3F &plane)
{
   mPlanes.pushBack(plane);
   return mPlanes.size() - 1;
}

// Only reports: on true the caller still owns the polygon and decides whether to free it.
bool ShadowBspTree::refuse(const ShadowPoly *poly, const char *operation) const
{
   if (poly->numPoints <= MaxPoints)
      return false;
   Con::printError("ShadowBspTree::%s - polygon of %u points refused (at most %d).", operation, poly->numPoints,
                   (int)MaxPoints);
   return true;
}

// Null for a polygon without a volume, which makes the copying loop in pushPoly do nothing.
ShadowBspTree::ShadowNode *ShadowBspTree::volumeOf(const ShadowPoly *poly) const
{
   if (poly->volumeIndex < 0 || (U32)poly->volumeIndex >= mVolumes.size())
      return nullptr;
   return mVolumes[poly->volumeIndex];
}

void ShadowBspTree::addShadowVolume(ShadowPoly *poly, const qnLightRecord &light)
{
   if (light.type != qnLightRecord::Directional || refuse(poly, "addShadowVolume"))
      return;
   if (!isFinite(light.direction) || light.direction.lengthSquared() == 0.0f)
      return;

   // Only the direction matters for the edge planes; the factor merely sets how far away their
   // third point lies.
   const Point3F offset = light.direction.times(10.0f);
   const U32 volumeIndex = mVolumes.size();
   ShadowNode *first = nullptr;
   ShadowNode *previous = nullptr;
   auto append = [&](const Plane3F &plane) {
      ShadowNode *node = allocNode();
      node->planeIndex = addPlane(plane);
      node->volumeIndex = volumeIndex;
      if (previous)
         previous->front = node;
      else
         first = node;
      previous = node;
   };

   // Each edge is swept along the light into one plane. A square gives four of these plus its own
   // plane, five nodes in all; edges that are skipped shorten the chain.
   for (U32 i = 0; i < poly->numPoints; i++)
   {
      const Point3F &a = poly->points[i];
      const Point3F &b = poly->points[(i + 1) % poly->numPoints];
      if (a.equals(b))
         continue;
      // An edge along the light spans no plane.
      if (mathCross(b.minus(a), offset).lengthSquared() == 0.0f)
         continue;
      Plane3F plane;
      plane.setFromPoints(a, b, b.plus(offset));
      append(plane);
   }
   // The polygon's own plane closes the chain, so first is never null even if every edge was
   // skipped.
   append(poly->plane);

   mVolumes.pushBack(first);
   poly->volumeIndex = (S32)volumeIndex;
}

// Points on the plane don't count towards either side, so a polygon touching it with one edge is
// still Front or Back. Without points the result is On.
ShadowBspTree::Side ShadowBspTree::classify(const ShadowPoly *poly, const Plane3F &plane) const
{
   bool front = false;
   bool back = false;
   for (U32 i = 0; i < poly->numPoints; i++)
   {
      S32 side = plane.sideOfPoint(poly->points[i]);
      front |= side > 0;
      back |= side < 0;
   }
   if (front && back)
      return Spanning;
   if (front)
      return Front;
   if (back)
      return Back;
   return On;
}

// Never answers On, so a polygon that could not be split still gets a definite side. It needs at
// least one point for the division.
ShadowBspTree::Side ShadowBspTree::sideOfCentre(const ShadowPoly *poly, const Plane3F &plane) const
{
   Point3F centre;
   for (U32 i = 0; i < poly->numPoints; i++)
      centre.addInPlace(poly->points[i]);
   centre.scaleInPlace(1.0f / (F32)poly->numPoints);
   return plane.distanceTo(centre) >= 0.0f ? Front : Back;
}

// On success poly is freed and replaced by the two parts; on failure it is untouched and front and
// back are not set.
bool ShadowBspTree::split(ShadowPoly *poly, const Plane3F &plane, ShadowPoly *&front, ShadowPoly *&back)
{
   // Count the parts first: a part past MaxPoints would overrun its points.
   U32 frontCount = 0;
   U32 backCount = 0;
   for (U32 i = 0; i < poly->numPoints; i++)
   {
      S32 side = plane.sideOfPoint(poly->points[i]);
      S32 nextSide = plane.sideOfPoint(poly->points[(i + 1) % poly->numPoints]);
      frontCount += side >= 0;
      backCount += side <= 0;
      // Negative only for strictly opposite sides. An end on the plane already goes to both parts
      // and needs no crossing. A triangle with one corner in front gives parts of 3 and 4 points.
      if (side * nextSide < 0)
      {
         frontCount++;
         backCount++;
      }
   }
   if (frontCount > MaxPoints || backCount > MaxPoints)
   {
      static bool warned = false;
      if (!warned)
      {
         warned = true;
         Con::printWarning("ShadowBspTree - a polygon too large to split goes whole to the side of its centre.");
      }
      return false;
   }

   front = allocPoly();
   back = allocPoly();
   for (ShadowPoly *part : {front, back})
   {
      part->plane = poly->plane;
      part->lastNode = poly->lastNode;
      part->volumeIndex = poly->volumeIndex;
      part->surface = poly->surface;
   }
   // Repeats the tests of the counting loop exactly, so the parts can't grow beyond the sizes
   // checked there.
   for (U32 i = 0; i < poly->numPoints; i++)
   {
      const Point3F &a = poly->points[i];
      const Point3F &b = poly->points[(i + 1) % poly->numPoints];
      S32 side = plane.sideOfPoint(a);
      S32 nextSide = plane.sideOfPoint(b);
      if (side >= 0)
         front->points[front->numPoints++] = a;
      if (side <= 0)
         back->points[back->numPoints++] = a;
      if (side * nextSide < 0)
      {
         F32 t = plane.intersectSegment(a, b);
         Point3F cross = a.plus(b.minus(a).times(t));
         front->points[front->numPoints++] = cross;
         back->points[back->numPoints++] = cross;
      }
   }
   poly->next = nullptr;
   freePolys(poly);
   return true;
}

// Does nothing for polygons without a surface. The search keeps each volume listed once, even when
// several parts of a polygon end in it.
void ShadowBspTree::recordShadow(ShadowPoly *poly, const ShadowNode *node)
{
   if (!poly->surface)
      return;
   if (!mFirstShadowingVolume)
      mFirstShadowingVolume = volumeOf(poly);
   Vector<U32> &list = poly->surface->shadowVolumes;
   for (U32 index : list)
      if (index == node->volumeIndex)
         return;
   list.pushBack(node->volumeIndex);
}

void ShadowBspTree::pushPoly(ShadowNode **startSlot, ShadowPoly *start)
{
   if (refuse(start, "pushPoly"))
   {
      start->next = nullptr;
      freePolys(start);
      return;
   }

   mWork.clear();
   // The entry holds the address of the link and not the node, so that an empty slot can be filled
   // when the polygon arrives there.
   mWork.pushBack({startSlot, nullptr, start});
   while (mWork.size())
   {
      Work work = mWork.last();
      mWork.popBack();
      ShadowPoly *poly = work.poly;
      poly->next = nullptr;
      ShadowNode *node = *work.slot;

      if (!node)
      {
         // Lit: hang a copy of the polygon's volume here.
         ShadowNode **slot = work.slot;
         // Each lit part needs nodes of its own, since different subtrees will grow from their
         // back links; the chain in mVolumes is left as it was. Two lit parts of a square add ten
         // nodes, sharing the five planes.
         for (ShadowNode *chain = volumeOf(poly); chain; chain = chain->front)
         {
            ShadowNode *copy = allocNode();
            copy->planeIndex = chain->planeIndex;
            copy->volumeIndex = chain->volumeIndex;
            *slot = copy;
            slot = &copy->front;
         }
         if (poly->surface && !mFirstShadowingVolume)
            mFirstShadowingVolume = volumeOf(poly);
         freePolys(poly);
         continue;
      }

      // The reference holds through this step because copied nodes reuse existing plane indices
      // and the walk adds nothing to mPlanes.
      const Plane3F &plane = mPlanes[node->planeIndex];
      Side side = classify(poly, plane);
      ShadowPoly *frontPart = nullptr;
      ShadowPoly *backPart = nullptr;
      if (side == Spanning)
      {
         if (!split(poly, plane, frontPart, backPart))
            side = sideOfCentre(poly, plane);
      }
      // After a successful split side is still Spanning, so both parts are kept. A polygon lying
      // in the plane goes to the front here, whereas getLitArea sends it to the back.
      if (side == Front || side == On)
         frontPart = poly;
      else if (side == Back)
         backPart = poly;

      // The back part is pushed first so the front part is handled first.
      if (backPart)
      {
         // Tested before the part is pushed, because handling it may fill the slot. The slots
         // noted are those that were empty when a part with a surface was sent to them.
         if (backPart->surface && !node->back)
         {
            if (!mFirstShadowingVolume)
               mFirstShadowingVolume = volumeOf(backPart);
            mReceivingSlots.pushBack(&node->back);
         }
         // A node without front is the last of its chain, so this part was in front of the
         // volume's other planes and fell behind the final one.
         if (!node->front)
            backPart->lastNode = node;
         mWork.pushBack({&node->back, nullptr, backPart});
      }
      if (frontPart)
      {
         if (node->front)
            mWork.pushBack({&node->front, nullptr, frontPart});
         else
         {
            // Inside this node's volume: in shadow.
            recordShadow(frontPart, node);
            freePolys(frontPart);
         }
      }
   }
}

// The summed cross products give twice the area along the normal. A square with corners (0,0),
// (2,0), (2,2), (0,2) sums to 8, hence area 4. The plane's normal must have unit length; fabs
// makes the winding direction irrelevant.
F32 ShadowBspTree::getPolyArea(const ShadowPoly *list) const
{
   F32 total = 0.0f;
   for (const ShadowPoly *poly = list; poly; poly = poly->next)
   {
      if (refuse(poly, "getPolyArea"))
         continue;
      Point3F sum;
      for (U32 i = 0; i < poly->numPoints; i++)
         sum.addInPlace(mathCross(poly->points[i], poly->points[(i + 1) % poly->numPoints]));
      total += std::fabs(mathDot(sum, poly->plane.getNormal())) * 0.5f;
   }
   return total;
}

// Clears next first, so that just this polygon is measured and freed, whatever list it came from.
F32 ShadowBspTree::getLitArea(ShadowNode *volume, ShadowPoly *start)
{
   start->next = nullptr;
   if (refuse(start, "getLitArea"))
   {
      freePolys(start);
      return 0.0f;
   }
   if (!volume)
   {
      F32 area = getPolyArea(start);
      freePolys(start);
      return area;
   }

   ShadowPoly *outside = nullptr;
   mWork.clear();
   mWork.pushBack({nullptr, volume, start});
   while (mWork.size())
   {
      Work work = mWork.last();
      mWork.popBack();
      ShadowPoly *poly = work.poly;
      poly->next = nullptr;
      ShadowNode *node = work.node;
      const Plane3F &plane = mPlanes[node->planeIndex];

      Side side = classify(poly, plane);
      ShadowPoly *frontPart = nullptr;
      ShadowPoly *backPart = nullptr;
      if (side == Spanning && !split(poly, plane, frontPart, backPart))
         side = sideOfCentre(poly, plane);
      // Lying in a plane of the volume counts as outside, so such a polygon stays lit unless a
      // node further back encloses it.
      if (side == Front)
         frontPart = poly;
      else if (side == Back || side == On)
         backPart = poly;

      if (frontPart)
      {
         if (node->front)
            mWork.pushBack({nullptr, node->front, frontPart});
         else
            freePolys(frontPart); // inside the volume
      }
      // Being behind one plane is enough to be outside a plain chain, so the part skips the
      // remaining planes; it goes on only where a back link exists.
      if (backPart)
      {
         if (node->back)
            mWork.pushBack({nullptr, node->back, backPart});
         else
         {
            backPart->next = outside;
            outside = backPart;
         }
      }
   }

   // The parts come from cuts of one polygon and don't overlap, so their areas simply add up.
   // Nothing outside gives 0.
   F32 area = getPolyArea(outside);
   freePolys(outside);
   return area;
}
