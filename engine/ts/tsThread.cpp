/*
 * Moves a thread through its sequence and turns each place into two keyframes and a fraction.
 * setSequence and transitionToSequence check the index before they change anything, then both go
 * through playSequence. advance first moves a running transition and rescales the step for the
 * sequence, then moves the place and picks keyframes; with path tracking it also fires the
 * triggers passed over. The owner instance supplies the shape, ends transitions and receives the
 * trigger states, so these calls change the owner too.
 */
#include "ts/tsThread.h"

#include "console/console.h"
#include "ts/tsShapeInstance.h"

#include <cmath>

TSThread::TSThread(TSShapeInstance *owner) : owner(owner)
{
   setSequence(0, 0.0f);
}

F32 TSThread::clampPos(F32 pos)
{
   // The negated test also sends NaN to 0, as an ordered comparison with NaN is false.
   if (!(pos > 0.0f))
      return 0.0f;
   return pos < 1.0f ? pos : 1.0f;
}

void TSThread::selectKeyframes(F32 pos, const TSShape::Sequence &sequence, S32 *keyNum1, S32 *keyNum2, F32 *keyPos)
{
   const S32 n = sequence.keyframeCount > 0 ? sequence.keyframeCount : 1;
   pos = clampPos(pos);
   S32 first, second;
   F32 fraction;
   if (sequence.flags & TSShape::Sequence::Cyclic)
   {
      // The last keyframe leads back to the first: with 4 keyframes, 0.9 gives 3.6, so keyframes 3
      // and 0 with fraction 0.6. Position 1 gives keyframe 3 with fraction 1, which is keyframe 0.
      const F32 a = pos * F32(n);
      first = S32(a);
      if (first >= n)
         first = n - 1;
      fraction = a - F32(first);
      second = first + 1 == n ? 0 : first + 1;
   }
   else if (pos >= 1.0f)
   {
      first = second = n - 1;
      fraction = 0.0f;
   }
   else
   {
      // The last keyframe sits at position 1, so n keyframes span n - 1 steps: with 5, 0.6 gives
      // 2.4, so keyframes 2 and 3 with fraction 0.4.
      const F32 a = pos * F32(n - 1);
      first = S32(a);
      fraction = a - F32(first);
      second = first + 1 < n ? first + 1 : n - 1;
   }
   if (keyNum1)
      *keyNum1 = first;
   if (keyNum2)
      *keyNum2 = second;
   if (keyPos)
      *keyPos = fraction;
}

bool TSThread::sequenceIndexValid(S32 sequenceIndex, U32 *index) const
{
   TSShape *shape = owner ? owner->getShape() : nullptr;
   *index = U32(sequenceIndex) & 0xFFFFFF;
   if (shape && *index < shape->sequences.size())
      return true;
   Con::printError("TSThread::setSequence: sequence %u is not one of the shape's %u sequences.", *index,
                   shape ? shape->sequences.size() : 0u);
   return false;
}

void TSThread::playSequence(const TSShape::Sequence &playing, F32 newPos)
{
   sequence = &playing;
   priority = sequence->priority;
   pos = clampPos(newPos);
   makePath = (sequence->flags & TSShape::Sequence::MakePath) != 0;
   if ((sequence->flags & TSShape::Sequence::Cyclic) && pos > 0.9999f)
      pos = 0.9999f;
   path = Path();
   path.start = path.end = pos;
   selectKeyframes(pos);
}

bool TSThread::setSequence(S32 sequenceIndex, F32 newPos)
{
   U32 index;
   if (!sequenceIndexValid(sequenceIndex, &index))
      return false;
   owner->endTransition(this);
   playSequence(owner->getShape()->sequences[index], newPos);
   return true;
}

bool TSThread::transitionToSequence(S32 sequenceIndex, F32 newPos, F32 duration, bool continuePlay)
{
   U32 index;
   if (!sequenceIndexValid(sequenceIndex, &index))
      return false;
   // A second change keeps every node the earlier sequences animated.
   if (!inTransition)
   {
      transition.oldRotationNodes.clearAll();
      transition.oldTranslationNodes.clearAll();
      transition.oldScaleNodes.clearAll();
   }
   // Must come before playSequence, which replaces the sequence whose nodes and place are recorded
   // here.
   transition.oldRotationNodes.overlap(sequence->rotationSet);
   transition.oldTranslationNodes.overlap(sequence->translationSet);
   transition.oldScaleNodes.overlap(sequence->scaleSet);
   transition.oldPos = pos;
   transition.oldSequence = getSequenceIndex();
   transition.duration = duration > 0.0f ? duration : 0.0f;
   transition.pos = 0.0f;
   // advance multiplies its signed step by this, so a thread running backwards still moves the
   // transition forward: -0.1 times -1 is 0.1.
   transition.direction = timeScale > 0.0f ? 1.0f : -1.0f;
   transition.targetScale = continuePlay ? 1.0f : 0.0f;
   inTransition = true;
   playSequence(owner->getShape()->sequences[index], newPos);
   return true;
}

S32 TSThread::getSequenceIndex() const
{
   TSShape *shape = owner ? owner->getShape() : nullptr;
   if (!shape || !sequence)
      return -1;
   return S32(sequence - &shape->sequences[0]);
}

// The fractional part of a position that may have left [0, 1).
static F32 wrapPos(F32 p)
{
   p -= std::floor(p);
   if (p < 0.0f)
      p += 1.0f;
   // floor takes -0.25 to -1, giving 0.75. A tiny negative value can round up to exactly 1, which
   // this test turns into 0.
   if (p >= 1.0f)
      p -= 1.0f;
   return p;
}

void TSThread::advance(F32 delta)
{
   // An infinite step (a time over a vanishing duration) has no place to go.
   if (!std::isfinite(delta))
      return;
   if (std::fabs(delta) > 0.00001f && owner)
      owner->setDirty(sequence->dirtyFlags | (inTransition ? U32(TSShape::Sequence::TransformDirty) : 0u));
   if (inTransition)
   {
      transition.pos += delta * transition.direction;
      if (transition.pos < 0.0f || transition.pos >= 1.0f)
      {
         const bool back = transition.pos < 0.0f;
         owner->endTransition(this);
         if (back)
            owner->setThreadSequence(this, transition.oldSequence, transition.oldPos);
      }
      // The sequence moves at its own speed while the transition plays it.
      const F32 length = sequence->duration;
      // The step is a share of the transition; times its duration it is seconds, and over the
      // sequence's length a share of the sequence. A step of 0.1 in a 0.5 second transition moves
      // a 2 second sequence by 0.025.
      delta = length > 0.0f ? delta * transition.targetScale * transition.duration / length : 0.0f;
      if (!std::isfinite(delta))
         delta = 0.0f;
   }
   const bool cyclic = (sequence->flags & TSShape::Sequence::Cyclic) != 0;
   if (makePath)
   {
      path.start = pos;
      const F32 p = pos + delta;
      if (cyclic)
      {
         // Counts the wraps for the triggers: 0.8 plus 0.5 is 1.3, so loop 1 and place 0.3; 0.2
         // minus 0.5 is -0.3, so loop -1 and place 0.7.
         const F32 loops = std::floor(p);
         // Far beyond one cycle the trigger walk fires as for one whole cycle.
         path.loop = loops > 1e6f ? 1000000 : loops < -1e6f ? -1000000 : S32(loops);
         pos = wrapPos(p);
      }
      else
      {
         pos = clampPos(p);
         path.loop = 0;
      }
      path.end = pos;
      fireTriggers();
   }
   else
      pos = cyclic ? wrapPos(pos + delta) : clampPos(pos + delta);
   selectKeyframes(pos);
}

void TSThread::fireTriggers()
{
   if (sequence->triggerCount <= 0 || !owner)
      return;
   const F32 s = path.start, e = path.end;
   const S32 loop = path.loop;
   if (loop == 0)
      fireTriggerRange(s, e);
   else if (loop == 1)
   {
      fireTriggerRange(s, 1.0f);
      fireTriggerRange(0.0f, e);
   }
   else if (loop > 1)
   {
      // After more than one wrap a trigger fires at most once, in the order of the last whole
      // cycle, which ends at e.
      fireTriggerRange(e, 1.0f);
      fireTriggerRange(0.0f, e);
   }
   else if (loop == -1)
   {
      fireTriggerRange(s, 0.0f);
      fireTriggerRange(1.0f, e);
   }
   else
   {
      fireTriggerRange(e, 0.0f);
      fireTriggerRange(1.0f, e);
   }
}

void TSThread::fireTriggerRange(F32 a, F32 b)
{
   const TSShape &shape = *owner->getShape();
   const S32 first = sequence->firstTrigger;
   const S32 end = first + sequence->triggerCount;
   auto firstAtLeast = [&](F32 p) {
      S32 i = first;
      while (i < end && shape.triggers[U32(i)].position < p)
         i++;
      return i;
   };
   const S32 ia = firstAtLeast(a);
   const S32 ib = firstAtLeast(b);
   auto apply = [&](U32 state, bool on) {
      const U32 bits = state & TSShape::Trigger::StateMask;
      owner->setTriggerState(bits, on);
   };
   if (ia <= ib)
      for (S32 i = ia; i < ib; i++)
      {
         const U32 state = shape.triggers[U32(i)].state;
         apply(state, (state & TSShape::Trigger::StateOn) != 0);
      }
   else
      for (S32 i = ia - 1; i >= ib; i--)
      {
         const U32 state = shape.triggers[U32(i)].state;
         bool on = (state & TSShape::Trigger::StateOn) != 0;
         if (state & TSShape::Trigger::InvertOnReverse)
            on = !on;
         apply(state, on);
      }
}

S32 TSThread::compare(const TSThread *a, const TSThread *b)
{
   const bool aBlend = (a->sequence->flags & TSShape::Sequence::Blend) != 0;
   const bool bBlend = (b->sequence->flags & TSShape::Sequence::Blend) != 0;
   if (aBlend != bBlend)
      return aBlend ? 1 : -1;
   if (a->priority != b->priority)
      return a->priority > b->priority ? -1 : 1;
   return 0;
}

void TSThread::getGround(F32 p, MatrixF *out) const
{
   const TSShape &shape = *owner->getShape();
   const S32 frames = sequence->groundFrameCount;
   if (frames <= 0)
   {
      out->identity();
      return;
   }
   // Frame i - 1 to frame i, the first frame counting from the origin.
   const F32 a = F32(frames) * (clampPos(p) * 0.999999f);
   // The factor just under 1 keeps position 1 in the last frame. With 4 frames, 0.625 gives about
   // 2.5: halfway from frame 1 to frame 2.
   const S32 i = S32(a) < frames ? S32(a) : frames - 1;
   const F32 f = a - F32(i);
   QuaternionF startRotation(0.0f, 0.0f, 0.0f, 1.0f), endRotation, rotation;
   Point3F startTranslation(0.0f, 0.0f, 0.0f), translation;
   const U32 end = U32(sequence->firstGroundFrame + i);
   // Frame 0 has no stored predecessor, so the identity rotation and zero translation above are
   // its start.
   if (i > 0)
   {
      shape.groundRotations[end - 1].getQuatF(&startRotation);
      startTranslation = shape.groundTranslations[end - 1];
   }
   shape.groundRotations[end].getQuatF(&endRotation);
   quatInterpolate(startRotation, endRotation, f, &rotation);
   interpolatePoint(startTranslation, shape.groundTranslations[end], f, &translation);
   rotation.toMatrix(*out);
   out->setPosition(translation);
}
