/*
 * Checks the simple message event and the simple ghosted object by looking at what they print.
 * Messages are sent from script, exchange() carries packets between a client and its host, and a
 * capture collects the lines from both ends. Sequence numbers and ghost lookups confirm what was
 * queued and what arrived.
 */
#include "ghostTestSupport.h"
#include "sim/simpleNetObject.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

namespace
{
   // Counts lines equal to the whole text, so a delivery to each client can be told from one
   // delivery or a repeat.
   size_t countLines(const PrintCapture &capture, const std::string &text)
   {
      size_t count = 0;
      for (const PrintCapture::Line &line : capture.lines)
         if (line.text == text)
            count++;
      return count;
   }
}

TEST_F(GhostTest, SimpleMessagesPrintWithTheDeliveringConnection)
{
   PrintCapture capture;
   Con::evaluateFormatted("msg(%d, \"Hello there\");", client->getId());
   exchange(client);
   EXPECT_TRUE(capture.has("RMSG " + idText(host) + "  Hello there"));

   // Not a connection: nothing is queued.
   S32 sequence = client->getNextSendEventSequence();
   SimpleNetObject *object = registered<SimpleNetObject>();
   Sim::getRootGroup()->addObject(object);
   Con::evaluateFormatted("msg(%d, \"lost\"); msg(NoSuchObject, \"lost\");", object->getId());
   EXPECT_EQ(client->getNextSendEventSequence(), sequence);
   exchange(client);
   EXPECT_FALSE(capture.has("lost"));
}

TEST_F(GhostTest, EveryClientGetsTheSimpleObjectAndItsNewMessage)
{
   GhostConnection *other = connectClient();
   // The second connection's host end needs its own scope object.
   other->getRemoteConnection()->setScopeObject(scope);
   Con::evaluateText("new SimpleNetObject(Greeter);");
   SimpleNetObject *object = nullptr;
   ASSERT_TRUE(Sim::findObject("Greeter", object));
   EXPECT_TRUE(object->isScopeAlways());

   PrintCapture capture;
   startGhosting(client);
   startGhosting(other);
   EXPECT_EQ(countLines(capture, "Got message: Hello World!"), 2u);

   Con::evaluateText("Greeter.setMessage(\"Goodbye\");");
   exchange(client);
   exchange(other);
   EXPECT_EQ(countLines(capture, "Got message: Goodbye"), 2u);
   for (GhostConnection *side : {client, other})
   {
      // The ghost is looked up at the highest index on each client.
      auto *ghost = dynamic_cast<SimpleNetObject *>(side->ghostForIndex(NetConnection::MaxGhostCount - 1));
      ASSERT_NE(ghost, nullptr);
      EXPECT_STREQ(ghost->getMessage(), "Goodbye");
   }

   // A text longer than 255 characters is cut there.
   object->setMessage(std::string(300, 'x').c_str());
   EXPECT_EQ(strlen(object->getMessage()), 255u);
   exchange(client);
   EXPECT_TRUE(capture.has("Got message: " + std::string(255, 'x')));
}
