// InteriorInstance: one placed interior: its detail levels (owned
// Interiors) and per level the vertex lighting colours, one per winding
// entry; objects standing on one of its surfaces take their ambient colour
// from those colours.
//
// Collision (rays, polygon lists, convex pieces) answers from detail level
// 0 in interior space; the first level added sets the object box. Vehicles
// collide with the level's vehicle hulls when it has them, everything else
// with its main hulls.
#pragma once
#include "core/tVector.h"
#include "math/mathColor.h"
#include "sim/sceneObject.h"

class Interior;

class InteriorInstance : public SceneObject
{
public:
   enum
   {
      InteriorObjectType = 0x8,
      VehicleObjectType = 0x10000,
   };

   InteriorInstance();
   ~InteriorInstance() override;

   // Takes the interior as the next detail level, with its vertex colours
   // (null for none).
   void addDetailLevel(Interior *interior, Vector<ColorI> *vertexColors);
   Interior *getDetailLevel(U32 level) const;
   // The vertex colours of a level, or null for none or no such level.
   const Vector<ColorI> *getDetailVertexColors(U32 level) const;

   bool sampleAmbientLight(const RayHit &hit, ColorF &colour) override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   void collectConvexes(const Box3F &box, Convex *querying) override;

private:
   Vector<Interior *> mDetailLevels;
   Vector<Vector<ColorI> *> mVertexColors;
};
