// Shared by the datablock fuzzers whose preload reads one of the
// demonstration's shapes: FuzzGameShape::start writes game/shapes/<name>.txt
// once, through the tests' shape writer, as shapes/<name>.dts in the fuzz
// directory, and makes that directory's "shapes" folder the resource
// manager's only path. A preload must run inside FuzzDirectory::InDirectory.
#pragma once
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzDirectory.h"

#include "core/resManager.h"
#include "ts/writer/shapeText.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace FuzzGameShape
{
   /// Starts the console with the simulation and writes the shape; later
   /// calls do nothing.
   inline void start(const char *name)
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      FuzzConsole::start(FuzzConsole::WithSimulation);
      std::ifstream in(std::string(CRELIX_SOURCE_DIR "/game/shapes/") + name + ".txt");
      std::stringstream text;
      text << in.rdbuf();
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      check(shapeWriter::parseShapeText(text.str(), &shape, &breakage, &error));
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      const std::string &folder = FuzzDirectory::make("shapes");
      std::ofstream out(folder + "/shapes/" + name + ".dts", std::ios::binary);
      out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      out.close();
      FuzzDirectory::InDirectory inside;
      ResourceManager::createGlobal();
      const char *paths[] = {"shapes"};
      ResourceManager->setModPaths(1, paths);
   }
}
