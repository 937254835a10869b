// The datablock transfer and the file download: milliseconds for 1,000
// datablocks to reach a local client and be preloaded (forced packets both
// ways, as fast as the connection's window allows), and seconds for a 1 MB
// file to download from a server process to a client process over UDP on
// 127.0.0.1, in the connections' own (simulated) time at the default and at
// the highest send rates, beside the wall-clock time the run took.
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "sim/netInterface.h"
#include "testing/frameLockstep.h"
#include "testing/loopback.h"
#include "testing/netTestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
   // A multiple of neither the window nor a packet: the count only sets the size of the job, and
   // each datablock is one AudioDescription with its default values.
   const int DataBlocks = 1000;
   const U32 FileBytes = 1 << 20;

   double seconds(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Returns wall-clock milliseconds from the first transmit to the client's callback, or -1 when
   // the local connection fails. Setting up the datablocks and the connection is not timed.
   double dataBlockMilliseconds(int *packets)
   {
      for (int i = 0; i < DataBlocks; i++)
      {
         AudioDescription *description = new AudioDescription;
         description->assignId();
         description->registerObject();
      }
      // The script callback is how the loop below learns that the client has finished; the flag is
      // cleared first so that the loop cannot end on an old value.
      Con::evaluateText("$benchDone = 0; function GameConnection::onDataBlocksDone(%c, %s) { $benchDone = 1; }");
      GameConnection *client = new GameConnection;
      client->registerObject();
      Sim::getRootGroup()->addObject(client);
      if (client->connectLocal())
         return -1;
      GameConnection *server = static_cast<GameConnection *>(client->getRemoteConnection());
      auto start = std::chrono::steady_clock::now();
      server->transmitDataBlocks(1);
      *packets = 0;
      // The cap ends a transfer that never completes: 1,000,000 attempts are 500,000 rounds, at
      // two a round. The count is of calls to trySendPacket, one for each end.
      while (!Con::getVariableBool("$benchDone") && *packets < 1000000)
      {
         server->trySendPacket(true);
         client->trySendPacket(true);
         *packets += 2;
      }
      const double ms = seconds(start) * 1000.0;
      client->deleteObject();
      SimDataBlock::deleteAll();
      return ms;
   }

   /// A connection that notes when its download pass ended.
   class BenchDownload : public NetConnection
   {
      DeclareConsoleClass(BenchDownload, NetConnection);

   public:
      static void declareFields() {}
      bool canRemoteCreate() override { return true; }
      // Called at the end of a pass, whether or not a file arrived, so downloadSeconds also checks
      // the count of downloaded files.
      void fileDownloadSegmentComplete() override { done = true; }
      bool done = false;
   };

   const int ClientSide = 0, ServerSide = 1;

   // One frame is 16 ms of simulated time, however long it takes on the wall clock. Both processes
   // run this same function, each stepping its own side of the lockstep last, once its packets and
   // events are handled.
   void frame(InterfaceRoutingGame &game, FrameLockstep &lockstep, int side)
   {
      Platform::advanceTime(16);
      Sim::advanceTime(16);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      Net::process();
      game.processEvents();
      lockstep.step(side);
   }

   /// Simulated and wall seconds for the download; -1 when it did not end.
   void downloadSeconds(const char *directory, const char *name, double *simulated, double *wall)
   {
      *simulated = *wall = -1;
      // The network goes down before the fork, so that each process then sets up its own and opens
      // its own port.
      Net::shutdown();
      // Chosen before the fork because each side needs both numbers: its own to open and the
      // other's to connect to.
      const U16 serverPort = freeLoopbackPort(SOCK_DGRAM), clientPort = freeLoopbackPort(SOCK_DGRAM);
      // The parent writes one byte to this pipe to tell the child that the run is over.
      int done[2];
      if (pipe(done) != 0)
         return;
      // Made before the fork so that both processes hold it.
      FrameLockstep lockstep;
      pid_t child = fork();
      if (child == 0)
      {
         close(done[1]);
         // The server works in its own directory, where the requested name exists. The client
         // stays one level up, where "pack/..." is not found, and so has to download it.
         int ok = chdir((std::string(directory) + "/server").c_str());
         Net::init();
         Net::openPort(serverPort);
         InterfaceRoutingGame game;
         BenchDownload *host = new BenchDownload;
         joinOneEnd(host, false, 5, clientPort);
         // Without O_NONBLOCK the read in the loop condition would stop the server in its first
         // frame. An empty pipe now gives -1 at once and the frames go on.
         fcntl(done[0], F_SETFL, O_NONBLOCK);
         char byte;
         for (long i = 0; i < 5000000 && read(done[0], &byte, 1) != 1; i++)
            frame(game, lockstep, ServerSide);
         lockstep.finish(ServerSide);
         // _exit skips the exit handlers and does not flush the stdio buffers copied at the fork,
         // so text the parent had already printed cannot appear twice.
         _exit(ok);
      }
      close(done[0]);
      Net::init();
      Net::openPort(clientPort);
      InterfaceRoutingGame game;
      BenchDownload *client = new BenchDownload;
      joinOneEnd(client, true, 5, serverPort);
      // The lookup has to fail while the log is on: that puts the name on the missing list, which
      // takeMissingFiles hands to the connection before the first request is sent.
      ResourceManager->enableMissingFileLog(true);
      ResourceManager->find(name);
      client->takeMissingFiles();
      ResourceManager->enableMissingFileLog(false);
      const U32 startTime = Platform::getVirtualMilliseconds();
      auto start = std::chrono::steady_clock::now();
      client->sendNextFileDownloadRequest();
      // At 16 ms a frame the limit is 80,000 simulated seconds. A full-packet download at the
      // default rates needs about 524 s, or some 32,800 frames.
      for (long i = 0; i < 5000000 && !client->done; i++)
         frame(game, lockstep, ClientSide);
      if (client->done && client->getDownloadedFileCount() == 1)
      {
         *simulated = (Platform::getVirtualMilliseconds() - startTime) / 1000.0;
         *wall = seconds(start);
      }
      // The byte must go out before waitpid, which blocks until the child has left its loop.
      if (write(done[1], "x", 1) != 1)
         *wall = -1;
      lockstep.finish(ClientSide);
      close(done[1]);
      waitpid(child, nullptr, 0);
      client->deleteObject();
      Net::shutdown();
   }
}

ImplementConsoleClass(BenchDownload);

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   NetConnection::initVariables();
   GameConnection::consoleInit();
   ResourceManager::createGlobal();

   int packets = 0;
   const double ms = dataBlockMilliseconds(&packets);
   printf("Datablock transfer to a local client (forced packets both ways)\n");
   printf("  %d datablocks sent and preloaded: %.1f ms (%d packets)\n", DataBlocks, ms, packets);

   // mkdtemp fills in the X characters in place and returns this same array, so directory is valid
   // only as long as pattern is.
   char pattern[] = "/tmp/crelix-bench-XXXXXX";
   const char *directory = mkdtemp(pattern);
   if (!directory || chdir(directory) != 0)
      return 1;
   mkdir("server", 0755);
   mkdir("server/pack", 0755);
   // One file for each run: the client keeps what it fetched.
   for (const char *name : {"server/pack/default.bin", "server/pack/highest.bin"})
   {
      FILE *file = fopen(name, "wb");
      // The top byte of a 32-bit product that wraps: i = 0, 1, 2 give 0, 158, 60. The contents are
      // the same in every run and in both files.
      for (U32 i = 0; i < FileBytes; i++)
         fputc(int((i * 2654435761u) >> 24), file);
      fclose(file);
   }
   printf("File download of 1 MB over UDP on 127.0.0.1 between two processes\n");
   const struct
   {
      const char *name;
      const char *file;
      int rate;
      int size;
   } settings[] = {{"default rates (10 packets a second, 200 bytes)", "pack/default.bin", 10, 200},
                   {"highest rates (32 packets a second, 450 bytes)", "pack/highest.bin", 32, 450}};
   for (const auto &setting : settings)
   {
      // Set before downloadSeconds forks, so the child inherits the same rates as the parent.
      Con::setVariableString("pref::Net::PacketRateToClient", std::to_string(setting.rate).c_str());
      Con::setVariableString("pref::Net::PacketSize", std::to_string(setting.size).c_str());
      double simulated, wall;
      downloadSeconds(directory, setting.file, &simulated, &wall);
      printf("  %s: %.1f s of connection time (%.1f s wall clock)\n", setting.name, simulated, wall);
   }
   // The process leaves the directory before removing it; if that fails, nothing is deleted.
   if (chdir("/tmp") == 0)
      std::system((std::string("rm -rf '") + directory + "'").c_str());
   // Shut down in the reverse of the order in which main set them up.
   ResourceManager::destroyGlobal();
   Sim::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
