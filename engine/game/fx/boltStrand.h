// BoltStrand: the drawn shape of one lightning bolt. A coarse path of major
// nodes runs from the cloud to the ground; each major segment is split into
// a fine path of minor nodes that is chosen anew every frame (the bolt
// flickers) until the bolt starts to fade; side branches split off the
// major segments and branch further. A bolt is drawn as one camera-facing
// triangle strip per strand, in the caller's current colour and texture.
//
// Invariants a caller must know:
// - A path holds at most BoltPath::MaxNodes nodes; asking for more gets
//   MaxNodes. A path of n >= 2 nodes starts at fromPoint and ends exactly at
//   toPoint.
// - Every uniform draw comes from sharedRandom; the cone directions from
//   mathRandomConeDirection's own generator.
// - All branches of all depths sit in the branch list of the bolt whose
//   addBranches made them; they fade with it and are never advanced alone.
// - Client-only and visual: nothing here is sent over the network.
#pragma once
#include "math/mathPoint.h"
#include "platform/types.h"

#include <vector>

struct BoltNode
{
   Point3F point;
   VectorF direction;
};

struct BoltPath
{
   enum
   {
      MaxNodes = 10,
   };

   BoltNode nodes[MaxNodes];
   Point3F fromPoint;
   Point3F toPoint;
   U32 nodeCount = 0;
   /// Largest deviation of a step from the direction of the node before,
   /// in degrees.
   F32 spread = 0.0f;

   /// Fills the nodes from fromPoint to toPoint: each inner node steps from
   /// the one before by between segmentLength and segmentLength / cos(spread)
   /// in a random direction within spread of that node's heading, and heads
   /// for toPoint itself.
   void scatterNodes();
};

/// One vertex of a drawn strip.
struct BoltStripVertex
{
   F32 u;
   F32 v;
   Point3F point;
};

class BoltStrand
{
public:
   BoltStrand();

   /// The coarse path from fromPoint to toPoint with coarseCount nodes and
   /// coarseSpread, then the fine paths.
   void build();
   /// One fine path per major segment, with fineCount nodes and fineSpread.
   void rebuildFinePaths();
   /// Branches off about 30 percent of the major segments, each of depth 4
   /// and 0.3 of this bolt's width.
   void addBranches();
   /// A branch from start to end (70 percent of the time, depth above 0)
   /// at least 0.75 wide, and two children from its end with depth - 1.
   void addBranch(const Point3F &start, const Point3F &end, S32 depth, F32 width);
   /// Ages the bolt by dt seconds: it shows after showDelay, stays bright
   /// for holdSpan and then fades over fadeSpan.
   void advance(F32 dt);
   /// The strip of this bolt and its branches, facing the camera (GL; the
   /// caller has set colour and texture).
   void draw(const Point3F &cameraPosition);

   /// The strip vertices of one path (texture u = node number, v 1 then 0
   /// across the width); the last node only with renderLastPoint. Returns
   /// how many of out (room for 2 x MaxNodes) were written.
   U32 stripVertices(const BoltPath &path, const Point3F &cameraPosition, bool renderLastPoint,
                     BoltStripVertex *out) const;

   /// The colour's alpha while fading: 1 - fadeFraction, not below 0.
   F32 fadeAlpha() const;

   BoltPath coarsePath;
   std::vector<BoltPath> finePaths;
   std::vector<BoltStrand> branchList;
   F32 fadeSpan;
   F32 clock;
   F32 holdSpan;
   bool fading;
   F32 fadeFraction;
   bool shown;
   F32 showDelay;
   F32 width;
   Point3F fromPoint;
   Point3F toPoint;
   U32 coarseCount;
   F32 coarseSpread;
   U32 fineCount;
   F32 fineSpread;

private:
   void drawPath(const BoltPath &path, const Point3F &cameraPosition, bool renderLastPoint) const;
};
