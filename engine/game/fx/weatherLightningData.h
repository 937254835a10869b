// WeatherLightningData: the datablock of WeatherLightning: small sets of
// textures for the bolt, the flash at its top and the glow along it (one of
// each picked per bolt), the strike sound and up to four thunder sounds.
//
// Invariants a caller must know:
// - After preload each texture list holds its set names first, in
//   case-insensitive order, and a client has loaded them up to the first
//   empty one (strikeCount, flashCount, fuzzyCount; a name that fails to
//   load still counts, with an empty handle). The set thunder sounds come
//   first and thunderCount of them are set.
// - A received sound id that names no AudioProfile stays unset, with
//   "WeatherLightningData::onAdd: Invalid packet, bad datablockId(sound: %d"
//   (strike) or "WeahterLightningData::onAdd: ..." (thunder).
//
// Datablock stream (packData / unpackData, after GameBaseData's empty part):
//   6 x     text  strike texture name
//   4 x     text  flash texture name
//   2 x     text  fuzzy texture name
//   1 bit   strike sound set; then its id - 3 in 10 bits
//   4 x     1 bit thunder sound set; then its id - 3 in 10 bits
#pragma once
#include "dgl/textureManager.h"
#include "game/gameBase.h"

class AudioProfile;

class WeatherLightningData : public GameBaseData
{
   DeclareConsoleClass(WeatherLightningData, GameBaseData);

public:
   enum
   {
      MaxStrikeTextures = 6,
      MaxFlashTextures = 4,
      MaxFuzzyTextures = 2,
      MaxThunders = 4,
   };

   WeatherLightningData();
   static void declareFields();

   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   bool preload(bool server, char *errorText, U32 errorSize) override;

   /// Set thunder sounds first; returns how many are set.
   U32 sortThunders();

   InternedString strikeTextureNames[MaxStrikeTextures];
   InternedString flashTextureNames[MaxFlashTextures];
   InternedString fuzzyTextureNames[MaxFuzzyTextures];
   AudioProfile *strikeSound;
   AudioProfile *thunderSounds[MaxThunders];

   /// Ids as read from the network (0: none).
   S32 strikeSoundId;
   S32 thunderSoundIds[MaxThunders];
   /// Client: the loaded textures and how many of each kind.
   TextureRef strikeTextures[MaxStrikeTextures];
   TextureRef flashTextures[MaxFlashTextures];
   TextureRef fuzzyTextures[MaxFuzzyTextures];
   U32 strikeCount;
   U32 flashCount;
   U32 fuzzyCount;
   U32 thunderCount;
};
