// LightningData: the datablock of a Lightning storm: the sound of a strike at
// the ground, up to eight thunder sounds (one picked per strike) and up to
// eight bolt textures, of which drawing binds the first.
//
// Invariants a caller must know:
// - After preload the set thunder sounds come first and thunderCount of
//   them are set; the strike and thunder sounds received by id and not
//   found as AudioProfiles stay unset ("LightningData::onAdd: Invalid
//   packet, bad datablockId(sound: %d").
// - A client loads the textures at preload; the server never does.
//
// Datablock stream (packData / unpackData, after GameBaseData's empty part):
//   8 x     1 bit thunder sound set; then its id - 3 in 10 bits
//   8 x     text  strike texture name (at most 255 characters)
//   1 bit   strike sound set; then its id - 3 in 10 bits
#pragma once
#include "dgl/textureManager.h"
#include "game/gameBase.h"

class AudioProfile;

class LightningData : public GameBaseData
{
   DeclareConsoleClass(LightningData, GameBaseData);

public:
   enum
   {
      MaxThunders = 8,
      MaxTextures = 8,
   };

   LightningData();
   static void declareFields();

   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   bool preload(bool server, char *errorText, U32 errorSize) override;

   /// Set thunder sounds first; returns how many are set.
   U32 sortThunders();

   AudioProfile *strikeSound;
   AudioProfile *thunderSounds[MaxThunders];
   InternedString strikeTextures[MaxTextures];

   /// Ids as read from the network (0: none).
   S32 strikeSoundId;
   S32 thunderSoundIds[MaxThunders];
   /// Client: the loaded textures, one per name.
   TextureRef textures[MaxTextures];
   U32 thunderCount;
};
