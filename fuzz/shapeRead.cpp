// Fuzzes the ".dts" shape reader: a whole file held in memory read through
// the resource loader, as the resource manager reads shapes found on disk.
// A shape that loads is walked along the ranges the reader promises, and its
// meshes answer their geometric questions.
#include "fuzzConsole.h"

#include "collision/concretePolyList.h"
#include "core/memStream.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>

namespace
{
   U32 walk(const TSShape &shape)
   {
      U32 sum = 0;
      for (U32 i = 0; i < shape.nodes.size(); i++)
         for (S32 parent = shape.nodes[i].parentIndex; parent >= 0; parent = shape.nodes[U32(parent)].parentIndex)
            sum++;
      for (const TSShape::Sequence &sequence : shape.sequences)
      {
         S32 k = 0;
         for (S32 node = sequence.rotationSet.start(); node < TSNodeBitSet::BitCount; sequence.rotationSet.next(node))
         {
            sum += U32(shape.nodeRotations[U32(sequence.baseRotation + k * sequence.keyframeCount)].w);
            sum += U32(shape.nodes[U32(node)].nameIndex);
            k++;
         }
         for (S32 i = 0; i < sequence.triggerCount; i++)
            sum += shape.triggers[U32(sequence.firstTrigger + i)].state;
         for (S32 i = 0; i < sequence.groundFrameCount; i++)
            sum += U32(shape.groundRotations[U32(sequence.firstGroundFrame + i)].x);
         sum += U32(shape.getName(sequence.nameIndex)[0]);
      }
      MatrixF identity;
      for (U32 i = 0; i < shape.meshes.size(); i++)
         if (TSMesh *mesh = shape.meshes[i])
         {
            sum += U32(mesh->getPolyCount());
            Box3F box;
            mesh->computeBounds(identity, box, -1, nullptr, nullptr);
            if (mesh->frameCount > 0)
            {
               F32 best = -F32_MAX;
               Point3F point;
               mesh->getSupportVertex(0, Point3F(1, 2, 3), best, point);
               ConcretePolyList polys;
               U32 key = 0;
               mesh->buildPolyList(0, &polys, key);
               mesh->castRay(0, Point3F(-5, 0.5f, 0.5f), Point3F(5, 0.5f, 0.5f), nullptr);
               sum += key + polys.points.size();
            }
         }
      return sum;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   TSShape *shape = static_cast<TSShape *>(TSShape::createFromStream(stream));
   if (shape)
   {
      volatile U32 sum = walk(*shape);
      (void)sum;
      delete shape;
   }
   return 0;
}
