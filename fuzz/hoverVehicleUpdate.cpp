// Fuzzes what a client reads of a hover vehicle: when the first byte is odd
// its control state (Vehicle's readPacketData), else a ghost update
// (HoverVehicle::unpackUpdate). The ghost is bound to a registered datablock
// without a shape. Checks that a packet is refused with an update's message
// or leaves a finite rigid state and a thrust direction of 0 to 2.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGhost.h"
#include "game/gameConnection.h"
#include "game/vehicles/hoverVehicle.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
   class FuzzConnection : public GameConnection
   {
   public:
      FuzzConnection()
      {
         setGhostTo(true);
         setIsConnectionToServer();
      }
   };

   bool finite(const Point3F &p)
   {
      return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
   }

   bool isRefusal(const char *error)
   {
      return FuzzGhosts::isShapeBaseRefusal(error) || std::strcmp(error, "Invalid packet Vehicle::unpackUpdate()") == 0 ||
             std::strcmp(error, "Invalid packet Vehicle::readPacketData()") == 0;
   }

   HoverVehicleData *made = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      made = new HoverVehicleData;
      made->integration = 2;
      made->dragForce = 0.5f;
      made->mainThrustForce = 100;
      made->maxThrustSpeed = 200;
      made->assignId();
      made->registerObject();
      FuzzConnection *connection = new FuzzConnection;
      connection->registerObject();
      return connection;
   }();
   if (size < 1)
      return 0;
   const bool controlState = data[0] & 1;
   data++, size--;
   U8 buffer[512] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));

   FuzzGhost<HoverVehicle> *bike = new FuzzGhost<HoverVehicle>;
   bike->setDataBlock(made);
   bike->onNewDataBlock(made);
   connection->setPacketError("%s", "");
   if (controlState)
      bike->readPacketData(connection, &stream);
   else
      bike->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(isRefusal(error));
   else
   {
      const RigidBody &rigid = bike->rigid;
      check(finite(rigid.position) && finite(rigid.linearMomentum) && finite(rigid.angularMomentum));
      check(bike->getThrustDirection() >= 0 && bike->getThrustDirection() <= HoverVehicle::ThrustNone);
      check(std::isfinite(bike->getSteering().x) && std::isfinite(bike->getSteering().y));
   }
   delete bike;
   return 0;
}
