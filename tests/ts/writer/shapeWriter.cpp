/*
 * Turns an in-memory Shape into the bytes of a shape file. Versions below 19 become one plain run
 * of bytes in writeOldShape; later ones are gathered in three streams of 32, 16 and 8 bit values,
 * which write() pads and joins behind a header, with sequence records and materials after them.
 * Key positions are worked out first from running totals, because the counts and the sequence
 * records must agree with the order in which the key arrays are written. A Breakage can swap
 * chosen counts, guards and fields for other values, so damaged files can be made on purpose from
 * a sound description. The order of the put calls is the format itself, so moving one changes the
 * file.
 */
#include "ts/writer/shapeWriter.h"
#include "ts/writer/sequenceWriter.h"

// The normal table is data fixed by the format, shared with the engine.
#include "ts/tsEncodedNormalTable.h"

#include <cstring>
#include <initializer_list>

namespace shapeWriter
{
   namespace
   {
      // Copies the bit pattern through memcpy, since reading a float through an integer pointer
      // would break the aliasing rules. 1.0f gives 0x3F800000.
      uint32_t floatBits(float value)
      {
         uint32_t bits;
         std::memcpy(&bits, &value, 4);
         return bits;
      }

      // The closest entry of the encoded-normal table: the largest dot
      // product, the first on ties.
      uint8_t encodedNormal(const Point &n)
      {
         int best = 0;
         // Starts far below the dot product of any normal of ordinary length, so entry 0 is
         // accepted first. With a NaN in the normal no comparison succeeds and the result stays 0.
         float bestDot = -1e30f;
         for (int i = 0; i < 256; i++)
         {
            const float dot =
               n.x * EncodedNormalTable[i][0] + n.y * EncodedNormalTable[i][1] + n.z * EncodedNormalTable[i][2];
            if (dot > bestDot)
            {
               bestDot = dot;
               best = i;
            }
         }
         return uint8_t(best);
      }

      // Shifts the value out low byte first, so the file is little-endian whatever the host is:
      // 0x11223344 becomes 44 33 22 11.
      void putLittle32(std::vector<uint8_t> &out, uint32_t value)
      {
         for (int i = 0; i < 4; i++)
            out.push_back(uint8_t(value >> (8 * i)));
      }

      void putLittle16(std::vector<uint8_t> &out, uint16_t value)
      {
         out.push_back(uint8_t(value));
         out.push_back(uint8_t(value >> 8));
      }

      // The three streams of the buffer while they are being filled.
      class Streams
      {
      public:
         explicit Streams(const Breakage &breakage) : mBreakage(breakage) {}

         // A value's place depends only on earlier values of the same width. Calls of one width
         // must therefore keep their order, while calls of different widths can change places
         // without changing the file.
         std::vector<uint32_t> words;
         std::vector<uint16_t> halves;
         std::vector<uint8_t> bytes;

         void put32(uint32_t value) { words.push_back(value); }
         // The cast keeps the two's complement bits, so -1 goes out as 0xFFFFFFFF.
         void putS32(int32_t value) { words.push_back(uint32_t(value)); }
         void putF32(float value) { words.push_back(floatBits(value)); }
         void put16(uint16_t value) { halves.push_back(value); }
         void put8(uint8_t value) { bytes.push_back(value); }

         void putPoint(const Point &p)
         {
            putF32(p.x);
            putF32(p.y);
            putF32(p.z);
         }

         // Quaternions land in the 16 bit stream and points in the 32 bit one, so the two never
         // lie between each other even when their loops alternate.
         void putQuat(const Quat16 &q)
         {
            put16(uint16_t(q.x));
            put16(uint16_t(q.y));
            put16(uint16_t(q.z));
            put16(uint16_t(q.w));
         }

         // Writes the replacement if the Breakage holds one for this count, else the real number.
         // Only the count changes: the array that belongs to it is still written at its real
         // length, so the two then disagree.
         void putCount(Count which, int64_t real)
         {
            const int i = int(which);
            put32(uint32_t(mBreakage.hasCount[i] ? mBreakage.count[i] : real));
         }

         // Puts the same running number into all three streams, so a reader that has drifted in
         // any one of them can notice it. The fourth call writes 3, 3 and 3; if guard 3 is the
         // broken one it writes 1003, 1003 and 0x56 (3 ^ 0x55).
         void guard()
         {
            // Guards are numbered from 0 in the order they are written, those inside meshes
            // included, so the number that hits a given place depends on the meshes before it. A
            // negative setting breaks none.
            const bool broken = int32_t(mGuard) == mBreakage.guard;
            put32(broken ? mGuard + 1000 : mGuard);
            put16(uint16_t(broken ? mGuard + 1000 : mGuard));
            put8(uint8_t(broken ? mGuard ^ 0x55 : mGuard));
            // Advances after a broken guard too, so the guards that follow still carry their right
            // numbers.
            mGuard++;
         }

      private:
         // Held by reference, not copied, so the Breakage has to outlive the Streams object.
         const Breakage &mBreakage;
         uint32_t mGuard = 0;
      };

      // Indices and running totals of the key arrays.
      struct KeyLayout
      {
         // One entry per sequence in each of these lists, at the same index as in shape.sequences.
         std::vector<int32_t> baseRotation, baseTranslation, baseScale;
         std::vector<int32_t> baseObjectState, baseDecalState, firstGroundFrame, firstTrigger;
         std::vector<int32_t> nodeStateBase; // versions below 22
         int64_t rotations = 0, translations = 0, uniform = 0, aligned = 0, arbitrary = 0;
         int64_t groundFrames = 0, objectStates = 0, decalStates = 0, triggers = 0;
         int64_t nodeStates = 0; // versions below 22, nodes included
      };

      // Notes each running total before adding the sequence's own keys, which makes it the index
      // of that sequence's first key. Sequences with 4 and 6 rotations get the bases 0 and 4, and
      // the total ends at 10. The loops in writeBuffer must visit the sequences in this same order
      // or the bases point at wrong keys.
      KeyLayout layOut(const Shape &shape)
      {
         KeyLayout layout;
         const bool merged = shape.version < 22;
         const int64_t nodeCount = int64_t(shape.nodes.size());
         // The shape's default states are written before any sequence's, so the totals start at
         // their number rather than at 0. The same holds for decal states and, below version 22,
         // for the nodes' own poses.
         layout.objectStates = int64_t(shape.objectStates.size());
         layout.decalStates = int64_t(shape.decalStates.size());
         layout.nodeStates = nodeCount;
         for (const Sequence &sequence : shape.sequences)
         {
            layout.baseRotation.push_back(int32_t(layout.rotations));
            layout.baseTranslation.push_back(int32_t(layout.translations));
            // A sequence has a single scale base, which refers to the first kind of scale found in
            // the order uniform, aligned, arbitrary. Without scale keys it is 0.
            if (!sequence.uniformScales.empty())
               layout.baseScale.push_back(int32_t(layout.uniform));
            else if (!sequence.alignedScales.empty())
               layout.baseScale.push_back(int32_t(layout.aligned));
            else if (!sequence.arbitraryScaleFactors.empty())
               layout.baseScale.push_back(int32_t(layout.arbitrary));
            else
               layout.baseScale.push_back(0);
            // These totals already include the defaults: with 5 default object states the first
            // sequence's base is 5.
            layout.baseObjectState.push_back(int32_t(layout.objectStates));
            layout.baseDecalState.push_back(int32_t(layout.decalStates));
            layout.firstGroundFrame.push_back(int32_t(layout.groundFrames));
            layout.firstTrigger.push_back(int32_t(layout.triggers));
            layout.nodeStateBase.push_back(int32_t(layout.nodeStates));

            layout.rotations += int64_t(sequence.rotations.size());
            layout.translations += int64_t(sequence.translations.size());
            layout.uniform += int64_t(sequence.uniformScales.size());
            layout.aligned += int64_t(sequence.alignedScales.size());
            layout.arbitrary += int64_t(sequence.arbitraryScaleFactors.size());
            layout.groundFrames += int64_t(sequence.groundFrames.size());
            layout.objectStates += int64_t(sequence.objectStates.size());
            layout.decalStates += int64_t(sequence.decalStates.size());
            layout.triggers += int64_t(sequence.triggers.size());
            layout.nodeStates += int64_t(sequence.rotations.size());
         }
         // Below version 22 ground frames share the node state array. With 3 nodes and sequences
         // of 4 and 6 rotations there are 13 states, so a ground frame counted as number 2 gets
         // the index 15.
         if (merged)
         {
            // Ground frames follow every sequence's node states.
            for (size_t i = 0; i < shape.sequences.size(); i++)
               layout.firstGroundFrame[i] += int32_t(layout.nodeStates);
            // Added only after the loop, which needs the total without the ground frames as their
            // starting point.
            layout.nodeStates += layout.groundFrames;
         }
         return layout;
      }

      // Builds a bit set with 32 members to a word; member 35 sets bit 3 of word 1. The highest
      // member decides the number of words, duplicates and order do not matter, and an empty list
      // gives no words. Members must not be negative, since the cast would make a huge word index
      // of them.
      std::vector<uint32_t> setWords(const std::vector<int32_t> &members)
      {
         std::vector<uint32_t> words;
         for (int32_t member : members)
         {
            const size_t word = size_t(member) / 32;
            if (words.size() <= word)
               words.resize(word + 1, 0);
            words[word] |= 1u << (member % 32);
         }
         return words;
      }

      // Writes a zero word, the number of words, then the words: members 1 and 35 give 0, 2, 2, 8.
      // With sevenWords the set is brought to exactly seven words whatever its members need.
      void putSet(std::vector<uint8_t> &out, const std::vector<int32_t> &members, bool sevenWords)
      {
         std::vector<uint32_t> words = setWords(members);
         if (sevenWords)
            words.resize(7, 0);
         putLittle32(out, 0);
         putLittle32(out, uint32_t(words.size()));
         for (uint32_t word : words)
            putLittle32(out, word);
      }

      void writeStandardMesh(Streams &s, const Mesh &mesh, int32_t version)
      {
         // A mesh with a parent still writes its vertex and texture coordinate counts but leaves
         // out those arrays and the normals. Primitives and indices are written in both cases.
         const bool own = mesh.parent < 0;
         s.guard();
         s.putS32(mesh.frameCount);
         s.putS32(mesh.materialFrameCount);
         s.putS32(mesh.parent);
         for (float value : mesh.bounds)
            s.putF32(value);
         s.putPoint(mesh.center);
         s.putS32(mesh.radius);
         s.put32(uint32_t(mesh.verts.size()));
         if (own)
            for (const Point &p : mesh.verts)
               s.putPoint(p);
         // The coordinates are a flat list of pairs, so the count is half its length. The loop
         // stops before an unpaired last value to stay in step with it: 5 floats give the count 2
         // and 4 floats of data.
         s.put32(uint32_t(mesh.texCoords.size() / 2));
         if (own)
            for (size_t i = 0; i + 1 < mesh.texCoords.size(); i += 2)
            {
               s.putF32(mesh.texCoords[i]);
               s.putF32(mesh.texCoords[i + 1]);
            }
         if (own)
         {
            // No count is written for the normals, so there must be as many of them as the vertex
            // count above says.
            for (const Point &p : mesh.norms)
               s.putPoint(p);
            // From version 22 on each normal also goes out as a one byte index into the normal
            // table, in the same order as the full normals.
            if (version >= 22)
               for (const Point &n : mesh.norms)
                  s.put8(encodedNormal(n));
         }
         s.put32(uint32_t(mesh.primitives.size()));
         for (const Primitive &p : mesh.primitives)
         {
            s.put16(p.start);
            s.put16(p.count);
         }
         // The materials go to the 32 bit stream while start and count went to the 16 bit one, so
         // the file looks the same as if one loop had written all three.
         for (const Primitive &p : mesh.primitives)
            s.put32(p.material);
         s.put32(uint32_t(mesh.indices.size()));
         for (uint16_t index : mesh.indices)
            s.put16(index);
         s.put32(uint32_t(mesh.mergeIndices.size()));
         for (uint16_t index : mesh.mergeIndices)
            s.put16(index);
         s.putS32(mesh.vertsPerFrame);
         s.put32(mesh.flags);
         s.guard();
      }

      // Continues a mesh that writeStandardMesh has just written, and must follow it directly with
      // the same mesh. As there, a mesh with a parent writes the counts without the arrays.
      void writeSkinPart(Streams &s, const Mesh &mesh, int32_t version)
      {
         const bool own = mesh.parent < 0;
         s.put32(uint32_t(mesh.initialVerts.size()));
         if (own)
         {
            for (const Point &p : mesh.initialVerts)
               s.putPoint(p);
            for (const Point &p : mesh.initialNorms)
               s.putPoint(p);
            // Follows the rule of the standard part: encoded bytes from version 22 on, one for
            // each initial normal.
            if (version >= 22)
               for (const Point &n : mesh.initialNorms)
                  s.put8(encodedNormal(n));
         }
         // Sixteen floats make one transform, so 32 floats give the count 2. Every float is
         // written, so the list has to hold a multiple of 16.
         s.put32(uint32_t(mesh.initialTransforms.size() / 16));
         if (own)
            for (float value : mesh.initialTransforms)
               s.putF32(value);
         // This one count stands for three parallel lists, vertexIndices, boneIndices and weights,
         // which must be equally long. Entry i of each belongs to the same weight.
         s.put32(uint32_t(mesh.weights.size()));
         if (own)
         {
            for (int32_t index : mesh.vertexIndices)
               s.putS32(index);
            for (int32_t index : mesh.boneIndices)
               s.putS32(index);
            for (float weight : mesh.weights)
               s.putF32(weight);
         }
         s.put32(uint32_t(mesh.nodeIndices.size()));
         if (own)
            for (int32_t index : mesh.nodeIndices)
               s.putS32(index);
         s.guard();
      }

      // Continues a mesh after writeStandardMesh. Unlike the skin part it does not look at the
      // parent, so its arrays are written for child meshes as well.
      void writeSortedPart(Streams &s, const Mesh &mesh)
      {
         s.put32(uint32_t(mesh.clusters.size()));
         for (const Cluster &c : mesh.clusters)
         {
            s.putS32(c.startPrimitive);
            s.putS32(c.endPrimitive);
            s.putPoint(c.normal);
            s.putF32(c.k);
            s.putS32(c.frontCluster);
            s.putS32(c.backCluster);
         }
         // Pointers avoid copying the lists, and their order here is their order in the stream.
         // Each list has a count of its own, so the lengths may differ.
         for (const std::vector<int32_t> *list : {&mesh.startCluster, &mesh.firstVerts, &mesh.numVerts, &mesh.firstTVerts})
         {
            s.put32(uint32_t(list->size()));
            for (int32_t value : *list)
               s.putS32(value);
         }
         s.put32(mesh.alwaysWriteDepth);
         s.guard();
      }

      void writeDecalMesh(Streams &s, const Mesh &mesh, int32_t version)
      {
         // As write() sends versions below 19 elsewhere, this branch serves version 19 alone. It
         // makes such a decal mesh hold three guards where later versions have one, which shifts
         // the numbers of all guards after it.
         if (version < 20)
         {
            s.guard();
            // The number of words equals what writeStandardMesh puts between its first guard and
            // its primitives when it has no vertices: 13 up to the radius and 2 for the counts.
            for (int i = 0; i < 15; i++)
               s.put32(0);
         }
         s.put32(uint32_t(mesh.primitives.size()));
         // Here material may share the loop with start and count, because it goes to another
         // stream.
         for (const Primitive &p : mesh.primitives)
         {
            s.put16(p.start);
            s.put16(p.count);
            s.put32(p.material);
         }
         s.put32(uint32_t(mesh.indices.size()));
         for (uint16_t index : mesh.indices)
            s.put16(index);
         if (version < 20)
         {
            for (int i = 0; i < 3; i++)
               s.put32(0);
            s.guard();
         }
         s.put32(uint32_t(mesh.startPrimitive.size()));
         for (int32_t start : mesh.startPrimitive)
            s.putS32(start);
         if (version >= 19)
         {
            for (float value : mesh.texGenS)
               s.putF32(value);
            for (float value : mesh.texGenT)
               s.putF32(value);
         }
         s.putS32(mesh.materialIndex);
         s.guard();
      }

      // The type word comes first and decides what follows. A type without a case here leaves only
      // that word, with no body and no guard.
      void writeMesh(Streams &s, const Mesh &mesh, int32_t version)
      {
         s.put32(mesh.type);
         switch (mesh.type)
         {
         case 0:
            writeStandardMesh(s, mesh, version);
            break;
         case 1:
            writeStandardMesh(s, mesh, version);
            writeSkinPart(s, mesh, version);
            break;
         case 2:
            writeDecalMesh(s, mesh, version);
            break;
         case 3:
            writeStandardMesh(s, mesh, version);
            writeSortedPart(s, mesh);
            break;
         default:
            break;
         }
      }

      // Fills the streams from front to back: all counts, then each array in the order that goes
      // with them, usually closed by a guard. A count that depends on the version must have the
      // same version test as its array, or everything behind it shifts.
      void writeBuffer(Streams &s, const Shape &shape, const KeyLayout &layout, const Breakage &breakage,
                       std::vector<MeshSpan> *spans)
      {
         const int32_t version = shape.version;
         s.putCount(Count::Node, int64_t(shape.nodes.size()));
         s.putCount(Count::Object, int64_t(shape.objects.size()));
         s.putCount(Count::Decal, int64_t(shape.decals.size()));
         s.putCount(Count::SubShape, int64_t(shape.subShapes.size()));
         s.putCount(Count::IflMaterial, int64_t(shape.iflMaterials.size()));
         // Versions below 22 keep rotation and translation together as node states, so one count
         // takes the place of the five.
         if (version >= 22)
         {
            s.putCount(Count::NodeRotation, layout.rotations);
            s.putCount(Count::NodeTranslation, layout.translations);
            s.putCount(Count::UniformScale, layout.uniform);
            s.putCount(Count::AlignedScale, layout.aligned);
            s.putCount(Count::ArbitraryScale, layout.arbitrary);
         }
         else
            s.putCount(Count::NodeState, layout.nodeStates);
         // Versions 22 and 23 have neither this count nor the ground frame arrays, and
         // writeSequence records no ground frames for them.
         if (version >= 24)
            s.putCount(Count::GroundFrame, layout.groundFrames);
         s.putCount(Count::ObjectState, layout.objectStates);
         s.putCount(Count::DecalState, layout.decalStates);
         s.putCount(Count::Trigger, layout.triggers);
         s.putCount(Count::Detail, int64_t(shape.details.size()));
         s.putCount(Count::Mesh, int64_t(shape.meshes.size()));
         // From version 23 on shape.skins is not written at all; a skin then has to stand among
         // shape.meshes with type 1.
         if (version < 23)
            s.putCount(Count::Skin, int64_t(shape.skins.size()));
         s.putCount(Count::Name, int64_t(shape.names.size()));
         s.putS32(shape.smallestVisibleSize);
         s.putS32(shape.smallestVisibleDetail);
         s.guard();

         s.putF32(shape.radius);
         s.putF32(shape.tubeRadius);
         s.putPoint(shape.center);
         for (float value : shape.bounds)
            s.putF32(value);
         s.guard();

         for (const Node &node : shape.nodes)
         {
            s.putS32(node.name);
            s.putS32(node.parent);
            s.putS32(-1);
            s.putS32(-1);
            s.putS32(-1);
         }
         s.guard();
         for (const Object &object : shape.objects)
         {
            s.putS32(object.name);
            s.putS32(object.meshCount);
            s.putS32(object.firstMesh);
            s.putS32(object.node);
            s.putS32(-1);
            s.putS32(-1);
         }
         s.guard();
         for (const Decal &decal : shape.decals)
         {
            s.putS32(decal.name);
            s.putS32(decal.meshCount);
            s.putS32(decal.firstMesh);
            s.putS32(decal.object);
            s.putS32(-1);
         }
         s.guard();
         for (const IflMaterial &ifl : shape.iflMaterials)
         {
            s.putS32(ifl.name);
            s.putS32(ifl.materialSlot);
            s.putS32(0);
            s.putS32(0);
            s.putS32(0);
         }
         s.guard();

         // The sub-shapes' firsts as one array per field, a guard, then the
         // counts the same way.
         auto putSubShapeFields = [&](std::initializer_list<int32_t SubShape::*> fields) {
            for (int32_t SubShape::*field : fields)
               for (const SubShape &sub : shape.subShapes)
                  s.putS32(sub.*field);
            s.guard();
         };
         putSubShapeFields({&SubShape::firstNode, &SubShape::firstObject, &SubShape::firstDecal});
         putSubShapeFields({&SubShape::nodeCount, &SubShape::objectCount, &SubShape::decalCount});

         // The nodes' default poses lead both arrays. From version 22 on they are not part of the
         // rotation and translation counts, and the bases start from 0 behind them; below 22 they
         // count as node states, so the first base is the number of nodes.
         for (const Node &node : shape.nodes)
            s.putQuat(node.rotation);
         for (const Node &node : shape.nodes)
            s.putPoint(node.translation);
         if (version >= 22)
         {
            // Each sequence's translations have their own total and base, so their number may
            // differ from that of the rotations.
            for (const Sequence &sequence : shape.sequences)
               for (const Point &p : sequence.translations)
                  s.putPoint(p);
            for (const Sequence &sequence : shape.sequences)
               for (const Quat16 &q : sequence.rotations)
                  s.putQuat(q);
         }
         else
         {
            // One node state per rotation key, its translation from the same
            // place; then the ground frames.
            for (const Sequence &sequence : shape.sequences)
               for (size_t i = 0; i < sequence.rotations.size(); i++)
                  s.putPoint(i < sequence.translations.size() ? sequence.translations[i] : Point());
            for (const Sequence &sequence : shape.sequences)
               for (const GroundFrame &frame : sequence.groundFrames)
                  s.putPoint(frame.translation);
            // Repeats the order used for the points: nodes, then every sequence's keys, then the
            // ground frames. Entry i of the points and entry i of the rotations must describe the
            // same node state.
            for (const Sequence &sequence : shape.sequences)
               for (const Quat16 &q : sequence.rotations)
                  s.putQuat(q);
            for (const Sequence &sequence : shape.sequences)
               for (const GroundFrame &frame : sequence.groundFrames)
                  s.putQuat(frame.rotation);
         }
         s.guard();

         // Scale keys exist in the file only from version 22 on. For older versions they are left
         // out without notice, along with this guard.
         if (version >= 22)
         {
            for (const Sequence &sequence : shape.sequences)
               for (float value : sequence.uniformScales)
                  s.putF32(value);
            for (const Sequence &sequence : shape.sequences)
               for (const Point &p : sequence.alignedScales)
                  s.putPoint(p);
            for (const Sequence &sequence : shape.sequences)
               for (const Point &p : sequence.arbitraryScaleFactors)
                  s.putPoint(p);
            // The arbitrary scale count comes from the factors alone, so each factor needs one
            // rotation here.
            for (const Sequence &sequence : shape.sequences)
               for (const Quat16 &q : sequence.arbitraryScaleRotations)
                  s.putQuat(q);
            s.guard();
         }
         if (version >= 24)
         {
            for (const Sequence &sequence : shape.sequences)
               for (const GroundFrame &frame : sequence.groundFrames)
                  s.putPoint(frame.translation);
            for (const Sequence &sequence : shape.sequences)
               for (const GroundFrame &frame : sequence.groundFrames)
                  s.putQuat(frame.rotation);
            s.guard();
         }

         // Used for the defaults and for the sequences' keys, which form one array and must have
         // the same three words per state.
         auto putState = [&s](const ObjectState &state) {
            s.putF32(state.visibility);
            s.putS32(state.frame);
            s.putS32(state.materialFrame);
         };
         // The defaults go first because layOut starts the object state bases at their number.
         for (const ObjectState &state : shape.objectStates)
            putState(state);
         for (const Sequence &sequence : shape.sequences)
            for (const ObjectState &state : sequence.objectStates)
               putState(state);
         s.guard();
         for (int32_t state : shape.decalStates)
            s.putS32(state);
         for (const Sequence &sequence : shape.sequences)
            for (int32_t state : sequence.decalStates)
               s.putS32(state);
         s.guard();
         for (const Sequence &sequence : shape.sequences)
            for (const Trigger &trigger : sequence.triggers)
            {
               s.put32(trigger.state);
               s.putF32(trigger.position);
            }
         s.guard();
         for (const Detail &detail : shape.details)
         {
            s.putS32(detail.name);
            s.putS32(detail.subShape);
            s.putS32(detail.objectDetail);
            s.putF32(detail.size);
            s.putF32(detail.error);
            s.putF32(detail.maxError);
            s.putS32(detail.polyCount);
         }
         s.guard();

         // The stream sizes before and after a mesh give its range in each stream, with the end
         // not included. Positions count elements of that stream, not bytes of the file. A mesh
         // that is only a type word has end32 = start32 + 1 and empty ranges in the other two.
         for (const Mesh &mesh : shape.meshes)
         {
            MeshSpan span;
            span.start32 = s.words.size();
            span.start16 = s.halves.size();
            span.start8 = s.bytes.size();
            writeMesh(s, mesh, version);
            span.end32 = s.words.size();
            span.end16 = s.halves.size();
            span.end8 = s.bytes.size();
            if (spans)
               spans->push_back(span);
         }
         s.guard();

         size_t lastNameStart = s.bytes.size();
         for (const std::string &name : shape.names)
         {
            // Set again for each name, so that after the loop it marks the start of the last one.
            lastNameStart = s.bytes.size();
            for (char c : name)
               s.put8(uint8_t(c));
            s.put8(0);
         }
         // Taken before the next guard adds a byte, while the last byte is still the zero behind
         // the last name. Without names it is some earlier byte, which is why the use below checks
         // for an empty list.
         const size_t terminator = s.bytes.size() - 1;
         s.guard();

         // Versions below 23 keep skins in a section of their own, with a first skin and a skin
         // count for each detail. Both arrays need one entry per detail, so a list that is too
         // short is filled up with 0.
         if (version < 23)
         {
            for (size_t i = 0; i < shape.details.size(); i++)
               s.putS32(i < shape.detailFirstSkin.size() ? shape.detailFirstSkin[i] : 0);
            for (size_t i = 0; i < shape.details.size(); i++)
               s.putS32(i < shape.detailSkinCount.size() ? shape.detailSkinCount[i] : 0);
            s.guard();
            for (const Mesh &skin : shape.skins)
            {
               // No type word is written, unlike in writeMesh, because every mesh in this section
               // is a skin.
               writeStandardMesh(s, skin, version);
               writeSkinPart(s, skin, version);
            }
            s.guard();
         }

         // Overwrites the last name's zero and every byte behind it, later guards included, so
         // that no zero is left to end the name. It has to run after the last write to the byte
         // stream; write() pads with 'x' for the same reason.
         if (breakage.unterminatedName && !shape.names.empty() && terminator >= lastNameStart)
            for (size_t i = terminator; i < s.bytes.size(); i++)
               s.bytes[i] = 'x';
      }

      // Writes one array per field instead of one record per material, so each loop must run over
      // the whole list before the next field starts.
      void writeMaterials(std::vector<uint8_t> &out, const std::vector<Material> &materials, int32_t version)
      {
         out.push_back(1);
         putLittle32(out, uint32_t(materials.size()));
         for (const Material &material : materials)
         {
            // The length has to fit in one byte. A name of 300 characters is cut to 255, so the
            // length byte and the characters that follow agree.
            const size_t length = material.name.size() > 255 ? 255 : material.name.size();
            out.push_back(uint8_t(length));
            out.insert(out.end(), material.name.begin(), material.name.begin() + long(length));
         }
         for (const Material &m : materials)
            putLittle32(out, m.flags);
         if (version >= 5)
         {
            for (const Material &m : materials)
               putLittle32(out, uint32_t(m.reflectanceMap));
            for (const Material &m : materials)
               putLittle32(out, uint32_t(m.bumpMap));
            for (const Material &m : materials)
               putLittle32(out, uint32_t(m.detailMap));
         }
         // The version tests do not rise from 25 to 12 to 21 because they follow the order of the
         // fields in the file.
         if (version >= 25)
            for (const Material &m : materials)
               putLittle32(out, uint32_t(m.secondMap));
         if (version >= 12)
            for (const Material &m : materials)
               putLittle32(out, floatBits(m.detailScale));
         if (version >= 21)
            for (const Material &m : materials)
               putLittle32(out, floatBits(m.reflectionAmount));
      }

      // Writes the record of one sequence. The index picks both the sequence and its bases, so the
      // layout must come from layOut for this same shape.
      void writeSequence(std::vector<uint8_t> &out, const Shape &shape, const KeyLayout &layout, size_t index,
                         const Breakage &breakage)
      {
         const Sequence &sequence = shape.sequences[index];
         const int32_t version = shape.version;
         // Gives the real value unless both this sequence and this field are the ones to break. A
         // negative Breakage sequence matches no index and leaves every record alone.
         auto field = [&breakage, index](Breakage::SequenceField which, uint32_t real) {
            return int32_t(index) == breakage.sequence && breakage.sequenceField == which ? breakage.sequenceValue
                                                                                          : real;
         };
         using F = Breakage::SequenceField;
         putLittle32(out, field(F::Name, uint32_t(sequence.name)));
         if (version >= 22)
            putLittle32(out, sequence.flags);
         putLittle32(out, field(F::KeyframeCount, uint32_t(sequence.keyframeCount)));
         putLittle32(out, floatBits(sequence.duration));
         // Without a flags word, three of its bits are written as a byte each: flags 0x28 gives 1,
         // 0, 1. The other bits do not reach the file.
         if (version < 22)
         {
            out.push_back((sequence.flags & 0x8) ? 1 : 0);
            out.push_back((sequence.flags & 0x10) ? 1 : 0);
            out.push_back((sequence.flags & 0x20) ? 1 : 0);
         }
         putLittle32(out, uint32_t(sequence.priority));
         // For versions 22 and 23 the buffer holds no ground frames, so the record must not refer
         // to any and gives 0 for both numbers.
         const bool grounded = version >= 24 || version < 22;
         putLittle32(out, field(F::FirstGroundFrame, grounded ? uint32_t(layout.firstGroundFrame[index]) : 0));
         putLittle32(out, field(F::GroundFrameCount, grounded ? uint32_t(sequence.groundFrames.size()) : 0));
         // From version 22 on rotation, translation and scale are separate arrays with a base
         // each. Before that one node state base covers rotation and translation.
         if (version >= 22)
         {
            putLittle32(out, field(F::BaseRotation, uint32_t(layout.baseRotation[index])));
            putLittle32(out, uint32_t(layout.baseTranslation[index]));
            putLittle32(out, uint32_t(layout.baseScale[index]));
         }
         else
            putLittle32(out, field(F::BaseRotation, uint32_t(layout.nodeStateBase[index])));
         putLittle32(out, field(F::BaseObjectState, uint32_t(layout.baseObjectState[index])));
         putLittle32(out, uint32_t(layout.baseDecalState[index]));
         putLittle32(out, field(F::FirstTrigger, uint32_t(layout.firstTrigger[index])));
         putLittle32(out, field(F::TriggerCount, uint32_t(sequence.triggers.size())));
         putLittle32(out, floatBits(sequence.toolBegin));
         // Only the rotation set can be stretched to seven words; the other sets keep the size
         // their members need.
         putSet(out, sequence.rotationNodes, int32_t(index) == breakage.sevenWordSet);
         // Below version 22 a node state holds rotation and translation together, so the rotation
         // set alone says which nodes are animated.
         if (version >= 22)
         {
            putSet(out, sequence.translationNodes, false);
            putSet(out, sequence.scaleNodes, false);
         }
         putSet(out, sequence.decals, false);
         putSet(out, sequence.ifls, false);
         putSet(out, sequence.visibilityObjects, false);
         putSet(out, sequence.frameObjects, false);
         putSet(out, sequence.materialFrameObjects, false);
      }
   }

   // Builds the complete file. Both pointers may be null when the caller does not want the mesh
   // ranges or the padded streams.
   std::vector<uint8_t> write(const Shape &shape, const Breakage &breakage, std::vector<MeshSpan> *spans,
                              Buffer *buffer)
   {
      // On this path the Breakage has no effect, and spans and buffer are left untouched.
      if (shape.version < 19)
         return writeOldShape(shape);
      // Must come before the buffer is written, since the counts at its front already need the
      // totals. The sequence records use the same layout later.
      const KeyLayout layout = layOut(shape);
      Streams streams(breakage);
      writeBuffer(streams, shape, layout, breakage, spans);

      // The 8 bit stream has to begin on a 32 bit boundary, so an odd number of halves gets one
      // more: 5 become 6, which fill 3 words.
      if (streams.halves.size() % 2)
         streams.halves.push_back(0);
      // Zero padding would end the last name after all, so a name meant to stay open is padded
      // with 'x'.
      const uint8_t pad = breakage.unterminatedName && !shape.names.empty() ? 'x' : 0;
      while (streams.bytes.size() % 4)
         streams.bytes.push_back(pad);
      // Copied after the padding, so the streams handed out have the same lengths as those in the
      // file.
      if (buffer)
      {
         buffer->words = streams.words;
         buffer->halves = streams.halves;
         buffer->bytes = streams.bytes;
      }
      // Offsets count 32 bit words from the start of the buffer, not bytes from the start of the
      // file. With 100 words, 6 halves and 8 bytes, start16 is 100, start8 is 103 and the size is
      // 105. The divisions are exact only because of the padding above.
      const uint32_t start16 = uint32_t(streams.words.size());
      const uint32_t start8 = start16 + uint32_t(streams.halves.size() / 2);
      const uint32_t size = start8 + uint32_t(streams.bytes.size() / 4);

      // Does for the header what putCount does in the buffer: the number changes, the data behind
      // it does not.
      auto header = [&breakage](Count which, uint32_t real) {
         const int i = int(which);
         return breakage.hasCount[i] ? uint32_t(breakage.count[i]) : real;
      };

      std::vector<uint8_t> out;
      // The exporter version fills the upper half and the shape version the lowest byte. Exporter
      // 1 with version 24 gives 0x00010018.
      putLittle32(out, (uint32_t(shape.exporterVersion) << 16) | (uint32_t(shape.version) & 0xFF));
      putLittle32(out, header(Count::BufferSize, size));
      putLittle32(out, header(Count::Start16, start16));
      putLittle32(out, header(Count::Start8, start8));
      for (uint32_t word : streams.words)
         putLittle32(out, word);
      for (uint16_t half : streams.halves)
         putLittle16(out, half);
      out.insert(out.end(), streams.bytes.begin(), streams.bytes.end());

      // Sequences and materials lie behind the buffer as plain bytes in call order, with no guards
      // and no padding.
      putLittle32(out, header(Count::Sequence, uint32_t(shape.sequences.size())));
      for (size_t i = 0; i < shape.sequences.size(); i++)
         writeSequence(out, shape, layout, i, breakage);
      writeMaterials(out, shape.materials, shape.version);
      return out;
   }

   // Makes the material block available on its own; writeOldShape appends it to its output.
   std::vector<uint8_t> writeMaterialList(const std::vector<Material> &materials, int32_t version)
   {
      std::vector<uint8_t> out;
      writeMaterials(out, materials, version);
      return out;
   }

   // Finds a name by exact, case-sensitive comparison and adds it at the end if it is new. Names
   // are only appended here, so indices handed out earlier stay valid.
   int32_t nameIndex(Shape &shape, const std::string &name)
   {
      for (size_t i = 0; i < shape.names.size(); i++)
         if (shape.names[i] == name)
            return int32_t(i);
      shape.names.push_back(name);
      return int32_t(shape.names.size() - 1);
   }

   // Sequence records of every version, shared with the sequence file writer.
   namespace
   {
      // Gives the same bytes as putLittle32, so a change to one has to be made in the other too.
      void recordPut32(std::vector<uint8_t> &out, uint32_t value)
      {
         for (int i = 0; i < 4; i++)
            out.push_back(uint8_t(value >> (8 * i)));
      }

      void recordPutF32(std::vector<uint8_t> &out, float value)
      {
         uint32_t bits;
         std::memcpy(&bits, &value, 4);
         recordPut32(out, bits);
      }

      // Has the layout of putSet without the seven word option. An empty list gives two zero
      // words.
      void recordPutSet(std::vector<uint8_t> &out, const std::vector<int32_t> &members)
      {
         std::vector<uint32_t> words;
         for (int32_t member : members)
         {
            const size_t word = size_t(member) / 32;
            if (words.size() <= word)
               words.resize(word + 1, 0);
            words[word] |= 1u << (member % 32);
         }
         recordPut32(out, 0);
         recordPut32(out, uint32_t(words.size()));
         for (uint32_t word : words)
            recordPut32(out, word);
      }
   }

   // Appends one sequence record for any version, with the key positions supplied by the caller.
   // It follows the field order of writeSequence for the versions both handle, but knows no
   // Breakage and writes the ground frame values it is given in every version. The bases must
   // match the order in which the caller writes its keys.
   void putSequenceRecord(std::vector<uint8_t> &out, const Sequence &sequence, int32_t version, bool withName,
                          const SequenceBases &bases)
   {
      if (withName)
         recordPut32(out, uint32_t(sequence.name));
      if (version >= 22)
         recordPut32(out, sequence.flags);
      // Below version 17 a start and an end take the place of the count. A first keyframe of 2 and
      // 10 keyframes give 2 and 12.
      if (version >= 17)
         recordPut32(out, uint32_t(sequence.keyframeCount));
      else
      {
         recordPut32(out, uint32_t(bases.firstKeyframe));
         recordPut32(out, uint32_t(bases.firstKeyframe + sequence.keyframeCount));
      }
      recordPutF32(out, sequence.duration);
      if (version < 22)
      {
         out.push_back((sequence.flags & 0x8) ? 1 : 0);
         out.push_back((sequence.flags & 0x10) ? 1 : 0);
         out.push_back((sequence.flags & 0x20) ? 1 : 0);
      }
      recordPut32(out, uint32_t(sequence.priority));
      recordPut32(out, uint32_t(bases.firstGroundFrame));
      recordPut32(out, uint32_t(sequence.groundFrames.size()));
      // Below version 17 the record has no bases at all; writeOldShape writes them in a table
      // ahead of the keys.
      if (version >= 22)
      {
         recordPut32(out, uint32_t(bases.baseRotation));
         recordPut32(out, uint32_t(bases.baseTranslation));
         recordPut32(out, uint32_t(bases.baseScale));
         recordPut32(out, uint32_t(bases.baseObjectState));
         recordPut32(out, uint32_t(bases.baseDecalState));
      }
      else if (version >= 17)
      {
         recordPut32(out, uint32_t(bases.nodeStateBase));
         recordPut32(out, uint32_t(bases.baseObjectState));
         recordPut32(out, uint32_t(bases.baseDecalState));
      }
      // Nothing stands in for a field the version does not have, so older records are simply
      // shorter.
      if (version >= 9)
      {
         recordPut32(out, uint32_t(bases.firstTrigger));
         recordPut32(out, uint32_t(sequence.triggers.size()));
      }
      if (version >= 8)
         recordPutF32(out, sequence.toolBegin);
      recordPutSet(out, sequence.rotationNodes);
      if (version >= 22)
      {
         recordPutSet(out, sequence.translationNodes);
         recordPutSet(out, sequence.scaleNodes);
      }
      // An empty set holds the place here, and another one ends the record below, so that the sets
      // in between are found where these versions have them.
      if (version < 17)
         recordPutSet(out, {});
      if (version >= 11)
         recordPutSet(out, sequence.decals);
      if (version >= 6)
         recordPutSet(out, sequence.ifls);
      recordPutSet(out, sequence.visibilityObjects);
      recordPutSet(out, sequence.frameObjects);
      recordPutSet(out, sequence.materialFrameObjects);
      if (version < 17)
         recordPutSet(out, {});
   }


   // The old layout (versions 0 to 18): below 17 keys keyframe-major with one
   // old keyframe record per sequence, below 14 no default decal states,
   // below 16 every mesh slot listed as present.
   namespace
   {
      // A single run of bytes, unlike Streams: every value lands right after the one before,
      // whatever its width. Nothing is aligned, and swapping any two calls changes the file.
      struct Out
      {
         std::vector<uint8_t> bytes;
         void u32(uint32_t v)
         {
            for (int i = 0; i < 4; i++)
               bytes.push_back(uint8_t(v >> (8 * i)));
         }
         void s32(int32_t v) { u32(uint32_t(v)); }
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
         void quat(const Quat16 &q)
         {
            u16(uint16_t(q.x));
            u16(uint16_t(q.y));
            u16(uint16_t(q.z));
            u16(uint16_t(q.w));
         }
      };

      // Turns keys grouped by item into keys grouped by keyframe. Two items with three keyframes,
      // a0 a1 a2 b0 b1 b2, become a0 b0 a1 b1 a2 b2.
      template <class T>
      std::vector<T> keyframeMajor(const std::vector<T> &keys, size_t keyframes)
      {
         // Avoids a division by zero, and leaves keys that do not fill whole keyframes as they
         // are. Either way the number of keys stays the same, so bases worked out beforehand
         // remain right.
         if (keyframes == 0 || keys.size() % keyframes)
            return keys;
         const size_t items = keys.size() / keyframes;
         std::vector<T> out(keys.size());
         for (size_t j = 0; j < items; j++)
            for (size_t i = 0; i < keyframes; i++)
               out[i * items + j] = keys[j * keyframes + i];
         return out;
      }

      // Writes a mesh body without its type word, which the caller adds where the format has one.
      // The parent is not looked at, so every mesh carries its own arrays in full. Type 4 has no
      // body.
      void oldMesh(Out &o, const Mesh &m, int32_t version)
      {
         if (m.type == 4)
            return;
         o.s32(m.frameCount);
         o.s32(m.materialFrameCount);
         o.u32(uint32_t(m.verts.size()));
         for (const Point &p : m.verts)
            o.point(p);
         // The count is in pairs but every float is written, so the list must have an even length.
         o.u32(uint32_t(m.texCoords.size() / 2));
         for (float f : m.texCoords)
            o.f32(f);
         // Normals have a count of their own here, which writeStandardMesh does not give them.
         o.u32(uint32_t(m.norms.size()));
         for (const Point &p : m.norms)
            o.point(p);
         o.u32(uint32_t(m.primitives.size()));
         for (const Primitive &p : m.primitives)
         {
            // Version 18 stores these numbers in 16 bits and earlier ones in 32. The indices below
            // follow the same rule, while the material takes 32 bits in both.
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
            o.u32(uint32_t(m.initialTransforms.size() / 16));
            for (float f : m.initialTransforms)
               o.f32(f);
            // Each list has its own count and the weights come last, after the node indices. In
            // writeSkinPart one count covers three of the lists and the node indices come last.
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
            // One byte here against a whole word in writeSortedPart; any value but zero becomes 1.
            o.bytes.push_back(m.alwaysWriteDepth ? 1 : 0);
         }
         else if (m.type == 2)
         {
            o.u32(uint32_t(m.startPrimitive.size()));
            for (int32_t s : m.startPrimitive)
               o.s32(s);
            if (version >= 17)
            {
               o.u32(0);
               o.u32(0);
            }
            o.s32(m.materialIndex);
         }
      }
   }

   // Writes versions below 19 in one pass from front to back, with each array behind its own
   // count. There are no guards and no header offsets, so a wrong count shows only in what a
   // reader makes of the bytes after it.
   std::vector<uint8_t> writeOldShape(const Shape &shape)
   {
      const int32_t v = shape.version;
      Out o;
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
         // The extra byte makes a node 9 bytes long, so later values no longer start at multiples
         // of four.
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
      // Only the firsts of the sub-shapes are written, each array with its own count. Their node,
      // object and decal counts do not go into this layout.
      o.u32(uint32_t(shape.subShapes.size()));
      for (const SubShape &s : shape.subShapes)
         o.s32(s.firstNode);
      o.u32(uint32_t(shape.subShapes.size()));
      for (const SubShape &s : shape.subShapes)
         o.s32(s.firstObject);
      o.u32(uint32_t(shape.subShapes.size()));
      for (const SubShape &s : shape.subShapes)
         o.s32(s.firstDecal);
      if (v < 16)
      {
         o.u32(uint32_t(shape.meshes.size()));
         for (size_t i = 0; i < shape.meshes.size(); i++)
            o.s32(int32_t(i));
      }

      // Where each sequence's keys go.
      const size_t count = shape.sequences.size();
      // Worked out before any key is written, because below version 17 the table of bases comes
      // first. As in layOut, each base is the running total before the sequence's own keys are
      // added.
      std::vector<SequenceBases> bases(count);
      int32_t nodeStates = int32_t(shape.nodes.size());
      int32_t objectStates = int32_t(shape.objectStates.size());
      // Below version 14 the default decal states are not written, so they must not be counted.
      // This test and the one at the writing loop have to stay the same.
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
      // Ground frames follow all other node states, so this has to wait for the final total. With
      // 4 nodes and two sequences of 10 rotations that is 24; if the first sequence has 3 ground
      // frames, the second one's start at 27.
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
      // The running total leaves out the ground frames, so they are added here. Each state is a
      // rotation followed at once by its translation, 8 + 12 = 20 bytes, where the later layout
      // keeps them in separate streams.
      o.u32(uint32_t(nodeStates + ground));
      for (const Node &n : shape.nodes)
      {
         o.quat(n.rotation);
         o.point(n.translation);
      }
      for (const Sequence &s : shape.sequences)
      {
         const size_t k = size_t(s.keyframeCount);
         // The reordering stays within one sequence, so the bases written above still hold.
         const std::vector<Quat16> keys = v < 17 ? keyframeMajor(s.rotations, k) : s.rotations;
         const std::vector<Point> moves = v < 17 ? keyframeMajor(s.translations, k) : s.translations;
         // The rotations decide the number of states, as they did in the running total. Missing
         // translations are filled with a default Point and surplus ones are dropped.
         for (size_t i = 0; i < keys.size(); i++)
         {
            o.quat(keys[i]);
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
      // The conditional yields a temporary vector in both cases, and the range-based for keeps it
      // alive until the loop ends.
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
      // The old layout has four values per detail; error, maxError and polyCount are left out.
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
      // Names carry their length in front and have no zero behind them, unlike those in the later
      // layout.
      o.u32(uint32_t(shape.names.size()));
      for (const std::string &name : shape.names)
      {
         o.u32(uint32_t(name.size()));
         o.bytes.insert(o.bytes.end(), name.begin(), name.end());
      }
      // Says whether a material block follows. With no materials the block is left out altogether,
      // not written as an empty list.
      o.u32(shape.materials.empty() ? 0 : 1);
      if (!shape.materials.empty())
      {
         const std::vector<uint8_t> list = writeMaterialList(shape.materials, v);
         o.bytes.insert(o.bytes.end(), list.begin(), list.end());
      }
      o.u32(uint32_t(shape.skins.size()));
      for (const Mesh &skin : shape.skins)
      {
         // oldMesh chooses the body by type, so the skin part is written only if the type is 1.
         // The copy allows that to be set while the shape stays unchanged.
         Mesh m = skin;
         m.type = 1;
         oldMesh(o, m, v);
      }
      // Without skins the file ends at their zero count. Otherwise each detail gets its first
      // skin, 0 where the list is too short; the skin counts per detail are not written here.
      if (!shape.skins.empty())
      {
         o.u32(0);
         for (size_t d = 0; d < shape.details.size(); d++)
            o.s32(d < shape.detailFirstSkin.size() ? shape.detailFirstSkin[d] : 0);
      }
      return o.bytes;
   }
}
