#include "game/main/demoBody.h"

#include "console/console.h"

ImplementNetObjectClass(DemoBody);

DemoBody::DemoBody()
{
}

bool DemoBody::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isServerObject())
      setScopeAlways();
   return true;
}

void DemoBody::updateForces(F32)
{
   rigid.force.set(0, 0, Gravity * rigid.mass);
}

U32 DemoBody::getCollisionMask()
{
   return TerrainObjectType | InteriorObjectType | StaticShapeObjectType | PlayerObjectType | VehicleObjectType |
          VehicleBlockerObjectType | StaticTSObjectType;
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(DemoBody, isAtRest, bool, 2, 2, "()")
{
   return object->rigid.atRest;
}
