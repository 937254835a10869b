/*
 * Collects polygons clipped to a view box, orders them from near to far along y, and cuts a
 * caller's polygon into the parts that land on each of them. setViewVolume comes before the
 * polygons are added, and endPoly registers each survivor in extents and sortOrder. sortNext then
 * settles one slot per call, swapping or splitting polygons that conflict. partitionPolygon calls
 * it on demand, so slots behind a fully covered area need not be sorted. Splits append to the
 * shared vertices and indices, and extents[i] has to describe polygons[i] throughout.
 */
#include "collision/depthSortList.h"
#include "console/console.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"

#include <algorithm>
#include <cmath>

namespace
{
   // A kept polygon faces the viewer, towards -y, with plane.y below -0.05. Margin lets touching
   // polygons pass the ordering tests, while the narrower OnPlaneDistance decides which corners a
   // split treats as lying on the plane.
   const F32 DropFacingY = -0.05f;
   const F32 Margin = 0.01f;
   const F32 OnPlaneDistance = 0.0005f;
}

bool DepthSortList::renderDepthWrite = false;

DepthSortList::DepthSortList()
   : sortPos(-1), currentPoly(0), currentNegD(0), currentYMax(0), furthestSwapped(0), mSetA(256), mSetB(256),
     mSetC(256), mAllowOneSidedSplit(false), mForcedSwaps(0), mSplitBudget(0), mSplitWarned(false)
{
}

// A sortPos of -1 marks the list as unsorted, which makes the next partitionPolygon start with
// sortByNearest.
void DepthSortList::clear()
{
   ClippedPolyList::clear();
   extents.clear();
   sortOrder.clear();
   sortPos = -1;
   furthestSwapped = 0;
}

void DepthSortList::setViewVolume(const MatrixF &m, const Point3F &extent)
{
   baseMatrix = m;
   mathMatrixMultiply(baseMatrix, objectMatrix, matrix);
   planeTransform.set(matrix, scale);
   normal.set(0, 1, 0);
   halfExtent = extent.times(0.5f);
   // The plane normals point out of the box, so inside is where each distance is at most 0: -x -
   // halfExtent.x <= 0 means x >= -halfExtent.x. Depth runs from 0 to 2 * halfExtent.y and is not
   // centred like x and z.
   clipPlanes.clear();
   clipPlanes.pushBack(Plane3F(-1, 0, 0, -halfExtent.x));
   clipPlanes.pushBack(Plane3F(1, 0, 0, -halfExtent.x));
   clipPlanes.pushBack(Plane3F(0, -1, 0, 0));
   clipPlanes.pushBack(Plane3F(0, 1, 0, -2.0f * halfExtent.y));
   clipPlanes.pushBack(Plane3F(0, 0, -1, -halfExtent.z));
   clipPlanes.pushBack(Plane3F(0, 0, 1, -halfExtent.z));
}

DepthSortList::Extent DepthSortList::extentOf(const Poly &poly) const
{
   Extent e = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
   for (U32 i = 0; i < poly.vertexCount; i++)
   {
      const Point3F &p = vertices[indices[poly.vertexStart + i]].point;
      e.xMin = std::fmin(e.xMin, p.x);
      e.xMax = std::fmax(e.xMax, p.x);
      e.yMin = std::fmin(e.yMin, p.y);
      e.yMax = std::fmax(e.yMax, p.y);
      e.zMin = std::fmin(e.zMin, p.z);
      e.zMax = std::fmax(e.zMax, p.z);
   }
   return e;
}

void DepthSortList::endPoly()
{
   if (polygons.empty())
      return;
   // Polygons facing away or nearly edge-on are dropped before clipping. partitionPolygon relies
   // on this when it divides by plane.y.
   if (polygons.last().plane.y >= DropFacingY)
   {
      indices.resize(polygons.last().vertexStart);
      polygons.popBack();
      return;
   }
   U32 before = polygons.size();
   ClippedPolyList::endPoly();
   if (polygons.size() != before)
      return;
   // Only a polygon with an area can be ordered and receive.
   if (polygons.last().vertexCount < 3)
   {
      indices.resize(polygons.last().vertexStart);
      polygons.popBack();
      return;
   }
   // Pushed in step with polygons, so one index serves both arrays; sortOrder alone is rearranged
   // later.
   extents.pushBack(extentOf(polygons.last()));
   sortOrder.pushBack(polygons.size() - 1);
}

bool DepthSortList::getVolumeMapping(MatrixF &mapping, Box3F &box)
{
   // The inverse leads from view space back to the space the polygons were supplied in, while box
   // stays in view coordinates.
   mapping = matrix;
   mathMatrixInverse(mapping);
   box = Box3F(-halfExtent.x, 0, -halfExtent.z, halfExtent.x, 2.0f * halfExtent.y, halfExtent.z);
   return true;
}

void DepthSortList::sortByNearest()
{
   // The stable sort keeps polygons of equal nearest depth in the order they were added. Ten
   // polygons get a budget of 4 * 10 + 256 = 296 splits.
   std::stable_sort(sortOrder.begin(), sortOrder.end(),
                    [this](U32 a, U32 b) { return extents[a].yMin < extents[b].yMin; });
   // Splits may at most quadruple the set before sorting gives up on them.
   mSplitBudget = 4 * sortOrder.size() + 256;
   mSplitWarned = false;
}

void DepthSortList::sortAll()
{
   sortByNearest();
   sortPos = -1;
   while (sortNext())
   {
   }
}

// Has to run again whenever the polygon in the slot is swapped or cut, because the cached index
// and depth would otherwise describe the old one.
void DepthSortList::setCurrent(S32 position)
{
   sortPos = position;
   currentPoly = sortOrder[U32(position)];
   currentNegD = -polygons[currentPoly].plane.d;
   currentYMax = extents[currentPoly].yMax;
}

bool DepthSortList::anyCornerBeyond(const Poly &poly, const Plane3F &plane, F32 limit, bool inFront) const
{
   for (U32 i = 0; i < poly.vertexCount; i++)
   {
      F32 d = plane.distanceTo(vertices[indices[poly.vertexStart + i]].point);
      if (inFront ? d > limit : d < -limit)
         return true;
   }
   return false;
}

// Settles slot sortPos by comparing its polygon with later ones, cheapest test first. Any test
// showing that the pair cannot conflict moves on; a pair that fails them all goes to resolve,
// which may change the slot, the order and k. False means that no slot is left.
bool DepthSortList::sortNext()
{
   sortPos++;
   if (sortPos < 0 || U32(sortPos) >= sortOrder.size())
      return false;
   setCurrent(sortPos);
   mForcedSwaps = 0;
   mAllowOneSidedSplit = false;
   bool swapped = false;

   S32 k = 0;
   while (U32(sortPos + k + 1) < sortOrder.size())
   {
      k++;
      U32 j = U32(sortPos + k);
      U32 other = sortOrder[j];
      const Extent &e = extents[other];
      const Extent &current = extents[currentPoly];
      // Beyond furthestSwapped the order is still by nearest depth, so once one polygon starts
      // behind the current one, the rest do too. Up to that slot swaps have disturbed the order,
      // and each entry needs checking.
      if (S32(j) > furthestSwapped && e.yMin + Margin >= currentYMax)
         break;
      if (!(e.xMax > current.xMin && e.xMin < current.xMax && e.zMax > current.zMin && e.zMin < current.zMax))
         continue;
      const Poly &p = polygons[other];
      const Poly &c = polygons[currentPoly];
      // Plane fronts face the viewer. The order already holds if no corner of the other polygon is
      // in front of the current plane, or no corner of the current one is behind the other's
      // plane.
      if (!anyCornerBeyond(p, c.plane, Margin, true))
         continue;
      if (!anyCornerBeyond(c, p.plane, Margin, false))
         continue;
      if (!overlapXZ(*this, c, p))
         continue;
      resolve(j, k, swapped);
   }
   return true;
}

// Tries the mildest remedy first: a swap, then cutting the current polygon, then cutting the
// other, and last a forced swap. k and swapped belong to the loop in sortNext and tell it where to
// resume.
void DepthSortList::resolve(U32 position, S32 &k, bool &swapped)
{
   const U32 p = sortOrder[position];
   bool inFront = false;
   // Only the first conflict since the slot was entered or last split may be settled by a plain
   // swap. Three polygons that overlap in a ring would otherwise keep changing places.
   if (!swapped)
   {
      const Poly &other = polygons[p];
      const Poly &current = polygons[currentPoly];
      inFront = !anyCornerBeyond(current, other.plane, Margin, true) ||
                !anyCornerBeyond(other, current.plane, Margin, false);
   }

   // Moves the other polygon to the front and shifts those between by one: [A, B, C, D] with
   // position 2 and sortPos 0 becomes [C, A, B, D]. With k = 1 the loop goes on at sortPos + 2,
   // passing over the former current polygon just compared.
   auto swap = [&] {
      for (U32 i = position; i > U32(sortPos); i--)
         sortOrder[i] = sortOrder[i - 1];
      sortOrder[U32(sortPos)] = p;
      setCurrent(sortPos);
      furthestSwapped = std::max(furthestSwapped, sortPos + k);
      k = 1;
      swapped = true;
   };
   if (inFront)
   {
      swap();
      return;
   }

   bool canSplit = mSplitBudget > 0;
   if (!canSplit && !mSplitWarned)
   {
      mSplitWarned = true;
      Con::printWarning("DepthSortList: these polygons would split without end; they keep the order they have");
   }
   Poly front, back;
   const Plane3F otherPlane = polygons[p].plane;
   const Plane3F currentPlane = polygons[currentPoly].plane;
   if (canSplit && splitPoly(polygons[currentPoly], otherPlane.getNormal(), -otherPlane.d, front, back))
   {
      mSplitBudget--;
      // The front part keeps the slot and is now in order with the other polygon. The back part
      // goes right behind it and gets its own turn; k and furthestSwapped move on by one for the
      // inserted entry.
      polygons[currentPoly] = front;
      extents[currentPoly] = extentOf(front);
      polygons.pushBack(back);
      extents.pushBack(extentOf(back));
      sortOrder.insertPtr(U32(sortPos) + 1, polygons.size() - 1);
      setCurrent(sortPos);
      k++;
      furthestSwapped++;
      swapped = false;
      return;
   }
   if (canSplit && splitPoly(polygons[p], currentPlane.getNormal(), -currentPlane.d, front, back))
   {
      mSplitBudget--;
      // The front part of the other polygon becomes the new current one, and the back part stays
      // in its old entry. k = 0 makes the loop compare again from the slot right after it.
      polygons.pushBack(front);
      extents.pushBack(extentOf(front));
      polygons[p] = back;
      extents[p] = extentOf(back);
      sortOrder.insertPtr(U32(sortPos), polygons.size() - 1);
      setCurrent(sortPos);
      furthestSwapped++;
      k = 0;
      swapped = false;
      return;
   }
   // Forced swaps are bounded so that the loop ends. With 8 polygons and sortPos 3 the limit is
   // 10, so 11 swaps pass and later conflicts keep their order.
   S32 before = mForcedSwaps++;
   if (before > 2 * (S32(sortOrder.size()) - sortPos))
      return;
   swap();
}

// Cuts a polygon by the plane n * p = offset into a part above it and a part below. Normally both
// parts must have an area, or nothing is kept and the result is false. With mAllowOneSidedSplit an
// unusable part is returned with vertexCount 0 instead. front and back must not be the same object
// as poly, since their counts are cleared first.
bool DepthSortList::splitPoly(const Poly &poly, const Point3F &n, F32 offset, Poly &front, Poly &back)
{
   mFrontCorners.clear();
   mBackCorners.clear();
   const U32 vertexCount = vertices.size();
   front.vertexCount = back.vertexCount = 0;
   if (poly.vertexCount == 0)
      return false;
   // Scaling by the squared length of n lets callers pass a normal that is not unit length: at
   // length 4, values of s up to 0.002 count as on the plane.
   const F32 onPlane = OnPlaneDistance * OnPlaneDistance * n.lengthSquared();
   auto sideOf = [&](U32 index, F32 &s) {
      s = mathDot(n, vertices[index].point) - offset;
      return s * s <= onPlane ? 0 : (s > 0 ? 1 : -1);
   };
   bool strictFront = false, strictBack = false;
   U32 prev = indices[poly.vertexStart + poly.vertexCount - 1];
   F32 prevS;
   S32 prevSide = sideOf(prev, prevS);
   for (U32 i = 0; i < poly.vertexCount; i++)
   {
      U32 cur = indices[poly.vertexStart + i];
      F32 curS;
      S32 curSide = sideOf(cur, curS);
      if (curSide == 0)
      {
         mBackCorners.pushBack(cur);
         mFrontCorners.pushBack(cur);
      }
      else
      {
         if (curSide * prevSide < 0)
         {
            const Point3F &c = vertices[cur].point;
            const Point3F &pr = vertices[prev].point;
            F32 denominator = mathDot(n, pr) - mathDot(n, c);
            // t runs from the current corner to the previous one. With the current corner at -1
            // and the previous at 3, t = 1 / 4. The crossing is added to both parts before the
            // current corner, which preserves the winding.
            F32 t = denominator != 0.0f ? (offset - mathDot(n, c)) / denominator : 0.0f;
            ClippedPolyList::Vertex crossing;
            crossing.point = c.plus(pr.minus(c).times(t));
            crossing.mask = 0;
            vertices.pushBack(crossing);
            mFrontCorners.pushBack(vertices.size() - 1);
            mBackCorners.pushBack(vertices.size() - 1);
         }
         (curSide > 0 ? mFrontCorners : mBackCorners).pushBack(cur);
         (curSide > 0 ? strictFront : strictBack) = true;
      }
      prev = cur;
      prevSide = curSide;
   }

   if (mAllowOneSidedSplit)
   {
      if (!strictFront || mFrontCorners.size() < 3)
         mFrontCorners.clear();
      if (!strictBack || mBackCorners.size() < 3)
         mBackCorners.clear();
   }
   else if (mFrontCorners.size() < 3 || mBackCorners.size() < 3 || !strictFront || !strictBack)
   {
      vertices.resize(vertexCount);
      return false;
   }

   Poly out = poly;
   // The parts get fresh index ranges at the end, so ranges held by other polygons stay valid. The
   // plane and other fields are copied from poly.
   out.vertexStart = indices.size();
   out.vertexCount = mFrontCorners.size();
   for (U32 index : mFrontCorners)
      indices.pushBack(index);
   front = out;
   out.vertexStart = indices.size();
   out.vertexCount = mBackCorners.size();
   for (U32 index : mBackCorners)
      indices.pushBack(index);
   back = out;
   return true;
}

// Tests whether two convex outlines overlap when seen along y. Crossing edges or an edge midpoint
// strictly inside decide at once; shared borders alone do not count.
bool DepthSortList::overlapXZ(const DepthSortList &list, const Poly &a, const Poly &b)
{
   auto corner = [&](const Poly &poly, U32 i) -> const Point3F & {
      return list.vertices[list.indices[poly.vertexStart + i]].point;
   };
   // Value of point against the edge s -> e: negative on its inner side.
   auto side = [](const Point3F &s, const Point3F &e, F32 x, F32 z) {
      // Outlines run clockwise with x to the right and z up. For an edge from (0,0) to (0,1) in x
      // and z, the point (1,0) gives -1, which is inside.
      F32 nx = s.z - e.z, nz = e.x - s.x;
      return nx * x + nz * z - (nx * s.x + nz * s.z);
   };
   if (a.vertexCount == 0 || b.vertexCount == 0)
      return false;

   for (U32 i = 0; i < a.vertexCount; i++)
   {
      const Point3F &as = corner(a, (i + a.vertexCount - 1) % a.vertexCount);
      const Point3F &ae = corner(a, i);
      F32 mx = (as.x + ae.x) * 0.5f, mz = (as.z + ae.z) * 0.5f;
      bool midInside = true;
      for (U32 j = 0; j < b.vertexCount; j++)
      {
         const Point3F &bs = corner(b, (j + b.vertexCount - 1) % b.vertexCount);
         const Point3F &be = corner(b, j);
         if (!(side(bs, be, mx, mz) < 0.0f))
            midInside = false;
         F32 a0 = side(bs, be, as.x, as.z), a1 = side(bs, be, ae.x, ae.z);
         F32 b0 = side(as, ae, bs.x, bs.z), b1 = side(as, ae, be.x, be.z);
         if (((a0 < 0 && a1 > 0) || (a0 > 0 && a1 < 0)) && ((b0 < 0 && b1 > 0) || (b0 > 0 && b1 < 0)))
            return true;
      }
      if (midInside)
         return true;
   }

   // Catches what the edge tests miss, such as identical outlines, whose edges never properly
   // cross and whose midpoints lie on the border, or b lying wholly within a.
   auto centroidInside = [&](const Poly &of, const Poly &in) {
      F32 cx = 0, cz = 0;
      for (U32 i = 0; i < of.vertexCount; i++)
      {
         cx += corner(of, i).x;
         cz += corner(of, i).z;
      }
      cx /= F32(of.vertexCount);
      cz /= F32(of.vertexCount);
      for (U32 j = 0; j < in.vertexCount; j++)
      {
         const Point3F &s = corner(in, (j + in.vertexCount - 1) % in.vertexCount);
         const Point3F &e = corner(in, j);
         if (side(s, e, cx, cz) > 0.0f)
            return false;
      }
      return true;
   };
   return centroidInside(b, a) || centroidInside(a, b);
}

// Trims piece by each edge of the receiver in turn, as seen along y. What falls outside an edge
// goes to pieces, and what survives them all is covered. A receiver in the middle of a larger
// square yields four outside pieces and one covered part.
void DepthSortList::clipAgainst(const Poly &receiver, Poly piece, Vector<Poly> &pieces, Vector<Poly> &covered,
                                Vector<Point3F> &coveredPoints)
{
   mAllowOneSidedSplit = true;
   const U32 indexCount = indices.size(), vertexCount = vertices.size(), pieceCount = pieces.size();
   const U32 start = piece.vertexStart, count = piece.vertexCount;

   U32 prev = indices[receiver.vertexStart + receiver.vertexCount - 1];
   for (U32 i = 0; i < receiver.vertexCount && piece.vertexCount > 0; i++)
   {
      U32 cur = indices[receiver.vertexStart + i];
      const Point3F &p = vertices[prev].point;
      const Point3F &c = vertices[cur].point;
      // The normal has no y part, so the cut is a plane parallel to the view direction, with its
      // front outside the receiver.
      Point3F edgeNormal(p.z - c.z, 0, c.x - p.x);
      F32 offset = mathDot(edgeNormal, p);
      Poly outside, inside;
      splitPoly(piece, edgeNormal, offset, outside, inside);
      if (outside.vertexCount > 0)
         pieces.pushBack(outside);
      piece.vertexStart = inside.vertexStart;
      piece.vertexCount = inside.vertexCount;
      prev = cur;
   }
   mAllowOneSidedSplit = false;

   if (piece.vertexCount > 0)
   {
      Poly part = piece;
      // In covered, vertexStart counts into coveredPoints and not into indices.
      part.vertexStart = coveredPoints.size();
      for (U32 i = 0; i < piece.vertexCount; i++)
         coveredPoints.pushBack(vertices[indices[piece.vertexStart + i]].point);
      covered.pushBack(part);
      return;
   }
   // Nothing was covered, so the cuts are undone and the piece goes back whole; otherwise each
   // missed receiver would leave it more fragmented.
   piece.vertexStart = start;
   piece.vertexCount = count;
   indices.resize(indexCount);
   vertices.resize(vertexCount);
   pieces.resize(pieceCount);
   pieces.pushBack(piece);
}

// Walks the receivers from near to far. mSetA holds what is still uncovered, and an occluding
// receiver replaces it with the leftovers gathered in mSetB. The corners are given in view space,
// and their depth is not compared with that of the receivers.
void DepthSortList::partitionPolygon(const Point3F *points, U32 count, Vector<Poly> &covered,
                                     Vector<Point3F> &coveredPoints)
{
   if (!points || count < 3)
      return;
   if (sortPos < 0)
      sortByNearest();
   mSetA.clear();
   mSetB.clear();
   mSetC.clear();
   Poly caller = {};
   caller.vertexStart = indices.size();
   caller.vertexCount = count;
   caller.occludes = 1;
   for (U32 i = 0; i < count; i++)
   {
      ClippedPolyList::Vertex vertex;
      vertex.point = points[i];
      vertex.mask = 0;
      vertices.pushBack(vertex);
      indices.pushBack(vertices.size() - 1);
   }
   mSetA.pushBack(caller);

   for (U32 i = 0; !mSetA.empty(); i++)
   {
      // Sorts only when the walk reaches sortPos. The bounds test below is still needed: after a
      // full sort of 3 polygons, one failed call leaves sortPos at 4, and the next walk reaches i
      // = 3 without calling sortNext.
      if (S32(i) >= sortPos && !sortNext())
         break;
      if (i >= sortOrder.size())
         break;
      const Poly receiver = polygons[sortOrder[i]];
      const bool passThrough = (receiver.occludes & 1) == 0;
      const U32 firstCovered = covered.size();
      const Vector<Poly> working = mSetA;
      // The leftovers of a receiver without the occludes bit go to mSetC and are thrown away, so
      // mSetA passes on whole to the polygons behind it.
      for (const Poly &piece : working)
         clipAgainst(receiver, piece, passThrough ? mSetC : mSetB, covered, coveredPoints);
      const Plane3F &plane = receiver.plane;
      for (U32 c = firstCovered; c < covered.size(); c++)
         for (U32 k = 0; k < covered[c].vertexCount; k++)
         {
            Point3F &p = coveredPoints[covered[c].vertexStart + k];
            // Solves the receiver's plane equation for y to drop the point onto it. For the plane
            // (0,-1,0) with d = 5 this gives y = 5.
            p.y = -(plane.d + plane.x * p.x + plane.z * p.z) / plane.y;
         }
      if (!passThrough)
      {
         mSetA = mSetB;
         mSetB.clear();
      }
      mSetC.clear();
   }
}

namespace
{
   // The view box's outline: corner c has x from bit 2, y from bit 1 and z
   // from bit 0 (set is +), and a colour of its own.
   void renderViewBox(const Point3F &halfExtent)
   {
      static const F32 colours[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                        {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
      static const U8 loops[6][4] = {{0, 2, 6, 4}, {0, 2, 3, 1}, {0, 1, 5, 4},
                                     {3, 2, 6, 7}, {7, 6, 4, 5}, {3, 7, 5, 1}};
      glDisable(GL_CULL_FACE);
      for (const U8 *loop : loops)
      {
         glBegin(GL_LINE_LOOP);
         for (U32 k = 0; k < 4; k++)
         {
            const U32 c = loop[k];
            glColor3f(colours[c][0], colours[c][1], colours[c][2]);
            glVertex3f(c & 4 ? halfExtent.x : -halfExtent.x, c & 2 ? 2.0f * halfExtent.y : 0.0f,
                       c & 1 ? halfExtent.z : -halfExtent.z);
         }
         glEnd();
      }
   }
}

void DepthSortList::render()
{
   glPushMatrix();
   // This saves the depth test and depth mask only, which is why blending and culling are switched
   // off by hand at the end.
   glPushAttrib(GL_DEPTH_BUFFER_BIT);
   MatrixF viewToWorld = baseMatrix;
   mathMatrixInverse(viewToWorld);
   MatrixF columns;
   // The vertices are in view space, so the inverse brings them back to the world; it is
   // transposed because OpenGL expects matrices in column order.
   viewToWorld.writeTransposed(columns);
   glMultMatrixf(columns.m);

   if (!vertices.empty())
      glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].point);
   glEnableClientState(GL_VERTEX_ARRAY);
   glColor4f(1, 0, 0, 0.25f);
   glEnable(GL_BLEND);
   glEnable(GL_CULL_FACE);
   glEnable(GL_DEPTH_TEST);
   glDepthMask(renderDepthWrite ? 1 : 0);
   glDisable(GL_CULL_FACE);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // A value of 0 or more draws just the polygon at that place in the sorted order, not the one
   // with that polygon index.
   const S32 only = Con::getVariableInt("$only", -1);
   for (U32 position = 0; position < sortOrder.size(); position++)
   {
      if (only >= 0 && U32(only) != position)
         continue;
      const U32 p = sortOrder[position];
      if (p >= polygons.size() || !polygons[p].vertexCount)
         continue;
      glDrawElements(GL_POLYGON, GLsizei(polygons[p].vertexCount), GL_UNSIGNED_INT,
                     &indices[polygons[p].vertexStart]);
   }
   glDisable(GL_BLEND);
   glDisable(GL_CULL_FACE);
   glDisableClientState(GL_VERTEX_ARRAY);

   renderViewBox(halfExtent);
   glPopAttrib();
   glPopMatrix();
}
