/*
 * Serializes animation sequences into the bytes of a sequence file and can build the input for
 * that from a whole shape. A first pass sums up the key counts to find where each sequence's keys
 * begin; the key blocks are then written in the same sequence order, and the records come last
 * with those positions. The two passes must therefore walk the sequences alike and count what is
 * really written. Keys take one of three forms: node states by keyframe below version 17, node
 * states by item up to 21, and separate arrays from 22 on.
 */
#include "ts/writer/sequenceWriter.h"

#include <cstring>

namespace shapeWriter
{
   namespace
   {
      void put32(std::vector<uint8_t> &out, uint32_t value)
      {
         for (int i = 0; i < 4; i++)
            out.push_back(uint8_t(value >> (8 * i)));
      }

      void putF32(std::vector<uint8_t> &out, float value)
      {
         uint32_t bits;
         std::memcpy(&bits, &value, 4);
         put32(out, bits);
      }

      // Going through uint16_t before the shift keeps the sign bits out of it: -2 is 0xFFFE and is
      // appended as FE FF.
      void put16(std::vector<uint8_t> &out, int16_t value)
      {
         out.push_back(uint8_t(uint16_t(value)));
         out.push_back(uint8_t(uint16_t(value) >> 8));
      }

      void putQuat(std::vector<uint8_t> &out, const Quat16 &q)
      {
         put16(out, q.x);
         put16(out, q.y);
         put16(out, q.z);
         put16(out, q.w);
      }

      void putPoint(std::vector<uint8_t> &out, const Point &p)
      {
         putF32(out, p.x);
         putF32(out, p.y);
         putF32(out, p.z);
      }

      // The length stands in for a terminator, so an empty name is just a zero word.
      void putName(std::vector<uint8_t> &out, const std::string &name)
      {
         put32(out, uint32_t(name.size()));
         out.insert(out.end(), name.begin(), name.end());
      }

      // Item-major keys (item j's keyframes together) as keyframe-major.
      template <class T>
      std::vector<T> keyframeMajor(const std::vector<T> &keys, size_t keyframes)
      {
         // Guards the division below; keys that do not divide evenly into keyframes keep their
         // order.
         if (keyframes == 0 || keys.size() % keyframes)
            return keys;
         const size_t items = keys.size() / keyframes;
         std::vector<T> out(keys.size());
         // Key i of item j moves from j * keyframes + i to i * items + j. With 2 items and 3
         // keyframes, index 4 (item 1, keyframe 1) moves to 3.
         for (size_t j = 0; j < items; j++)
            for (size_t i = 0; i < keyframes; i++)
               out[i * items + j] = keys[j * keyframes + i];
         return out;
      }
   }

   // Produces the file in one go from front to back; nothing is patched afterwards, which is why
   // the totals and bases are computed before the first key is written.
   std::vector<uint8_t> writeSequenceFile(const SequenceFile &file)
   {
      const int32_t version = file.version;
      std::vector<uint8_t> out;
      put32(out, uint32_t(version));
      put32(out, uint32_t(file.nodeNames.size()));
      for (const std::string &name : file.nodeNames)
         putName(out, name);
      put32(out, 0);
      put32(out, uint32_t(file.objectStateOffset));

      const int32_t nodeCount = int32_t(file.nodeNames.size());
      std::vector<SequenceBases> bases(file.sequences.size());
      int32_t rotations = 0, translations = 0, uniform = 0, aligned = 0, arbitrary = 0, ground = 0, triggers = 0;
      // Starts behind the default states of the nodes, unlike the rotation count, which starts at
      // 0. With 2 nodes and a first sequence of 6 rotations, the second sequence has node state
      // base 8 but rotation base 6.
      int32_t nodeStates = nodeCount;
      for (size_t i = 0; i < file.sequences.size(); i++)
      {
         const Sequence &s = file.sequences[i];
         SequenceBases &b = bases[i];
         b.firstKeyframe = int32_t(i);
         b.baseRotation = rotations;
         b.baseTranslation = translations;
         // One field serves three arrays, so the kind of scale the sequence holds decides which
         // running count it takes. A sequence without scales gets the arbitrary count, with no
         // keys to look up there.
         b.baseScale = !s.uniformScales.empty() ? uniform : !s.alignedScales.empty() ? aligned : arbitrary;
         b.nodeStateBase = nodeStates;
         b.firstGroundFrame = ground;
         b.firstTrigger = triggers;
         rotations += int32_t(s.rotations.size());
         translations += int32_t(s.translations.size());
         uniform += int32_t(s.uniformScales.size());
         aligned += int32_t(s.alignedScales.size());
         // Counted by factors alone; the rotations of arbitrary scales must be as many, since the
         // file holds one count for both lists.
         arbitrary += int32_t(s.arbitraryScaleFactors.size());
         ground += int32_t(s.groundFrames.size());
         triggers += int32_t(s.triggers.size());
         nodeStates += int32_t(s.rotations.size());
      }

      if (version < 17)
      {
         put32(out, uint32_t(file.sequences.size()));
         for (const SequenceBases &b : bases)
         {
            // The sequences here bring no object or decal states, so those two bases are zero.
            put32(out, uint32_t(b.nodeStateBase));
            put32(out, 0);
            put32(out, 0);
         }
      }
      if (version < 22)
      {
         // Ground frames follow every sequence's keys among the node states.
         for (SequenceBases &b : bases)
            b.firstGroundFrame += nodeStates;
         // Defaults, keys and ground frames share this count.
         put32(out, uint32_t(nodeStates + ground));
         for (int32_t n = 0; n < nodeCount; n++)
         {
            // The input knows its nodes by name only, so their defaults are written as
            // default-constructed values. They still need their places, because the bases start
            // after them.
            putQuat(out, Quat16());
            putPoint(out, Point());
         }
         for (const Sequence &s : file.sequences)
         {
            const size_t k = size_t(s.keyframeCount);
            const std::vector<Quat16> keys = version < 17 ? keyframeMajor(s.rotations, k) : s.rotations;
            const std::vector<Point> moves = version < 17 ? keyframeMajor(s.translations, k) : s.translations;
            for (size_t i = 0; i < keys.size(); i++)
            {
               putQuat(out, keys[i]);
               // A node state needs both halves; where translations run out, a default point
               // completes it.
               putPoint(out, i < moves.size() ? moves[i] : Point());
            }
         }
         for (const Sequence &s : file.sequences)
            for (const GroundFrame &frame : s.groundFrames)
            {
               putQuat(out, frame.rotation);
               putPoint(out, frame.translation);
            }
      }
      else
      {
         // From here on each kind of key has its own counted array and stays grouped by item, so
         // the bases of the first pass index these arrays directly.
         put32(out, uint32_t(rotations));
         for (const Sequence &s : file.sequences)
            for (const Quat16 &q : s.rotations)
               putQuat(out, q);
         put32(out, uint32_t(translations));
         for (const Sequence &s : file.sequences)
            for (const Point &p : s.translations)
               putPoint(out, p);
         put32(out, uint32_t(uniform));
         for (const Sequence &s : file.sequences)
            for (float f : s.uniformScales)
               putF32(out, f);
         put32(out, uint32_t(aligned));
         for (const Sequence &s : file.sequences)
            for (const Point &p : s.alignedScales)
               putPoint(out, p);
         // The rotations come first for all sequences, then the factors for all sequences, under
         // this one count.
         put32(out, uint32_t(arbitrary));
         for (const Sequence &s : file.sequences)
            for (const Quat16 &q : s.arbitraryScaleRotations)
               putQuat(out, q);
         for (const Sequence &s : file.sequences)
            for (const Point &p : s.arbitraryScaleFactors)
               putPoint(out, p);
         // Again one count for two lists, but with translations before rotations, the reverse of
         // the order inside a node state.
         put32(out, uint32_t(ground));
         for (const Sequence &s : file.sequences)
            for (const GroundFrame &frame : s.groundFrames)
               putPoint(out, frame.translation);
         for (const Sequence &s : file.sequences)
            for (const GroundFrame &frame : s.groundFrames)
               putQuat(out, frame.rotation);
      }

      put32(out, 0);
      put32(out, uint32_t(file.sequences.size()));
      for (size_t i = 0; i < file.sequences.size(); i++)
      {
         // Names may be fewer than sequences; the remainder are written with length 0. The record
         // itself goes without a name index because the name stands here.
         putName(out, i < file.sequenceNames.size() ? file.sequenceNames[i] : std::string());
         putSequenceRecord(out, file.sequences[i], version, false, bases[i]);
      }
      if (version >= 9)
      {
         put32(out, uint32_t(triggers));
         for (const Sequence &s : file.sequences)
            for (const Trigger &trigger : s.triggers)
            {
               put32(out, trigger.state);
               putF32(out, trigger.position);
            }
      }
      return out;
   }

   // Copies the sequences unchanged. Their node numbers stay valid because nodeNames gets one
   // entry per shape node in the same order, even for a node without a usable name. The
   // object-state offset keeps its default of 0.
   SequenceFile sequenceFileOf(const Shape &shape)
   {
      SequenceFile file;
      file.version = shape.version;
      auto nameOf = [&shape](int32_t index) {
         // An index outside the name table, such as -1, gives an empty name and not a read out of
         // bounds.
         return index >= 0 && size_t(index) < shape.names.size() ? shape.names[size_t(index)] : std::string();
      };
      for (const Node &node : shape.nodes)
         file.nodeNames.push_back(nameOf(node.name));
      file.sequences = shape.sequences;
      for (const Sequence &sequence : shape.sequences)
         file.sequenceNames.push_back(nameOf(sequence.name));
      return file;
   }
}
