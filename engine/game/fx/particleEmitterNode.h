// ParticleEmitterNode: a placed mission object that emits particles without
// end from its position along its up axis (smoke stacks, fountains, steam),
// and ParticleEmitterNodeData, its datablock with one time multiplier.
//
// The server object only carries the placement and the chosen emitter
// datablock; each client's copy owns a live ParticleEmitter that it feeds
// every frame and, when removed, leaves to let its particles live out.
//
// Update layout (packUpdate / unpackUpdate, every update, after GameBase's):
//   16 x F32   object-to-world matrix, row by row
//   3 x F32    scale
//   1 bit      an emitter datablock follows; then its id - 3 (10 bits)
// A matrix or scale that is not finite is an invalid packet.
//
// Datablock stream (ParticleEmitterNodeData, after GameBaseData's part):
//   F32        timeMultiple
#pragma once
#include "game/gameBase.h"

class ParticleEmitter;
class ParticleEmitterData;

class ParticleEmitterNodeData : public GameBaseData
{
   DeclareConsoleClass(ParticleEmitterNodeData, GameBaseData);

public:
   ParticleEmitterNodeData();
   static void declareFields();

   bool onAdd() override;
   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   F32 timeMultiple;
};

class ParticleEmitterNode : public GameBase
{
   DeclareConsoleClass(ParticleEmitterNode, GameBase);

public:
   ParticleEmitterNode();
   ~ParticleEmitterNode() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void onGroupAdd() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void advanceTime(F32 seconds) override;

   /// Client copies: a new live emitter of data in place of the old one,
   /// which dies out on its own.
   void setEmitterDataBlock(ParticleEmitterData *data);

   /// The live emitter of a client copy; null on the server object.
   ParticleEmitter *getEmitter() const { return mEmitter; }
   ParticleEmitterData *getEmitterData() const { return mEmitterDatablock; }

private:
   ParticleEmitterNodeData *mNodeData;
   ParticleEmitterData *mEmitterDatablock;
   S32 mEmitterDatablockId;
   ParticleEmitter *mEmitter;
   F32 mVelocity;
};
