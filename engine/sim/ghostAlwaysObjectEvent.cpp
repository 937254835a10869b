/*
 * Moves one object to the other side as a ghost index, a class id and a full update. The sender
 * keeps only the object's id and looks it up while packing, so an object deleted meanwhile goes
 * out as a clear flag. On the receiver unpack builds the object, process hands it to the
 * connection, and the destructor deletes one that was not handed on.
 */
#include "sim/ghostAlwaysObjectEvent.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "sim/netObject.h"

ImplementNetEventClass(GhostAlwaysObjectEvent, AbstractClassRep::EventEitherWay);

GhostAlwaysObjectEvent::GhostAlwaysObjectEvent(NetObject *object, S32 ghostIndex)
   : mObjectId(object ? object->getId() : 0), mGhostIndex(ghostIndex), mObject(nullptr), mValid(false)
{
   guarantee = GuaranteedInOrder;
}

GhostAlwaysObjectEvent::~GhostAlwaysObjectEvent()
{
   delete mObject;
}

void GhostAlwaysObjectEvent::packObject(NetConnection *connection, BitStream *stream, NetObject *object)
{
   // The mask keeps the index within the bits written for it.
   stream->writeUInt(U32(mGhostIndex) & (NetConnection::MaxGhostCount - 1), NetConnection::GhostIndexBitSize);
   if (stream->writeBit(object != nullptr))
   {
      const U32 group = connection->getNetClassGroup();
      stream->writeClassIndex(U32(object->getClassRep()->getClassId(group)), AbstractClassRep::NetObjectType,
                              group);
      // The receiver has no earlier state to build on, so the mask asks for everything.
      object->packUpdate(connection, 0xFFFFFFFF, stream);
   }
}

void GhostAlwaysObjectEvent::pack(NetConnection *connection, BitStream *stream)
{
   NetObject *object = nullptr;
   Sim::findObject(mObjectId, object);
   packObject(connection, stream, object);
}

void GhostAlwaysObjectEvent::writeForDemo(NetConnection *connection, BitStream *stream)
{
   // A received event holds its object directly and has no sender's id to look up. A placeholder
   // is recorded as a clear flag again.
   packObject(connection, stream, mValid ? mObject : nullptr);
}

void GhostAlwaysObjectEvent::unpack(NetConnection *connection, BitStream *stream)
{
   mGhostIndex = S32(stream->readUInt(NetConnection::GhostIndexBitSize));
   mValid = stream->readBit();
   if (!mValid)
   {
      // mValid stays false, which tells this placeholder from an object that was really sent.
      mObject = new NetObject;
      return;
   }
   const U32 group = connection->getNetClassGroup();
   S32 classId = stream->readClassIndex(AbstractClassRep::NetObjectType, group);
   AbstractClassRep *rep = classId < 0 || !stream->isValid()
                              ? nullptr
                              : AbstractClassRep::getClassById(group, AbstractClassRep::NetObjectType, U32(classId));
   // The id comes from the stream, so the class must exist and derive from NetObject before
   // anything is created.
   if (!rep || !rep->isClass(NetObject::getStaticClassRep()))
   {
      mValid = false;
      connection->setPacketError("Invalid packet.");
      return;
   }
   ConsoleObject *built = rep->create();
   mObject = dynamic_cast<NetObject *>(built);
   if (!mObject)
   {
      delete built;
      mValid = false;
      connection->setPacketError("Invalid packet.");
      return;
   }
   // The flag and index are set first so that unpackUpdate already runs on a ghost with its
   // number.
   mObject->mNetFlags = NetObject::IsGhost;
   mObject->mNetIndex = mGhostIndex;
   mObject->unpackUpdate(connection, stream);
}

void GhostAlwaysObjectEvent::process(NetConnection *connection)
{
   // A failed unpack leaves no object to hand on.
   if (!mObject)
      return;
   Con::callFunction(1, "onGhostAlwaysObjectReceived");
   NetObject *object = mObject;
   // Ownership passes to the connection; clearing the member first keeps the destructor from
   // deleting the object as well.
   mObject = nullptr;
   connection->ghostAlwaysObjectReceived(object, mGhostIndex);
}
