// ShadowBspTree: which parts of a set of polygons lie in the shadow of other
// polygons, for one directional light.
//
// The lighting code makes a tree for one light and one object, turns
// occluding faces into ShadowPoly records, builds each one's shadow volume
// (addShadowVolume: a chain of planes whose front sides enclose the region
// behind the polygon along the light) and pushes the polygons through the
// tree in order. A fragment that ends inside a volume is in shadow and is
// recorded against that volume in its surface record; a fragment that ends
// in empty space is lit, and its own volume is hung into the tree there.
//
// Invariants a caller must know:
// - A polygon holds at most MaxPoints points, wound counter-clockwise about
//   its plane's normal; polygons claiming more are refused with an error.
// - pushPoly and getLitArea take the polygon: it and its pieces are freed.
// - Surface records come from allocSurface and belong to the tree.
// - Main thread only; all storage goes with the tree.
#pragma once
#include "core/dataChunker.h"
#include "core/tVector.h"
#include "math/mathPlane.h"
#include "platform/types.h"

struct qnLightRecord;

class ShadowBspTree
{
public:
   enum
   {
      MaxPoints = 32,
   };

   // The caller's record of the volumes that shadow one surface (each once).
   struct SurfaceInfo
   {
      Vector<U32> shadowVolumes;
   };

   struct ShadowNode
   {
      ShadowNode *front;
      ShadowNode *back;
      U32 planeIndex;
      U32 volumeIndex;
      SurfaceInfo *surface; // null for every node the tree makes
   };

   struct ShadowPoly
   {
      U32 numPoints;
      Point3F points[MaxPoints];
      Plane3F plane;
      ShadowNode *lastNode;
      S32 volumeIndex; // -1 until addShadowVolume builds one
      ShadowPoly *next;
      SurfaceInfo *surface;
   };

   ShadowBspTree();
   ~ShadowBspTree();

   ShadowPoly *allocPoly();
   ShadowPoly *copyPoly(const ShadowPoly *poly);
   // Frees the polygon and every polygon linked after it.
   void freePolys(ShadowPoly *list);
   SurfaceInfo *allocSurface();

   U32 addPlane(const Plane3F &plane);
   const Plane3F &planeAt(U32 index) const { return mPlanes[index]; }
   ShadowNode *volumeAt(U32 index) const { return mVolumes[index]; }
   U32 getVolumeCount() const { return mVolumes.size(); }

   // Builds the polygon's shadow volume and sets its volume index; only for
   // a directional light with a finite, non-zero direction.
   void addShadowVolume(ShadowPoly *poly, const qnLightRecord &light);
   // Pushes the polygon through the tree from the slot (&root for a new one).
   void pushPoly(ShadowNode **slot, ShadowPoly *poly);
   ShadowNode **rootSlot() { return &mRoot; }
   ShadowNode *getRoot() const { return mRoot; }

   F32 getPolyArea(const ShadowPoly *list) const;
   // Area of the parts of the polygon outside the volume; frees the polygon.
   F32 getLitArea(ShadowNode *volume, ShadowPoly *poly);

   ShadowNode *getFirstShadowingVolume() const { return mFirstShadowingVolume; }
   const Vector<ShadowNode **> &getReceivingSlots() const { return mReceivingSlots; }

   // Side of a polygon against a plane.
   enum Side
   {
      On,
      Front,
      Back,
      Spanning,
   };
   Side classify(const ShadowPoly *poly, const Plane3F &plane) const;
   // Splits poly into a front and a back part and frees it; false (nothing
   // changed) when a part would pass MaxPoints: such a polygon is handled
   // whole, on the side of its centre (warned once).
   bool split(ShadowPoly *poly, const Plane3F &plane, ShadowPoly *&front, ShadowPoly *&back);

private:
   struct Work
   {
      ShadowNode **slot;
      ShadowNode *node;
      ShadowPoly *poly;
   };

   ShadowNode *allocNode();
   // Side of a polygon that spans a plane but cannot be split.
   Side sideOfCentre(const ShadowPoly *poly, const Plane3F &plane) const;
   bool refuse(const ShadowPoly *poly, const char *operation) const;
   void recordShadow(ShadowPoly *poly, const ShadowNode *node);
   ShadowNode *volumeOf(const ShadowPoly *poly) const;

   Vector<SurfaceInfo *> mSurfaces;
   DataChunker mNodePool;
   DataChunker mPolyPool;
   ShadowNode *mRoot;
   Vector<ShadowNode *> mVolumes;
   Vector<Plane3F> mPlanes;
   ShadowNode *mFreeNodes;
   ShadowPoly *mFreePolys;
   Vector<ShadowNode **> mReceivingSlots;
   ShadowNode *mFirstShadowingVolume;
   Vector<Work> mWork; // explicit stack of pushPoly and getLitArea

   ShadowBspTree(const ShadowBspTree &) = delete;
   ShadowBspTree &operator=(const ShadowBspTree &) = delete;
};
