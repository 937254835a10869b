// Fuzzes what a client reads of a flying vehicle: when the first byte is odd
// its control state (FlyingVehicle::readPacketData), else a ghost update
// (FlyingVehicle::unpackUpdate). The ghost is bound to a registered datablock
// without a shape. Checks that a packet is refused with an update's message
// or leaves a finite rigid state and a thrust direction of 0 to 2 (forward,
// backward, up).
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGhost.h"
#include "game/gameConnection.h"
#include "game/vehicles/flyingVehicle.h"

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

   FlyingVehicleData *made = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      made = new FlyingVehicleData;
      made->integration = 2;
      made->minDrag = 0.5f;
      made->maneuveringForce = 100;
      made->maxSpeed = 200;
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

   FuzzGhost<FlyingVehicle> *flyer = new FuzzGhost<FlyingVehicle>;
   flyer->setDataBlock(made);
   flyer->onNewDataBlock(made);
   connection->setPacketError("%s", "");
   if (controlState)
      flyer->readPacketData(connection, &stream);
   else
      flyer->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(isRefusal(error));
   else
   {
      const RigidBody &rigid = flyer->rigid;
      check(finite(rigid.position) && finite(rigid.linearMomentum) && finite(rigid.angularMomentum));
      check(flyer->getThrustDirection() >= 0 && flyer->getThrustDirection() <= FlyingVehicle::ThrustUp);
      check(std::isfinite(flyer->getSteering().x) && std::isfinite(flyer->getSteering().y));
   }
   delete flyer;
   return 0;
}
