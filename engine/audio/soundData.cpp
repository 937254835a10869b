/*
 * Owns its samples through malloc and free, so a reader may also hand over a block it allocated
 * that way.
 */
#include "audio/soundData.h"

#include <cstdlib>

SoundData::~SoundData()
{
   release();
}

bool SoundData::allocate(U32 bytes)
{
   release();
   data = static_cast<U8 *>(std::malloc(bytes ? bytes : 1));
   if (!data)
      return false;
   size = bytes;
   return true;
}

void SoundData::release()
{
   std::free(data);
   data = nullptr;
   size = 0;
}
