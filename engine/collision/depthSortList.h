// A clipped poly list that gathers the polygons inside a box-shaped view
// volume in front of a viewer (for shadows: the light), keeps those facing
// the viewer, orders them front to back (splitting polygons where no
// consistent order exists), and cuts a caller's polygon into the pieces
// that fall on each receiving polygon, projected onto it.
//
// The view looks along +y of the list's space: depth is y, x and z the
// image plane. Use: clear, setViewVolume, a facing normal, let the objects
// emit their polygons, then sortAll or partitionPolygon (which sorts as it
// goes). Splitting only appends (polygons, extents, vertices) until the
// next clear, and is bounded: a set of polygons that would split without
// end is cut off with a console warning and keeps the order it has.
#pragma once
#include "collision/clippedPolyList.h"

class DepthSortList : public ClippedPolyList
{
public:
   struct Extent
   {
      F32 xMin, xMax, yMin, yMax, zMin, zMax;
   };

   Vector<Extent> extents;
   Vector<U32> sortOrder;
   Point3F halfExtent;
   S32 sortPos;
   // The polygon at sortPos (an index into polygons) and what sorting reads
   // of it.
   U32 currentPoly;
   F32 currentNegD;
   F32 currentYMax;
   S32 furthestSwapped;

   // The depth-write mask of the debug drawing; its users set it before
   // they draw.
   static bool renderDepthWrite;

   DepthSortList();

   void clear();
   void setViewVolume(const MatrixF &m, const Point3F &extent);
   void endPoly() override;
   bool getVolumeMapping(MatrixF &mapping, Box3F &box) override;

   void sortAll();
   // The parts of the polygon (count points in list space) that the
   // receivers cover, front to back: one covered polygon per piece, its
   // corners in coveredPoints projected onto its receiver's plane.
   void partitionPolygon(const Point3F *points, U32 count, Vector<Poly> &covered, Vector<Point3F> &coveredPoints);

   // Debug drawing through the GL binding, in world space: the polygons in
   // sort order, translucent red with depth testing (only the one at
   // position "$only" when that is not negative), then the view box's
   // outline with its corners coloured by number.
   void render();

   void sortByNearest();
   bool sortNext();
   static bool overlapXZ(const DepthSortList &list, const Poly &a, const Poly &b);
   bool splitPoly(const Poly &poly, const Point3F &normal, F32 offset, Poly &front, Poly &back);

private:
   Vector<U32> mFrontCorners;
   Vector<U32> mBackCorners;
   Vector<Poly> mSetA;
   Vector<Poly> mSetB;
   Vector<Poly> mSetC;
   bool mAllowOneSidedSplit;
   S32 mForcedSwaps;
   U32 mSplitBudget;
   bool mSplitWarned;

   Extent extentOf(const Poly &poly) const;
   void setCurrent(S32 position);
   void resolve(U32 position, S32 &k, bool &swapped);
   bool trySplit();
   void clipAgainst(const Poly &receiver, Poly piece, Vector<Poly> &pieces, Vector<Poly> &covered,
                    Vector<Point3F> &coveredPoints);
   bool anyCornerBeyond(const Poly &poly, const Plane3F &plane, F32 limit, bool inFront) const;
};
