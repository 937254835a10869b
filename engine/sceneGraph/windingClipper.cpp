/*
 * Forwards the sky's winding clips to the shared SGUtil clipper.
 */
#include "sceneGraph/windingClipper.h"
#include "sceneGraph/sgUtil.h"

void clipWindingToPlane(Point3F *points, U32 &numPoints, const Plane3F &plane)
{
   SGUtil::clipToPlane(points, numPoints, plane);
}
