// Script functions of packages and the call-stack print.
#include "console/console.h"
#include "core/stringTable.h"

ConsoleFunction(backtrace, void, 1, 1, "Print the call stack.")
{
   Con::printBacktrace();
}

ConsoleFunctionGroupBegin(Packages, "Functions relating to the control of packages.");

// The counts 2, 2 include argv[0], so exactly one argument is accepted, in argv[1]. It is interned
// before the call because packages are named by InternedString, here and in the two functions
// below.
ConsoleFunction(isPackage, bool, 2, 2, "isPackage(packageName)")
{
   return Con::isPackage(StringTable->insert(argv[1]));
}

ConsoleFunction(activatePackage, void, 2, 2, "activatePackage(packageName)")
{
   Con::activatePackage(StringTable->insert(argv[1]));
}

ConsoleFunction(deactivatePackage, void, 2, 2, "deactivatePackage(packageName)")
{
   Con::deactivatePackage(StringTable->insert(argv[1]));
}

ConsoleFunctionGroupEnd(Packages);
