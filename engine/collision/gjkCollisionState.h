// Distance between two convex volumes from their support points (GJK).
//
// The simplex, its dot products and its cofactor determinants live inside
// the state: a distance query allocates nothing. dist and v (the separating
// vector from b's nearest point to a's, world space) persist between
// queries; everything else is scratch for one query.
#pragma once
#include "collision/convex.h"

class GjkCollisionState : public CollisionState
{
public:
   GjkCollisionState();

   // Exchanges a and b and their list nodes and reverses v.
   void swap() override;
   // Stores the pair, takes the two list nodes (the caller links them) and
   // computes the starting separating vector.
   void set(Convex *inA, Convex *inB, const MatrixF &matA, const MatrixF &matB) override;
   // The distance between the volumes under the given object-to-world
   // transforms (scale folded in), 0 when they intersect, or a lower bound
   // above dontCareDist once the pair is known to be farther than that.
   // invA and invB are the inverses when the caller has them, else null.
   F32 distance(const MatrixF &matA, const MatrixF &matB, F32 dontCareDist, const MatrixF *invA,
                const MatrixF *invB) override;

   Point3F p[4];
   Point3F q[4];
   Point3F y[4];
   U32 bits;
   U32 allBits;
   F32 det[16][4];
   F32 dp[4][4];
   U32 last;
   U32 lastBit;

private:
   void startingVector(const MatrixF &matA, const MatrixF &matB);
   bool closest();
   void computeDet();
   bool valid(U32 s) const;
   VectorF vectorOf(U32 s) const;
};
