// What a shape-based object asks of the lighting system to cast its dynamic
// shadows. The lighting system sits above the game objects, so it installs
// a maker here; each shape-based object makes its caster on its first
// shadow and owns it from then on.
#pragma once
#include "platform/types.h"

class ShapeBase;
class TSShapeInstance;

class ShapeShadowCaster
{
public:
   virtual ~ShapeShadowCaster() = default;

   /// Draws the object's shadows for this frame (the object's lights are
   /// set up): farLevel and minLevel are the datablock class's shadow
   /// levels, nodeIndex its shadow node (-1 none).
   virtual void render(ShapeBase *object, TSShapeInstance *instance, F32 distance, F32 fogAmount, F32 farLevel,
                       F32 minLevel, S32 nodeIndex, bool canMove, bool canAnimate) = 0;

   /// A new caster, or null while no lighting system has installed a maker.
   static ShapeShadowCaster *make() { return smMaker ? smMaker() : nullptr; }
   static void setMaker(ShapeShadowCaster *(*maker)()) { smMaker = maker; }

private:
   static inline ShapeShadowCaster *(*smMaker)() = nullptr;
};
