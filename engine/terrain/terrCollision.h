// TerrainConvex: the collision piece of one terrain square, or of one
// triangle of a square that folds into a valley along its diagonal (one
// hull would fill the valley). The block's collectConvexes hands them out;
// the block's collision queries themselves live in terrCollision.cpp.
//
// Corners, in the terrain's object space: 0 = (x, y), 1 = (x, y+1),
// 2 = (x+1, y+1), 3 = (x+1, y), each (column s, row s, raw height / 32).
// Triangles by split: split 1: key 0 = (0, 1, 2), key 1 = (0, 2, 3);
// split 0: key 0 = (0, 1, 3), key 1 = (1, 2, 3). A half with `half` 1 is
// the key-0 triangle, with `half` 0 the key-1 triangle; normals[key] is the
// unit normal of the triangle of that key.
#pragma once
#include "collision/convex.h"
#include "math/mathBox.h"

class TerrainBlock;

class TerrainConvex : public Convex
{
public:
   TerrainConvex();
   // Takes another convex's square (fields only: no links, no lists).
   void copySquare(const TerrainConvex &other);

   Box3F getBoxInTransform(const MatrixF &matrix, const Point3F &scale) override;
   Box3F getWorldBox() override;
   Point3F getSupportPoint(const VectorF &direction) override;
   void getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set) override;
   void getPolyList(AbstractPolyList *list) override;

   // The corner indices of this convex (3 or 4) and its triangles' keys.
   U32 getCorners(U32 corners[4]) const;
   U32 getTriangleKeys(U32 keys[2]) const;
   static const U32 *triangleCorners(U32 split, U32 key);

   TerrainConvex *partner;
   U8 half;
   U8 split;
   U32 squareId;
   U32 material;
   Point3F points[4];
   Point3F normals[2];
   Box3F box;
};
