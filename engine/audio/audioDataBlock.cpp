#include "audio/audioDataBlock.h"

#include "console/simBase.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

ImplementDataBlockClass(AudioDescription);
ImplementDataBlockClass(AudioProfile);

//-----------------------------------------------------------------------------
// AudioDescription

AudioDescription::AudioDescription()
   : volume(1), isLooping(false), is3D(false), referenceDistance(1), maxDistance(100), coneInsideAngle(360),
     coneOutsideAngle(360)
{
}

void AudioDescription::declareFields()
{
   Parent::declareFields();
   addField("volume", TypeF32, FieldOffset(volume, AudioDescription));
   addField("isLooping", TypeBool, FieldOffset(isLooping, AudioDescription));
   addField("is3D", TypeBool, FieldOffset(is3D, AudioDescription));
   addField("ReferenceDistance", TypeF32, FieldOffset(referenceDistance, AudioDescription));
   addField("maxDistance", TypeF32, FieldOffset(maxDistance, AudioDescription));
   addField("coneInsideAngle", TypeS32, FieldOffset(coneInsideAngle, AudioDescription));
   addField("coneOutsideAngle", TypeS32, FieldOffset(coneOutsideAngle, AudioDescription));
}

void AudioDescription::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->write(volume);
   stream->writeBit(isLooping);
   stream->writeBit(is3D);
   stream->write(referenceDistance);
   stream->write(maxDistance);
   stream->write(coneInsideAngle);
   stream->write(coneOutsideAngle);
}

void AudioDescription::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   stream->read(&volume);
   isLooping = stream->readBit();
   is3D = stream->readBit();
   stream->read(&referenceDistance);
   stream->read(&maxDistance);
   stream->read(&coneInsideAngle);
   stream->read(&coneOutsideAngle);
}

//-----------------------------------------------------------------------------
// AudioProfile

AudioProfile::AudioProfile()
   : mFileName(StringTable->insert("")), mDescription(nullptr), mDescriptionId(0)
{
}

void AudioProfile::declareFields()
{
   Parent::declareFields();
   addField("fileName", TypeFilename, FieldOffset(mFileName, AudioProfile));
   addField("description", TypeAudioDescriptionPtr, FieldOffset(mDescription, AudioProfile));
}

void AudioProfile::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->writeText(mFileName ? mFileName : "");
   if (stream->writeBit(mDescription != nullptr))
      SimDataBlock::writeId(stream, mDescription->getId());
}

void AudioProfile::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   char name[256];
   stream->readText(name);
   mFileName = StringTable->insert(name);
   mDescription = nullptr;
   mDescriptionId = stream->readBit() ? SimDataBlock::readId(stream) : 0;
}

bool AudioProfile::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   if (!server && mDescriptionId && !Sim::findObject(mDescriptionId, mDescription))
   {
      strFormat(errorText, errorSize, "AudioProfile: no description with id %u", mDescriptionId);
      return false;
   }
   return true;
}

bool findAudioProfile(const char *text, AudioProfile **profile)
{
   *profile = nullptr;
   return text && Sim::findObject(text, *profile);
}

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

ConsoleType(TypeAudioDescriptionPtr, sizeof(AudioDescription *), "AudioDescriptionPtr")

ConsoleGetType(TypeAudioDescriptionPtr)
{
   const AudioDescription *description = *static_cast<AudioDescription *const *>(data);
   return description && description->getName() ? description->getName() : "";
}

ConsoleSetType(TypeAudioDescriptionPtr)
{
   AudioDescription *description = nullptr;
   if (argc == 1)
      Sim::findObject(argv[0], description);
   *static_cast<AudioDescription **>(data) = description;
}
