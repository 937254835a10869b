/*
 * Acts as a client whose input is one stored move, edited by script through the console methods.
 * Named fields are looked up by fieldOf, and setMoveField limits the value before it is stored.
 * connect registers the object before it joins the client group and runs the script callback last,
 * so the callback sees a connection that already has its id.
 */
#include "game/aiConnection.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstdlib>

ImplementConsoleClass(AIConnection);

namespace
{
   const F32 Pi = F32(M_PI);
   const F32 TwoPi = F32(2 * M_PI);

   // NaN fails both comparisons and would pass through unchanged, so setMoveField replaces it
   // beforehand.
   F32 clampTo(F32 value, F32 low, F32 high)
   {
      return value < low ? low : (value > high ? high : value);
   }
}

AIConnection::AIConnection() : mMove(NullMove)
{
   mAIControlled = true;
}

// Hands out a pointer to the member itself: the caller does not own it, and later script edits
// show through it.
void AIConnection::getMoveList(const Move **moves, U32 *count)
{
   *moves = &mMove;
   *count = 1;
}

void AIConnection::clearMoves(U32)
{
   // The one move runs again next tick.
}

// When no name matches, angle is left unwritten, so callers initialise it.
F32 *AIConnection::fieldOf(const char *field, bool *angle)
{
   struct Field
   {
      const char *name;
      F32 Move::*slot;
      bool angle;
   };
   static const Field fields[] = {
      {"x", &Move::x, false},         {"y", &Move::y, false},         {"z", &Move::z, false},
      {"yaw", &Move::yaw, true},      {"pitch", &Move::pitch, true},  {"roll", &Move::roll, true},
   };
   for (const Field &f : fields)
      if (strCompareNoCase(field, f.name) == 0)
      {
         *angle = f.angle;
         return &(mMove.*f.slot);
      }
   return nullptr;
}

bool AIConnection::setMoveField(const char *field, F32 value)
{
   bool angle = false;
   F32 *slot = fieldOf(field, &angle);
   if (!slot)
      return false;
   // A NaN from script counts as no input.
   if (std::isnan(value))
      value = 0;
   if (!angle)
      *slot = clampTo(value, -1, 1);
   else
   {
      // Clamps rather than wraps: -pi/2 is stored as 3pi/2, but 3pi/2 passed in is cut to pi. A
      // stored angle above pi therefore does not survive being read and set again.
      value = clampTo(value, -Pi, Pi);
      *slot = value < 0 ? value + TwoPi : value;
   }
   return true;
}

F32 AIConnection::getMoveField(const char *field) const
{
   bool angle = false;
   // The cast only lets a const method share the lookup; the slot is just read.
   const F32 *slot = const_cast<AIConnection *>(this)->fieldOf(field, &angle);
   return slot ? *slot : 0.0f;
}

void AIConnection::setTrigger(S32 trigger, bool held)
{
   if (trigger >= 0 && trigger < S32(Move::TriggerCount))
      mMove.trigger[trigger] = held;
}

bool AIConnection::getTrigger(S32 trigger) const
{
   // The range tests come first so that a bad index from script never reaches the array.
   return trigger >= 0 && trigger < S32(Move::TriggerCount) && mMove.trigger[trigger];
}

// The connection must come from new, because the failure path deletes it.
S32 AIConnection::connect(AIConnection *connection, S32 argc, const char **argv)
{
   if (!connection->registerObject())
   {
      Con::printError("aiConnect: the AI connection could not be registered.");
      delete connection;
      return 0;
   }
   if (Sim::gClientGroup)
      Sim::gClientGroup->addObject(connection);
   // Taken before the callback, so the return value does not depend on the connection surviving
   // the script.
   const S32 id = S32(connection->getId());
   // "onConnect", the connection's id, then the arguments as given.
   const char *args[24];
   args[0] = "onConnect";
   args[1] = "";
   S32 count = 2;
   // Starts at 1 to skip the function's own name. With argc 3, two arguments land in slots 2 and 3
   // and count ends at 4; arguments beyond the array's 24 slots are dropped.
   for (S32 i = 1; i < argc && count < S32(sizeof(args) / sizeof(args[0])); i++)
      args[count++] = argv[i];
   Con::execute(connection, count, args);
   return id;
}

//-----------------------------------------------------------------------------
// Script

ConsoleFunction(aiConnect, S32, 2, 20,
                "(...)Make a new AIConnection, and pass arguments to the onConnect script callback.")
{
   return AIConnection::connect(new AIConnection, argc, argv);
}

ConsoleMethod(AIConnection, setMove, void, 4, 4,
              "(string field, float value)Set a field on the current move.\n\n@param   field One of "
              "{'x','y','z','yaw','pitch','roll'}\n@param   value Value to set field to.")
{
   // Text that is not a number becomes 0, and an unknown field name is ignored without a message.
   object->setMoveField(argv[2], F32(atof(argv[3])));
}

ConsoleMethod(AIConnection, getMove, F32, 3, 3,
              "(string field)Get the given field of a move.\n\n@param field One of "
              "{'x','y','z','yaw','pitch','roll'}\n@returns The requested field on the current move.")
{
   return object->getMoveField(argv[2]);
}

ConsoleMethod(AIConnection, setFreeLook, void, 3, 3, "(bool isFreeLook)Enable/disable freelook on the current move.")
{
   object->setFreeLook(strToBool(argv[2]));
}

ConsoleMethod(AIConnection, getFreeLook, bool, 2, 2, "getFreeLook()Is freelook on for the current move?")
{
   return object->getFreeLook();
}

ConsoleMethod(AIConnection, setTrigger, void, 4, 4, "(int trigger, bool set)Set a trigger.")
{
   object->setTrigger(strToInt(argv[2]), strToBool(argv[3]));
}

ConsoleMethod(AIConnection, getTrigger, bool, 3, 3, "(int trigger)Is the given trigger set?")
{
   return object->getTrigger(strToInt(argv[2]));
}

ConsoleMethod(AIConnection, getAddress, const char *, 2, 2, "")
{
   // A string literal, so the returned pointer stays valid after the call.
   return "ai:local";
}
