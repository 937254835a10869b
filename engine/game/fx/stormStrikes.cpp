/*
 * Paces a storm's strikes on the server, codes the shared start of their network events, and packs
 * a sound list so that its used slots come first. Nothing is remembered here: the caller owns the
 * timer and the arrays. writeHead and readHead must keep the same field order and bit widths.
 */
#include "game/fx/stormStrikes.h"

#include "core/bitStream.h"
#include "game/gameProcess.h"
#include "sim/netConnection.h"

#include <utility>

namespace StormStrikes
{
   U32 interval(S32 strikesPerMinute)
   {
      return strikesPerMinute > 0 ? U32(60.0f / F32(strikesPerMinute) * 1000.0f) : 0;
   }

   bool tick(U32 *timer, S32 strikesPerMinute)
   {
      if (strikesPerMinute <= 0)
         return false;
      const U32 every = interval(strikesPerMinute);
      *timer += ProcessList::TickMs;
      // At 9 strikes a minute the interval is 6666 ms: a timer at 6680 fires and keeps 14.
      if (*timer <= every)
         return false;
      *timer -= every;
      return true;
   }

   bool writeHead(NetConnection *connection, BitStream *stream, NetObject *storm, F32 x, F32 y)
   {
      const S32 index = storm ? connection->findGhostIndex(storm) : -1;
      if (!stream->writeBit(index >= 0))
         return false;
      stream->writeUInt(U32(index), GhostIndexBits);
      stream->writeUnitFloat(x, FractionBits);
      stream->writeUnitFloat(y, FractionBits);
      return true;
   }

   S32 readHead(BitStream *stream, F32 *x, F32 *y)
   {
      if (!stream->readBit())
         return -1;
      const S32 index = S32(stream->readUInt(GhostIndexBits));
      *x = stream->readUnitFloat(FractionBits);
      *y = stream->readUnitFloat(FractionBits);
      return index;
   }

   U32 sortSounds(AudioProfile **sounds, S32 *ids, U32 count)
   {
      U32 set = 0;
      for (U32 i = 0; i < count; i++)
      {
         if (!sounds[i])
            continue;
         // Slot set is either i itself or an empty one, so swapping keeps the sounds in order.
         std::swap(sounds[i], sounds[set]);
         std::swap(ids[i], ids[set]);
         set++;
      }
      return set;
   }
}
