// Console types that refer to objects: object pointers by name or id, object
// names, and datablock pointers checked against their class.
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

namespace
{
   enum
   {
      ObjectTextSize = 256,
      NameTextSize = 128,
   };

   // The object's name (whole: names are interned and live for the run),
   // or its id in decimal when it has none; the empty text for no object.
   const char *objectText(SimObject *object)
   {
      // The interned name is returned without a copy; only an id or the empty text needs the
      // scratch buffer.
      if (object && object->getName())
         return object->getName();
      char *buffer = Con::allocScratchBuffer(ObjectTextSize);
      buffer[0] = 0;
      if (object)
         strFormat(buffer, ObjectTextSize, "%u", U32(object->getId()));
      return buffer;
   }
}

ConsoleType(TypeSimObjectPtr, sizeof(SimObject *), "SimObjectPtr")

ConsoleGetType(TypeSimObjectPtr)
{
   return objectText(*static_cast<SimObject **>(data));
}

ConsoleSetType(TypeSimObjectPtr)
{
   // Text that names no object stores null. With more than one argument the field keeps its old
   // value.
   if (argc == 1)
      *static_cast<SimObject **>(data) = Sim::findObject(argv[0]);
   else
      Con::printNormal("(TypeSimObjectPtr) Cannot set multiple args to a single S32.");
}

ConsoleType(TypeSimObjectName, sizeof(SimObject *), "SimObjectPtr")

ConsoleGetType(TypeSimObjectName)
{
   // Unlike TypeSimObjectPtr, an object without a name reads as empty text here, not as its id.
   // Setting works the same way for both types.
   SimObject *object = *static_cast<SimObject **>(data);
   char *buffer = Con::allocScratchBuffer(NameTextSize);
   buffer[0] = 0;
   if (object && object->getName())
   {
      // At most 127 characters are copied and the last byte is set to zero by hand, so a longer
      // name is cut and still ends.
      strCopyN(buffer, object->getName(), NameTextSize - 1);
      buffer[NameTextSize - 1] = 0;
   }
   return buffer;
}

ConsoleSetType(TypeSimObjectName)
{
   if (argc == 1)
      *static_cast<SimObject **>(data) = Sim::findObject(argv[0]);
   else
      Con::printNormal("(TypeSimObjectName) Cannot set multiple args to a single S32.");
}

void ConsoleDatablockPtrType::setData(void *data, S32 argc, const char **argv, const EnumTable *, U32)
{
   if (argc != 1)
   {
      Con::printNormal("Cannot set multiple args to a single pointer.");
      return;
   }
   SimObject *&target = *static_cast<SimObject **>(data);
   // Cleared before any check, so a refused object leaves the field null rather than at its old
   // value. Only a wrong argument count, handled above, keeps the old value.
   target = 0;
   // Empty text is the way to clear the field and prints no message.
   if (!argv[0][0])
      return;
   SimObject *object = Sim::findObject(argv[0]);
   AbstractClassRep *required = AbstractClassRep::findClassRep(mClassName);
   AbstractClassRep *actual = object ? object->getClassRep() : 0;
   // The object's class must be the required class or derive from it. An unknown object and an
   // unknown class name end in the same message.
   if (object && required && actual && actual->isClass(required))
      target = object;
   else
      Con::printNormal("Object '%s' is not a member of the '%s' data block class", argv[0], mClassName);
}

const char *ConsoleDatablockPtrType::getData(void *data, const EnumTable *, U32)
{
   return objectText(*static_cast<SimObject **>(data));
}
