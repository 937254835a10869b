/*
 * Plugs a body into the vehicle simulation through its force and collision-mask overrides, and
 * lets script read its rest flag and the exact bits of its position and orientation.
 */
#include "game/main/demoBody.h"

#include "console/console.h"

#include <cstdio>
#include <cstring>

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
   // Setting rather than adding replaces the previous force. The mass factor makes every body fall
   // alike: mass 50 gets a force of -1000.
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

ConsoleMethod(DemoBody, getStateBits, const char *, 2, 2,
              "() The body's position x y z and orientation x y z w as the hexadecimal bits of each float.")
{
   const F32 values[] = {object->rigid.position.x,    object->rigid.position.y,    object->rigid.position.z,
                         object->rigid.orientation.x, object->rigid.orientation.y, object->rigid.orientation.z,
                         object->rigid.orientation.w};
   // Seven words of eight digits, six spaces and the terminator need 63 bytes, within these 64.
   char *buffer = Con::allocReturnBuffer(7 * 9 + 1);
   buffer[0] = 0;
   for (F32 value : values)
   {
      U32 bits;
      // Copying the bytes keeps the exact pattern: 1.0 prints as 3f800000.
      std::memcpy(&bits, &value, sizeof(bits));
      char word[10];
      snprintf(word, sizeof(word), buffer[0] ? " %08x" : "%08x", bits);
      strcat(buffer, word);
   }
   return buffer;
}
