// Platform events: everything outside the engine (a key, a mouse move, a
// datagram, a TCP state change, a console line, the passing of time, the wish
// to quit) enters it as one of these records.
//
// Every record starts with a GameEvent header whose size counts the whole
// record; posting copies exactly size bytes, so records are plain data and a
// variable-length record (packet, console line, TCP data) sets its size to
// the bytes in use. The in-memory layout below is also the journal's record
// layout (offsets from the record start, little-endian, natural alignment);
// eventCodec writes and reads journals field by field, never by raw copy.
//
//   type size  record                fields after the 4-byte header
//   0    24    InputEvent            u32 deviceInst, f32 fValue, u16 deviceType,
//                                    u16 objType, u16 ascii, u16 objInst,
//                                    u8 action, u8 modifier, 2 bytes padding
//   1    16    MouseMoveEvent        s32 xPos, s32 yPos, u8 modifier, 3 padding
//   2    20+n  PacketReceiveEvent    NetAddress sourceAddress, n <= 1500 bytes
//   3    8     TimeEvent             u32 elapsedTime (real ms since the last one)
//   4    4     QuitEvent             -
//   5    5+n   ConsoleEvent          n characters and a terminating 0 (n <= 511)
//   6    8+n   ConnectedReceiveEvent u32 tag, n <= 1500 bytes
//   7    28    ConnectedAcceptEvent  u32 portTag, u32 connectionTag, NetAddress
//   8    12    ConnectedNotifyEvent  u32 state, u32 tag
#pragma once
#include "platform/netAddress.h"
#include "platform/types.h"

enum EventType : U16
{
   InputEventType = 0,
   MouseMoveEventType = 1,
   PacketReceiveEventType = 2,
   TimeEventType = 3,
   QuitEventType = 4,
   ConsoleEventType = 5,
   ConnectedReceiveEventType = 6,
   ConnectedAcceptEventType = 7,
   ConnectedNotifyEventType = 8,
   EventTypeCount = 9,
};

/// Device that produced an InputEvent.
enum InputDeviceType : U16
{
   UnknownDeviceType = 0,
   MouseDeviceType = 1,
   KeyboardDeviceType = 2,
   JoystickDeviceType = 3,
};

/// InputEvent::objType values besides the axis codes (523 x axis .. 529 slider).
enum InputObjectType : U16
{
   ButtonObjectType = 2,
   HatObjectType = 3,
   KeyObjectType = 10,
};

enum InputAction : U8
{
   InputMake = 1,
   InputBreak = 2,
   InputMove = 3,
   InputRepeat = 4,
};

/// InputEvent::modifier bits.
enum InputModifier : U8
{
   ModifierLeftShift = 0x01,
   ModifierRightShift = 0x02,
   ModifierLeftCtrl = 0x04,
   ModifierRightCtrl = 0x08,
   ModifierLeftAlt = 0x10,
   ModifierRightAlt = 0x20,
   ModifierLeftOpt = 0x40,
   ModifierRightOpt = 0x80,
};

enum ConnectedNotifyState : U32
{
   ConnectedNotifyDNSResolved = 0,
   ConnectedNotifyDNSFailed = 1,
   ConnectedNotifyConnected = 2,
   ConnectedNotifyConnectFailed = 3,
   ConnectedNotifyDisconnected = 4,
};

struct GameEvent
{
   U16 type;
   U16 size;   ///< bytes of the whole record, header included
};

struct InputEvent : GameEvent
{
   U32 deviceInst;
   F32 fValue;       ///< 1 for make and repeat, 0 for break, the amount for move
   U16 deviceType;   ///< InputDeviceType
   U16 objType;      ///< InputObjectType or an axis code
   U16 ascii;        ///< UTF-16 character or 0
   U16 objInst;      ///< key code or button/axis code
   U8 action;        ///< InputAction
   U8 modifier;      ///< InputModifier bits
   U8 padding[2];

   InputEvent()
      : GameEvent{InputEventType, 24}, deviceInst(0), fValue(0), deviceType(0), objType(0), ascii(0),
        objInst(0), action(0), modifier(0), padding{0, 0}
   {
   }
};

struct MouseMoveEvent : GameEvent
{
   S32 xPos;       ///< client-area pixels
   S32 yPos;
   U8 modifier;
   U8 padding[3];

   MouseMoveEvent()
      : GameEvent{MouseMoveEventType, 16}, xPos(0), yPos(0), modifier(0), padding{0, 0, 0}
   {
   }
};

struct PacketReceiveEvent : GameEvent
{
   static const U32 MaxData = 1500;
   static const U32 HeaderBytes = 20;

   NetAddress sourceAddress;
   U8 data[MaxData];

   /// An empty packet; set size to HeaderBytes + the datagram's length.
   PacketReceiveEvent()
      : GameEvent{PacketReceiveEventType, HeaderBytes}, sourceAddress()
   {
   }
   U32 dataSize() const { return size - HeaderBytes; }
};

struct TimeEvent : GameEvent
{
   U32 elapsedTime;   ///< real milliseconds since the previous time event

   explicit TimeEvent(U32 elapsed = 0)
      : GameEvent{TimeEventType, 8}, elapsedTime(elapsed)
   {
   }
};

struct QuitEvent : GameEvent
{
   QuitEvent()
      : GameEvent{QuitEventType, 4}
   {
   }
};

struct ConsoleEvent : GameEvent
{
   static const U32 MaxText = 512;   ///< buffer bytes, terminating 0 included

   char data[MaxText];

   ConsoleEvent()
      : GameEvent{ConsoleEventType, 5}, data{}
   {
   }
   /// Copies the line (cut to 511 characters) and sets the size.
   void setText(const char *text);
};

struct ConnectedReceiveEvent : GameEvent
{
   static const U32 MaxData = 1500;
   static const U32 HeaderBytes = 8;

   U32 tag;   ///< the TCP socket
   U8 data[MaxData];

   ConnectedReceiveEvent()
      : GameEvent{ConnectedReceiveEventType, HeaderBytes}, tag(0)
   {
   }
   U32 dataSize() const { return size - HeaderBytes; }
};

struct ConnectedAcceptEvent : GameEvent
{
   U32 portTag;         ///< the listening socket
   U32 connectionTag;   ///< the new socket
   NetAddress address;  ///< the peer

   ConnectedAcceptEvent()
      : GameEvent{ConnectedAcceptEventType, 28}, portTag(0), connectionTag(0), address()
   {
   }
};

struct ConnectedNotifyEvent : GameEvent
{
   U32 state;   ///< ConnectedNotifyState
   U32 tag;     ///< the socket

   ConnectedNotifyEvent()
      : GameEvent{ConnectedNotifyEventType, 12}, state(0), tag(0)
   {
   }
};

static_assert(sizeof(InputEvent) == 24, "InputEvent record layout");
static_assert(sizeof(MouseMoveEvent) == 16, "MouseMoveEvent record layout");
static_assert(sizeof(PacketReceiveEvent) == 1520, "PacketReceiveEvent record layout");
static_assert(sizeof(TimeEvent) == 8, "TimeEvent record layout");
static_assert(sizeof(ConsoleEvent) == 516, "ConsoleEvent record layout");
static_assert(sizeof(ConnectedReceiveEvent) == 1508, "ConnectedReceiveEvent record layout");
static_assert(sizeof(ConnectedAcceptEvent) == 28, "ConnectedAcceptEvent record layout");
static_assert(sizeof(ConnectedNotifyEvent) == 12, "ConnectedNotifyEvent record layout");
