// Fuzzes the video texture's file reader: the Ogg headers, then up to four
// frames decoded and converted, over bytes in memory.
#include "core/memStream.h"
#include "dgl/textureManager.h"
#include "dgl/theoraTexture.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (!TextureManager::isActive())
      TextureManager::create();
   // The texture owns the stream and its copy of the bytes.
   U8 *copy = new U8[size ? size : 1];
   if (size)
      std::memcpy(copy, data, size);
   struct OwningStream : MemStream
   {
      OwningStream(U32 n, U8 *bytes) : MemStream(n, bytes, true, false), owned(bytes) {}
      ~OwningStream() override { delete[] owned; }
      U8 *owned;
   };
   TheoraTexture video;
   if (video.setStream(new OwningStream(U32(size), copy), false, false))
   {
      video.decodeFrames(4);
      video.refreshTexture();
   }
   return 0;
}
