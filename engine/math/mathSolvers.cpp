// Quadratic, cubic (Cardano) and quartic (Ferrari) solvers.
#include "math/mathSolvers.h"
#include <cmath>

namespace
{

// The solvers work in double precision: the resolvent cubic of the quartic
// loses most of a float's digits otherwise. Coefficients and roots are F32
// at the interface.
const F64 NearZero = F64(1e-8f);
const F64 Pi = 3.14159265358979323846;
const F64 OneThird = F64(1.0f / 3.0f);

// The bound is absolute and not scaled to the coefficients, so a polynomial multiplied by a tiny
// factor can drop to a lower degree.
bool isZero(F64 v)
{
   return v > -NearZero && v < NearZero;
}

// The sign is taken out first because std::pow gives NaN for a negative base with a fractional
// exponent.
F64 cubeRoot(F64 x)
{
   if (x < 0.0)
      return -std::pow(-x, OneThird);
   return std::pow(x, OneThird);
}

void sortRoots(F64 *roots, U32 count)
{
   for (U32 i = 1; i < count; i++)
   {
      F64 value = roots[i];
      U32 j = i;
      for (; j > 0 && roots[j - 1] > value; j--)
         roots[j] = roots[j - 1];
      roots[j] = value;
   }
}

U32 quadratic(F64 a, F64 b, F64 c, F64 *roots)
{
   if (isZero(a))
   {
      // A constant reports no root, even when c is zero too and every x would solve it.
      if (isZero(b))
         return 0;
      roots[0] = -c / b;
      return 1;
   }
   F64 discriminant = b * b - 4.0 * a * c;
   if (isZero(discriminant))
   {
      roots[0] = -b / (2.0 * a);
      return 1;
   }
   if (discriminant > 0.0)
   {
      F64 root = std::sqrt(discriminant);
      roots[0] = (root - b) / (2.0 * a);
      roots[1] = (-b - root) / (2.0 * a);
      sortRoots(roots, 2);
      return 2;
   }
   return 0;
}

// Cardano's method.
U32 cubic(F64 a, F64 b, F64 c, F64 d, F64 *roots)
{
   if (isZero(a))
      return quadratic(b, c, d, roots);

   // Substituting x = y - A/3 leaves y^3 + 3py + 2q = 0, and the sign of D selects the case. For
   // x^3 - 6x^2 + 11x - 6, p is -1/3, q is 0 and D is -1/27, so the cosine branch gives 1, 0 and
   // -1; subtracting A/3 = -2 and sorting yields 1, 2, 3.
   F64 A = b / a;
   F64 B = c / a;
   F64 C = d / a;
   F64 p = (B - A * A / 3.0) / 3.0;
   F64 q = (A * A * A * 2.0 / 27.0 - A * B / 3.0 + C) / 2.0;
   F64 D = q * q + p * p * p;

   U32 count;
   if (isZero(D))
   {
      if (isZero(q))
      {
         roots[0] = 0.0;
         count = 1;
      }
      else
      {
         F64 u = cubeRoot(-q);
         roots[0] = 2.0 * u;
         roots[1] = -u;
         count = 2;
      }
   }
   else if (D < 0.0)
   {
      // D < 0 forces p < 0 and |q| < sqrt(-p^3), so both square roots and acos stay within their
      // domains.
      F64 phi = std::acos(-q / std::sqrt(-p * p * p)) / 3.0;
      F64 t = 2.0 * std::sqrt(-p);
      roots[0] = t * std::cos(phi);
      roots[1] = -t * std::cos(phi + Pi / 3.0);
      roots[2] = -t * std::cos(phi - Pi / 3.0);
      count = 3;
   }
   else
   {
      F64 root = std::sqrt(D);
      roots[0] = cubeRoot(root - q) - cubeRoot(root + q);
      count = 1;
   }

   for (U32 i = 0; i < count; i++)
      roots[i] -= A / 3.0;
   sortRoots(roots, count);
   return count;
}

// Ferrari's method with the resolvent cubic.
U32 quartic(F64 a, F64 b, F64 c, F64 d, F64 e, F64 *roots)
{
   if (isZero(a))
      return cubic(b, c, d, e, roots);

   F64 A = b / a;
   F64 B = c / a;
   F64 C = d / a;
   F64 D = e / a;
   F64 A2 = A * A;
   F64 p = -3.0 * A2 / 8.0 + B;
   F64 q = A2 * A / 8.0 - A * B / 2.0 + C;
   F64 r = -3.0 * A2 * A2 / 256.0 + A2 * B / 16.0 - A * C / 4.0 + D;

   U32 count;
   if (isZero(r))
   {
      // y (y^3 + p y + q) = 0.
      count = cubic(1.0, 0.0, p, q, roots);
      roots[count++] = 0.0;
   }
   else
   {
      F64 cubicRoots[3];
      // The leading 1 guarantees at least one root, so cubicRoots[0], the smallest, is set. It
      // splits the quartic into two quadratics: for x^4 - 5x^2 + 4, z is -2.5, u becomes 1.5 and v
      // 0, which gives y^2 - 4 and y^2 - 1 and the roots -2, -1, 1, 2.
      cubic(1.0, -p / 2.0, -r, r * p / 2.0 - q * q / 8.0, cubicRoots);
      F64 z = cubicRoots[0];
      F64 u = z * z - r;
      F64 v = 2.0 * z - p;
      if (isZero(u))
         u = 0.0;
      else if (u > 0.0)
         u = std::sqrt(u);
      else
         return 0;
      if (isZero(v))
         v = 0.0;
      else if (v > 0.0)
         v = std::sqrt(v);
      else
         return 0;

      // The square roots lose the sign of q; s puts it back, so that the two quadratics multiply
      // to a linear term of q.
      F64 s = q < 0.0 ? -1.0 : 1.0;
      count = quadratic(1.0, s * v, z - u, roots);
      count += quadratic(1.0, -s * v, z + u, roots + count);
   }

   for (U32 i = 0; i < count; i++)
      roots[i] -= A / 4.0;
   sortRoots(roots, count);
   return count;
}

// Rounding to float keeps the ascending order but can make two close roots equal.
U32 narrowRoots(const F64 *wide, U32 count, F32 *roots)
{
   for (U32 i = 0; i < count; i++)
      roots[i] = F32(wide[i]);
   return count;
}

U32 solveQuadratic_C(F32 a, F32 b, F32 c, F32 *roots)
{
   F64 wide[2];
   return narrowRoots(wide, quadratic(a, b, c, wide), roots);
}

U32 solveCubic_C(F32 a, F32 b, F32 c, F32 d, F32 *roots)
{
   F64 wide[3];
   return narrowRoots(wide, cubic(a, b, c, d, wide), roots);
}

U32 solveQuartic_C(F32 a, F32 b, F32 c, F32 d, F32 e, F32 *roots)
{
   F64 wide[4];
   return narrowRoots(wide, quartic(a, b, c, d, e, wide), roots);
}

} // namespace

MathSolverTable mathSolvers = {solveQuadratic_C, solveCubic_C, solveQuartic_C};

F32 mathCubeRoot(F32 x)
{
   return F32(cubeRoot(x));
}
