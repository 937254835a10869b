// ExplosionData: the datablock of an explosion, as shape-based objects name
// it for their destruction ("explosion", "underwaterExplosion"). So far the
// datablock class and its pointer type stand; the explosion itself (its
// shape, particles, sound, camera shake and delay) comes with the special
// effects.
#pragma once
#include "game/gameBase.h"

class ExplosionData : public GameBaseData
{
   DeclareConsoleClass(ExplosionData, GameBaseData);

public:
   static void declareFields() { Parent::declareFields(); }
};

DeclareConsoleType(TypeExplosionDataPtr)
