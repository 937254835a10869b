// Shared by the player benchmarks: the ground the players walk on and the
// demonstration's player shape, written by the test shape writer.
#pragma once
#include "terrain/terrFile.h"
#include "ts/writer/shapeText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace benchPlayers
{
   /// Gentle hills, about a unit of rise every 8-unit square at most.
   inline TerrainFile *hills()
   {
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
         {
            const F64 h = 10 + 4 * std::sin(x * 0.2) * std::cos(y * 0.15);
            file->heightMap[TerrainFile::indexOf(x, y)] = U16(h * 32);
         }
      file->buildGridLevels();
      return file;
   }

   /// The demonstration's player shape as <directory>/shapes/player.dts.
   inline bool writePlayerShape(const std::string &directory)
   {
      std::ifstream in(CRELIX_SOURCE_DIR "/game/shapes/player.txt");
      std::stringstream text;
      text << in.rdbuf();
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      if (!shapeWriter::parseShapeText(text.str(), &shape, &breakage, &error))
      {
         std::fprintf(stderr, "player shape: %s\n", error.c_str());
         return false;
      }
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      if (std::system(("mkdir -p '" + directory + "/shapes'").c_str()) != 0)
         return false;
      std::ofstream out(directory + "/shapes/player.dts", std::ios::binary);
      out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      return bool(out);
   }
}
