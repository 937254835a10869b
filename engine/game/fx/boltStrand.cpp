/*
 * Makes and draws a jagged bolt between two points as a ribbon turned to the camera. build
 * scatters a coarse path and then a fine path between each two coarse nodes; addBranches needs
 * that coarse path, so it comes after build. advance moves the clock that decides when the strand
 * shows and fades, and draw reads those flags. The shapes come from sharedRandom, so building
 * again gives another bolt.
 */
#include "game/fx/boltStrand.h"

#include "math/mathDirections.h"
#include "math/mathRandom.h"
#include "platform/platformGL.h"

#include <cmath>

namespace
{
   const F32 DegreesToRadians = 3.1415927f / 180.0f;

   Point3F headingTo(const Point3F &from, const Point3F &to)
   {
      VectorF direction = to.minus(from);
      // Points closer than 0.0001 give their tiny difference unscaled, which avoids dividing by
      // almost nothing.
      if (direction.length() > 0.0001f)
         direction.divideInPlace(direction.length());
      return direction;
   }
}

//----------------------------------------------------------------------------
// Paths

void BoltPath::scatterNodes()
{
   // The limit is written back to nodeCount, so later loops over nodes stay inside the array as
   // well.
   if (nodeCount > U32(MaxNodes))
      nodeCount = MaxNodes;
   if (nodeCount == 0)
      return;
   // Handled apart because n - 1 would be zero in the division below.
   if (nodeCount == 1)
   {
      nodes[0].point = toPoint;
      nodes[0].direction = VectorF(0, 0, 0);
      return;
   }
   const U32 n = nodeCount;
   const F32 length = toPoint.minus(fromPoint).lengthOrZero();
   const F32 segmentLength = length / F32(n - 1);
   // A step turned by spread must be this long to cover segmentLength along the axis: at 60
   // degrees, twice as long. spread has to stay below 90, where the cosine reaches 0.
   const F32 maxSegmentLength = segmentLength / std::cos(spread * DegreesToRadians);

   nodes[0].point = fromPoint;
   nodes[0].direction = headingTo(fromPoint, toPoint);
   for (U32 i = 1; i + 1 < n; i++)
   {
      const F32 step = segmentLength + sharedRandom.nextFloat() * (maxSegmentLength - segmentLength);
      VectorF direction;
      // The cone is around the previous node's heading to toPoint, not around the last step, so
      // the walk keeps being drawn back to the end.
      mathRandomConeDirection(direction, nodes[i - 1].direction, 0.0f, spread, 0.0f, 360.0f);
      nodes[i].point = nodes[i - 1].point.plus(direction.times(step));
      nodes[i].direction = headingTo(nodes[i].point, toPoint);
   }
   // The end is set outright, so the path meets toPoint however far the steps strayed.
   nodes[n - 1].point = toPoint;
   nodes[n - 1].direction = VectorF(0, 0, 0);
}

//----------------------------------------------------------------------------
// Shape

BoltStrand::BoltStrand()
   : fadeSpan(1.0f), clock(0.0f), holdSpan(0.0f), fading(false), fadeFraction(0.0f), shown(false),
     showDelay(0.0f), width(0.1f), fromPoint(0, 0, 0), toPoint(0, 0, 0), coarseCount(0), coarseSpread(0.0f),
     fineCount(0), fineSpread(0.0f)
{
}

void BoltStrand::build()
{
   coarsePath.fromPoint = fromPoint;
   coarsePath.toPoint = toPoint;
   coarsePath.nodeCount = coarseCount;
   coarsePath.spread = coarseSpread;
   coarsePath.scatterNodes();
   rebuildFinePaths();
}

void BoltStrand::rebuildFinePaths()
{
   finePaths.clear();
   if (coarsePath.nodeCount <= 1)
      return;
   // Neighbouring paths share a coarse node and so join up; 10 coarse nodes give 9 fine paths.
   for (U32 i = 0; i + 1 < coarsePath.nodeCount; i++)
   {
      BoltPath path;
      path.fromPoint = coarsePath.nodes[i].point;
      path.toPoint = coarsePath.nodes[i + 1].point;
      path.nodeCount = fineCount;
      path.spread = fineSpread;
      path.scatterNodes();
      finePaths.push_back(path);
   }
}

void BoltStrand::addBranches()
{
   for (U32 i = 0; i + 1 < coarsePath.nodeCount; i++)
   {
      // About three in ten coarse segments get a branch, 20 to 40 degrees off the segment and 0.5
      // to 1.5 times its length.
      if (sharedRandom.nextFloat() > 0.3f)
         continue;
      const Point3F start = coarsePath.nodes[i].point;
      VectorF direction = coarsePath.nodes[i + 1].point.minus(start);
      const F32 length = direction.length();
      direction.normalizeIfNonZero();
      VectorF turned;
      mathRandomConeDirection(turned, direction, 20.0f, 40.0f, 0.0f, 360.0f);
      const F32 f = sharedRandom.nextFloat() + 0.5f;
      addBranch(start, start.plus(turned.times(f * length)), 4, width * 0.3f);
   }
}

void BoltStrand::addBranch(const Point3F &start, const Point3F &end, S32 depth, F32 branchWidth)
{
   // Ends the recursion by depth or, about three times in ten, by chance. Starting at depth 4 one
   // call adds at most 1 + 2 + 4 + 8 = 15 strands, all to this strand's own list and not nested.
   if (depth <= 0 || sharedRandom.nextFloat() > 0.7f)
      return;
   // No branch is thinner than 0.75: a strand of width 0.1 asks for 0.03 and gets 0.75.
   branchWidth = branchWidth > 0.75f ? branchWidth : 0.75f;
   VectorF direction = end.minus(start);
   const F32 length = direction.length();
   if (length > 0.0001f)
      direction.divideInPlace(length);

   BoltStrand branch;
   branch.width = branchWidth;
   branch.fromPoint = start;
   branch.toPoint = end;
   branch.coarseCount = 3;
   branch.coarseSpread = 30.0f;
   branch.fineCount = 3;
   branch.fineSpread = 10.0f;
   // advance does not reach the branches, so they must start out shown or draw would skip them.
   branch.shown = true;
   branch.build();
   branchList.push_back(branch);

   Point3F childEnds[2];
   for (Point3F &childEnd : childEnds)
   {
      VectorF turned;
      mathRandomConeDirection(turned, direction, 10.0f, 45.0f, 0.0f, 360.0f);
      const F32 f = sharedRandom.nextFloat() + 0.5f;
      childEnd = end.plus(turned.times(f * length));
   }
   addBranch(end, childEnds[0], depth - 1, branchWidth * 0.3f);
   addBranch(end, childEnds[1], depth - 1, branchWidth * 0.3f);
}

//----------------------------------------------------------------------------
// Time

void BoltStrand::advance(F32 dt)
{
   clock += dt;
   if (holdSpan < clock)
   {
      fading = true;
      fadeFraction = clock / fadeSpan + holdSpan / fadeSpan;
   }
   // The wait may have run past holdSpan and set fading. Showing the strand clears that and
   // restarts the clock, so the hold counts from the moment it appears.
   if (showDelay < clock && !shown)
   {
      shown = true;
      clock = 0.0f;
      fading = false;
   }
}

F32 BoltStrand::fadeAlpha() const
{
   // fadeFraction can grow past 1, so alpha is held at 0.
   const F32 alpha = 1.0f - fadeFraction;
   return alpha > 0.0f ? alpha : 0.0f;
}

//----------------------------------------------------------------------------
// Drawing

U32 BoltStrand::stripVertices(const BoltPath &path, const Point3F &cameraPosition, bool renderLastPoint,
                              BoltStripVertex *out) const
{
   // out must have room for two vertices a node, 2 * MaxNodes at most.
   const U32 count = path.nodeCount < U32(BoltPath::MaxNodes) ? path.nodeCount : U32(BoltPath::MaxNodes);
   U32 written = 0;
   for (U32 j = 0; j < count; j++)
   {
      const bool last = j + 1 == count;
      // The next path begins at this same point, so only the final path draws its last one.
      if (last && !renderLastPoint)
         continue;
      const Point3F &point = path.nodes[j].point;
      VectorF direction;
      // The last node has no successor and takes the direction from the one before it.
      if (last)
         direction = j > 0 ? point.minus(path.nodes[j - 1].point) : VectorF(0, 0, 0);
      else
         direction = path.nodes[j + 1].point.minus(point);
      direction.normalizeIfNonZero();
      // At right angles to both the line of sight and the path, so the ribbon shows its full
      // width, half on each side. Seen exactly end on, the product is zero and both vertices fall
      // on the node.
      VectorF side = mathCross(point.minus(cameraPosition), direction);
      side.normalizeIfNonZero();
      side.scaleInPlace(width / 2.0f);
      // u is the node's index, so the texture advances by one unit a node.
      out[written++] = BoltStripVertex{F32(j), 1.0f, point.minus(side)};
      out[written++] = BoltStripVertex{F32(j), 0.0f, point.plus(side)};
   }
   return written;
}

void BoltStrand::drawPath(const BoltPath &path, const Point3F &cameraPosition, bool renderLastPoint) const
{
   BoltStripVertex vertices[2 * BoltPath::MaxNodes];
   const U32 count = stripVertices(path, cameraPosition, renderLastPoint, vertices);
   for (U32 i = 0; i < count; i++)
   {
      glTexCoord2f(vertices[i].u, vertices[i].v);
      glVertex3f(vertices[i].point.x, vertices[i].point.y, vertices[i].point.z);
   }
}

void BoltStrand::draw(const Point3F &cameraPosition)
{
   if (!shown)
      return;
   // New fine paths at each draw make the bolt flicker about fixed coarse nodes; once fading
   // starts the last shape stays.
   if (!fading)
      rebuildFinePaths();
   // One strip runs through all fine paths, leaving no gaps where they meet.
   glBegin(GL_TRIANGLE_STRIP);
   for (size_t i = 0; i < finePaths.size(); i++)
      drawPath(finePaths[i], cameraPosition, i + 1 == finePaths.size());
   glEnd();
   for (BoltStrand &branch : branchList)
   {
      // Passed on before drawing, so the branches stop flickering together with this strand.
      if (fading)
         branch.fading = true;
      branch.draw(cameraPosition);
   }
}
