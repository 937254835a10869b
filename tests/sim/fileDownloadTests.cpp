#include "sim/fileDownloadEvents.h"
#include "console/simTestFixture.h"
#include "core/resManager.h"
#include "platform/platformMemory.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "sim/netInterface.h"
#include "testing/frameLockstep.h"
#include "testing/netTestSupport.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
   /// A connection that counts finished download passes and can open a
   /// request for any names, as a hostile client would.
   class DownloadConnection : public NetConnection
   {
      DeclareConsoleClass(DownloadConnection, NetConnection);

   public:
      static void declareFields() { Parent::declareFields(); }
      bool canRemoteCreate() override { return true; }
      void fileDownloadSegmentComplete() override
      {
         segments++;
         filesAtSegment = getDownloadedFileCount();
      }

      /// Asks for names through the normal path (the client's own rules).
      void fetch(const std::vector<std::string> &names)
      {
         ResourceManager->enableMissingFileLog(true);
         for (const std::string &name : names)
            ResourceManager->find(name.c_str());
         takeMissingFiles();
         ResourceManager->enableMissingFileLog(false);
         resetDownloadedFileCount();
         sendNextFileDownloadRequest();
      }

      /// Opens a request for the names as they stand, past the client's rules.
      void rawRequest(const std::vector<std::string> &names)
      {
         std::vector<const char *> texts;
         for (const std::string &name : names)
         {
            mMissingFiles.pushBack(strDuplicate(name.c_str()));
            texts.push_back(mMissingFiles.last());
         }
         mDownloadRequestOpen = true;
         resetDownloadedFileCount();
         queueEvent(new FileDownloadRequestEvent(U32(texts.size()), texts.data()));
      }

      /// A request open for one name, as after sendNextFileDownloadRequest.
      void openRequestFor(const char *name)
      {
         mMissingFiles.pushBack(strDuplicate(name));
         mDownloadRequestOpen = true;
      }

      int segments = 0;
      U32 filesAtSegment = 0;
   };

   ImplementConsoleClass(DownloadConnection);

   const int ClientSide = 0, ServerSide = 1;

   void frame(InterfaceRoutingGame &game, FrameLockstep &lockstep, int side)
   {
      Platform::advanceTime(2);
      Sim::advanceTime(2);
      NetConnection::processServerSide();
      NetConnection::processClientSide();
      Net::process();
      game.processEvents();
      usleep(200);
      lockstep.step(side);
   }

   std::string bytes(size_t count, unsigned seed)
   {
      std::string text(count, '\0');
      for (size_t i = 0; i < count; i++)
         text[i] = char((i * 131 + seed * 7 + (i >> 3)) & 0xFF);
      return text;
   }

   class FileDownloadTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         ResourceManager::createGlobal();
         Con::setVariableBool("$NetConnection::neverDownloadFiles", false);
         Con::setVariableBool("$NetConnection::neverUploadFiles", false);
         Con::evaluateText("$chunks = \"\"; function onFileChunkReceived(%name, %got, %total) "
                           "{ $chunks = $chunks @ %name @ \":\" @ %got @ \"/\" @ %total @ \" \"; }");
      }
      void TearDown() override
      {
         SimTest::TearDown();
         ResourceManager::destroyGlobal();
      }

      /// A connection in the root group (which frees it), to a server or not.
      DownloadConnection *makeConnection(bool toServer)
      {
         DownloadConnection *connection = registered<DownloadConnection>();
         Sim::getRootGroup()->addObject(connection);
         if (toServer)
            connection->setIsConnectionToServer();
         return connection;
      }

      TempDirectory directory;
   };

   /// The server process: serves files from "server" until the client
   /// writes to the pipe.
   [[noreturn]] void serveFiles(U16 port, U16 clientPort, int donePipe, FrameLockstep &lockstep)
   {
      int ok = chdir("server");
      Net::init();
      Net::openPort(port);
      InterfaceRoutingGame game;
      DownloadConnection *host = new DownloadConnection;
      joinOneEnd(host, false, 11, clientPort);
      fcntl(donePipe, F_SETFL, O_NONBLOCK);
      char byte;
      for (int i = 0; i < 40000 && read(donePipe, &byte, 1) != 1; i++)
         frame(game, lockstep, ServerSide);
      lockstep.finish(ServerSide);
      _exit(ok == 0 ? 0 : 1);
   }
}

TEST_F(FileDownloadTest, TwoProcessesFetchWhatIsMissingAndRefuseWhatIsNotTheirs)
{
   // What the server has; the client's directory holds none of it. The
   // files a hostile request names exist where it points.
   TempDirectory::writeFile("secret.txt", "not for clients");
   mkdir("server", 0755);
   mkdir("server/pack", 0755);
   const std::string large = bytes(5000, 1), third = bytes(77, 2);
   TempDirectory::writeFile("server/pack/a130.bin", bytes(130, 3));
   TempDirectory::writeFile("server/pack/large.bin", large);
   TempDirectory::writeFile("server/pack/third.png", third);
   TempDirectory::writeFile("server/pack/empty.bin", "");
   TempDirectory::writeFile("server/main.cs", "echo(1);");
   TempDirectory::writeFile("server/pack/prefs.cs", "$pref::secret = 1;");
   TempDirectory::writeFile("server/pack/client.cs.dso", "compiled");

   Net::shutdown();
   const U16 serverPort = freeLoopbackPort(SOCK_DGRAM), clientPort = freeLoopbackPort(SOCK_DGRAM);
   int done[2];
   ASSERT_EQ(pipe(done), 0);
   FrameLockstep lockstep;
   pid_t child = fork();
   if (child == 0)
   {
      close(done[1]);
      serveFiles(serverPort, clientPort, done[0], lockstep);
   }
   close(done[0]);
   ASSERT_TRUE(Net::init());
   ASSERT_TRUE(Net::openPort(clientPort));
   InterfaceRoutingGame game;
   DownloadConnection *client = new DownloadConnection;
   joinOneEnd(client, true, 11, serverPort);

   auto runUntil = [&](int segments) {
      for (int i = 0; i < 8000 && client->segments < segments; i++)
         frame(game, lockstep, ClientSide);
      return client->segments >= segments;
   };

   // 130 bytes: chunks of 63, 63 and 4, progress after the first two.
   client->fetch({"pack/a130.bin"});
   ASSERT_TRUE(runUntil(1));
   EXPECT_EQ(Con::getVariableString("$chunks"), std::string("pack/a130.bin:63/130 pack/a130.bin:126/130 "));
   EXPECT_EQ(TempDirectory::readFile("pack/a130.bin"), bytes(130, 3));
   EXPECT_EQ(client->filesAtSegment, 1u);

   // Two names the server lacks, then one it has; a larger file lands
   // byte-identical; an empty file is saved at once.
   client->fetch({"pack/no1.bin", "pack/no2.bin", "pack/third.png", "pack/large.bin", "pack/empty.bin"});
   ASSERT_TRUE(runUntil(2));
   EXPECT_EQ(client->filesAtSegment, 3u);
   EXPECT_EQ(TempDirectory::readFile("pack/third.png"), third);
   EXPECT_EQ(TempDirectory::readFile("pack/large.bin"), large);
   struct stat info;
   ASSERT_EQ(stat("pack/empty.bin", &info), 0);
   EXPECT_EQ(info.st_size, 0);
   EXPECT_NE(stat("pack/no1.bin", &info), 0);
   EXPECT_TRUE(client->getMissingFiles().empty());

   // A hostile client: every name outside the server's files, or a script,
   // gets an empty chunk and the request ends with nothing sent.
   client->rawRequest({"../secret.txt", "/etc/hostname", "main.cs", "pack/prefs.cs", "pack/client.cs.dso"});
   ASSERT_TRUE(runUntil(3));
   EXPECT_EQ(client->filesAtSegment, 0u);
   EXPECT_NE(stat("etc", &info), 0);
   EXPECT_NE(stat("main.cs", &info), 0);
   EXPECT_NE(stat("pack/prefs.cs", &info), 0);
   EXPECT_NE(stat("pack/client.cs.dso", &info), 0);
   EXPECT_TRUE(client->getMissingFiles().empty());
   EXPECT_FALSE(client->isDownloadRequestOpen());

   // A client that never downloads asks for nothing and resumes at once.
   Con::setVariableBool("$NetConnection::neverDownloadFiles", true);
   const int before = client->segments;
   client->fetch({"pack/a130-again.bin"});
   EXPECT_EQ(client->segments, before + 1);
   EXPECT_FALSE(client->isDownloadRequestOpen());

   ASSERT_EQ(write(done[1], "x", 1), 1);
   lockstep.finish(ClientSide);
   close(done[1]);
   int status = 0;
   waitpid(child, &status, 0);
   EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
   client->deleteObject();
   Net::shutdown();
}

TEST_F(FileDownloadTest, TheClientFetchesOnlyNamesItMayWrite)
{
   // Names a server's datablock might give; none is requested, each with
   // an error, and nothing is written.
   TempDirectory::writeFile("here.png", "x");
   mkdir("pack", 0755);
   TempDirectory::writeFile("pack/held.png", "x");
   PrintCapture capture;
   DownloadConnection *client = makeConnection(true);
   client->fetch({"../x.png", "/tmp/absolute.png", "main.cs", "a/b.gui", "pack/a.cs.dso", "pack/b.edso", "x.png",
                  "pack\\..\\..\\x.png", "pack/held.png"});
   EXPECT_TRUE(client->getMissingFiles().empty());
   EXPECT_EQ(client->segments, 1);
   EXPECT_GE(capture.errorCount(), 7u);
   EXPECT_FALSE(capture.has("Sending request"));

   struct Case
   {
      const char *name;
      bool fetch;
      bool send;
   };
   const Case cases[] = {
      {"pack/tex.png", true, true},  {"../tex.png", false, false}, {"/abs/tex.png", false, false},
      {"tex.png", false, false},     {"pack/x.cs", false, false},  {"pack/x.CS.DSO", false, false},
      {"pack/m.mis", false, false},  {"pack/log.log", true, false}, {"c:/x/y.png", false, false},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(FileDownload::mayFetch(c.name), c.fetch) << c.name;
      EXPECT_EQ(FileDownload::maySend(c.name), c.send) << c.name;
   }
}

TEST_F(FileDownloadTest, ChunksAndSizesTheClientDidNotAskForArePacketErrors)
{
   DownloadConnection *client = makeConnection(true);
   const U8 data[63] = {1, 2, 3};

   // Nothing asked for: a chunk, a size.
   NetConnection::clearPacketError();
   client->chunkReceived(data, 10);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid file chunk from server.");
   EXPECT_FALSE(client->handleDownloadMessage(NetConnection::DownloadFileSize, 10));

   // A size beyond the limit; then a chunk past the announced size.
   client->openRequestFor("pack/a.bin");
   EXPECT_FALSE(client->handleDownloadMessage(NetConnection::DownloadFileSize, (64u << 20) + 1));
   EXPECT_TRUE(client->handleDownloadMessage(NetConnection::DownloadFileSize, 10));
   NetConnection::clearPacketError();
   client->chunkReceived(data, 11);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid file chunk from server.");
   // A second size while the first file is still arriving.
   EXPECT_FALSE(client->handleDownloadMessage(NetConnection::DownloadFileSize, 10));
}

TEST_F(FileDownloadTest, AFileThatCannotBeWrittenIsAPacketError)
{
   DownloadConnection *client = makeConnection(true);
   client->openRequestFor("pack/dir.png");
   // A directory stands where the file would go.
   mkdir("pack", 0755);
   mkdir("pack/dir.png", 0755);
   const U8 data[4] = {1, 2, 3, 4};
   NetConnection::clearPacketError();
   EXPECT_TRUE(client->handleDownloadMessage(NetConnection::DownloadFileSize, 4));
   client->chunkReceived(data, 4);
   EXPECT_STREQ(NetConnection::getPacketError(), "Couldn't open file downloaded by server.");
}

TEST_F(FileDownloadTest, ARequestWhileAFileIsStillBeingSentIsAPacketError)
{
   mkdir("pack", 0755);
   TempDirectory::writeFile("pack/big.bin", bytes(10000, 4));
   DownloadConnection *host = makeConnection(false);
   const char *names[] = {"pack/big.bin"};
   NetConnection::clearPacketError();
   host->fileDownloadRequested(1, names);
   EXPECT_TRUE(host->isSendingFile());
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   host->fileDownloadRequested(1, names);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
}

TEST_F(FileDownloadTest, AServerAskingItsClientForFilesIsAPacketError)
{
   mkdir("pack", 0755);
   TempDirectory::writeFile("pack/secret.bin", bytes(100, 5));
   DownloadConnection *client = makeConnection(true);
   const char *names[] = {"pack/secret.bin"};
   NetConnection::clearPacketError();
   client->fileDownloadRequested(1, names);
   EXPECT_FALSE(client->isSendingFile());
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
}
