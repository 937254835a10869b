/*
 * Stores the knot tables of numbered paths and passes them to client connections and to or from a
 * demo stream. Paths are appended by allocatePath and filled by updatePath, or filed whole by
 * setPath or readDemoPaths. The manager owns its heap-allocated entries until clearPaths deletes
 * them, which also ends the validity of every index and of pointers from getPath.
 */
#include "sim/pathManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/stream.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "math/mathBits.h"
#include "sim/netConnection.h"
#include "sim/pathManagerEvent.h"

PathManager *gServerPathManager = nullptr;
PathManager *gClientPathManager = nullptr;

namespace
{
   // Bytes of one knot in the demo block, and of a path's header.
   const U32 DemoKnotBytes = 16;
   // Two U32 values make the header, and three F32 plus one U32 make a knot. Both sizes must
   // follow any change to writeDemoPaths, since the reader's limits rest on them.
   const U32 DemoPathBytes = 8;

   U32 addSaturating(U32 total, U32 value)
   {
      // Compares with the room left instead of adding first, because the sum itself could wrap.
      return value > 0xFFFFFFFFu - total ? 0xFFFFFFFFu : total + value;
   }
}

PathManager::PathManager(bool isServer)
   : mIsServer(isServer), mGeneration(0)
{
}

PathManager::~PathManager()
{
   clearPaths();
}

U32 PathManager::allocatePath()
{
   mPaths.pushBack(new PathEntry);
   return mPaths.size() - 1;
}

void PathManager::updatePath(U32 index, const Vector<Point3F> &positions, const Vector<QuaternionF> &rotations,
                             const Vector<S32> &msToNext, const Vector<U32> &smoothingTypes)
{
   if (index >= mPaths.size())
   {
      Con::printError("PathManager::updatePath - path %u does not exist (%u paths)", index, mPaths.size());
      return;
   }
   PathEntry &entry = *mPaths[index];
   const U32 count = positions.size();
   entry.positions = positions;
   entry.rotations = rotations;
   entry.smoothingTypes = smoothingTypes;
   entry.msToNext.resize(count);
   entry.totalTime = 0;
   for (U32 i = 0; i < count; i++)
   {
      // Missing and non-positive times become 0, tested while still signed so that -5 does not
      // turn into about 4.29 billion. Three knots with times 1000 and -5 store 1000, 0, 0 and a
      // total of 1000.
      U32 time = i < msToNext.size() && msToNext[i] > 0 ? U32(msToNext[i]) : 0;
      entry.msToNext[i] = time;
      entry.totalTime = addSaturating(entry.totalTime, time);
   }

   if (!mIsServer || !Sim::gClientGroup)
      return;
   for (SimObject *member : *Sim::gClientGroup)
   {
      NetConnection *connection = dynamic_cast<NetConnection *>(member);
      // The clear flag is false, so this event replaces one path and leaves the others.
      // Connections that were not sent the paths are passed over.
      if (connection && connection->getMissionPathsSent())
         connection->queueEvent(new PathManagerEvent(index, false, entry));
   }
}

void PathManager::clearPaths()
{
   for (PathEntry *entry : mPaths)
      delete entry;
   mPaths.clear();
   mGeneration++;
}

U32 PathManager::pathDuration(U32 index) const
{
   return index < mPaths.size() ? mPaths[index]->totalTime : 0;
}

U32 PathManager::pathTimeBitCount(U32 index) const
{
   return bitsToHold(pathDuration(index));
}

bool PathManager::setPath(U32 index, const PathEntry &entry)
{
   // An index equal to the count appends, so paths filed in order from 0 build the table; a gap is
   // refused.
   if (index > mPaths.size())
      return false;
   if (index == mPaths.size())
      mPaths.pushBack(new PathEntry(entry));
   else
      *mPaths[index] = entry;
   return true;
}

void PathManager::transmitPaths(NetConnection *connection)
{
   for (U32 i = 0; i < mPaths.size(); i++)
      connection->queueEvent(new PathManagerEvent(i, i == 0, *mPaths[i]));
}

bool PathManager::writeDemoPaths(Stream &stream) const
{
   stream.write(U32(mPaths.size()));
   for (const PathEntry *entry : mPaths)
   {
      stream.write(entry->totalTime);
      stream.write(U32(entry->positions.size()));
      for (U32 k = 0; k < entry->positions.size(); k++)
      {
         stream.write(entry->positions[k].x);
         stream.write(entry->positions[k].y);
         stream.write(entry->positions[k].z);
         // A missing time is written as 0 to keep every knot at 16 bytes. Rotations and smoothing
         // types are not written.
         stream.write(k < entry->msToNext.size() ? entry->msToNext[k] : 0u);
      }
   }
   return stream.getStatus() == Stream::Ok;
}

bool PathManager::readDemoPaths(Stream &stream)
{
   // Clearing first means that every early return leaves an empty table; it also raises the
   // generation, even when the read fails.
   clearPaths();
   U32 count = 0;
   if (!stream.read(&count))
      return false;
   auto left = [&stream]() { return stream.getSize() - stream.getPosition(); };
   // Dividing the bytes left avoids the overflow that multiplying a huge count could cause. With
   // 40 bytes left, at most 5 path headers can follow.
   if (count > left() / DemoPathBytes)
      return false;
   for (U32 i = 0; i < count; i++)
   {
      U32 total = 0, knots = 0;
      // The knot limit is taken after the header is read: 40 bytes left then allow 2 knots. This
      // check comes before the arrays are sized from the count.
      if (!stream.read(&total) || !stream.read(&knots) || knots > left() / DemoKnotBytes)
      {
         clearPaths();
         return false;
      }
      PathEntry *entry = new PathEntry;
      // Filed before its knots are read, so that clearPaths also frees it if the stream fails.
      mPaths.pushBack(entry);
      entry->totalTime = total;
      entry->positions.resize(knots);
      entry->msToNext.resize(knots);
      for (U32 k = 0; k < knots; k++)
      {
         Point3F &p = entry->positions[k];
         stream.read(&p.x);
         stream.read(&p.y);
         stream.read(&p.z);
         stream.read(&entry->msToNext[k]);
      }
   }
   if (stream.getStatus() != Stream::Ok)
   {
      clearPaths();
      return false;
   }
   return true;
}

ConsoleFunction(clearServerPaths, void, 1, 1, "")
{
   // Empties only the server's table; no event is queued, so this call by itself tells the clients
   // nothing.
   if (gServerPathManager)
      gServerPathManager->clearPaths();
}
