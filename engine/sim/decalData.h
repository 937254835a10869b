// DecalData: the datablock of a decal, a textured quad laid flat on a
// surface (a footprint, a scorch mark): its half sizes, texture, whether it
// glows (drawn additively) and how long it lives.
//
// Invariants a caller must know:
// - After a successful preload the sizes are not negative and "LifeSpan"
//   is not negative; on the client the texture handle holds a texture.
// - Deleting a DecalData removes its decals from the client's decal
//   manager.
//
// Datablock stream (packData / unpackData, after the nothing GameBaseData
// writes):
//   F32        sizeX (4 raw bytes)
//   F32        sizeY (4 raw bytes)
//   string     textureName (the stream's string writer, at most 255 characters)
//   U8         SelfIlluminated (0 or 1; kept when the byte cannot be read)
//   S32        LifeSpan (4 raw bytes)
#pragma once
#include "dgl/textureManager.h"
#include "game/gameBase.h"

class DecalData : public GameBaseData
{
   DeclareConsoleClass(DecalData, GameBaseData);

public:
   DecalData();
   ~DecalData() override;
   static void declareFields();

   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   F32 sizeX;
   F32 sizeY;
   InternedString textureName;
   bool selfIlluminated;
   S32 lifeSpan;
   TextureRef textureHandle;
};

DeclareConsoleType(TypeDecalDataPtr)
