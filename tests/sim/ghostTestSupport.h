// Test helpers for ghosting: a replicated object with four 16-bit values
// (one dirty bit each), a connection that ghosts from its server side, and
// a local pair whose packets the test writes, reads, delivers or loses one
// by one.
#pragma once
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "sim/netObject.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

/// Four values, each under its own dirty bit (1 << i). The scope object of
/// a test marks every object listed in visible.
class GhostTestObject : public NetObject
{
   DeclareConsoleClass(GhostTestObject, NetObject);

public:
   GhostTestObject() { mNetFlags |= Ghostable; }
   static void declareFields() {}

   void set(U32 slot, U32 value)
   {
      values[slot] = value;
      markDirty(1u << slot);
   }
   void makeScopeAlways()
   {
      mNetFlags |= ScopeAlways;
      setScopeAlways();
   }

   F32 computeUpdatePriority(CameraScopeQuery *query, U32 mask, S32 skips) override
   {
      return fixedPriority ? priority : NetObject::computeUpdatePriority(query, mask, skips);
   }
   U32 packUpdate(NetConnection *, U32 mask, BitStream *stream) override
   {
      U32 sent = mask & 0xF & sendableBits;
      for (U32 i = 0; i < 4; i++)
         if (stream->writeBit((sent & (1u << i)) != 0))
            stream->writeUInt(values[i], 16);
      stream->writeUInt(paddingBytes, 3);
      stream->writeUInt(0, S32(8 * paddingBytes));
      packedMasks.push_back(sent);
      return mask & 0xF & ~sent;
   }
   void unpackUpdate(NetConnection *, BitStream *stream) override
   {
      U32 got = 0;
      for (U32 i = 0; i < 4; i++)
         if (stream->readBit())
         {
            values[i] = stream->readUInt(16);
            got |= 1u << i;
         }
      stream->readUInt(S32(8 * stream->readUInt(3)));
      unpackedMasks.push_back(got);
   }
   void queryCameraScope(NetConnection *connection, CameraScopeQuery *) override
   {
      for (SimObjectId id : visible)
         if (NetObject *object = dynamic_cast<NetObject *>(Sim::findObjectById(id)))
            connection->markInScope(object);
   }

   U32 values[4] = {};
   bool fixedPriority = false;
   F32 priority = 0;
   U32 sendableBits = 0xF;   ///< bits one packUpdate writes (the rest stay)
   U32 paddingBytes = 0;     ///< up to 4: makes updates larger
   std::vector<U32> packedMasks;
   std::vector<U32> unpackedMasks;
   std::vector<SimObjectId> visible;
};

/// The server side ghosts from here, the client side receives ghosts.
class GhostConnection : public NetConnection
{
   DeclareConsoleClass(GhostConnection, NetConnection);

public:
   bool canRemoteCreate() override { return true; }
   void onConnectionEstablished(bool isInitiator) override
   {
      if (isInitiator)
         setGhostTo(true);
      else
         setGhostFrom(true);
   }
   void onConnectionError(const char *error) override { errors.push_back(error); }
   std::vector<std::string> errors;
};

/// One data packet body written by one side, its note kept until settled.
struct GhostPacket
{
   NetConnection::PacketNote note;
   std::vector<U8> bytes;
};

class GhostTest : public SimTest
{
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      NetConnection::initVariables();
      client = connectClient();
      host = static_cast<GhostConnection *>(client->getRemoteConnection());
      scope = registered<GhostTestObject>();
      Sim::getRootGroup()->addObject(scope);
      host->setScopeObject(scope);
   }

   static GhostConnection *connectClient()
   {
      GhostConnection *connection = new GhostConnection;
      EXPECT_TRUE(connection->registerObject());
      Sim::getRootGroup()->addObject(connection);
      EXPECT_EQ(connection->connectLocal(), nullptr);
      Sim::getRootGroup()->addObject(connection->getRemoteConnection());
      return connection;
   }

   std::unique_ptr<GhostPacket> write(NetConnection *from)
   {
      NetObject::flushDirtyMasks();
      auto packet = std::make_unique<GhostPacket>();
      BitStream &out = *BitStream::getSharedPacketStream();
      from->writePacketBody(out, &packet->note);
      EXPECT_TRUE(out.isValid());
      packet->bytes.assign(out.getBuffer(), out.getBuffer() + out.getPosition());
      return packet;
   }
   void read(GhostPacket &packet, NetConnection *to)
   {
      BitStream in(packet.bytes.data(), S32(packet.bytes.size()));
      to->setPacketError("%s", "");
      to->readPacketBody(in);
      EXPECT_STREQ(NetConnection::getPacketError(), "");
   }
   static void settle(NetConnection *from, GhostPacket &packet, bool delivered)
   {
      if (delivered)
         from->onPacketDelivered(&packet.note);
      else
         from->onPacketLost(&packet.note);
   }
   /// A packet from one side to the other, read and delivered.
   void carry(NetConnection *from, NetConnection *to)
   {
      auto packet = write(from);
      read(*packet, to);
      settle(from, *packet, true);
   }
   void exchange(GhostConnection *clientSide)
   {
      carry(clientSide->getRemoteConnection(), clientSide);
      carry(clientSide, clientSide->getRemoteConnection());
   }
   /// Runs the ghost-always exchange until the server ghosts.
   void startGhosting(GhostConnection *clientSide)
   {
      NetConnection *server = clientSide->getRemoteConnection();
      server->activateGhosting();
      for (int i = 0; i < 4 && !server->isGhosting(); i++)
         exchange(clientSide);
      ASSERT_TRUE(server->isGhosting());
   }

   GhostTestObject *serverObject(bool visible = true)
   {
      GhostTestObject *object = registered<GhostTestObject>();
      Sim::getRootGroup()->addObject(object);
      if (visible)
         scope->visible.push_back(object->getId());
      return object;
   }
   void hide(NetObject *object)
   {
      auto &list = scope->visible;
      for (size_t i = 0; i < list.size(); i++)
         if (list[i] == object->getId())
         {
            list.erase(list.begin() + S64(i));
            return;
         }
   }
   /// The ghost of a server object on a client (the server side is the
   /// client's other half unless given).
   GhostTestObject *ghostOf(NetObject *object, NetConnection *clientSide = nullptr, NetConnection *server = nullptr)
   {
      clientSide = clientSide ? clientSide : client;
      server = server ? server : clientSide->getRemoteConnection();
      GhostRecord *record = server->findGhostRecord(object);
      return record ? dynamic_cast<GhostTestObject *>(clientSide->ghostForIndex(S32(record->ghostIndex))) : nullptr;
   }

   GhostConnection *client = nullptr;
   GhostConnection *host = nullptr;
   GhostTestObject *scope = nullptr;
};
