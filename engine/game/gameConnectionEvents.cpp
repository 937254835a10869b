/*
 * Carries datablocks, sounds and the mission CRC from server to client as network events. A
 * datablock event is packed on the server, rebuilt as an object by unpack and registered or merged
 * by process, while its delivery notice on the server queues a later position, so a fixed window
 * slides over the datablock group. The sound events send only a profile id and look it up again on
 * arrival, so the profile's datablock has to be there first. The event constructors that take
 * arguments ask for guaranteed in-order delivery, on which both the window and those lookups rely.
 */
#include "game/gameConnectionEvents.h"
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "math/mathQuaternion.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

ImplementNetEventClass(SimDataBlockEvent, AbstractClassRep::EventServerToClient);
ImplementNetEventClass(Sim2DAudioEvent, AbstractClassRep::EventServerToClient);
ImplementNetEventClass(Sim3DAudioEvent, AbstractClassRep::EventServerToClient);
ImplementNetEventClass(SetMissionCRCEvent, AbstractClassRep::EventServerToClient);

namespace
{
   // Ten bits hold indexes 0 to 1023. The total needs one bit more, because a full group of 1024
   // would not fit in ten.
   const U32 IndexBits = 10;
   const U32 TotalBits = 11;
   const char *const InvalidDataBlock = "Invalid packet in SimDataBlockEvent::unpack()";

   const AudioProfile *findProfile(U32 id)
   {
      AudioProfile *profile = nullptr;
      Sim::findObject(SimObjectId(id), profile);
      return profile;
   }
}

//------------------------------------------------------------------------------
// SimDataBlockEvent

SimDataBlockEvent::SimDataBlockEvent(SimDataBlock *dataBlock, U32 index, U32 total, U32 sequence)
   : mDataBlockId(dataBlock ? dataBlock->getId() : 0), mDataBlock(nullptr), mOwnsDataBlock(false), mIndex(index),
     mTotal(total), mSequence(sequence), mProcess(false)
{
   guarantee = GuaranteedInOrder;
}

SimDataBlockEvent::~SimDataBlockEvent()
{
   // Set only between a successful unpack and the registration in process. An event dropped in
   // between, or merged into an existing datablock, still frees its object here.
   if (mOwnsDataBlock)
      delete mDataBlock;
}

// Shared by pack and writeForDemo so that a recording has the layout unpack reads. The caller
// writes the leading 1 bit; the order here must match unpack field by field.
void SimDataBlockEvent::packBody(NetConnection *connection, BitStream *stream, SimDataBlock *dataBlock)
{
   const U32 group = connection->getNetClassGroup();
   SimDataBlock::writeId(stream, dataBlock->getId());
   stream->writeClassIndex(U32(dataBlock->getClassRep()->getClassId(group)), AbstractClassRep::DataBlockType, group);
   stream->writeUInt(mIndex & ((1u << IndexBits) - 1), IndexBits);
   stream->writeUInt(mTotal & ((1u << TotalBits) - 1), TotalBits);
   dataBlock->packData(stream);
}

void SimDataBlockEvent::pack(NetConnection *connection, BitStream *stream)
{
   // Looked up now: a datablock deleted since the event was queued is one
   // the client need not get.
   SimDataBlock *dataBlock = dynamic_cast<SimDataBlock *>(Sim::findObjectById(mDataBlockId));
   GameConnection *game = dynamic_cast<GameConnection *>(connection);
   // Keys are compared as signed numbers: a client at key 5 is sent key 6 but not key 5. A
   // position that fails the test still travels as a single 0 bit, because its delivery is what
   // keeps the window moving.
   const bool send = dataBlock && game && S32(game->getDataBlockModifyKey()) < S32(dataBlock->getModifiedKey()) &&
                     dataBlock->getClassRep()->getClassId(connection->getNetClassGroup()) >= 0;
   if (!stream->writeBit(send))
      return;
   // Only notes the highest key sent. It becomes the client's key in dataBlocksSent, after the
   // last position is delivered, so an interrupted transfer doesn't count as held.
   game->noteDataBlockKeySent(dataBlock->getModifiedKey());
   packBody(connection, stream, dataBlock);
}

// Writes the object the event received, not one looked up by id. It has to run before process
// hands that object over, since afterwards mDataBlock is null and only a 0 bit would be written.
void SimDataBlockEvent::writeForDemo(NetConnection *connection, BitStream *stream)
{
   if (stream->writeBit(mProcess && mDataBlock))
      packBody(connection, stream, mDataBlock);
}

void SimDataBlockEvent::unpack(NetConnection *connection, BitStream *stream)
{
   if (!stream->readBit())
      return;
   mProcess = true;
   mDataBlockId = SimDataBlock::readId(stream);
   const U32 group = connection->getNetClassGroup();
   const S32 classId = stream->readClassIndex(AbstractClassRep::DataBlockType, group);
   mIndex = stream->readUInt(IndexBits);
   mTotal = stream->readUInt(TotalBits);
   ConsoleObject *object = classId < 0 || !stream->isValid()
                              ? nullptr
                              : ConsoleObject::createByClassId(group, AbstractClassRep::DataBlockType, U32(classId));
   SimDataBlock *dataBlock = dynamic_cast<SimDataBlock *>(object);
   if (!dataBlock)
   {
      // The class id may have produced an object that is not a datablock. Deleting null is
      // harmless when nothing was created.
      delete object;
      mProcess = false;
      connection->setPacketError("%s", InvalidDataBlock);
      return;
   }
   dataBlock->unpackData(stream);
   if (!stream->isValid())
   {
      // Cut short: a datablock half read is no datablock.
      delete dataBlock;
      mProcess = false;
      connection->setPacketError("%s", InvalidDataBlock);
      return;
   }
   mDataBlock = dataBlock;
   mOwnsDataBlock = true;
}

// Either refreshes a datablock of the same id and class in place, or replaces whatever holds the
// id and registers the new object. An event that arrived as a 0 bit does nothing, not even the
// script callback.
void SimDataBlockEvent::process(NetConnection *connection)
{
   if (!mProcess || !mDataBlock)
      return;
   char index[16], total[16];
   snprintf(index, sizeof(index), "%u", mIndex);
   snprintf(total, sizeof(total), "%u", mTotal);
   Con::callFunction(3, "onDataBlockObjectReceived", index, total);

   GameConnection *game = dynamic_cast<GameConnection *>(connection);
   if (SimObject *existing = Sim::findObjectById(mDataBlockId))
   {
      SimDataBlock *old = dynamic_cast<SimDataBlock *>(existing);
      if (old && strcmp(old->getClassName(), mDataBlock->getClassName()) == 0)
      {
         // The same datablock again: its new data is read in place.
         U8 buffer[BitStream::MaxPacketBytes];
         // Packing the new object and unpacking it into the old one copies the networked fields
         // while the old object keeps its identity, so pointers to it stay good. The new object
         // stays owned by the event and dies with it.
         BitStream stream(buffer, sizeof(buffer));
         mDataBlock->packData(&stream);
         stream.setPosition(0);
         old->unpackData(&stream);
         char *error = const_cast<char *>(NetConnection::getPacketError());
         old->preload(false, error, NetConnection::PacketErrorBytes);
         return;
      }
      Con::printWarning("A '%s' datablock with id: %d already existed. Clobbering it with new '%s' datablock from server.",
                        existing->getClassName(), S32(mDataBlockId), mDataBlock->getClassName());
      if (game && old)
         game->unqueueDataBlock(old);
      existing->deleteObject();
   }
   SimDataBlock *dataBlock = mDataBlock;
   // Ownership is given up before registering, so the destructor can't delete a registered object;
   // a failed registration therefore has to delete it by hand.
   mOwnsDataBlock = false;
   mDataBlock = nullptr;
   if (!dataBlock->registerObjectWithId(mDataBlockId))
   {
      delete dataBlock;
      connection->setPacketError("%s", InvalidDataBlock);
      return;
   }
   connection->addObject(dataBlock);
   // Comes after registration because an otherwise empty queue preloads the datablock at once.
   if (game)
      game->queueDataBlockForPreload(dataBlock);
}

void SimDataBlockEvent::onDelivered(NetConnection *connection, bool)
{
   GameConnection *game = dynamic_cast<GameConnection *>(connection);
   // A newer transmitDataBlocks call changes the sequence, so late deliveries from the earlier
   // transfer neither extend the window nor announce its end.
   if (!game || game->isRemoving() || game->isRemoved() || game->getDataBlockSequence() != mSequence)
      return;
   SimGroup *group = Sim::getDataBlockGroup();
   const U32 size = group ? group->size() : 0;
   // The size test keeps size - 1 from wrapping on an empty group. With 40 datablocks and 16 in
   // flight, delivery of 0 queues 16, delivery of 23 queues 39, deliveries from 24 on queue
   // nothing, and delivery of 39 reports the end.
   if (size && mIndex == size - 1)
   {
      game->dataBlocksSent();
      game->sendConnectionMessage(GameConnection::DataBlocksDone, mSequence);
   }
   if (mIndex + GameConnection::DataBlocksInFlight < size)
   {
      SimDataBlock *next = static_cast<SimDataBlock *>(group->at(mIndex + GameConnection::DataBlocksInFlight));
      game->queueEvent(new SimDataBlockEvent(next, mIndex + GameConnection::DataBlocksInFlight, size, mSequence));
   }
}

//------------------------------------------------------------------------------
// Sounds

Sim2DAudioEvent::Sim2DAudioEvent(const AudioProfile *profile)
   : mProfileId(profile ? profile->getId() : 0)
{
   guarantee = GuaranteedInOrder;
}

const AudioProfile *Sim2DAudioEvent::getProfile() const
{
   return findProfile(mProfileId);
}

void Sim2DAudioEvent::pack(NetConnection *, BitStream *stream)
{
   SimDataBlock::writeId(stream, mProfileId);
}

void Sim2DAudioEvent::writeForDemo(NetConnection *connection, BitStream *stream)
{
   pack(connection, stream);
}

void Sim2DAudioEvent::unpack(NetConnection *, BitStream *stream)
{
   mProfileId = SimDataBlock::readId(stream);
}

void Sim2DAudioEvent::process(NetConnection *)
{
   // A profile id that finds nothing here is skipped silently.
   if (const AudioProfile *profile = getProfile())
      alxPlayProfile(profile);
}

Sim3DAudioEvent::Sim3DAudioEvent(const AudioProfile *profile, const MatrixF *transform)
   : mProfileId(profile ? profile->getId() : 0)
{
   guarantee = GuaranteedInOrder;
   // Copied because the caller's matrix may be gone before the event is packed, as with the local
   // one in script's play3D.
   if (transform)
      mTransform = *transform;
}

const AudioProfile *Sim3DAudioEvent::getProfile() const
{
   return findProfile(mProfileId);
}

void Sim3DAudioEvent::pack(NetConnection *, BitStream *stream)
{
   SimDataBlock::writeId(stream, mProfileId);
   const AudioProfile *profile = getProfile();
   const AudioDescription *description = profile ? profile->getDescription() : nullptr;
   // Orientation matters only for a sound with a cone, so other sounds spend one bit on it.
   const bool directional = description && (description->mDescription.coneInsideAngle != 0 || description->mDescription.coneOutsideAngle != 0);
   if (stream->writeBit(directional))
   {
      QuaternionF rotation;
      rotation.setFromMatrix(mTransform);
      rotation.normalize();
      stream->writeSignedUnitFloat(rotation.x, 8);
      stream->writeSignedUnitFloat(rotation.y, 8);
      stream->writeSignedUnitFloat(rotation.z, 8);
      // A unit quaternion's w follows from x, y and z except for its sign, so only the sign is
      // sent.
      stream->writeBit(rotation.w < 0);
   }
   stream->writePackedPoint(mTransform.getPosition(), 0.5f);
}

void Sim3DAudioEvent::unpack(NetConnection *, BitStream *stream)
{
   mProfileId = SimDataBlock::readId(stream);
   // Leaves a sound without a sent rotation unrotated.
   mTransform.identity();
   if (stream->readBit())
   {
      QuaternionF rotation;
      rotation.x = stream->readSignedUnitFloat(8);
      rotation.y = stream->readSignedUnitFloat(8);
      rotation.z = stream->readSignedUnitFloat(8);
      const F32 sum = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z;
      // With z = 0.6 and the others 0, w is the root of 0.64, or 0.8, negated if the next bit is
      // set. Rounding to 8 bits can push the sum just over 1, and the clamp then keeps the root
      // from becoming NaN.
      rotation.w = std::sqrt(1.0f - (sum < 1.0f ? sum : 1.0f));
      if (stream->readBit())
         rotation.w = -rotation.w;
      rotation.toMatrix(mTransform);
   }
   Point3F position;
   stream->readPackedPoint(&position, 0.5f);
   mTransform.setPosition(position);
}

void Sim3DAudioEvent::process(NetConnection *)
{
   if (const AudioProfile *profile = getProfile())
      alxPlayProfile(profile, &mTransform);
}

//------------------------------------------------------------------------------
// The mission's CRC

SetMissionCRCEvent::SetMissionCRCEvent(S32 crc)
   : mCrc(crc)
{
   guarantee = GuaranteedInOrder;
}

void SetMissionCRCEvent::pack(NetConnection *, BitStream *stream)
{
   // The casts keep the bit pattern, so a negative CRC survives: -1 travels as 32 set bits and
   // reads back as -1.
   stream->writeUInt(U32(mCrc), 32);
}

void SetMissionCRCEvent::unpack(NetConnection *, BitStream *stream)
{
   mCrc = S32(stream->readUInt(32));
}

void SetMissionCRCEvent::process(NetConnection *connection)
{
   if (GameConnection *game = dynamic_cast<GameConnection *>(connection))
      game->receiveMissionCRC(mCrc);
}
