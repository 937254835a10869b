// The script methods of ShapeBase for damage, repair, energy and the visual
// effects. Setters that only make sense where the game runs act on the
// server only, as their usage says.
#include "game/shapeBase.h"

#include "console/console.h"
#include "console/simManager.h"
#include "game/gameConnection.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstdlib>

namespace
{
   F32 argFloat(const char *text)
   {
      return F32(atof(text));
   }
}

ConsoleMethod(ShapeBase, setHidden, void, 3, 3, "(bool show)")
{
   object->setHidden(strToBool(argv[2]));
}

ConsoleMethod(ShapeBase, isHidden, bool, 2, 2, "")
{
   return object->isHidden();
}

ConsoleMethod(ShapeBase, setEnergyLevel, void, 3, 3, "(float level)")
{
   object->setEnergyLevel(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getEnergyLevel, F32, 2, 2, "")
{
   return object->getEnergyLevel();
}

ConsoleMethod(ShapeBase, getEnergyPercent, F32, 2, 2, "")
{
   return object->getEnergyValue();
}

ConsoleMethod(ShapeBase, setDamageLevel, void, 3, 3, "(float level)")
{
   object->setDamageLevel(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getDamageLevel, F32, 2, 2, "")
{
   return object->getDamageLevel();
}

ConsoleMethod(ShapeBase, getDamagePercent, F32, 2, 2, "")
{
   return object->getDamageValue();
}

ConsoleMethod(ShapeBase, setDamageState, bool, 3, 3, "(string state)")
{
   return object->setDamageState(argv[2]);
}

ConsoleMethod(ShapeBase, getDamageState, const char *, 2, 2, "")
{
   return object->getDamageStateName();
}

ConsoleMethod(ShapeBase, isDestroyed, bool, 2, 2, "")
{
   return object->getDamageState() == ShapeBase::Destroyed;
}

ConsoleMethod(ShapeBase, isDisabled, bool, 2, 2, "True if the state is not Enabled.")
{
   return object->getDamageState() != ShapeBase::Enabled;
}

ConsoleMethod(ShapeBase, isEnabled, bool, 2, 2, "")
{
   return object->getDamageState() == ShapeBase::Enabled;
}

ConsoleMethod(ShapeBase, applyDamage, void, 3, 3, "(float amt)")
{
   object->applyDamage(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, applyRepair, void, 3, 3, "(float amt)")
{
   object->applyRepair(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, setRepairRate, void, 3, 3, "(float amt)")
{
   object->setRepairRate(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getRepairRate, F32, 2, 2, "")
{
   return object->getRepairRate();
}

ConsoleMethod(ShapeBase, setRechargeRate, void, 3, 3, "(float rate)")
{
   object->setRechargeRate(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getRechargeRate, F32, 2, 2, "")
{
   return object->getRechargeRate();
}

ConsoleMethod(ShapeBase, getControllingClient, S32, 2, 2, "Returns a GameConnection.")
{
   GameConnection *client = object->getControllingClient();
   return client ? S32(client->getId()) : 0;
}

ConsoleMethod(ShapeBase, getControllingObject, S32, 2, 2, "")
{
   ShapeBase *controller = object->getControllingObject();
   return controller ? S32(controller->getId()) : 0;
}

ConsoleMethod(ShapeBase, canCloak, bool, 2, 2, "")
{
   return true;
}

ConsoleMethod(ShapeBase, setCloaked, void, 3, 3, "(bool isCloaked)")
{
   if (object->isServerObject())
      object->setCloakedState(strToBool(argv[2]));
}

ConsoleMethod(ShapeBase, isCloaked, bool, 2, 2, "")
{
   return object->getCloakedState();
}

ConsoleMethod(ShapeBase, setDamageFlash, void, 3, 3, "(float lvl)")
{
   if (object->isServerObject())
      object->setDamageFlash(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getDamageFlash, F32, 2, 2, "")
{
   return object->getDamageFlash();
}

ConsoleMethod(ShapeBase, setWhiteOut, void, 3, 3, "(float flashLevel)")
{
   if (object->isServerObject())
      object->setWhiteOut(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, getWhiteOut, F32, 2, 2, "")
{
   return object->getWhiteOut();
}

ConsoleMethod(ShapeBase, getCameraFov, F32, 2, 2, "")
{
   return object->isServerObject() ? object->getCameraFov() : 0.0f;
}

ConsoleMethod(ShapeBase, setCameraFov, void, 3, 3, "(float fov)")
{
   if (object->isServerObject())
      object->setCameraFov(argFloat(argv[2]));
}

ConsoleMethod(ShapeBase, setInvincibleMode, void, 4, 4, "(float time, float speed)")
{
   object->setInvincibleMode(argFloat(argv[2]), argFloat(argv[3]));
}

ConsoleMethod(ShapeBase, startFade, void, 5, 5, "( int fadeTimeMS, int fadeDelayMS, bool fadeOut )")
{
   object->startFade(F32(atoi(argv[2])) / 1000.0f, F32(atoi(argv[3])) / 1000.0f, strToBool(argv[4]));
}

ConsoleMethod(ShapeBase, setDamageVector, void, 3, 3, "(Vector3F origin)")
{
   Point3F direction(0, 0, 0);
   strScan(argv[2], "%g %g %g", &direction.x, &direction.y, &direction.z);
   object->setDamageDirection(direction);
}
