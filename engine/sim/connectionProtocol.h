// The sequence-and-acknowledgement layer under every connection.
//
// Connection packets are unreliable datagrams; each starts with a header
// that numbers it and tells the peer which of the peer's packets arrived.
// From the headers each side learns, for every data packet it sent and
// strictly in send order, whether it was delivered or lost (onPacketNotify,
// exactly once per packet). Duplicates, packets too far ahead and packets not
// newer than the last accepted one never reach onDataPacket.
//
// Header, in bit order (BitStream, least significant bit first):
//   1 bit   data marker, always 1 (so the first byte of a connection packet is odd)
//   1 bit   connectSequence & 1
//   9 bits  lastSentSequence (after the advance, for a data packet)
//   9 bits  lastReceivedSequence
//   2 bits  packet type: 0 data, 1 ping, 2 ack (3 is dropped)
//   3 bits  ack byte count n = (lastReceivedSequence - ackFloor + 7) / 8, 0 to 4
//   8n bits the low 8n bits of receivedMask
// Sequence numbers are 32-bit counters that only grow; 9 bits travel and are
// widened against the counter they are compared with.
//
// Invariants: lastSentSequence - highestAckedSequence <= 30 (windowFull
// stops data packets there), so the 32 history slots never alias, and
// lastReceivedSequence - ackFloor <= 32 after every accepted packet.
//
// Demo state (writeDemoState/readDemoState), little-endian:
//   32 x u32 ackFloorAtSend, u32 lastReceivedSequence, u32 highestAckedSequence,
//   u32 lastSentSequence, u32 receivedMask, u32 connectSequence, u32 ackFloor,
//   u8 established (1 or 0; may be missing)
#pragma once
#include "platform/types.h"

class BitStream;
class Stream;

class ConnectionProtocol
{
public:
   enum PacketType
   {
      DataPacket = 0,
      PingPacket = 1,
      AckPacket = 2,
      InvalidPacketType = 3,
   };

   enum
   {
      MaxWindow = 30,        // data packets in flight
      HistorySize = 32,
      SequenceBits = 9,
      MaxAckBytes = 4,
      PingPacketBytes = 16,
   };

   ConnectionProtocol();
   virtual ~ConnectionProtocol();

   virtual void writeDemoState(Stream &stream);
   /// False, with nothing changed, for a state that is cut short or breaks
   /// the invariants above.
   virtual bool readDemoState(Stream &stream);
   virtual void receiveDatagram(BitStream &stream);

   virtual void transmitPacket(BitStream &stream) = 0;
   virtual void resetTimeout() = 0;
   virtual void onEstablished() = 0;
   virtual void onPacketNotify(bool delivered) = 0;
   virtual void onDataPacket(BitStream &stream) = 0;

   void writePacketHeader(BitStream &stream, PacketType type);
   void sendPing();
   void sendAck();
   bool windowFull() const { return mLastSentSequence - mHighestAckedSequence >= MaxWindow; }

   static const char *packetTypeName(U32 type);
   /// The debug log ("DNetSetLogging").
   static void setLogging(bool enabled) { smLogging = enabled; }
   static bool isLogging() { return smLogging; }
   /// Size in bytes of the last connection packet received.
   static U32 smBitsReceived;

   U32 getLastSentSequence() const { return mLastSentSequence; }
   U32 getLastReceivedSequence() const { return mLastReceivedSequence; }
   U32 getHighestAckedSequence() const { return mHighestAckedSequence; }
   U32 getReceivedMask() const { return mReceivedMask; }
   U32 getAckFloor() const { return mAckFloor; }
   bool isProtocolEstablished() const { return mEstablished; }
   void setConnectSequence(U32 sequence) { mConnectSequence = sequence; }
   U32 getConnectSequence() const { return mConnectSequence; }

protected:
   U32 mAckFloorAtSend[HistorySize];
   U32 mLastReceivedSequence;
   U32 mHighestAckedSequence;
   U32 mLastSentSequence;
   U32 mReceivedMask;
   U32 mConnectSequence;
   U32 mAckFloor;
   bool mEstablished;

private:
   void sendControlPacket(PacketType type);
   static bool smLogging;
};
