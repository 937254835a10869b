// The player's script methods for its state and its animations.
#include "game/player.h"

#include "console/console.h"
#include "platform/platformString.h"

ConsoleMethod(Player, getState, const char *, 2, 2, "Return the current state name.")
{
   // The order decides: a player that died while mounted is reported as Dead, not Mounted.
   if (object->getDamageState() != ShapeBase::Enabled)
      return "Dead";
   if (object->getObjectMount())
      return "Mounted";
   return object->getState() == Player::RecoverState ? "Recover" : "Move";
}

ConsoleMethod(Player, setArmThread, bool, 3, 3, "(string sequenceName)")
{
   return object->setArmThread(argv[2]);
}

ConsoleMethod(Player, setActionThread, bool, 3, 5, "(string sequenceName, bool hold, bool fsp)")
{
   const bool hold = argc > 3 && strToBool(argv[3]);
   // Left out, hold counts as false but fsp as true; argc includes the method name and the object.
   const bool firstPerson = argc > 4 ? strToBool(argv[4]) : true;
   return object->setActionThread(argv[2], hold, true, firstPerson);
}
