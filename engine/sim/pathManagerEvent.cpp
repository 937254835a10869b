/*
 * Carries one path, with its index and clear flag, from the server's path manager to a client's.
 * The server fills the event through the second constructor and pack writes it; on the client,
 * unpack rebuilds the entry and process files it. pack and unpack must keep the same order and
 * widths, because nothing in the stream marks where a field begins.
 */
#include "sim/pathManagerEvent.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"

ImplementNetEventClass(PathManagerEvent, AbstractClassRep::EventServerToClient);

PathManagerEvent::PathManagerEvent() : mIndex(0), mClear(false)
{
   guarantee = GuaranteedInOrder;
}

PathManagerEvent::PathManagerEvent(U32 index, bool clear, const PathEntry &entry)
   : mIndex(index), mClear(clear), mEntry(entry)
{
   guarantee = GuaranteedInOrder;
}

void PathManagerEvent::pack(NetConnection *, BitStream *stream)
{
   // The positions alone set the knot count. Shorter companion arrays are padded: with 3 positions
   // and 2 rotations, the third knot goes out with a default quaternion.
   const U32 count = mEntry.positions.size();
   stream->write(mIndex);
   stream->writeBit(mClear);
   stream->write(mEntry.totalTime);
   stream->write(count);
   for (U32 i = 0; i < count; i++)
   {
      const Point3F &p = mEntry.positions[i];
      const QuaternionF q = i < mEntry.rotations.size() ? mEntry.rotations[i] : QuaternionF();
      stream->write(p.x);
      stream->write(p.y);
      stream->write(p.z);
      stream->write(q.x);
      stream->write(q.y);
      stream->write(q.z);
      stream->write(q.w);
      stream->write(i < mEntry.msToNext.size() ? mEntry.msToNext[i] : 0u);
      stream->write(i < mEntry.smoothingTypes.size() ? mEntry.smoothingTypes[i] : 0u);
   }
}

void PathManagerEvent::unpack(NetConnection *connection, BitStream *stream)
{
   U32 count = 0;
   stream->read(&mIndex);
   mClear = stream->readBit();
   stream->read(&mEntry.totalTime);
   stream->read(&count);
   // Must run before the resizes, so a bad count never allocates. With 600 bits left, 600 / 288
   // allows 2 knots and a count of 3 is refused. Dividing avoids the wrap of count * 288: 14913081
   // knots would come out as 32 bits.
   const S32 bitsLeft = stream->getReadLimit() - stream->getBitPosition();
   if (!stream->isValid() || bitsLeft < 0 || count > U32(bitsLeft) / KnotBits)
   {
      connection->setPacketError("Invalid packet.");
      return;
   }
   mEntry.positions.resize(count);
   mEntry.rotations.resize(count);
   mEntry.msToNext.resize(count);
   mEntry.smoothingTypes.resize(count);
   for (U32 i = 0; i < count; i++)
   {
      Point3F &p = mEntry.positions[i];
      QuaternionF &q = mEntry.rotations[i];
      stream->read(&p.x);
      stream->read(&p.y);
      stream->read(&p.z);
      stream->read(&q.x);
      stream->read(&q.y);
      stream->read(&q.z);
      stream->read(&q.w);
      stream->read(&mEntry.msToNext[i]);
      stream->read(&mEntry.smoothingTypes[i]);
   }
}

void PathManagerEvent::process(NetConnection *)
{
   if (!gClientPathManager)
      return;
   // Clearing has to come before setPath, or it would erase the path just filed.
   if (mClear)
      gClientPathManager->clearPaths();
   if (!gClientPathManager->setPath(mIndex, mEntry))
      Con::printError("PathManagerEvent: path %u is past the next free one (%u paths); dropped", mIndex,
                      gClientPathManager->getPathCount());
}
