// Journal playback over arbitrary bytes: every record is checked before it is
// dispatched, and a damaged journal ends playback.
#include "console/console.h"
#include "fuzzConsole.h"
#include "platform/gameInterface.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
   class CountingGame : public GameInterface
   {
   public:
      // Touch the last byte each record claims to hold.
      void processConsoleEvent(const ConsoleEvent *event) override { last += event->data[event->size - 5]; }
      void processPacketReceiveEvent(const PacketReceiveEvent *event) override
      {
         if (event->dataSize())
            last += event->data[event->dataSize() - 1];
      }
      U8 last = 0;
   };

   void quiet(S32, const char *)
   {
   }

   std::string journalPath()
   {
      return "/tmp/crelix-fuzz-journal-" + std::to_string(getpid()) + ".jnl";
   }

   void removeJournal()
   {
      unlink(journalPath().c_str());
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool started = false;
   static std::string path = journalPath();
   if (!started)
   {
      started = true;
      std::atexit(removeJournal);
      FuzzConsole::start(FuzzConsole::ConsoleOnly);
      Con::addConsumer(quiet);
   }
   FILE *file = std::fopen(path.c_str(), "wb");
   if (!file)
      return 0;
   if (size)
      std::fwrite(data, 1, size, file);
   std::fclose(file);

   CountingGame game;
   GameInterface::startJournalPlayback(path.c_str(), false);
   U32 result;
   if (size % 3 == 0)
      GameInterface::journalRead(&result);
   while (GameInterface::getJournalMode() == Journal::Playing)
      game.journalProcess();
   return 0;
}
