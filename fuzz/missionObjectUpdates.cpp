// Fuzzes a ghost's reading of the mission objects' updates: the first byte
// picks the class (physical zone, mission area, mission region, way point,
// spawn sphere, trigger), the rest is the update. Checks
// that a packet either is refused as "Invalid packet." or leaves a volume
// whose edges name only its own faces and points, and a finite place.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "math/mathFinite.h"
#include "game/gameConnection.h"
#include "game/missionArea.h"
#include "game/missionMarker.h"
#include "game/physicalZone.h"
#include "game/trigger.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
   template <class Base>
   class FuzzGhost : public Base
   {
   public:
      FuzzGhost() { this->mNetFlags |= NetObject::IsGhost; }
   };

   void checkVolume(const ConvexPolyhedron &polyhedron)
   {
      for (const PolyhedronEdge &edge : polyhedron.edges)
         check(edge.face[0] < polyhedron.planes.size() && edge.face[1] < polyhedron.planes.size() &&
               edge.vertex[0] < polyhedron.points.size() && edge.vertex[1] < polyhedron.points.size());
   }

   void checkPlace(const SceneObject *object)
   {
      check(isFinite(object->getTransform()));
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1)
      return 0;
   U8 kind = data[0] % 6;
   data++, size--;
   std::vector<U8> buffer(data, data + size);
   buffer.resize(size + 1);
   BitStream stream(buffer.data(), S32(size));
   connection->setPacketError("%s", "");
   if (kind == 0)
   {
      FuzzGhost<PhysicalZone> zone;
      zone.unpackUpdate(connection, &stream);
      const char *error = NetConnection::getPacketError();
      if (error[0])
         check(strcmp(error, "Invalid packet.") == 0);
      else
         checkPlace(&zone);
      checkVolume(zone.getPolyhedron());
   }
   else if (kind == 1)
   {
      FuzzGhost<MissionArea> area;
      area.unpackUpdate(connection, &stream);
   }
   else if (kind == 2)
   {
      FuzzGhost<MissionRegion> region;
      region.unpackUpdate(connection, &stream);
   }
   else if (kind == 5)
   {
      FuzzGhost<Trigger> *trigger = new FuzzGhost<Trigger>;
      trigger->unpackUpdate(connection, &stream);
      const char *error = NetConnection::getPacketError();
      if (!error[0])
         checkPlace(trigger);
      checkVolume(trigger->getPolyhedron());
      delete trigger;
   }
   else
   {
      // Markers: refused, or a finite place.
      MissionMarker *marker = kind == 3 ? static_cast<MissionMarker *>(new FuzzGhost<WayPoint>)
                                        : static_cast<MissionMarker *>(new FuzzGhost<SpawnSphere>);
      marker->unpackUpdate(connection, &stream);
      if (!NetConnection::getPacketError()[0])
         checkPlace(marker);
      delete marker;
   }
   return 0;
}
