// Stand-ins for the scene graph tests: an interior that manages zones (its
// box split into equal slices along x, one zone each), a terrain with a
// height range, and a connection that records what it is told is in scope.
#pragma once
#include "core/resManager.h"
#include "dgl/textureManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/netConnection.h"
#include "sim/decalManager.h"
#include "sim/sceneTestObjects.h"
#include "terrain/sky.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <vector>

class TestInterior : public SceneObject
{
public:
   explicit TestInterior(U32 numZones = 2) : mNumZones(numZones) {}
   // Without leave(): the base destructor takes it out.
   bool careless = false;

   // Places the interior over worldBox and inserts it into graph.
   void place(SceneGraph *graph, const Box3F &worldBox, Container &container = gServerContainer)
   {
      setObjBox(Box3F(worldBox.min.minus(worldBox.getCenter()), worldBox.max.minus(worldBox.getCenter())));
      MatrixF transform;
      transform.setPosition(worldBox.getCenter());
      setTransform(transform);
      container.addObject(this);
      graph->insertObject(this);
   }

   void leave()
   {
      if (getSceneGraph())
         getSceneGraph()->removeObject(this);
      if (getContainer())
         getContainer()->removeObject(this);
   }

   ~TestInterior() override
   {
      if (!careless)
         leave();
   }

   bool onAddToScene(SceneGraph *graph) override
   {
      mSceneGraph = graph;
      graph->registerZones(this, mNumZones);
      graph->zoneInsert(this);
      return true;
   }

   void onRemoveFromScene() override
   {
      mSceneGraph->unregisterZones(this);
      mSceneGraph->zoneRemove(this);
      mSceneGraph = nullptr;
   }

   bool getObjectZones(SceneObject *object, U32 *zones, U32 &count) override
   {
      const Box3F &box = object->getWorldBox();
      const Box3F &own = getWorldBox();
      const U32 room = count;
      count = 0;
      for (U32 i = 0; i < mNumZones; i++)
         if (slice(i).overlaps(box))
         {
            if (count < room)
               zones[count] = getZoneRangeStart() + i;
            count++;
         }
      bool inside = box.min.x >= own.min.x && box.min.y >= own.min.y && box.min.z >= own.min.z &&
                    box.max.x <= own.max.x && box.max.y <= own.max.y && box.max.z <= own.max.z;
      return !inside;
   }

   U32 getPointZone(const Point3F &p) override
   {
      for (U32 i = 0; i < mNumZones; i++)
      {
         Box3F box = slice(i);
         if (p.x >= box.min.x && p.x < box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
             p.z <= box.max.z)
            return getZoneRangeStart() + i;
      }
      return 0;
   }

   // Closed to the outside: its zones open only to a camera inside it.
   bool scopeStep(const Point3F &camera, F32, void *flags) override
   {
      if (getPointZone(camera) == 0)
         return true;
      for (U32 i = 0; i < mNumZones; i++)
         static_cast<U8 *>(flags)[getZoneRangeStart() + i] = 1;
      return true;
   }

   Box3F slice(U32 i) const
   {
      const Box3F &own = getWorldBox();
      F32 width = (own.max.x - own.min.x) / mNumZones;
      Box3F box = own;
      box.min.x = own.min.x + i * width;
      box.max.x = box.min.x + width;
      return box;
   }

private:
   U32 mNumZones;
};

class RecordingConnection : public NetConnection
{
public:
   void markInScope(NetObject *object) override { marked.push_back(object); }
   bool has(NetObject *object) const
   {
      for (NetObject *o : marked)
         if (o == object)
            return true;
      return false;
   }
   std::vector<NetObject *> marked;
};

// A scene test whose objects are zoned; zones of an object as a sorted list.
class ZoneTest : public SceneTest
{
protected:
   static std::vector<U32> zonesOf(const SceneObject *object)
   {
      std::vector<U32> zones;
      for (ZoneRef *ref = SceneGraph::getObjectZones(object); ref; ref = ref->nextInObject)
         zones.push_back(U32(ref->zone));
      std::sort(zones.begin(), zones.end());
      return zones;
   }

   static U32 listLength(const SceneObject *object)
   {
      U32 length = 0;
      for (ZoneRef *ref = SceneGraph::getObjectZones(object); ref; ref = ref->nextInObject)
         length++;
      return length;
   }
};

// A zone test with the resource and texture managers up, for scenes that
// make textures (the fog texture); the graph and its textures go before the
// managers.
class ZoneTextureTest : public ZoneTest
{
protected:
   void SetUp() override
   {
      ZoneTest::SetUp();
      ResourceManager::createGlobal();
      TextureManager::create();
   }

   void TearDown() override
   {
      ZoneTest::TearDown();
      TextureManager::destroy();
      ResourceManager::destroyGlobal();
   }
};

// A box that is not registered with the simulation, placed by hand, with the
// net flags a test gives it.
class LooseBox : public ContainerTestBox
{
public:
   LooseBox(SceneGraph *graph, const Box3F &worldBox, U32 netFlags = 0, U32 typeMask = 1)
   {
      mNetFlags |= netFlags;
      setTypeMask(typeMask);
      placeAt(worldBox);
      gServerContainer.addObject(this);
      graph->insertObject(this);
   }
};
