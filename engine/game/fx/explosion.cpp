#include "game/fx/explosion.h"

ImplementDataBlockClass(ExplosionData);

ConsoleDatablockType(TypeExplosionDataPtr, ExplosionData)
