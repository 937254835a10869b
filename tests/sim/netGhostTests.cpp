/*
 * Checks how objects on a server connection are mirrored as ghosts on a client connection, from
 * scoping and creation through updates, loss and deletion. Changing an object marks bits dirty,
 * flushing moves them into a record for each connection, writeGhosts packs pending records into a
 * packet, and the packet's settlement decides whether they are cleared or sent again. Objects that
 * are always in scope take a separate route: they reach the client while ghosting starts. Many
 * tests call write, read and settle separately so that they can lose packets or act while one is
 * in flight, and others feed the client hand-built streams. The last ones cover teardown, saved
 * demo state and the packet sent before ghosting begins.
 */
#include "ghostTestSupport.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "sim/ghostAlwaysObjectEvent.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cstring>

ImplementNetObjectClass(GhostTestObject);
ImplementConsoleClass(GhostConnection);

namespace
{
   /// A class in the network object table that is no NetObject: a peer
   /// naming it must not get it built and cast.
   class NotANetObject : public SimObject
   {
      DeclareConsoleClass(NotANetObject, SimObject);

   public:
      static void declareFields() {}
   };

   /// Refuses registration with an error of its own.
   class RefusingGhost : public GhostTestObject
   {
      DeclareConsoleClass(RefusingGhost, GhostTestObject);

   public:
      static void declareFields() {}
      // Refuses only as a ghost, so objects on the server side still register normally. The count
      // proves that the refusal happened here and not earlier in reading.
      bool onAdd() override
      {
         if (isGhost())
         {
            refusedCount++;
            return false;
         }
         return Parent::onAdd();
      }
      // Static because the refused instance does not stay around for the test to inspect.
      static int refusedCount;
   };
   int RefusingGhost::refusedCount = 0;

   /// Writes raw ghost streams bit by bit, as a peer would.
   class GhostStreamBuilder
   {
   public:
      // Opens the stream with the ghosting bit and the index width, stored as width minus 3 in
      // four bits: 13 is written as 10 and 3 as 0. A width below 3 cannot be expressed.
      GhostStreamBuilder(U32 width) : stream(buffer, sizeof(buffer)), indexWidth(width)
      {
         stream.writeBit(true);
         stream.writeUInt(width - 3, 4);
      }
      // A record is a true bit, the index, and a bit that is true for a delete; a delete ends
      // there.
      void kill(U32 index)
      {
         stream.writeBit(true);
         stream.writeUInt(index, S32(indexWidth));
         stream.writeBit(true);
      }
      // The default ~0u stands for "use the id of rep"; any other value goes out as the class id
      // even if no such class exists. The seven zero bits at the end are the new object's own
      // data, which its unpack has to consume exactly or the next record is misread.
      void create(U32 index, AbstractClassRep *rep, U32 classIdOverride = ~0u)
      {
         stream.writeBit(true);
         stream.writeUInt(index, S32(indexWidth));
         stream.writeBit(false);
         U32 id = classIdOverride != ~0u ? classIdOverride : U32(rep->getClassId(0));
         stream.writeUInt(id, S32(AbstractClassRep::getClassBitSize(0, AbstractClassRep::NetObjectType)));
         for (int i = 0; i < 4; i++)
            stream.writeBit(false);
         stream.writeUInt(0, 3);
      }
      void end() { stream.writeBit(false); }
      void deliverTo(NetConnection *connection)
      {
         // Empties the shared packet error first, so what the test checks afterwards comes from
         // this stream alone.
         BitStream in(buffer, S32(stream.getPosition()));
         connection->setPacketError("%s", "");
         connection->readGhosts(in);
      }
      U8 buffer[1500] = {};
      BitStream stream;
      U32 indexWidth;
   };

   /// The ghost stream's width field of a packet written by host alone.
   U32 writtenWidthField(NetConnection *host, NetConnection::PacketNote &note)
   {
      // Changes sit on the object until they are flushed into the connections' records, and
      // writeGhosts works from the records.
      NetObject::flushDirtyMasks();
      U8 buffer[1500];
      BitStream out(buffer, sizeof(buffer));
      host->writeGhosts(out, &note);
      BitStream in(buffer, S32(out.getPosition()));
      EXPECT_TRUE(in.readBit());
      return in.readUInt(4);
   }
}

// Registering under NetObjectType gives the class an id in the table that ghost creations refer
// to, which is what lets a stream name it.
ImplementConsoleClassFull(NotANetObject, 1, AbstractClassRep::NetObjectType, 0);
ImplementNetObjectClass(RefusingGhost);

TEST_F(GhostTest, ObjectsInScopeAreCreatedUpdatedAndDeletedOnTheClient)
{
   startGhosting(client);
   GhostTestObject *object = serverObject();
   object->set(0, 1234);
   exchange(client);
   GhostTestObject *ghost = ghostOf(object);
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->isGhost());
   EXPECT_EQ(ghost->values[0], 1234u);
   EXPECT_EQ(ghost->getGroup(), client);
   EXPECT_EQ(ghost->getServerObject(), object);
   EXPECT_EQ(client->getGhostsActive(), 1);
   EXPECT_EQ(host->findGhostIndex(object), ghost->getNetIndex());

   object->set(2, 77);
   exchange(client);
   EXPECT_EQ(ghost->values[2], 77u);
   // Only value 2 changed, and its bit is 1 << 2, or 0x4.
   EXPECT_EQ(ghost->unpackedMasks.back(), 0x4u);

   // The id is saved because the ghost pointer dangles once the delete has been read.
   SimObjectId ghostId = ghost->getId();
   object->deleteObject();
   exchange(client);
   EXPECT_EQ(Sim::findObjectById(ghostId), nullptr);
   EXPECT_EQ(client->getGhostsActive(), 0);
   exchange(client);
   EXPECT_EQ(host->getGhostsInUse(), 0u);
}

TEST_F(GhostTest, IndexWidthCoversTheLargestIndexAtLeastThreeBits)
{
   // A scope-always object takes index 4095.
   GhostTestObject *always = serverObject(false);
   always->makeScopeAlways();
   startGhosting(client);
   std::vector<GhostTestObject *> objects;
   // These take indices 0 to 5, and 5 is binary 101, so three bits are enough.
   for (int i = 0; i < 6; i++)
      objects.push_back(serverObject());
   NetConnection::PacketNote first;
   EXPECT_EQ(writtenWidthField(host, first), 0u);   // indices 0..5: width 3
   host->ghostsDelivered(&first);
   EXPECT_EQ(host->findGhostIndex(objects[5]), 5);

   // The width follows the largest index in the packet. The object at 4095 had nothing pending
   // before, so it did not widen the first packet; this change puts it into the second.
   always->set(1, 9);
   NetConnection::PacketNote second;
   EXPECT_EQ(writtenWidthField(host, second), 9u);   // 4095: width 12
   host->ghostsDelivered(&second);
   EXPECT_EQ(host->findGhostIndex(always), 4095);
}

TEST_F(GhostTest, LeavingScopeBeforeTheCreationWasSentFreesSilently)
{
   startGhosting(client);
   GhostTestObject *object = serverObject(false);
   // Puts the object in scope just once. The scoping pass inside the next write does not find it,
   // so its record is dropped before the creation was packed, as the empty packedMasks shows.
   host->markInScope(object);
   EXPECT_EQ(host->getGhostsInUse(), 1u);
   auto packet = write(host);
   EXPECT_TRUE(object->packedMasks.empty());
   EXPECT_EQ(host->getGhostsInUse(), 0u);
   read(*packet, client);
   EXPECT_EQ(client->getGhostsActive(), 0);
   settle(host, *packet, true);
}

TEST_F(GhostTest, LeavingScopeWhileTheCreationIsInFlightWaitsForItsFate)
{
   for (bool delivered : {true, false})
   {
      SCOPED_TRACE(delivered ? "delivered" : "lost");
      startGhosting(client);
      GhostTestObject *object = serverObject();
      // The creation is now in flight, and the server cannot know whether the client has the ghost
      // until this packet is settled.
      auto creation = write(host);
      ASSERT_EQ(object->packedMasks.size(), 1u);
      hide(object);
      object->set(1, 5);   // pending again, out of scope: detached but untouched
      auto during = write(host);
      EXPECT_EQ(object->packedMasks.size(), 1u);
      // The record must survive here. Freed now, its index could be reused while the client may
      // still come to hold the old ghost.
      EXPECT_EQ(host->getGhostsInUse(), 1u);
      if (delivered)
         read(*creation, client);
      settle(host, *creation, delivered);
      read(*during, client);
      settle(host, *during, true);
      EXPECT_EQ(client->getGhostsActive(), delivered ? 1 : 0);

      // A delivered creation left a ghost that needs a delete, so the record lasts until that
      // delete settles. A lost one left nothing to delete.
      auto after = write(host);
      EXPECT_EQ(host->getGhostsInUse(), delivered ? 1u : 0u);   // a delete in flight, or freed unsent
      read(*after, client);
      settle(host, *after, true);
      EXPECT_EQ(client->getGhostsActive(), 0);
      EXPECT_EQ(host->getGhostsInUse(), 0u);
      // Ends ghosting for this round, so the next iteration can activate it again.
      host->resetGhosting();
      exchange(client);
   }
}

TEST_F(GhostTest, ALostPacketResendsOnlyBitsNoNewerPacketCarried)
{
   startGhosting(client);
   GhostTestObject *object = serverObject();
   exchange(client);
   GhostTestObject *ghost = ghostOf(object);
   ASSERT_NE(ghost, nullptr);

   object->set(0, 10);
   object->set(1, 11);
   // The older packet carries bits 0x1 and 0x2, and the newer one repeats 0x1 with a later value.
   auto older = write(host);   // carries 0x3
   object->set(0, 20);
   auto newer = write(host);   // carries 0x1 again
   EXPECT_EQ(object->packedMasks.back(), 0x1u);
   read(*newer, client);
   settle(host, *older, false);
   // 0x3 was lost but the newer packet carries 0x1, so 0x3 & ~0x1 leaves 0x2 to send again. The
   // client never read the older packet, so value 1 reaches it only through this re-send.
   EXPECT_EQ(host->findGhostRecord(object)->updateMask, 0x2u);
   settle(host, *newer, true);

   exchange(client);
   EXPECT_EQ(ghost->unpackedMasks.back(), 0x2u);
   EXPECT_EQ(ghost->values[0], 20u);
   EXPECT_EQ(ghost->values[1], 11u);
}

TEST_F(GhostTest, ALostCreationIsSentAgainWithItsClassAndALostDeleteAsADelete)
{
   startGhosting(client);
   GhostTestObject *object = serverObject();
   object->set(3, 33);
   auto lostCreation = write(host);
   settle(host, *lostCreation, false);
   // The client cannot apply a plain update to a ghost it never made, so the record has to return
   // to the state in which the class id is written.
   EXPECT_EQ(host->findGhostRecord(object)->flags & GhostRecord::AwaitingCreate, U32(GhostRecord::AwaitingCreate));
   exchange(client);
   GhostTestObject *ghost = ghostOf(object);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->values[3], 33u);

   hide(object);
   // The change makes the record pending. Without it, scoping would not look at the hidden object
   // and no delete would be written.
   object->set(0, 1);
   auto lostDelete = write(host);
   settle(host, *lostDelete, false);
   EXPECT_EQ(client->getGhostsActive(), 1);
   exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 0);
   EXPECT_EQ(host->getGhostsInUse(), 0u);
}

TEST_F(GhostTest, AnUnchangedGhostStaysOnTheClientAfterLeavingScope)
{
   startGhosting(client);
   GhostTestObject *object = serverObject();
   exchange(client);
   ASSERT_EQ(client->getGhostsActive(), 1);
   hide(object);
   for (int i = 0; i < 3; i++)
      exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 1);   // nothing pending: scoping never looked at it
   // Any pending change brings the record before the scoping pass, which then finds it out of
   // scope and sends a delete instead of the update.
   object->set(0, 3);
   exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 0);
}

TEST_F(GhostTest, TheMostImportantUpdatesGoFirstWhenAPacketHasNoRoom)
{
   startGhosting(client);
   std::vector<GhostTestObject *> objects;
   for (int i = 0; i < 40; i++)
   {
      GhostTestObject *object = serverObject();
      object->fixedPriority = true;
      // Object 7 ranks far above the rest, whose priorities are NaN for multiples of 3 and
      // otherwise 0 to 4. NaN compares false with everything, so a sort on raw values would have
      // no consistent order.
      object->priority = i == 7 ? 100.0f : (i % 3 == 0 ? std::nanf("") : F32(i % 5));
      object->paddingBytes = 4;
      objects.push_back(object);
   }
   auto packet = write(host);
   // The packet size is 200 bytes: far fewer than 40 creations fit.
   EXPECT_LT(packet->bytes.size(), 200u + 40u);
   // One packed mask means that object 7 made it into the first packet.
   EXPECT_EQ(objects[7]->packedMasks.size(), 1u);
   size_t written = 0;
   for (GhostTestObject *object : objects)
      written += object->packedMasks.size();
   EXPECT_LT(written, 40u);
   read(*packet, client);
   settle(host, *packet, true);
   for (int i = 0; i < 10; i++)
      exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 40);   // NaN priorities counted as 0, still sent
}

TEST_F(GhostTest, GhostAlwaysObjectsTakeTheHighestIndicesAndArriveBeforeGhosting)
{
   // The callbacks have to exist before startGhosting, since they run while it is under way.
   Con::evaluateText("function onGhostAlwaysStarted(%n) { $ghostAlwaysCount = %n; }"
                     "function onGhostAlwaysObjectReceived() { $ghostAlwaysReceived++; }"
                     "function GhostConnection::onGhostAlwaysObjectsReceived(%this) { $loadedOn = %this; }");
   Con::setVariableString("$ghostAlwaysReceived", "0");
   GhostTestObject *first = serverObject(false);
   GhostTestObject *second = serverObject(false);
   // Assigned directly without set(), so the value can only arrive as part of the object's initial
   // state.
   first->values[0] = 501;
   second->values[0] = 502;
   first->makeScopeAlways();
   second->makeScopeAlways();
   EXPECT_EQ(Sim::gGhostAlwaysSet->size(), 2u);

   PrintCapture capture;
   startGhosting(client);
   EXPECT_STREQ(Con::getVariableString("$ghostAlwaysCount"), "2");
   EXPECT_STREQ(Con::getVariableString("$ghostAlwaysReceived"), "2");
   // The completion callback runs on the host, once the client has confirmed the list.
   EXPECT_EQ(Con::getVariableString("$loadedOn"), idText(host));
   EXPECT_TRUE(capture.has("Ghost Always objects received."));
   // The sum leaves open which of the two objects got which of the top two indices.
   EXPECT_EQ(host->findGhostIndex(first) + host->findGhostIndex(second), 4095 + 4094);
   GhostTestObject *ghost = ghostOf(first);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->values[0], 501u);
   EXPECT_EQ(ghost->getServerObject(), first);
   EXPECT_EQ(client->getGhostsActive(), 2);

   // From now on the stream updates them like any other.
   first->set(1, 8);
   exchange(client);
   EXPECT_EQ(ghost->values[1], 8u);
}

TEST_F(GhostTest, AnOlderListLoadedMessageIsIgnored)
{
   // Ghosting is activated but no packets are exchanged, so the host is still waiting for the
   // client's confirmation.
   host->activateGhosting();
   PrintCapture capture;
   // A number one lower belongs to an earlier activation. Accepting it would start ghosting before
   // the client has the current objects.
   host->handleConnectionMessage(NetConnection::GhostAlwaysListLoaded, host->getGhostingSequence() - 1, 0);
   EXPECT_FALSE(host->isGhosting());
   EXPECT_FALSE(capture.has("Ghost Always objects received."));
   host->handleConnectionMessage(NetConnection::GhostAlwaysListLoaded, host->getGhostingSequence(), 0);
   EXPECT_TRUE(host->isGhosting());
}

TEST_F(GhostTest, EndingGhostingDeletesEveryGhost)
{
   GhostTestObject *always = serverObject(false);
   always->makeScopeAlways();
   startGhosting(client);
   serverObject();
   serverObject();
   exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 3);
   host->resetGhosting();
   // The host frees its records at once, while the client keeps its ghosts until the next exchange
   // brings the message.
   EXPECT_EQ(host->getGhostsInUse(), 0u);
   exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 0);
   EXPECT_EQ(client->size(), 0u);

   // And it starts again.
   startGhosting(client);
   exchange(client);
   // The scope-always object comes back during startGhosting and the two ordinary ones in the
   // exchange after it.
   EXPECT_EQ(client->getGhostsActive(), 3);
}

TEST_F(GhostTest, ScopeToClientReachesThatClientOnly)
{
   GhostConnection *other = connectClient();
   other->getRemoteConnection()->setScopeObject(scope);
   startGhosting(client);
   startGhosting(other);
   GhostTestObject *object = serverObject(false);
   Con::evaluateFormatted("%d.scopeToClient(%d);", object->getId(), host->getId());
   exchange(client);
   exchange(other);
   EXPECT_NE(ghostOf(object, client), nullptr);
   EXPECT_EQ(other->getGhostsActive(), 0);

   PrintCapture capture;
   Con::evaluateFormatted("%d.scopeToClient(NoSuchConnection);", object->getId());
   EXPECT_TRUE(capture.hasError("NetObject::scopeToClient: Couldn't find connection NoSuchConnection"));
   // Passes the object's own id, which does exist but names no connection, so the lookup has to
   // check the type as well.
   Con::evaluateFormatted("%d.clearScopeToClient(%d);", object->getId(), object->getId());
   EXPECT_TRUE(capture.hasError("NetObject::clearScopeToClient: Couldn't find connection"));

   Con::evaluateFormatted("%d.clearScopeToClient(%d);", object->getId(), host->getId());
   // The change makes the record pending, so that scoping notices the object has left.
   object->set(0, 1);
   exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 0);
}

TEST_F(GhostTest, ScriptMethodsTranslateIdsAndIndices)
{
   startGhosting(client);
   GhostTestObject *object = serverObject();
   exchange(client);
   GhostTestObject *ghost = ghostOf(object);
   ASSERT_NE(ghost, nullptr);
   std::string index = std::to_string(ghost->getNetIndex());
   EXPECT_EQ(method(client, "resolveGhostID", {index.c_str()}), idText(ghost));
   EXPECT_EQ(method(host, "resolveObjectFromGhostIndex", {index.c_str()}), idText(object));
   EXPECT_EQ(method(host, "getGhostID", {idText(object).c_str()}), index);
   EXPECT_EQ(method(ghost, "getGhostID"), index);
   EXPECT_EQ(method(client, "getGhostsActive"), "1");
   // 4096 is one past the last index, and the others lie clearly outside on either side. All must
   // give "0" and not read beyond the table.
   for (const char *bad : {"4096", "-1", "99999"})
   {
      EXPECT_EQ(method(client, "resolveGhostID", {bad}), "0");
      EXPECT_EQ(method(host, "resolveObjectFromGhostIndex", {bad}), "0");
   }
   EXPECT_EQ(method(host, "resolveGhostID", {index.c_str()}), "0");   // no ghost slots there

   PrintCapture capture;
   EXPECT_EQ(method(host, "getGhostID", {"NoSuchObject"}), "-1");
   EXPECT_TRUE(capture.hasError("NetConnection::serverToGhostID - could not find specified object"));
}

TEST_F(GhostTest, GhostUpdatesReadAreCounted)
{
   startGhosting(client);
   S32 before = Con::getVariableInt("$Stats::netGhostUpdates");
   GhostTestObject *a = serverObject();
   serverObject();
   exchange(client);
   a->set(0, 1);
   exchange(client);
   // Two creations and one update. The count is taken relative to an earlier reading, as the
   // variable may already hold earlier updates.
   EXPECT_EQ(Con::getVariableInt("$Stats::netGhostUpdates"), before + 3);
}

TEST_F(GhostTest, BadGhostStreamsAreInvalidPackets)
{
   AbstractClassRep *good = GhostTestObject::getStaticClassRep();
   struct Case
   {
      const char *name;
      void (*build)(GhostStreamBuilder &, AbstractClassRep *);
   };
   const Case cases[] = {
      {"index 4096", [](GhostStreamBuilder &b, AbstractClassRep *rep) { b.create(4096, rep); }},
      {"delete of an empty slot", [](GhostStreamBuilder &b, AbstractClassRep *) { b.kill(3); }},
      {"class that is no network object",
       [](GhostStreamBuilder &b, AbstractClassRep *rep) {
          b.create(1, rep, U32(NotANetObject::getStaticClassRep()->getClassId(0)));
       }},
      {"class id outside the table",
       [](GhostStreamBuilder &b, AbstractClassRep *rep) {
          b.create(1, rep, (1u << AbstractClassRep::getClassBitSize(0, AbstractClassRep::NetObjectType)) - 1);
       }},
      {"cut inside a record", [](GhostStreamBuilder &b, AbstractClassRep *) { b.stream.writeBit(true); }},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // Index 4096 needs 13 bits; a 12-bit field ends at 4095 and could not express the first
      // case.
      GhostStreamBuilder builder(13);
      c.build(builder, good);
      // The cut case leaves out the closing bit so that the stream really ends after the bit
      // announcing a record.
      if (std::string(c.name) != "cut inside a record")
         builder.end();
      builder.deliverTo(client);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
      EXPECT_EQ(client->size(), 0u);
   }

   // A well-formed creation then a delete of it is fine.
   GhostStreamBuilder fine(13);
   fine.create(4095, good);
   // Both records share one packet, so the delete has to find the ghost that the record just
   // before it created.
   fine.kill(4095);
   fine.end();
   fine.deliverTo(client);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(client->getGhostsActive(), 0);
}

TEST_F(GhostTest, AGhostThatRefusesRegistrationStopsThePacket)
{
   RefusingGhost::refusedCount = 0;
   GhostStreamBuilder builder(3);
   builder.create(2, RefusingGhost::getStaticClassRep());
   builder.end();
   builder.deliverTo(client);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   EXPECT_EQ(RefusingGhost::refusedCount, 1);
   EXPECT_EQ(client->getGhostsActive(), 0);
   // The slot must be empty again, or later records for index 2 would reach an object that was
   // never registered.
   EXPECT_EQ(client->ghostForIndex(2), nullptr);
}

TEST_F(GhostTest, GhostingMessagesAtTheWrongSideAreInvalidPackets)
{
   // These messages are meant for the client. GhostAlwaysListLoaded travels the other way, so it
   // is tried at the client below.
   for (U32 message : {0u, 2u, 3u, 4u, 5u})
   {
      host->setPacketError("%s", "");
      host->handleConnectionMessage(message, 0, 0);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.") << message;
   }
   client->setPacketError("%s", "");
   client->handleConnectionMessage(NetConnection::GhostAlwaysListLoaded, 0, 0);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
}

TEST_F(GhostTest, AGhostAlwaysObjectForAnOccupiedIndexIsAnInvalidPacket)
{
   client->setPacketError("%s", "");
   // The first object is accepted but only held for its index; the next one finds that index
   // taken.
   client->ghostAlwaysObjectReceived(new GhostTestObject, 4095);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   client->ghostAlwaysObjectReceived(new GhostTestObject, 4095);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   client->setPacketError("%s", "");
   client->ghostAlwaysObjectReceived(new GhostTestObject, 4096);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
   // The end of the list turns the held object into a live ghost. The two rejected objects leave
   // no trace in the count.
   client->handleConnectionMessage(NetConnection::GhostAlwaysListEnd, 0, 0);
   EXPECT_EQ(client->getGhostsActive(), 1);
   client->setPacketError("%s", "");
   client->ghostAlwaysObjectReceived(new GhostTestObject, 4095);   // now a live ghost holds it
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
}

TEST_F(GhostTest, MoreThanAFullTableOfGhostAlwaysObjectsGhostsTheFirstWithAWarning)
{
   // One object more than the table has slots, 4097 in all.
   for (int i = 0; i < NetConnection::MaxGhostCount + 1; i++)
      serverObject(false)->makeScopeAlways();
   PrintCapture capture;
   host->activateGhosting();
   EXPECT_TRUE(capture.has("only the first 4096 are ghosted"));
   EXPECT_EQ(host->getGhostsInUse(), U32(NetConnection::MaxGhostCount));
   // So many objects take several packets, so this exchanges until the host sees the confirmation,
   // giving up after 1000 rounds.
   for (int i = 0; i < 1000 && !host->isGhosting(); i++)
      exchange(client);
   EXPECT_TRUE(host->isGhosting());
   EXPECT_EQ(client->getGhostsActive(), NetConnection::MaxGhostCount);
}

TEST_F(GhostTest, ActivatingWhileRecordsAreInUseIsRefused)
{
   startGhosting(client);
   serverObject();
   exchange(client);
   U32 sequence = host->getGhostingSequence();
   PrintCapture capture;
   host->activateGhosting();
   EXPECT_TRUE(capture.hasError("NetConnection::activateGhosting"));
   // An unchanged sequence shows the refusal came before any state was altered; a new number would
   // make the client's messages for the current one count as old.
   EXPECT_EQ(host->getGhostingSequence(), sequence);
   EXPECT_EQ(host->getGhostsInUse(), 1u);
}

TEST_F(GhostTest, ClearingDirtyBitsTakesThemBackFromTheRecords)
{
   startGhosting(client);
   GhostTestObject *object = serverObject();
   exchange(client);
   object->set(0, 1);
   object->set(1, 2);
   // Moves both bits into the record as 0x3, so the calls below have to reach the record and not
   // only the object. Taking back 0x1 leaves 0x2, and taking back 0x2 leaves nothing pending.
   NetObject::flushDirtyMasks();
   EXPECT_EQ(host->getPendingGhostCount(), 1u);
   object->clearDirty(0x1);
   EXPECT_EQ(host->findGhostRecord(object)->updateMask, 0x2u);
   object->clearDirty(0x2);
   EXPECT_EQ(host->getPendingGhostCount(), 0u);
}

TEST_F(GhostTest, ConnectionsGoingAwayLeaveNoRecordsBehind)
{
   startGhosting(client);
   GhostTestObject *object = serverObject();
   // Never settled, so the host goes away with a packet still in flight.
   auto inFlight = write(host);
   read(*inFlight, client);
   EXPECT_NE(object->getFirstGhostRecord(), nullptr);
   host->deleteObject();
   EXPECT_EQ(object->getFirstGhostRecord(), nullptr);
   // Marking, flushing and deleting all follow the object's links to its records, which would lead
   // to freed memory if the removal had left one behind.
   object->set(0, 1);
   NetObject::flushDirtyMasks();
   object->deleteObject();
}

TEST_F(GhostTest, AGhostDeletedByScriptLeavesItsSlot)
{
   startGhosting(client);
   GhostTestObject *object = serverObject();
   exchange(client);
   GhostTestObject *ghost = ghostOf(object);
   ASSERT_NE(ghost, nullptr);
   // Read before the delete, after which the ghost pointer must not be used.
   S32 index = ghost->getNetIndex();
   ghost->deleteObject();
   EXPECT_EQ(client->ghostForIndex(index), nullptr);
   EXPECT_EQ(client->getGhostsActive(), 0);
}

TEST_F(GhostTest, TheGhostDemoStateRestoresEveryGhostWithItsState)
{
   GhostTestObject *always = serverObject(false);
   always->values[2] = 42;
   always->makeScopeAlways();
   startGhosting(client);
   GhostTestObject *a = serverObject();
   GhostTestObject *b = serverObject();
   a->set(0, 7);
   // Each object holds a different value in a different place, so state restored into the wrong
   // slot would show up in the comparison.
   b->set(3, 9);
   exchange(client);
   ASSERT_EQ(client->getGhostsActive(), 3);

   ResizeBitStream state;
   client->writeGhostDemoState(state);
   const U32 length = state.getPosition();

   GhostConnection *replay = new GhostConnection;
   ASSERT_TRUE(replay->registerObject());
   Sim::getRootGroup()->addObject(replay);
   // Makes this connection a receiver of ghosts, without any peer or ghosting handshake.
   replay->setGhostTo(true);
   BitStream in(state.getBuffer(), S32(length));
   replay->setPacketError("%s", "");
   ASSERT_TRUE(replay->readGhostDemoState(in));
   EXPECT_EQ(replay->getGhostsActive(), 3);
   EXPECT_EQ(replay->getGhostingSequence(), client->getGhostingSequence());
   for (GhostTestObject *object : {always, a, b})
   {
      GhostTestObject *original = ghostOf(object);
      auto *restored = dynamic_cast<GhostTestObject *>(replay->ghostForIndex(original->getNetIndex()));
      ASSERT_NE(restored, nullptr);
      EXPECT_TRUE(restored->isGhost());
      EXPECT_EQ(restored->getGroup(), replay);
      EXPECT_EQ(memcmp(restored->values, object->values, sizeof(object->values)), 0);
   }

   // Cut anywhere, a state restores no more than what read back whole, and
   // says so; a second copy over the same slots is refused.
   for (U32 cut = 0; cut < length; cut++)
   {
      // A fresh connection for each length from 0 up to one byte short, so ghosts restored by one
      // attempt do not occupy slots for the next.
      GhostConnection *partial = new GhostConnection;
      ASSERT_TRUE(partial->registerObject());
      partial->setGhostTo(true);
      BitStream shortened(state.getBuffer(), S32(cut));
      partial->setPacketError("%s", "");
      EXPECT_FALSE(partial->readGhostDemoState(shortened)) << cut;
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
      EXPECT_LE(partial->getGhostsActive(), 3);
      partial->deleteObject();
   }
   BitStream again(state.getBuffer(), S32(length));
   EXPECT_FALSE(replay->readGhostDemoState(again));
   EXPECT_EQ(replay->getGhostsActive(), 3);
}

TEST_F(GhostTest, ObjectsMadeScopeAlwaysLaterReachTheScopingClientsAndLeaveWithTheFlag)
{
   Sim::gClientGroup->addObject(host);
   startGhosting(client);
   GhostTestObject *object = serverObject(false);
   object->makeScopeAlways();
   EXPECT_TRUE(Sim::gGhostAlwaysSet->contains(object));
   exchange(client);
   EXPECT_NE(ghostOf(object), nullptr);
   for (int i = 0; i < 3; i++)
      exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 1);   // always in scope, though no camera sees it

   // No change to the object is needed here, unlike with an ordinary ghost leaving scope: clearing
   // the flag is enough for the next exchange to delete it.
   object->clearScopeAlways();
   EXPECT_FALSE(Sim::gGhostAlwaysSet->contains(object));
   exchange(client);
   EXPECT_EQ(client->getGhostsActive(), 0);
}

TEST_F(GhostTest, BeforeGhostingStartsThePacketSaysSoAndTheClientReadsExactlyIt)
{
   // The records are made only when ghosting starts, but every packet from
   // the host still carries its "not ghosting" bit: the client reads just
   // what was written, whatever bits follow it in the datagram.
   EXPECT_FALSE(host->hasGhostRecords());
   U8 buffer[256];
   // Filled with ones, so a reader that goes too far sees true bits, which announce further
   // records, and does not stop by luck on zeros.
   memset(buffer, 0xFF, sizeof(buffer));
   BitStream out(buffer, sizeof(buffer));
   NetConnection::PacketNote note;
   host->writePacketBody(out, &note);
   ASSERT_TRUE(out.isValid());
   const S32 written = out.getBitPosition();
   // Spans the whole buffer and not just the written part, so only the content itself can tell the
   // client where to stop.
   BitStream in(buffer, sizeof(buffer));
   client->setPacketError("%s", "");
   client->readPacketBody(in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(in.getBitPosition(), written);
   host->onPacketDelivered(&note);
   EXPECT_FALSE(host->hasGhostRecords());
}
