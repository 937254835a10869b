// GJK with Johnson's distance sub-algorithm over cached dot products.
#include "collision/gjkCollisionState.h"
#include "math/mathRoutineTable.h"

#include <cstring>

namespace
{
   const F32 RelativeTolerance = 1e-5f;
   const F32 AbsoluteTolerance = 1e-3f;
   const S32 MaxIterations = 15;

   VectorF rotateOnly(const MatrixF &m, const VectorF &v)
   {
      VectorF out;
      m.transformVectorTo(v, out);
      return out;
   }
}

GjkCollisionState::GjkCollisionState() : bits(0), allBits(0), last(0), lastBit(0)
{
   std::memset(det, 0, sizeof(det));
   std::memset(dp, 0, sizeof(dp));
}

void GjkCollisionState::swap()
{
   Convex *convex = a;
   a = b;
   b = convex;
   CollisionStateLink *link = linkA;
   linkA = linkB;
   linkB = link;
   v = v.times(-1.0f);
}

void GjkCollisionState::startingVector(const MatrixF &matA, const MatrixF &matB)
{
   Point3F pA, pB;
   // Whatever point each volume returns for the zero direction will do: the difference is only a
   // first estimate, which the search then shortens.
   matA.transformPointTo(a->getSupportPoint(VectorF(0, 0, 0)), pA);
   matB.transformPointTo(b->getSupportPoint(VectorF(0, 0, 0)), pB);
   v = pA.minus(pB);
   dist = v.length();
}

void GjkCollisionState::set(Convex *inA, Convex *inB, const MatrixF &matA, const MatrixF &matB)
{
   a = inA;
   b = inB;
   bits = allBits = 0;
   startingVector(matA, matB);
   linkA = CollisionStateLink::allocate();
   linkB = CollisionStateLink::allocate();
   linkA->state = this;
   linkB->state = this;
}

F32 GjkCollisionState::distance(const MatrixF &matA, const MatrixF &matB, F32 dontCareDist, const MatrixF *invA,
                                const MatrixF *invB)
{
   MatrixF inverseA, inverseB;
   if (!invA || !invB)
   {
      inverseA = matA;
      mathMatrixInverse(inverseA);
      inverseB = matB;
      mathMatrixInverse(inverseB);
      invA = &inverseA;
      invB = &inverseB;
   }

   startingVector(matA, matB);
   bits = allBits = 0;
   // mu is the largest lower bound on the distance found so far, while dist, the length of v,
   // bounds it from above; the loop narrows the gap between them.
   F32 mu = 0.0f;
   S32 iterations = 0;

   // Starting points that coincide are a point the two volumes share. A
   // vector that is not finite (a degenerate transform) has no distance to
   // refine either.
   if (!(dist > 0.0f) || !std::isfinite(dist))
   {
      if (!std::isfinite(dist))
         return dist;
      v.set(0, 0, 0);
      return dist = 0.0f;
   }

   for (;;)
   {
      last = 0;
      // A free slot exists, because the loop returns as soon as bits reaches 15.
      while (bits & (1u << last))
         last++;
      lastBit = 1u << last;

      // v points from b towards a, so the points facing the gap are a's farthest along -v and b's
      // farthest along v.
      p[last] = a->getSupportPoint(rotateOnly(*invA, v.times(-1.0f)));
      q[last] = b->getSupportPoint(rotateOnly(*invB, v));
      Point3F pointA, pointB;
      matA.transformPointTo(p[last], pointA);
      matB.transformPointTo(q[last], pointB);
      Point3F w = pointA.minus(pointB);

      F32 bound = mathDot(v, w) / dist;
      if (bound > mu)
         mu = bound;
      // The returned mu is a bound; the member dist still holds the current upper estimate.
      if (mu > dontCareDist)
         return mu;
      if (std::fabs(dist - mu) <= dist * RelativeTolerance)
         return dist;

      iterations++;
      if (iterations > MaxIterations)
         return dist;
      // Meeting a point of the previous test again, even one that closest dropped, means no
      // further progress.
      for (U32 i = 0; i < 4; i++)
         if ((allBits & (1u << i)) && y[i].equals(w))
            return dist;

      y[last] = w;
      allBits = bits | lastBit;
      if (!closest())
         return dist;
      dist = v.length();
      if (bits == 15 || dist <= AbsoluteTolerance)
      {
         // Four points in use enclose the origin, which means overlap, unless a mu above 0 has
         // already shown a gap; then the last length of v stands.
         if (bits == 15 && mu <= 0.0f)
            dist = 0.0f;
         return dist;
      }
   }
}

// Looks for the subset of points, with the newest one in it, that holds the point nearest the
// origin. Counting s down from bits visits the subsets of the old points: with bits 5 it tries 5,
// 4 and 1 and skips 3 and 2. On failure bits and v stay as they were.
bool GjkCollisionState::closest()
{
   computeDet();
   for (U32 s = bits; s != 0; s--)
   {
      if ((s & bits) != s)
         continue;
      if (valid(s | lastBit))
      {
         bits = s | lastBit;
         if (bits != 15)
            v = vectorOf(bits);
         return true;
      }
   }
   if (valid(lastBit))
   {
      bits = lastBit;
      v = y[last];
      return true;
   }
   return false;
}

// det[s][i] is the weight, before division by the sum, of y[i] in the point nearest the origin for
// subset s. Subsets without the newest point keep their earlier entries, since their points have
// not changed. Larger subsets are built from smaller ones, so pairs must come before triples and
// triples before all four.
void GjkCollisionState::computeDet()
{
   for (U32 i = 0; i < 4; i++)
      if (bits & (1u << i))
         dp[i][last] = dp[last][i] = mathDot(y[i], y[last]);
   dp[last][last] = mathDot(y[last], y[last]);
   det[lastBit][last] = 1.0f;

   for (U32 j = 0; j < 4; j++)
   {
      if (!(bits & (1u << j)))
         continue;
      U32 s2 = (1u << j) | lastBit;
      // With y[last] = (2, 0, 0) and y[j] = (-1, 0, 0) the weights are 3 and 6, and (3 * 2 + 6 *
      // -1) / 9 gives the origin.
      det[s2][j] = dp[last][last] - dp[last][j];
      det[s2][last] = dp[j][j] - dp[j][last];
      for (U32 k = 0; k < j; k++)
      {
         if (!(bits & (1u << k)))
            continue;
         U32 s3 = (1u << k) | s2;
         det[s3][k] = det[s2][j] * (dp[j][j] - dp[j][k]) + det[s2][last] * (dp[last][j] - dp[last][k]);
         det[s3][j] = det[(1u << k) | lastBit][k] * (dp[k][k] - dp[k][j]) +
                      det[(1u << k) | lastBit][last] * (dp[last][k] - dp[last][j]);
         det[s3][last] = det[(1u << k) | (1u << j)][k] * (dp[k][k] - dp[k][last]) +
                         det[(1u << k) | (1u << j)][j] * (dp[j][k] - dp[j][last]);
      }
   }

   if (allBits == 15)
   {
      det[15][0] = det[14][1] * (dp[1][1] - dp[1][0]) + det[14][2] * (dp[2][1] - dp[2][0]) +
                   det[14][3] * (dp[3][1] - dp[3][0]);
      det[15][1] = det[13][0] * (dp[0][0] - dp[0][1]) + det[13][2] * (dp[2][0] - dp[2][1]) +
                   det[13][3] * (dp[3][0] - dp[3][1]);
      det[15][2] = det[11][0] * (dp[0][0] - dp[0][2]) + det[11][1] * (dp[1][0] - dp[1][2]) +
                   det[11][3] * (dp[3][0] - dp[3][2]);
      det[15][3] = det[7][0] * (dp[0][0] - dp[0][3]) + det[7][1] * (dp[1][0] - dp[1][3]) +
                   det[7][2] * (dp[2][0] - dp[2][3]);
   }
}

// Accepts s when its own weights are all positive and no other current point would get a positive
// weight by joining. The negated comparison also turns down a weight that is not a number.
bool GjkCollisionState::valid(U32 s) const
{
   for (U32 i = 0; i < 4; i++)
   {
      U32 bit = 1u << i;
      if (!(allBits & bit))
         continue;
      if (s & bit)
      {
         if (!(det[s][i] > 0.0f))
            return false;
      }
      else if (det[s | bit][i] > 0.0f)
         return false;
   }
   return true;
}

VectorF GjkCollisionState::vectorOf(U32 s) const
{
   // closest calls this after valid has found the weights in s positive, so the sum is above zero.
   F32 sum = 0.0f;
   VectorF result(0, 0, 0);
   for (U32 i = 0; i < 4; i++)
   {
      if (s & (1u << i))
      {
         sum += det[s][i];
         result.addInPlace(y[i].times(det[s][i]));
      }
   }
   return result.times(1.0f / sum);
}
