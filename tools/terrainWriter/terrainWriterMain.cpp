// terrainwriter: writes a ".ter" terrain file from a text description.
//
//    terrainwriter description.txt out.ter
//
// The description's statements are listed in tests/terrain/writer/terrainWriter.h.
#include "terrain/writer/terrainWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Reads the whole description into memory, parses it into a Terrain, serialises that to bytes and
// writes them out. The output is opened only after parsing succeeds, so a description with an
// error leaves an existing output file untouched.
int main(int argc, char **argv)
{
   if (argc != 3)
   {
      std::fprintf(stderr, "usage: terrainwriter description.txt out.ter\n");
      return 2;
   }
   std::ifstream in(argv[1]);
   if (!in)
   {
      std::fprintf(stderr, "terrainwriter: cannot read %s\n", argv[1]);
      return 1;
   }
   std::stringstream text;
   text << in.rdbuf();

   terrainWriter::Terrain terrain;
   std::string error;
   if (!terrainWriter::parseTerrainText(text.str(), &terrain, &error))
   {
      std::fprintf(stderr, "terrainwriter: %s: %s\n", argv[1], error.c_str());
      return 1;
   }
   const std::vector<uint8_t> bytes = terrainWriter::write(terrain);
   // Binary mode keeps bytes equal to a newline from being translated on Windows.
   std::ofstream out(argv[2], std::ios::binary);
   out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
   // Also catches a failed open, since writing to an unopened stream sets its error state.
   if (!out)
   {
      std::fprintf(stderr, "terrainwriter: cannot write %s\n", argv[2]);
      return 1;
   }
   return 0;
}
