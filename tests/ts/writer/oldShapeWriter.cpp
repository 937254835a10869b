// The shape writer's layout of versions 0 to 18 (the old layout; see
// engine's old reader for the table). Keys below version 17 are stored
// keyframe-major with one old keyframe record per sequence; below 14 decals
// have no default states in the file; below 16 every mesh slot is listed as
// present.
#include "ts/writer/sequenceWriter.h"
#include "ts/writer/shapeWriter.h"

#include <cstring>

namespace shapeWriter
{
   namespace
   {
      // Byte buffer that puts values in the file's little-endian order by shifting, so the result
      // does not depend on the byte order of the host.
      struct Out
      {
         std::vector<uint8_t> bytes;
         // Lowest byte first: 0x11223344 is appended as 44 33 22 11.
         void u32(uint32_t v)
         {
            for (int i = 0; i < 4; i++)
               bytes.push_back(uint8_t(v >> (8 * i)));
         }
         void s32(int32_t v) { u32(uint32_t(v)); }
         // Stores the bit pattern, not a converted number: 1.0f has the bits 0x3F800000 and is
         // appended as 00 00 80 3F. The copy through memcpy avoids reading a float through an
         // integer pointer.
         void f32(float v)
         {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            u32(bits);
         }
         void u16(uint16_t v)
         {
            bytes.push_back(uint8_t(v));
            bytes.push_back(uint8_t(v >> 8));
         }
         void point(const Point &p)
         {
            f32(p.x);
            f32(p.y);
            f32(p.z);
         }
         // The casts keep the 16 bits of negative components, so -1 is stored as FF FF.
         void quat(const Quat16 &q)
         {
            u16(uint16_t(q.x));
            u16(uint16_t(q.y));
            u16(uint16_t(q.z));
            u16(uint16_t(q.w));
         }
      };

      // Turns keys grouped by item into keys grouped by keyframe. With 2 items and 3 keyframes, a0
      // a1 a2 b0 b1 b2 becomes a0 b0 a1 b1 a2 b2: b1 is read from 1 * 3 + 1 = 4 and lands at 1 * 2
      // + 1 = 3.
      template <class T>
      std::vector<T> keyframeMajor(const std::vector<T> &keys, size_t keyframes)
      {
         // The zero test must come first, as the remainder would otherwise divide by zero. A key
         // count that is no multiple of the keyframes has no whole items and is returned in its
         // given order.
         if (keyframes == 0 || keys.size() % keyframes)
            return keys;
         const size_t items = keys.size() / keyframes;
         std::vector<T> out(keys.size());
         for (size_t j = 0; j < items; j++)
            for (size_t i = 0; i < keyframes; i++)
               out[i * items + j] = keys[j * keyframes + i];
         return out;
      }

      // Writes the body of a mesh without its type word, which the caller must put first where the
      // layout has one. The type picks the tail: 1 adds the skin lists, 3 the clusters, 2 the
      // start primitives and material index.
      void oldMesh(Out &o, const Mesh &m, int32_t version)
      {
         // Type 4 has no body, so its type word is directly followed by the next mesh.
         if (m.type == 4)
            return;
         o.s32(m.frameCount);
         o.s32(m.materialFrameCount);
         o.u32(uint32_t(m.verts.size()));
         for (const Point &p : m.verts)
            o.point(p);
         // The list is flat but the count is in pairs: 6 floats are written as a count of 3. The
         // list must therefore hold an even number of floats.
         o.u32(uint32_t(m.texCoords.size() / 2));
         for (float f : m.texCoords)
            o.f32(f);
         o.u32(uint32_t(m.norms.size()));
         for (const Point &p : m.norms)
            o.point(p);
         o.u32(uint32_t(m.primitives.size()));
         for (const Primitive &p : m.primitives)
         {
            // Version 18 narrows start and count to 16 bits, making a primitive 8 bytes instead of
            // 12. The material word stays 32 bits in both forms.
            if (version >= 18)
            {
               o.u16(p.start);
               o.u16(p.count);
            }
            else
            {
               o.u32(p.start);
               o.u32(p.count);
            }
            o.u32(p.material);
         }
         o.u32(uint32_t(m.indices.size()));
         for (uint16_t i : m.indices)
         {
            // The same narrowing applies to the indices, while their count stays a 32-bit word.
            if (version >= 18)
               o.u16(i);
            else
               o.u32(i);
         }
         o.s32(m.vertsPerFrame);
         o.u32(m.flags);
         if (m.type == 1)
         {
            o.u32(uint32_t(m.initialVerts.size()));
            for (const Point &p : m.initialVerts)
               o.point(p);
            o.u32(uint32_t(m.initialNorms.size()));
            for (const Point &p : m.initialNorms)
               o.point(p);
            // Counted in matrices of 16 floats, so 32 floats give a count of 2.
            o.u32(uint32_t(m.initialTransforms.size() / 16));
            for (float f : m.initialTransforms)
               o.f32(f);
            // Vertex indices, bone indices and weights run in parallel, one entry of each per
            // influence, yet have separate counts, and the node indices stand between the bones
            // and the weights.
            o.u32(uint32_t(m.vertexIndices.size()));
            for (int32_t i : m.vertexIndices)
               o.s32(i);
            o.u32(uint32_t(m.boneIndices.size()));
            for (int32_t i : m.boneIndices)
               o.s32(i);
            o.u32(uint32_t(m.nodeIndices.size()));
            for (int32_t i : m.nodeIndices)
               o.s32(i);
            o.u32(uint32_t(m.weights.size()));
            for (float w : m.weights)
               o.f32(w);
         }
         else if (m.type == 3)
         {
            o.u32(uint32_t(m.clusters.size()));
            for (const Cluster &c : m.clusters)
            {
               o.s32(c.startPrimitive);
               o.s32(c.endPrimitive);
               o.point(c.normal);
               o.f32(c.k);
               o.s32(c.frontCluster);
               o.s32(c.backCluster);
            }
            for (const std::vector<int32_t> *list : {&m.startCluster, &m.firstVerts, &m.numVerts, &m.firstTVerts})
            {
               o.u32(uint32_t(list->size()));
               for (int32_t v : *list)
                  o.s32(v);
            }
            // A single byte, not a word, so whatever follows this mesh is no longer aligned to
            // four bytes.
            o.bytes.push_back(m.alwaysWriteDepth ? 1 : 0);
         }
         else if (m.type == 2)
         {
            o.u32(uint32_t(m.startPrimitive.size()));
            for (int32_t s : m.startPrimitive)
               o.s32(s);
            // Files below 17 go straight from the list to the material index. Writing these two
            // words there would shift the rest of the file by eight bytes.
            if (version >= 17)
            {
               o.u32(0);
               o.u32(0);
            }
            o.s32(m.materialIndex);
         }
      }
   }

   // Writes the blocks in file order. Key positions are worked out before the state blocks go out,
   // because the old keyframe records precede the states and the sequence records follow them, and
   // both must agree with where the keys really land.
   std::vector<uint8_t> writeOldShape(const Shape &shape)
   {
      const int32_t v = shape.version;
      Out o;
      // The version takes the low byte and the exporter version the upper half: exporter 100 with
      // version 17 gives 0x00640011.
      o.u32((uint32_t(shape.exporterVersion) << 16) | (uint32_t(v) & 0xFF));
      o.f32(shape.radius);
      o.f32(shape.tubeRadius);
      o.point(shape.center);
      for (float b : shape.bounds)
         o.f32(b);
      o.u32(uint32_t(shape.nodes.size()));
      for (const Node &n : shape.nodes)
      {
         o.s32(n.name);
         o.s32(n.parent);
         // Below 17 a node takes 9 bytes, the last one an extra zero byte.
         if (v < 17)
            o.bytes.push_back(0);
      }
      o.u32(uint32_t(shape.objects.size()));
      for (const Object &ob : shape.objects)
      {
         o.s32(ob.name);
         o.s32(ob.meshCount);
         o.s32(ob.firstMesh);
         o.s32(ob.node);
      }
      o.u32(uint32_t(shape.decals.size()));
      for (const Decal &d : shape.decals)
      {
         o.s32(d.name);
         o.s32(d.meshCount);
         o.s32(d.firstMesh);
         o.s32(d.object);
      }
      o.u32(uint32_t(shape.iflMaterials.size()));
      for (const IflMaterial &i : shape.iflMaterials)
      {
         o.s32(i.name);
         o.s32(i.materialSlot);
      }
      // Sub-shapes are stored as three separate arrays, one per member, each with its own count,
      // and not as records.
      o.u32(uint32_t(shape.subShapes.size()));
      for (const SubShape &s : shape.subShapes)
         o.s32(s.firstNode);
      o.u32(uint32_t(shape.subShapes.size()));
      for (const SubShape &s : shape.subShapes)
         o.s32(s.firstObject);
      o.u32(uint32_t(shape.subShapes.size()));
      for (const SubShape &s : shape.subShapes)
         o.s32(s.firstDecal);
      // The mesh list maps slots to meshes; the identity 0, 1, 2 and so on marks each slot as
      // filled.
      if (v < 16)
      {
         o.u32(uint32_t(shape.meshes.size()));
         for (size_t i = 0; i < shape.meshes.size(); i++)
            o.s32(int32_t(i));
      }

      // Where each sequence's keys go.
      const size_t count = shape.sequences.size();
      std::vector<SequenceBases> bases(count);
      // Sequence keys follow the nodes' default states, so numbering starts after those. With 3
      // nodes and sequences of 4 and 6 rotations the bases are 3 and 7, and the total is 13.
      int32_t nodeStates = int32_t(shape.nodes.size());
      int32_t objectStates = int32_t(shape.objectStates.size());
      // Must match the test that guards the default decal states further down, or the decal bases
      // would point past their keys.
      int32_t decalStates = v < 14 ? 0 : int32_t(shape.decalStates.size());
      int32_t triggers = 0, ground = 0;
      for (size_t i = 0; i < count; i++)
      {
         const Sequence &s = shape.sequences[i];
         bases[i].firstKeyframe = int32_t(i);
         bases[i].nodeStateBase = nodeStates;
         bases[i].baseObjectState = objectStates;
         bases[i].baseDecalState = decalStates;
         bases[i].firstTrigger = triggers;
         bases[i].firstGroundFrame = ground;
         nodeStates += int32_t(s.rotations.size());
         objectStates += int32_t(s.objectStates.size());
         decalStates += int32_t(s.decalStates.size());
         triggers += int32_t(s.triggers.size());
         ground += int32_t(s.groundFrames.size());
      }
      // Ground frames lie behind the keys of all sequences in the same array, so their offset is
      // known only once the loop has summed up the node states. In the example above the first
      // ground frame is state 13.
      for (SequenceBases &b : bases)
         b.firstGroundFrame += nodeStates;
      if (v < 17)
      {
         o.u32(uint32_t(count));
         for (const SequenceBases &b : bases)
         {
            o.s32(b.nodeStateBase);
            o.s32(b.baseObjectState);
            o.s32(b.baseDecalState);
         }
      }
      // Covers defaults, keys and ground frames, and must equal the number of states the next
      // three loops write.
      o.u32(uint32_t(nodeStates + ground));
      for (const Node &n : shape.nodes)
      {
         o.quat(n.rotation);
         o.point(n.translation);
      }
      for (const Sequence &s : shape.sequences)
      {
         const size_t k = size_t(s.keyframeCount);
         // Rotations and translations are reordered with the same keyframe count, so that entry i
         // of both still belongs to the same node and keyframe.
         const std::vector<Quat16> keys = v < 17 ? keyframeMajor(s.rotations, k) : s.rotations;
         const std::vector<Point> moves = v < 17 ? keyframeMajor(s.translations, k) : s.translations;
         for (size_t i = 0; i < keys.size(); i++)
         {
            o.quat(keys[i]);
            // The rotations decide how many states are written; a missing translation is filled
            // with a default point.
            o.point(i < moves.size() ? moves[i] : Point());
         }
      }
      for (const Sequence &s : shape.sequences)
         for (const GroundFrame &g : s.groundFrames)
         {
            o.quat(g.rotation);
            o.point(g.translation);
         }
      o.u32(uint32_t(objectStates));
      auto state = [&o](const ObjectState &st) {
         o.f32(st.visibility);
         o.s32(st.frame);
         o.s32(st.materialFrame);
      };
      for (const ObjectState &st : shape.objectStates)
         state(st);
      // The conditional yields a temporary vector in both cases, which the range-for keeps alive
      // for the whole loop.
      for (const Sequence &s : shape.sequences)
         for (const ObjectState &st : v < 17 ? keyframeMajor(s.objectStates, size_t(s.keyframeCount)) : s.objectStates)
            state(st);
      o.u32(uint32_t(decalStates));
      if (v >= 14)
         for (int32_t d : shape.decalStates)
            o.s32(d);
      for (const Sequence &s : shape.sequences)
         for (int32_t d : v < 17 ? keyframeMajor(s.decalStates, size_t(s.keyframeCount)) : s.decalStates)
            o.s32(d);
      o.u32(uint32_t(triggers));
      for (const Sequence &s : shape.sequences)
         for (const Trigger &t : s.triggers)
         {
            o.u32(t.state);
            o.f32(t.position);
         }
      o.u32(uint32_t(shape.details.size()));
      for (const Detail &d : shape.details)
      {
         o.s32(d.name);
         o.s32(d.subShape);
         o.s32(d.objectDetail);
         o.f32(d.size);
      }
      o.u32(uint32_t(count));
      for (size_t i = 0; i < count; i++)
         putSequenceRecord(o.bytes, shape.sequences[i], v, true, bases[i]);
      o.u32(uint32_t(shape.meshes.size()));
      for (const Mesh &m : shape.meshes)
      {
         o.u32(m.type);
         oldMesh(o, m, v);
      }
      o.u32(uint32_t(shape.names.size()));
      for (const std::string &name : shape.names)
      {
         o.u32(uint32_t(name.size()));
         o.bytes.insert(o.bytes.end(), name.begin(), name.end());
      }
      // A word of 0 or 1 tells whether a material list follows.
      o.u32(shape.materials.empty() ? 0 : 1);
      if (!shape.materials.empty())
      {
         const std::vector<uint8_t> list = writeMaterialList(shape.materials, v);
         o.bytes.insert(o.bytes.end(), list.begin(), list.end());
      }
      o.u32(uint32_t(shape.skins.size()));
      for (const Mesh &skin : shape.skins)
      {
         // Skins have no type word in the file, so the copy is set to type 1 to make oldMesh write
         // the skin lists whatever type the description gives.
         Mesh m = skin;
         m.type = 1;
         oldMesh(o, m, v);
      }
      // With no skins this block is left out entirely. Otherwise there is one entry per detail,
      // filled up with 0: three details and one given value v yield v, 0, 0.
      if (!shape.skins.empty())
      {
         o.u32(0);
         for (size_t d = 0; d < shape.details.size(); d++)
            o.s32(d < shape.detailFirstSkin.size() ? shape.detailFirstSkin[d] : 0);
      }
      return o.bytes;
   }
}
