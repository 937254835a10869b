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
// - While inTransition the thread moves from the pose captured when the
//   transition began (or last restarted) to its new sequence; the
//   transition's position runs 0 to 1 over its duration. Reaching 1 ends it;
//   falling below 0 ends it and returns to the old sequence and place.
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

   // Starts a timed change to another sequence: the nodes of the sequences
   // left are remembered, the new one plays from pos (continuePlay) or holds
   // still while the transition runs. False (console error, nothing changed)
   // for an index outside the sequences. The owner's blendToSequence is the
   // caller: it captures the pose to start from.
   bool transitionToSequence(S32 sequenceIndex, F32 pos, F32 duration, bool continuePlay);

   // Moves the position by delta (position units, signed); wraps cyclic
   // sequences and stops others at their ends. In transition, delta moves
   // the transition, and the sequence follows at its own speed or not at all.
   void advance(F32 delta);

   // The sequence's ground transform at a position: identity for a sequence
   // without ground frames.
   void getGround(F32 pos, MatrixF *out) const;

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

   // The timed change in progress: its length in seconds, its place (0 to
   // 1), the direction it runs (+1 or -1, the time scale's sign when it
   // began), whether the new sequence plays (1) or holds (0) meanwhile, the
   // nodes animated by the sequences left, and where to return to.
   struct Transition
   {
      F32 duration = 0.0f;
      F32 pos = 0.0f;
      F32 direction = 1.0f;
      F32 targetScale = 1.0f;
      TSNodeBitSet oldRotationNodes;
      TSNodeBitSet oldTranslationNodes;
      TSNodeBitSet oldScaleNodes;
      S32 oldSequence = 0;
      F32 oldPos = 0.0f;
   };
   Transition transition;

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
   // The sequence, priority, place and path flag of a valid index.
   void playSequence(const TSShape::Sequence &playing, F32 pos);
   bool sequenceIndexValid(S32 sequenceIndex, U32 *index) const;
   void fireTriggers();
   void fireTriggerRange(F32 a, F32 b);
};
