// Fuzzes demo playback: the input is written as a demo file and played by a
// game connection as "playDemo" would, block after block to its end. Checks
// that a playback that starts ends with the connection gone.
#include "core/fileStream.h"
#include "fuzzCheck.h"
#include "core/resManager.h"
#include "fuzzConsole.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
   const char *const Name = "fuzz-demo/input.rec";

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      GameConnection::consoleInit();
      NetConnection::initVariables();
      MoveManager::init();
      ResourceManager::createGlobal();
      return true;
   }();
   (void)ready;
   if (size > 16384)
      return 0;
   FileStream file;
   if (!ResourceManager->openWritableFile(file, Name, File::Write))
      return 0;
   file.writeBytes(U32(size), data);
   file.closeAfterWriting();

   GameConnection *playing = new GameConnection;
   playing->registerObject();
   SimObjectRef<GameConnection> alive = playing;
   if (playing->playDemo(Name))
   {
      for (int i = 0; i < 20000 && alive; i++)
         alive->processNextBlock();
      check(!alive);
   }
   else
      check(!alive);
   SimDataBlock::deleteAll();
   NetConnection::setServerConnection(nullptr);
   return 0;
}
