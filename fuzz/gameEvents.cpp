// Fuzzes the game connection's event readers on a client connection: the
// first byte picks the event (0 a datablock, 1 a 2D sound, 2 a 3D sound, 3
// the mission CRC), the rest is its packed form; what reads without a packet
// error is processed as a received event would be. A few datablocks and
// profiles exist, so received ones also update, clobber and register.
// Checks that the preload queue of a datablock event that read cleanly
// drains, unless it waits for a download it asked for.
#include "audio/audioDataBlock.h"
#include "fuzzCheck.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "fuzzConsole.h"
#include "game/gameConnection.h"
#include "game/gameConnectionEvents.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   void makeDataBlocks()
   {
      AudioDescription *description = new AudioDescription;
      description->assignId();
      description->registerObject();
      AudioProfile *profile = new AudioProfile;
      profile->assignId();
      profile->mDescriptionObject = description;
      profile->registerObject();
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      GameConnection::consoleInit();
      ResourceManager::createGlobal();
      return true;
   }();
   (void)ready;
   if (size < 1 || size > 2048)
      return 0;
   const U8 mode = data[0] % 4;
   data++, size--;
   U8 buffer[2100] = {};
   memcpy(buffer, data, size);
   BitStream stream(buffer, S32(size));

   SimDataBlock::deleteAll();
   makeDataBlocks();
   GameConnection *client = new GameConnection;
   client->registerObject();
   client->setIsConnectionToServer();
   NetConnection::clearPacketError();
   NetEvent *event = mode == 0   ? static_cast<NetEvent *>(new SimDataBlockEvent)
                     : mode == 1 ? static_cast<NetEvent *>(new Sim2DAudioEvent)
                     : mode == 2 ? static_cast<NetEvent *>(new Sim3DAudioEvent)
                                 : static_cast<NetEvent *>(new SetMissionCRCEvent);
   event->incRef();
   event->unpack(client, &stream);
   if (!NetConnection::getPacketError()[0] && stream.isValid())
   {
      event->process(client);
      if (mode == 0 && !NetConnection::getPacketError()[0])
         check(client->getPreloadQueueSize() == 0 || client->isDownloadRequestOpen());
   }
   event->decRef();
   client->deleteObject();
   SimDataBlock::deleteAll();
   return 0;
}
