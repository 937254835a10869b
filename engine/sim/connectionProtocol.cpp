/*
 * Numbers outgoing packets and turns the peer's acknowledgements into one notice per data packet.
 * writePacketHeader records how far reception had got when each data packet left; receiveDatagram
 * uses that record to raise the ack floor once the packet is known to have arrived. A datagram is
 * checked in full before the counters or the mask change. Pings and acks share the header but use
 * up no sequence number.
 */
#include "sim/connectionProtocol.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/bitStream.h"
#include "platform/platformString.h"

#include <cstring>

bool ConnectionProtocol::smLogging = false;
U32 ConnectionProtocol::smBitsReceived = 0;

namespace
{
   const U32 SequenceMask = (1u << ConnectionProtocol::SequenceBits) - 1;

   // A 9-bit number from the wire, as the first counter at or after base
   // whose low 9 bits it holds.
   U32 widen(U32 received, U32 base)
   {
      // With base 510, a received 3 is below base, so 512 is added to give 515. An old number
      // lands far ahead instead: base 515 and received 510 give 1022, which receiveDatagram
      // refuses.
      U32 value = received | (base & ~SequenceMask);
      if (value < base)
         value += SequenceMask + 1;
      return value;
   }
}

// The first data packet is number 1, so it differs from the peer's initial last received number of
// 0 and counts as new.
ConnectionProtocol::ConnectionProtocol()
   : mLastReceivedSequence(0), mHighestAckedSequence(0), mLastSentSequence(0), mReceivedMask(0),
     mConnectSequence(0), mAckFloor(0), mEstablished(false)
{
   memset(mAckFloorAtSend, 0, sizeof(mAckFloorAtSend));
}

ConnectionProtocol::~ConnectionProtocol()
{
}

const char *ConnectionProtocol::packetTypeName(U32 type)
{
   static const char *const Names[4] = {"DataPacket", "PingPacket", "AckPacket", "InvalidPacket"};
   return Names[type & 3];
}

//------------------------------------------------------------------------------
// Sending

void ConnectionProtocol::writePacketHeader(BitStream &stream, PacketType type)
{
   // The count follows the invariant (at most 32 bits to acknowledge); it is
   // capped so that a state read from outside can never widen the field.
   U32 ackBytes = (mLastReceivedSequence - mAckFloor + 7) >> 3;
   if (ackBytes > MaxAckBytes)
      ackBytes = MaxAckBytes;
   if (type == DataPacket)
      mLastSentSequence++;

   stream.writeBit(true);
   stream.writeUInt(mConnectSequence & 1, 1);
   stream.writeUInt(mLastSentSequence & SequenceMask, SequenceBits);
   stream.writeUInt(mLastReceivedSequence & SequenceMask, SequenceBits);
   stream.writeUInt(U32(type), 2);
   stream.writeUInt(ackBytes, 3);
   // With 20 received and a floor of 9, ackBytes is 18 >> 3 = 2 and 16 mask bits go out. The full
   // 32 bits need their own case, because shifting a 32-bit value by 32 is undefined.
   U32 maskBits = ackBytes * 8;
   stream.writeUInt(maskBits >= 32 ? mReceivedMask : mReceivedMask & ((1u << maskBits) - 1), S32(maskBits));

   // A ping repeats the number of the last data packet, so recording here for it would overwrite
   // that packet's slot.
   if (type == DataPacket)
      mAckFloorAtSend[mLastSentSequence % HistorySize] = mLastReceivedSequence;
   if (smLogging)
      Con::printNormal("build hdr %d %d", S32(mLastSentSequence), S32(type));
}

void ConnectionProtocol::sendControlPacket(PacketType type)
{
   // The longest header is 25 fixed bits plus 32 mask bits, 57 in all, which fits.
   U8 buffer[PingPacketBytes];
   BitStream stream(buffer, sizeof(buffer));
   writePacketHeader(stream, type);
   if (smLogging)
      Con::printNormal(type == PingPacket ? "send ping %d" : "send ack %d", S32(mLastSentSequence));
   transmitPacket(stream);
}

void ConnectionProtocol::sendPing()
{
   sendControlPacket(PingPacket);
}

void ConnectionProtocol::sendAck()
{
   sendControlPacket(AckPacket);
}

//------------------------------------------------------------------------------
// Receiving

void ConnectionProtocol::receiveDatagram(BitStream &stream)
{
   smBitsReceived = stream.getSize();

   stream.readBit();
   U32 parity = stream.readUInt(1);
   U32 sequence = stream.readUInt(SequenceBits);
   U32 ackSequence = stream.readUInt(SequenceBits);
   U32 type = stream.readUInt(2);
   U32 ackBytes = stream.readUInt(3);
   if (parity != (mConnectSequence & 1) || ackBytes > MaxAckBytes || type == InvalidPacketType)
      return;
   U32 ackMask = stream.readUInt(S32(ackBytes * 8));
   // A header cut short is no packet.
   if (!stream.isValid())
      return;

   sequence = widen(sequence, mLastReceivedSequence);
   // This limit also keeps the mask shift below at 31 or less, as a 32-bit value needs.
   if (sequence > mLastReceivedSequence + 31)
      return;
   ackSequence = widen(ackSequence, mHighestAckedSequence);
   if (ackSequence > mLastSentSequence)
      return;

   if (smLogging)
   {
      for (U32 skipped = mLastReceivedSequence + 1; skipped < sequence; skipped++)
         Con::printNormal("Not recv %d", S32(skipped));
      Con::printNormal("Recv %d %s", S32(sequence), packetTypeName(type));
   }

   mReceivedMask <<= sequence - mLastReceivedSequence;
   if (type == DataPacket)
      mReceivedMask |= 1;

   // Bit 0 of the mask stands for ackSequence itself: when that is 12, packet 10 is bit 2.
   // mHighestAckedSequence moves only after the loop, so windowFull still gives its old answer
   // inside the callbacks.
   for (U32 i = mHighestAckedSequence + 1; i <= ackSequence; i++)
   {
      bool delivered = (ackMask >> (ackSequence - i)) & 1;
      if (delivered)
      {
         mAckFloor = mAckFloorAtSend[i % HistorySize];
         if (!mEstablished)
         {
            mEstablished = true;
            onEstablished();
         }
      }
      onPacketNotify(delivered);
      if (smLogging)
         Con::printNormal("Ack %d %d", S32(i), delivered ? 1 : 0);
   }

   if (sequence - mAckFloor > 32)
      mAckFloor = sequence - 32;
   mHighestAckedSequence = ackSequence;

   if (type == PingPacket)
      sendAck();
   resetTimeout();

   bool newData = sequence != mLastReceivedSequence && type == DataPacket;
   mLastReceivedSequence = sequence;
   if (newData)
      onDataPacket(stream);
}

//------------------------------------------------------------------------------
// Demo state

void ConnectionProtocol::writeDemoState(Stream &stream)
{
   for (U32 entry : mAckFloorAtSend)
      stream.write(entry);
   stream.write(mLastReceivedSequence);
   stream.write(mHighestAckedSequence);
   stream.write(mLastSentSequence);
   stream.write(mReceivedMask);
   stream.write(mConnectSequence);
   stream.write(mAckFloor);
   stream.write(U8(mEstablished ? 1 : 0));
}

bool ConnectionProtocol::readDemoState(Stream &stream)
{
   U32 history[HistorySize];
   U32 values[6];
   for (U32 &entry : history)
      if (!stream.read(&entry))
         return false;
   for (U32 &value : values)
      if (!stream.read(&value))
         return false;
   U32 lastReceived = values[0], highestAcked = values[1], lastSent = values[2];
   U32 ackFloor = values[5];
   // The unsigned differences also catch counters in the wrong order: 5 sent with 6 acknowledged
   // wraps to 4294967295, well over the limit.
   if (lastSent - highestAcked > MaxWindow || lastReceived - ackFloor > 32)
      return false;

   memcpy(mAckFloorAtSend, history, sizeof(history));
   mLastReceivedSequence = lastReceived;
   mHighestAckedSequence = highestAcked;
   mLastSentSequence = lastSent;
   mReceivedMask = values[3];
   mConnectSequence = values[4];
   mAckFloor = ackFloor;
   U8 established = 0;
   // A state without this last byte still loads and leaves mEstablished as it was.
   if (stream.read(&established))
      mEstablished = established != 0;
   return true;
}

ConsoleFunction(DNetSetLogging, void, 2, 2, "(bool enabled)")
{
   ConnectionProtocol::setLogging(strToBool(argv[1]));
}
