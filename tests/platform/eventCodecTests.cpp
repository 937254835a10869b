/*
 * Checks the byte form of platform events: the exact layout of an input record, a round trip for
 * each event type, the sizes of console lines, and the refusal of bad headers and records. Most
 * tests go through a helper that encodes an event into a local record and decodes it into one
 * shared buffer. Tests of malformed input call the header check and the decoder directly with
 * hand-made values.
 */
#include "platform/eventCodec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
   // Aligned so that the bytes can be viewed as an event struct. All round trips share this
   // buffer, so a returned pointer shows its event only until the next call.
   alignas(8) U8 decoded[EventCodec::MaxRecordBytes];

   const GameEvent *roundTrip(const GameEvent &event)
   {
      U8 record[EventCodec::MaxRecordBytes];
      EXPECT_TRUE(EventCodec::encode(event, record));
      GameEvent *out = reinterpret_cast<GameEvent *>(decoded);
      // The record length passed is the event's own size, which the decoder compares with the size
      // in the header.
      EXPECT_TRUE(EventCodec::decode(record, event.size, out));
      return out;
   }
}

TEST(EventCodec, InputEventRecordIsLittleEndianFieldByField)
{
   InputEvent event;
   // Four different bytes, so a wrong byte order shows: the record must hold 1, 2, 3, 4.
   event.deviceInst = 0x04030201;
   event.fValue = 1.0f;
   event.deviceType = KeyboardDeviceType;
   event.objType = KeyObjectType;
   event.ascii = 'a';
   event.objInst = 0x0102;
   event.action = InputMake;
   event.modifier = ModifierLeftShift | ModifierRightAlt;
   event.padding[0] = 0x77;   // padding is written as 0

   U8 record[24];
   ASSERT_TRUE(EventCodec::encode(event, record));
   // In order: type 0, size 24, deviceInst, 1.0f (0x3F800000, low byte first), deviceType,
   // objType, ascii, objInst 0x0102 as 2, 1, then one byte each for action and modifier, and two
   // bytes of padding. The type and size come from the event's constructor.
   const U8 expected[24] = {0, 0, 24, 0, 1, 2, 3, 4, 0, 0, 0x80, 0x3F, 2, 0, 10, 0, 'a', 0, 2, 1, 1, 0x21, 0, 0};
   EXPECT_EQ(memcmp(record, expected, 24), 0);

   const InputEvent *back = static_cast<const InputEvent *>(roundTrip(event));
   EXPECT_EQ(back->deviceInst, event.deviceInst);
   EXPECT_EQ(back->fValue, 1.0f);
   EXPECT_EQ(back->objInst, 0x0102);
   EXPECT_EQ(back->modifier, event.modifier);
}

TEST(EventCodec, EveryEventTypeSurvivesARoundTrip)
{
   MouseMoveEvent move;
   // Negative, so a lost sign would show.
   move.xPos = -5;
   move.yPos = 700;
   move.modifier = 4;
   const MouseMoveEvent *m = static_cast<const MouseMoveEvent *>(roundTrip(move));
   EXPECT_EQ(m->xPos, -5);
   EXPECT_EQ(m->yPos, 700);

   PacketReceiveEvent packet;
   packet.sourceAddress.type = NetAddress::IPAddress;
   packet.sourceAddress.netNum[0] = 192;
   packet.sourceAddress.netNum[3] = 7;
   packet.sourceAddress.port = 28000;
   memcpy(packet.data, "hello", 5);
   // The size counts only the header and the bytes in use, and dataSize is derived from it.
   packet.size = PacketReceiveEvent::HeaderBytes + 5;
   const PacketReceiveEvent *p = static_cast<const PacketReceiveEvent *>(roundTrip(packet));
   EXPECT_EQ(p->dataSize(), 5u);
   EXPECT_EQ(memcmp(p->data, "hello", 5), 0);
   EXPECT_EQ(p->sourceAddress.port, 28000);
   EXPECT_EQ(p->sourceAddress.netNum[3], 7);

   // The temporary event is gone after this statement, but the pointer refers to the shared buffer
   // and stays usable.
   const TimeEvent *t = static_cast<const TimeEvent *>(roundTrip(TimeEvent(5000)));
   EXPECT_EQ(t->elapsedTime, 5000u);
   EXPECT_EQ(roundTrip(QuitEvent())->type, QuitEventType);

   ConsoleEvent line;
   line.setText("echo(1);");
   EXPECT_STREQ(static_cast<const ConsoleEvent *>(roundTrip(line))->data, "echo(1);");

   ConnectedAcceptEvent accept;
   accept.portTag = 3;
   accept.connectionTag = 9;
   accept.address.port = 80;
   const ConnectedAcceptEvent *a = static_cast<const ConnectedAcceptEvent *>(roundTrip(accept));
   EXPECT_EQ(a->connectionTag, 9u);
   EXPECT_EQ(a->address.port, 80);

   ConnectedNotifyEvent notify;
   notify.state = ConnectedNotifyConnected;
   notify.tag = 12;
   EXPECT_EQ(static_cast<const ConnectedNotifyEvent *>(roundTrip(notify))->tag, 12u);

   ConnectedReceiveEvent receive;
   receive.tag = 4;
   receive.size = ConnectedReceiveEvent::HeaderBytes + 1500;
   memset(receive.data, 0xEE, 1500);
   const ConnectedReceiveEvent *r = static_cast<const ConnectedReceiveEvent *>(roundTrip(receive));
   EXPECT_EQ(r->dataSize(), 1500u);
   // The last of the 1500 bytes, so a copy that stops early fails.
   EXPECT_EQ(r->data[1499], 0xEE);
}

TEST(EventCodec, ConsoleLineOfThreeCharactersIsEightBytes)
{
   ConsoleEvent line;
   line.setText("abc");
   // Four header bytes, three characters and the terminating 0.
   EXPECT_EQ(line.size, 8);
   std::string longLine(600, 'x');
   line.setText(longLine.c_str());
   // The 600 characters are cut to 511; with the terminating 0 and the four header bytes that
   // makes 516.
   EXPECT_EQ(line.size, 516);
   EXPECT_EQ(strlen(line.data), 511u);
}

TEST(EventCodec, RecordsWithWrongSizesOrTypesAreRejected)
{
   struct Case
   {
      U16 type;
      U16 size;
      bool valid;
   };
   // Fixed events accept exactly one size, while packets accept a range, here 20 to 1520. A
   // console line needs at least 5 bytes, the header and a terminating 0, and 517 is one above its
   // longest. Types 9 and 0xFFFF do not exist.
   const Case cases[] = {
      {InputEventType, 24, true},   {InputEventType, 23, false},         {InputEventType, 25, false},
      {TimeEventType, 8, true},     {TimeEventType, 4, false},           {QuitEventType, 4, true},
      {QuitEventType, 5, false},    {PacketReceiveEventType, 20, true},  {PacketReceiveEventType, 1520, true},
      {PacketReceiveEventType, 1521, false}, {PacketReceiveEventType, 19, false}, {ConsoleEventType, 4, false},
      {ConsoleEventType, 5, true},  {ConsoleEventType, 517, false},      {ConnectedReceiveEventType, 1509, false},
      {ConnectedAcceptEventType, 28, true},  {ConnectedNotifyEventType, 12, true}, {9, 4, false},
      {0xFFFF, 24, false},
   };
   for (const Case &c : cases)
      EXPECT_EQ(EventCodec::isValidHeader(c.type, c.size), c.valid) << c.type << " " << c.size;

   // A console record whose text lacks its terminating 0, and a record whose
   // header disagrees with the bytes given.
   U8 record[8] = {5, 0, 8, 0, 'a', 'b', 'c', 'd'};
   GameEvent *out = reinterpret_cast<GameEvent *>(decoded);
   EXPECT_FALSE(EventCodec::decode(record, 8, out));
   // The last character becomes the terminator, which turns the same record into a valid "abc".
   record[7] = 0;
   EXPECT_TRUE(EventCodec::decode(record, 8, out));
   // The header says 8 bytes but only 7 are given; in the next call 3 bytes do not even hold the
   // four-byte header.
   EXPECT_FALSE(EventCodec::decode(record, 7, out));
   EXPECT_FALSE(EventCodec::decode(record, 3, out));
}
