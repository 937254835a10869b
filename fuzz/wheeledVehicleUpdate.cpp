// Fuzzes what a client reads of a wheeled vehicle: when the first byte is
// odd its control state (WheeledVehicle::readPacketData, after Vehicle's and
// ShapeBase's), else a ghost update (WheeledVehicle::unpackUpdate). The ghost
// is bound to a registered four-wheeled datablock (wheels set by hand, no
// shape), and one tire and one spring are registered for the ids a packet
// may name. Checks that a packet is refused with an update's message or
// leaves a finite rigid state, wheels whose tire and spring are both of
// their class or both absent, wheel steering within [-1, 1] and finite
// spins and deflections.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGhost.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"
#include "game/vehicles/wheeledVehicle.h"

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
             std::strcmp(error, "Invalid packet Vehicle::readPacketData()") == 0 ||
             std::strcmp(error, "Invalid packet WheeledVehicle::unpackUpdate()") == 0 ||
             std::strcmp(error, "Invalid packet WheeledVehicle::readPacketData()") == 0;
   }

   WheeledVehicleData *made = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      made = new WheeledVehicleData;
      made->integration = 2;
      made->wheelCount = 4;
      const Point3F hubs[] = {{1, 1.4f, -0.5f}, {-1, 1.4f, -0.5f}, {1, -1.4f, -0.5f}, {-1, -1.4f, -0.5f}};
      const S32 opposite[] = {1, 0, 3, 2};
      for (S32 i = 0; i < 4; i++)
      {
         made->wheels[i].position = hubs[i];
         made->wheels[i].opposite = opposite[i];
      }
      made->assignId();
      made->registerObject();
      WheeledVehicleTire *tire = new WheeledVehicleTire;
      tire->assignId();
      tire->registerObject();
      WheeledVehicleSpring *spring = new WheeledVehicleSpring;
      spring->assignId();
      spring->registerObject();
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

   FuzzGhost<WheeledVehicle> *car = new FuzzGhost<WheeledVehicle>;
   car->setDataBlock(made);
   car->onNewDataBlock(made);
   connection->setPacketError("%s", "");
   if (controlState)
      car->readPacketData(connection, &stream);
   else
      car->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(isRefusal(error));
   else
   {
      const RigidBody &rigid = car->rigid;
      check(finite(rigid.position) && finite(rigid.linearMomentum) && finite(rigid.angularMomentum));
      for (S32 i = 0; i < car->getWheelCount(); i++)
      {
         const WheeledVehicle::Wheel &wheel = car->getWheel(i);
         check(!wheel.tire == !wheel.spring);
         check(wheel.steering >= -1 && wheel.steering <= 1);
         check(std::isfinite(wheel.avel) && std::isfinite(wheel.Dy) && std::isfinite(wheel.Dx));
      }
   }
   delete car;
   return 0;
}
