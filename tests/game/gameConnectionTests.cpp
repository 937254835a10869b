/*
 * Checks how a game connection joins, controls an object and supplies a view, from single calls up
 * to a client and server predicting together in one process. The fixture resets the console
 * variables and static settings that tests share, so each test starts from the same state. Request
 * tests write a packet by hand and feed it to a server connection, while pair tests join a client
 * to its own local server and then run frames of time, ticks and packets. In the pair tests
 * control flows one way: the server turns ghosting on and sets the control object, frames carry it
 * across, and only then does the client have a copy to look at. Script functions defined in the
 * tests record callbacks in global variables that the checks read back.
 */
#include "game/gameConnection.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/gameCamera.h"
#include "game/gameProcess.h"
#include "localFrames.h"
#include "game/gameTSCtrl.h"
#include "game/main/demoMover.h"
#include "game/shapeBase.h"
#include "gameScript.h"
#include "gameTestObjects.h"
#include "platform/platformTime.h"
#include "sim/netInterface.h"
#include "testing/netTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
   /// What a client's request carries, as the test changes it.
   struct Request
   {
      // The defaults make a request that passes when no server password is set, so a test row
      // needs to change just the field it is about.
      const char *game = GameConnection::GameString;
      // The request passes with both versions at 12. A current of 11 is refused as too old, and a
      // lowest of 13 as too new.
      U32 current = 12;
      U32 lowest = 12;
      const char *password = "";
      // The count written to the packet, which may be larger than the number of texts that follow
      // it.
      U32 argc = 0;
   };

   // Holds no data of its own. What it guards is global: the password variable, the chase queue
   // size and the server connection, which outlive a test unless they are put back.
   class GameConnectionTest : public SimTest
   {
   protected:
      // The base fixture goes first, since the console work after it needs the simulation in
      // place. The password and chase queue are cleared here as well as in TearDown, so a test
      // doesn't depend on how the one before it ended.
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         GameConnection::setChaseQueueSize(0);
         Con::setVariableString("Pref::Server::Password", "");
      }
      // Undoes the global settings while the simulation still exists; the base fixture's teardown
      // has to come last.
      void TearDown() override
      {
         Con::setVariableString("Pref::Server::Password", "");
         GameConnection::setChaseQueueSize(0);
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
      }

      /// Runs a request through a new server connection; the error, or ""
      /// when it passed.
      std::string readRequest(const Request &request)
      {
         // A new connection for every request, deleted before returning, so nothing one request
         // leaves behind can affect the next.
         GameConnection *server = makeConnection();
         U8 buffer[4096] = {};
         BitStream out(buffer, sizeof(buffer));
         // The qualified call writes the base class's part alone. The game's part is then written
         // field by field in the order the reader takes it, which lets a test send values a real
         // client would not.
         server->NetConnection::writeConnectRequest(out);
         out.writeText(request.game);
         out.write(request.current);
         out.write(request.lowest);
         out.writeText(request.password);
         out.write(request.argc);
         // Stops at 20 texts whatever the count says: 17 arguments are all written, but a count of
         // 0xFFFFFFFF would otherwise loop four billion times and fill the buffer.
         for (U32 i = 0; i < request.argc && i < 20; i++)
            out.writeText(("arg" + std::to_string(i)).c_str());
         BitStream in(buffer, sizeof(buffer));
         const char *error = nullptr;
         bool passed = server->readConnectRequest(in, &error);
         // A refusal that sets no error text becomes "(none)", so it can't be mistaken for the
         // empty string that means the request passed.
         std::string result = passed ? "" : (error ? error : "(none)");
         server->deleteObject();
         return result;
      }

      /// A client joined to its own local server.
      GameConnection *connectLocal(GameConnection **server)
      {
         // The caller gets the client to delete at the end of its test; the server side is reached
         // through the client and handed back by pointer.
         GameConnection *client = new GameConnection;
         EXPECT_TRUE(client->registerObject());
         Sim::getRootGroup()->addObject(client);
         const char *error = client->connectLocal();
         EXPECT_EQ(error, nullptr) << error;
         *server = static_cast<GameConnection *>(client->getRemoteConnection());
         return client;
      }

      // The limits bound the field of view an object accepts. Tests of the connection's own clamp
      // pass 1 and 179, so that the datablock doesn't cut the value first.
      static ShapeBaseData *makeShapeData(F32 minFov = 5, F32 maxFov = 120)
      {
         ShapeBaseData *db = new ShapeBaseData;
         db->cameraMinFov = minFov;
         db->cameraMaxFov = maxFov;
         db->assignId();
         db->registerObject();
         return db;
      }

      static DemoMover *makeMover(ShapeBaseData *db)
      {
         // The datablock is set before registration, so the mover already has it when it
         // registers.
         DemoMover *mover = new DemoMover;
         mover->setDataBlock(db);
         EXPECT_TRUE(mover->registerObject());
         Sim::getRootGroup()->addObject(mover);
         return mover;
      }

      /// Time, ticks and packets for both sides of a local pair.
      static void frames(int count, U32 ms = 4)
      {
         // At the default 4 ms, 8 frames make 32 ms, the length of one tick, and 100 frames make
         // 400 ms.
         runLocalFrames(count, ms);
      }
   };
}

//------------------------------------------------------------------------------
// The connect request

TEST_F(GameConnectionTest, ConnectRequestChecksInOrder)
{
   struct Case
   {
      const char *what;
      Request request;
      const char *serverPassword;
      const char *error;
   };
   Request base;
   // Works on a copy of base, so a change made for one row never shows in another.
   auto with = [&](auto change) {
      Request r = base;
      change(r);
      return r;
   };
   // An empty error means the request must pass. The last row has two faults at once, an old
   // version and a missing password, and fixes which is reported: the version is checked first.
   const Case cases[] = {
      {"plain", base, "", ""},
      {"game string in another case", with([](Request &r) { r.game = "crelix game engine demo"; }), "", "CHR_GAME"},
      {"version 11", with([](Request &r) { r.current = 11; }), "", "CHR_PROTOCOL_LESS"},
      {"lowest 13", with([](Request &r) { r.lowest = 13; }), "", "CHR_PROTOCOL_GREATER"},
      {"any password without one set", with([](Request &r) { r.password = "guess"; }), "", ""},
      {"empty password with one set", base, "sesame", "CHR_PASSWORD"},
      {"wrong password", with([](Request &r) { r.password = "Sesame"; }), "sesame", "CHR_PASSWORD"},
      {"right password", with([](Request &r) { r.password = "sesame"; }), "sesame", ""},
      {"16 arguments", with([](Request &r) { r.argc = 16; }), "", ""},
      {"17 arguments", with([](Request &r) { r.argc = 17; }), "", "CR_INVALID_ARGS"},
      {"a huge count", with([](Request &r) { r.argc = 0xFFFFFFFF; }), "", "CR_INVALID_ARGS"},
      {"version 11 before a bad password", with([](Request &r) { r.current = 11; }), "sesame", "CHR_PROTOCOL_LESS"},
   };
   for (const Case &c : cases)
   {
      // Set anew for every row, because a password left from the row before would refuse requests
      // meant to pass.
      Con::setVariableString("Pref::Server::Password", c.serverPassword);
      EXPECT_EQ(readRequest(c.request), c.error) << c.what;
   }
}

TEST_F(GameConnectionTest, ScriptJudgesTheRequestAndGetsTheArguments)
{
   // The request callback returns whatever $refusal holds: a non-empty text refuses the client and
   // becomes its error, an empty one lets it in. The connect callback takes sixteen arguments so
   // that the last one kept can be seen.
   Con::evaluateText("function GameConnection::onConnectRequest(%this, %address, %a0, %a1)"
                     "{ $requestArgs = %a0 @ \"/\" @ %a1; return $refusal; }"
                     "function GameConnection::onConnect(%this, %a0, %a1, %a2, %a3, %a4, %a5, %a6, %a7,"
                     "   %a8, %a9, %a10, %a11, %a12, %a13, %a14, %a15)"
                     "{ $connectArgs = %a0 @ \"/\" @ %a15; }");
   Con::setVariableString("refusal", "Server is full");
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   const char *two[] = {"Ann", "red"};
   client->setConnectArgs(2, two);
   // For a local join the script's refusal comes straight back as the return value, with no packet
   // to wait for.
   const char *error = client->connectLocal();
   ASSERT_NE(error, nullptr);
   EXPECT_STREQ(error, "Server is full");
   EXPECT_STREQ(Con::getVariableString("requestArgs"), "Ann/red");

   Con::setVariableString("refusal", "");
   client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   std::vector<std::string> texts;
   std::vector<const char *> args;
   for (int i = 0; i < 18; i++)
      texts.push_back("a" + std::to_string(i));
   // A second loop on purpose: while texts still grows it may move its strings, and pointers taken
   // from them earlier would dangle.
   for (const std::string &t : texts)
      args.push_back(t.c_str());
   // Eighteen are offered and sixteen kept: a0 to a15 arrive, a16 and a17 are dropped.
   client->setConnectArgs(18, args.data());
   EXPECT_EQ(client->getConnectArgc(), 16u);
   EXPECT_EQ(client->connectLocal(), nullptr);
   EXPECT_STREQ(Con::getVariableString("connectArgs"), "a0/a15");
   client->deleteObject();
}

TEST_F(GameConnectionTest, AScriptsRefusalTravelsToTheClientsScriptOverUdp)
{
   // One engine joining itself over UDP on 127.0.0.1 through an echo socket
   // (the engine drops datagrams from its own port): the server's script
   // refuses with its own text, which the client's script receives.
   Con::evaluateText("function GameConnection::onConnectRequest(%this, %address, %a0)"
                     "{ $requestFrom = %a0; return $refusal; }"
                     "function GameConnection::onConnectRequestRejected(%this, %reason) { $rejected = %reason; }");
   Con::setVariableString("rejected", "");
   Con::setVariableString("refusal", "Server is full");
   // Saved because the block below makes a network interface of its own that dies at the closing
   // brace. GNet is put back after that, so later tests don't work with a destroyed object.
   NetInterface *previous = GNet;
   {
      NetInterface net;
      // This one interface plays both sides, so it must accept connections as well as make them.
      net.setAllowConnections(true);
      ASSERT_TRUE(Net::init());
      ASSERT_TRUE(Net::openPort(freeLoopbackPort(SOCK_DGRAM)));
      U16 echoPort = 0;
      const int echo = relaySocket(&echoPort);
      InterfaceRoutingGame game;
      NetAddress address;
      Net::stringToAddress(("127.0.0.1:" + std::to_string(echoPort)).c_str(), &address);
      GameConnection *client = new GameConnection;
      ASSERT_TRUE(client->registerObject());
      Sim::getRootGroup()->addObject(client);
      const char *name = "Ann";
      client->setConnectArgs(1, &name);
      client->connect(address);
      // Ends as soon as the client's script has recorded a reason. The bound of 2000 passes turns
      // a lost answer into a failed check instead of a hang.
      for (int i = 0; i < 2000 && !Con::getVariableString("rejected")[0]; i++)
      {
         U8 datagram[1500];
         sockaddr_in from = {};
         socklen_t length = sizeof(from);
         ssize_t got;
         // Drains all that has arrived before the engine runs. The loop ends when nothing is
         // waiting, so it relies on the echo socket not blocking.
         while ((got = recvfrom(echo, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr *>(&from), &length)) > 0)
         {
            // Sent back to where it came from, so the engine receives its own datagram with the
            // echo port as the sender.
            sendto(echo, datagram, size_t(got), 0, reinterpret_cast<sockaddr *>(&from), length);
            // recvfrom overwrites length with the size of the address it stored, so it is reset to
            // the full size before the next call.
            length = sizeof(from);
         }
         // Real time has to pass for the sockets to deliver, while the engine's clocks move only
         // by the calls below.
         usleep(200);
         Platform::advanceTime(1);
         Sim::advanceTime(1);
         Net::process();
         game.processEvents();
      }
      EXPECT_STREQ(Con::getVariableString("requestFrom"), "Ann");
      EXPECT_STREQ(Con::getVariableString("rejected"), "Server is full");
      close(echo);
      Net::shutdown();
   }
   GNet = previous;
   Con::setVariableString("refusal", "");
}

TEST_F(GameConnectionTest, ThePasswordIsForgottenOnceTheRequestIsAnswered)
{
   Con::setVariableString("Pref::Server::Password", "sesame");
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   // Must come before connectLocal, which runs the whole request and answer in one call; by the
   // time it returns the password has been used and cleared.
   client->setJoinPassword("sesame");
   EXPECT_TRUE(client->hasJoinPassword());
   EXPECT_EQ(client->connectLocal(), nullptr);
   EXPECT_FALSE(client->hasJoinPassword());
   client->deleteObject();

   // The same server password, but this client is given none, which shows that the first client's
   // password is not kept anywhere a later one could use.
   client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   const char *error = client->connectLocal();
   ASSERT_NE(error, nullptr);
   EXPECT_STREQ(error, "CHR_PASSWORD");
   Con::setVariableString("Pref::Server::Password", "");
}

TEST_F(GameConnectionTest, TheAcceptMustNameVersionTwelve)
{
   GameConnection *client = makeConnection();
   // Only an exact match passes: unlike the request, which tells older from newer, the accept has
   // one error for both.
   for (U32 version : {11u, 12u, 13u})
   {
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      out.write(version);
      BitStream in(buffer, sizeof(buffer));
      const char *error = nullptr;
      bool accepted = client->readConnectAccept(in, &error);
      EXPECT_EQ(accepted, version == 12) << version;
      if (!accepted)
      {
         EXPECT_STREQ(error, "CHR_PROTOCOL");
      }
   }
   // A packet cut short before the version must be refused too. The stream is given a size of 0;
   // the array has one byte because C++ has no empty arrays.
   U8 empty[1] = {};
   BitStream cut(empty, 0);
   const char *error = nullptr;
   EXPECT_FALSE(client->readConnectAccept(cut, &error));
}

//------------------------------------------------------------------------------
// Control and camera objects, the view

TEST_F(GameConnectionTest, AControlObjectTakenOverLeavesItsOldConnection)
{
   ShapeBaseData *db = makeShapeData();
   DemoMover *mover = makeMover(db);
   GameConnection *first = makeConnection();
   GameConnection *second = makeConnection();
   // Script names the object by its id as text and gets "1" back when the object was taken.
   EXPECT_EQ(method(first, "setControlObject", {std::to_string(mover->getId()).c_str()}), "1");
   EXPECT_EQ(first->getControlObject(), mover);
   // An object has one controlling client. Setting it on the second connection must clear the
   // first one's pointer too, or both would think they drive it.
   second->setControlObject(mover);
   EXPECT_EQ(first->getControlObject(), nullptr);
   EXPECT_EQ(second->getControlObject(), mover);
   EXPECT_EQ(mover->getControllingClient(), second);

   // Script refuses objects that are not shape-based.
   GameBaseData *plainData = makeDataBlock();
   RecordingObject *plain = makeObject(plainData);
   EXPECT_EQ(method(second, "setControlObject", {std::to_string(plain->getId()).c_str()}), "0");
   EXPECT_EQ(method(second, "setCameraObject", {std::to_string(plain->getId()).c_str()}), "0");
   // A refused call leaves the earlier control object in place instead of clearing it.
   EXPECT_EQ(second->getControlObject(), mover);
}

TEST_F(GameConnectionTest, TheCameraObjectShowsOnlyOutOfFirstPerson)
{
   // A new connection starts in first person. The steps below go through the choice: the camera
   // object alone, the control object while in first person, the camera object outside it, and the
   // control object again once no camera is set.
   ShapeBaseData *db = makeShapeData();
   DemoMover *player = makeMover(db);
   DemoMover *camera = makeMover(db);
   GameConnection *connection = makeConnection();
   EXPECT_EQ(connection->getCameraObject(), nullptr);
   connection->setCameraObject(camera);
   EXPECT_EQ(connection->getCameraObject(), camera);   // no control object
   connection->setControlObject(player);
   EXPECT_EQ(connection->getCameraObject(), player);   // first person
   connection->setFirstPerson(false);
   EXPECT_EQ(connection->getCameraObject(), camera);
   EXPECT_EQ(method(connection, "clearCameraObject"), "");
   EXPECT_EQ(connection->getCameraObject(), player);
}

TEST_F(GameConnectionTest, FieldOfViewIsClampedAndMarkedForSending)
{
   // The value is limited to 1 to 179 and its fraction dropped: 200 gives 179, 0.5 and -5 give 1,
   // and 90.9 gives 90, not 91.
   EXPECT_EQ(GameConnection::fovToSend(200), 179u);
   EXPECT_EQ(GameConnection::fovToSend(0.5f), 1u);
   EXPECT_EQ(GameConnection::fovToSend(90.9f), 90u);
   EXPECT_EQ(GameConnection::fovToSend(-5), 1u);

   ShapeBaseData *db = makeShapeData(1, 179);
   DemoMover *player = makeMover(db);
   GameConnection *connection = makeConnection();
   F32 fov = 0;
   // Without a control object there is nothing to read or set, and both calls say so by returning
   // false.
   EXPECT_FALSE(connection->getControlCameraFov(&fov));
   EXPECT_FALSE(connection->setControlCameraFov(60));
   connection->setControlObject(player);
   // Out of range is not a failure: 200 is cut to 179 and the call still returns true.
   EXPECT_TRUE(connection->setControlCameraFov(200));
   EXPECT_TRUE(connection->getControlCameraFov(&fov));
   EXPECT_EQ(fov, 179.0f);
   EXPECT_TRUE(connection->isCameraFovDirty());
   EXPECT_TRUE(connection->setControlCameraFov(0.5f));
   EXPECT_TRUE(connection->getControlCameraFov(&fov));
   EXPECT_EQ(fov, 1.0f);
   EXPECT_EQ(method(connection, "getControlCameraFov"), "1");

   // The datablock's own limits hold after the connection's.
   ShapeBaseData *narrow = makeShapeData(30, 100);
   DemoMover *other = makeMover(narrow);
   connection->setControlObject(other);
   // 150 lies within the connection's 1 to 179 and passes it unchanged; the datablock's 30 to 100
   // then cuts it to 100.
   EXPECT_TRUE(connection->setControlCameraFov(150));
   EXPECT_TRUE(connection->getControlCameraFov(&fov));
   EXPECT_EQ(fov, 100.0f);
   // The validity check doesn't clamp: it answers for the value as given, so 150 is invalid here
   // although setting it succeeds.
   EXPECT_FALSE(connection->isValidControlCameraFov(150));
   EXPECT_TRUE(connection->isValidControlCameraFov(60));
}

TEST_F(GameConnectionTest, ALostPacketThatCarriedTheFieldOfViewSendsItAgain)
{
   GameConnection *connection = makeConnection();
   struct Case
   {
      S32 sentFov;
      bool dirty;
   };
   // A sentFov of -1 stands for a packet that carried none, so losing it marks nothing. 0 counts
   // as sent, which rules out a plain test for non-zero.
   for (Case c : {Case{-1, false}, Case{90, true}, Case{0, true}})
   {
      GameConnection::GamePacketNote *note =
         static_cast<GameConnection::GamePacketNote *>(connection->newPacketNote());
      note->sentFov = c.sentFov;
      // A new connection for each case, since a mark set by one case would still be there in the
      // next.
      GameConnection *fresh = makeConnection();
      fresh->onPacketLost(note);
      EXPECT_EQ(fresh->isCameraFovDirty(), c.dirty) << c.sentFov;
      // The note stays the test's to delete: onPacketLost reads it and must not free it.
      delete note;
   }
}

TEST_F(GameConnectionTest, ChaseRingSizes)
{
   GameConnection *connection = makeConnection();
   // The answer is "1" when a ring of a new size was made. Asking for the size already in use
   // answers "0", as do a negative size and 0.
   EXPECT_EQ(method(connection, "chaseCam", {"4"}), "1");
   EXPECT_EQ(method(connection, "chaseCam", {"4"}), "0");
   EXPECT_EQ(method(connection, "chaseCam", {"-3"}), "0");   // refused, the ring stays
   EXPECT_EQ(method(connection, "chaseCam", {"0"}), "0");
   EXPECT_EQ(method(connection, "chaseCam", {"2"}), "1");
}

TEST_F(GameConnectionTest, AHugeChaseRingIsRefused)
{
   GameConnection *connection = makeConnection();
   EXPECT_EQ(method(connection, "chaseCam", {"2"}), "1");
   EXPECT_EQ(method(connection, "chaseCam", {"2000000000"}), "0");
   // This works as a probe: 2 answers "0" only if the ring still has that size, so the huge
   // request didn't disturb it.
   EXPECT_EQ(method(connection, "chaseCam", {"2"}), "0");   // the ring stayed
}

TEST_F(GameConnectionTest, TheChaseCameraLagsBehindOutOfFirstPerson)
{
   ShapeBaseData *db = makeShapeData();
   DemoMover *player = makeMover(db);
   GameConnection *connection = makeConnection();
   connection->setControlObject(player);
   connection->setFirstPerson(false);
   ASSERT_TRUE(GameConnection::setChaseQueueSize(3));
   std::vector<F32> seen;
   // With a ring of 3 and the player at x = 1, 2, 3, 4, 5, frame 4 shows x = 2 and frame 5 shows x
   // = 3. Each query moves the ring on one step, so the view must be asked for exactly once a
   // frame.
   for (int frame = 1; frame <= 5; frame++)
   {
      player->setState(Point3F(F32(frame), 0, 0), 0);
      MatrixF view;
      ASSERT_TRUE(connection->getControlCameraTransform(0.016f, &view));
      seen.push_back(view.getPosition().x);
   }
   // The first frames show the first view; then the view is two frames late.
   EXPECT_EQ(seen, (std::vector<F32>{1, 1, 1, 2, 3}));

   // In first person the ring is passed by.
   connection->setFirstPerson(true);
   MatrixF view;
   ASSERT_TRUE(connection->getControlCameraTransform(0.016f, &view));
   // The player's present position, not a delayed one.
   EXPECT_EQ(view.getPosition().x, 5.0f);
}

TEST_F(GameConnectionTest, BlackOutFadesOverItsDuration)
{
   GameConnection *connection = makeConnection();
   // A duration of 0 takes effect at once, with no time passing.
   connection->setBlackOut(true, 0);
   EXPECT_EQ(connection->getBlackOut(), 1.0f);
   // Fades from 1 to 0 over 1000 ms of simulation time, so 500 ms in it stands at 0.5. Past the
   // end it stays at 0 however much time goes by.
   EXPECT_EQ(method(connection, "setBlackOut", {"0", "1000"}), "");
   EXPECT_EQ(connection->getBlackOut(), 1.0f);
   Sim::advanceTime(500);
   EXPECT_FLOAT_EQ(connection->getBlackOut(), 0.5f);
   Sim::advanceTime(500);
   EXPECT_EQ(connection->getBlackOut(), 0.0f);
   Sim::advanceTime(5000);
   EXPECT_EQ(connection->getBlackOut(), 0.0f);
   // The other direction: 50 of 200 ms gives 0.25.
   connection->setBlackOut(true, 200);
   Sim::advanceTime(50);
   EXPECT_FLOAT_EQ(connection->getBlackOut(), 0.25f);
}

TEST_F(GameConnectionTest, TheLagIconFollowsTheThreshold)
{
   // Every call adds its argument to one string, so the check at the end sees the number and order
   // of calls as well as their values.
   Con::evaluateText("function GameConnection::setLagIcon(%this, %on) { $lagCalls = $lagCalls @ %on @ \",\"; }");
   Con::setVariableString("lagCalls", "");
   Con::setVariableString("Pref::Net::LagThreshold", "100");
   GameConnection *connection = makeConnection();
   // On the stack and passed in twice, which works only as long as onPacketDelivered neither frees
   // nor keeps the note.
   GameConnection::GamePacketNote note;
   connection->onPacketDelivered(&note);
   connection->updateLagIcon();
   // One millisecond past the threshold of 100. The two updates that follow must call the script
   // once, since it hears of changes and not of the state at each update.
   Sim::advanceTime(101);
   connection->updateLagIcon();
   connection->updateLagIcon();
   // A delivery restarts the wait, so the next update turns the icon off.
   connection->onPacketDelivered(&note);
   connection->updateLagIcon();
   EXPECT_STREQ(Con::getVariableString("lagCalls"), "true,false,");
   // The preference is global and TearDown doesn't reset it.
   Con::setVariableString("Pref::Net::LagThreshold", "0");
}

TEST_F(GameConnectionTest, ServerConnectionWithoutOne)
{
   // Made before the call, so that it catches the error the call prints.
   PrintCapture capture;
   EXPECT_STREQ(Con::evaluateText("return GameConnection::getServerConnection();"), "-1");
   EXPECT_TRUE(capture.hasError("GameConnection::getServerConnection - no connection available."));
}

//------------------------------------------------------------------------------
// Prediction over a local pair

namespace
{
   // One tick of full forward drive. unquantize fills the move's float values from the integer
   // steps, so it must follow the change to py.
   Move forwardMove()
   {
      Move move = NullMove;
      move.py = 32;   // full forward
      move.unquantize();
      return move;
   }

   /// A mover that counts the full control states it reads.
   class CountingMover : public DemoMover
   {
      DeclareConsoleClass(CountingMover, DemoMover);

   public:
      static void declareFields() { Parent::declareFields(); }
      // Counts, then hands the stream on unread. The parent must still read its whole state, or
      // the rest of the packet would be read from the wrong bit.
      void readPacketData(GameConnection *connection, BitStream *stream) override
      {
         fullStates++;
         DemoMover::readPacketData(connection, stream);
      }
      // Kept by each object for itself; the tests read the client's copy, not the server's
      // original.
      int fullStates = 0;
   };

   // Makes the class known to the network, so the client's ghost is a CountingMover too and the
   // dynamic_cast in the test finds it.
   ImplementNetObjectClass(CountingMover);
}

TEST_F(GameConnectionTest, PredictionMatchesAndAMismatchSendsTheFullStateOnce)
{
   Con::evaluateText("function GameConnection::initialControlSet(%this) { $initialSets++; }");
   Con::setVariableString("initialSets", "0");
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   ASSERT_TRUE(server);
   ShapeBaseData *db = makeShapeData();
   DemoMover *mover = makeMover(db);
   server->activateGhosting();
   server->setControlObject(mover);
   // Goes null if the client is deleted while the frames run, so the check after them doesn't
   // touch a dead pointer.
   SimObjectRef<GameConnection> alive = client;
   PrintCapture capture;
   // 400 ms for the ghost and the control object to reach the client.
   frames(100);
   EXPECT_FALSE(capture.hasError("Invalid packet"));
   ASSERT_TRUE(alive);

   DemoMover *predicted = dynamic_cast<DemoMover *>(client->getControlObject());
   ASSERT_TRUE(predicted);
   EXPECT_TRUE(predicted->isGhost());
   EXPECT_EQ(Con::getVariableInt("initialSets"), 1);

   // Driven forward: the client runs each move at once; the server agrees.
   for (int i = 0; i < 40; i++)
   {
      // One move for each 32 ms of frames, which is one tick, so moves are made as fast as they
      // are run and no backlog builds up.
      client->pushMove(forwardMove());
      frames(8);
   }
   // Lets the last moves reach the server before the two positions are compared; until then the
   // client is rightly ahead.
   frames(100);
   EXPECT_GT(mover->getPosition().y, 3.0f);
   EXPECT_FLOAT_EQ(predicted->getPosition().y, mover->getPosition().y);
   EXPECT_EQ(Con::getVariableInt("initialSets"), 1);

   // A wrong prediction is put right with the full state; the moves not yet
   // acknowledged run again on it.
   predicted->setState(Point3F(50, 50, 0), 1);
   frames(100);
   EXPECT_FLOAT_EQ(predicted->getPosition().x, mover->getPosition().x);
   EXPECT_FLOAT_EQ(predicted->getPosition().y, mover->getPosition().y);
   // A correction changes the state of the control object, not which object it is, so the callback
   // for the first one must not come again.
   EXPECT_EQ(Con::getVariableInt("initialSets"), 1);
   client->deleteObject();
}

TEST_F(GameConnectionTest, FieldOfViewTravelsToTheServerAndBack)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   ShapeBaseData *db = makeShapeData(1, 179);
   DemoMover *mover = makeMover(db);
   server->activateGhosting();
   server->setControlObject(mover);
   frames(100);
   ASSERT_TRUE(client->getControlObject());

   // The fraction is lost on the way: 45.5 is sent as 45. Once the value has gone out, the
   // client's mark is cleared.
   EXPECT_TRUE(client->setControlCameraFov(45.5f));
   frames(20);
   EXPECT_EQ(mover->getCameraFov(), 45.0f);
   EXPECT_FALSE(client->isCameraFovDirty());

   // The same path from the server's side: 200 is cut to 179 before it travels, and it also
   // becomes the target of the game view's own field of view.
   server->setControlCameraFov(200);
   frames(20);
   F32 fov = 0;
   EXPECT_TRUE(client->getControlCameraFov(&fov));
   EXPECT_EQ(fov, 179.0f);
   EXPECT_EQ(gameCameraFov().targetFov, 179.0f);
   client->deleteObject();
}

TEST_F(GameConnectionTest, AControlGhostIndexNamingNoShapeIsAnInvalidPacket)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   SimObjectRef<GameConnection> held = client;
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   // The packet body is built by hand and must keep the reader's order and widths: 32 bits, three
   // single flags, then a 12-bit index.
   out.writeUInt(0, 32);   // acknowledgement
   out.writeBit(false);    // no flash
   out.writeBit(true);     // a control object...
   out.writeBit(true);     // ...in full
   // Ghosting was never activated in this test, so the client has no ghost at 7 or at any other
   // index.
   out.writeUInt(7, 12);   // a ghost index with no ghost
   BitStream in(buffer, sizeof(buffer));
   // Called directly, without the packet handling around it, so the error is left to be read and
   // the client is still there to be deleted.
   client->readPacketBody(in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   client->deleteObject();
}

TEST_F(GameConnectionTest, TheGameViewsCameraIsTheControlCameraOfTheServerConnection)
{
   CameraView camera;
   EXPECT_FALSE(gameCameraQuery(camera)) << "no connection to a server";

   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   ASSERT_TRUE(server);
   NetConnection::setServerConnection(client);
   EXPECT_FALSE(gameCameraQuery(camera)) << "no control object yet";

   ShapeBaseData *db = makeShapeData();
   DemoMover *mover = makeMover(db);
   // Set on the server's object before it is ghosted; the client's copy learns the position from
   // the network.
   mover->setState(Point3F(3, 4, 5), 0);
   server->activateGhosting();
   server->setControlObject(mover);
   frames(100);
   server->setControlCameraFov(60);
   frames(20);
   GameBase *predicted = client->getControlObject();
   ASSERT_TRUE(predicted);

   ASSERT_TRUE(gameCameraQuery(camera));
   EXPECT_EQ(camera.cameraObject, predicted);
   EXPECT_FLOAT_EQ(camera.nearPlane, 0.1f);
   EXPECT_FLOAT_EQ(camera.farPlane, 1000.0f) << "no sky";
   // The connection works in degrees and the camera view in radians: 60 degrees is about 1.0472.
   EXPECT_NEAR(camera.fov, 60 * 3.14159265f / 180, 1e-5f);
   EXPECT_FALSE(camera.ortho);
   const Point3F eye = camera.cameraMatrix.getPosition();
   EXPECT_FLOAT_EQ(eye.x, 3);
   EXPECT_FLOAT_EQ(eye.y, 4);
   // The camera sits at the object's eye, EyeHeight above its position.
   EXPECT_FLOAT_EQ(eye.z, 5 + DemoMover::EyeHeight);
   client->deleteObject();
}

TEST_F(GameConnectionTest, AWrongPredictionGetsTheFullStateAndTheMovesInFlightRunAgainOnIt)
{
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   ShapeBaseData *db = makeShapeData();
   CountingMover *mover = new CountingMover;
   mover->setDataBlock(db);
   ASSERT_TRUE(mover->registerObject());
   Sim::getRootGroup()->addObject(mover);
   server->activateGhosting();
   server->setControlObject(mover);
   frames(100);
   CountingMover *predicted = dynamic_cast<CountingMover *>(client->getControlObject());
   ASSERT_TRUE(predicted);
   // A baseline: the client needs at least one full state to begin with, so later checks compare
   // against this count and not against 0.
   const int arrived = predicted->fullStates;
   EXPECT_GE(arrived, 1);

   // Driven as the keys drive it, a move a tick; halfway the copy is put
   // wrong sideways. The correction is the server's state at the last move
   // it ran, older than the copy's; the client's next tick runs again every
   // move not yet acknowledged on it: after each tick the copy is one move
   // further forward, never back, and sideways where the server has it.
   // (The frames of runLocalFrames, with a look after each client tick.)
   MoveManager::mForwardAction = 1;
   frames(8);
   std::vector<F32> steps;
   F32 last = predicted->getPosition().y;
   while (steps.size() < 40)
   {
      // Server ticks, then client ticks, then packets. The look has to come right after the
      // client's tick, before packets can put an older state into the copy.
      Platform::advanceTime(4);
      Sim::advanceTime(4);
      serverProcessList.advanceServerTime(4);
      // Returns true when a tick ran. At 4 ms a pass that is one pass in eight, so 40 steps take
      // about 320 passes.
      if (clientProcessList.advanceClientTime(4))
      {
         steps.push_back(predicted->getPosition().y - last);
         last = predicted->getPosition().y;
         // Done after the step is recorded, and in x alone, so the forward steps being measured
         // stay comparable across the disturbance.
         if (steps.size() == 20)
            predicted->setState(predicted->getPosition().plus(Point3F(5, 0, 0)), predicted->getYaw());
      }
      NetConnection::processServerSide();
      NetConnection::processClientSide();
   }
   MoveManager::mForwardAction = 0;
   EXPECT_GT(predicted->fullStates, arrived);
   // A step is the speed times a tick of 0.032 s. A correction that didn't run the waiting moves
   // again would show up as a short or negative step.
   for (size_t i = 0; i < steps.size(); i++)
      EXPECT_NEAR(steps[i], DemoMover::Speed * 0.032f, 1e-4f) << "tick " << i;
   // The server never moved sideways, so a corrected copy has exactly 0 here, with nothing left of
   // the 5 that was added.
   EXPECT_EQ(predicted->getPosition().x, 0.0f);

   // Once the server has run every move the copy is right: packets carry
   // the position only.
   frames(100);
   // Taken after a pause, so corrections still on their way from the loop above aren't counted
   // against the quiet period that follows.
   const int settled = predicted->fullStates;
   frames(200);
   EXPECT_EQ(predicted->fullStates, settled);
   EXPECT_FLOAT_EQ(predicted->getPosition().y, mover->getPosition().y);

   // A copy put wrong gets the full state, and is right from then on.
   predicted->setState(predicted->getPosition().plus(Point3F(5, 0, 0)), predicted->getYaw());
   frames(100);
   const int corrected = predicted->fullStates;
   EXPECT_GE(corrected - settled, 1);
   EXPECT_LE(corrected - settled, 2) << "packets already on their way may carry a second one";
   EXPECT_FLOAT_EQ(predicted->getPosition().x, mover->getPosition().x);
   EXPECT_FLOAT_EQ(predicted->getPosition().y, mover->getPosition().y);
   // After the correction the count must stand still again; a copy that kept drifting would go on
   // asking for full states.
   frames(200);
   EXPECT_EQ(predicted->fullStates, corrected);
   client->deleteObject();
}

TEST_F(GameConnectionTest, TheClassListingNamesTheNetworkClassesWithTheirIds)
{
   GameConnection *connection = makeConnection();
   PrintCapture capture;
   method(connection, "listClassIDs");
   ASSERT_GE(capture.lines.size(), 3u);
   EXPECT_EQ(capture.lines[0].text, "--------------- Class ID Listing ----------------");
   EXPECT_EQ(capture.lines[1].text, " id    |   name");
   // The id belongs to the connection's class group, so it is looked up instead of written into
   // the test. A class without a network id would fail the check for 0 or more.
   const S32 moverId = DemoMover::getStaticClassRep()->getClassId(connection->getNetClassGroup());
   ASSERT_GE(moverId, 0);
   char expected[64];
   // The id is padded to seven digits: an id of 12 would be listed as "0000012| DemoMover".
   snprintf(expected, sizeof(expected), "%07d| DemoMover", moverId);
   EXPECT_TRUE(capture.has(expected)) << expected;
   // Classes that never travel are not listed.
   EXPECT_FALSE(capture.has("| SimGroup"));
   EXPECT_FALSE(capture.has("| GameTSCtrl"));
   connection->deleteObject();
}

TEST_F(GameConnectionTest, TheGamesServerRefusesPlayersPastItsLimit)
{
   // The demonstration game's own judgement of a request (game/net.cs, the
   // part from its player limit to its first callback after the judgement).
   const std::string script = gameScript("net.cs");
   // The part to run is cut out between two comments of the script, so rewording either of them
   // there breaks this test; the two checks below then say so.
   const size_t from = script.find("// The most players");
   const size_t to = script.find("// Server: every client gets");
   ASSERT_NE(from, std::string::npos);
   ASSERT_NE(to, std::string::npos);
   // Emptied before the script runs, because the script supplies its default of 32 only when
   // nothing is set.
   Con::setVariableString("Pref::Server::MaxPlayers", "");
   Con::evaluateText(script.substr(from, to - from).c_str());
   EXPECT_EQ(Con::getVariableInt("Pref::Server::MaxPlayers"), 32);

   Con::setVariableInt("Pref::Server::MaxPlayers", 3);
   ASSERT_NE(Sim::gClientGroup, nullptr);
   struct Case
   {
      int players;
      const char *error;
   };
   // The rows must go up in players, since the loop below adds to the group and never removes.
   // With a limit of 3, two players leave room and three don't.
   const Case cases[] = {{0, ""}, {2, ""}, {3, "The server is full (3 players)."}, {4, "The server is full (3 players)."}};
   for (const Case &c : cases)
   {
      while (S32(Sim::gClientGroup->size()) < c.players)
         Sim::gClientGroup->addObject(registered<SimObject>());
      EXPECT_EQ(readRequest(Request()), c.error) << c.players;
   }
   Con::setVariableString("Pref::Server::MaxPlayers", "");
   // Functions defined in script outlast the test, so the game's judgement is replaced by one that
   // lets everybody in.
   Con::evaluateText("function GameConnection::onConnectRequest(%this, %address) { return \"\"; }");
}

TEST_F(GameConnectionTest, TheServersGhostRecordsAreMadeOnlyWhenGhostingStarts)
{
   // A connection that never gets past its handshake holds no ghost records
   // (4,096 of them, some 350 KB); the client's ghost slots are its own.
   GameConnection *server = nullptr;
   GameConnection *client = connectLocal(&server);
   ASSERT_NE(server, nullptr);
   // Being able to ghost and holding the records are separate things: the server side may send
   // ghosts from the start but has no records until activateGhosting.
   EXPECT_TRUE(server->doesGhostFrom());
   EXPECT_FALSE(server->hasGhostRecords());
   EXPECT_TRUE(client->doesGhostTo());
   EXPECT_FALSE(client->doesGhostFrom());
   // A client's "loaded" message before ghosting started is ignored.
   server->handleConnectionMessage(NetConnection::GhostAlwaysListLoaded, 0, 0);
   EXPECT_FALSE(server->isGhosting());
   EXPECT_FALSE(server->hasGhostRecords());

   server->activateGhosting();
   EXPECT_TRUE(server->hasGhostRecords());
   EXPECT_TRUE(server->isScoping());
   client->deleteObject();
}
