// Bounding sphere: a centre and a radius.
#pragma once
#include "math/mathPoint.h"

struct SphereF
{
   Point3F center;
   F32 radius = 0.0f;

   SphereF() = default;
   SphereF(const Point3F &inCenter, F32 inRadius) : center(inCenter), radius(inRadius) {}
};
