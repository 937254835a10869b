// Processor variants of the math routine table: the SSE matrix product and
// the installers that store it.
//
// The product computes exactly the portable row formula, four floats at a
// time, with unaligned loads and stores (matrices need no 16-byte alignment).
#include "math/mathRoutineTable.h"
#include "math/mathMatrix.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define CRELIX_MATH_SSE 1
#endif

void mathMatrixMultiplySSE(const MatrixF &a, const MatrixF &b, MatrixF &out)
{
#if CRELIX_MATH_SSE
   const __m128 row0 = _mm_loadu_ps(b.m);
   const __m128 row1 = _mm_loadu_ps(b.m + 4);
   const __m128 row2 = _mm_loadu_ps(b.m + 8);
   const __m128 row3 = _mm_loadu_ps(b.m + 12);
   for (S32 i = 0; i < 4; i++)
   {
      const F32 *r = a.m + 4 * i;
      __m128 sum = _mm_mul_ps(_mm_set1_ps(r[0]), row0);
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[1]), row1));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[2]), row2));
      sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(r[3]), row3));
      _mm_storeu_ps(out.m + 4 * i, sum);
   }
#else
   mathMatrixMultiply_C(a, b, out);
#endif
}

void mathInstall3DNow()
{
   // No 3DNow code exists for this target; the portable product stays.
}

void mathInstallSSE()
{
#if CRELIX_MATH_SSE
   mathRoutines.mathMatrixMultiply = mathMatrixMultiplySSE;
#endif
}
