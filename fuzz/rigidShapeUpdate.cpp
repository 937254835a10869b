// Fuzzes what a client reads of a rigid shape: when the first byte is odd
// its control state (RigidShape::readPacketData, after ShapeBase's), else a
// ghost update (RigidShape::unpackUpdate). The ghost is bound to a
// registered datablock without a shape. Checks that a packet is refused with
// an update's message or leaves a finite rigid state.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGhost.h"
#include "game/gameConnection.h"
#include "game/rigidShape.h"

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
      return FuzzGhosts::isShapeBaseRefusal(error) ||
             std::strcmp(error, "Invalid packet RigidShape::unpackUpdate()") == 0 ||
             std::strcmp(error, "Invalid packet RigidShape::readPacketData()") == 0;
   }

   RigidShapeData *made = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      made = new RigidShapeData;
      made->integration = 2;
      made->dragForce = 0.5f;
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

   FuzzGhost<RigidShape> *crate = new FuzzGhost<RigidShape>;
   crate->setDataBlock(made);
   crate->onNewDataBlock(made);
   connection->setPacketError("%s", "");
   if (controlState)
      crate->readPacketData(connection, &stream);
   else
      crate->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(isRefusal(error));
   else
   {
      const RigidBody &rigid = crate->rigid;
      check(finite(rigid.position) && finite(rigid.linearMomentum) && finite(rigid.angularMomentum));
      check(std::isfinite(rigid.orientation.w));
   }
   delete crate;
   return 0;
}
