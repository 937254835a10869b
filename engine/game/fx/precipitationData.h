// PrecipitationData: the look of a Precipitation object: its drop and splash
// textures (a 4 x 4 atlas of drop frames and a 2 x 2 atlas of splash frames),
// the half edges of a drop's and a splash's square, the length of a splash
// and the ambient sound.
//
// Invariants a caller must know:
// - A received sound id that names no AudioProfile leaves the datablock
//   without sound ("Error, unable to load sound profile for precipitation
//   datablock"); the datablock is still added.
// - A client reads splashMS below 1 as 1 (splashDuration), so a splash
//   never divides by zero.
//
// Datablock stream (packData / unpackData, after GameBaseData's empty part):
//   1 bit    sound profile set; then its id - 3 in 10 bits
//   text     dropTexture
//   text     splashTexture
//   F32      dropSize
//   F32      splashSize
//   S32      splashMS
//   1 bit    useTrueBillboards
// A size that is not a finite number sets the stream's error.
#pragma once
#include "game/gameBase.h"

class AudioProfile;

class PrecipitationData : public GameBaseData
{
   DeclareConsoleClass(PrecipitationData, GameBaseData);

public:
   PrecipitationData();
   static void declareFields();

   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   /// splashMS, at least 1.
   U32 splashDuration() const { return splashMS < 1 ? 1u : U32(splashMS); }

   AudioProfile *soundProfile;
   InternedString dropTexture;
   InternedString splashTexture;
   F32 dropSize;
   F32 splashSize;
   S32 splashMS;
   bool useTrueBillboards;

   /// The sound profile's id as read from the network (0: none).
   S32 soundProfileId;
};

DeclareConsoleType(TypePrecipitationDataPtr)
