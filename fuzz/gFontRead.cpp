// Fuzzes the font cache reader: the bytes as a ".uft" file; a font that
// reads has every mapped glyph looked up, is measured and is written back.
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "dgl/gFont.h"
#include "dgl/textureManager.h"
#include "fuzzConsole.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   if (!ScratchArena::isInitialized())
      ScratchArena::init();
   if (!TextureManager::isActive())
      TextureManager::create();

   GFont font;
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   if (!font.read(stream))
      return 0;
   S32 sum = 0;
   for (U32 code = 0; code < GFont::RemapSize; code++)
   {
      if (font.getRemap(UTF16(code)) == -1)
         continue;
      const GFont::Glyph &glyph = font.getCharInfo(UTF16(code));
      sum += glyph.xIncrement + S32(glyph.width);
      if (glyph.bitmapIndex >= 0)
         sum += font.getSheetTexture(U32(glyph.bitmapIndex)).isNull() ? 0 : 1;
   }
   sum += font.measure("The quick brown fox\tjumps");
   static std::vector<uint8_t> out(8 << 20);
   MemStream written(U32(out.size()), out.data(), false, true);
   font.write(written);
   volatile S32 keep = sum;
   (void)keep;
   return 0;
}
