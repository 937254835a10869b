/*
 * Holds the sounds and bolt textures of a storm and carries them from server to client. Sounds
 * travel as datablock ids: unpackData stores the ids and clears the pointers, onAdd turns the ids
 * into audio profiles, and preload then moves the set thunder sounds to the front and, on a
 * client, loads the textures. That order matters, because sorting works on the pointers that onAdd
 * has filled in.
 */
#include "game/fx/lightningData.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/dataBlockIds.h"
#include "game/fx/stormStrikes.h"

ImplementDataBlockClass(LightningData);

namespace
{
   /// The profile of a received id, printing the datablock's message when
   /// there is none.
   AudioProfile *resolveSound(S32 id)
   {
      // Stays null when the lookup fails, so a bad id costs one sound and onAdd still succeeds.
      AudioProfile *profile = nullptr;
      if (!Sim::findObject(SimObjectId(id), profile))
         Con::printError("LightningData::onAdd: Invalid packet, bad datablockId(sound: %d", id);
      return profile;
   }
}

LightningData::LightningData() : strikeSound(nullptr), strikeSoundId(0), thunderCount(0)
{
   for (U32 i = 0; i < MaxThunders; i++)
   {
      thunderSounds[i] = nullptr;
      thunderSoundIds[i] = 0;
   }
   for (U32 i = 0; i < MaxTextures; i++)
      strikeTextures[i] = StringTable->insert("");
}

void LightningData::declareFields()
{
   Parent::declareFields();
   addField("strikeSound", TypeAudioProfilePtr, FieldOffset(strikeSound, LightningData));
   addFieldArray("thunderSounds", TypeAudioProfilePtr, FieldOffset(thunderSounds, LightningData), MaxThunders);
   addFieldArray("strikeTextures", TypeString, FieldOffset(strikeTextures, LightningData), MaxTextures);
}

bool LightningData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // An id is looked up only where no pointer is set, so a profile assigned through the fields
   // wins. Id 0 means no sound and prints nothing.
   for (U32 i = 0; i < MaxThunders; i++)
      if (!thunderSounds[i] && thunderSoundIds[i] != 0)
         thunderSounds[i] = resolveSound(thunderSoundIds[i]);
   if (!strikeSound && strikeSoundId != 0)
      strikeSound = resolveSound(strikeSoundId);
   return true;
}

U32 LightningData::sortThunders()
{
   // With only slots 0 and 5 set, the two sounds end up in slots 0 and 1 and the count is 2.
   thunderCount = StormStrikes::sortSounds(thunderSounds, thunderSoundIds, MaxThunders);
   return thunderCount;
}

bool LightningData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   sortThunders();
   if (!server)
   {
      for (U32 i = 0; i < MaxTextures; i++)
      {
         // An empty name releases its slot, so a repeated preload does not keep the texture of a
         // name that was cleared since.
         if (strikeTextures[i] && strikeTextures[i][0])
            textures[i].set(strikeTextures[i], TextureKind::Mipped, false);
         else
            textures[i].release();
      }
   }
   return true;
}

void LightningData::packData(BitStream *stream)
{
   Parent::packData(stream);
   // Thunder sounds, texture names, then the strike sound: unpackData must read in this same
   // order.
   for (U32 i = 0; i < MaxThunders; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(thunderSounds[i], thunderSoundIds[i], isPacked()));
   for (U32 i = 0; i < MaxTextures; i++)
      stream->writeText(strikeTextures[i]);
   DataBlockIds::write(stream, DataBlockIds::sent(strikeSound, strikeSoundId, isPacked()));
}

void LightningData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   for (U32 i = 0; i < MaxThunders; i++)
   {
      // The pointer has to be cleared with the new id, since onAdd skips slots that already hold a
      // profile.
      thunderSounds[i] = nullptr;
      thunderSoundIds[i] = DataBlockIds::read(stream);
   }
   char text[256];
   for (U32 i = 0; i < MaxTextures; i++)
   {
      stream->readText(text);
      strikeTextures[i] = StringTable->insert(text);
   }
   strikeSound = nullptr;
   strikeSoundId = DataBlockIds::read(stream);
}
