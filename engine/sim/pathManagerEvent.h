// PathManagerEvent: one path of the server's path manager on its way to a
// client, which files it in the client path manager by index. A full
// transmission is index 0 with the clear flag, then 1, 2, ...; a later
// update of one path replaces the client's entry under its index.
//
// The event travels only from server to client (a server that receives one
// refuses the packet) and is guaranteed and ordered.
//
// Layout (inside the connection's event stream; 32-bit values are 4 raw
// bytes, little-endian):
//   U32     path index
//   1 bit   clear flag (the client empties its table first)
//   U32     total time (ms)
//   U32     knot count n
//   n x     F32 x, y, z        position
//           F32 x, y, z, w     rotation
//           U32                msToNext
//           U32                smoothing type
// A knot count that needs more bits than the packet has left (288 a knot)
// is an invalid packet. On the client, an index past the next free one is
// dropped with a console error.
#pragma once
#include "sim/netEvent.h"
#include "sim/pathManager.h"

class PathManagerEvent : public NetEvent
{
   DeclareConsoleClass(PathManagerEvent, NetEvent);

public:
   /// Bits of one knot on the wire.
   static const U32 KnotBits = 9 * 32;

   PathManagerEvent();
   PathManagerEvent(U32 index, bool clear, const PathEntry &entry);
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

   U32 getIndex() const { return mIndex; }
   bool getClear() const { return mClear; }
   const PathEntry &getEntry() const { return mEntry; }

private:
   U32 mIndex;
   bool mClear;
   PathEntry mEntry;
};
