// The game connection's four events, all GuaranteedInOrder and sent only
// from a server to its clients (a server that receives one refuses the
// packet): a datablock, a sound without or with a position, and the
// mission's CRC.
//
// Layouts:
//   SimDataBlockEvent   1 bit   the client lacks the datablock (the
//                               connection's modify key is below its key);
//                               when 0 nothing follows
//                       10 bits id - 3
//                       class id (datablock classes of the game group)
//                       10 bits index in the datablock group
//                       11 bits total (group size when made)
//                       the datablock's packData
//   Sim2DAudioEvent     10 bits profile id - 3
//   Sim3DAudioEvent     10 bits profile id - 3
//                       1 bit   directional (a cone angle not 0); when set:
//                               x, y, z of the normalised rotation as signed
//                               unit floats of 8 bits, 1 bit w < 0
//                       the position, packed with scale 0.5 (small near
//                       the packet's reference point)
//   SetMissionCRCEvent  32 bits crc
#pragma once
#include "math/mathMatrix.h"
#include "sim/netEvent.h"

class AudioProfile;
class SimDataBlock;

class SimDataBlockEvent : public NetEvent
{
   DeclareConsoleClass(SimDataBlockEvent, NetEvent);

public:
   /// Server: the event for datablock (not owned) at index of total.
   SimDataBlockEvent(SimDataBlock *dataBlock = nullptr, U32 index = 0, U32 total = 0, U32 sequence = 0);
   ~SimDataBlockEvent() override;
   static void declareFields() {}

   void writeForDemo(NetConnection *connection, BitStream *stream) override;
   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;
   void onDelivered(NetConnection *connection, bool delivered) override;

   bool carriesDataBlock() const { return mProcess; }
   U32 getIndex() const { return mIndex; }
   U32 getTotal() const { return mTotal; }
   U32 getSequence() const { return mSequence; }

private:
   /// The layout after the first bit.
   void packBody(NetConnection *connection, BitStream *stream, SimDataBlock *dataBlock);

   U32 mDataBlockId;
   SimDataBlock *mDataBlock;
   bool mOwnsDataBlock;
   U32 mIndex;
   U32 mTotal;
   U32 mSequence;
   bool mProcess;
};

class Sim2DAudioEvent : public NetEvent
{
   DeclareConsoleClass(Sim2DAudioEvent, NetEvent);

public:
   explicit Sim2DAudioEvent(const AudioProfile *profile = nullptr);
   static void declareFields() {}

   void writeForDemo(NetConnection *connection, BitStream *stream) override;
   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

   /// The profile the event names, looked up now (null when none).
   const AudioProfile *getProfile() const;

private:
   U32 mProfileId;
};

class Sim3DAudioEvent : public NetEvent
{
   DeclareConsoleClass(Sim3DAudioEvent, NetEvent);

public:
   Sim3DAudioEvent(const AudioProfile *profile = nullptr, const MatrixF *transform = nullptr);
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

   const AudioProfile *getProfile() const;
   const MatrixF &getTransform() const { return mTransform; }

private:
   U32 mProfileId;
   MatrixF mTransform;
};

class SetMissionCRCEvent : public NetEvent
{
   DeclareConsoleClass(SetMissionCRCEvent, NetEvent);

public:
   explicit SetMissionCRCEvent(S32 crc = -1);
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

private:
   S32 mCrc;
};
