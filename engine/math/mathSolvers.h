// Closed-form polynomial solvers for real roots.
//
// Each solver writes its real roots in ascending order and returns their
// count; a leading coefficient that counts as zero (|a| < 1e-8) falls back to
// the solver of the next lower degree. Callers go through mathSolvers.
#pragma once
#include "platform/types.h"

struct MathSolverTable
{
   U32 (*mathSolveQuadratic)(F32 a, F32 b, F32 c, F32 *roots);
   U32 (*mathSolveCubic)(F32 a, F32 b, F32 c, F32 d, F32 *roots);
   U32 (*mathSolveQuartic)(F32 a, F32 b, F32 c, F32 d, F32 e, F32 *roots);
};

extern MathSolverTable mathSolvers;

// roots must hold 2, 3 and 4 values.
inline U32 mathSolveQuadratic(F32 a, F32 b, F32 c, F32 *roots) { return mathSolvers.mathSolveQuadratic(a, b, c, roots); }
inline U32 mathSolveCubic(F32 a, F32 b, F32 c, F32 d, F32 *roots) { return mathSolvers.mathSolveCubic(a, b, c, d, roots); }
inline U32 mathSolveQuartic(F32 a, F32 b, F32 c, F32 d, F32 e, F32 *roots)
{
   return mathSolvers.mathSolveQuartic(a, b, c, d, e, roots);
}

// Signed cube root: -(|x|^(1/3)) for negative x.
F32 mathCubeRoot(F32 x);
