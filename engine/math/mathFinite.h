// Whether values are numbers (neither NaN nor infinite): the test a place,
// direction or transform from script, a file or a packet passes before the
// engine computes with it.
#pragma once
#include "math/mathMatrix.h"
#include "math/mathPoint.h"

#include <cmath>

inline bool isFinite(const Point3F &p)
{
   return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

inline bool isFinite(const MatrixF &m)
{
   for (F32 value : m.m)
      if (!std::isfinite(value))
         return false;
   return true;
}

// An object's transform and scale.
inline bool isFinitePlace(const MatrixF &transform, const Point3F &scale)
{
   return isFinite(transform) && isFinite(scale);
}
