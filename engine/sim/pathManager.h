// Path managers: the knot tables of the mission's paths, numbered from 0,
// that path cameras and moving objects follow by number. The server and
// the client each have one between game start-up and shut-down; the server's
// is filled from the mission's paths, the client's from the server.
//
// Invariants a caller must know:
// - Every entry's four knot arrays have the knot count as their length
//   (entries read from a demo carry positions and msToNext only), and its
//   total time is the sum of its msToNext values, saturating at 0xFFFFFFFF.
// - An index names an entry only while it is below getPathCount().
//
// Demo block (client manager; little-endian through the stream's helpers):
//   U32   path count
//   per path:
//     U32   total time (ms)
//     U32   knot count k
//     k x   F32 x, F32 y, F32 z, U32 msToNext
// A block whose counts need more bytes than the stream has left is refused:
// the reader answers false and leaves the table empty.
#pragma once
#include "core/tVector.h"
#include "math/mathPoint.h"
#include "math/mathQuaternion.h"
#include "platform/types.h"

class NetConnection;
class Stream;

struct PathEntry
{
   U32 totalTime = 0;
   Vector<Point3F> positions;
   Vector<QuaternionF> rotations;
   Vector<U32> smoothingTypes;   ///< 0 linear, 1 spline
   Vector<U32> msToNext;
};

class PathManager
{
public:
   explicit PathManager(bool isServer);
   ~PathManager();

   bool isServer() const { return mIsServer; }

   /// Appends a new empty entry and answers its index.
   U32 allocatePath();
   /// Copies the knots into entry index and sets its total time; an index
   /// past the entries is refused with a console error. Negative times
   /// count 0. The server then sends the path to every connection in
   /// "ClientGroup" that has received the paths.
   void updatePath(U32 index, const Vector<Point3F> &positions, const Vector<QuaternionF> &rotations,
                   const Vector<S32> &msToNext, const Vector<U32> &smoothingTypes);
   void clearPaths();
   /// Files a copy of entry under index: replaces the entry below the
   /// count, appends one at the count; false (nothing changes) past it.
   bool setPath(U32 index, const PathEntry &entry);
   /// Grows with every clearPaths: an id handed out before names nothing.
   U32 getGeneration() const { return mGeneration; }
   U32 getPathCount() const { return mPaths.size(); }
   const PathEntry *getPath(U32 index) const { return index < mPaths.size() ? mPaths[index] : nullptr; }
   /// Total time of the path (0 for an index past the entries).
   U32 pathDuration(U32 index) const;
   /// Bits that hold the path's total time.
   U32 pathTimeBitCount(U32 index) const;

   /// Queues every path to a client connection, index 0 with the clear
   /// flag; with no paths nothing is queued.
   void transmitPaths(NetConnection *connection);

   bool writeDemoPaths(Stream &stream) const;
   bool readDemoPaths(Stream &stream);

private:
   bool mIsServer;
   U32 mGeneration;
   Vector<PathEntry *> mPaths;
};

extern PathManager *gServerPathManager;
extern PathManager *gClientPathManager;
