/*
 * Gives the HUDs one route to the control object and a ray cast that can ignore up to two objects.
 */
#include "game/hud/hudControl.h"

#include "collision/collision.h"
#include "game/gameConnection.h"
#include "sim/container.h"

namespace hud
{
   GameConnection *connection() { return GameConnection::getServerConnection(); }

   GameBase *controlObject()
   {
      GameConnection *server = connection();
      return server ? server->getControlObject() : nullptr;
   }

   SceneObject *castRay(const Point3F &start, const Point3F &end, SceneObject *skip, SceneObject *skipAlso)
   {
      // Each suspendCollision here is paired with a resumeCollision below, so no return may be
      // added in between.
      if (skip)
         skip->suspendCollision();
      if (skipAlso)
         skipAlso->suspendCollision();
      RayHit hit;
      const bool blocked = gClientContainer.castRay(start, end, RayMask, &hit);
      if (skipAlso)
         skipAlso->resumeCollision();
      if (skip)
         skip->resumeCollision();
      return blocked ? dynamic_cast<SceneObject *>(hit.object) : nullptr;
   }
}
