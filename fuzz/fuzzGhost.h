// Shared by the fuzz targets of a ghost's update: a ghost of the class under
// test, the one connection of the process, and the reading of the input as
// the ghost's update.
//
// FuzzGhosts::connection() starts the console and the simulation, so a
// target calls it before it makes its ghost.
#pragma once
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "sim/netConnection.h"
#include "sim/netObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The object as a connection makes it on the client.
template <class Base>
class FuzzGhost : public Base
{
public:
   FuzzGhost() { this->mNetFlags |= NetObject::IsGhost; }
};

namespace FuzzGhosts
{
   /// The console and the simulation once, and the connection the updates
   /// arrive on.
   inline NetConnection *connection()
   {
      static NetConnection *made = [] {
         FuzzConsole::start(FuzzConsole::WithSimulation);
         return new NetConnection;
      }();
      return made;
   }

   /// Reads the bytes as the ghost's update; the packet error it left ("" when
   /// none).
   inline const char *unpack(NetObject &ghost, const uint8_t *data, size_t size)
   {
      std::vector<U8> buffer(data, data + size);
      BitStream stream(buffer.data(), S32(buffer.size()));
      NetConnection::clearPacketError();
      ghost.unpackUpdate(connection(), &stream);
      return NetConnection::getPacketError();
   }

   /// Whether the error is one a shape-based object's update (GameBase's
   /// part and then ShapeBase's) refuses a packet with.
   inline bool isShapeBaseRefusal(const char *error)
   {
      return std::strcmp(error, "Invalid packet.") == 0 ||
             std::strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0 ||
             std::strcmp(error, "Invalid packet from server.") == 0 ||
             std::strcmp(error, "Invalid packet (mounted images).") == 0;
   }

   /// The same for a ghost whose one refusal is "Invalid packet.".
   inline void unpackOrRefuse(NetObject &ghost, const uint8_t *data, size_t size)
   {
      const char *error = unpack(ghost, data, size);
      if (error[0])
         check(std::strcmp(error, "Invalid packet.") == 0);
   }
}
