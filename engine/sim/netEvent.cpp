#include "sim/netEvent.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "core/dataChunker.h"
#include "sim/netConnection.h"

ImplementConsoleClass(NetEvent);

//------------------------------------------------------------------------------
// The note pool

namespace
{
   DataChunker *noteChunker = nullptr;
   EventNote *freeNotes = nullptr;
   U32 notesInUse = 0;

   /// Room an event must leave in a packet for the header, the rates and
   /// the stream's end flags.
   const S32 PacketReserveBytes = 32;
}

EventNote *EventNote::allocate()
{
   EventNote *note = freeNotes;
   if (note)
      freeNotes = note->nextEvent;
   else
   {
      if (!noteChunker)
         noteChunker = new DataChunker(DataChunker::ChunkSize);
      note = static_cast<EventNote *>(noteChunker->alloc(sizeof(EventNote)));
   }
   notesInUse++;
   note->event = nullptr;
   note->sequence = -1;
   note->nextEvent = nullptr;
   return note;
}

void EventNote::free(EventNote *note)
{
   note->nextEvent = freeNotes;
   freeNotes = note;
   if (--notesInUse == 0)
   {
      // Every note is back: the blocks go in one step.
      delete noteChunker;
      noteChunker = nullptr;
      freeNotes = nullptr;
   }
}

U32 EventNote::getInUseCount()
{
   return notesInUse;
}

namespace
{
   /// Settles a note: tells its event, releases it and frees the note.
   void settle(NetConnection *connection, EventNote *note, bool delivered)
   {
      note->event->onDelivered(connection, delivered);
      note->event->decRef();
      EventNote::free(note);
   }

   /// Inserts a note into a list kept in ascending sequence.
   void insertBySequence(EventNote *&head, EventNote *note)
   {
      EventNote **link = &head;
      while (*link && (*link)->sequence < note->sequence)
         link = &(*link)->nextEvent;
      note->nextEvent = *link;
      *link = note;
   }

   /// True when the event's pack fits a packet that carries nothing else.
   bool fitsAnyPacket(NetConnection *connection, NetEvent *event, U32 group)
   {
      static U8 scratch[BitStream::MaxPacketBytes];
      BitStream stream(scratch, BitStream::MaxPacketBytes, BitStream::MaxPacketBytes - PacketReserveBytes);
      stream.writeUInt(0, 9);
      stream.writeClassIndex(U32(event->getClassRep()->getClassId(group)), AbstractClassRep::NetEventType, group);
      event->pack(connection, &stream);
      return stream.isValid();
   }
}

//------------------------------------------------------------------------------
// Queueing

bool NetConnection::queueEvent(NetEvent *event)
{
   if (!mSendingEvents)
   {
      // The caller's reference is dropped: an event nobody holds goes.
      event->incRef();
      event->decRef();
      return false;
   }
   event->incRef();
   EventNote *note = EventNote::allocate();
   note->event = event;
   if (event->guarantee == NetEvent::GuaranteedInOrder)
   {
      note->sequence = mNextSendEventSequence++;
      if (mOrderedSendTail)
         mOrderedSendTail->nextEvent = note;
      else
         mOrderedSendHead = note;
      mOrderedSendTail = note;
   }
   else
   {
      if (mUnorderedSendTail)
         mUnorderedSendTail->nextEvent = note;
      else
         mUnorderedSendHead = note;
      mUnorderedSendTail = note;
   }
   return true;
}

//------------------------------------------------------------------------------
// The event stream of a data packet, in bit order:
//
//   unordered events, repeated:
//     1 bit       1 = an event follows
//     n bits      class id (BitStream::writeClassIndex, the connection's group)
//     ...         the event's pack
//   1 bit         0 = end of the unordered events
//   in-order events, repeated:
//     1 bit       1 = an event follows
//     1 bit       1 = its sequence is the previous one in this packet + 1
//     7 bits      low 7 bits of the sequence, only when the flag above is 0
//     n bits      class id
//     ...         the event's pack
//   1 bit         0 = end of the in-order events
//
// At most 126 in-order events are in flight beyond the last one settled, so
// the receiver widens the 7 bits against the sequence it expects next.
//
// An event goes while the stream has not passed the connection's packet
// size; one that
// would run past the 1500-byte buffer is taken back and stays queued, and one
// that fits no packet at all is dropped with a console error.

namespace
{
   enum
   {
      EventSequenceBits = 7,
      EventSequenceMask = (1 << EventSequenceBits) - 1,
      MaxEventsInFlight = 126,
      MaxWaitingEvents = 126,
   };
}

void NetConnection::writeEvents(BitStream &stream, PacketNote *note)
{
   // The room is the connection's packet size; the stream may run on to
   // its 1500-byte limit with the last event.
   const S32 roomBits = S32(mCurrentRate.packetSize) * 8;
   EventNote *packetHead = nullptr;
   EventNote **packetTail = &packetHead;
   auto append = [&](EventNote *eventNote) {
      eventNote->nextEvent = nullptr;
      *packetTail = eventNote;
      packetTail = &eventNote->nextEvent;
   };
   // Writes one event; false (position restored) when it did not fit.
   auto writeOne = [&](EventNote *eventNote, S32 previous) {
      S32 start = stream.getBitPosition();
      stream.writeBit(true);
      if (eventNote->sequence >= 0)
      {
         if (!stream.writeBit(eventNote->sequence == previous + 1))
            stream.writeUInt(U32(eventNote->sequence) & EventSequenceMask, EventSequenceBits);
      }
      AbstractClassRep *rep = eventNote->event->getClassRep();
      stream.writeClassIndex(U32(rep->getClassId(mNetClassGroup)), AbstractClassRep::NetEventType, mNetClassGroup);
      eventNote->event->pack(this, &stream);
      if (stream.isValid())
         return true;
      stream.setBitPosition(start);
      stream.clearError();
      return false;
   };

   bool full = !stream.isValid();
   while (!full && mUnorderedSendHead && stream.getBitPosition() <= roomBits)
   {
      EventNote *eventNote = mUnorderedSendHead;
      if (!writeOne(eventNote, -2))
      {
         full = true;
         if (!fitsAnyPacket(this, eventNote->event, mNetClassGroup))
         {
            Con::printError("NetConnection::writeEvents - dropped a %s event too large for any packet",
                            eventNote->event->getClassName());
            mUnorderedSendHead = eventNote->nextEvent;
            if (!mUnorderedSendHead)
               mUnorderedSendTail = nullptr;
            settle(this, eventNote, false);
            full = false;
         }
         continue;
      }
      mUnorderedSendHead = eventNote->nextEvent;
      if (!mUnorderedSendHead)
         mUnorderedSendTail = nullptr;
      append(eventNote);
   }
   stream.writeBit(false);

   S32 previous = -2;
   while (!full && mOrderedSendHead && stream.getBitPosition() <= roomBits &&
          mOrderedSendHead->sequence <= mLastAckedEventSequence + MaxEventsInFlight)
   {
      EventNote *eventNote = mOrderedSendHead;
      if (!writeOne(eventNote, previous))
      {
         full = true;
         if (!fitsAnyPacket(this, eventNote->event, mNetClassGroup))
         {
            Con::printError("NetConnection::writeEvents - dropped a %s event too large for any packet",
                            eventNote->event->getClassName());
            // Nothing after it was ever sent (it is the lowest unsent
            // number and never fitted), so the later ones close the gap.
            mOrderedSendHead = eventNote->nextEvent;
            if (!mOrderedSendHead)
               mOrderedSendTail = nullptr;
            for (EventNote *walk = mOrderedSendHead; walk; walk = walk->nextEvent)
               walk->sequence--;
            mNextSendEventSequence--;
            settle(this, eventNote, false);
            full = false;
         }
         continue;
      }
      previous = eventNote->sequence;
      mOrderedSendHead = eventNote->nextEvent;
      if (!mOrderedSendHead)
         mOrderedSendTail = nullptr;
      append(eventNote);
   }

   for (EventNote *walk = packetHead; walk; walk = walk->nextEvent)
      walk->event->onSent(this);
   note->eventList = packetHead;
   stream.writeBit(false);
}

void NetConnection::readEvents(BitStream &stream)
{
   S32 previous = -2;
   bool ordered = false;
   EventNote **insertAfter = &mOrderedReceiveQueue;
   while (!smPacketError[0])
   {
      bool more = stream.readBit();
      if (!more && !ordered)
      {
         ordered = true;
         more = stream.readBit();
      }
      if (!stream.isValid())
      {
         setPacketError("Invalid packet.");
         break;
      }
      if (!more)
         break;

      S32 sequence = -1;
      if (ordered)
      {
         if (stream.readBit())
            sequence = (previous + 1) & EventSequenceMask;
         else
            sequence = S32(stream.readUInt(EventSequenceBits));
         previous = sequence;
      }
      S32 classId = stream.readClassIndex(AbstractClassRep::NetEventType, mNetClassGroup);
      AbstractClassRep *rep = classId < 0 || !stream.isValid()
                                 ? nullptr
                                 : AbstractClassRep::getClassById(mNetClassGroup, AbstractClassRep::NetEventType,
                                                                  U32(classId));
      if (!rep)
      {
         setPacketError("Invalid packet.");
         break;
      }
      // The direction is checked before anything is built.
      S32 direction = rep->getEventDirection();
      if ((direction == AbstractClassRep::EventServerToClient && !isConnectionToServer()) ||
          (direction == AbstractClassRep::EventClientToServer && isConnectionToServer()))
      {
         setPacketError("Invalid Packet.");
         break;
      }
      NetEvent *event = dynamic_cast<NetEvent *>(rep->create());
      if (!event)
      {
         setPacketError("Invalid packet.");
         break;
      }
      event->incRef();
      event->sourceConnectionId = S32(getId());
      event->unpack(this, &stream);
      if (!smPacketError[0] && !stream.isValid())
         setPacketError("Invalid packet.");
      if (smPacketError[0])
      {
         event->decRef();
         break;
      }
      if (!ordered)
      {
         event->process(this);
         event->decRef();
         continue;
      }

      // Widen the 7 bits against the number expected next.
      sequence |= mNextReceiveEventSequence & ~EventSequenceMask;
      if (sequence < mNextReceiveEventSequence)
         sequence += EventSequenceMask + 1;
      U32 waiting = 0;
      bool repeated = false;
      for (EventNote *walk = mOrderedReceiveQueue; walk; walk = walk->nextEvent)
      {
         waiting++;
         repeated |= walk->sequence == sequence;
      }
      if (repeated || waiting >= MaxWaitingEvents)
      {
         setPacketError("Invalid packet.");
         event->decRef();
         break;
      }
      EventNote *note = EventNote::allocate();
      note->event = event;
      note->sequence = sequence;
      // Within one packet the insertion point only moves forward; a number
      // lower than the last one inserted starts again from the front.
      if (*insertAfter && (*insertAfter)->sequence > sequence)
         insertAfter = &mOrderedReceiveQueue;
      while (*insertAfter && (*insertAfter)->sequence < sequence)
         insertAfter = &(*insertAfter)->nextEvent;
      note->nextEvent = *insertAfter;
      *insertAfter = note;
   }

   while (!smPacketError[0] && mOrderedReceiveQueue && mOrderedReceiveQueue->sequence == mNextReceiveEventSequence)
   {
      EventNote *note = mOrderedReceiveQueue;
      mOrderedReceiveQueue = note->nextEvent;
      mNextReceiveEventSequence++;
      NetEvent *event = note->event;
      EventNote::free(note);
      event->process(this);
      event->decRef();
   }
}

//------------------------------------------------------------------------------
// Delivery

void NetConnection::eventsDelivered(PacketNote *packet)
{
   EventNote *note = packet->eventList;
   packet->eventList = nullptr;
   while (note)
   {
      EventNote *next = note->nextEvent;
      if (note->event->guarantee != NetEvent::GuaranteedInOrder)
         settle(this, note, true);
      else
         insertBySequence(mAckedOrderedQueue, note);
      note = next;
   }
   while (mAckedOrderedQueue && mAckedOrderedQueue->sequence == mLastAckedEventSequence + 1)
   {
      mLastAckedEventSequence++;
      EventNote *head = mAckedOrderedQueue;
      mAckedOrderedQueue = head->nextEvent;
      settle(this, head, true);
   }
}

void NetConnection::eventsLost(PacketNote *packet)
{
   EventNote *note = packet->eventList;
   packet->eventList = nullptr;
   while (note)
   {
      EventNote *next = note->nextEvent;
      switch (note->event->guarantee)
      {
      case NetEvent::NotGuaranteed:
         settle(this, note, false);
         break;
      case NetEvent::GuaranteedAnyOrder:
         // Sent again before everything else queued.
         note->nextEvent = mUnorderedSendHead;
         mUnorderedSendHead = note;
         if (!mUnorderedSendTail)
            mUnorderedSendTail = note;
         break;
      default:
         insertBySequence(mOrderedSendHead, note);
         if (!note->nextEvent)
            mOrderedSendTail = note;
         break;
      }
      note = next;
   }
}

void NetConnection::clearEvents()
{
   EventNote **queues[] = {&mAckedOrderedQueue, &mUnorderedSendHead, &mOrderedSendHead};
   for (EventNote **queue : queues)
   {
      while (EventNote *note = *queue)
      {
         *queue = note->nextEvent;
         settle(this, note, true);
      }
   }
   mUnorderedSendTail = nullptr;
   mOrderedSendTail = nullptr;
   while (EventNote *note = mOrderedReceiveQueue)
   {
      mOrderedReceiveQueue = note->nextEvent;
      note->event->decRef();
      EventNote::free(note);
   }
}

//------------------------------------------------------------------------------
// Demo state: the receive counter, then the waiting in-order events.
//
//   32 bits     nextReceiveEventSequence
//   repeated:
//     1 bit     1 = an event follows
//     32 bits   its sequence (kept, so that a replay processes them in order)
//     n bits    class id
//     ...       the event's writeForDemo
//   1 bit       0 = end

void NetConnection::writeEventDemoState(BitStream &stream)
{
   stream.writeUInt(U32(mNextReceiveEventSequence), 32);
   for (EventNote *note = mOrderedReceiveQueue; note; note = note->nextEvent)
   {
      stream.writeBit(true);
      stream.writeUInt(U32(note->sequence), 32);
      AbstractClassRep *rep = note->event->getClassRep();
      stream.writeClassIndex(U32(rep->getClassId(mNetClassGroup)), AbstractClassRep::NetEventType, mNetClassGroup);
      note->event->writeForDemo(this, &stream);
   }
   stream.writeBit(false);
}

bool NetConnection::readEventDemoState(BitStream &stream)
{
   S32 next = S32(stream.readUInt(32));
   EventNote *head = nullptr;
   EventNote **tail = &head;
   S64 previous = S64(next) - 1;
   U32 count = 0;
   bool good = stream.isValid();
   while (good && stream.readBit())
   {
      S32 sequence = S32(stream.readUInt(32));
      S32 classId = stream.readClassIndex(AbstractClassRep::NetEventType, mNetClassGroup);
      ConsoleObject *object = classId < 0 || !stream.isValid() || sequence <= previous || S64(sequence) - next > 127 ||
                                    ++count > MaxWaitingEvents
                                 ? nullptr
                                 : ConsoleObject::createByClassId(mNetClassGroup, AbstractClassRep::NetEventType,
                                                                  U32(classId));
      NetEvent *event = dynamic_cast<NetEvent *>(object);
      if (!event)
      {
         delete object;
         good = false;
         break;
      }
      event->incRef();
      event->sourceConnectionId = S32(getId());
      event->unpack(this, &stream);
      EventNote *note = EventNote::allocate();
      note->event = event;
      note->sequence = sequence;
      *tail = note;
      tail = &note->nextEvent;
      previous = sequence;
      good = stream.isValid() && !smPacketError[0];
   }
   good = good && stream.isValid();
   if (!good)
   {
      while (EventNote *note = head)
      {
         head = note->nextEvent;
         note->event->decRef();
         EventNote::free(note);
      }
      return false;
   }
   while (EventNote *note = mOrderedReceiveQueue)
   {
      mOrderedReceiveQueue = note->nextEvent;
      note->event->decRef();
      EventNote::free(note);
   }
   mNextReceiveEventSequence = next;
   mOrderedReceiveQueue = head;
   return true;
}
