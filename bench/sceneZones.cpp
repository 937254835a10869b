// Zoning and scoping figures of the scene graph: moves per second (a
// transform change re-bins the object and re-zones it) of 10,000 objects
// among 20 interiors of two zones each, and the time of one network scoping
// pass over those objects from a camera that sees them all.
#include "math/mathRandom.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "sim/sceneObject.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// Fills a server scene graph with two-zone interiors and small boxes, then times two things on
// that one scene: relocating the boxes and scoping them to a connection that merely counts.
// Interiors go in before the boxes, so their zones exist when the boxes arrive. A box's move goes
// through setTransform, while the interiors answer which of their zones a box touches. The scoping
// pass runs after the moves and so sees the boxes where those left them.
const F32 WorldSize = 1000.0f;
const U32 ObjectCount = 10000;
const U32 InteriorCount = 20;
const U32 MoveCount = 200000;

class BenchObject : public SceneObject
{
public:
   BenchObject(const Point3F &position)
   {
      mTypeMask = 1;
      mNetFlags |= Ghostable;
      // Set before moveTo, so the first transform already works with the two-unit box.
      mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
      moveTo(position);
   }
   void moveTo(const Point3F &position)
   {
      MatrixF transform;
      transform.setPosition(position);
      setTransform(transform);
   }
};

// An interior stand-in: its box split into two zones along x.
class BenchInterior : public SceneObject
{
public:
   BenchInterior(const Point3F &centre)
   {
      mTypeMask = 1;
      mObjBox = Box3F(-20, -20, -10, 20, 20, 10);
      MatrixF transform;
      transform.setPosition(centre);
      setTransform(transform);
   }
   bool onAddToScene(SceneGraph *graph) override
   {
      mSceneGraph = graph;
      // The two zones are registered first, as the zone queries below count from
      // getZoneRangeStart().
      graph->registerZones(this, 2);
      graph->zoneInsert(this);
      return true;
   }
   void onRemoveFromScene() override
   {
      mSceneGraph->unregisterZones(this);
      mSceneGraph->zoneRemove(this);
      // Cleared last, because both calls above go through this pointer.
      mSceneGraph = nullptr;
   }
   // On entry count is the room in zones, on return the number written. With an interior spanning
   // x = 100 to 140 the middle is 120: a box from 119 to 121 gets both zones, one from 138.5 to
   // 140.5 only the second. The result is true when the box sticks out of the interior on some
   // side, as that second one does. Overlap itself is not tested here.
   bool getObjectZones(SceneObject *object, U32 *zones, U32 &count) override
   {
      const Box3F &box = object->getWorldBox();
      const Box3F &own = getWorldBox();
      F32 middle = (own.min.x + own.max.x) / 2;
      U32 room = count;
      count = 0;
      if (box.min.x < middle && count < room)
         zones[count++] = getZoneRangeStart();
      if (box.max.x >= middle && count < room)
         zones[count++] = getZoneRangeStart() + 1;
      return box.min.x < own.min.x || box.max.x > own.max.x || box.min.y < own.min.y || box.max.y > own.max.y ||
             box.min.z < own.min.z || box.max.z > own.max.z;
   }
   U32 getPointZone(const Point3F &) override { return 0; }
   // Flags is used as one byte per zone, indexed by zone number. Both zones are marked whatever
   // the camera position, so nothing inside an interior is held back by its walls.
   bool scopeStep(const Point3F &, F32, void *flags) override
   {
      static_cast<U8 *>(flags)[getZoneRangeStart()] = 1;
      static_cast<U8 *>(flags)[getZoneRangeStart() + 1] = 1;
      return true;
   }
};

class CountingConnection : public NetConnection
{
public:
   void markInScope(NetObject *) override { marked++; }
   // Runs on across passes; main divides it by the number of passes.
   U32 marked = 0;
};

Point3F randomPoint(MRandomLCG &random, F32 size)
{
   return Point3F(random.nextFloat() * size, random.nextFloat() * size, random.nextFloat() * 20.0f - 10.0f);
}

}

int main()
{
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   // The root goes in before anything else is inserted into the graph.
   gServerSceneGraph->insertObject(gServerSceneRoot);

   MRandomLCG random(1234);
   std::vector<std::unique_ptr<BenchInterior>> interiors;
   for (U32 i = 0; i < InteriorCount; i++)
   {
      interiors.emplace_back(new BenchInterior(randomPoint(random, WorldSize)));
      gServerContainer.addObject(interiors.back().get());
      gServerSceneGraph->insertObject(interiors.back().get());
   }
   // A tenth of the objects start inside interiors, so moves cross zones.
   std::vector<std::unique_ptr<BenchObject>> objects;
   for (U32 i = 0; i < ObjectCount; i++)
   {
      Point3F position = randomPoint(random, WorldSize);
      // Here i is a multiple of 10, so i % 20 is 0 or 10 and these 1,000 objects share interiors 0
      // and 10. At the exact centre a box straddles the middle and lies in both zones.
      if (i % 10 == 0)
         position = interiors[i % InteriorCount]->getPosition();
      objects.emplace_back(new BenchObject(position));
      gServerContainer.addObject(objects.back().get());
      gServerSceneGraph->insertObject(objects.back().get());
   }

   // Targets are drawn before the clock starts, which keeps random numbers out of the figure. Each
   // object moves 20 times, and since 10 divides ObjectCount, the same tenth hops between
   // interiors every time.
   std::vector<Point3F> targets(MoveCount);
   for (U32 i = 0; i < MoveCount; i++)
      targets[i] = i % 10 == 0 ? interiors[random.nextInt() % InteriorCount]->getPosition()
                               : randomPoint(random, WorldSize);
   auto start = std::chrono::steady_clock::now();
   for (U32 i = 0; i < MoveCount; i++)
      objects[i % ObjectCount]->moveTo(targets[i]);
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   std::printf("moves (setTransform, re-bin, rezone) of %u objects among %u interiors: %.0f per second\n",
               ObjectCount, InteriorCount, MoveCount / seconds);

   CountingConnection connection;
   const U32 passes = 200;
   start = std::chrono::steady_clock::now();
   // From the centre of the world the farthest corner is about 707 units away, well within the
   // 2000 given.
   for (U32 i = 0; i < passes; i++)
      gServerSceneGraph->scopeScene(Point3F(WorldSize / 2, WorldSize / 2, 0), 2000.0f, &connection);
   seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   std::printf("one scoping pass over %u objects: %.3f ms (%u marked per pass)\n", ObjectCount,
               seconds * 1000.0 / passes, connection.marked / passes);

   // Objects go before the interiors whose zones they may occupy, and both before the graph. The
   // root is taken out of the graph before it is deleted.
   objects.clear();
   interiors.clear();
   gServerSceneGraph->removeObject(gServerSceneRoot);
   delete gServerSceneRoot;
   delete gServerSceneGraph;
   return 0;
}
