// Test helper: a point as "%g %g %g", for comparisons that print well.
#pragma once
#include "math/mathPoint.h"

#include <cstdio>
#include <string>

inline std::string pointText(const Point3F &p)
{
   char text[96];
   std::snprintf(text, sizeof(text), "%g %g %g", double(p.x), double(p.y), double(p.z));
   return text;
}
