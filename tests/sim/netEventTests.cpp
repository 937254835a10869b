/*
 * Exercises how a NetConnection queues, writes, loses, re-sends and orders events, using event
 * classes that log what happens to them in file-wide lists. An event goes from queueEvent through
 * writeEvents into a packet and through readEvents into process at the other end, while the
 * PacketNote filled during writing is later settled as delivered or lost. Some tests join two
 * connections in one process and carry packets by hand; others feed one connection a stream built
 * bit by bit. The last two run the whole connection with simulated loss, first as a local pair and
 * then over loopback UDP. Both ends share the logs, so tests clear them before the phase they
 * measure.
 */
#include "sim/netEvent.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "math/mathRandom.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "testing/netTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
   struct Processed
   {
      char kind;
      U32 value;
      bool operator==(const Processed &other) const { return kind == other.kind && value == other.value; }
   };
   // Filled by process() in running order. The kind letter tells event classes apart when a test
   // mixes guarantees, since values alone would not show which class ran.
   std::vector<Processed> processed;
   // Event value paired with the flag given to onDelivered, in the order the sending side learned
   // each event's fate.
   std::vector<std::pair<U32, bool>> settled;
   // Counts destructor runs of all test events, both the queued originals and the copies built by
   // a receiver, so a test must reset it or account for both.
   int destroyed = 0;

   /// Carries a 16-bit value and a run of filler bytes (to make it large).
   class TestEvent : public NetEvent
   {
   public:
      explicit TestEvent(char eventKind = '?', U32 eventValue = 0, U32 fillerBytes = 0)
         : kind(eventKind), value(eventValue), filler(fillerBytes)
      {
      }
      ~TestEvent() override { destroyed++; }
      // The payload is 28 bits plus 8 for each filler byte, so filler 150 takes 1228 bits, or
      // 153.5 bytes. The filler count travels in 12 bits and therefore has to stay at or below
      // 4095, and the value in 16 bits.
      void pack(NetConnection *, BitStream *stream) override
      {
         stream->writeUInt(value, 16);
         stream->writeUInt(filler, 12);
         std::vector<U8> bytes(filler, 0x5A);
         stream->writeBits(S32(filler * 8), bytes.data());
      }
      // Must read the same fields at the same widths as pack. The filler bytes are thrown away,
      // but reading them moves the stream to where the next event begins.
      void unpack(NetConnection *, BitStream *stream) override
      {
         value = stream->readUInt(16);
         filler = stream->readUInt(12);
         std::vector<U8> bytes(filler);
         stream->readBits(S32(filler * 8), bytes.data());
      }
      void process(NetConnection *) override { processed.push_back({kind, value}); }
      void onDelivered(NetConnection *, bool delivered) override { settled.push_back({value, delivered}); }

      char kind;
      U32 value;
      U32 filler;
   };

// The default arguments make each class constructible without arguments, so an instance can exist
// before unpack fills it. The guarantee is assigned in the body because it is an inherited member
// and cannot appear in this class's initializer list.
#define TEST_EVENT_CLASS(name, letter, kindOfGuarantee)                                                  \
   class name : public TestEvent                                                                        \
   {                                                                                                    \
      DeclareConsoleClass(name, NetEvent);                                                              \
                                                                                                        \
   public:                                                                                              \
      explicit name(U32 eventValue = 0, U32 fillerBytes = 0) : TestEvent(letter, eventValue, fillerBytes) \
      {                                                                                                 \
         guarantee = kindOfGuarantee;                                                                   \
      }                                                                                                 \
      static void declareFields() {}                                                                    \
   };

   // The last two share a guarantee and differ only by the direction they are registered with
   // further down.
   TEST_EVENT_CLASS(OrderedEvent, 'o', GuaranteedInOrder)
   TEST_EVENT_CLASS(AnyOrderEvent, 'a', GuaranteedAnyOrder)
   TEST_EVENT_CLASS(UnguaranteedEvent, 'u', NotGuaranteed)
   TEST_EVENT_CLASS(ToServerEvent, 's', GuaranteedAnyOrder)
   TEST_EVENT_CLASS(ToClientEvent, 'c', GuaranteedAnyOrder)

   class EventConnection : public NetConnection
   {
      DeclareConsoleClass(EventConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
      // Keeps the error text so the UDP test can assert that the receiver saw none.
      void onConnectionError(const char *error) override { errors.push_back(error); }
      std::vector<std::string> errors;
   };

   /// Builds event streams bit by bit, as a peer would send them.
   class StreamBuilder
   {
   public:
      // Calls have to follow the stream's layout: any unordered() events, endUnordered(), any
      // ordered() events, then end(). Both lists close with a false bit, so leaving one out shifts
      // the meaning of everything after it.
      StreamBuilder() : stream(buffer, sizeof(buffer)) {}
      void unordered(AbstractClassRep *rep, U32 value)
      {
         stream.writeBit(true);
         event(rep, value);
      }
      void endUnordered() { stream.writeBit(false); }
      // Always writes false for the "consecutive" flag and so sends the number explicitly, which
      // lets a test use gaps, swaps and repeats. Only the low seven bits go out: 130 becomes 2.
      void ordered(AbstractClassRep *rep, U32 sequence, U32 value)
      {
         stream.writeBit(true);
         stream.writeBit(false);
         stream.writeUInt(sequence & 127, 7);
         event(rep, value);
      }
      void end() { stream.writeBit(false); }
      // The fields after the class id mirror TestEvent::pack with a filler of 0, so no filler
      // bytes follow.
      void event(AbstractClassRep *rep, U32 value)
      {
         stream.writeClassIndex(U32(rep->getClassId(0)), AbstractClassRep::NetEventType, 0);
         stream.writeUInt(value, 16);
         stream.writeUInt(0, 12);
      }
      /// Reads the built bits into a connection as one packet body.
      void deliverTo(NetConnection *connection)
      {
         // The reader gets whole bytes, up to the last one used. The packet error is shared by all
         // connections, so it is emptied first; otherwise an error from an earlier packet would
         // look like this one's.
         BitStream in(buffer, S32(stream.getPosition()));
         connection->setPacketError("%s", "");
         connection->readEvents(in);
      }
      U8 buffer[1500] = {};
      BitStream stream;
   };

   class NetEventTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         // These globals outlive the fixture, so without the reset a test would see events of the
         // one before it.
         processed.clear();
         settled.clear();
         destroyed = 0;
         client = new EventConnection;
         EXPECT_TRUE(client->registerObject());
         Sim::getRootGroup()->addObject(client);
         EXPECT_EQ(client->connectLocal(), nullptr);
         // The cast relies on the remote end of a local connection being built as an
         // EventConnection too.
         host = static_cast<EventConnection *>(client->getRemoteConnection());
         Sim::getRootGroup()->addObject(host);
      }

      /// Writes one packet's events from one side and reads them at the
      /// other; the note is left for the caller to settle.
      void carry(NetConnection *from, NetConnection *to, NetConnection::PacketNote &note)
      {
         U8 buffer[1500];
         // The shared stream is only borrowed, so its bytes are copied out before the other side
         // reads and runs events that might use it again.
         BitStream &out = *BitStream::getSharedPacketStream();
         from->writeEvents(out, &note);
         // A failing ASSERT returns from carry() only; the calling test goes on.
         ASSERT_TRUE(out.isValid());
         memcpy(buffer, out.getBuffer(), out.getPosition());
         BitStream in(buffer, S32(out.getPosition()));
         to->setPacketError("%s", "");
         to->readEvents(in);
         ASSERT_STREQ(NetConnection::getPacketError(), "");
      }

      std::vector<U32> processedValues() const
      {
         std::vector<U32> values;
         for (const Processed &p : processed)
            values.push_back(p.value);
         return values;
      }

      EventConnection *client = nullptr;
      EventConnection *host = nullptr;
   };
}

// The direction given here decides which end may receive the class: an event arriving against it
// makes the packet invalid.
ImplementNetEventClass(OrderedEvent, AbstractClassRep::EventEitherWay);
ImplementNetEventClass(AnyOrderEvent, AbstractClassRep::EventEitherWay);
ImplementNetEventClass(UnguaranteedEvent, AbstractClassRep::EventEitherWay);
ImplementNetEventClass(ToServerEvent, AbstractClassRep::EventClientToServer);
ImplementNetEventClass(ToClientEvent, AbstractClassRep::EventServerToClient);
ImplementConsoleClass(EventConnection);

TEST_F(NetEventTest, ConsecutiveSequencesTravelAsOneNumberAndFlags)
{
   for (U32 i = 0; i < 5; i++)
      client->queueEvent(new OrderedEvent(i));
   NetConnection::PacketNote first;
   carry(client, host, first);
   // Numbering starts at 0, so five delivered events put the last acknowledged number at 4 and the
   // next batch starts at 5.
   client->eventsDelivered(&first);
   EXPECT_EQ(client->getLastAckedEventSequence(), 4);

   for (U32 i = 5; i < 8; i++)
      client->queueEvent(new OrderedEvent(i));
   BitStream &out = *BitStream::getSharedPacketStream();
   NetConnection::PacketNote note;
   // Written directly instead of through carry(), because the bits are to be read by hand and not
   // by a connection.
   client->writeEvents(out, &note);
   U8 *buffer = out.getBuffer();
   BitStream in(buffer, S32(out.getPosition()));
   U32 width = AbstractClassRep::getClassBitSize(0, AbstractClassRep::NetEventType);
   EXPECT_FALSE(in.readBit());   // no unordered events
   // Each event is a true bit, the consecutive flag, a 7-bit number only when that flag is false,
   // the class id, and the payload. Event 5 opens the packet and carries its number; 6 and 7 each
   // follow their predecessor by one and cost a single flag bit.
   for (U32 sequence = 5; sequence < 8; sequence++)
   {
      EXPECT_TRUE(in.readBit());
      bool consecutive = in.readBit();
      EXPECT_EQ(consecutive, sequence != 5);
      if (!consecutive)
      {
         EXPECT_EQ(in.readUInt(7), 5u);
      }
      EXPECT_EQ(in.readUInt(S32(width)), U32(OrderedEvent::getStaticClassRep()->getClassId(0)));
      EXPECT_EQ(in.readUInt(16), sequence);
      EXPECT_EQ(in.readUInt(12), 0u);
   }
   EXPECT_FALSE(in.readBit());
   EXPECT_TRUE(in.isValid());
   // Equal bit positions show that the writer put nothing in the packet beyond the layout read
   // above.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   client->eventsDelivered(&note);
   EXPECT_EQ(client->getLastAckedEventSequence(), 7);
}

TEST_F(NetEventTest, InOrderEventsInSwappedPacketsRunInOrder)
{
   AbstractClassRep *rep = OrderedEvent::getStaticClassRep();
   StreamBuilder early;
   early.endUnordered();
   for (U32 i = 0; i < 10; i++)
      early.ordered(rep, i, i);
   early.end();
   early.deliverTo(host);
   ASSERT_EQ(host->getNextReceiveEventSequence(), 10);

   // Event 11 arrives while 10 is expected, so it is held back. The arrival of 10 runs both, 10
   // first.
   StreamBuilder eleven, ten;
   eleven.endUnordered();
   eleven.ordered(rep, 11, 11);
   eleven.end();
   ten.endUnordered();
   ten.ordered(rep, 10, 10);
   ten.end();
   processed.clear();
   eleven.deliverTo(host);
   EXPECT_TRUE(processed.empty());
   ten.deliverTo(host);
   EXPECT_EQ(processedValues(), (std::vector<U32>{10, 11}));
   EXPECT_EQ(destroyed, 12);   // every received event is deleted once processed
}

TEST_F(NetEventTest, AtMost126InOrderEventsAreInFlightWhileUnorderedOnesGo)
{
   for (U32 i = 0; i < 130; i++)
      client->queueEvent(new OrderedEvent(i));
   std::vector<NetConnection::PacketNote> notes(10);
   // Ten packets are more than enough room, so what stops the sender at 126 of the 130 events is
   // the limit on unacknowledged numbers and not packet size.
   for (auto &note : notes)
      carry(client, host, note);
   EXPECT_EQ(processed.size(), 126u);
   client->queueEvent(new AnyOrderEvent(999));
   NetConnection::PacketNote more;
   carry(client, host, more);
   ASSERT_EQ(processed.size(), 127u);
   EXPECT_EQ(processed.back(), (Processed{'a', 999}));

   // Settling the first packet lets the rest go.
   client->eventsDelivered(&notes[0]);
   NetConnection::PacketNote last;
   carry(client, host, last);
   EXPECT_EQ(processed.size(), 131u);
   std::vector<U32> values = processedValues();
   // Removes the any-order 999, which ran right after the first 126 events, so that index and
   // value agree for the in-order ones.
   values.erase(values.begin() + 126);
   for (U32 i = 0; i < 130; i++)
      EXPECT_EQ(values[i], i);
   // The first note is passed in for a second time here. The total of 131 (126 + 1 + 4) holds only
   // if an already settled note does not report its events again.
   for (auto &note : notes)
      client->eventsDelivered(&note);
   client->eventsDelivered(&more);
   client->eventsDelivered(&last);
   EXPECT_EQ(client->getLastAckedEventSequence(), 129);
   EXPECT_EQ(settled.size(), 131u);
}

TEST_F(NetEventTest, SevenBitSequencesWidenAgainstTheNextExpected)
{
   AbstractClassRep *rep = OrderedEvent::getStaticClassRep();
   // Three packets of 43 bring the receiver to 129, just past the point where seven bits wrap.
   for (U32 base = 0; base < 129; base += 43)
   {
      StreamBuilder packet;
      packet.endUnordered();
      for (U32 i = base; i < base + 43 && i < 129; i++)
         packet.ordered(rep, i, i);
      packet.end();
      packet.deliverTo(host);
   }
   ASSERT_EQ(host->getNextReceiveEventSequence(), 129);
   processed.clear();
   // 129 travels as 1 and 130 as 2. With 129 expected, a received 2 could mean 2, 130 or 258; it
   // has to widen to 130, the nearest number not yet passed, or the event would be taken for an
   // old one.
   StreamBuilder late, next;
   late.endUnordered();
   late.ordered(rep, 130, 130);   // travels as 2
   late.end();
   next.endUnordered();
   next.ordered(rep, 129, 129);
   next.end();
   late.deliverTo(host);
   EXPECT_TRUE(processed.empty());
   next.deliverTo(host);
   EXPECT_EQ(processedValues(), (std::vector<U32>{129, 130}));
   EXPECT_EQ(host->getNextReceiveEventSequence(), 131);
}

TEST_F(NetEventTest, LostEventsFollowTheirGuarantee)
{
   client->queueEvent(new AnyOrderEvent(1));
   client->queueEvent(new UnguaranteedEvent(2));
   client->queueEvent(new OrderedEvent(3));
   BitStream &dropped = *BitStream::getSharedPacketStream();
   NetConnection::PacketNote lost;
   client->writeEvents(dropped, &lost);   // never arrives
   // Queued before the loss is reported, so the re-sent events have something to be ordered
   // against.
   client->queueEvent(new AnyOrderEvent(4));
   client->queueEvent(new OrderedEvent(5));
   client->eventsLost(&lost);
   // Only the unguaranteed event is settled as lost. The other two are going out again, so their
   // fate is still open.
   EXPECT_EQ(settled, (std::vector<std::pair<U32, bool>>{{2, false}}));

   NetConnection::PacketNote again;
   carry(client, host, again);
   // The re-sent any-order event goes ahead of everything queued; the
   // in-order one keeps its number; the unguaranteed one is gone.
   EXPECT_EQ(processed, (std::vector<Processed>{{'a', 1}, {'a', 4}, {'o', 3}, {'o', 5}}));
   client->eventsDelivered(&again);
   // Values 3 and 5 hold sequence numbers 0 and 1; unordered events use up no numbers.
   EXPECT_EQ(client->getLastAckedEventSequence(), 1);
}

TEST_F(NetEventTest, EventsAgainstTheirDirectionStopThePacket)
{
   struct Case
   {
      AbstractClassRep *rep;
      bool atClient;
      const char *error;
   };
   // The direction error is spelled with a capital P, unlike the "Invalid packet." of malformed
   // streams, so the comparison also tells which check refused the packet.
   const Case cases[] = {
      {ToServerEvent::getStaticClassRep(), true, "Invalid Packet."},
      {ToClientEvent::getStaticClassRep(), false, "Invalid Packet."},
      {ToServerEvent::getStaticClassRep(), false, ""},
      {ToClientEvent::getStaticClassRep(), true, ""},
   };
   for (const Case &c : cases)
   {
      destroyed = 0;
      processed.clear();
      StreamBuilder packet;
      packet.unordered(c.rep, 7);
      // A legal event behind the one under test. If it stays unprocessed after a refusal, the rest
      // of the packet was abandoned and not merely one event skipped.
      packet.unordered(AnyOrderEvent::getStaticClassRep(), 8);
      packet.endUnordered();
      packet.end();
      packet.deliverTo(c.atClient ? client : host);
      EXPECT_STREQ(NetConnection::getPacketError(), c.error) << c.rep->getClassName();
      EXPECT_EQ(processed.size(), c.error[0] ? 0u : 2u);
      // Nothing is built for an event refused by direction.
      EXPECT_EQ(destroyed, c.error[0] ? 0 : 2);
   }
}

TEST_F(NetEventTest, BadStreamsAreInvalidPackets)
{
   AbstractClassRep *rep = OrderedEvent::getStaticClassRep();
   // A class id beyond the event classes.
   {
      StreamBuilder packet;
      packet.stream.writeBit(true);
      U32 width = AbstractClassRep::getClassBitSize(0, AbstractClassRep::NetEventType);
      // All ones is the highest id the field can hold, for instance 7 in a 3-bit field.
      packet.stream.writeUInt((1u << width) - 1, S32(width));
      packet.deliverTo(host);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   }
   // Cut inside an event.
   {
      StreamBuilder packet;
      packet.unordered(rep, 5);
      // One byte keeps the leading true bit and the start of the class id, but none of the
      // payload's end.
      BitStream in(packet.buffer, 1);
      host->setPacketError("%s", "");
      host->readEvents(in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   }
   // The same sequence twice while it waits.
   {
      StreamBuilder packet;
      packet.endUnordered();
      // The host still expects 0, so 3 has to wait, and the second 3 collides with the waiting
      // one.
      packet.ordered(rep, 3, 3);
      packet.ordered(rep, 3, 3);
      packet.end();
      packet.deliverTo(host);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   }
   EXPECT_TRUE(processed.empty());
}

TEST_F(NetEventTest, WaitingEventsAreBounded)
{
   AbstractClassRep *rep = OrderedEvent::getStaticClassRep();
   StreamBuilder packet;
   packet.endUnordered();
   // Number 0 never comes, so nothing here can run and everything would have to wait. A sender
   // stops at 126 unacknowledged events, 0 to 125, so 127 waiting ones are more than it could have
   // sent.
   for (U32 i = 1; i <= 127; i++)
      packet.ordered(rep, i, i);
   packet.end();
   packet.deliverTo(host);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   EXPECT_TRUE(processed.empty());
}

TEST_F(NetEventTest, QueueingWithSendingOffDeletesTheEvent)
{
   client->setSendingEvents(false);
   // A refused event nobody holds a reference to is deleted by queueEvent itself, so the caller
   // must not touch it afterwards.
   EXPECT_FALSE(client->queueEvent(new OrderedEvent(1)));
   EXPECT_EQ(destroyed, 1);
   OrderedEvent *held = new OrderedEvent(2);
   // The extra reference keeps the event alive through the refusal; the matching decRef below is
   // what deletes it.
   held->incRef();
   EXPECT_FALSE(client->queueEvent(held));
   EXPECT_EQ(destroyed, 1);
   held->decRef();
   EXPECT_EQ(destroyed, 2);
}

TEST_F(NetEventTest, AnEventThatWouldOverrunThePacketWaitsForTheNext)
{
   client->queueEvent(new OrderedEvent(1, 150));
   // Payloads of 153.5 and 1403.5 bytes add up to 1557, more than a 1500-byte buffer holds, so
   // event 2 waits. Event 3 is small but in order, so it may not overtake.
   client->queueEvent(new OrderedEvent(2, 1400));
   client->queueEvent(new OrderedEvent(3, 10));
   NetConnection::PacketNote first, second, third;
   carry(client, host, first);
   EXPECT_EQ(processedValues(), (std::vector<U32>{1}));
   carry(client, host, second);
   EXPECT_EQ(processedValues(), (std::vector<U32>{1, 2}));
   carry(client, host, third);
   EXPECT_EQ(processedValues(), (std::vector<U32>{1, 2, 3}));
   for (auto *note : {&first, &second, &third})
      client->eventsDelivered(note);
}

TEST_F(NetEventTest, AnEventTooLargeForAnyPacketIsDroppedAndTheOthersGo)
{
   PrintCapture capture;
   client->queueEvent(new OrderedEvent(1, 10));
   // 1499 filler bytes make a payload of 12020 bits, or 1502.5 bytes, which exceeds 1500 even in a
   // packet of its own.
   client->queueEvent(new OrderedEvent(2, 1499));
   client->queueEvent(new OrderedEvent(3, 10));
   client->queueEvent(new UnguaranteedEvent(4, 1499));
   client->queueEvent(new AnyOrderEvent(5));
   NetConnection::PacketNote first, second;
   carry(client, host, first);
   carry(client, host, second);
   EXPECT_TRUE(capture.hasError("dropped a OrderedEvent event too large for any packet"));
   EXPECT_TRUE(capture.hasError("dropped a UnguaranteedEvent event too large for any packet"));
   // The any-order event leads because the unordered list is written ahead of the in-order one.
   EXPECT_EQ(processedValues(), (std::vector<U32>{5, 1, 3}));
   client->eventsDelivered(&first);
   client->eventsDelivered(&second);
   // The dropped event took no sequence number, so 1 and 3 went out as 0 and 1. A used-up number
   // would leave the receiver waiting forever for the gap.
   EXPECT_EQ(client->getLastAckedEventSequence(), 1);
}

TEST_F(NetEventTest, RemovalSettlesQueuedEventsAndDropsWaitingOnes)
{
   client->queueEvent(new OrderedEvent(1));
   client->queueEvent(new AnyOrderEvent(2));
   StreamBuilder packet;
   packet.endUnordered();
   packet.ordered(OrderedEvent::getStaticClassRep(), 5, 5);
   packet.end();
   // Number 5 is ahead of the expected 0, so the host holds this event when it is removed.
   packet.deliverTo(host);
   host->deleteObject();
   client->deleteObject();
   EXPECT_EQ(settled.size(), 2u);
   EXPECT_TRUE(processed.empty());
   // Two events queued at the client plus the one waiting at the host. None of them ran, and the
   // two queued ones were settled.
   EXPECT_EQ(destroyed, 3);
   EXPECT_EQ(EventNote::getInUseCount(), 0u);
}

TEST_F(NetEventTest, DemoStateKeepsTheWaitingEventsAndTheirOrder)
{
   AbstractClassRep *rep = OrderedEvent::getStaticClassRep();
   StreamBuilder packet;
   packet.endUnordered();
   packet.ordered(rep, 0, 0);
   packet.ordered(rep, 3, 3);
   // Sent as 3 before 2, so the saved state has to preserve sequence order and not order of
   // arrival.
   packet.ordered(rep, 2, 2);
   packet.end();
   packet.deliverTo(host);
   U8 buffer[1500];
   BitStream out(buffer, sizeof(buffer));
   host->writeEventDemoState(out);
   BitStream in(buffer, S32(out.getPosition()));
   // The client takes over the host's receiving state: 0 has run, 1 is next, and 2 and 3 are
   // waiting for it.
   ASSERT_TRUE(client->readEventDemoState(in));
   EXPECT_EQ(client->getNextReceiveEventSequence(), 1);
   processed.clear();
   StreamBuilder one;
   one.endUnordered();
   one.ordered(rep, 1, 1);
   one.end();
   one.deliverTo(client);
   EXPECT_EQ(processedValues(), (std::vector<U32>{1, 2, 3}));

   // A cut state restores nothing.
   BitStream cut(buffer, S32(out.getPosition()) - 2);
   EXPECT_FALSE(host->readEventDemoState(cut));
   EXPECT_EQ(host->getNextReceiveEventSequence(), 1);
}

TEST_F(NetEventTest, LocalPairWithSimulatedLossDeliversEveryInOrderEventOnce)
{
   // Loss applies at both ends, so acknowledgements vanish as well as events. A sender that
   // repeated delivered events would show up as duplicates.
   client->setSimulatedNetParams(0.2f, 0);
   host->setSimulatedNetParams(0.2f, 0);
   for (U32 i = 0; i < 1000; i++)
      client->queueEvent(new OrderedEvent(i));
   // Stops as soon as all have arrived; the bound of 30000 simulated milliseconds only keeps a
   // stalled connection from looping forever.
   for (int ms = 0; ms < 30000 && processed.size() < 1000; ms++)
   {
      Platform::advanceTime(1);
      Sim::advanceTime(1);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
   }
   // Asserted before the loop, which indexes 1000 entries. With the count right, a match at every
   // index rules out duplicates, gaps and swaps.
   ASSERT_EQ(processed.size(), 1000u);
   for (U32 i = 0; i < 1000; i++)
      EXPECT_EQ(processed[i].value, i);
}

namespace
{
   /// Moves what arrived at one relay socket out of the other towards the
   /// engine's port, dropping a fifth.
   void relay(int from, int to, U16 enginePort, MRandomLCG &random)
   {
      sockaddr_in engine;
      memset(&engine, 0, sizeof(engine));
      engine.sin_family = AF_INET;
      engine.sin_port = htons(enginePort);
      engine.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      char buffer[1500];
      // Drains the socket until recv returns zero or less, which relies on the socket being
      // non-blocking.
      for (ssize_t n; (n = recv(from, buffer, sizeof(buffer), 0)) > 0;)
         if (random.nextFloat() >= 0.2f)
            sendto(to, buffer, size_t(n), 0, reinterpret_cast<sockaddr *>(&engine), sizeof(engine));
   }
}

TEST_F(NetEventTest, OverUdpWithAFifthLostInOrderEventsArriveOnceInOrder)
{
   ASSERT_TRUE(Net::init());
   U16 enginePort = 0, toServerPort = 0, toClientPort = 0;
   // The probe only finds a port number for the engine. It has to be closed before openPort, which
   // binds the same number.
   int probe = relaySocket(&enginePort);
   close(probe);
   ASSERT_TRUE(Net::openPort(enginePort));
   int toServer = relaySocket(&toServerPort);
   int toClient = relaySocket(&toClientPort);
   AddressRoutingGame game;

   EventConnection *sender = new EventConnection;
   EventConnection *receiver = new EventConnection;
   joinOverLoopback(sender, receiver, 0x31, toServerPort, toClientPort);
   ASSERT_TRUE(sender->isProperlyAdded() && receiver->isProperlyAdded());

   for (U32 i = 0; i < 1000; i++)
      sender->queueEvent(new OrderedEvent(i));
   // A fixed seed makes the relay drop the same pattern of draws in each run.
   MRandomLCG random(2024);
   for (int ms = 0; ms < 60000 && processed.size() < 1000; ms++)
   {
      Platform::advanceTime(1);
      Sim::advanceTime(1);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      // Datagrams leave through the opposite socket, so the engine sees the other relay's address
      // as their source. That keeps the two connections apart although both live behind one engine
      // port.
      relay(toServer, toClient, enginePort, random);
      relay(toClient, toServer, enginePort, random);
      Net::process();
      game.processEvents();
   }
   EXPECT_TRUE(receiver->errors.empty());
   ASSERT_EQ(processed.size(), 1000u);
   for (U32 i = 0; i < 1000; i++)
      EXPECT_EQ(processed[i].value, i);

   close(toServer);
   close(toClient);
   Net::shutdown();
}
