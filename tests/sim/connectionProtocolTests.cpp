/*
 * Passes packets between in-memory endpoints to check headers, the sequence window,
 * acknowledgements, pings and saved state. An Endpoint keeps each packet it transmits as a byte
 * vector, and a test decides which of them the other end receives, in what order and how often.
 * The receiving end records the resulting calls in counters and notices. Headers are also written
 * and read by hand, so the bit layout is checked apart from the protocol's own writer. The logging
 * switch is shared by all connections and is turned off after each test.
 */
#include "sim/connectionProtocol.h"
#include "console/consoleTestEnvironment.h"
#include "core/bitStream.h"
#include "core/memStream.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   /// One end that keeps what it sends and what it is told.
   class Endpoint : public ConnectionProtocol
   {
   public:
      // Copies just the bytes written so far. Pings and their answers end up in sent as well, so
      // sent.back() is the latest packet of any type.
      void transmitPacket(BitStream &stream) override
      {
         sent.emplace_back(stream.getBuffer(), stream.getBuffer() + stream.getPosition());
      }
      void resetTimeout() override { timeoutResets++; }
      void onEstablished() override { establishedCalls++; }
      void onPacketNotify(bool delivered) override { notices.push_back(delivered); }
      void onDataPacket(BitStream &) override { dataPackets++; }

      /// Writes a data packet (as the connection would) and keeps it.
      std::vector<U8> sendData()
      {
         // The packet is a header without a body. Writing the header uses up a sequence number
         // even if the packet is never handed to the other end, which is how tests lose one.
         U8 buffer[64];
         BitStream stream(buffer, sizeof(buffer));
         writePacketHeader(stream, DataPacket);
         transmitPacket(stream);
         return sent.back();
      }

      void receive(const std::vector<U8> &packet)
      {
         // The stream needs a buffer it may write to, and the caller's packet must stay unchanged
         // so that it can be delivered again.
         std::vector<U8> copy = packet;
         BitStream stream(copy.data(), S32(copy.size()));
         receiveDatagram(stream);
      }

      /// Forces the counters, as a long exchange would leave them.
      void setState(U32 lastReceived, U32 highestAcked, U32 lastSent, U32 mask, U32 floor)
      {
         mLastReceivedSequence = lastReceived;
         mHighestAckedSequence = highestAcked;
         mLastSentSequence = lastSent;
         mReceivedMask = mask;
         mAckFloor = floor;
      }

      std::vector<std::vector<U8>> sent;
      std::vector<bool> notices;
      int dataPackets = 0;
      int timeoutResets = 0;
      int establishedCalls = 0;
   };

   /// A header written by hand: sequence, acknowledged sequence, type, the
   /// ack byte count and mask.
   std::vector<U8> header(U32 sequence, U32 ack, U32 type, U32 ackBytes, U32 mask, U32 parity = 0)
   {
      U8 buffer[16] = {};
      BitStream stream(buffer, sizeof(buffer));
      stream.writeBit(true);
      stream.writeUInt(parity, 1);
      // Sequence numbers travel as their low 9 bits: 515 is sent as 3.
      stream.writeUInt(sequence & 511, 9);
      stream.writeUInt(ack & 511, 9);
      stream.writeUInt(type, 2);
      stream.writeUInt(ackBytes, 3);
      // Four bytes use the mask whole, because shifting a 32-bit 1 by 32 is undefined. With one
      // byte the mask is cut to (1 << 8) - 1 = 255.
      stream.writeUInt(ackBytes >= 4 ? mask : mask & ((1u << (ackBytes * 8)) - 1), S32(ackBytes * 8));
      return std::vector<U8>(buffer, buffer + stream.getPosition());
   }

   struct HeaderFields
   {
      U32 marker, parity, sequence, ack, type, ackBytes;
   };

   // Reads the fields in the order header() writes them. The packet is taken by value because the
   // stream needs bytes it may write to.
   HeaderFields readHeader(std::vector<U8> packet)
   {
      BitStream stream(packet.data(), S32(packet.size()));
      HeaderFields f;
      f.marker = stream.readUInt(1);
      f.parity = stream.readUInt(1);
      f.sequence = stream.readUInt(9);
      f.ack = stream.readUInt(9);
      f.type = stream.readUInt(2);
      f.ackBytes = stream.readUInt(3);
      return f;
   }

   class ConnectionProtocolTest : public ::testing::Test
   {
   protected:
      void SetUp() override { consoleTest::start(); }
      void TearDown() override { ConnectionProtocol::setLogging(false); }
   };
}

TEST_F(ConnectionProtocolTest, FirstDataPacketIsOneWithNoAckBytes)
{
   Endpoint a;
   HeaderFields f = readHeader(a.sendData());
   EXPECT_EQ(f.marker, 1u);
   EXPECT_EQ(f.sequence, 1u);
   EXPECT_EQ(f.ack, 0u);
   EXPECT_EQ(f.type, 0u);
   EXPECT_EQ(f.ackBytes, 0u);
   // The marker bit is the lowest bit of the first byte.
   EXPECT_EQ(a.sent.back()[0] & 1, 1);
}

TEST_F(ConnectionProtocolTest, WindowFillsAtThirtyButPingsStillGo)
{
   Endpoint a;
   // Nothing is acknowledged here, so all packets stay open: 29 leave room and the thirtieth fills
   // the window.
   for (int i = 0; i < 29; i++)
      a.sendData();
   EXPECT_FALSE(a.windowFull());
   a.sendData();
   EXPECT_TRUE(a.windowFull());
   a.sendPing();
   HeaderFields ping = readHeader(a.sent.back());
   EXPECT_EQ(ping.type, 1u);
   // A ping repeats the last sequence number instead of taking a new one, so a full window cannot
   // hold it back.
   EXPECT_EQ(ping.sequence, 30u);
}

TEST_F(ConnectionProtocolTest, PairSettlesEveryPacketOnceInOrder)
{
   Endpoint a, b;
   std::vector<std::vector<U8>> inFlight;
   for (int i = 0; i < 5; i++)
      inFlight.push_back(a.sendData());
   // b gets packets 1, 3, 3, 2 and 5. It reads three of them: the second 3 is a repeat, and 2
   // comes after 3 has already been accepted.
   b.receive(inFlight[0]);
   b.receive(inFlight[2]);   // 2 (index 1) is lost
   b.receive(inFlight[2]);   // a duplicate is not read again
   b.receive(inFlight[1]);   // late: dropped
   b.receive(inFlight[4]);
   EXPECT_EQ(b.dataPackets, 3);
   a.receive(b.sendData());
   // A single answer settles all five. Packet 2 is reported as lost although it did arrive,
   // because b dropped it for being late.
   EXPECT_EQ(a.notices, (std::vector<bool>{true, false, true, false, true}));
   EXPECT_EQ(a.establishedCalls, 1);
   EXPECT_EQ(a.getHighestAckedSequence(), 5u);
}

TEST_F(ConnectionProtocolTest, SequenceWindowAcceptsThirtyOneAheadButNotThirtyTwo)
{
   Endpoint a;
   a.receive(header(31, 0, 0, 0, 0));
   EXPECT_EQ(a.dataPackets, 1);
   EXPECT_EQ(a.getLastReceivedSequence(), 31u);

   Endpoint b;
   b.receive(header(32, 0, 0, 0, 0));
   EXPECT_EQ(b.dataPackets, 0);
   EXPECT_EQ(b.getLastReceivedSequence(), 0u);
   // A packet outside the window does not count as a sign of life either.
   EXPECT_EQ(b.timeoutResets, 0);
}

TEST_F(ConnectionProtocolTest, SequenceWrapsOnTheWire)
{
   Endpoint a;
   a.setState(510, 0, 0, 1, 500);
   // After 510 the wire value 3 can only mean 515, since 515 & 511 = 3. That is 5 ahead and well
   // inside the window.
   a.receive(header(3, 0, 0, 2, 0));
   EXPECT_EQ(a.getLastReceivedSequence(), 515u);
   EXPECT_EQ(a.dataPackets, 1);
}

TEST_F(ConnectionProtocolTest, AckJumpReportsTheMaskOldestFirst)
{
   PrintCapture printed;
   ConnectionProtocol::setLogging(true);
   Endpoint a;
   for (int i = 0; i < 5; i++)
      a.sendData();
   // 0x15 is binary 10101, with the lowest bit standing for packet 5, the one acknowledged.
   // Packets 5, 3 and 1 arrived, 4 and 2 did not, and the notices run from 1 up to 5.
   a.receive(header(1, 5, 0, 1, 0x15));
   EXPECT_EQ(a.notices, (std::vector<bool>{true, false, true, false, true}));
   EXPECT_TRUE(printed.has("build hdr 5 0"));
   EXPECT_TRUE(printed.has("Recv 1 DataPacket"));
   EXPECT_TRUE(printed.has("Ack 1 1"));
   EXPECT_TRUE(printed.has("Ack 2 0"));
}

TEST_F(ConnectionProtocolTest, AckByteCountStaysAtFour)
{
   Endpoint a, b;
   // sendData does not ask windowFull, so a goes on to 100 without an answer. The mask must still
   // fit its 4 bytes, which hold 32 packets.
   for (int i = 0; i < 100; i++)
      b.receive(a.sendData());
   HeaderFields f = readHeader(b.sendData());
   EXPECT_EQ(f.ackBytes, 4u);
   EXPECT_LE(b.getLastReceivedSequence() - b.getAckFloor(), 32u);
}

TEST_F(ConnectionProtocolTest, PingIsAnsweredWithAnAckCarryingTheLastSentSequence)
{
   Endpoint a, b;
   b.receive(a.sendData());
   b.sendData();
   b.sendData();
   a.sendPing();
   b.receive(a.sent.back());
   HeaderFields ack = readHeader(b.sent.back());
   EXPECT_EQ(ack.type, 2u);
   // b has sent two data packets, and the answer repeats 2 without using up a number.
   EXPECT_EQ(ack.sequence, 2u);
   EXPECT_EQ(b.dataPackets, 1);
   // The ping resets the timeout just as the data packet did, but is not passed on as data.
   EXPECT_EQ(b.timeoutResets, 2);
}

TEST_F(ConnectionProtocolTest, UnusableHeadersChangeNothing)
{
   struct Case
   {
      const char *what;
      std::vector<U8> packet;
   };
   // A new endpoint has sent nothing, so an acknowledgement of 1 is impossible, and it expects
   // parity 0. The last packet has 16 bits, while the fixed fields alone take 1 + 1 + 9 + 9 + 2 +
   // 3 = 25.
   const Case cases[] = {
      {"type 3", header(1, 0, 3, 0, 0)},
      {"ack count 5", header(1, 0, 0, 5, 0)},
      {"ack count 7", header(1, 0, 0, 7, 0)},
      {"wrong parity", header(1, 0, 0, 0, 0, 1)},
      {"ack ahead of what was sent", header(1, 1, 0, 0, 0)},
      {"cut short", std::vector<U8>{0x01, 0x02}},
   };
   for (const Case &c : cases)
   {
      Endpoint a;
      a.receive(c.packet);
      EXPECT_EQ(a.dataPackets, 0) << c.what;
      EXPECT_EQ(a.timeoutResets, 0) << c.what;
      EXPECT_EQ(a.getLastReceivedSequence(), 0u) << c.what;
      EXPECT_TRUE(a.notices.empty()) << c.what;
   }
}

TEST_F(ConnectionProtocolTest, DemoStateRoundTripsAndRefusesBrokenStates)
{
   Endpoint a, b;
   for (int i = 0; i < 3; i++)
      b.receive(a.sendData());
   a.receive(b.sendData());
   U8 savedBytes[1024];
   MemStream saved(sizeof(savedBytes), savedBytes);
   a.writeDemoState(saved);
   U32 size = saved.getPosition();
   // 38 words and one byte make 153 bytes. Adding a field to the saved state changes this number.
   EXPECT_EQ(size, 38u * 4 + 1);

   Endpoint restored;
   saved.setPosition(0);
   EXPECT_TRUE(restored.readDemoState(saved));
   EXPECT_EQ(restored.getLastSentSequence(), 3u);
   EXPECT_EQ(restored.getLastReceivedSequence(), 1u);
   EXPECT_TRUE(restored.isProtocolEstablished());

   U8 cutBytes[100];
   MemStream cut(sizeof(cutBytes), cutBytes);
   Endpoint other;
   // 25 words are 100 bytes, so reading runs out before the 153 a full state needs.
   for (int i = 0; i < 25; i++)
      cut.write(U32(0));
   cut.setPosition(0);
   EXPECT_FALSE(other.readDemoState(cut));

   Endpoint broken;
   // 31 packets sent and none acknowledged is one more than the window allows, so no working
   // connection could have saved this state.
   broken.setState(0, 0, 31, 0, 0);
   U8 wideBytes[1024];
   MemStream wide(sizeof(wideBytes), wideBytes);
   broken.writeDemoState(wide);
   wide.setPosition(0);
   EXPECT_FALSE(other.readDemoState(wide));
   // Neither refused state has left anything behind in the endpoint.
   EXPECT_EQ(other.getLastSentSequence(), 0u);
}

TEST_F(ConnectionProtocolTest, LoggingIsSwitchedFromScript)
{
   Con::evaluateText("DNetSetLogging(true);");
   EXPECT_TRUE(ConnectionProtocol::isLogging());
   Con::evaluateText("DNetSetLogging(false);");
   EXPECT_FALSE(ConnectionProtocol::isLogging());
}
