#include "interior/interiorInstance.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "interior/interior.h"
#include "interior/interiorConvex.h"
#include "math/mathRoutineTable.h"

#include <cmath>

InteriorInstance::InteriorInstance()
{
   mTypeMask = InteriorObjectType;
}

InteriorInstance::~InteriorInstance()
{
   for (Interior *interior : mDetailLevels)
      delete interior;
   for (Vector<ColorI> *colors : mVertexColors)
      delete colors;
}

void InteriorInstance::addDetailLevel(Interior *interior, Vector<ColorI> *vertexColors)
{
   if (mDetailLevels.empty() && interior)
   {
      setObjBox(interior->boundingBox);
      recomputeWorldBox();
   }
   mDetailLevels.pushBack(interior);
   mVertexColors.pushBack(vertexColors);
}

Interior *InteriorInstance::getDetailLevel(U32 level) const
{
   return level < mDetailLevels.size() ? mDetailLevels[level] : nullptr;
}

const Vector<ColorI> *InteriorInstance::getDetailVertexColors(U32 level) const
{
   return level < mVertexColors.size() ? mVertexColors[level] : nullptr;
}

// Vertex lighting under a hit: the surface's winding as a triangle strip,
// the first triangle holding the point, and per channel the plane through
// its corners lifted by their colours, read at the point.
bool InteriorInstance::sampleAmbientLight(const RayHit &hit, ColorF &colour)
{
   const Interior *interior = getDetailLevel(0);
   if ((S32)hit.face == -1 || !interior)
      return false;
   const U32 face = hit.face;
   Plane3F plane;
   if (!interior->getSurfacePlane(face, plane))
      return false;
   const Interior::Surface &surface = interior->surfaces[face];
   const U32 windingCount = interior->windings.size();
   if (surface.windingStart > windingCount || surface.windingCount > windingCount - surface.windingStart)
      return false;
   const Point3F &scale = getScale();
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return false;
   Point3F point;
   getWorldTransform().transformPointTo(hit.point, point);
   point.set(point.x / scale.x, point.y / scale.y, point.z / scale.z);
   const Point3F normal = plane.getNormal();

   U32 corners[3] = {0, 0, 0};
   Point3F p[3];
   bool found = false;
   for (U32 k = 2; k < surface.windingCount && !found; k++)
   {
      const U32 local[3] = {k % 2 == 0 ? k - 2 : k - 1, k % 2 == 0 ? k - 1 : k - 2, k};
      bool usable = true;
      for (U32 i = 0; i < 3 && usable; i++)
      {
         corners[i] = surface.windingStart + local[i];
         usable = interior->getWindingPoint(corners[i], p[i]);
      }
      if (!usable)
         return false;
      bool inside = true;
      for (U32 i = 0; i < 3 && inside; i++)
      {
         Point3F e = p[(i + 1) % 3].minus(p[i]);
         Point3F w = point.minus(p[i]);
         inside = !(mathDot(mathCross(w, e), normal) < 0.0f);
      }
      found = inside;
   }
   if (!found)
      return true; // valid, the old colour stays

   // Dominant axis; ties go to the later axis.
   const F32 a[3] = {std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
   U32 dominant = a[2] >= a[1] && a[2] >= a[0] ? 2 : (a[1] >= a[0] ? 1 : 0);
   const U32 o1 = dominant == 0 ? 1 : 0;
   const U32 o2 = dominant == 2 ? 1 : 2;
   auto at = [](Point3F &v, U32 axis) -> F32 & { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); };

   const Vector<ColorI> *colors = getDetailVertexColors(0);
   ColorF cornerColour[3];
   for (U32 i = 0; i < 3; i++)
   {
      if (!colors || colors->empty())
         cornerColour[i] = ColorF(1, 1, 1, 1);
      else if (corners[i] < colors->size())
      {
         const ColorI &c = (*colors)[corners[i]];
         cornerColour[i] = ColorF(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f);
      }
      else
         return false;
   }

   ColorF result(0, 0, 0, 1);
   F32 *channels[3] = {&result.red, &result.green, &result.blue};
   for (U32 c = 0; c < 3; c++)
   {
      Point3F lifted[3];
      for (U32 i = 0; i < 3; i++)
      {
         lifted[i] = p[i];
         const F32 values[3] = {cornerColour[i].red, cornerColour[i].green, cornerColour[i].blue};
         at(lifted[i], dominant) = values[c];
      }
      Plane3F channelPlane;
      channelPlane.setFromPoints(lifted[0], lifted[1], lifted[2]);
      Point3F n = channelPlane.getNormal();
      // Corners in a line across the other two axes span no such plane.
      if (at(n, dominant) == 0.0f || !std::isfinite(at(n, dominant)))
         return true;
      F32 value = -(at(n, o1) * at(point, o1) + at(n, o2) * at(point, o2) + channelPlane.d) / at(n, dominant);
      if (!std::isfinite(value))
         return true;
      *channels[c] = value > 1.0f ? 1.0f : (value <= 0.0f ? 0.0f : value);
   }
   colour = result;
   return true;
}

//-----------------------------------------------------------------------------
// Collision.

bool InteriorInstance::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   hit->object = this;
   Interior *interior = getDetailLevel(0);
   return interior && interior->castRay(start, end, hit);
}

bool InteriorInstance::collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &)
{
   Interior *interior = getDetailLevel(0);
   if (!interior)
      return false;
   list->setTransform(&getTransform(), getScale());
   list->currentObject = this;
   return interior->buildPolyList(list, box, getWorldTransform(), getScale());
}

void InteriorInstance::collectConvexes(const Box3F &box, Convex *querying)
{
   Interior *interior = getDetailLevel(0);
   if (!interior)
      return;
   Convex *ring = getConvexList();
   ring->deleteUnreferenced();

   const Point3F &scale = getScale();
   if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
      return;
   Box3F local = box;
   mathMatrixTransformBox(getWorldTransform(), local.min, local.max);
   local.min.set(local.min.x / scale.x, local.min.y / scale.y, local.min.z / scale.z);
   local.max.set(local.max.x / scale.x, local.max.y / scale.y, local.max.z / scale.z);
   if (!local.overlaps(getObjBox()))
      return;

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
      const S32 index = vehicle ? ~S32(found) : S32(found);
      bool known = false;
      for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList && !known;
           link = link->workNext)
      {
         const Convex *other = link->convex;
         known = other->kind == InteriorConvexKind && other->object == this &&
                 static_cast<const InteriorConvex *>(other)->hullIndex == index;
      }
      if (known)
         continue;
      const Interior::ConvexHull &hull = vehicle ? interior->vehicleConvexHulls[found] : interior->convexHulls[found];
      InteriorConvex *convex = new InteriorConvex;
      convex->object = this;
      convex->interior = interior;
      convex->hullIndex = index;
      convex->box = Box3F(hull.minX, hull.minY, hull.minZ, hull.maxX, hull.maxY, hull.maxZ);
      ring->addToRing(convex);
      querying->appendWorkingConvex(convex);
   }
}
