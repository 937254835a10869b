// ParticleData: the datablock that says how one particle looks and moves
// over its life: drag, wind and gravity factors, lifetime, spin, up to four
// colour and size keys over its life and up to 50 texture frames.
//
// Invariants a caller must know:
// - After onAdd the key times rise (times[0] is 0), the lifetime is at least
//   1 ms and its variance below it, so an emitter can divide by either.
// - The textures are loaded on clients only (preload, reload); numFrames is
//   the number of texture names set, and may be 0.
// - animateTexture and framesPerSec stay on the server: a client's copy keeps
//   their defaults.
//
// Datablock stream (packData / unpackData, after GameBaseData's nothing):
//   10 bits   dragCoefficient / 5 (unit float)
//   1 bit     windCoefficient differs from 1; then F32
//   12 bits   gravityCoefficient / 10 (signed unit float)
//   9 bits    inheritedVelFactor (unit float)
//   1 bit     constantAcceleration differs from 0; then F32
//   10 bits   lifetimeMS >> 5; 10 bits lifetimeVarianceMS >> 5
//   1 bit     spinSpeed differs from 0; then F32
//   1 bit     spin range differs from 0..0; then 11 bits each of
//             spinRandomMin + 1000 and spinRandomMax + 1000
//   1 bit     useInvAlpha
//   2 bits    key count - 1; per key: 4 x 7 bits colour (unit floats),
//             14 bits size / 50 (unit float), 8 bits time (unit float)
//   6 bits    texture name count (at most 50); each name as text (255 max)
//   1 bit     allowLighting
// A reader that meets a name count over 50, or a value that is not finite,
// marks the stream invalid, which drops the connection.
#pragma once
#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "math/mathColor.h"

struct Particle;

class ParticleData : public SimDataBlock
{
   DeclareConsoleClass(ParticleData, SimDataBlock);

public:
   enum
   {
      KeyCount = 4,
      MaxTextures = 50,
   };

   ParticleData();
   ~ParticleData() override;
   static void declareFields();

   bool onAdd() override;
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   /// The validation of registration; false refuses the datablock.
   bool validate();
   /// Loads every named texture; a missing one writes "Missing particle
   /// texture: %s" into errorText and makes the result false.
   bool loadTextures(char *errorText, U32 errorSize);
   /// Finishes a particle the emitter has aimed: datablock, inherited
   /// velocity, acceleration, lifetime and spin.
   void initializeParticle(Particle *particle, const Point3F &inheritedVelocity);
   /// The number of keys the network form sends.
   U32 sentKeyCount() const;

   F32 dragCoefficient;
   F32 windCoefficient;
   F32 gravityCoefficient;
   F32 inheritedVelFactor;
   F32 constantAcceleration;
   S32 lifetimeMS;
   S32 lifetimeVarianceMS;
   F32 spinSpeed;
   F32 spinRandomMin;
   F32 spinRandomMax;
   bool useInvAlpha;
   bool animateTexture;
   S32 framesPerSec;
   InternedString animTexName[MaxTextures];
   ColorF colors[KeyCount];
   F32 sizes[KeyCount];
   F32 times[KeyCount];
   bool allowLighting;

   U32 numFrames;
   TextureRef textures[MaxTextures];
};
