// Fuzzes the sequence import: a whole sequence file held in memory imported
// into a small shape of four nodes. A failed import leaves the shape as it
// was; a successful one leaves every sequence's keys, triggers and ground
// frames inside the shape's arrays.
#include "fuzzCheck.h"
#include "fuzzConsole.h"

#include "core/memStream.h"
#include "ts/tsShape.h"
#include "ts/writer/shapeWriter.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{
   // Builds the four-node shape in the writer's own structures and returns it as file bytes, so
   // that each run can load a new shape from them. It has names, nodes and one subshape, but no
   // sequences, node rotations, triggers or ground frames.
   std::vector<uint8_t> baseShapeBytes()
   {
      shapeWriter::Shape shape;
      shape.names = {"root", "a", "b", "c"};
      shape.nodes.resize(4);
      for (int i = 0; i < 4; i++)
      {
         shape.nodes[size_t(i)].name = i;
         // Node 0 is the root, with parent -1; nodes 1 to 3 all hang directly from it.
         shape.nodes[size_t(i)].parent = i ? 0 : -1;
      }
      shapeWriter::SubShape sub;
      sub.nodeCount = 4;
      shape.subShapes = {sub};
      return shapeWriter::write(shape);
   }

   void checkInside(const TSShape &shape)
   {
      for (const TSShape::Sequence &sequence : shape.sequences)
      {
         // Held in 64 bits so that the sums below can't wrap at 32 bits and pass by mistake.
         const S64 k = sequence.keyframeCount;
         check(k >= 1);
         check(sequence.rotationSet.end() <= S32(shape.nodes.size()));
         // A sequence stores one rotation per member node per keyframe: 2 nodes over 5 keyframes
         // from base 10 need at least 20 rotations. With no member nodes the base is never used,
         // so its value doesn't matter.
         check(S64(sequence.baseRotation) + sequence.rotationSet.count() * k <= S64(shape.nodeRotations.size()) ||
               sequence.rotationSet.count() == 0);
         check(S64(sequence.baseTranslation) + sequence.translationSet.count() * k <=
                  S64(shape.nodeTranslations.size()) ||
               sequence.translationSet.count() == 0);
         check(sequence.triggerCount == 0 ||
               S64(sequence.firstTrigger) + sequence.triggerCount <= S64(shape.triggers.size()));
         check(sequence.groundFrameCount == 0 ||
               S64(sequence.firstGroundFrame) + sequence.groundFrameCount <= S64(shape.groundRotations.size()));
         check(sequence.nameIndex >= 0 && U32(sequence.nameIndex) < shape.names.size());
      }
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   static std::vector<uint8_t> base = baseShapeBytes();
   MemStream baseStream(U32(base.size()), base.data(), true, false);
   std::unique_ptr<TSShape> shape(static_cast<TSShape *>(TSShape::createFromStream(baseStream)));
   check(shape != nullptr);
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   const bool imported = shape->importSequences(stream);
   if (!imported)
   {
      // The base shape starts with four names and these arrays empty, so anything left behind by a
      // refused import shows up here.
      check(shape->sequences.empty() && shape->names.size() == 4 && shape->nodeRotations.empty() &&
            shape->triggers.empty() && shape->groundRotations.empty());
      return 0;
   }
   checkInside(*shape);
   return 0;
}
