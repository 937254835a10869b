// NetConnection's ghosting: the records of the ghosting side, scoping, the
// ghost stream of each data packet, its delivery and loss, and the
// ghost-always exchange.
//
// The ghosting side's ghostArray holds pointers to its 4096 records in three
// ranges: [0, pending end) records with bits to send, [pending end, free
// start) records in use with nothing to send, [free start, 4096) free
// records. A record moves between neighbouring ranges by swapping with the
// record at the boundary, so nothing allocates per object or per packet but
// the update refs, which come from one process-wide pool.
//
// Ghost stream, in bit order (after the event stream):
//   1 bit        ghosting active; 0: nothing else follows
//   4 bits       index width - 3 (the width covers the largest index sent, at least 3)
//   per record:
//     1 bit      1 = a record follows
//     width      ghost index (0..4095; anything above is an invalid packet)
//     1 bit      1 = delete this ghost (nothing else follows for it)
//     class id   only for a new ghost: a network object class of the group
//     ...        the object's packUpdate output
//   1 bit        0: the end
#include "sim/netConnection.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "platform/platformString.h"
#include "sim/connectionMessageEvent.h"
#include "sim/ghostAlwaysObjectEvent.h"
#include "sim/netObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// Counts the ghost records that readGhosts takes from packets. It is static, so connections share
// one total, and a record is counted before its index is checked.
S32 NetConnection::smGhostUpdates = 0;
// True just while loadNextGhostAlwaysObject registers an object on a pass that may still ask for
// missing files. Code run by that registerObject call can read it; it is put back to false
// straight after, whether or not registration worked.
bool NetConnection::smFilesWereDownloaded = false;

namespace
{
   // The process-wide pool of update refs: blocks are kept for the life of
   // the process and refs go back to one free list.
   GhostUpdateRef *freeRefs = nullptr;
   // Growing this vector moves the owning pointers and not the arrays they own, so refs already
   // linked into packets and record chains keep their addresses.
   std::vector<std::unique_ptr<GhostUpdateRef[]>> refBlocks;
   const U32 RefsPerBlock = 1024;

   // Takes the head of the free list, adding a block of 1024 when the list is empty. The ref comes
   // back with whatever its last user left in it, so the caller must set every field, as
   // writeGhosts does.
   GhostUpdateRef *allocateRef()
   {
      if (!freeRefs)
      {
         refBlocks.emplace_back(new GhostUpdateRef[RefsPerBlock]);
         GhostUpdateRef *block = refBlocks.back().get();
         // Threads the new block into a list through nextInPacket: ref 0 points to ref 1 and so
         // on, and ref 1023 ends the list with null.
         for (U32 i = 0; i < RefsPerBlock; i++)
            block[i].nextInPacket = i + 1 < RefsPerBlock ? &block[i + 1] : nullptr;
         freeRefs = block;
      }
      GhostUpdateRef *ref = freeRefs;
      freeRefs = ref->nextInPacket;
      return ref;
   }

   // The free list reuses nextInPacket, so a caller walking a packet's list must read the next
   // pointer before it frees the ref.
   void freeRef(GhostUpdateRef *ref)
   {
      ref->nextInPacket = freeRefs;
      freeRefs = ref;
   }

   // Masking works as a modulo just because the table size is a power of two; with a size of 1024,
   // id 1030 would land in bucket 6. detachObject computes the bucket again to unlink a record, so
   // an object's id must not change while it has one.
   U32 lookupBucket(NetObject *object)
   {
      return object->getId() & (NetConnection::GhostLookupTableSize - 1);
   }

   /// Significant bits of a value.
   U32 significantBits(U32 value)
   {
      U32 bits = 0;
      while (value)
      {
         bits++;
         value >>= 1;
      }
      return bits;
   }

   // A sort key copied beside its record. The record's own priority field stays the source; this
   // pair lives for one sort in writeGhosts.
   struct PendingGhost
   {
      F32 priority;
      GhostRecord *record;
   };

   // Ascending order puts the most urgent record last, which suits the send loop in writeGhosts:
   // it walks down from the end of the pending range.
   bool lowerPriority(const PendingGhost &a, const PendingGhost &b)
   {
      return a.priority < b.priority;
   }
}

//------------------------------------------------------------------------------
// The arrays

void NetConnection::setGhostFrom(bool ghostFrom)
{
   // Passing false changes nothing: the role can be switched on here but not off. The records
   // themselves wait for makeGhostRecords.
   if (ghostFrom)
      mGhostFrom = true;
}

// Builds the records once; later calls return at once and keep the state. Each ghostIndex is fixed
// here for the life of the array, while arrayPosition follows the record as mGhostArray is
// reordered. Both boundaries start at 0, so all 4096 records begin free.
void NetConnection::makeGhostRecords()
{
   if (mGhostArray)
      return;
   mGhostArray = new GhostRecord *[MaxGhostCount];
   mGhostRefs = new GhostRecord[MaxGhostCount];
   mGhostLookupTable = new GhostRecord *[GhostLookupTableSize];
   for (U32 i = 0; i < MaxGhostCount; i++)
   {
      GhostRecord &record = mGhostRefs[i];
      memset(&record, 0, sizeof(record));
      record.ghostIndex = i;
      record.arrayPosition = i;
      record.connection = this;
      mGhostArray[i] = &record;
   }
   for (U32 i = 0; i < GhostLookupTableSize; i++)
      mGhostLookupTable[i] = nullptr;
   mGhostZeroUpdateIndex = mGhostFreeIndex = 0;
}

// Allocating mLocalGhosts is what makes this a receiving side: other methods test the pointer for
// null to learn whether ghosts may arrive. A second call keeps the existing table, and false does
// nothing.
void NetConnection::setGhostTo(bool ghostTo)
{
   if (!ghostTo || mLocalGhosts)
      return;
   mLocalGhosts = new NetObject *[MaxGhostCount];
   for (U32 i = 0; i < MaxGhostCount; i++)
      mLocalGhosts[i] = nullptr;
}

// Records must be cleared before the arrays go, because live objects still link to them through
// mFirstGhostRecord and in-flight refs point at them. The ghosts named in mLocalGhosts are not
// deleted here; deleteLocalGhosts does that, and it needs the table to find them.
void NetConnection::releaseGhostArrays()
{
   if (mGhostArray)
      clearGhostRecords();
   delete[] mGhostArray;
   delete[] mGhostRefs;
   delete[] mGhostLookupTable;
   delete[] mLocalGhosts;
   mGhostArray = nullptr;
   mGhostRefs = nullptr;
   mGhostLookupTable = nullptr;
   mLocalGhosts = nullptr;
}

//------------------------------------------------------------------------------
// The three ranges

void NetConnection::ghostSwap(U32 a, U32 b)
{
   GhostRecord *first = mGhostArray[a];
   GhostRecord *second = mGhostArray[b];
   mGhostArray[a] = second;
   mGhostArray[b] = first;
   second->arrayPosition = a;
   first->arrayPosition = b;
}

// With the pending end at 2 and free start at 5, a record at position 4 swaps with the one at 2
// and the pending end becomes 3. A record that is already pending, or free, is left alone. The
// updateMask is not looked at: callers keep it nonzero for pending records.
void NetConnection::ghostPushNonZero(GhostRecord *record)
{
   // In use with nothing to send -> pending.
   if (record->arrayPosition < mGhostZeroUpdateIndex || record->arrayPosition >= mGhostFreeIndex)
      return;
   ghostSwap(record->arrayPosition, mGhostZeroUpdateIndex);
   mGhostZeroUpdateIndex++;
}

// The boundary drops first, so it names the last pending slot, and the swap fills the gap with
// that record. Loops that move records this way run from high to low positions, so the record
// swapped in has already been visited. Callers clear updateMask themselves.
void NetConnection::ghostPushToIdle(GhostRecord *record)
{
   // Pending -> in use with nothing to send.
   if (record->arrayPosition >= mGhostZeroUpdateIndex)
      return;
   mGhostZeroUpdateIndex--;
   ghostSwap(record->arrayPosition, mGhostZeroUpdateIndex);
}

// Unlike the two moves above, this one checks nothing: the record must be in the free range, and
// the range must not be empty.
void NetConnection::ghostPushFreeToIdle(GhostRecord *record)
{
   ghostSwap(record->arrayPosition, mGhostFreeIndex);
   mGhostFreeIndex++;
}

// Expects a record in the idle range. A pending one must go through ghostPushToIdle first, or the
// swap would put an idle record inside the pending range.
void NetConnection::ghostPushIdleToFree(GhostRecord *record)
{
   mGhostFreeIndex--;
   ghostSwap(record->arrayPosition, mGhostFreeIndex);
}

//------------------------------------------------------------------------------
// Scope

void NetConnection::setScopeObject(NetObject *object)
{
   mScopeObject = object;
}

NetObject *NetConnection::getScopeObject() const
{
   return mScopeObject;
}

// Walks one hash bucket, so the cost follows the chain length and not the 4096 records. A detached
// record is no longer in the table, so an object on its way to deletion at the peer is not found
// here.
GhostRecord *NetConnection::findGhostRecord(NetObject *object) const
{
   if (!mGhostLookupTable || !object)
      return nullptr;
   for (GhostRecord *walk = mGhostLookupTable[lookupBucket(object)]; walk; walk = walk->nextInLookup)
      if (walk->object == object)
         return walk;
   return nullptr;
}

// Gives an object a ghost record, or just renews InScope on the one it has. Nothing happens before
// activateGhosting turns scoping on, and scope-local objects are taken for local connections
// alone. With all 4096 records in use the object is passed over without an error, and a later call
// can succeed once a record is free.
void NetConnection::markInScope(NetObject *object)
{
   if (!mScoping || !mGhostArray || !object)
      return;
   if (object->isScopeLocal() && !isLocalConnection())
      return;
   // Only registered objects get records: their removal detaches them.
   if (!object->isProperlyAdded() || object->isRemoved())
      return;
   if (GhostRecord *record = findGhostRecord(object))
   {
      record->flags |= GhostRecord::InScope;
      return;
   }
   if (mGhostFreeIndex == MaxGhostCount)
      return;

   GhostRecord *record = mGhostArray[mGhostFreeIndex];
   // The first free record already lies on the free boundary, so this step just moves the
   // boundary. The move to pending must follow it, because ghostPushNonZero ignores records in the
   // free range.
   ghostPushFreeToIdle(record);
   ghostPushNonZero(record);
   record->object = object;
   // Every bit is set so that the first packUpdate is asked for the whole object. It also meets
   // the rule that a pending record has a nonzero mask.
   record->updateMask = 0xFFFFFFFF;
   record->updateSkips = 0;
   record->flags = GhostRecord::InScope | GhostRecord::AwaitingCreate;
   if (object->isScopeAlways())
      record->flags |= GhostRecord::AlwaysInScope;
   record->priority = 0;
   record->updateChain = nullptr;
   record->connection = this;

   // Pushes the record at the head of the object's list, which links that object's records across
   // connections. The second link, through the lookup bucket, is per connection; detachObject
   // undoes both.
   record->prevForObject = nullptr;
   record->nextForObject = object->mFirstGhostRecord;
   if (object->mFirstGhostRecord)
      object->mFirstGhostRecord->prevForObject = record;
   object->mFirstGhostRecord = record;

   U32 bucket = lookupBucket(object);
   record->nextInLookup = mGhostLookupTable[bucket];
   mGhostLookupTable[bucket] = record;
}

// Marks the object first, so a record exists to carry the flag; if markInScope refused to make
// one, nothing is forced. ForcedInScope stops writeGhosts from clearing InScope before the camera
// query.
void NetConnection::forceInScope(NetObject *object)
{
   if (!mGhostArray)
      return;
   markInScope(object);
   if (GhostRecord *record = findGhostRecord(object))
      record->flags |= GhostRecord::ForcedInScope;
}

// Drops the hold and leaves InScope as it is. The object goes out of scope later, when a
// writeGhosts pass finds its record pending and the scope query does not mark it again.
void NetConnection::clearForcedScope(NetObject *object)
{
   if (GhostRecord *record = findGhostRecord(object))
      record->flags &= ~U32(GhostRecord::ForcedInScope);
}

// Separates a record from its object while keeping its index in use until the peer is known to
// have deleted the ghost. Afterwards record->object is null and AwaitingKill is set, so the record
// no longer depends on the object's lifetime. A second call returns at once.
void NetConnection::detachObject(GhostRecord *record)
{
   NetObject *object = record->object;
   if (!object)
      return;
   record->flags |= GhostRecord::AwaitingKill;
   // An idle record would not be looked at by writeGhosts, so the kill needs a nonzero mask and a
   // place in the pending range. A nonzero mask means the record is there already.
   if (record->updateMask == 0)
   {
      record->updateMask = 0xFFFFFFFF;
      ghostPushNonZero(record);
   }

   if (record->prevForObject)
      record->prevForObject->nextForObject = record->nextForObject;
   else
      object->mFirstGhostRecord = record->nextForObject;
   if (record->nextForObject)
      record->nextForObject->prevForObject = record->prevForObject;
   record->nextForObject = record->prevForObject = nullptr;

   for (GhostRecord **walk = &mGhostLookupTable[lookupBucket(object)]; *walk; walk = &(*walk)->nextInLookup)
      if (*walk == record)
      {
         *walk = record->nextInLookup;
         break;
      }
   record->nextInLookup = nullptr;
   record->object = nullptr;
}

// Returns a record to the free range by way of idle, since records move just between neighbouring
// ranges. The object must be detached beforehand: the links to it are not touched here. ghostIndex
// stays, so the next object to take this record gets the same index. Freeing a free record does
// nothing.
void NetConnection::freeGhostRecord(GhostRecord *record)
{
   if (record->arrayPosition >= mGhostFreeIndex)
      return;
   if (record->arrayPosition < mGhostZeroUpdateIndex)
   {
      record->updateMask = 0;
      ghostPushToIdle(record);
   }
   ghostPushIdleToFree(record);
   record->flags = 0;
   record->updateMask = 0;
   record->updateChain = nullptr;
}

// On a side that does not ghost from here, the object's own mNetIndex is the answer. On the
// ghosting side, the answer is the record's index, or -1 while any NotYetGhosted flag is set, so
// that an index the peer may not know yet is not handed out.
S32 NetConnection::findGhostIndex(NetObject *object)
{
   if (!object)
      return -1;
   if (!mGhostFrom)
      return object->mNetIndex;
   GhostRecord *record = findGhostRecord(object);
   if (!record || (record->flags & GhostRecord::NotYetGhosted))
      return -1;
   return S32(record->ghostIndex);
}

NetObject *NetConnection::ghostForIndex(S32 index) const
{
   if (!mLocalGhosts || index < 0 || index >= MaxGhostCount)
      return nullptr;
   return mLocalGhosts[index];
}

// Reads mGhostRefs, whose order is fixed by ghostIndex; mGhostArray is reordered constantly and
// cannot be indexed this way. A free or detached record gives null.
NetObject *NetConnection::serverObjectForIndex(S32 index) const
{
   if (!mGhostRefs || index < 0 || index >= MaxGhostCount)
      return nullptr;
   return mGhostRefs[index].object;
}

// Clears the slot only if it still holds this very ghost. Paths that empty the slot before
// deleting the ghost therefore do not have mGhostsActive lowered twice, and a ghost that was never
// entered changes nothing.
void NetConnection::ghostRemoved(NetObject *ghost)
{
   S32 index = ghost->mNetIndex;
   if (mLocalGhosts && index >= 0 && index < MaxGhostCount && mLocalGhosts[index] == ghost)
   {
      mLocalGhosts[index] = nullptr;
      mGhostsActive--;
   }
}

//------------------------------------------------------------------------------
// Writing

void NetConnection::writeGhosts(BitStream &stream, PacketNote *note)
{
   // A side that ghosts from here says in every packet whether it ghosts,
   // records or not (the receiving side reads the bit).
   if (!mGhostFrom)
      return;
   const bool ghosting = mGhosting && mGhostArray;
   if (!stream.writeBit(ghosting) || !ghosting)
      return;

   // InScope is dropped here and must be earned again during the query below, unless the record is
   // always or forced in scope. Idle records keep their flag, so an object that left the scope is
   // noticed once it has bits to send. updateSkips counts packets passed without an update and
   // feeds computeUpdatePriority.
   for (U32 i = 0; i < mGhostZeroUpdateIndex; i++)
   {
      GhostRecord *record = mGhostArray[i];
      record->updateSkips++;
      if (!(record->flags & (GhostRecord::AlwaysInScope | GhostRecord::ForcedInScope)))
         record->flags &= ~U32(GhostRecord::InScope);
   }

   // The query may add records through markInScope, which grows the pending range. The loops that
   // follow read mGhostZeroUpdateIndex afresh for that reason. Without a scope object, pending
   // records that are neither always nor forced in scope are detached.
   CameraScopeQuery query;
   if (NetObject *scope = mScopeObject)
      scope->queryCameraScope(this, &query);

   for (S32 i = S32(mGhostZeroUpdateIndex) - 1; i >= 0; i--)
   {
      GhostRecord *record = mGhostArray[i];
      if (record->object && !(record->flags & GhostRecord::InScope))
         detachObject(record);
   }

   // Sets the priorities and finds the largest index among the pending records. It runs downward
   // because freeGhostRecord fills position i with the last pending record, which has been handled
   // by then. A record whose create or kill is in flight gets 0, since the send loop skips it
   // until that packet settles.
   U32 maxIndex = 0;
   for (S32 i = S32(mGhostZeroUpdateIndex) - 1; i >= 0; i--)
   {
      GhostRecord *record = mGhostArray[i];
      if (record->ghostIndex > maxIndex)
         maxIndex = record->ghostIndex;
      const U32 flags = record->flags;
      if ((flags & GhostRecord::AwaitingKill) && (flags & GhostRecord::AwaitingCreate))
         freeGhostRecord(record);   // never created on the client: nothing to send
      else if (flags & (GhostRecord::Creating | GhostRecord::Killing))
         record->priority = 0;
      else if (flags & GhostRecord::AwaitingKill)
         record->priority = 10000;
      else
      {
         // The object is non-null here: detachObject sets AwaitingKill along with the null, and
         // such records took an earlier branch. A NaN is turned into 0 because it would break the
         // ordering std::sort requires.
         F32 priority = record->object->computeUpdatePriority(&query, record->updateMask, S32(record->updateSkips));
         record->priority = std::isfinite(priority) ? priority : 0.0f;
      }
   }

   // Sorted as (priority, record) pairs: the keys lie side by side rather
   // than behind a pointer each.
   static std::vector<PendingGhost> sorted;
   // The vector is static, so it keeps its capacity between packets, and it is shared by
   // connections; it must be refilled before each sort.
   sorted.resize(mGhostZeroUpdateIndex);
   for (U32 i = 0; i < mGhostZeroUpdateIndex; i++)
      sorted[i] = {mGhostArray[i]->priority, mGhostArray[i]};
   std::sort(sorted.begin(), sorted.end(), lowerPriority);
   // Writing the order back must also renew each arrayPosition, or the next range move would swap
   // the wrong records.
   for (U32 i = 0; i < mGhostZeroUpdateIndex; i++)
   {
      mGhostArray[i] = sorted[i].record;
      mGhostArray[i]->arrayPosition = i;
   }

   // A largest index of 9 needs 4 bits, so 1 is written; 4095 needs 12, so 9 is written. An index
   // of 5 or no record at all gives width 3 and writes 0.
   U32 width = significantBits(maxIndex);
   if (width < 3)
      width = 3;
   stream.writeUInt(width - 3, 4);

   // The room is the connection's packet size; the last record may run
   // past it, but never past the buffer (a record that does not fit there
   // is taken back and waits).
   const S32 roomBits = S32(mCurrentRate.packetSize) * 8;
   GhostUpdateRef *packetRefs = nullptr;
   GhostUpdateRef **packetTail = &packetRefs;
   // Walks from the highest priority down until the packet is full. Records sent completely leave
   // the pending range as it goes, and the one swapped into their place has already had its turn,
   // so no record is written twice in a packet.
   for (S32 i = S32(mGhostZeroUpdateIndex) - 1; i >= 0 && stream.getBitPosition() <= roomBits && stream.isValid();
        i--)
   {
      GhostRecord *record = mGhostArray[i];
      if (record->flags & (GhostRecord::Creating | GhostRecord::Killing))
         continue;
      // Remembered so that a record that does not fit can be rewound whole. Mask, flags and refs
      // are changed after the fit check, so a rewound record stays pending as it was.
      const S32 start = stream.getBitPosition();
      stream.writeBit(true);
      stream.writeUInt(record->ghostIndex, S32(width));

      U32 kind = 0;
      U32 sentMask;
      if (record->flags & GhostRecord::AwaitingKill)
      {
         stream.writeBit(true);
         // One bit for the end must stay free.
         if (!stream.isValid() || stream.getBitPosition() >= stream.getWriteLimit())
         {
            stream.setBitPosition(start);
            stream.clearError();
            break;
         }
         // The whole mask is kept in the ref although no state is sent for a kill. If the packet
         // is lost, ghostsLost puts these bits back, which makes the record pending again and the
         // kill is repeated.
         sentMask = record->updateMask;
         record->updateMask = 0;
         record->flags = (record->flags & ~U32(GhostRecord::AwaitingKill)) | GhostRecord::Killing;
         ghostPushToIdle(record);
         kind = GhostRecord::Killing;
      }
      else
      {
         stream.writeBit(false);
         const bool creating = (record->flags & GhostRecord::AwaitingCreate) != 0;
         if (creating)
         {
            AbstractClassRep *rep = record->object->getClassRep();
            stream.writeClassIndex(U32(rep->getClassId(mNetClassGroup)), AbstractClassRep::NetObjectType,
                                   mNetClassGroup);
         }
         // The return value holds the bits the object could not send now. With a mask of 0x7 and
         // 0x4 returned, the ref records 0x3 as sent, and the record stays pending with 0x4.
         U32 left = record->object->packUpdate(this, record->updateMask, &stream);
         if (!stream.isValid() || stream.getBitPosition() >= stream.getWriteLimit())
         {
            stream.setBitPosition(start);
            stream.clearError();
            break;
         }
         if (creating)
         {
            // While Creating is set, the record gets no further updates, even for bits left over.
            // An update that overtook a lost create would reach a peer that has no ghost at that
            // index.
            record->flags = (record->flags & ~U32(GhostRecord::AwaitingCreate)) | GhostRecord::Creating;
            kind = GhostRecord::Creating;
         }
         sentMask = record->updateMask & ~left;
         record->updateMask = left;
         if (left == 0)
            ghostPushToIdle(record);
      }

      // The ref joins two lists: the packet's, in sending order, for settling the packet, and the
      // record's, newest first, so that ghostsLost can see what later packets carried.
      GhostUpdateRef *ref = allocateRef();
      ref->mask = sentMask;
      ref->kind = kind;
      ref->record = record;
      ref->nextInPacket = nullptr;
      ref->nextOlder = record->updateChain;
      record->updateChain = ref;
      *packetTail = ref;
      packetTail = &ref->nextInPacket;
      record->updateSkips = 0;
   }
   stream.writeBit(false);
   note->ghostList = packetRefs;
}

//------------------------------------------------------------------------------
// Reading

NetObject *NetConnection::createGhostFromStream(BitStream &stream)
{
   S32 classId = stream.readClassIndex(AbstractClassRep::NetObjectType, mNetClassGroup);
   AbstractClassRep *rep = classId < 0 || !stream.isValid()
                              ? nullptr
                              : AbstractClassRep::getClassById(mNetClassGroup, AbstractClassRep::NetObjectType,
                                                               U32(classId));
   // Only a network object class is built: nothing else is cast.
   if (!rep || !rep->isClass(NetObject::getStaticClassRep()))
   {
      setPacketError("Invalid packet.");
      return nullptr;
   }
   ConsoleObject *built = rep->create();
   NetObject *object = dynamic_cast<NetObject *>(built);
   if (!object)
   {
      delete built;
      setPacketError("Invalid packet.");
   }
   return object;
}

// Applies the ghost stream to mLocalGhosts. An existing ghost is updated, an empty slot means a
// class id follows and a new ghost is built, and a kill needs a filled slot. Records applied
// before an error stay applied.
void NetConnection::readGhosts(BitStream &stream)
{
   if (!mLocalGhosts)
      return;
   if (!stream.readBit())
      return;
   // Four bits can give a width of up to 18, which is why each index is checked against
   // MaxGhostCount before it is used.
   const S32 width = S32(stream.readUInt(4)) + 3;

   while (stream.isValid() && stream.readBit())
   {
      smGhostUpdates++;
      U32 index = stream.readUInt(width);
      bool kill = stream.readBit();
      if (!stream.isValid() || index >= U32(MaxGhostCount))
      {
         setPacketError("Invalid packet.");
         return;
      }

      NetObject *ghost = mLocalGhosts[index];
      if (kill)
      {
         if (!ghost)
         {
            setPacketError("Invalid packet.");
            return;
         }
         // The slot is emptied and the count lowered before the delete, so a ghostRemoved call for
         // the same ghost finds nothing to count.
         mLocalGhosts[index] = nullptr;
         mGhostsActive--;
         ghost->deleteObject();
      }
      else if (ghost)
         ghost->unpackUpdate(this, &stream);
      else
      {
         ghost = createGhostFromStream(stream);
         if (!ghost)
            return;
         // Flags, index and first state are set before registerObject, so code run by registration
         // can use them. Until registration succeeds the ghost belongs to this function, which
         // deletes it on each failure.
         ghost->mNetFlags = NetObject::IsGhost;
         ghost->mNetIndex = S32(index);
         ghost->unpackUpdate(this, &stream);
         if (!stream.isValid())
         {
            delete ghost;
            setPacketError("Invalid packet.");
            return;
         }
         if (!ghost->registerObject())
         {
            delete ghost;
            // An error set during registration says more than the general text, so it is kept.
            if (!smPacketError[0])
               setPacketError("Invalid packet.");
            return;
         }
         mLocalGhosts[index] = ghost;
         mGhostsActive++;
         // When both ends live in this process, the ghost gets a direct pointer to the object it
         // mirrors, found by the shared index. It can be null if the object has been detached
         // meanwhile.
         if (NetConnection *remote = mRemoteConnection)
            ghost->mServerObject = remote->serverObjectForIndex(S32(index));
         addObject(ghost);
      }
      if (smPacketError[0])
         return;
   }
   if (!stream.isValid())
      setPacketError("Invalid packet.");
}

//------------------------------------------------------------------------------
// Delivery and loss

void NetConnection::ghostsDelivered(PacketNote *note)
{
   GhostUpdateRef *ref = note->ghostList;
   note->ghostList = nullptr;
   while (ref)
   {
      GhostUpdateRef *next = ref->nextInPacket;
      GhostRecord *record = ref->record;
      for (GhostUpdateRef **walk = &record->updateChain; *walk; walk = &(*walk)->nextOlder)
         if (*walk == ref)
         {
            *walk = ref->nextOlder;
            break;
         }
      if (ref->kind == GhostRecord::Creating)
         record->flags &= ~U32(GhostRecord::Creating);
      else if (ref->kind == GhostRecord::Killing)
      {
         releaseGhostRefs(record);
         freeGhostRecord(record);
      }
      freeRef(ref);
      ref = next;
   }
}

void NetConnection::releaseGhostRefs(GhostRecord *record)
{
   // The record goes: refs of other packets that still name it must not
   // reach it (none exist while packets settle in order; kept for safety).
   for (GhostUpdateRef *walk = record->updateChain; walk; walk = walk->nextOlder)
      walk->record = nullptr;
   record->updateChain = nullptr;
}

// Puts the lost bits back on the records. If this packet carried 0x3 and a newer one carried 0x1,
// just 0x2 is due again, because the newer packet holds a later value for 0x1. Should that one be
// lost too, its own ref brings 0x1 back.
void NetConnection::ghostsLost(PacketNote *note)
{
   GhostUpdateRef *ref = note->ghostList;
   note->ghostList = nullptr;
   while (ref)
   {
      GhostUpdateRef *next = ref->nextInPacket;
      if (GhostRecord *record = ref->record)
      {
         // Bits a newer packet carried again need no resend.
         U32 newer = 0;
         GhostUpdateRef **walk = &record->updateChain;
         while (*walk && *walk != ref)
         {
            newer |= (*walk)->mask;
            walk = &(*walk)->nextOlder;
         }
         if (*walk == ref)
            *walk = nullptr;   // this ref and anything older leave the chain

         U32 lost = ref->mask & ~newer;
         if (lost)
         {
            // A zero mask means the record is idle, so it has to move to the pending range as
            // well; otherwise it is there already and the bits are merged.
            if (record->updateMask == 0)
            {
               record->updateMask = lost;
               ghostPushNonZero(record);
            }
            else
               record->updateMask |= lost;
         }
         // The create or kill goes back to waiting and is sent again. If the object was detached
         // while its create was in flight, the record now has both AwaitingCreate and
         // AwaitingKill, and the next writeGhosts frees it without sending anything.
         if (ref->kind == GhostRecord::Creating)
            record->flags = (record->flags & ~U32(GhostRecord::Creating)) | GhostRecord::AwaitingCreate;
         else if (ref->kind == GhostRecord::Killing)
            record->flags = (record->flags & ~U32(GhostRecord::Killing)) | GhostRecord::AwaitingKill;
      }
      freeRef(ref);
      ref = next;
   }
}

// Settles the refs of in-flight packets as delivered, so that no note still points at a record,
// and then frees what is left. Going down from the free start, each step frees one record and
// leaves the positions below in use.
void NetConnection::clearGhostRecords()
{
   for (PacketNote *note = mNotesHead; note; note = note->nextPacket)
      ghostsDelivered(note);
   if (!mGhostArray)
      return;
   for (S32 i = S32(mGhostFreeIndex) - 1; i >= 0; i--)
   {
      GhostRecord *record = mGhostArray[i];
      detachObject(record);
      releaseGhostRefs(record);
      freeGhostRecord(record);
   }
}

//------------------------------------------------------------------------------
// Starting and ending

void NetConnection::activateGhosting()
{
   if (!mGhostFrom)
      return;
   makeGhostRecords();
   // A nonzero free start means records are in use, and renumbering the array below would lose
   // them. resetGhosting empties it, so ghosting can be started again after that.
   if (mGhostFreeIndex != 0)
   {
      Con::printError("NetConnection::activateGhosting - ghosting is already active on this connection");
      return;
   }
   // Each start and each reset changes the sequence, so a GhostAlwaysListLoaded reply to an
   // earlier round no longer matches and is ignored.
   mGhostingSequence++;

   U32 count = Sim::gGhostAlwaysSet ? Sim::gGhostAlwaysSet->size() : 0;
   if (count > U32(MaxGhostCount))
   {
      Con::printWarning("NetConnection::activateGhosting - %u ghost always objects: only the first %d are ghosted",
                        count, MaxGhostCount);
      count = MaxGhostCount;
   }
   // Ghost-always objects take the highest indices.
   for (U32 i = 0; i < count; i++)
   {
      // With 3 objects, positions 0 to 2 hold records 4093 to 4095, and position 3 holds record 0.
      // markInScope takes free records from the front, so the objects marked next get the high
      // indices and later ones start from 0.
      mGhostArray[i] = &mGhostRefs[MaxGhostCount - count + i];
      mGhostArray[i]->arrayPosition = i;
   }
   for (U32 i = count; i < U32(MaxGhostCount); i++)
   {
      mGhostArray[i] = &mGhostRefs[i - count];
      mGhostArray[i]->arrayPosition = i;
   }

   // Must come before the marking loop, because markInScope returns at once while scoping is off.
   // mGhosting stays as it is until the peer reports the list loaded.
   mScoping = true;
   if (Sim::gGhostAlwaysSet)
   {
      U32 marked = 0;
      for (SimObject *member : *Sim::gGhostAlwaysSet)
      {
         if (marked++ == count)
            break;
         NetObject *object = dynamic_cast<NetObject *>(member);
         if (object && object->isGhostable())
            markInScope(object);
      }
   }
   // The start message, the objects and the end message are queued in this order, which the
   // receiver relies on: the end marker has to follow the objects in its save list.
   sendConnectionMessage(GhostAlwaysListStart, mGhostingSequence, count);

   for (S32 i = S32(mGhostZeroUpdateIndex) - 1; i >= 0; i--)
   {
      GhostRecord *record = mGhostArray[i];
      // These objects travel as events, so their bits are cleared and AwaitingCreate is dropped;
      // otherwise the ghost stream would create them a second time. SentAsEvent marks them until
      // the peer answers.
      record->updateMask = 0;
      ghostPushToIdle(record);
      record->flags = (record->flags & ~U32(GhostRecord::AwaitingCreate)) | GhostRecord::SentAsEvent;
      queueEvent(new GhostAlwaysObjectEvent(record->object, S32(record->ghostIndex)));
   }
   sendConnectionMessage(GhostAlwaysListEnd, mGhostingSequence);
}

// The end message carries the old sequence and the number changes after it. mScoping goes off
// first, so markInScope makes no new records. The next activateGhosting then finds the array
// empty.
void NetConnection::resetGhosting()
{
   if (!mGhostFrom)
      return;
   mGhosting = false;
   mScoping = false;
   sendConnectionMessage(GhostingEnded, mGhostingSequence);
   mGhostingSequence++;
   clearGhostRecords();
}

// Empties each slot before deleting its ghost, then frees the objects still waiting in the save
// list. A waiting object that was registered goes through deleteObject; one that was not is
// deleted directly, and the end marker has no object.
void NetConnection::deleteLocalGhosts()
{
   if (mLocalGhosts)
      for (U32 i = 0; i < MaxGhostCount; i++)
         if (NetObject *ghost = mLocalGhosts[i])
         {
            mLocalGhosts[i] = nullptr;
            ghost->deleteObject();
         }
   mGhostsActive = 0;
   for (GhostSave &save : mGhostAlwaysSaveList)
      if (save.object)
      {
         if (save.object->isProperlyAdded())
            save.object->deleteObject();
         else
            delete save.object;
      }
   mGhostAlwaysSaveList.clear();
}

//------------------------------------------------------------------------------
// The ghost-always exchange

void NetConnection::sendConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   queueEvent(new ConnectionMessageEvent(message, sequence, ghostCount));
}

// A case that returns accepted the message; one that breaks falls to the packet error at the end,
// which is how a message for the wrong role is refused. Unknown message numbers are ignored.
void NetConnection::handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   const bool receivesGhosts = mLocalGhosts != nullptr;
   switch (message)
   {
      case GhostAlwaysListEnd:
         if (!receivesGhosts)
            break;
         mGhostingSequence = sequence;
         // The null entry marks the end of the list. If it is the sole entry, nothing is waiting
         // and the loader runs now to send the reply. Otherwise an earlier object is still held at
         // the front, and the loader reaches the marker after it.
         mGhostAlwaysSaveList.push_back({nullptr, -1});
         if (mGhostAlwaysSaveList.size() == 1)
            loadNextGhostAlwaysObject(true);
         return;
      case GhostAlwaysListLoaded:
         if (!mGhostFrom)
            break;
         if (!mGhostArray || sequence != mGhostingSequence)
            return;
         // The script callback runs before mGhosting is set, so a script sees the finished list
         // before any ghost stream is sent.
         Con::callMethod(this, 1, "onGhostAlwaysObjectsReceived");
         Con::printNormal("Ghost Always objects received.");
         mGhosting = true;
         // The peer has the objects now, so the flags that held back their updates are cleared.
         // Bits gathered in the meantime can go out with the next packet.
         for (U32 i = 0; i < mGhostFreeIndex; i++)
         {
            GhostRecord *record = mGhostArray[i];
            if (record->flags & GhostRecord::SentAsEvent)
               record->flags &= ~U32(GhostRecord::SentAsEvent | GhostRecord::Creating);
         }
         return;
      case GhostingEnded:
         if (!receivesGhosts)
            break;
         deleteLocalGhosts();
         return;
      case GhostAlwaysListStart:
         if (!receivesGhosts)
            break;
      {
         char count[16];
         snprintf(count, sizeof(count), "%u", ghostCount);
         Con::callFunction(2, "onGhostAlwaysStarted", count);
      }
         return;
      case DownloadNextFile:
      case DownloadFileSize:
         if (!handleDownloadMessage(message, sequence))
            break;
         return;
      default:
         return;
   }
   setPacketError("Invalid packet.");
}

// Takes ownership of the object. It is deleted and the packet refused if the index is out of
// range, already has a ghost, or is already waiting in the save list. Loading starts here just
// when the list was empty; otherwise the object waits behind the one being retried.
void NetConnection::ghostAlwaysObjectReceived(NetObject *object, S32 index)
{
   bool taken = mLocalGhosts && index >= 0 && index < MaxGhostCount && !mLocalGhosts[index] &&
                mGhostAlwaysSaveList.size() < U32(MaxGhostCount);
   for (const GhostSave &save : mGhostAlwaysSaveList)
      if (save.object && save.index == index)
         taken = false;
   if (!taken)
   {
      delete object;
      setPacketError("Invalid packet.");
      return;
   }
   object->mNetFlags |= NetObject::IsGhost;
   object->mNetIndex = index;
   if (NetConnection *remote = mRemoteConnection)
      object->mServerObject = remote->serverObjectForIndex(index);
   mGhostAlwaysSaveList.push_back({object, index});
   if (mGhostAlwaysSaveList.size() == 1)
      loadNextGhostAlwaysObject(true);
}

// Registers waiting objects in order until the list is empty, the end marker is reached or one
// fails. A true argument allows a failure to start downloads; false means the last download pass
// brought nothing, so a failure is final.
void NetConnection::loadNextGhostAlwaysObject(bool filesDownloaded)
{
   while (!mGhostAlwaysSaveList.empty())
   {
      if (filesDownloaded && ResourceManager)
      {
         ResourceManager->enableMissingFileLog(true);   // and clears it
      }
      GhostSave save = mGhostAlwaysSaveList.front();
      if (!save.object)
      {
         mGhostAlwaysSaveList.erase(mGhostAlwaysSaveList.begin());
         sendConnectionMessage(GhostAlwaysListLoaded, mGhostingSequence);
         if (ResourceManager)
            ResourceManager->enableMissingFileLog(false);
         return;
      }

      smFilesWereDownloaded = filesDownloaded;
      const bool registered = save.object->registerObject();
      smFilesWereDownloaded = false;
      if (!registered)
      {
         if (!smPacketError[0])
            setPacketError("Invalid packet.");
         if (!filesDownloaded)
         {
            // A download pass fetched nothing: the error seen before it
            // ends the connection.
            if (mSavedGhostError[0])
               setPacketError("%s", mSavedGhostError);
         }
         else
         {
            // Missing files are fetched and the object is tried again
            // (fileDownloadSegmentComplete); it stays at the front.
            takeMissingFiles();
            if (ResourceManager)
               ResourceManager->enableMissingFileLog(false);
            if (!mMissingFiles.empty())
            {
               // The error is set aside so the connection survives while files are fetched. If a
               // later pass brings no file and the object still fails, the saved text is reported.
               strCopyN(mSavedGhostError, smPacketError, PacketErrorBytes - 1);
               mSavedGhostError[PacketErrorBytes - 1] = 0;
               smPacketError[0] = 0;
               mDownloadedFileCount = 0;
               sendNextFileDownloadRequest();
               return;
            }
         }
         if (ResourceManager)
            ResourceManager->enableMissingFileLog(false);
         return;
      }
      if (ResourceManager)
         ResourceManager->enableMissingFileLog(false);
      addObject(save.object);
      mGhostAlwaysSaveList.erase(mGhostAlwaysSaveList.begin());
      // The ghost enters the table after registration has worked, so a failed object is found in
      // the save list alone and deleteLocalGhosts does not meet it twice.
      mLocalGhosts[save.index] = save.object;
      mGhostsActive++;
      // The next object has had no try yet, so it may ask for downloads of its own even if this
      // pass was a last attempt.
      filesDownloaded = true;
   }
}

// Retries the object at the front after a round of downloads. At least one fetched file is reason
// to allow another round; none makes this the last try, which keeps the retries from going on
// forever.
void NetConnection::fileDownloadSegmentComplete()
{
   if (!mGhostAlwaysSaveList.empty())
      loadNextGhostAlwaysObject(mDownloadedFileCount > 0);
}

//------------------------------------------------------------------------------
// Recordings
//
// Ghost demo state:
//   32 bits    ghosting sequence (4 bytes, little-endian)
//   per ghost: 1 bit set, 12 bits ghost index, class id (network object class)
//   1 bit      0: the end of the list
//   per ghost, in the same order: its packUpdate with every bit

void NetConnection::writeGhostDemoState(BitStream &stream)
{
   stream.write(mGhostingSequence);
   if (mLocalGhosts)
      for (U32 i = 0; i < MaxGhostCount; i++)
         if (NetObject *ghost = mLocalGhosts[i])
         {
            stream.writeBit(true);
            stream.writeUInt(i, GhostIndexBitSize);
            stream.writeClassIndex(U32(ghost->getClassRep()->getClassId(mNetClassGroup)),
                                   AbstractClassRep::NetObjectType, mNetClassGroup);
         }
   stream.writeBit(false);
   // A snapshot grows as it is written: room for the next full update is
   // made before each, or a large scene's last ghosts would be cut off.
   ResizeBitStream *growing = dynamic_cast<ResizeBitStream *>(&stream);
   if (mLocalGhosts)
      for (U32 i = 0; i < MaxGhostCount; i++)
         if (NetObject *ghost = mLocalGhosts[i])
         {
            if (growing)
               growing->ensureSpace();
            ghost->packUpdate(this, 0xFFFFFFFF, &stream);
         }
}

// Builds the listed ghosts first, then unpacks and registers them in list order. Returns false
// with a packet error on failure, and takes over the recorded sequence on success alone.
bool NetConnection::readGhostDemoState(BitStream &stream)
{
   U32 sequence = 0;
   stream.read(&sequence);
   std::vector<NetObject *> built;
   bool good = mLocalGhosts != nullptr && stream.isValid();
   while (good && stream.readBit())
   {
      U32 index = stream.readUInt(GhostIndexBitSize);
      // The index is 12 bits, so it cannot pass the end of the table. A slot already filled is
      // refused, and the loop below refuses an index listed twice, which the table cannot show
      // because it is filled later.
      NetObject *ghost = stream.isValid() && !mLocalGhosts[index] ? createGhostFromStream(stream) : nullptr;
      for (NetObject *other : built)
         if (ghost && other->mNetIndex == S32(index))
         {
            delete ghost;
            ghost = nullptr;
         }
      if (!ghost)
      {
         good = false;
         break;
      }
      ghost->mNetFlags = NetObject::IsGhost;
      ghost->mNetIndex = S32(index);
      built.push_back(ghost);
   }
   good = good && stream.isValid();
   size_t next = 0;
   for (; good && next < built.size(); next++)
   {
      NetObject *ghost = built[next];
      ghost->unpackUpdate(this, &stream);
      if (!stream.isValid() || !ghost->registerObject())
      {
         good = false;
         break;
      }
      mLocalGhosts[ghost->mNetIndex] = ghost;
      mGhostsActive++;
      addObject(ghost);
   }
   // After a failure, next still names the ghost that failed, so it and the later ones are
   // deleted. Those before it are registered and in mLocalGhosts, and stay there. On success
   // nothing is left to delete.
   for (; next < built.size(); next++)
      delete built[next];
   if (!good)
   {
      if (!smPacketError[0])
         setPacketError("Invalid packet.");
      return false;
   }
   mGhostingSequence = sequence;
   return true;
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(NetConnection, resolveGhostID, S32, 3, 3,
              "( S32 ghostID ) Convert a ghost id from this connection to a real id.")
{
   // An argument that is not a number becomes index 0, which is a valid index. The script gets 0
   // when the slot is empty or the index is out of range.
   NetObject *ghost = object->ghostForIndex(atoi(argv[2]));
   return ghost ? S32(ghost->getId()) : 0;
}

ConsoleMethod(NetConnection, resolveObjectFromGhostIndex, S32, 3, 3,
              "( S32 ghostIdx) Convert a ghost index from this connection to a real id.")
{
   // Answers on the ghosting side, where the records are; a connection without records gives 0.
   NetObject *server = object->serverObjectForIndex(atoi(argv[2]));
   return server ? S32(server->getId()) : 0;
}

ConsoleMethod(NetConnection, getGhostID, S32, 3, 3,
              "( S32 realID ) Convert a real id to the ghost id for this connection.")
{
   NetObject *target = nullptr;
   if (!Sim::findObject(argv[2], target))
   {
      Con::printError("NetConnection::serverToGhostID - could not find specified object");
      return -1;
   }
   // Gives -1 for an object without a usable index as well as for one not found, so scripts must
   // test for -1, since 0 is a real index.
   return object->findGhostIndex(target);
}

ConsoleMethod(NetConnection, getGhostsActive, S32, 2, 2, "()Returns number of ghosts active.")
{
   return object->getGhostsActive();
}
