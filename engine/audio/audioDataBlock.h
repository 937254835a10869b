// The audio layer's datablocks as the rest of the engine meets them.
//
// The sound system is not built yet: AudioProfile is only named, and a
// TypeAudioProfilePtr field (a button's sounds, an editor's denied sound)
// holds no profile until AudioProfile exists; its text is always empty.
#pragma once
#include "console/consoleTypes.h"

class AudioProfile;

DeclareConsoleType(TypeAudioProfilePtr)
