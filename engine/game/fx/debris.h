// DebrisData: the datablock of the debris pieces a destroyed shape-based
// object breaks into ("debris"). So far the datablock class and its pointer
// type stand; the debris objects themselves (flight, bounce, emitters and
// their own explosions) come with the special effects.
#pragma once
#include "game/gameBase.h"

class DebrisData : public GameBaseData
{
   DeclareConsoleClass(DebrisData, GameBaseData);

public:
   static void declareFields() { Parent::declareFields(); }
};

DeclareConsoleType(TypeDebrisDataPtr)
