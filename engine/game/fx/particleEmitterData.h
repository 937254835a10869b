// ParticleEmitterData: the datablock that says how an emitter ejects
// particles (period, speed, ejection cone, offset, orientation) and which
// ParticleData blocks it draws them from.
//
// Invariants a caller must know:
// - After onAdd the period is at least 1 ms with a smaller variance, the
//   speeds and offset are not negative and 0 <= thetaMin <= thetaMax <= 180.
// - The server resolves the "particles" text into dataBlocks at onAdd; a
//   client has only the ids and resolves them at preload. Either list may end
//   up shorter than the text, even empty: an emitter then emits nothing.
//
// Datablock stream (packData / unpackData, after GameBaseData's part):
//   10 bits   ejectionPeriodMS; 10 bits periodVarianceMS
//   16 bits   ejectionVelocity x 100; 14 bits velocityVariance x 100
//   1 bit     ejectionOffset differs from 0; then 16 bits offset x 100
//   8 bits    thetaMin; 8 bits thetaMax (whole degrees)
//   1 bit     phiReferenceVel differs from 0; then 9 bits
//   1 bit     phiVariance differs from 360; then 9 bits
//   3 bits    overrideAdvance, orientParticles, orientOnVelocity
//   10 bits   lifetimeMS >> 5; 10 bits lifetimeVarianceMS >> 5
//   2 bits    useEmitterSizes, useEmitterColors
//   U32       particle id count (at most MaxParticleIds); then a U32 per id
// Values are clamped into their fields when written. A count over
// MaxParticleIds marks the stream invalid.
#pragma once
#include "core/tVector.h"
#include "game/gameBase.h"

class ParticleData;

class ParticleEmitterData : public GameBaseData
{
   DeclareConsoleClass(ParticleEmitterData, GameBaseData);

public:
   enum
   {
      /// The most names a 255-character particles text can hold.
      MaxParticleIds = 128,
      MaxParticleString = 255,
   };

   ParticleEmitterData();
   static void declareFields();

   bool onAdd() override;
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   /// The validation and name resolution of registration; false refuses.
   bool validate();
   /// Rebuilds dataBlocks from dataBlockIds.
   void resolveIds();

   /// Look-ups for other datablocks' preload: null when missing or of
   /// another class.
   static ParticleEmitterData *findById(SimObjectId id);
   static ParticleEmitterData *findByName(const char *name);

   S32 ejectionPeriodMS;
   S32 periodVarianceMS;
   F32 ejectionVelocity;
   F32 velocityVariance;
   F32 ejectionOffset;
   F32 thetaMin;
   F32 thetaMax;
   F32 phiReferenceVel;
   F32 phiVariance;
   bool overrideAdvance;
   bool orientParticles;
   bool orientOnVelocity;
   InternedString particleString;
   S32 lifetimeMS;
   S32 lifetimeVarianceMS;
   bool useEmitterSizes;
   bool useEmitterColors;

   Vector<ParticleData *> dataBlocks;
   Vector<S32> dataBlockIds;
};

DeclareConsoleType(TypeParticleEmitterDataPtr)
