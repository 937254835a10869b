/*
 * Checks remote script commands and the string packing beneath them, with both ends of a local
 * connection living in one process. The fixture joins a client and its host end, and run() steps
 * simulated time while servicing both sides so that queued events cross. Command tests define
 * serverCmd and clientCmd functions in script, send, run, and read back the globals those
 * functions set. The packing tests skip the exchange where they can: one end writes into a buffer
 * and the other end reads it. Both ends share a single NetStringTable, so a string has the same id
 * on either side.
 */
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "platform/platformTime.h"
#include "sim/connectionStringTable.h"
#include "sim/netConnection.h"
#include "sim/netStringTable.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
   // Concrete connection for these tests. It allows remote creation, and the fixture fetches its
   // other end from getRemoteConnection once connectLocal has succeeded.
   class CommandConnection : public NetConnection
   {
      DeclareConsoleClass(CommandConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
   };

   class RemoteCommandTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         NetConnection::initVariables();
         // Any table left over is dropped before a new one is made, so string ids and reference
         // counts start fresh in each test.
         NetStringTable::destroy();
         NetStringTable::create();
         client = new CommandConnection;
         ASSERT_TRUE(client->registerObject());
         Sim::getRootGroup()->addObject(client);
         // connectLocal returns null on success; the host end is fetched only after that check.
         ASSERT_EQ(client->connectLocal(), nullptr);
         host = client->getRemoteConnection();
         Sim::getRootGroup()->addObject(host);
         client->setTranslatesStrings(true);
         host->setTranslatesStrings(true);
         NetConnection::setServerConnection(client);
      }
      void TearDown() override
      {
         // The global is cleared before the simulation, which owns the connections, shuts down.
         // The string table goes last because each connection's own table holds references into
         // it.
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
         NetStringTable::destroy();
      }
      // Steps one millisecond at a time and services server then client at each step, so run(400)
      // gives both sides 400 chances to send, deliver and acknowledge.
      void run(U32 milliseconds)
      {
         for (U32 t = 0; t < milliseconds; t++)
         {
            Platform::advanceTime(1);
            Sim::advanceTime(1);
            NetConnection::processServerSide();
            NetConnection::processClientSide();
         }
      }
      NetConnection *client = nullptr;
      NetConnection *host = nullptr;
   };
}

ImplementConsoleClass(CommandConnection);

TEST_F(RemoteCommandTest, ACommandToTheServerRunsServerCmdWithTheClientId)
{
   call({"eval", "function serverCmdFoo(%client, %a, %b) { $got = %client @ \":\" @ %a @ \":\" @ %b; }"
                 "function clientCmdBar(%a) { $back = %a; }"});
   std::string foo = call({"addTaggedString", "Foo"});
   call({"commandToServer", foo.c_str(), "1", "-300"});
   std::string bar = call({"addTaggedString", "Bar"});
   std::string hello = call({"addTaggedString", "hello %1"});
   call({"commandToClient", std::to_string(host->getId()).c_str(), bar.c_str(), hello.c_str(), "world"});
   run(400);
   // The %client argument is the id of the host end, the server's view of the sender, not the id
   // of the client object.
   EXPECT_EQ(call({"eval", "return $got;"}), std::to_string(host->getId()) + ":1:-300");
   // A tagged argument arrives expanded with the arguments after it.
   EXPECT_EQ(call({"eval", "return $back;"}).substr(call({"eval", "return $back;"}).find(' ') + 1), "hello world");
}

TEST_F(RemoteCommandTest, ScriptCallsSendAllNineteenArgumentsAndRefuseMore)
{
   // Each side joins what it received; the script calls go through the
   // interpreter, which passes commandToClient its full 22.
   std::string nineteen, parameters;
   for (int i = 1; i <= 19; i++)
   {
      // Both lists start with ", " so they can follow an earlier argument; clientCmdWide has no
      // %client before its parameters, hence substr(2) below.
      nineteen += ", " + std::to_string(i * 10);
      parameters += ", %a" + std::to_string(i);
   }
   std::string joined = "%a1";
   for (int i = 2; i <= 19; i++)
      joined += " SPC %a" + std::to_string(i);
   call({"eval", ("function clientCmdWide(" + parameters.substr(2) + ") { $clientGot = " + joined + "; }"
                  "function serverCmdWide(%client" + parameters + ") { $serverGot = " + joined + "; }")
                    .c_str()});
   // The local hides the fixture's member of the same name, even inside its own initializer, so
   // this-> is required.
   const std::string host = std::to_string(this->host->getId());
   call({"eval", ("commandToServer('Wide'" + nineteen + ");").c_str()});
   // The 22 arguments are the command's own name, the client, the tagged function name and the
   // nineteen values.
   call({"eval", ("commandToClient(" + host + ", 'Wide'" + nineteen + ");").c_str()});
   run(400);
   std::string expected;
   for (int i = 1; i <= 19; i++)
      expected += (i > 1 ? " " : "") + std::to_string(i * 10);
   EXPECT_EQ(call({"eval", "return $serverGot;"}), expected);
   EXPECT_EQ(call({"eval", "return $clientGot;"}), expected);

   // One more is past each command's range: usage, and nothing sent.
   call({"eval", "$serverGot = \"\"; $clientGot = \"\";"});
   PrintCapture capture;
   call({"eval", ("commandToServer('Wide'" + nineteen + ", 200);").c_str()});
   call({"eval", ("commandToClient(" + host + ", 'Wide'" + nineteen + ", 200);").c_str()});
   run(400);
   EXPECT_TRUE(capture.has("::commandToServer - wrong number of arguments."));
   EXPECT_TRUE(capture.has("usage: (string func, ...)Send a command to the server."));
   EXPECT_TRUE(capture.has("::commandToClient - wrong number of arguments."));
   EXPECT_TRUE(capture.has("usage: (NetConnection client, string func, ...)"));
   EXPECT_EQ(call({"eval", "return $serverGot;"}), "");
   EXPECT_EQ(call({"eval", "return $clientGot;"}), "");
}

TEST_F(RemoteCommandTest, ACommandNameMustBeATag)
{
   PrintCapture capture;
   call({"commandToServer", "Foo", "1"});
   EXPECT_TRUE(capture.hasError("Remote Command Error - command must be a tag."));
}

TEST_F(RemoteCommandTest, ArgumentsTravelInTheirShortestKind)
{
   struct Case
   {
      const char *text;
      U32 kind;
      S32 bits;   // after the kind
   };
   // Numbers take the narrowest of 7, 15 or 31 value bits: 5 fits seven, 300 needs fifteen, 70000
   // exceeds 32767 and needs thirty-one. Text such as "007", "+5" or "-0" is sent as a string,
   // since a number would not come back with the same spelling. The tagged case is written as two
   // literals so that the hex escape does not swallow the 3. A bits value of -1 means the length
   // is not checked.
   const Case cases[] = {{"", 0, 0}, {"-300", 3, 1 + 2 + 15}, {"5", 3, 1 + 1 + 7}, {"70000", 3, 1 + 2 + 31},
                         {"007", 1, -1}, {"+5", 1, -1}, {"-0", 1, -1}, {"\x01" "3", 2, 5}};
   for (const Case &c : cases)
   {
      U8 buffer[300];
      BitStream out(buffer, sizeof(buffer));
      client->packString(out, c.text);
      BitStream in(buffer, S32(out.getPosition()));
      EXPECT_EQ(in.readUInt(2), c.kind) << c.text;
      if (c.bits >= 0)
      {
         EXPECT_EQ(out.getBitPosition(), 2 + c.bits) << c.text;
      }
      // The first reader has already consumed the two kind bits, so unpacking starts over from the
      // beginning of the buffer.
      BitStream again(buffer, S32(out.getPosition()));
      char back[256];
      host->unpackString(again, back);
      EXPECT_STREQ(back, c.text);
   }
}

TEST_F(RemoteCommandTest, AStringTravelsAsTextUntilConfirmedThenAsItsIndex)
{
   const TaggedStringHandle skin = TaggedStringHandle::fromText("skin");
   U8 buffer[300];
   BitStream first(buffer, sizeof(buffer));
   client->packTaggedStringHandle(first, skin);
   // Two kind bits and a five-bit index would suffice for a confirmed string; more bits than that
   // means the text itself was written.
   EXPECT_GT(first.getBitPosition(), 2 + 5);   // the text
   BitStream text(buffer, S32(first.getPosition()));
   EXPECT_EQ(host->unpackTaggedStringHandle(text), skin);
   run(400);   // the mapping travels and is acknowledged
   BitStream later(buffer, sizeof(buffer));
   client->packTaggedStringHandle(later, skin);
   EXPECT_EQ(later.getBitPosition(), 2 + 5);
   BitStream in(buffer, S32(later.getPosition()));
   const TaggedStringHandle received = host->unpackTaggedStringHandle(in);
   EXPECT_EQ(received, skin);
   EXPECT_STREQ(received.getText(), "skin");
   // The two handles and each side's string table hold it.
   EXPECT_EQ(NetStringTable::get()->getReferenceCount(skin.getId()), 4u);
}

TEST_F(RemoteCommandTest, TheThirtyThirdStringTakesTheLeastRecentIndex)
{
   NetStringTable *table = NetStringTable::get();
   ConnectionStringTable *strings = client->getStringTable();
   U32 ids[33];
   U32 indices[33];
   for (int i = 0; i < 33; i++)
   {
      ids[i] = table->intern(("s" + std::to_string(i)).c_str());
      bool confirmed;
      // No packets are exchanged in this test, so no mapping can have been confirmed.
      indices[i] = strings->mapString(ids[i], &confirmed);
      EXPECT_FALSE(confirmed);
   }
   // There are 32 indices. None of the strings is used again after being mapped, so s0 is the
   // oldest and gives up its index to s32; looking up s0 then yields 0.
   EXPECT_EQ(indices[32], indices[0]);
   EXPECT_EQ(strings->lookupIndex(ids[0]), 0u);
   for (U32 id : ids)
      table->release(id);
}
