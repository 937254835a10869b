/*
 * Moves a set of texture names and sounds from server to client and turns them into handles and
 * pointers there. unpackData stores only names and sound ids, onAdd then looks the ids up, and
 * preload sorts the lists and, on a client, loads the textures. The order matters: unpackData
 * clears the sound pointers, and onAdd resolves a slot only while its pointer is null and its id
 * is not 0. Sorting closes the gaps in the name lists, so each count is also the length of a list
 * without holes.
 */
#include "game/fx/weatherLightningData.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/dataBlockIds.h"
#include "game/fx/stormStrikes.h"
#include "platform/platformString.h"

#include <algorithm>

ImplementDataBlockClass(WeatherLightningData);

namespace
{
   AudioProfile *findProfile(S32 id)
   {
      // Starts null because the lookup's own result is not used: an id that yields no profile
      // comes back as null, which onAdd tests.
      AudioProfile *profile = nullptr;
      Sim::findObject(SimObjectId(id), profile);
      return profile;
   }

   /// Set names first in case-insensitive order, empty names last.
   void sortNames(InternedString *names, U32 count)
   {
      // A set name goes before an unset one whatever its text, so "", "b", "A" becomes "A", "b",
      // "". Being stable, the sort keeps names that differ only in case in their given order.
      std::stable_sort(names, names + count, [](InternedString a, InternedString b) {
         const bool aSet = a && a[0];
         const bool bSet = b && b[0];
         if (aSet != bSet)
            return aSet;
         // Two unset names count as equal, and the test of aSet keeps null pointers away from the
         // text comparison.
         return aSet && strCompareNoCase(a, b) < 0;
      });
   }

   /// Loads the names up to the first empty one; returns how many.
   U32 loadNames(const InternedString *names, TextureRef *textures, U32 count)
   {
      // Relies on sorted names, since a gap would hide all names after it. With 2 names in 6
      // slots, slots 0 and 1 are loaded, 2 to 5 released, and 2 is returned.
      U32 taken = 0;
      for (; taken < count && names[taken] && names[taken][0]; taken++)
         textures[taken].set(names[taken], TextureKind::Mipped, false);
      // Clears handles left by an earlier load that had more names.
      for (U32 i = taken; i < count; i++)
         textures[i].release();
      return taken;
   }

   void writeNames(BitStream *stream, const InternedString *names, U32 count)
   {
      for (U32 i = 0; i < count; i++)
         stream->writeText(names[i]);
   }

   void readNames(BitStream *stream, InternedString *names, U32 count)
   {
      char text[256];
      for (U32 i = 0; i < count; i++)
      {
         // The buffer is reused for each name, so the text is interned before the next read
         // overwrites it.
         stream->readText(text);
         names[i] = StringTable->insert(text);
      }
   }
}

WeatherLightningData::WeatherLightningData()
   : strikeSound(nullptr), strikeSoundId(0), strikeCount(0), flashCount(0), fuzzyCount(0), thunderCount(0)
{
   InternedString empty = StringTable->insert("");
   std::fill(strikeTextureNames, strikeTextureNames + MaxStrikeTextures, empty);
   std::fill(flashTextureNames, flashTextureNames + MaxFlashTextures, empty);
   std::fill(fuzzyTextureNames, fuzzyTextureNames + MaxFuzzyTextures, empty);
   for (U32 i = 0; i < MaxThunders; i++)
   {
      thunderSounds[i] = nullptr;
      thunderSoundIds[i] = 0;
   }
}

void WeatherLightningData::declareFields()
{
   Parent::declareFields();
   addFieldArray("strikeTextures", TypeFilename, FieldOffset(strikeTextureNames, WeatherLightningData),
                 MaxStrikeTextures);
   addFieldArray("flashTextures", TypeFilename, FieldOffset(flashTextureNames, WeatherLightningData),
                 MaxFlashTextures);
   addFieldArray("fuzzyTextures", TypeFilename, FieldOffset(fuzzyTextureNames, WeatherLightningData),
                 MaxFuzzyTextures);
   addField("strikeSound", TypeAudioProfilePtr, FieldOffset(strikeSound, WeatherLightningData));
   addFieldArray("thunderSounds", TypeAudioProfilePtr, FieldOffset(thunderSounds, WeatherLightningData),
                 MaxThunders);
}

bool WeatherLightningData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Only an id from the network needs the lookup; a pointer set through the field is kept. A
   // failed lookup is printed and the datablock is still added.
   if (!strikeSound && strikeSoundId != 0 && !(strikeSound = findProfile(strikeSoundId)))
      Con::printError("WeatherLightningData::onAdd: Invalid packet, bad datablockId(sound: %d", strikeSoundId);
   for (U32 i = 0; i < MaxThunders; i++)
      if (!thunderSounds[i] && thunderSoundIds[i] != 0 && !(thunderSounds[i] = findProfile(thunderSoundIds[i])))
         Con::printError("WeahterLightningData::onAdd: Invalid packet, bad datablockId(sound: %d",
                         thunderSoundIds[i]);
   return true;
}

U32 WeatherLightningData::sortThunders()
{
   thunderCount = StormStrikes::sortSounds(thunderSounds, thunderSoundIds, MaxThunders);
   return thunderCount;
}

bool WeatherLightningData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   sortNames(strikeTextureNames, MaxStrikeTextures);
   sortNames(flashTextureNames, MaxFlashTextures);
   sortNames(fuzzyTextureNames, MaxFuzzyTextures);
   // A server sorts the names but loads nothing, so its three texture counts stay at the
   // constructor's 0.
   if (!server)
   {
      strikeCount = loadNames(strikeTextureNames, strikeTextures, MaxStrikeTextures);
      flashCount = loadNames(flashTextureNames, flashTextures, MaxFlashTextures);
      fuzzyCount = loadNames(fuzzyTextureNames, fuzzyTextures, MaxFuzzyTextures);
   }
   // Runs on both sides and after onAdd, which has by then put the received sounds into their
   // slots.
   sortThunders();
   return true;
}

void WeatherLightningData::packData(BitStream *stream)
{
   Parent::packData(stream);
   // Every slot is written, empty or not, so no counts are sent; the array sizes and this order
   // must match unpackData exactly.
   writeNames(stream, strikeTextureNames, MaxStrikeTextures);
   writeNames(stream, flashTextureNames, MaxFlashTextures);
   writeNames(stream, fuzzyTextureNames, MaxFuzzyTextures);
   DataBlockIds::write(stream, DataBlockIds::sent(strikeSound, strikeSoundId, isPacked()));
   for (U32 i = 0; i < MaxThunders; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(thunderSounds[i], thunderSoundIds[i], isPacked()));
}

void WeatherLightningData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   readNames(stream, strikeTextureNames, MaxStrikeTextures);
   readNames(stream, flashTextureNames, MaxFlashTextures);
   readNames(stream, fuzzyTextureNames, MaxFuzzyTextures);
   // A pointer left over from earlier data would make onAdd skip the lookup of the id read next.
   strikeSound = nullptr;
   strikeSoundId = DataBlockIds::read(stream);
   for (U32 i = 0; i < MaxThunders; i++)
   {
      thunderSounds[i] = nullptr;
      thunderSoundIds[i] = DataBlockIds::read(stream);
   }
}
