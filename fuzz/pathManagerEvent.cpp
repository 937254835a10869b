// Arbitrary bytes read as a run of path events at a client: each is
// unpacked and, when the connection took it, filed in the client's path
// manager. The reader never reads past the packet, a refused event changes
// nothing, and every entry keeps its four knot arrays of one length.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "sim/netConnection.h"
#include "sim/pathManagerEvent.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   if (size > 4096)
      return 0;
   static NetConnection *connection = new NetConnection;
   PathManager manager(false);
   gClientPathManager = &manager;

   std::vector<U8> buffer(data, data + size);
   BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(size));
   for (int i = 0; i < 64 && stream.isValid(); i++)
   {
      const U32 countBefore = manager.getPathCount();
      PathManagerEvent *event = new PathManagerEvent;
      event->incRef();
      connection->setPacketError("%s", "");
      event->unpack(connection, &stream);
      const bool refused = NetConnection::getPacketError()[0] != 0 || !stream.isValid();
      if (refused)
         check(manager.getPathCount() == countBefore);
      else
      {
         const PathEntry &entry = event->getEntry();
         check(entry.positions.size() * size_t(PathManagerEvent::KnotBits) <= size * 8);
         event->process(connection);
         check(manager.getPathCount() <= countBefore + 1);
      }
      event->decRef();
   }
   for (U32 i = 0; i < manager.getPathCount(); i++)
   {
      const PathEntry *entry = manager.getPath(i);
      const U32 knots = entry->positions.size();
      check(entry->rotations.size() == knots && entry->msToNext.size() == knots &&
            entry->smoothingTypes.size() == knots);
   }
   gClientPathManager = nullptr;
   return 0;
}
