// Box-shaped convex pieces: a box in its owner's object space, and the
// box that stays aligned with the world axes whatever its owner's rotation.
//
// Corner i takes +x for bit 0, +y for bit 1 and +z for bit 2 of i. The six
// faces are numbered as in boxFaceCorners; their corners run clockwise
// seen from outside.
#pragma once
#include "collision/convex.h"

class BoxConvex : public Convex
{
public:
   Point3F center;
   Point3F halfSize;

   BoxConvex();

   Point3F getCorner(U32 index) const;
   Point3F getSupportPoint(const VectorF &direction) override;
   void getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set) override;
   void getPolyList(AbstractPolyList *list) override;
};

class OrthoBoxConvex : public BoxConvex
{
public:
   MatrixF orthoTransform;

   OrthoBoxConvex();

   // The owner's position with an identity rotation.
   const MatrixF &getObjectTransform() override;
};

// Corners of box face f (0 -y, 1 -x, 2 +y, 3 +x, 4 -z, 5 +z).
extern const U32 boxFaceCorners[6][4];
