/*
 * Carries incoming geometry into list space and judges planes against an optional facing normal.
 * setTransform prepares the matrix and plane transform that mapPoint and mapPlane use, so it comes
 * before the geometry it applies to. addBox turns a box into calls on the subclass's own point and
 * polygon methods.
 */
#include "collision/abstractPolyList.h"
#include "math/mathRoutineTable.h"

AbstractPolyList::AbstractPolyList()
   : currentObject(nullptr), scale(1.0f, 1.0f, 1.0f), hasFacingNormal(false)
{
}

AbstractPolyList::~AbstractPolyList()
{
   hasFacingNormal = false;
}

bool AbstractPolyList::getVolumeMapping(MatrixF &, Box3F &)
{
   return false;
}

bool AbstractPolyList::facesAway(const Plane3F &listPlane) const
{
   // Zero counts as facing away, so a plane at right angles to the facing normal is refused.
   return mathDot(listPlane.getNormal(), facingNormal) >= 0.0f;
}

bool AbstractPolyList::acceptsPlaneIndex(U32 index)
{
   if (!hasFacingNormal)
      return true;
   return !facesAway(getPlaneByIndex(index));
}

bool AbstractPolyList::acceptsPlane(const Plane3F &plane)
{
   if (!hasFacingNormal)
      return true;
   return !facesAway(mapPlane(plane));
}

void AbstractPolyList::setTransform(const MatrixF *transform, const Point3F &inScale)
{
   objectMatrix = *transform;
   // A change to baseMatrix takes effect only at the next setTransform, because the product is
   // stored here.
   mathMatrixMultiply(baseMatrix, objectMatrix, matrix);
   scale = inScale;
   planeTransform.set(matrix, scale);
}

void AbstractPolyList::setFacingNormal(const Point3F &normal)
{
   facingNormal = normal;
   hasFacingNormal = true;
}

Point3F AbstractPolyList::mapPoint(const Point3F &p) const
{
   Point3F out(p.x * scale.x, p.y * scale.y, p.z * scale.z);
   matrix.transformPoint(out);
   return out;
}

Plane3F AbstractPolyList::mapPlane(const Plane3F &plane) const
{
   Plane3F out;
   planeTransform.transformPlane(plane, out);
   return out;
}

void AbstractPolyList::addBox(const Box3F &box)
{
   const Point3F &lo = box.min;
   const Point3F &hi = box.max;
   const Point3F corners[8] = {
      Point3F(lo.x, lo.y, lo.z), Point3F(lo.x, hi.y, lo.z), Point3F(hi.x, hi.y, lo.z), Point3F(hi.x, lo.y, lo.z),
      Point3F(hi.x, lo.y, hi.z), Point3F(lo.x, lo.y, hi.z), Point3F(lo.x, hi.y, hi.z), Point3F(hi.x, hi.y, hi.z),
   };
   static const U32 faces[6][4] = {
      {3, 2, 1, 0}, {7, 4, 5, 6}, {0, 5, 4, 3}, {6, 5, 0, 1}, {7, 6, 1, 2}, {4, 7, 2, 3},
   };

   // Only the first index is kept, so addPoint must return consecutive indices for the eight
   // corners. Faces run -z, +z, -y, -x, +y, +x, an order different from boxFaceCorners.
   U32 base = addPoint(corners[0]);
   for (U32 i = 1; i < 8; i++)
      addPoint(corners[i]);
   for (U32 face = 0; face < 6; face++)
   {
      beginPoly(0, face);
      for (U32 i = 0; i < 4; i++)
         addPolyVertex(base + faces[face][i]);
      setPolyPlaneFromPoints(base + faces[face][0], base + faces[face][1], base + faces[face][2]);
      endPoly();
   }
}
