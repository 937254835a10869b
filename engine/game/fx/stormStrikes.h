// What the two storms, Lightning and WeatherLightning, share of their
// strikes: the server's strike timer, the head of their strike events, and
// the order of their datablocks' thunder.
//
// Strike event head (after the event's class id):
//   1 bit    the storm has a ghost on the connection; 0: nothing follows
//   13 bits  the storm's ghost index
//   10 bits  x, a fraction of the box (unit float)
//   10 bits  y
#pragma once
#include "platform/types.h"

class AudioProfile;
class BitStream;
class NetConnection;
class NetObject;

namespace StormStrikes
{
   enum
   {
      GhostIndexBits = 13,
      FractionBits = 10,
   };

   /// The ms between strikes at strikesPerMinute (60000 / rate, truncated),
   /// 0 for a rate of 0 or less.
   U32 interval(S32 strikesPerMinute);
   /// Server: one tick on the timer. True when a strike is due, the timer
   /// then keeping what passed the interval; a rate of 0 or less leaves the
   /// timer and is never due.
   bool tick(U32 *timer, S32 strikesPerMinute);

   /// Writes the head for the storm; false, with only the 0 bit written, when
   /// the storm has no ghost on the connection.
   bool writeHead(NetConnection *connection, BitStream *stream, NetObject *storm, F32 x, F32 y);
   /// Reads a head: the storm's ghost index, or -1 when its first bit is 0.
   /// The caller checks the stream before it uses the index.
   S32 readHead(BitStream *stream, F32 *x, F32 *y);

   /// Moves the set sounds, with their ids, to the front in their order and
   /// the empty slots after them; returns how many are set.
   U32 sortSounds(AudioProfile **sounds, S32 *ids, U32 count);
}
