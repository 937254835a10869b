#include "ts/writer/shapeWriter.h"

// The normal table is data fixed by the format, shared with the engine.
#include "ts/tsEncodedNormalTable.h"

#include <cstring>
#include <initializer_list>

namespace shapeWriter
{
   namespace
   {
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

         std::vector<uint32_t> words;
         std::vector<uint16_t> halves;
         std::vector<uint8_t> bytes;

         void put32(uint32_t value) { words.push_back(value); }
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

         void putQuat(const Quat16 &q)
         {
            put16(uint16_t(q.x));
            put16(uint16_t(q.y));
            put16(uint16_t(q.z));
            put16(uint16_t(q.w));
         }

         void putCount(Count which, int64_t real)
         {
            const int i = int(which);
            put32(uint32_t(mBreakage.hasCount[i] ? mBreakage.count[i] : real));
         }

         void guard()
         {
            const bool broken = int32_t(mGuard) == mBreakage.guard;
            put32(broken ? mGuard + 1000 : mGuard);
            put16(uint16_t(broken ? mGuard + 1000 : mGuard));
            put8(uint8_t(broken ? mGuard ^ 0x55 : mGuard));
            mGuard++;
         }

      private:
         const Breakage &mBreakage;
         uint32_t mGuard = 0;
      };

      // Indices and running totals of the key arrays.
      struct KeyLayout
      {
         std::vector<int32_t> baseRotation, baseTranslation, baseScale;
         std::vector<int32_t> baseObjectState, baseDecalState, firstGroundFrame, firstTrigger;
         std::vector<int32_t> nodeStateBase; // versions below 22
         int64_t rotations = 0, translations = 0, uniform = 0, aligned = 0, arbitrary = 0;
         int64_t groundFrames = 0, objectStates = 0, decalStates = 0, triggers = 0;
         int64_t nodeStates = 0; // versions below 22, nodes included
      };

      KeyLayout layOut(const Shape &shape)
      {
         KeyLayout layout;
         const bool merged = shape.version < 22;
         const int64_t nodeCount = int64_t(shape.nodes.size());
         layout.objectStates = int64_t(shape.objectStates.size());
         layout.decalStates = int64_t(shape.decalStates.size());
         layout.nodeStates = nodeCount;
         for (const Sequence &sequence : shape.sequences)
         {
            layout.baseRotation.push_back(int32_t(layout.rotations));
            layout.baseTranslation.push_back(int32_t(layout.translations));
            if (!sequence.uniformScales.empty())
               layout.baseScale.push_back(int32_t(layout.uniform));
            else if (!sequence.alignedScales.empty())
               layout.baseScale.push_back(int32_t(layout.aligned));
            else if (!sequence.arbitraryScaleFactors.empty())
               layout.baseScale.push_back(int32_t(layout.arbitrary));
            else
               layout.baseScale.push_back(0);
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
         if (merged)
         {
            // Ground frames follow every sequence's node states.
            for (size_t i = 0; i < shape.sequences.size(); i++)
               layout.firstGroundFrame[i] += int32_t(layout.nodeStates);
            layout.nodeStates += layout.groundFrames;
         }
         return layout;
      }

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
         s.put32(uint32_t(mesh.texCoords.size() / 2));
         if (own)
            for (size_t i = 0; i + 1 < mesh.texCoords.size(); i += 2)
            {
               s.putF32(mesh.texCoords[i]);
               s.putF32(mesh.texCoords[i + 1]);
            }
         if (own)
         {
            for (const Point &p : mesh.norms)
               s.putPoint(p);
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
            if (version >= 22)
               for (const Point &n : mesh.initialNorms)
                  s.put8(encodedNormal(n));
         }
         s.put32(uint32_t(mesh.initialTransforms.size() / 16));
         if (own)
            for (float value : mesh.initialTransforms)
               s.putF32(value);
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
         if (version < 20)
         {
            s.guard();
            for (int i = 0; i < 15; i++)
               s.put32(0);
         }
         s.put32(uint32_t(mesh.primitives.size()));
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

      void writeBuffer(Streams &s, const Shape &shape, const KeyLayout &layout, const Breakage &breakage,
                       std::vector<MeshSpan> *spans)
      {
         const int32_t version = shape.version;
         s.putCount(Count::Node, int64_t(shape.nodes.size()));
         s.putCount(Count::Object, int64_t(shape.objects.size()));
         s.putCount(Count::Decal, int64_t(shape.decals.size()));
         s.putCount(Count::SubShape, int64_t(shape.subShapes.size()));
         s.putCount(Count::IflMaterial, int64_t(shape.iflMaterials.size()));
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
         if (version >= 24)
            s.putCount(Count::GroundFrame, layout.groundFrames);
         s.putCount(Count::ObjectState, layout.objectStates);
         s.putCount(Count::DecalState, layout.decalStates);
         s.putCount(Count::Trigger, layout.triggers);
         s.putCount(Count::Detail, int64_t(shape.details.size()));
         s.putCount(Count::Mesh, int64_t(shape.meshes.size()));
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

         for (const Node &node : shape.nodes)
            s.putQuat(node.rotation);
         for (const Node &node : shape.nodes)
            s.putPoint(node.translation);
         if (version >= 22)
         {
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
            for (const Sequence &sequence : shape.sequences)
               for (const Quat16 &q : sequence.rotations)
                  s.putQuat(q);
            for (const Sequence &sequence : shape.sequences)
               for (const GroundFrame &frame : sequence.groundFrames)
                  s.putQuat(frame.rotation);
         }
         s.guard();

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

         auto putState = [&s](const ObjectState &state) {
            s.putF32(state.visibility);
            s.putS32(state.frame);
            s.putS32(state.materialFrame);
         };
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
            lastNameStart = s.bytes.size();
            for (char c : name)
               s.put8(uint8_t(c));
            s.put8(0);
         }
         const size_t terminator = s.bytes.size() - 1;
         s.guard();

         if (version < 23)
         {
            for (size_t i = 0; i < shape.details.size(); i++)
               s.putS32(i < shape.detailFirstSkin.size() ? shape.detailFirstSkin[i] : 0);
            for (size_t i = 0; i < shape.details.size(); i++)
               s.putS32(i < shape.detailSkinCount.size() ? shape.detailSkinCount[i] : 0);
            s.guard();
            for (const Mesh &skin : shape.skins)
            {
               writeStandardMesh(s, skin, version);
               writeSkinPart(s, skin, version);
            }
            s.guard();
         }

         if (breakage.unterminatedName && !shape.names.empty() && terminator >= lastNameStart)
            for (size_t i = terminator; i < s.bytes.size(); i++)
               s.bytes[i] = 'x';
      }

      void writeMaterials(std::vector<uint8_t> &out, const std::vector<Material> &materials, int32_t version)
      {
         out.push_back(1);
         putLittle32(out, uint32_t(materials.size()));
         for (const Material &material : materials)
         {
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

      void writeSequence(std::vector<uint8_t> &out, const Shape &shape, const KeyLayout &layout, size_t index,
                         const Breakage &breakage)
      {
         const Sequence &sequence = shape.sequences[index];
         const int32_t version = shape.version;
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
         if (version < 22)
         {
            out.push_back((sequence.flags & 0x8) ? 1 : 0);
            out.push_back((sequence.flags & 0x10) ? 1 : 0);
            out.push_back((sequence.flags & 0x20) ? 1 : 0);
         }
         putLittle32(out, uint32_t(sequence.priority));
         const bool grounded = version >= 24 || version < 22;
         putLittle32(out, field(F::FirstGroundFrame, grounded ? uint32_t(layout.firstGroundFrame[index]) : 0));
         putLittle32(out, field(F::GroundFrameCount, grounded ? uint32_t(sequence.groundFrames.size()) : 0));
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
         putSet(out, sequence.rotationNodes, int32_t(index) == breakage.sevenWordSet);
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

   std::vector<uint8_t> write(const Shape &shape, const Breakage &breakage, std::vector<MeshSpan> *spans,
                              Buffer *buffer)
   {
      if (shape.version < 19)
         return writeOldShape(shape);
      const KeyLayout layout = layOut(shape);
      Streams streams(breakage);
      writeBuffer(streams, shape, layout, breakage, spans);

      if (streams.halves.size() % 2)
         streams.halves.push_back(0);
      const uint8_t pad = breakage.unterminatedName && !shape.names.empty() ? 'x' : 0;
      while (streams.bytes.size() % 4)
         streams.bytes.push_back(pad);
      if (buffer)
      {
         buffer->words = streams.words;
         buffer->halves = streams.halves;
         buffer->bytes = streams.bytes;
      }
      const uint32_t start16 = uint32_t(streams.words.size());
      const uint32_t start8 = start16 + uint32_t(streams.halves.size() / 2);
      const uint32_t size = start8 + uint32_t(streams.bytes.size() / 4);

      auto header = [&breakage](Count which, uint32_t real) {
         const int i = int(which);
         return breakage.hasCount[i] ? uint32_t(breakage.count[i]) : real;
      };

      std::vector<uint8_t> out;
      putLittle32(out, (uint32_t(shape.exporterVersion) << 16) | (uint32_t(shape.version) & 0xFF));
      putLittle32(out, header(Count::BufferSize, size));
      putLittle32(out, header(Count::Start16, start16));
      putLittle32(out, header(Count::Start8, start8));
      for (uint32_t word : streams.words)
         putLittle32(out, word);
      for (uint16_t half : streams.halves)
         putLittle16(out, half);
      out.insert(out.end(), streams.bytes.begin(), streams.bytes.end());

      putLittle32(out, header(Count::Sequence, uint32_t(shape.sequences.size())));
      for (size_t i = 0; i < shape.sequences.size(); i++)
         writeSequence(out, shape, layout, i, breakage);
      writeMaterials(out, shape.materials, shape.version);
      return out;
   }

   std::vector<uint8_t> writeMaterialList(const std::vector<Material> &materials, int32_t version)
   {
      std::vector<uint8_t> out;
      writeMaterials(out, materials, version);
      return out;
   }

   int32_t nameIndex(Shape &shape, const std::string &name)
   {
      for (size_t i = 0; i < shape.names.size(); i++)
         if (shape.names[i] == name)
            return int32_t(i);
      shape.names.push_back(name);
      return int32_t(shape.names.size() - 1);
   }
}
