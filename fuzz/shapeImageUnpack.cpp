// Fuzzes a client's mounted image datablock: its network form read
// (ShapeBaseImageData::unpackData), then its preload over the demonstration's
// gun shape (written at start from game/shapes/gun.txt into a temporary
// directory) when the first byte is odd, else over the shape the form names.
// Checks that the read leaves finite values and transitions within -1..30,
// and that a preload leaves every state's sequences and emitter node within
// the shape, a light time of at least 1 ms and, when it succeeds, every
// enum within its values.
#include "fuzzConsole.h"
#include "fuzzCheck.h"
#include "fuzzDirectory.h"

#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/shapeImage.h"
#include "ts/writer/shapeText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
   /// The gun written once into a directory of its own, whose "shapes"
   /// folder is the resource manager's only path.
   void start()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      FuzzConsole::start(FuzzConsole::WithSimulation);
      std::ifstream in(CRELIX_SOURCE_DIR "/game/shapes/gun.txt");
      std::stringstream text;
      text << in.rdbuf();
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      check(shapeWriter::parseShapeText(text.str(), &shape, &breakage, &error));
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      const std::string &folder = FuzzDirectory::make("shapes");
      std::ofstream out(folder + "/shapes/gun.dts", std::ios::binary);
      out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      out.close();
      FuzzDirectory::InDirectory inside;
      ResourceManager::createGlobal();
      const char *paths[] = {"shapes"};
      ResourceManager->setModPaths(1, paths);
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   start();
   if (size < 1)
      return 0;
   const bool onGun = data[0] & 1;
   data++, size--;
   U8 buffer[2048] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   ShapeBaseImageData image;
   image.unpackData(&stream);
   check(std::isfinite(image.mass) && std::isfinite(image.minEnergy) && std::isfinite(image.shellVelocity));
   for (const ShapeBaseImageData::StateData &state : image.state)
   {
      check(state.transition.timeout >= -1 && state.transition.timeout < ShapeBaseImageData::MaxStates);
      check(state.transition.trigger[1] >= -1 && state.transition.trigger[1] < ShapeBaseImageData::MaxStates);
      check(std::isfinite(state.timeoutValue) && std::isfinite(state.energyDrain));
   }
   if (onGun)
      image.shapeName = StringTable->insert("shapes/gun.dts");
   char error[256] = "";
   FuzzDirectory::InDirectory inside;
   const bool loaded = image.preload(false, error, sizeof(error));
   check(strlen(error) < sizeof(error));
   if (!loaded)
      return 0;
   check(image.lightTime >= 1);
   const S32 sequences = S32(image.shape->sequences.size());
   const S32 nodes = S32(image.shape->nodes.size());
   for (const ShapeBaseImageData::StateData &state : image.state)
   {
      check(state.sequence >= -1 && state.sequence < sequences);
      check(state.sequenceVis >= -1 && state.sequenceVis < sequences);
      check(state.emitterNode >= -1 && state.emitterNode < nodes);
      check(state.loaded < 3 && state.spin < 5 && state.recoil < 4);
   }
   return 0;
}
