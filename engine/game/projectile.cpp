#include "game/projectile.h"

ImplementDataBlockClass(ProjectileData);

ConsoleDatablockType(TypeProjectileDataPtr, ProjectileData)
