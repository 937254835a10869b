// Shape-based object figures, printed as text:
//  1. 500 shape-based server objects ticking (energy recharging, damage
//     repairing from a reserve, a fade running, a move with a changing
//     trigger): microseconds per tick of all 500;
//  2. castRay and addToPolyList on a collision level of 12 objects (unit
//     cubes on 12 nodes), against the sum of the 12 mesh queries that they
//     make (the goal: within 1.5 times that sum).
// The shape is made by the test shape writer.
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "console/console.h"
#include "console/simManager.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "game/moveManager.h"
#include "game/shapeBase.h"
#include "math/mathRoutineTable.h"
#include "ts/sampleShapes.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
   // The steady clock never runs backwards, so a system time change during a run cannot bend the
   // figure. The callers divide the seconds by their count of rounds or ticks and multiply by 1e6
   // for microseconds.
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   void tickFigure()
   {
      ShapeBaseData *data = new ShapeBaseData;
      data->maxEnergy = 100;
      data->assignId();
      data->registerObject();
      std::vector<ShapeBase *> objects;
      for (int i = 0; i < 500; i++)
      {
         ShapeBase *object = new ShapeBase;
         object->setDataBlock(data);
         object->registerObject();
         Sim::getRootGroup()->addObject(object);
         object->setRechargeRate(0.01f);
         object->startFade(100, 0, true);
         objects.push_back(object);
      }
      // The move starts as a copy of NullMove and only trigger[0] is written afterwards, so the
      // trigger is the one input that varies between ticks.
      Move move = NullMove;
      const int ticks = 2000;
      const auto start = std::chrono::steady_clock::now();
      for (int tick = 0; tick < ticks; tick++)
      {
         // Bit 6 of the tick number makes a square wave: off for ticks 0 to 63, on for 64 to 127,
         // off again from 128. All objects see the change in the same tick.
         move.trigger[0] = (tick & 64) != 0;
         for (ShapeBase *object : objects)
         {
            // On ticks 0, 128, 256 and so on up to 1920, damage and repair are renewed so that the
            // repairing has work again later in the run. These 16 rounds of calls lie inside the
            // timed span.
            if ((tick & 127) == 0)
            {
               object->setDamageLevel(0.5f);
               object->applyRepair(0.2f);
            }
            object->processTick(&move);
         }
      }
      const double seconds = secondsSince(start);
      // The figure is for one tick of the whole set: 1 second over 2000 ticks would print 500.0
      // us, or 1 us for each object.
      printf("500 shape-based objects: %.1f us per tick\n", seconds / ticks * 1e6);
   }

   std::unique_ptr<TSShape> twelveCubes()
   {
      using namespace shapeWriter;
      Shape shape;
      // These two names go in first because the code below refers to them by fixed index: 0 is
      // "root" and 1 is "Collision-1".
      shape.names = {"root", "Collision-1"};
      Node root;
      shape.nodes = {root};
      for (int i = 0; i < 12; i++)
      {
         Node node;
         node.name = nameIndex(shape, "node" + std::to_string(i));
         node.parent = 0;
         // The nodes form a grid of four columns and three rows, 2 units apart: i = 6 lands at (4,
         // 2, 0) and i = 11 at (6, 4, 0).
         node.translation = {float(i % 4) * 2, float(i / 4) * 2, 0};
         shape.nodes.push_back(node);
         Object object;
         object.name = nameIndex(shape, "Col" + std::to_string(i));
         // Node 0 is the root, so object i hangs on node i + 1, while its single mesh has index i.
         // collisionFigure relies on both numberings.
         object.node = i + 1;
         object.firstMesh = i;
         object.meshCount = 1;
         shape.objects.push_back(object);
         shape.objectStates.push_back(ObjectState());
         shape.meshes.push_back(sampleShapes::cube());
      }
      SubShape sub;
      // The counts must match the lists built above: the root plus 12 nodes, and 12 objects.
      sub.nodeCount = 13;
      sub.objectCount = 12;
      shape.subShapes = {sub};
      Detail detail;
      // Index 1 is "Collision-1". This is the only detail, so the queries ask for level 0.
      detail.name = 1;
      detail.size = -1;
      shape.details = {detail};
      sampleShapes::addMaterials(shape, 3);
      const float bounds[6] = {0, 0, 0, 8, 6, 1};
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = bounds[i];
      std::vector<uint8_t> bytes = write(shape);
      // The stream works on the vector's own storage, so the bytes have to stay alive until
      // createFromStream has returned.
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      return std::unique_ptr<TSShape>(static_cast<TSShape *>(TSShape::createFromStream(stream)));
   }

   void collisionFigure()
   {
      std::unique_ptr<TSShape> shape = twelveCubes();
      if (!shape)
      {
         printf("the collision shape did not load\n");
         return;
      }
      // The instance is given a plain pointer to the shape. Being declared later, it is destroyed
      // first, while the shape still exists.
      TSShapeInstance instance(shape.get(), false);
      // This poses the nodes before the casts and before nodeTransforms is read below.
      instance.animateDetailLevel(0);
      // A ray along the first row that misses nothing on its way (every
      // cube of the row is hit, the others tested).
      const Point3F start(-1, 0.5f, 0.5f), end(9, 0.5f, 0.5f);
      const int rounds = 20000;
      RayHit hit;
      auto begin = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds; i++)
         instance.castRay(&start, &end, &hit, 0);
      const double rays = secondsSince(begin) / rounds * 1e6;

      // The mesh queries alone, the ray already in each node's space.
      std::vector<Point3F> starts, ends;
      for (int i = 0; i < 12; i++)
      {
         // The matrix is a copy, so inverting it leaves the instance's own transform alone. For i
         // = 5, whose node is at (2, 2, 0), the start (-1, 0.5, 0.5) becomes (-3, -1.5, 0.5).
         // Doing this ahead of the timed loop keeps the transform cost out of the mesh figure.
         MatrixF inverse = instance.nodeTransforms[U32(i + 1)];
         mathMatrixInverse(inverse);
         Point3F a, b;
         inverse.transformPointTo(start, a);
         inverse.transformPointTo(end, b);
         starts.push_back(a);
         ends.push_back(b);
      }
      begin = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds; i++)
         for (int k = 0; k < 12; k++)
            shape->meshes[U32(k)]->castRay(0, starts[U32(k)], ends[U32(k)], &hit);
      const double meshRays = secondsSince(begin) / rounds * 1e6;

      ConcretePolyList list;
      begin = std::chrono::steady_clock::now();
      // List building gets a tenth of the rounds, 2000, and the division below uses the same
      // number.
      for (int i = 0; i < rounds / 10; i++)
      {
         // Clearing each round keeps the list from growing over the run. The mesh loop below
         // clears too, so both figures carry that cost.
         list.clear();
         instance.addToPolyList(&list, 0);
      }
      const double polys = secondsSince(begin) / (rounds / 10) * 1e6;
      begin = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds / 10; i++)
      {
         list.clear();
         // The key restarts at 0 each round and the same variable is passed to all 12 meshes.
         U32 key = 0;
         for (int k = 0; k < 12; k++)
            shape->meshes[U32(k)]->buildPolyList(0, &list, key);
      }
      const double meshPolys = secondsSince(begin) / (rounds / 10) * 1e6;
      printf("castRay on 12 objects: %.2f us, the 12 mesh casts %.2f us (%.2f times; goal 1.5)\n", rays, meshRays,
             rays / meshRays);
      printf("addToPolyList on 12 objects: %.2f us, the 12 mesh lists %.2f us (%.2f times; goal 1.5)\n", polys,
             meshPolys, polys / meshPolys);
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   tickFigure();
   collisionFigure();
   // Shutdown runs in the reverse order of startup: the simulation goes before the console.
   Sim::shutdown();
   Con::shutdown();
   return 0;
}
