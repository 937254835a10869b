#include "game/fx/debris.h"

ImplementDataBlockClass(DebrisData);

ConsoleDatablockType(TypeDebrisDataPtr, DebrisData)
