// TSThread: one sequence of a shape playing on one shape instance.
//
// A thread keeps its place in the sequence (pos, 0 to 1; a cyclic sequence
// stays below 1), a time scale whose sign is the direction, and the two
// keyframes around the place with the fraction between them, which the
// instance's animation reads. Threads are made and deleted by the instance
// (TSShapeInstance::createThread / deleteThread) and belong to it; the
// instance's threadList order (blend threads last, higher priority first)
// decides which thread owns a node.
//
// Invariants a caller must know:
// - sequence always points at one of the shape's sequences: an index outside
//   them is refused with a console error and the thread keeps what it plays.
// - Positions given to the thread are clamped to [0, 1] (NaN counts as 0).
// - Threads of sequences with path tracking (flag 0x20) keep the path of the
//   last advance and fire the sequence's triggers into the owner's trigger
//   states; others do neither.
#pragma once
#include "math/mathMatrix.h"
#include "platform/types.h"
#include "ts/tsNodeBitSet.h"
#include "ts/tsShape.h"

class TSShapeInstance;

class TSThread
{
public:
   explicit TSThread(TSShapeInstance *owner);

   // The keyframes on both sides of a position in a sequence and the
   // fraction between them; each output is optional.
   static void selectKeyframes(F32 pos, const TSShape::Sequence &sequence, S32 *keyNum1, S32 *keyNum2, F32 *keyPos);
   void selectKeyframes(F32 pos) { selectKeyframes(pos, *sequence, &keyNum1, &keyNum2, &keyPos); }

   // Plays the shape's sequence (the index's low 24 bits) from pos; false
   // (console error, nothing changed) for an index outside the sequences.
   bool setSequence(S32 sequenceIndex, F32 pos);

   // Moves the position by delta (position units, signed); wraps cyclic
   // sequences and stops others at their ends.
   void advance(F32 delta);

   // Negative when a comes first in the instance's thread order: non-blend
   // threads before blend threads, then the higher priority first.
   static S32 compare(const TSThread *a, const TSThread *b);

   S32 getSequenceIndex() const;
   F32 getPos() const { return pos; }

   // The position as the thread takes it: clamped to [0, 1], NaN to 0.
   static F32 clampPos(F32 pos);

   S32 priority = 0;
   TSShapeInstance *owner;
   const TSShape::Sequence *sequence = nullptr;
   F32 pos = 0.0f;
   F32 timeScale = 1.0f;
   S32 keyNum1 = 0;
   S32 keyNum2 = 0;
   F32 keyPos = 0.0f;
   bool blendDisabled = false;
   bool inTransition = false;

   // Where the last advance began and ended and how often it wrapped
   // (positive forward, negative backward).
   struct Path
   {
      F32 start = 0.0f;
      F32 end = 0.0f;
      S32 loop = 0;
   };
   Path path;
   bool makePath = false;

private:
   void fireTriggers();
   void fireTriggerRange(F32 a, F32 b);
};
