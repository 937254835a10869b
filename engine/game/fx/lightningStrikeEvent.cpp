/*
 * Carries one strike from the server to a client, which hands it to its own copy of the storm. The
 * objects cross as ghost indices: pack looks them up on the connection, unpack turns them back
 * into local objects, and process passes the event to Lightning::receiveStrike. A strike whose
 * storm cannot be resolved is dropped silently, while one that only lacks its target is still
 * shown.
 */
#include "game/fx/lightningStrikeEvent.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "game/fx/stormStrikes.h"
#include "sim/netConnection.h"

ImplementNetEventClass(LightningStrikeEvent, AbstractClassRep::EventServerToClient);

LightningStrikeEvent::LightningStrikeEvent(Lightning *lightning, F32 x, F32 y, SceneObject *target)
   : mLightning(lightning), mTarget(target), mX(x), mY(y)
{
   guarantee = GuaranteedInOrder;
}

LightningStrikeEvent::~LightningStrikeEvent()
{
}

void LightningStrikeEvent::writeForDemo(NetConnection *, BitStream *stream)
{
   // A recording keeps no strikes: the flag alone, read back as "no
   // lightning", so the events after it still line up.
   stream->writeBit(false);
}

void LightningStrikeEvent::pack(NetConnection *connection, BitStream *stream)
{
   if (!StormStrikes::writeHead(connection, stream, mLightning, mX, mY))
      return;
   // A target without a ghost on this connection gives -1 and is sent as no target.
   const S32 targetIndex = mTarget ? connection->findGhostIndex(mTarget) : -1;
   if (stream->writeBit(targetIndex >= 0))
      stream->writeUInt(U32(targetIndex), GhostIndexBits);
}

void LightningStrikeEvent::unpack(NetConnection *connection, BitStream *stream)
{
   // Cleared first, so that each early return below leaves process with nothing to do.
   mLightning = nullptr;
   mTarget = nullptr;
   const S32 index = StormStrikes::readHead(stream, &mX, &mY);
   if (index < 0)
      return;
   const bool hasTarget = stream->readBit();
   const S32 targetIndex = hasTarget ? S32(stream->readUInt(GhostIndexBits)) : -1;
   // Checked after the last read and before either lookup, so an index from a damaged packet is
   // not used.
   if (!stream->isValid())
      return;
   mLightning = dynamic_cast<Lightning *>(connection->ghostForIndex(index));
   if (!hasTarget)
      return;
   mTarget = dynamic_cast<SceneObject *>(connection->ghostForIndex(targetIndex));
   if (!mTarget)
      Con::printError("LightningStrikeEvent::unpack: could not resolve target ghost properly");
}

void LightningStrikeEvent::process(NetConnection *)
{
   if (mLightning)
      mLightning->receiveStrike(this);
}
