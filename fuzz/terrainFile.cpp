// Fuzzes the ".ter" reader (TerrainFile::create). A file either is refused
// or gives a grid whose blocks bound their heights; a file that loads is
// written again and reads back with the same heights and squares.
#include "core/memStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "terrain/terrFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   std::unique_ptr<TerrainFile> file(static_cast<TerrainFile *>(TerrainFile::create(stream)));
   if (!file)
      return 0;
   for (U32 level = 0; level < TerrainFile::GridLevels; level++)
   {
      const GridSquare *square = file->findSquare(level, S32(size), S32(size / 3));
      check(square->minHeight <= square->maxHeight);
      check(square->minHeight <= file->getHeight(S32(size) & ~((1 << level) - 1), S32(size / 3) & ~((1 << level) - 1)));
   }
   std::vector<uint8_t> out(1 + TerrainFile::SquareCount * 3 + 8 * 256 + 8 * TerrainFile::SquareCount +
                            size + 16);
   MemStream writer(U32(out.size()), out.data(), false, true);
   check(file->write(writer));
   MemStream reader(writer.getPosition(), out.data(), true, false);
   std::unique_ptr<TerrainFile> again(static_cast<TerrainFile *>(TerrainFile::create(reader)));
   check(again != nullptr);
   for (U32 i = 0; i < TerrainFile::SquareCount; i += 97)
   {
      check(again->heightMap[i] == file->heightMap[i]);
      check(again->baseMaterialMap[i] == file->baseMaterialMap[i]);
   }
   return 0;
}
