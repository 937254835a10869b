// Datablock references in the network form of a datablock: a flag, then the
// referenced datablock's id - 3 in 10 bits (ids 3..1026). A client that has
// read a reference but not yet resolved it (before preload) sends the id it
// received, so a datablock passed on keeps its references.
#pragma once
#include "console/simDatablock.h"
#include "core/bitStream.h"

namespace DataBlockIds
{
   /// 1 bit, and when id is not 0 the id in 10 bits.
   inline void write(BitStream *stream, S32 id)
   {
      if (stream->writeBit(id != 0))
         SimDataBlock::writeId(stream, SimObjectId(id));
   }

   /// The id written, 0 for none.
   inline S32 read(BitStream *stream)
   {
      return stream->readBit() ? S32(SimDataBlock::readId(stream)) : 0;
   }

   /// The id a reference goes out as: the referenced datablock's, or for a
   /// datablock read from the network and not preloaded, the id received.
   inline S32 sent(const SimDataBlock *reference, S32 received, bool packed)
   {
      if (reference)
         return S32(reference->getId());
      return packed ? received : 0;
   }
}
