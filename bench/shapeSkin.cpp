// Animated, skinned shape figure, printed as text: 100 instances of a shape
// of 40 nodes (a chain), each playing two threads (a cyclic sequence turning
// every node and a higher-priority one moving them), with one skin of 2,000
// vertices (two bones each) on the 40 nodes. Per frame and instance: the
// threads advance, the nodes animate and the skin updates from them.
// Microseconds per instance per frame, split into animation and skinning.
// The file is made by the test shape writer; no GL is needed.
#include "console/console.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsShapeRenderState.h"
#include "ts/tsSkinMesh.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
   // The sizes fit together: 40 nodes spaced 0.25 apart span the skin's length of 10, and 2000
   // vertices give each node 50 of its own.
   const int Nodes = 40;
   const int Vertices = 2000;
   const int Instances = 100;
   const int Frames = 200;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Makes a rotation about z as a quaternion of half-angle sine and cosine, scaled to 16-bit
   // integers. For angle 0.1, z is sin(0.05) * 32767, cut to 1637, and w is cos(0.05) * 32767, cut
   // to 32726. Neither can pass 32767, so the casts do not overflow.
   shapeWriter::Quat16 turn(float angle)
   {
      shapeWriter::Quat16 q;
      q.z = int16_t(std::sin(angle * 0.5f) * 32767.0f);
      q.w = int16_t(std::cos(angle * 0.5f) * 32767.0f);
      return q;
   }

   // Builds the whole shape in memory: the node chain, one object with the skin as its only mesh,
   // one detail, one material and two sequences. The node index is the common key: bones, rest
   // matrices and keyframe tracks all use it.
   shapeWriter::Shape skinnedChain()
   {
      using namespace shapeWriter;
      Shape shape;
      for (int i = 0; i < Nodes; i++)
      {
         Node node;
         node.name = nameIndex(shape, "node" + std::to_string(i));
         // The first node gets -1, no parent, and every other node hangs from the one before it. A
         // turn of one node therefore carries all later ones along.
         node.parent = i - 1;
         // Translations are relative to the parent, so node i rests at x = 0.25 * i, the last one
         // at 9.75.
         node.translation = {i == 0 ? 0.0f : 0.25f, 0, 0};
         shape.nodes.push_back(node);
      }
      Object body;
      body.name = nameIndex(shape, "body");
      body.node = 0;
      body.meshCount = 1;
      shape.objects = {body};
      shape.objectStates.resize(1);
      SubShape sub;
      sub.nodeCount = Nodes;
      sub.objectCount = 1;
      shape.subShapes = {sub};
      Detail detail;
      detail.name = nameIndex(shape, "detail64");
      detail.size = 64;
      shape.details = {detail};

      Mesh skin;
      skin.type = 1;
      skin.vertsPerFrame = Vertices;
      for (int v = 0; v < Vertices; v++)
      {
         const float x = 10.0f * float(v) / Vertices;
         const float a = float(v) * 0.7f;
         // The vertices wind around the x axis as a tube of radius 0.2, with normals pointing
         // straight out from the axis.
         skin.initialVerts.push_back({x, std::cos(a) * 0.2f, std::sin(a) * 0.2f});
         skin.initialNorms.push_back({0, std::cos(a), std::sin(a)});
         skin.texCoords.push_back(x / 10.0f);
         skin.texCoords.push_back(a);
         // Integer division gives each run of 50 vertices one bone: 0 to 49 get bone 0, and 1999
         // gets 79960 / 2000 = 39. A vertex thus belongs to the node whose 0.25 stretch of x it
         // lies in.
         const int bone = v * Nodes / Vertices;
         // The three lists are parallel: entry k of each together forms one vertex, bone and
         // weight pair. The two pairs of a vertex are adjacent, and their weights, 0.6 and 0.4,
         // add up to 1.
         skin.vertexIndices.push_back(v);
         skin.boneIndices.push_back(bone);
         skin.weights.push_back(0.6f);
         skin.vertexIndices.push_back(v);
         // The last bone has no successor, so its vertices name it twice. Their weights still sum
         // to 1 and the pair count stays at exactly two per vertex.
         skin.boneIndices.push_back(bone + 1 < Nodes ? bone + 1 : bone);
         skin.weights.push_back(0.4f);
      }
      for (int v = 0; v + 2 < Vertices; v++)
         skin.indices.push_back(uint16_t(v));
      // The loop stops at Vertices - 3, so these two finish the run: the list holds 0 to 1999 in
      // order, each once.
      skin.indices.push_back(uint16_t(Vertices - 2));
      skin.indices.push_back(uint16_t(Vertices - 1));
      skin.primitives = {Primitive{0, uint16_t(skin.indices.size()), 0x40000000u}};
      for (int b = 0; b < Nodes; b++)
      {
         // Mesh space into the bone's rest space: the chain's rest place.
         const float rest[16] = {1, 0, 0, -0.25f * float(b), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         // The fourth entry is the x translation. Bone 4 rests at x = 1 and gets -1, so in the
         // rest pose the node's own transform and this one cancel and the vertices stay where they
         // were modelled.
         skin.initialTransforms.insert(skin.initialTransforms.end(), rest, rest + 16);
         skin.nodeIndices.push_back(b);
      }
      shape.meshes = {skin};
      Material material;
      material.name = "skin.png";
      shape.materials = {material};

      // Two sequences: one turning every node, one moving every node.
      for (int s = 0; s < 2; s++)
      {
         Sequence sequence;
         sequence.name = nameIndex(shape, s == 0 ? "turn" : "shift");
         sequence.flags = 0x10;
         // The count must match the four keys pushed for each node below. Keys are stored node by
         // node, 160 per sequence.
         sequence.keyframeCount = 4;
         sequence.duration = 1.0f + float(s);
         sequence.priority = s;
         for (int n = 0; n < Nodes; n++)
         {
            if (s == 0)
            {
               sequence.rotationNodes.push_back(n);
               for (int k = 0; k < 4; k++)
                  sequence.rotations.push_back(turn(0.1f * float(k)));
            }
            else
            {
               sequence.translationNodes.push_back(n);
               // The x value repeats the node's rest offset, so the chain keeps its spacing while
               // y steps through 0, 0.02, 0.04 and 0.06.
               for (int k = 0; k < 4; k++)
                  sequence.translations.push_back({n == 0 ? 0.0f : 0.25f, 0.02f * float(k), 0});
            }
         }
         shape.sequences.push_back(sequence);
      }
      return shape;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   const std::vector<uint8_t> bytes = shapeWriter::write(skinnedChain());
   // The stream works on the vector's own memory, so bytes must outlive the load. The const_cast
   // only satisfies the pointer type, as the stream is opened for reading and not for writing.
   MemStream stream(U32(bytes.size()), const_cast<uint8_t *>(bytes.data()), true, false);
   std::unique_ptr<TSShape> shape(static_cast<TSShape *>(TSShape::createFromStream(stream)));
   if (!shape)
   {
      std::printf("the benchmark shape did not load\n");
      return 1;
   }
   TSSkinMesh *skin = static_cast<TSSkinMesh *>(shape->meshes[0]);

   std::vector<std::unique_ptr<TSShapeInstance>> instances;
   for (int i = 0; i < Instances; i++)
   {
      instances.emplace_back(new TSShapeInstance(shape.get(), false));
      for (int s = 0; s < 2; s++)
         instances.back()->setThreadSequence(instances.back()->createThread(), s, float(i) / Instances);
   }

   double animation = 0, skinning = 0;
   float check = 0;
   for (int frame = 0; frame < Frames; frame++)
      for (std::unique_ptr<TSShapeInstance> &instance : instances)
      {
         auto start = std::chrono::steady_clock::now();
         instance->advanceTime(1.0f / 60.0f);
         instance->animate();
         animation += secondsSince(start);

         start = std::chrono::steady_clock::now();
         // The skin mesh belongs to the shared shape and reads its nodes from this global state,
         // so it must be pointed at the current instance before each update. Each update
         // overwrites the same vertices.
         gShapeRenderState.nodeTransforms = instance->nodeTransforms.address();
         gShapeRenderState.nodeTransformCount = S32(instance->nodeTransforms.size());
         skin->updateSkin();
         skinning += secondsSince(start);
         // Read outside both timed spans. It makes the skinning result count for something and
         // gives a number to compare between runs.
         check += skin->verts[Vertices - 1].y;
      }
   // The pointer leads into the last instance's memory, so it is cleared before the instances are
   // destroyed.
   gShapeRenderState.nodeTransforms = nullptr;
   gShapeRenderState.nodeTransformCount = 0;

   // Turns total seconds into microseconds per instance and frame: with 200 * 100 = 20,000 updates
   // the factor is 50, so 0.02 s in total prints as 1.00.
   const double per = 1e6 / double(Frames * Instances);
   std::printf("%d instances, %d nodes, two threads, a %d-vertex skin (%d pairs), %d frames\n", Instances, Nodes,
               Vertices, 2 * Vertices, Frames);
   std::printf("animation: %.2f us per instance per frame\n", animation * per);
   std::printf("skinning:  %.2f us per instance per frame\n", skinning * per);
   std::printf("total:     %.2f us per instance per frame (%.1f ms a frame for all)\n", (animation + skinning) * per,
               (animation + skinning) * 1000.0 / Frames);
   std::printf("(check %.3f)\n", double(check));
   // The instances were built on a plain pointer to the shape, so they go first.
   instances.clear();
   shape.reset();
   Con::shutdown();
   StringTable::destroyGlobal();
   return 0;
}
