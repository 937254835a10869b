// ProjectileData: the datablock of what a mounted image fires
// ("projectile"). So far the datablock class and its pointer type stand; the
// projectiles themselves (flight, collision, explosion) come with the
// players, vehicles and projectiles.
#pragma once
#include "game/gameBase.h"

class ProjectileData : public GameBaseData
{
   DeclareConsoleClass(ProjectileData, GameBaseData);

public:
   static void declareFields() { Parent::declareFields(); }
};

DeclareConsoleType(TypeProjectileDataPtr)
