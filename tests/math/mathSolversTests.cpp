/*
 * Runs the quadratic, cubic and quartic solvers over one table of polynomials and checks the
 * number, order and values of the real roots, then checks the cube root on positive, negative and
 * zero input. The number of coefficients in a row picks the solver, so a row with a leading 0
 * tests how that solver handles a lower degree.
 */
#include "math/mathSolvers.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{

struct SolverCase
{
   const char *name;
   std::vector<F32> coefficients;  // highest power first
   std::vector<F32> roots;
};

// Any length other than 3 or 4 goes to the quartic, which reads c[4], so such a row needs five
// coefficients.
std::vector<F32> solve(const std::vector<F32> &c)
{
   F32 roots[4] = {0, 0, 0, 0};
   U32 count = 0;
   if (c.size() == 3)
      count = mathSolveQuadratic(c[0], c[1], c[2], roots);
   else if (c.size() == 4)
      count = mathSolveCubic(c[0], c[1], c[2], c[3], roots);
   else
      count = mathSolveQuartic(c[0], c[1], c[2], c[3], c[4], roots);
   // Copies only the first count entries; the zeros that fill the rest of the array must not pass
   // for roots.
   return std::vector<F32>(roots, roots + count);
}

} // namespace

TEST(MathSolvers, RootsInAscendingOrder)
{
   // A repeated root is listed once: x^3 - 4x^2 + 5x - 2 is (x - 1)^2 (x - 2) and expects {1, 2}.
   const SolverCase cases[] = {
      {"double root", {1, -2, 1}, {1}},
      {"two roots", {1, 0, -4}, {-2, 2}},
      {"negative leading", {-1, 0, 4}, {-2, 2}},
      {"linear", {0, 2, -4}, {2}},
      {"constant", {0, 0, 5}, {}},
      {"no real root", {1, 0, 4}, {}},
      {"three roots", {1, -6, 11, -6}, {1, 2, 3}},
      {"one cubic root", {1, 0, 0, -8}, {2}},
      {"cubic to quadratic", {0, 1, 0, -4}, {-2, 2}},
      {"cubic double root", {1, -4, 5, -2}, {1, 2}},
      {"quartic with q < 0", {1, -10.5f, 32, -31.5f, 9}, {0.5f, 1, 3, 6}},
      {"quartic one to four", {1, -10, 35, -50, 24}, {1, 2, 3, 4}},
      {"quartic with zero root", {1, -6, 11, -6, 0}, {0, 1, 2, 3}},
      {"quartic without real root", {1, 0, 0, 0, 1}, {}},
      {"quartic to cubic", {0, 1, -6, 11, -6}, {1, 2, 3}},
   };
   for (const SolverCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::vector<F32> roots = solve(c.coefficients);
      // Fatal, because the loop below indexes both vectors with one counter.
      ASSERT_EQ(roots.size(), c.roots.size());
      for (size_t i = 0; i < roots.size(); i++)
         EXPECT_NEAR(roots[i], c.roots[i], 1e-5f);
   }
}

TEST(MathSolvers, SignedCubeRoot)
{
   EXPECT_NEAR(mathCubeRoot(27.0f), 3.0f, 1e-5f);
   EXPECT_NEAR(mathCubeRoot(-8.0f), -2.0f, 1e-5f);
   EXPECT_EQ(mathCubeRoot(0.0f), 0.0f);
}
