// Sequence import: the animation sequences of a sequence file (".dsq")
// appended to a loaded shape, the file's nodes mapped to the shape's by name.
//
// Sequence file layout, all little-endian U32 unless given:
//   version (the whole word; no exporter version)
//   node count, node names (U32 length, that many characters; 0: no name)
//   U32 unused; U32 object-state offset (used only below version 17)
//   below 17: count, old keyframe records (3 x S32: first node, object and
//      decal state)
//   below 22: count, node states (4 x S16 rotation x y z w, 3 x F32
//      translation), the file's default states first
//   22 and later: count, rotations (4 x S16); count, translations (3 x F32);
//      count, uniform scales (F32); count, aligned scales (3 x F32); count,
//      that many arbitrary-scale rotations (4 x S16) then factors (3 x F32);
//      count, that many ground translations (3 x F32) then rotations (4 x S16)
//   U32 unused; sequence count; per sequence a name as above, then the
//      shape file's sequence record of the version without its name index
//   9 and later: trigger count, triggers (U32 state, F32 position)
//
// Files below version 22 number their node states from the file's nodes'
// default states, which the shape does not take: bases drop them.
// Files below version 17 keep keys keyframe-major (every animated item of
// keyframe 0, then of keyframe 1, ...); they are re-laid item-major, as the
// rest of the engine reads them. Everything read is checked against what is
// left of the stream before it is sized, and the new sequences against the
// shape's arrays; a file that fails leaves the shape as it was.
//
// The file brings no object or decal states, so the visibility, frame,
// material-frame and decal sets of imported sequences are dropped: they
// could only name states of the file that are not there.
#include "ts/tsShape.h"

#include "console/console.h"
#include "core/stream.h"
#include "core/stringTable.h"

#include <cstring>

namespace
{
   const char *const BadSequenceFile = "Error: bad shape file.";
   const U32 MaxNameLength = 255;

   U32 bytesLeft(Stream &stream)
   {
      const U32 size = stream.getSize(), position = stream.getPosition();
      return position < size ? size - position : 0;
   }

   // A count whose elements (of at least elementBytes each) fit in what is
   // left; false otherwise.
   bool readCount(Stream &stream, U32 elementBytes, U32 *count)
   {
      return stream.read(count) && U64(*count) * elementBytes <= bytesLeft(stream);
   }

   bool readQuat(Stream &stream, Quat16 &q)
   {
      return stream.read(&q.x) && stream.read(&q.y) && stream.read(&q.z) && stream.read(&q.w);
   }

   bool readPoint(Stream &stream, Point3F &p)
   {
      return stream.read(&p.x) && stream.read(&p.y) && stream.read(&p.z);
   }

   template <class T, class Read>
   bool appendCounted(Stream &stream, Vector<T> &out, U32 elementBytes, Read read)
   {
      U32 count = 0;
      if (!readCount(stream, elementBytes, &count))
         return false;
      out.reserve(out.size() + count);
      for (U32 i = 0; i < count; i++)
      {
         T value;
         if (!read(stream, value))
            return false;
         out.pushBack(value);
      }
      return true;
   }

   // What an import may change, to put back when it fails.
   struct ShapeSizes
   {
      U32 names, sequences, rotations, translations, uniform, aligned, arbitraryRotations, arbitraryFactors;
      U32 groundRotations, groundTranslations, triggers;

      explicit ShapeSizes(const TSShape &s)
         : names(s.names.size()), sequences(s.sequences.size()), rotations(s.nodeRotations.size()),
           translations(s.nodeTranslations.size()), uniform(s.nodeUniformScales.size()),
           aligned(s.nodeAlignedScales.size()), arbitraryRotations(s.nodeArbitraryScaleRotations.size()),
           arbitraryFactors(s.nodeArbitraryScaleFactors.size()), groundRotations(s.groundRotations.size()),
           groundTranslations(s.groundTranslations.size()), triggers(s.triggers.size())
      {
      }

      void restore(TSShape &s) const
      {
         s.names.resize(names);
         s.sequences.resize(sequences);
         s.nodeRotations.resize(rotations);
         s.nodeTranslations.resize(translations);
         s.nodeUniformScales.resize(uniform);
         s.nodeAlignedScales.resize(aligned);
         s.nodeArbitraryScaleRotations.resize(arbitraryRotations);
         s.nodeArbitraryScaleFactors.resize(arbitraryFactors);
         s.groundRotations.resize(groundRotations);
         s.groundTranslations.resize(groundTranslations);
         s.triggers.resize(triggers);
      }
   };

   void recomputeDirtyFlags(TSShape::Sequence &sequence)
   {
      typedef TSShape::Sequence Sequence;
      sequence.dirtyFlags = 0;
      if (sequence.rotationSet.testAll() || sequence.translationSet.testAll() || sequence.scaleSet.testAll())
         sequence.dirtyFlags |= Sequence::TransformDirty;
      if (sequence.iflSet.testAll())
         sequence.dirtyFlags |= Sequence::IflDirty;
   }

   // Bit k of the file's set becomes bit map[k]; false for a bit past the
   // file's nodes.
   bool remapSet(TSNodeBitSet &set, const Vector<S32> &map)
   {
      if (set.end() > S32(map.size()))
         return false;
      TSNodeBitSet mapped;
      mapped.clearAll();
      for (S32 k = 0; k < S32(map.size()); k++)
         if (set.test(k))
            mapped.set(map[U32(k)]);
      set = mapped;
      return true;
   }
}

S32 TSShape::readSequenceName(Stream &stream, bool add)
{
   U32 length = 0;
   if (!stream.read(&length))
      return -2;
   if (length == 0)
      return -1;
   char name[MaxNameLength + 1];
   if (length > MaxNameLength || !stream.readBytes(length, name))
      return -2;
   name[length] = 0;
   const S32 index = findName(name);
   if (index >= 0 || !add)
      return index;
   names.pushBack(StringTable->insert(name));
   return S32(names.size()) - 1;
}

bool TSShape::transposeKeys(S32 base, S32 keyframes, S32 items, const KeyArray &array)
{
   if (keyframes <= 0 || items <= 0)
      return true;
   const U64 total = U64(keyframes) * U64(items);
   if (base < 0 || U64(base) + total > array.count)
      return false;
   const U32 size = array.elementSize;
   U8 *const start = array.address + U64(base) * size;
   Vector<U8> copy;
   copy.resize(U32(total * size));
   memcpy(copy.address(), start, total * size);
   for (S32 i = 0; i < keyframes; i++)
      for (S32 j = 0; j < items; j++)
         memcpy(start + (U64(j) * keyframes + i) * size, copy.address() + (U64(i) * items + j) * size, size);
   return true;
}

bool TSShape::relayoutOldSequence(Sequence &sequence, const OldKeyframe &first, const KeyArray &rotations,
                                  const KeyArray &translations, const KeyArray &objectStates,
                                  const KeyArray &decalStates)
{
   const S32 r = sequence.rotationSet.count();
   const S32 o = sequence.objectSet().count();
   const S32 d = sequence.decalSet.count();
   const S32 k = sequence.keyframeCount;
   if (k == 0)
      return true;
   const S32 baseRotation = r > 0 ? first.firstNodeState : 0;
   const S32 baseObject = o > 0 ? first.firstObjectState : 0;
   const S32 baseDecal = d > 0 ? first.firstDecalState : 0;
   // Every block is checked before any moves.
   const KeyArray *arrays[4] = {&rotations, &translations, &objectStates, &decalStates};
   const S32 bases[4] = {baseRotation, baseRotation, baseObject, baseDecal};
   const S32 itemCounts[4] = {r, r, o, d};
   for (int i = 0; i < 4; i++)
      if (itemCounts[i] > 0 && (bases[i] < 0 || U64(bases[i]) + U64(k) * U64(itemCounts[i]) > arrays[i]->count))
         return false;
   sequence.baseRotation = sequence.baseTranslation = baseRotation;
   sequence.baseObjectState = baseObject;
   sequence.baseDecalState = baseDecal;
   for (int i = 0; i < 4; i++)
      transposeKeys(bases[i], k, itemCounts[i], *arrays[i]);
   return true;
}

bool TSShape::importSequences(Stream &stream)
{
   U32 version = 0;
   if (!stream.read(&version))
   {
      Con::printErrorOfType(ConsoleLogEntry::General, "%s", BadSequenceFile);
      return false;
   }
   shapeReadVersion = S32(version & 0x7FFFFFFF);
   if (version > U32(currentShapeVersion))
   {
      Con::printErrorOfType(ConsoleLogEntry::General,
                            "Sequence import failed:  shape exporter newer than running executable.");
      return false;
   }
   const S32 v = S32(version);
   const ShapeSizes before(*this);
   auto refuse = [&](const char *message) {
      before.restore(*this);
      if (message)
         Con::printErrorOfType(ConsoleLogEntry::General, "%s", message);
      return false;
   };

   // The node map.
   U32 fileNodes = 0;
   if (!readCount(stream, 4, &fileNodes) || fileNodes > U32(MaxSetMembers))
      return refuse(BadSequenceFile);
   Vector<S32> nodeMap;
   Vector<S32> seen;
   for (U32 k = 0; k < fileNodes; k++)
   {
      const U32 namesBefore = names.size();
      const S32 name = readSequenceName(stream, true);
      if (name == -2)
         return refuse(BadSequenceFile);
      const char *text = name >= 0 ? names[U32(name)] : "";
      S32 node = findNode(name);
      if (name >= 0)
      {
         while (seen.size() <= U32(name))
            seen.pushBack(0);
         const S32 repeat = seen[U32(name)]++;
         if (repeat > 0)
         {
            // The m-th repeat of a name is the shape's (m + 1)-th node of it.
            node = -1;
            S32 found = 0;
            for (U32 i = 0; i < nodes.size() && node < 0; i++)
               if (nodes[i].nameIndex == name && found++ == repeat)
                  node = S32(i);
            if (node < 0)
            {
               Con::printErrorOfType(ConsoleLogEntry::General,
                                     "Sequence import failed: sequence node \"%s\" duplicated more in sequence than in shape.",
                                     text);
               return refuse(nullptr);
            }
         }
      }
      if (node < 0)
      {
         Con::printErrorOfType(ConsoleLogEntry::General,
                               "Sequence import failed:  sequence node \"%s\" not found in base shape.", text);
         names.resize(namesBefore);
         return refuse(nullptr);
      }
      nodeMap.pushBack(node);
   }

   U32 unused = 0, objectStateOffset = 0;
   if (!stream.read(&unused) || !stream.read(&objectStateOffset))
      return refuse(BadSequenceFile);
   Vector<OldKeyframe> oldKeyframes;
   if (v < 17 && !appendCounted(stream, oldKeyframes, 12, [](Stream &s, OldKeyframe &record) {
          return s.read(&record.firstNodeState) && s.read(&record.firstObjectState) &&
                 s.read(&record.firstDecalState);
       }))
      return refuse(BadSequenceFile);

   // Bases, before anything is appended.
   const S64 defaults = v < 22 ? S64(fileNodes) : 0;
   const S64 rotationBase = S64(nodeRotations.size()) - defaults;
   const S64 translationBase = S64(nodeTranslations.size()) - defaults;
   const S32 uniformBase = S32(nodeUniformScales.size());
   const S32 alignedBase = S32(nodeAlignedScales.size());
   const S32 arbitraryBase = S32(nodeArbitraryScaleFactors.size());
   const S32 groundBase = v >= 22 ? S32(groundTranslations.size()) : 0;
   const S32 triggerBase = S32(triggers.size());
   for (OldKeyframe &record : oldKeyframes)
   {
      record.firstNodeState = S32(record.firstNodeState + rotationBase);
      record.firstObjectState = S32(S64(record.firstObjectState) + objectStates.size() - objectStateOffset);
   }

   // The keys.
   if (v < 22)
   {
      // The file's default states come first and are not kept: the bases
      // above already count them.
      U32 count = 0;
      if (!readCount(stream, 20, &count) || count < fileNodes)
         return refuse(BadSequenceFile);
      for (U32 i = 0; i < count; i++)
      {
         Quat16 q;
         Point3F p;
         if (!readQuat(stream, q) || !readPoint(stream, p))
            return refuse(BadSequenceFile);
         if (i < fileNodes)
            continue;
         nodeRotations.pushBack(q);
         nodeTranslations.pushBack(p);
      }
   }
   else
   {
      bool ok = appendCounted(stream, nodeRotations, 8, readQuat) &&
                appendCounted(stream, nodeTranslations, 12, readPoint) &&
                appendCounted(stream, nodeUniformScales, 4, [](Stream &s, F32 &f) { return s.read(&f); }) &&
                appendCounted(stream, nodeAlignedScales, 12, readPoint);
      U32 count = 0;
      ok = ok && readCount(stream, 20, &count);
      for (U32 i = 0; ok && i < count; i++)
      {
         Quat16 q;
         ok = readQuat(stream, q);
         nodeArbitraryScaleRotations.pushBack(q);
      }
      for (U32 i = 0; ok && i < count; i++)
      {
         Point3F p;
         ok = readPoint(stream, p);
         nodeArbitraryScaleFactors.pushBack(p);
      }
      ok = ok && readCount(stream, 20, &count);
      for (U32 i = 0; ok && i < count; i++)
      {
         Point3F p;
         ok = readPoint(stream, p);
         groundTranslations.pushBack(p);
      }
      for (U32 i = 0; ok && i < count; i++)
      {
         Quat16 q;
         ok = readQuat(stream, q);
         groundRotations.pushBack(q);
      }
      if (!ok)
         return refuse(BadSequenceFile);
   }

   // The sequences.
   U32 sequenceCount = 0;
   if (!stream.read(&unused) ||
       !readCount(stream, 4 + Sequence::smallestRecordBytes(v, false), &sequenceCount))
      return refuse(BadSequenceFile);
   Vector<S32> firstKeyframes;
   const U32 firstNew = sequences.size();
   for (U32 i = 0; i < sequenceCount; i++)
   {
      sequences.pushBack(Sequence());
      Sequence &sequence = sequences.last();
      sequence.nameIndex = readSequenceName(stream, true);
      if (sequence.nameIndex < 0 || !sequence.read(stream, v, false, &firstKeyframes))
         return refuse(BadSequenceFile);
      if (v >= 22)
      {
         sequence.baseRotation = S32(sequence.baseRotation + rotationBase);
         sequence.baseTranslation = S32(sequence.baseTranslation + translationBase);
         if (sequence.flags & Sequence::UniformScale)
            sequence.baseScale += uniformBase;
         else if (sequence.flags & Sequence::AlignedScale)
            sequence.baseScale += alignedBase;
         else if (sequence.flags & Sequence::ArbitraryScale)
            sequence.baseScale += arbitraryBase;
      }
      else if (v >= 17)
      {
         sequence.baseRotation = S32(sequence.baseRotation + rotationBase);
         sequence.baseTranslation = S32(sequence.baseTranslation + translationBase);
      }
      if (!remapSet(sequence.rotationSet, nodeMap) || !remapSet(sequence.translationSet, nodeMap) ||
          !remapSet(sequence.scaleSet, nodeMap))
         return refuse(BadSequenceFile);
      sequence.visibilitySet.clearAll();
      sequence.frameSet.clearAll();
      sequence.materialFrameSet.clearAll();
      sequence.decalSet.clearAll();
      sequence.baseObjectState = sequence.baseDecalState = 0;
      recomputeDirtyFlags(sequence);
      sequence.firstTrigger += triggerBase;
      sequence.firstGroundFrame += groundBase;
   }

   if (v < 17)
   {
      const KeyArray rotations = {reinterpret_cast<U8 *>(nodeRotations.address()), nodeRotations.size(), 8};
      const KeyArray translations = {reinterpret_cast<U8 *>(nodeTranslations.address()), nodeTranslations.size(),
                                     12};
      const KeyArray none = {nullptr, 0, 4};
      for (U32 i = firstNew; i < sequences.size(); i++)
      {
         const S32 first = firstKeyframes[i - firstNew];
         if (first < 0 || U32(first) >= oldKeyframes.size() ||
             !relayoutOldSequence(sequences[i], oldKeyframes[U32(first)], rotations, translations, none, none))
            return refuse(BadSequenceFile);
      }
   }

   if (v < 22)
      for (U32 i = firstNew; i < sequences.size(); i++)
      {
         // Old files keep ground frames among the node states, which lie
         // at each array's own base.
         Sequence &sequence = sequences[i];
         const S64 firstRotation = S64(sequence.firstGroundFrame) + rotationBase;
         const S64 firstTranslation = S64(sequence.firstGroundFrame) + translationBase;
         const S64 count = sequence.groundFrameCount;
         if (count < 0 || (count > 0 && (firstRotation < 0 || firstRotation + count > S64(nodeRotations.size()) ||
                                         firstTranslation < 0 ||
                                         firstTranslation + count > S64(nodeTranslations.size()))))
            return refuse(BadSequenceFile);
         sequence.firstGroundFrame = S32(groundTranslations.size());
         for (S64 g = 0; g < count; g++)
         {
            groundTranslations.pushBack(nodeTranslations[U32(firstTranslation + g)]);
            groundRotations.pushBack(nodeRotations[U32(firstRotation + g)]);
         }
      }

   if (v >= 9 && !appendCounted(stream, triggers, 8, [](Stream &s, Trigger &trigger) {
          return s.read(&trigger.state) && s.read(&trigger.position);
       }))
      return refuse(BadSequenceFile);

   for (U32 i = firstNew; i < sequences.size(); i++)
      if (!validateSequence(sequences[i]))
         return refuse(BadSequenceFile);
   if (initAfterRead)
      init();
   return true;
}
