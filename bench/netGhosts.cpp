// Ghosting cost on a server: 1,000 ghosted objects, a tenth of them changing
// every 32 ms tick, sent to 32 and then 128 local-pair clients whose camera
// sees every object. Prints the server's time per tick (the clients' reading
// of what it sent taken out), the bytes per client per packet and the
// largest packet against the negotiated size.
#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "math/mathRandom.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "sim/netObject.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
   const int ObjectCount = 1000;
   // The first 300 ticks carry the same load as the measured ones. They give the initial sending
   // of all 1,000 objects to the clients time to pass before the averages begin.
   const int WarmUpTicks = 300;
   const int MeasuredTicks = 300;

   // Sum of the time the client ends spend in readPacketBody. run subtracts it from the time of
   // the server pass, so it must cover the same ticks as serverSeconds.
   double clientReadSeconds = 0;
   long serverPackets = 0;
   long serverBytes = 0;
   long largestPacket = 0;

   double seconds(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   /// A position (three floats) and a state word, under two dirty bits.
   class BenchObject : public NetObject
   {
      DeclareConsoleClass(BenchObject, NetObject);

   public:
      BenchObject() { mNetFlags |= Ghostable; }
      static void declareFields() {}
      // Bit 1 of the mask stands for the position, bit 2 for the state. The flag bits are written
      // even for a clean part, because unpackUpdate reads both unconditionally. An update with
      // mask 3 takes 1 + 96 + 1 + 16 = 114 bits, one with mask 1 takes 98.
      U32 packUpdate(NetConnection *, U32 mask, BitStream *stream) override
      {
         if (stream->writeBit(mask & 1))
            for (F32 value : position)
               stream->write(value);
         // Sixteen bits are enough: a run increments states 600 x 100 = 60,000 times in all, so
         // even a single object could not pass 65,535.
         if (stream->writeBit(mask & 2))
            stream->writeUInt(state, 16);
         return 0;
      }
      // Must mirror packUpdate bit for bit. A different order or width would misread the rest of
      // the packet, which holds other objects' updates.
      void unpackUpdate(NetConnection *, BitStream *stream) override
      {
         if (stream->readBit())
            for (F32 &value : position)
               stream->read(&value);
         if (stream->readBit())
            state = stream->readUInt(16);
      }
      F32 position[3] = {};
      U32 state = 0;
   };

   /// Sees every object.
   class BenchCamera : public NetObject
   {
      DeclareConsoleClass(BenchCamera, NetObject);

   public:
      static void declareFields() {}
      void queryCameraScope(NetConnection *connection, CameraScopeQuery *) override
      {
         for (NetObject *object : *objects)
            connection->markInScope(object);
      }
      // Borrowed from run, which sets it before any connection uses the camera. The vector must
      // outlive the camera's use as a scope object.
      std::vector<NetObject *> *objects = nullptr;
   };

   class BenchGhostConnection : public NetConnection
   {
      DeclareConsoleClass(BenchGhostConnection, NetConnection);

   public:
      bool canRemoteCreate() override { return true; }
      // The end that opened the connection is the client and accepts ghosts; the other end is the
      // server and sends them.
      void onConnectionEstablished(bool isInitiator) override
      {
         if (isInitiator)
            setGhostTo(true);
         else
            setGhostFrom(true);
      }
      void writePacketBody(BitStream &stream, PacketNote *note) override
      {
         NetConnection::writePacketBody(stream, note);
         // Both ends of a local pair live in this process, so this test keeps the packets going
         // from client to server out of the figures.
         if (!isConnectionToServer())
         {
            // The header and rates come before the body: the whole packet.
            long bytes = long(stream.getPosition());
            serverPackets++;
            serverBytes += bytes;
            if (bytes > largestPacket)
               largestPacket = bytes;
         }
      }
      void readPacketBody(BitStream &stream) override
      {
         // The clock starts before the base class reads, but the time is added only on the
         // client's end. What the server reads from its clients stays in the server's cost if it
         // falls inside the timed pass.
         auto start = std::chrono::steady_clock::now();
         NetConnection::readPacketBody(stream);
         if (isConnectionToServer())
            clientReadSeconds += seconds(start);
      }
   };

   void run(int clientCount)
   {
      std::vector<NetObject *> objects;
      std::vector<BenchObject *> benchObjects;
      for (int i = 0; i < ObjectCount; i++)
      {
         BenchObject *object = new BenchObject;
         object->registerObject();
         Sim::getRootGroup()->addObject(object);
         objects.push_back(object);
         benchObjects.push_back(object);
      }
      BenchCamera *camera = new BenchCamera;
      camera->objects = &objects;
      camera->registerObject();
      Sim::getRootGroup()->addObject(camera);

      std::vector<NetConnection *> clients;
      for (int i = 0; i < clientCount; i++)
      {
         BenchGhostConnection *client = new BenchGhostConnection;
         client->registerObject();
         Sim::getRootGroup()->addObject(client);
         // A true result means the pair could not be made; the run then ends with no figures
         // printed.
         if (client->connectLocal())
            return;
         NetConnection *host = client->getRemoteConnection();
         Sim::getRootGroup()->addObject(host);
         // The camera is set before ghosting starts, so the host already has something to ask
         // which objects are in scope.
         host->setScopeObject(camera);
         host->activateGhosting();
         clients.push_back(client);
      }

      // The fixed seed gives the runs with 32 and 128 clients the same sequence of changes, so
      // their figures can be compared.
      MRandomLCG random(1);
      double serverSeconds = 0;
      for (int tick = 0; tick < WarmUpTicks + MeasuredTicks; tick++)
      {
         if (tick == WarmUpTicks)
         {
            // All counters restart together. Clearing serverSeconds without clientReadSeconds
            // would subtract warm-up reading from measured time. The globals also still hold the
            // previous run's sums until this point.
            serverSeconds = 0;
            clientReadSeconds = 0;
            serverPackets = serverBytes = largestPacket = 0;
         }
         // 100 picks with repeats allowed, so slightly fewer distinct objects change: about 95 on
         // average.
         for (int k = 0; k < ObjectCount / 10; k++)
         {
            BenchObject *object = benchObjects[random.nextInt() % ObjectCount];
            object->position[0] += 1.0f;
            object->state++;
            // An odd number marks the position alone, an even one marks position and state, so
            // updates of both sizes occur.
            object->markDirty(random.nextInt() & 1 ? 1 : 3);
         }
         Platform::advanceTime(32);
         Sim::advanceTime(32);
         auto start = std::chrono::steady_clock::now();
         // Only the server pass is timed. Local delivery runs the clients' reading inside it,
         // which is why that reading is measured separately and taken out after the loop.
         NetConnection::processServerSide();
         serverSeconds += seconds(start);
         NetConnection::processClientSide();
      }
      serverSeconds -= clientReadSeconds;

      S32 ghosts = 0;
      // A check that the load was real: with all objects ghosted, 32 clients hold 32,000 between
      // them.
      for (NetConnection *client : clients)
         ghosts += client->getGhostsActive();
      // For example, 2.4 s over 300 ticks is 8 ms per tick, or 25% of a 32 ms tick. The two
      // conditionals guard against no packets and no clients.
      printf("  %3d clients: server %.3f ms per tick (%.0f%% of a 32 ms tick), %.0f bytes per client per packet, "
             "largest packet %ld bytes (negotiated %u), %d ghosts on the clients\n",
             clientCount, serverSeconds * 1000.0 / MeasuredTicks, serverSeconds * 1000.0 / MeasuredTicks / 32.0 * 100.0,
             serverPackets ? double(serverBytes) / double(serverPackets) : 0.0, largestPacket,
             clients.empty() ? 0u : clients[0]->getRemoteConnection()->getCurrentRate().packetSize, ghosts);

      // The server end is reached through the client, so it has to be deleted first. Connections
      // go before the objects and the camera they refer to.
      for (NetConnection *client : clients)
      {
         client->getRemoteConnection()->deleteObject();
         client->deleteObject();
      }
      for (NetObject *object : objects)
         object->deleteObject();
      camera->deleteObject();
   }
}

ImplementNetObjectClass(BenchObject);
ImplementNetObjectClass(BenchCamera);
ImplementConsoleClass(BenchGhostConnection);

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   NetConnection::initVariables();
   Con::setVariableInt("$pref::Net::PacketRateToClient", 32);
   printf("Ghosting %d objects, a tenth changing every 32 ms tick, to local-pair clients seeing them all\n",
          ObjectCount);
   for (int clients : {32, 128})
      run(clients);
   Sim::shutdown();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
