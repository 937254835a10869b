// InteriorInstance: one placed interior. So far it holds what the ambient
// sampling reads: its detail levels (owned Interiors) and per level the
// vertex lighting colours, one per winding entry; objects standing on one
// of its surfaces take their ambient colour from those colours.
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

private:
   Vector<Interior *> mDetailLevels;
   Vector<Vector<ColorI> *> mVertexColors;
};
