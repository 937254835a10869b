// Script text into the math console types and the script math functions:
// setData and getData of every math type, and calls of the functions that
// scan vectors, transforms and boxes, on arbitrary texts and counts.
//
// Input: first byte picks a type or a function, second the argument count
// (0-6); the rest is split at '\n' into the arguments.
#include "fuzzConsole.h"
#include "console/console.h"
#include "console/scriptStringStack.h"
#include "core/stringTable.h"
#include "math/mathMatrix.h"
#include "math/mathTypes.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

const char *const functions[] = {
   "VectorAdd", "VectorNormalize", "VectorOrthoBasis", "MatrixCreate", "MatrixCreateFromEuler",
   "MatrixMultiply", "MatrixMulVector", "MatrixMulPoint", "getBoxCenter", "getRandom", "setRandomSeed",
   "mSolveQuadratic", "mSolveCubic", "mSolveQuartic", "mFloor", "mCeil", "mFloatLength", "mathInit",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (size < 2)
      return 0;
   S32 *const types[] = {&TypePoint2I, &TypePoint2F, &TypePoint3F, &TypePoint4F, &TypeRectI,
                         &TypeRectF, &TypeMatrixPosition, &TypeMatrixRotation, &TypeBox3F};
   const U32 typeCount = sizeof(types) / sizeof(types[0]);
   const U32 functionCount = sizeof(functions) / sizeof(functions[0]);
   const U32 pick = data[0] % (typeCount + functionCount);
   S32 argc = data[1] % 7;

   std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
   std::vector<std::string> parts;
   size_t start = 0;
   for (S32 i = 0; i < argc; i++)
   {
      size_t end = text.find('\n', start);
      parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      start = end == std::string::npos ? text.size() : end + 1;
   }

   if (pick < typeCount)
   {
      const char *argv[6];
      for (S32 i = 0; i < argc; i++)
         argv[i] = parts[i].c_str();
      // Every math type fits in a matrix.
      MatrixF storage;
      S32 type = *types[pick];
      Con::setData(type, &storage, 0, argc, argv);
      volatile size_t length = strlen(Con::getData(type, &storage, 0));
      (void)length;
   }
   else
   {
      const char *argv[7];
      argv[0] = functions[pick - typeCount];
      for (S32 i = 0; i < argc; i++)
         argv[i + 1] = parts[i].c_str();
      volatile size_t length = strlen(Con::executeCommand(argc + 1, argv));
      (void)length;
   }
   gScriptStringStack.resetScratch();
   return 0;
}
