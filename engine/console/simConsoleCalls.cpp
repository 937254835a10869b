// The console's calls that need the object system: methods called on an
// object, and object.field paths read as variables.
#include "console/console.h"

#include "console/simManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platformString.h"

#include <cstdarg>

namespace
{
   enum
   {
      MaxCallArguments = 128,
   };
}

const char *Con::execute(SimObject *object, S32 argc, const char **argv)
{
   if (argc < 2 || !object)
      return "";
   return executeInNamespace(object, S32(object->getId()), object->getNamespace(), argc, argv);
}

const char *Con::callMethod(SimObject *object, S32 argc, const char *name, ...)
{
   // argv = (name, name, arguments...): the second slot receives the id.
   const char *argv[MaxCallArguments];
   if (argc < 1)
      argc = 1;
   if (argc > MaxCallArguments - 1)
      argc = MaxCallArguments - 1;
   argv[0] = name;
   argv[1] = name;
   va_list args;
   va_start(args, name);
   for (S32 i = 1; i < argc; i++)
      argv[i + 1] = va_arg(args, const char *);
   va_end(args);
   return execute(object, argc + 1, argv);
}

const char *Con::getObjectFieldPath(const char *path)
{
   // The parts are split in a copy; the value of each field is copied too,
   // since reading the next field may reuse its buffer.
   Vector<char> copy;
   copy.resize(U32(strLength(path)) + 1);
   strCopy(copy.address(), path);

   char *part = copy.address();
   char *dot = strFindChar(part, '.');
   if (!dot)
      return "";
   *dot = '\0';
   SimObject *object = Sim::findObject(part);
   Vector<char> value;
   while (object)
   {
      part = dot + 1;
      dot = strFindChar(part, '.');
      if (dot)
         *dot = '\0';
      const char *text = object->getDataField(StringTable->insert(part), nullptr);
      if (!dot)
         return text;
      value.resize(U32(strLength(text)) + 1);
      strCopy(value.address(), text);
      object = Sim::findObject(value.address());
   }
   return "";
}
