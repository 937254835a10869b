/*
 * Registers the datablock with the console and the network, gives its fields defaults, and carries
 * them from server to client. The sound profile travels as an id: unpackData only stores that id,
 * and onAdd later turns it into a pointer. packData and unpackData must handle the same values in
 * the same order, since nothing in the stream marks which field comes next.
 */
#include "game/fx/precipitationData.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/dataBlockIds.h"

#include <cmath>

ImplementDataBlockClass(PrecipitationData);
ConsoleDatablockType(TypePrecipitationDataPtr, PrecipitationData)

namespace
{
   // Reads one float; for NaN or infinity it sets the stream's error and hands back 0, so the
   // caller's field stays a usable number.
   F32 readFiniteSize(BitStream *stream)
   {
      F32 value = 0.0f;
      stream->read(&value);
      if (!std::isfinite(value))
      {
         stream->setError();
         return 0.0f;
      }
      return value;
   }
}

PrecipitationData::PrecipitationData()
   : soundProfile(nullptr), dropTexture(StringTable->insert("")), splashTexture(StringTable->insert("")),
     dropSize(0.5f), splashSize(0.5f), splashMS(250), useTrueBillboards(true), soundProfileId(0)
{
}

void PrecipitationData::declareFields()
{
   Parent::declareFields();
   addField("soundProfile", TypeAudioProfilePtr, FieldOffset(soundProfile, PrecipitationData));
   addField("dropTexture", TypeFilename, FieldOffset(dropTexture, PrecipitationData));
   addField("splashTexture", TypeFilename, FieldOffset(splashTexture, PrecipitationData));
   addField("dropSize", TypeF32, FieldOffset(dropSize, PrecipitationData));
   addField("splashSize", TypeF32, FieldOffset(splashSize, PrecipitationData));
   addField("splashMS", TypeS32, FieldOffset(splashMS, PrecipitationData));
   addField("useTrueBillboards", TypeBool, FieldOffset(useTrueBillboards, PrecipitationData));
}

bool PrecipitationData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Looks the profile up only when an id came without a pointer; a profile assigned by script is
   // kept.
   if (!soundProfile && soundProfileId != 0 && !Sim::findObject(SimObjectId(soundProfileId), soundProfile))
   {
      soundProfile = nullptr;
      Con::printError("Error, unable to load sound profile for precipitation datablock");
   }
   return true;
}

void PrecipitationData::packData(BitStream *stream)
{
   Parent::packData(stream);
   DataBlockIds::write(stream, DataBlockIds::sent(soundProfile, soundProfileId, isPacked()));
   stream->writeText(dropTexture);
   stream->writeText(splashTexture);
   stream->write(dropSize);
   stream->write(splashSize);
   stream->write(splashMS);
   stream->writeBit(useTrueBillboards);
}

void PrecipitationData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   // Cleared so that onAdd's null test passes and the id read next is looked up, even if a profile
   // was set before.
   soundProfile = nullptr;
   soundProfileId = DataBlockIds::read(stream);
   dropTexture = stream->readInternedString(true);
   splashTexture = stream->readInternedString(true);
   dropSize = readFiniteSize(stream);
   splashSize = readFiniteSize(stream);
   stream->read(&splashMS);
   useTrueBillboards = stream->readBit();
}
