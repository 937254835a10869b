// Test helper: a server engine and a joined one on 127.0.0.1, each running
// "main.cs" in its own folder, "server" and "client", of the test's working
// directory. The joined engine starts once the server's output says "server
// ready" (its port is open then); both are waited for, and their output
// comes back from server.txt and client.txt beside the folders.
//
//    TempDirectory directory;
//    ... write server/main.cs and client/main.cs ...
//    ServerAndClientRun run;
//    ASSERT_NO_FATAL_FAILURE(runServerAndClient(directory.path, &run));
//    EXPECT_EQ(run.clientExit, 0) << run.client;
#pragma once
#include "testing/engineProcess.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

struct ServerAndClientRun
{
   int serverExit = -1;
   int clientExit = -1;
   std::string server;   // the server's output
   std::string client;   // the joined engine's output
};

/// Runs both engines (each given up to 60 seconds) from the directory, which
/// is the working directory again afterwards.
inline void runServerAndClient(const std::string &directory, ServerAndClientRun *run)
{
   ASSERT_EQ(chdir("server"), 0);
   EngineProcess serving({"main.cs"}, directory + "/server.txt");
   ASSERT_EQ(chdir("../client"), 0);
   for (int i = 0;
        i < 400 && TempDirectory::readFile(directory + "/server.txt").find("server ready") == std::string::npos; i++)
      usleep(25000);
   EngineProcess joining({"main.cs"}, directory + "/client.txt");
   run->clientExit = joining.waitForExit(60);
   run->serverExit = serving.waitForExit(60);
   ASSERT_EQ(chdir(directory.c_str()), 0);
   run->server = TempDirectory::readFile("server.txt");
   run->client = TempDirectory::readFile("client.txt");
}
