// What the heads-up display controls share: the control object they read
// (the server connection's, or none before a connection exists) and the
// world their rays meet.
//
// A HUD with no connection or no control object draws nothing at all, not
// even its frame or fill, unless its own header says otherwise. Main thread
// only, while the canvas renders.
#pragma once
#include "math/mathColor.h"
#include "math/mathPoint.h"

class GameBase;
class GameConnection;
class SceneObject;

namespace hud
{
   /// Terrain, interiors and shape-based objects.
   const unsigned RayMask = 0x4 | 0x8 | 0x800;
   /// The type bit of every vehicle.
   const unsigned VehicleObjectType = 0x10000;

   /// The server connection, or null.
   GameConnection *connection();
   /// The server connection's control object, or null.
   GameBase *controlObject();
   /// The first object a ray from start to end meets under RayMask, or null;
   /// the object passed (and what it is mounted on) is left out of the test.
   SceneObject *castRay(const Point3F &start, const Point3F &end, SceneObject *skip, SceneObject *skipAlso = nullptr);
}
