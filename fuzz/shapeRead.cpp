// Fuzzes the ".dts" shape reader: a whole file held in memory read through
// the resource loader, as the resource manager reads shapes found on disk.
// A shape that loads is walked along the ranges the reader promises, and its
// meshes answer their geometric questions (skins skinned, sorted meshes
// walked from either side).
#include "fuzzConsole.h"

#include "collision/concretePolyList.h"
#include "core/memStream.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"
#include "ts/tsShapeRenderState.h"
#include "ts/tsSkinMesh.h"
#include "ts/tsSortedMesh.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace
{
   // The kinds' own walks: a skin under every node at a turn, a sorted
   // mesh's cluster order from both sides of every frame.
   U32 walkKind(const TSShape &shape, TSMesh *mesh)
   {
      U32 sum = 0;
      if (TSSkinMesh *skin = dynamic_cast<TSSkinMesh *>(mesh))
      {
         Vector<MatrixF> nodes;
         nodes.resize(shape.nodes.size());
         for (U32 i = 0; i < nodes.size(); i++)
         {
            nodes[i].identity();
            nodes[i].setPosition(Point3F(F32(i), 1, 2));
         }
         gShapeRenderState.nodeTransforms = nodes.address();
         gShapeRenderState.nodeTransformCount = S32(nodes.size());
         skin->updateSkin();
         gShapeRenderState.nodeTransforms = nullptr;
         gShapeRenderState.nodeTransformCount = 0;
         if (skin->vertCount > 0)
            sum += skin->verts[skin->vertCount - 1].x > 0.0f ? 1 : 0;
      }
      if (const TSSortedMesh *sorted = dynamic_cast<const TSSortedMesh *>(mesh))
      {
         Vector<S32> order;
         for (S32 frame = -1; frame <= sorted->startClusterCount; frame++)
            for (F32 side : {-5.0f, 5.0f})
            {
               sorted->clusterOrder(frame, Point3F(0.5f, side, side), order);
               sum += order.size();
            }
      }
      return sum;
   }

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
            sum += walkKind(shape, mesh);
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
