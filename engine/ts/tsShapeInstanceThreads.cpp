// Threads on a shape instance: making and deleting them, immediate and
// timed changes of sequence (transitions and the pose they start from),
// advancing time, trigger states, thread order, and the ground transform
// the threads move along.
#include "ts/tsShapeInstance.h"

#include "math/mathRoutineTable.h"
#include "ts/tsThread.h"
#include "ts/tsWorkingPose.h"

#include <algorithm>
#include <cmath>

namespace
{
   // m to the power n (n >= 0) by squaring.
   MatrixF matrixPower(MatrixF m, U32 n)
   {
      MatrixF result;
      while (n)
      {
         // Each set bit of n multiplies in the current square: for n = 5 (binary 101) the result
         // takes m, then m to the 4th.
         if (n & 1)
            result.postMultiply(m);
         n >>= 1;
         if (n)
         {
            MatrixF square;
            mathMatrixMultiply(m, m, square);
            m = square;
         }
      }
      return result;
   }
}

// ---- Threads ----------------------------------------------------------------

TSThread *TSShapeInstance::createThread()
{
   // A thread must have a sequence to play, as updateScaleAnimated reads it for every thread in
   // the list.
   if (!mShape || mShape->sequences.empty())
      return nullptr;
   TSThread *thread = new TSThread(this);
   threadList.pushBack(thread);
   setDirty(AllDirty);
   updateScaleAnimated();
   return thread;
}

// The instance owns its threads. Null or a thread that is not in this list is ignored, so nothing
// foreign gets deleted.
void TSShapeInstance::deleteThread(TSThread *thread)
{
   const S32 index = thread ? threadList.indexOf(thread) : -1;
   if (index < 0)
      return;
   // Must run while the thread is still listed, since the pose that other transitions restart from
   // may be computed here.
   endTransition(thread);
   threadList.erase(U32(index));
   // Otherwise groundThread would point at freed memory.
   if (groundThread == thread)
      groundThread = nullptr;
   delete thread;
   setDirty(AllDirty);
   updateScaleAnimated();
}

void TSShapeInstance::updateScaleAnimated()
{
   scaleCurrentlyAnimated = false;
   for (U32 i = 0; i < threadList.size() && !scaleCurrentlyAnimated; i++)
      scaleCurrentlyAnimated = (threadList[i]->sequence->flags & TSShape::Sequence::AnyScale) != 0;
}

void TSShapeInstance::setThreadSequence(TSThread *thread, S32 sequence, F32 pos)
{
   if (!thread || !threadList.contains(thread))
      return;
   // The pose a remaining transition restarts from must be this instance's.
   if (!transitionThreads.empty())
      updateNodeTransforms(true);
   if (!thread->setSequence(sequence, pos))
      return;
   setDirty(AllDirty);
   // Forgetting the ground thread lets updateGroundTransform choose again by the sequences now
   // playing.
   groundThread = nullptr;
   updateScaleAnimated();
   captureTransitionStart();
}

void TSShapeInstance::blendToSequence(TSThread *thread, S32 sequence, F32 pos, F32 duration, bool continuePlay)
{
   if (!thread || !threadList.contains(thread))
      return;
   // The pose to move from.
   updateNodeTransforms(true);
   if (!thread->transitionToSequence(sequence, pos, duration, continuePlay))
      return;
   setDirty(AllDirty);
   groundThread = nullptr;
   updateScaleAnimated();
   const TSShape::Sequence &playing = *thread->sequence;
   // The sets gather the nodes of both the old and the new sequence: a node that only one of them
   // moves still has to blend away from its starting pose.
   transitionRotationNodes.overlap(thread->transition.oldRotationNodes);
   transitionRotationNodes.overlap(playing.rotationSet);
   transitionTranslationNodes.overlap(thread->transition.oldTranslationNodes);
   transitionTranslationNodes.overlap(playing.translationSet);
   transitionScaleNodes.overlap(thread->transition.oldScaleNodes);
   transitionScaleNodes.overlap(playing.scaleSet);
   // A thread redirected in mid-transition is already listed. It must not appear twice, because
   // endTransition removes a single entry.
   if (!transitionThreads.contains(thread))
      transitionThreads.pushBack(thread);
   captureTransitionStart();
}

void TSShapeInstance::endTransition(TSThread *thread)
{
   if (!thread || !thread->inTransition)
      return;
   // The remaining transitions restart from the current pose, so it is computed while this thread
   // still counts as in transition. With no others left, no pose is needed.
   if (transitionThreads.size() > 1)
      updateNodeTransforms(true);
   thread->inTransition = false;
   const S32 index = transitionThreads.indexOf(thread);
   if (index >= 0)
      transitionThreads.erase(U32(index));
   // The nodes of the ended thread cannot simply be taken out, as another transition may share
   // them, so the sets are rebuilt from the threads that remain.
   transitionRotationNodes.clearAll();
   transitionTranslationNodes.clearAll();
   transitionScaleNodes.clearAll();
   for (U32 i = 0; i < transitionThreads.size(); i++)
   {
      const TSThread &other = *transitionThreads[i];
      transitionRotationNodes.overlap(other.transition.oldRotationNodes);
      transitionRotationNodes.overlap(other.sequence->rotationSet);
      transitionTranslationNodes.overlap(other.transition.oldTranslationNodes);
      transitionTranslationNodes.overlap(other.sequence->translationSet);
      transitionScaleNodes.overlap(other.transition.oldScaleNodes);
      transitionScaleNodes.overlap(other.sequence->scaleSet);
   }
   setDirty(ThreadOrderDirty);
   captureTransitionStart();
}

// Copies the working pose into the reference arrays for the nodes in transition. The gNode buffers
// must already hold this instance's pose, which is why callers run updateNodeTransforms(true)
// beforehand whenever transitions will remain.
void TSShapeInstance::captureTransitionStart()
{
   if (transitionThreads.empty() || !mShape)
      return;
   const TSShape &shape = *mShape;
   const U32 nodeCount = shape.nodes.size();
   const S32 limit = S32(nodeCount);
   growWorkingBuffers(nodeCount);
   nodeReferenceRotations.resize(nodeCount);
   nodeReferenceTranslations.resize(nodeCount);
   for (S32 i = transitionRotationNodes.start(); i < limit; transitionRotationNodes.next(i))
      nodeReferenceRotations[U32(i)].set(gNodeRotations[U32(i)]);
   for (S32 i = transitionTranslationNodes.start(); i < limit; transitionTranslationNodes.next(i))
      nodeReferenceTranslations[U32(i)] = gNodeTranslations[U32(i)];
   // A shape uses one kind of scale, so only the arrays of that kind are filled; aligned and
   // arbitrary scale share the factor array.
   const U32 kind = shapeScaleKind(shape);
   if (kind == TSShape::Sequence::UniformScale)
   {
      nodeReferenceUniformScales.resize(nodeCount);
      for (S32 i = transitionScaleNodes.start(); i < limit; transitionScaleNodes.next(i))
         nodeReferenceUniformScales[U32(i)] = gNodeUniformScales[U32(i)];
   }
   else if (kind == TSShape::Sequence::AlignedScale)
   {
      nodeReferenceScaleFactors.resize(nodeCount);
      for (S32 i = transitionScaleNodes.start(); i < limit; transitionScaleNodes.next(i))
         nodeReferenceScaleFactors[U32(i)] = gNodeAlignedScales[U32(i)];
   }
   else if (kind == TSShape::Sequence::ArbitraryScale)
   {
      nodeReferenceScaleFactors.resize(nodeCount);
      nodeReferenceArbitraryScaleRotations.resize(nodeCount);
      for (S32 i = transitionScaleNodes.start(); i < limit; transitionScaleNodes.next(i))
      {
         nodeReferenceScaleFactors[U32(i)] = gNodeArbitraryScales[U32(i)].factors;
         nodeReferenceArbitraryScaleRotations[U32(i)].set(gNodeArbitraryScales[U32(i)].rotation);
      }
   }
   // Every transition goes on from this pose with the rest of its time.
   for (U32 i = 0; i < transitionThreads.size(); i++)
   {
      TSThread::Transition &transition = transitionThreads[i]->transition;
      // The duration is cut before pos is reset, as it depends on pos. At pos 0.25 of 0.8 seconds,
      // 0.6 seconds remain and pos starts again at 0.
      transition.duration *= 1.0f - transition.pos;
      transition.pos = 0.0f;
   }
}

void TSShapeInstance::setPos(TSThread *thread, F32 pos)
{
   if (!thread || !threadList.contains(thread))
      return;
   // During a transition the position means progress through the transition, not through the
   // sequence. The move is made as a signed step: from 0.7 to 0.2 advances by -0.5.
   const F32 from = thread->inTransition ? thread->transition.pos : thread->pos;
   thread->advance(TSThread::clampPos(pos) - from);
}

void TSShapeInstance::advanceTime(F32 seconds)
{
   // Indexed: a transition that runs back changes the thread's sequence,
   // never the list.
   for (U32 i = 0; i < threadList.size(); i++)
   {
      TSThread *thread = threadList[i];
      if (thread->inTransition)
      {
         // Positions run from 0 to 1, so seconds are divided by the length: 0.1 seconds at time
         // scale 2 over 0.5 seconds is a step of 0.4. A zero length gives infinity or NaN, which
         // the next test catches.
         const F32 step = seconds * thread->timeScale / thread->transition.duration;
         if (thread->transition.duration > 0.0f && std::isfinite(step))
         {
            thread->advance(step);
            continue;
         }
         // A transition of no length is over as soon as time moves.
         endTransition(thread);
      }
      const F32 duration = thread->sequence->duration;
      // A sequence of no length (or a broken one) does not move.
      if (!(duration > 0.0f))
         continue;
      thread->advance(seconds * thread->timeScale / duration);
   }
}
bool TSShapeInstance::getTriggerState(U32 n, bool clear)
{
   // Triggers count from 1, so 1 is bit 0 and 32 is bit 31; other numbers would shift outside the
   // word.
   if (n < 1 || n > 32)
      return false;
   const U32 bit = 1u << (n - 1);
   const bool on = (triggerStates & bit) != 0;
   // Clearing on read reports a trigger once, until it is set again.
   if (clear)
      triggerStates &= ~bit;
   return on;
}

// Takes a bit mask, not a trigger number: trigger 3 is mask 4.
void TSShapeInstance::setTriggerState(U32 mask, bool on)
{
   if (on)
      triggerStates |= mask;
   else
      triggerStates &= ~mask;
}

void TSShapeInstance::sortThreads()
{
   // Stable, so that threads that compare equal keep their order.
   auto before = [](const TSThread *a, const TSThread *b) { return TSThread::compare(a, b) < 0; };
   std::stable_sort(threadList.begin(), threadList.end(), before);
   std::stable_sort(transitionThreads.begin(), transitionThreads.end(), before);
}

// ---- Ground -----------------------------------------------------------------

void TSShapeInstance::getGroundTransform(TSThread *thread, F32 start, F32 end, MatrixF *out) const
{
   out->identity();
   if (!thread || thread->inTransition)
      return;
   MatrixF from, to;
   thread->getGround(start, &from);
   thread->getGround(end, &to);
   mathMatrixInverse(from);
   // Applied to the ground at start, the result gives the ground at end. Start may lie after end,
   // which yields the backward movement.
   mathMatrixMultiply(to, from, *out);
}

void TSShapeInstance::accumulateGround(const TSThread &thread, F32 a, F32 b)
{
   MatrixF step, moved;
   getGroundTransform(const_cast<TSThread *>(&thread), a, b, &step);
   // The newer step goes on the left of what has been gathered so far, and the product needs its
   // own matrix because groundTransform is also an input.
   mathMatrixMultiply(step, groundTransform, moved);
   groundTransform = moved;
}

void TSShapeInstance::updateGroundTransform()
{
   groundTransform.identity();
   // The stored thread counts only while it is still listed; otherwise the first thread with
   // ground frames and no transition is taken.
   TSThread *thread = groundThread && threadList.contains(groundThread) ? groundThread : nullptr;
   for (U32 i = 0; i < threadList.size() && !thread; i++)
      if (!threadList[i]->inTransition && threadList[i]->sequence->groundFrameCount > 0)
         thread = threadList[i];
   if (!thread)
      return;
   TSThread::Path &path = thread->path;
   const F32 p0 = path.start, p1 = path.end;
   const S32 loop = path.loop;
   if (loop == 0)
      accumulateGround(*thread, p0, p1);
   else
   {
      // The whole cycles between the two ends move alike: one cycle's
      // movement to the power of their count.
      const bool forward = loop > 0;
      // The first and last wrap bound the partial stretches, so 3 wraps enclose 2 whole cycles,
      // and -3 likewise. From 0.8 to 0.3 with loop 1 there are none: just 0.8 to 1, then 0 to 0.3.
      const U32 cycles = U32(forward ? loop - 1 : -(loop + 1));
      accumulateGround(*thread, p0, forward ? 1.0f : 0.0f);
      if (cycles)
      {
         MatrixF cycle, moved;
         getGroundTransform(thread, forward ? 0.0f : 1.0f, forward ? 1.0f : 0.0f, &cycle);
         mathMatrixMultiply(matrixPower(cycle, cycles), groundTransform, moved);
         groundTransform = moved;
      }
      accumulateGround(*thread, forward ? 0.0f : 1.0f, p1);
   }
   // The path is used up here, so a second call without further movement starts and ends at p1 and
   // adds nothing.
   path.loop = 0;
   path.start = p1;
}
