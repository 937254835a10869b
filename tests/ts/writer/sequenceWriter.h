// The test writer of sequence files (".dsq"): a shape's animation sequences
// with the names of the nodes they animate, for TSShape::importSequences.
// Like the shape writer it is written from the layout alone.
//
// Sequence file layout, all little-endian U32 unless given:
//   version word (the whole word)
//   node count, node names (U32 length, the characters; 0: no name)
//   U32 unused (0); U32 object-state offset
//   below 17: count, old keyframe records (3 x S32: first node state, first
//      object state, first decal state), one per sequence here
//   below 22: count, node states (4 x S16 rotation, 3 x F32 translation):
//      the file's nodes' defaults, then each sequence's keys, then every
//      sequence's ground frames
//   22 and later: counted rotations (4 x S16), translations (3 x F32),
//      uniform scales (F32), aligned scales (3 x F32); count, that many
//      arbitrary-scale rotations then factors; count, that many ground
//      translations then rotations
//   U32 unused (0); sequence count; per sequence a name (as the node names)
//      then its record without a name index (putSequenceRecord)
//   9 and later: trigger count, triggers (U32 state, F32 position)
// Keys are described item-major (shapeWriter::Sequence); files below 17
// store them keyframe-major, as such files did. Below version 22 a
// sequence's translation keys must be as many as its rotation keys (they
// share node states).
#pragma once
#include "ts/writer/shapeWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace shapeWriter
{
   struct SequenceFile
   {
      int32_t version = 24;
      std::vector<std::string> nodeNames;
      int32_t objectStateOffset = 0;
      // Node members of the sequences index nodeNames; names by index.
      std::vector<Sequence> sequences;
      std::vector<std::string> sequenceNames;
   };

   // Where one sequence's keys begin, for its record.
   struct SequenceBases
   {
      int32_t firstKeyframe = 0; // below 17: index of its old keyframe record
      int32_t baseRotation = 0, baseTranslation = 0, baseScale = 0;
      int32_t baseObjectState = 0, baseDecalState = 0;
      int32_t nodeStateBase = 0; // 17 to 21
      int32_t firstGroundFrame = 0, firstTrigger = 0;
   };

   // One sequence record of any version 0 to 25, with or without its name
   // index first, as shape files (and, without it, sequence files) hold it.
   void putSequenceRecord(std::vector<uint8_t> &out, const Sequence &sequence, int32_t version, bool withName,
                          const SequenceBases &bases);

   std::vector<uint8_t> writeSequenceFile(const SequenceFile &file);

   // The sequences of a shape description as a sequence file of its
   // version: the shape's node names, its sequences by their names.
   SequenceFile sequenceFileOf(const Shape &shape);
}
