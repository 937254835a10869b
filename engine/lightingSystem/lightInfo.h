// LightInfo: one light as the lighting code hands it to the scene code.
// Only the kind and the direction are read below the lighting system; a
// directional light's direction is the way its rays travel.
#pragma once
#include "math/mathPoint.h"
#include "platform/types.h"

struct LightInfo
{
   enum Type
   {
      Point = 0,
      Spot = 1,
      Vector = 2, // directional
      Ambient = 3,
   };

   S32 type = Point;
   Point3F direction = Point3F(0.0f, 0.0f, -1.0f);
};
