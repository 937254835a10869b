// The one registry value the engine reads. Linux keeps no registry, so the
// answer is that of a machine without the key.
#include "console/console.h"

ConsoleFunction(isKoreanBuild, bool, 1, 1, "isKoreanBuild()")
{
   return false;
}
