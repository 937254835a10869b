// The plane clipper for windings of the sky's fog bands: the same clip as
// SGUtil::clipToPlane, under the name the sky uses.
#pragma once
#include "math/mathPlane.h"
#include "platform/types.h"

void clipWindingToPlane(Point3F *points, U32 &numPoints, const Plane3F &plane);
