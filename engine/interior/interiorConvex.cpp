// Hull pieces: support points, features and polygon lists, read from the
// hull's strings.
//
// Feature string of a hull point (bytes):
//   P, then P hull point positions
//   E, then E pairs of positions within the P points (edges)
//   F, then per face: vertex count V, plane position, V positions within
//      the P points (a fan from the first)
// Poly string of a hull (bytes; words high byte first):
//   N planes, then N plane mask bytes
//   U16 point count, then one mask byte per point
//   polygon count, then per polygon: vertex count C, mask, plane position,
//      C U16 point positions
#include "interior/interiorConvex.h"

#include "collision/abstractPolyList.h"
#include "collision/collisionObject.h"
#include "collision/convexFeatureSet.h"
#include "console/console.h"
#include "interior/interior.h"
#include "math/mathPlane.h"
#include "math/mathRoutineTable.h"
#include "sim/sceneObject.h"

namespace
{
   // One hull and the lists its strings index.
   struct HullLists
   {
      // These are borrowed pointers into the Interior that hullLists was given, so the struct is
      // usable only while that interior and its lists stay unchanged.
      const Interior::ConvexHull *hull;
      const Vector<U8> *featureStrings;
      const Vector<U32> *points;
      // Runs parallel to points: the entry at pointStart + position is where that hull point's
      // feature string begins.
      const Vector<U32> *featureOffsets;
      const Vector<U16> *polyPlaneRefs;
      const Vector<U32> *polyPointRefs;
      const Vector<U8> *polyStrings;
      const Vector<Interior::InteriorVertex> *vertices;
   };

   // Picks the main or vehicle set by the sign of hullIndex, so that the walking code below is the
   // same for both. Returns false with out untouched for a null interior or an index past the set.
   bool hullLists(const Interior *interior, S32 hullIndex, HullLists &out)
   {
      if (!interior)
         return false;
      const bool vehicle = hullIndex < 0;
      const Vector<Interior::ConvexHull> &hulls = vehicle ? interior->vehicleConvexHulls : interior->convexHulls;
      // The complement undoes the vehicle encoding: -1 is vehicle hull 0 and -3 is vehicle hull 2.
      // Plain negation could not tell vehicle hull 0 from main hull 0.
      const U32 index = vehicle ? U32(~hullIndex) : U32(hullIndex);
      if (index >= hulls.size())
         return false;
      out.hull = &hulls[index];
      out.featureStrings = vehicle ? &interior->vehicleHullFeatureStrings : &interior->hullFeatureStrings;
      out.points = vehicle ? &interior->vehicleHullPoints : &interior->hullPoints;
      out.featureOffsets = vehicle ? &interior->vehicleHullFeatureOffsets : &interior->hullFeatureOffsets;
      out.polyPlaneRefs = vehicle ? &interior->vehiclePolyPlaneRefs : &interior->polyPlaneRefs;
      out.polyPointRefs = vehicle ? &interior->vehiclePolyPointRefs : &interior->polyPointRefs;
      out.polyStrings = vehicle ? &interior->vehiclePolyStrings : &interior->polyStrings;
      out.vertices = vehicle ? &interior->vehicleVertices : &interior->vertices;
      return true;
   }

   // Bytes of a string inside its list; a read past the end clears ok.
   struct StringReader
   {
      const Vector<U8> &bytes;
      U32 position;
      // Once cleared this stays false and later reads give 0, so a caller may read a whole group
      // of bytes and test ok once before using them.
      bool ok;

      StringReader(const Vector<U8> &list, U32 start) : bytes(list), position(start), ok(start <= list.size()) {}
      U8 byte()
      {
         if (!ok || position >= bytes.size())
         {
            ok = false;
            return 0;
         }
         return bytes[position++];
      }
      U16 word()
      {
         // The high byte is read in its own statement because the order of two byte() calls within
         // one expression is not fixed. Bytes 0x01, 0x2C give 300.
         const U16 high = byte();
         return U16((high << 8) | byte());
      }
   };

   // The vertex a hull point position names, false past the hull or lists.
   bool hullPoint(const HullLists &lists, U32 position, Point3F &point)
   {
      // A position counts from the hull's own pointStart, so it is tested against the hull's count
      // as well as the list; otherwise it could name a neighbouring hull's point.
      if (position >= lists.hull->pointCount || lists.hull->pointStart + position >= lists.points->size())
         return false;
      const U32 vertex = (*lists.points)[lists.hull->pointStart + position];
      if (vertex >= lists.vertices->size())
         return false;
      point = (*lists.vertices)[vertex].point;
      return true;
   }
}

// With a null interior the support, feature and polygon queries find no hull and return early,
// until the creator fills in interior, hullIndex and box.
InteriorConvex::InteriorConvex() : interior(nullptr), hullIndex(0), box(0, 0, 0, 0, 0, 0)
{
   // collectInteriorConvexes tests this tag before it casts a Convex down to InteriorConvex.
   kind = InteriorConvexKind;
}

Box3F InteriorConvex::getBoxInTransform(const MatrixF &matrix, const Point3F &scale)
{
   // The scale goes on first, along the hull's own axes, and the matrix after it; the box of a
   // rotated hull would be wrong the other way round.
   Box3F result(box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z, box.max.x * scale.x,
                box.max.y * scale.y, box.max.z * scale.z);
   mathMatrixTransformBox(matrix, result.min, result.max);
   return result;
}

S32 InteriorConvex::supportPosition(const VectorF &direction) const
{
   HullLists lists;
   if (!hullLists(interior, hullIndex, lists))
      return -1;
   const Interior::ConvexHull &hull = *lists.hull;
   const U32 count = hull.pointCount;
   // The start is tested first so that the subtraction cannot wrap below zero. With 10 list
   // entries, a start of 8 and a count of 3, 3 > 2 rejects the hull.
   if (count == 0 || lists.vertices->empty() || hull.pointStart > lists.points->size() ||
       count > lists.points->size() - hull.pointStart)
      return -1;
   // One dot product per hull point, in hull order, so an index into dots is also a hull position.
   Vector<F32> dots;
   dots.resize(count);
   // The point lists hold vertex indices the reader checked.
   mathDotBatchIndexed(direction, &(*lists.vertices)[0].point, count, S32(sizeof(Interior::InteriorVertex)),
                       reinterpret_cast<const S32 *>(&(*lists.points)[hull.pointStart]), dots.address());
   U32 best = 0;
   // The strict comparison keeps the earliest of equal points: dots of 2, 5, 5 give position 1.
   for (U32 i = 1; i < count; i++)
      if (dots[i] > dots[best])
         best = i;
   return S32(best);
}

Point3F InteriorConvex::getSupportPoint(const VectorF &direction)
{
   HullLists lists;
   Point3F point(0, 0, 0);
   // Both direction and the returned point are in the interior's unscaled space. When there is no
   // support position the result stays at the origin.
   const S32 position = supportPosition(direction);
   if (position >= 0 && hullLists(interior, hullIndex, lists))
      hullPoint(lists, U32(position), point);
   return point;
}

void InteriorConvex::getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set)
{
   // Set ahead of the early returns, so the set names its object even when no features follow.
   set->material = 0;
   set->object = object;
   HullLists lists;
   const S32 position = supportPosition(direction);
   if (position < 0 || !hullLists(interior, hullIndex, lists))
      return;
   // The support point chooses the feature string, so the set receives only the features stored
   // for that one point, not the whole hull.
   const U32 pointEntry = lists.hull->pointStart + U32(position);
   if (pointEntry >= lists.featureOffsets->size())
      return;
   StringReader string(*lists.featureStrings, (*lists.featureOffsets)[pointEntry]);
   // Reports and returns nothing, which lets callers write "return fail(...)". Whatever was
   // appended before the failure stays in the set.
   auto fail = [&](const char *what) {
      Con::printError("InteriorConvex: the feature string of %s hull %u %s.", hullIndex < 0 ? "vehicle" : "main",
                      hullIndex < 0 ? U32(~hullIndex) : U32(hullIndex), what);
   };

   // The set may already hold vertices, while the string counts from its own first point. With a
   // base of 4, the edge 0, 2 is stored as 4, 6.
   const U32 base = set->vertices.size();
   const U32 pointCount = string.byte();
   for (U32 k = 0; k < pointCount; k++)
   {
      // This byte is a position within the hull; the edge and face bytes further on are positions
      // within the pointCount points gathered here.
      const U32 hullPosition = string.byte();
      Point3F point;
      if (!string.ok)
         return fail("runs past its list");
      if (!hullPoint(lists, hullPosition, point))
         return fail("names a point past its hull's");
      matrix.transformPoint(point);
      set->vertices.pushBack(point);
   }
   const U32 edgeCount = string.byte();
   for (U32 e = 0; e < edgeCount; e++)
   {
      // Each declarator is finished before the next begins, so a takes the first byte and b the
      // second.
      const U32 a = string.byte(), b = string.byte();
      if (!string.ok)
         return fail("runs past its list");
      if (a >= pointCount || b >= pointCount)
         return fail("names a point past its hull's");
      set->edges.pushBack({{base + a, base + b}});
   }
   const U32 faceCount = string.byte();
   for (U32 f = 0; f < faceCount; f++)
   {
      const U32 vertexCount = string.byte();
      // The byte has to be consumed even though it is unused, or the corner positions would be
      // read one byte off.
      string.byte(); // the plane position; the normal comes from the points
      // The count comes from one byte, so at most 255 entries are filled.
      U32 corners[256];
      for (U32 v = 0; v < vertexCount; v++)
         corners[v] = string.byte();
      if (!string.ok)
         return fail("runs past its list");
      for (U32 v = 0; v < vertexCount; v++)
         if (corners[v] >= pointCount)
            return fail("names a point past its hull's");
      // A fan from the first corner; each triangle's normal from its
      // transformed corners, for main and vehicle hulls alike.
      for (U32 v = 2; v < vertexCount; v++)
      {
         // Five corners give the triangles 0 1 2, 0 2 3 and 0 3 4; fewer than three give none. The
         // fan covers the face properly only if its corners are in order around a convex outline.
         FeatureFace face;
         face.vertex[0] = base + corners[0];
         face.vertex[1] = base + corners[v - 1];
         face.vertex[2] = base + corners[v];
         Plane3F plane;
         plane.setFromPoints(set->vertices[face.vertex[0]], set->vertices[face.vertex[1]],
                             set->vertices[face.vertex[2]]);
         face.normal = plane.getNormal();
         set->faces.pushBack(face);
      }
   }
}

void InteriorConvex::getPolyList(AbstractPolyList *list)
{
   if (object)
   {
      // The transform is set before any plane or point is added, since those are passed on in the
      // interior's own space. Without an object the list keeps the transform it had.
      list->setTransform(&object->getTransform(), object->getScale());
      list->currentObject = object;
   }
   HullLists lists;
   if (!hullLists(interior, hullIndex, lists))
      return;
   const Interior::ConvexHull &hull = *lists.hull;
   auto fail = [&](const char *what) {
      Con::printError("InteriorConvex: the poly string of %s hull %u %s.", hullIndex < 0 ? "vehicle" : "main",
                      hullIndex < 0 ? U32(~hullIndex) : U32(hullIndex), what);
   };
   StringReader string(*lists.polyStrings, hull.polyStringStart);

   // Planes, and the mask of those the list takes.
   const U32 planeCount = string.byte();
   if (!string.ok)
      return fail("runs past its list");
   if (planeCount == 0)
      return;
   // Indexed by a one-byte count, so 256 entries are enough. The masks are stored together ahead
   // of the point data, hence they are kept until the planes are tested.
   U8 masks[256];
   for (U32 i = 0; i < planeCount; i++)
      masks[i] = string.byte();
   if (!string.ok)
      return fail("runs past its list");
   if (hull.polyPlaneStart > lists.polyPlaneRefs->size() ||
       planeCount > lists.polyPlaneRefs->size() - hull.polyPlaneStart)
      return fail("names a plane past its list");
   // Union of the mask bits of the accepted planes; a point or polygon is taken if it shares a bit
   // with it. If planes with masks 1 and 4 are accepted, active is 5: a polygon with mask 2 is
   // skipped, one with mask 6 is kept.
   U32 active = 0;
   U32 basePlane = 0;
   for (U32 i = 0; i < planeCount; i++)
   {
      const U16 planeRef = (*lists.polyPlaneRefs)[hull.polyPlaneStart + i];
      // The reference carries bits besides the index, so they are masked off for the range test,
      // while resolvePlane gets the full value.
      if ((planeRef & Interior::PlaneIndexMask) >= interior->planes.size())
         return fail("names a plane past its list");
      // Planes are added whether or not the list accepts them, because polygons later reach theirs
      // as basePlane plus a position. This relies on addPlane giving consecutive indices.
      const U32 index = list->addPlane(interior->resolvePlane(planeRef));
      if (i == 0)
         basePlane = index;
      if (list->acceptsPlaneIndex(index))
         active |= masks[i];
   }

   // Points in an active plane.
   const U32 pointCount = string.word();
   Vector<U8> pointMasks;
   pointMasks.resize(pointCount);
   for (U32 q = 0; q < pointCount; q++)
      pointMasks[q] = string.byte();
   if (!string.ok)
      return fail("runs past its list");
   if (hull.polyPointStart > lists.polyPointRefs->size() ||
       pointCount > lists.polyPointRefs->size() - hull.polyPointStart)
      return fail("names a point past its list");
   const U32 NotAdded = 0xFFFFFFFFu;
   // Maps a hull point position to its index in the poly list, so a corner shared by several
   // polygons is added once.
   Vector<U32> listIndex;
   listIndex.resize(pointCount);
   auto addPoint = [&](U32 q) -> bool {
      if (listIndex[q] != NotAdded)
         return true;
      const U32 vertex = (*lists.polyPointRefs)[hull.polyPointStart + q];
      if (vertex >= lists.vertices->size())
         return false;
      listIndex[q] = list->addPoint((*lists.vertices)[vertex].point);
      return true;
   };
   for (U32 q = 0; q < pointCount; q++)
   {
      // The marker must be written before addPoint looks at the entry. This loop marks the full
      // range, so the polygon loop can call addPoint for any position below pointCount.
      listIndex[q] = NotAdded;
      if ((pointMasks[q] & active) && !addPoint(q))
         return fail("names a vertex past its list");
   }

   // Polygons in an active plane.
   const U32 polygonCount = string.byte();
   for (U32 p = 0; p < polygonCount; p++)
   {
      const U32 vertexCount = string.byte();
      const U8 mask = string.byte();
      const U32 planePosition = string.byte();
      Vector<U16> corners;
      corners.resize(vertexCount);
      // The corners are read even for a polygon that will be skipped, since that is what moves the
      // reader to the next one.
      for (U32 c = 0; c < vertexCount; c++)
         corners[c] = string.word();
      if (!string.ok)
         return fail("runs past its list");
      if (!(mask & active))
         continue;
      if (planePosition >= planeCount)
         return fail("names a plane past its hull's");
      // The range test comes first because addPoint indexes listIndex without checking. Calling
      // addPoint here also picks up corners whose own mask missed the active planes. All tests
      // finish before beginPoly, so a failure never leaves a polygon open.
      for (U16 corner : corners)
         if (corner >= pointCount || !addPoint(corner))
            return fail("names a point past its hull's");
      list->beginPoly(0, (*lists.polyPlaneRefs)[hull.polyPlaneStart + planePosition]);
      for (U16 corner : corners)
         list->addPolyVertex(listIndex[corner]);
      list->setPolyPlaneByIndex(basePlane + planePosition);
      list->endPoly();
   }
}

//-----------------------------------------------------------------------------
// Collecting a level's hulls for a querying convex.

namespace
{
   // The scene's vehicle type bit ("$TypeMasks::VehicleObjectType").
   const U32 VehicleObjectType = 0x10000;
}

void collectInteriorConvexes(SceneObject *owner, Interior *interior, Convex *ring, const Box3F &box,
                             Convex *querying)
{
   // Done ahead of the early returns, so old pieces are cleared out even when the box misses the
   // level.
   ring->deleteUnreferenced();

   const Point3F &scale = owner->getScale();
   // The box is divided by each scale component below.
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return;
   Box3F local = box;
   // Undoes the placement in reverse: world transform first, then scale. With no rotation or
   // offset and a scale of 2, a world span of 4 to 6 becomes 2 to 3.
   mathMatrixTransformBox(owner->getWorldTransform(), local.min, local.max);
   local.min.set(local.min.x / scale.x, local.min.y / scale.y, local.min.z / scale.z);
   local.max.set(local.max.x / scale.x, local.max.y / scale.y, local.max.z / scale.z);
   if (!local.overlaps(owner->getObjBox()))
      return;

   // The cast gives null when the querying convex has no object or one that is not a SceneObject;
   // such a query takes the main hulls.
   const SceneObject *asker = dynamic_cast<SceneObject *>(querying->object);
   const bool vehicle =
      asker && (asker->getTypeMask() & VehicleObjectType) && !interior->vehicleConvexHulls.empty();
   Vector<U16> hulls;
   if (vehicle)
      interior->getIntersectingVehicleHulls(local, hulls);
   else
      interior->getIntersectingHulls(local, hulls);

   for (U16 found : hulls)
   {
      // Vehicle hull 4 becomes -5, so it can't match main hull 4 in the duplicate test below.
      const S32 index = vehicle ? ~S32(found) : S32(found);
      bool known = false;
      // The working list is circular with workingList as its head, so coming back to the head ends
      // the search.
      for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList && !known;
           link = link->workNext)
      {
         const Convex *other = link->convex;
         // The kind test has to stand before the static_cast, which is valid only for an
         // InteriorConvex.
         known = other->kind == InteriorConvexKind && other->object == owner &&
                 static_cast<const InteriorConvex *>(other)->hullIndex == index;
      }
      if (known)
         continue;
      const Interior::ConvexHull &hull = vehicle ? interior->vehicleConvexHulls[found] : interior->convexHulls[found];
      InteriorConvex *convex = new InteriorConvex;
      convex->object = owner;
      convex->interior = interior;
      convex->hullIndex = index;
      // Kept in the interior's unscaled space; getBoxInTransform applies scale and matrix on
      // request.
      convex->box = Box3F(hull.minX, hull.minY, hull.minZ, hull.maxX, hull.maxY, hull.maxZ);
      // The ring holds the piece for the owner, and the working link made next marks it as in use
      // by the querying convex.
      ring->addToRing(convex);
      querying->appendWorkingConvex(convex);
   }
}
