#include "audio/audioDataBlock.h"

#include "console/simBase.h"

ImplementDataBlockClass(AudioProfile);

ConsoleType(TypeAudioProfilePtr, sizeof(AudioProfile *), "AudioProfilePtr")

ConsoleGetType(TypeAudioProfilePtr)
{
   const AudioProfile *profile = *static_cast<AudioProfile *const *>(data);
   return profile && profile->getName() ? profile->getName() : "";
}

ConsoleSetType(TypeAudioProfilePtr)
{
   AudioProfile *profile = nullptr;
   if (argc == 1)
      Sim::findObject(argv[0], profile);
   *static_cast<AudioProfile **>(data) = profile;
}
