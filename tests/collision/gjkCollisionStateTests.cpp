/*
 * Checks the distance search between two convex volumes held by a GjkCollisionState. A small
 * fixture links two boxes to their owners and to the state, then asks for the distance under
 * chosen transforms. Besides the returned value, the tests read the separating vector v, the
 * simplex bits and the pair of convexes, all of which the state keeps from one call to the next.
 */
#include "collision/boxConvex.h"
#include "collision/gjkCollisionState.h"
#include "collisionStandIns.h"
#include "math/mathRoutineTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   // Two unit-half-size boxes owned by stand-ins, with the state between.
   struct Pair
   {
      StandInBoxOwner ownerA;
      StandInBoxOwner ownerB;
      BoxConvex a;
      BoxConvex b;
      GjkCollisionState state;

      // The state and the boxes hold pointers to members of this object, so a Pair must not be
      // copied or moved while in use.
      Pair(const Point3F &positionA, const Point3F &positionB)
         : ownerA(nullptr, positionA, Point3F(1, 1, 1)), ownerB(nullptr, positionB, Point3F(1, 1, 1))
      {
         a.object = &ownerA;
         b.object = &ownerB;
         a.halfSize.set(1, 1, 1);
         b.halfSize.set(1, 1, 1);
         state.set(&a, &b, ownerA.getTransform(), ownerB.getTransform());
      }

      F32 distance(F32 dontCare) { return state.distance(a.getObjectTransform(), b.getObjectTransform(), dontCare, nullptr, nullptr); }
   };
}

TEST(GjkCollisionState, DistanceBetweenSeparatedBoxes)
{
   struct Case
   {
      Point3F offset;
      F32 expected;
   };
   // Each box reaches 1 from its centre, so an offset of 3 leaves a gap of 3 - 2 = 1 on that axis.
   // Gaps on several axes combine as a diagonal: (3, 3, 0) gives sqrt(1 + 1).
   const Case cases[] = {
      {Point3F(3, 0, 0), 1.0f},
      {Point3F(0, -5, 0), 3.0f},
      {Point3F(3, 3, 0), std::sqrt(2.0f)},
      {Point3F(3, 3, 3), std::sqrt(3.0f)},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.expected);
      Pair pair(Point3F(0, 0, 0), c.offset);
      F32 d = pair.distance(100);
      EXPECT_NEAR(d, c.expected, c.expected * 1e-4f);
      EXPECT_NEAR(pair.state.v.length(), c.expected, c.expected * 1e-4f);
   }
}

TEST(GjkCollisionState, StopsEarlyBeyondTheCareDistance)
{
   Pair pair(Point3F(0, 0, 0), Point3F(3, 0, 0));
   // The true gap is 1, above the limit of 0.5, so any lower bound past 0.5 may end the search.
   F32 d = pair.distance(0.5f);
   EXPECT_GT(d, 0.5f);
   // The bound is only a bound: the search stopped before it settled on 1.
   EXPECT_LE(d, 1.0f + 1e-5f);
}

TEST(GjkCollisionState, InterpenetratingBoxesAreAtDistanceZero)
{
   // The second offset puts both centres in one place, where the difference of positions gives no
   // direction at all.
   const Point3F offsets[] = {Point3F(1, 0.5f, 0.25f), Point3F(0, 0, 0), Point3F(0.1f, 0.1f, 0.1f)};
   for (const Point3F &offset : offsets)
   {
      Pair pair(Point3F(0, 0, 0), offset);
      // Zero, or a simplex that closed within the absolute tolerance.
      F32 d = pair.distance(100);
      EXPECT_GE(d, 0.0f);
      EXPECT_LE(d, 1e-3f);
   }
}

TEST(GjkCollisionState, DeeplyInterpenetratingBoxesCloseAFullSimplex)
{
   Pair pair(Point3F(0, 0, 0), Point3F(0.3f, 0.2f, 0.1f));
   EXPECT_EQ(pair.distance(100), 0.0f);
   // 15 is binary 1111: all four simplex points are in use, a tetrahedron around the origin, and
   // the distance is therefore exactly 0.
   EXPECT_EQ(pair.state.bits, 15u);
}

TEST(GjkCollisionState, SwapReversesTheSeparatingVector)
{
   Pair pair(Point3F(0, 0, 0), Point3F(3, 1, 0));
   F32 d = pair.distance(100);
   // Copied before swap and the second search, which overwrite the vector in the state.
   VectorF v = pair.state.v;
   pair.state.swap();
   EXPECT_EQ(pair.state.a, &pair.b);
   EXPECT_EQ(pair.state.b, &pair.a);
   // The transforms have to be exchanged along with the convexes, as the first one belongs to the
   // state's a.
   F32 swapped = pair.state.distance(pair.b.getObjectTransform(), pair.a.getObjectTransform(), 100, nullptr, nullptr);
   EXPECT_NEAR(swapped, d, 1e-5f);
   EXPECT_NEAR(pair.state.v.x, -v.x, 1e-4f);
   EXPECT_NEAR(pair.state.v.y, -v.y, 1e-4f);
   EXPECT_NEAR(pair.state.v.z, -v.z, 1e-4f);
}

TEST(GjkCollisionState, RotatedAndScaledVolumesUseTheGivenInverses)
{
   Pair pair(Point3F(0, 0, 0), Point3F(0, 0, 0));
   MatrixF matB;
   mathEulerToMatrix(Point3F(0, 0, F32(MathSinglePi / 4)), matB);
   matB.setPosition(Point3F(4, 0, 0));
   // Turned 45 degrees about z, the box reaches sqrt(2) towards -x.
   MatrixF invB = matB;
   mathMatrixInverse(invB);
   MatrixF matA;
   MatrixF invA;
   // Both owners sit at the origin, so a gap shows that the matrices passed in are used instead.
   // Box b is centred at 4 and a ends at 1: 4 - sqrt(2) - 1 = 3 - sqrt(2).
   F32 d = pair.state.distance(matA, matB, 100, &invA, &invB);
   EXPECT_NEAR(d, 3.0f - std::sqrt(2.0f), 1e-4f);

   // Scale folded into a's transform: twice as wide along x.
   MatrixF wide;
   mathMatrixScale(wide, Point3F(2, 1, 1));
   MatrixF moved;
   moved.setPosition(Point3F(5, 0, 0));
   // The widened box ends at x = 2 and the other starts at 5 - 1 = 4, leaving 2. Null inverses are
   // allowed even with scale in the matrix.
   EXPECT_NEAR(pair.state.distance(wide, moved, 100, nullptr, nullptr), 2.0f, 1e-4f);
}

TEST(GjkCollisionState, DegenerateTransformsGiveNoNaN)
{
   Pair pair(Point3F(0, 0, 0), Point3F(3, 0, 0));
   MatrixF flat;
   // A zero scale has no inverse and shrinks a to a point at the origin; b's near face at 3 - 1 =
   // 2 gives the expected distance.
   mathMatrixScale(flat, Point3F(0, 0, 0));
   MatrixF moved;
   moved.setPosition(Point3F(3, 0, 0));
   F32 d = pair.state.distance(flat, moved, 100, nullptr, nullptr);
   EXPECT_FALSE(std::isnan(d));
   EXPECT_NEAR(d, 2.0f, 1e-4f);
}
