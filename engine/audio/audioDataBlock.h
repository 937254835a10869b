// The audio layer's datablocks as the rest of the engine meets them.
//
// The sound system is not built yet: AudioProfile is a datablock without
// fields of its own (script may give it dynamic ones), so that profiles of
// controls can name their sounds; a TypeAudioProfilePtr field holds the
// AudioProfile its text names, or null for any other name.
#pragma once
#include "console/consoleTypes.h"
#include "console/simDatablock.h"

class AudioProfile : public SimDataBlock
{
   DeclareConsoleClass(AudioProfile, SimDataBlock);

public:
   static void declareFields() { Parent::declareFields(); }
};

DeclareConsoleType(TypeAudioProfilePtr)
