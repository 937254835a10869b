#include "audio/audioDataBlock.h"

ConsoleType(TypeAudioProfilePtr, sizeof(AudioProfile *), "AudioProfilePtr")

ConsoleGetType(TypeAudioProfilePtr)
{
   return "";
}

ConsoleSetType(TypeAudioProfilePtr)
{
   // No AudioProfile can exist yet, so no name resolves to one.
   *static_cast<AudioProfile **>(data) = nullptr;
}
