// Points and vectors: the plain value records every subsystem computes with.
//
// Coordinates: z is up, y forward, x right. All records are plain data copied
// by value; their fields lie in declaration order, so files and packets read
// and write them component by component. Normalising goes through the math
// routine table (mathRoutineTable.h), not through these inline operations.
#pragma once
#include "platform/types.h"
#include <cmath>

struct Point2I
{
   S32 x = 0;
   S32 y = 0;

   Point2I() = default;
   Point2I(S32 inX, S32 inY) : x(inX), y(inY) {}
   void set(S32 inX, S32 inY) { x = inX; y = inY; }
   bool equals(const Point2I &other) const { return x == other.x && y == other.y; }
};

struct Point2F
{
   F32 x = 0.0f;
   F32 y = 0.0f;

   Point2F() = default;
   Point2F(F32 inX, F32 inY) : x(inX), y(inY) {}
   void set(F32 inX, F32 inY) { x = inX; y = inY; }
   bool equals(const Point2F &other) const { return x == other.x && y == other.y; }
};

struct Point2D
{
   F64 x = 0.0;
   F64 y = 0.0;

   Point2D() = default;
   Point2D(F64 inX, F64 inY) : x(inX), y(inY) {}
};

struct Point3D
{
   F64 x = 0.0;
   F64 y = 0.0;
   F64 z = 0.0;

   Point3D() = default;
   Point3D(F64 inX, F64 inY, F64 inZ) : x(inX), y(inY), z(inZ) {}
};

struct Point3F
{
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 0.0f;

   Point3F() = default;
   Point3F(F32 inX, F32 inY, F32 inZ) : x(inX), y(inY), z(inZ) {}
   void set(F32 inX, F32 inY, F32 inZ) { x = inX; y = inY; z = inZ; }

   Point3F plus(const Point3F &o) const { return Point3F(x + o.x, y + o.y, z + o.z); }
   Point3F minus(const Point3F &o) const { return Point3F(x - o.x, y - o.y, z - o.z); }
   Point3F times(F32 s) const { return Point3F(x * s, y * s, z * s); }
   Point3F dividedBy(F32 s) const { F32 inv = 1.0f / s; return Point3F(x * inv, y * inv, z * inv); }

   void addInPlace(const Point3F &o) { x += o.x; y += o.y; z += o.z; }
   void subtractInPlace(const Point3F &o) { x -= o.x; y -= o.y; z -= o.z; }
   void scaleInPlace(F32 s) { x *= s; y *= s; z *= s; }
   void divideInPlace(F32 s) { F32 inv = 1.0f / s; x *= inv; y *= inv; z *= inv; }

   // Each component becomes the smaller (larger) of itself and the other's.
   void componentMin(const Point3F &o)
   {
      if (o.x < x) x = o.x;
      if (o.y < y) y = o.y;
      if (o.z < z) z = o.z;
   }
   void componentMax(const Point3F &o)
   {
      if (o.x > x) x = o.x;
      if (o.y > y) y = o.y;
      if (o.z > z) z = o.z;
   }

   F32 lengthSquared() const { return x * x + y * y + z * z; }
   F32 length() const { return std::sqrt(lengthSquared()); }

   // True when no component's square exceeds 0.0001.
   bool isNearlyZero() const
   {
      const F32 limit = 0.0001f;
      return x * x <= limit && y * y <= limit && z * z <= limit;
   }
   F32 lengthOrZero() const { return isNearlyZero() ? 0.0f : length(); }
   void normalizeIfNonZero()
   {
      F32 len = lengthOrZero();
      if (len > 0.0001f)
         divideInPlace(len);
   }

   bool equals(const Point3F &o) const { return x == o.x && y == o.y && z == o.z; }
};

// Usage texts and directions call a Point3F a vector.
typedef Point3F VectorF;

struct Point4F
{
   F32 x = 0.0f;
   F32 y = 0.0f;
   F32 z = 0.0f;
   F32 w = 0.0f;

   Point4F() = default;
   Point4F(F32 inX, F32 inY, F32 inZ, F32 inW) : x(inX), y(inY), z(inZ), w(inW) {}
   void set(F32 inX, F32 inY, F32 inZ, F32 inW) { x = inX; y = inY; z = inZ; w = inW; }
};

inline F32 mathDot(const Point3F &a, const Point3F &b)
{
   return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Point3F mathCross(const Point3F &a, const Point3F &b)
{
   return Point3F(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Degrees and radians through the single-precision value of pi, widened; the
// products are formed in double precision.
const F64 MathSinglePi = F64(3.1415927f);

inline F64 mathDegreesToRadians(F64 degrees)
{
   return degrees * MathSinglePi / 180.0;
}

inline F64 mathRadiansToDegrees(F64 radians)
{
   return radians * 180.0 / MathSinglePi;
}

inline F32 mathClampF(F32 v, F32 lo, F32 hi)
{
   F32 upper = v < hi ? v : hi;
   return lo > upper ? lo : upper;
}
