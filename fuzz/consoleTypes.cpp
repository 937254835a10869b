// Script text into every basic console type and back: setData on arbitrary
// texts and argument counts, then getData, must stay inside the storage.
//
// Input: first byte picks the type, second the argument count (0-4); the rest
// is split at '\n' into the arguments.
#include "fuzzConsole.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/scriptStringStack.h"
#include "core/stringTable.h"
#include "core/tVector.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (size < 2)
      return 0;
   S32 *const types[] = {&TypeString, &TypeCaseString, &TypeFilename, &TypeS8, &TypeS32, &TypeF32,
                         &TypeBool, &TypeEnum, &TypeFlag, &TypeColorF, &TypeColorI, &TypeS32Vector,
                         &TypeF32Vector, &TypeBoolVector};
   const U32 typeCount = sizeof(types) / sizeof(types[0]);
   S32 type = *types[data[0] % typeCount];
   S32 argc = data[1] % 5;

   std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
   std::vector<std::string> parts;
   size_t start = 0;
   for (S32 i = 0; i < argc; i++)
   {
      size_t end = text.find('\n', start);
      parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? text.size() : end + 1;
   }
   const char *argv[4];
   for (S32 i = 0; i < argc; i++)
      argv[i] = parts[i].c_str();

   static const EnumTable::Enums entries[] = {{0, "zero"}, {1, "one"}, {7, "seven"}};
   EnumTable table(3, entries);

   Vector<S32> ints;
   Vector<F32> floats;
   Vector<bool> bools;
   alignas(16) U8 storage[64] = {};
   void *target = storage;
   if (type == TypeS32Vector)
      target = &ints;
   else if (type == TypeF32Vector)
      target = &floats;
   else if (type == TypeBoolVector)
      target = &bools;

   Con::setData(type, target, 0, argc, argv, &table, 0x5);
   const char *result = Con::getData(type, target, 0, &table, 0x5);
   volatile size_t length = strlen(result);
   (void)length;
   gScriptStringStack.resetScratch();
   return 0;
}
