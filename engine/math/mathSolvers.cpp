// Quadratic, cubic (Cardano) and quartic (Ferrari) solvers.
#include "math/mathSolvers.h"
#include <cmath>

namespace
{

const F32 NearZero = 1e-8f;
const F32 Pi = 3.14159265358979323846f;

bool isZero(F32 v)
{
   return v > -NearZero && v < NearZero;
}

void sortRoots(F32 *roots, U32 count)
{
   for (U32 i = 1; i < count; i++)
   {
      F32 value = roots[i];
      U32 j = i;
      for (; j > 0 && roots[j - 1] > value; j--)
         roots[j] = roots[j - 1];
      roots[j] = value;
   }
}

U32 solveQuadratic_C(F32 a, F32 b, F32 c, F32 *roots)
{
   if (isZero(a))
   {
      if (isZero(b))
         return 0;
      roots[0] = -c / b;
      return 1;
   }
   F32 discriminant = b * b - 4.0f * a * c;
   if (isZero(discriminant))
   {
      roots[0] = -b / (2.0f * a);
      return 1;
   }
   if (discriminant > 0.0f)
   {
      F32 root = std::sqrt(discriminant);
      roots[0] = (root - b) / (2.0f * a);
      roots[1] = (-b - root) / (2.0f * a);
      sortRoots(roots, 2);
      return 2;
   }
   return 0;
}

U32 solveCubic_C(F32 a, F32 b, F32 c, F32 d, F32 *roots)
{
   if (isZero(a))
      return solveQuadratic_C(b, c, d, roots);

   F32 A = b / a;
   F32 B = c / a;
   F32 C = d / a;
   F32 p = (B - A * A / 3.0f) / 3.0f;
   F32 q = (A * A * A * 2.0f / 27.0f - A * B / 3.0f + C) / 2.0f;
   F32 D = q * q + p * p * p;

   U32 count;
   if (isZero(D))
   {
      if (isZero(q))
      {
         roots[0] = 0.0f;
         count = 1;
      }
      else
      {
         F32 u = mathCubeRoot(-q);
         roots[0] = 2.0f * u;
         roots[1] = -u;
         count = 2;
      }
   }
   else if (D < 0.0f)
   {
      F32 phi = std::acos(-q / std::sqrt(-p * p * p)) / 3.0f;
      F32 t = 2.0f * std::sqrt(-p);
      roots[0] = t * std::cos(phi);
      roots[1] = -t * std::cos(phi + Pi / 3.0f);
      roots[2] = -t * std::cos(phi - Pi / 3.0f);
      count = 3;
   }
   else
   {
      F32 root = std::sqrt(D);
      roots[0] = mathCubeRoot(root - q) - mathCubeRoot(root + q);
      count = 1;
   }

   for (U32 i = 0; i < count; i++)
      roots[i] -= A / 3.0f;
   sortRoots(roots, count);
   return count;
}

U32 solveQuartic_C(F32 a, F32 b, F32 c, F32 d, F32 e, F32 *roots)
{
   if (isZero(a))
      return solveCubic_C(b, c, d, e, roots);

   F32 A = b / a;
   F32 B = c / a;
   F32 C = d / a;
   F32 D = e / a;
   F32 A2 = A * A;
   F32 p = -3.0f * A2 / 8.0f + B;
   F32 q = A2 * A / 8.0f - A * B / 2.0f + C;
   F32 r = -3.0f * A2 * A2 / 256.0f + A2 * B / 16.0f - A * C / 4.0f + D;

   U32 count;
   if (isZero(r))
   {
      // y (y^3 + p y + q) = 0.
      count = solveCubic_C(1.0f, 0.0f, p, q, roots);
      roots[count++] = 0.0f;
   }
   else
   {
      F32 cubicRoots[3];
      solveCubic_C(1.0f, -p / 2.0f, -r, r * p / 2.0f - q * q / 8.0f, cubicRoots);
      F32 z = cubicRoots[0];
      F32 u = z * z - r;
      F32 v = 2.0f * z - p;
      if (isZero(u))
         u = 0.0f;
      else if (u > 0.0f)
         u = std::sqrt(u);
      else
         return 0;
      if (isZero(v))
         v = 0.0f;
      else if (v > 0.0f)
         v = std::sqrt(v);
      else
         return 0;

      F32 s = q < 0.0f ? -1.0f : 1.0f;
      count = solveQuadratic_C(1.0f, s * v, z - u, roots);
      count += solveQuadratic_C(1.0f, -s * v, z + u, roots + count);
   }

   for (U32 i = 0; i < count; i++)
      roots[i] -= A / 4.0f;
   sortRoots(roots, count);
   return count;
}

} // namespace

MathSolverTable mathSolvers = {solveQuadratic_C, solveCubic_C, solveQuartic_C};

F32 mathCubeRoot(F32 x)
{
   const F32 third = 1.0f / 3.0f;
   if (x < 0.0f)
      return -std::pow(-x, third);
   return std::pow(x, third);
}
