// Threads on a shape instance and the animation they drive: node transforms,
// object visibility, mesh and material frames, decal and IFL frames, each
// brought up to date per sub-shape when its dirty bits say so.
#include "ts/tsShapeInstance.h"

#include "console/console.h"
#include "ts/tsThread.h"

#include <algorithm>

namespace
{
   // Working pose of the instance animated last, one entry per node, shared
   // by all instances; grown, never shrunk.
   Vector<QuaternionF> gNodeRotations;
   Vector<Point3F> gNodeTranslations;

   void growWorkingBuffers(U32 nodeCount)
   {
      if (gNodeRotations.size() < nodeCount)
      {
         gNodeRotations.resize(nodeCount);
         gNodeTranslations.resize(nodeCount);
      }
   }

   bool isBlend(const TSThread *thread) { return (thread->sequence->flags & TSShape::Sequence::Blend) != 0; }
}

// ---- Threads ----------------------------------------------------------------

TSThread *TSShapeInstance::createThread()
{
   if (!mShape || mShape->sequences.empty())
      return nullptr;
   TSThread *thread = new TSThread(this);
   threadList.pushBack(thread);
   setDirty(AllDirty);
   return thread;
}

void TSShapeInstance::deleteThread(TSThread *thread)
{
   const S32 index = thread ? threadList.indexOf(thread) : -1;
   if (index < 0)
      return;
   threadList.erase(U32(index));
   delete thread;
   setDirty(AllDirty);
}

void TSShapeInstance::setThreadSequence(TSThread *thread, S32 sequence, F32 pos)
{
   if (!thread || !threadList.contains(thread))
      return;
   if (thread->setSequence(sequence, pos))
      setDirty(AllDirty);
}

void TSShapeInstance::setPos(TSThread *thread, F32 pos)
{
   if (!thread || !threadList.contains(thread))
      return;
   thread->advance(TSThread::clampPos(pos) - thread->pos);
}

void TSShapeInstance::advanceTime(F32 seconds)
{
   for (U32 i = 0; i < threadList.size(); i++)
   {
      TSThread *thread = threadList[i];
      const F32 duration = thread->sequence->duration;
      // A sequence of no length (or a broken one) does not move.
      if (!(duration > 0.0f))
         continue;
      thread->advance(seconds * thread->timeScale / duration);
   }
}

bool TSShapeInstance::getTriggerState(U32 n, bool clear)
{
   if (n < 1 || n > 32)
      return false;
   const U32 bit = 1u << (n - 1);
   const bool on = (triggerStates & bit) != 0;
   if (clear)
      triggerStates &= ~bit;
   return on;
}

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
   std::stable_sort(threadList.begin(), threadList.end(),
                    [](const TSThread *a, const TSThread *b) { return TSThread::compare(a, b) < 0; });
}

// ---- Dirty bits and levels --------------------------------------------------

void TSShapeInstance::setDirty(U32 mask)
{
   for (U32 i = 0; i < dirtyFlags.size(); i++)
      dirtyFlags[i] |= mask;
}

void TSShapeInstance::clearDirty(U32 mask)
{
   for (U32 i = 0; i < dirtyFlags.size(); i++)
      dirtyFlags[i] &= ~mask;
}

void TSShapeInstance::animateDetailLevel(S32 detail)
{
   if (!mShape || detail < 0 || U32(detail) >= mShape->details.size())
      return;
   const S32 s = mShape->details[U32(detail)].subShape;
   if (s < 0 || U32(s) >= dirtyFlags.size())
      return;
   const U32 flags = dirtyFlags[U32(s)];
   if (flags & ThreadOrderDirty)
      sortThreads();
   if (flags & TSShape::Sequence::IflDirty)
      animateIfls();
   if (flags & TSShape::Sequence::TransformDirty)
      animateNodes(s);
   if (flags & TSShape::Sequence::VisDirty)
      animateVisibility(s);
   if (flags & TSShape::Sequence::FrameDirty)
      animateFrame(s, false);
   if (flags & TSShape::Sequence::MatFrameDirty)
      animateFrame(s, true);
   if (flags & TSShape::Sequence::DecalDirty)
      animateDecals(s);
   dirtyFlags[U32(s)] = 0;
}

void TSShapeInstance::animateSubtrees(bool forceFull)
{
   if (!mShape)
      return;
   if (forceFull)
      setDirty(AllDirty);
   // Sub-shapes without a detail level are brought up to date directly.
   for (U32 s = 0; s < dirtyFlags.size(); s++)
   {
      if (!(dirtyFlags[s] & TSShape::Sequence::TransformDirty))
         continue;
      S32 level = -1;
      for (U32 d = 0; d < mShape->details.size() && level < 0; d++)
         if (mShape->details[d].subShape == S32(s))
            level = S32(d);
      if (level >= 0)
         animateDetailLevel(level);
      else
      {
         dirtyFlags[s] |= ThreadOrderDirty;
         const U32 flags = dirtyFlags[s];
         sortThreads();
         animateNodes(S32(s));
         if (flags & TSShape::Sequence::VisDirty)
            animateVisibility(S32(s));
         if (flags & TSShape::Sequence::FrameDirty)
            animateFrame(S32(s), false);
         if (flags & TSShape::Sequence::MatFrameDirty)
            animateFrame(S32(s), true);
         if (flags & TSShape::Sequence::DecalDirty)
            animateDecals(S32(s));
         dirtyFlags[s] = 0;
      }
   }
}

void TSShapeInstance::updateNodeTransforms(bool force)
{
   if (!mShape)
      return;
   if (force)
      setDirty(TSShape::Sequence::TransformDirty);
   for (U32 s = 0; s < dirtyFlags.size(); s++)
      if (dirtyFlags[s] & TSShape::Sequence::TransformDirty)
      {
         if (dirtyFlags[s] & ThreadOrderDirty)
         {
            sortThreads();
            clearDirty(ThreadOrderDirty);
         }
         animateNodes(S32(s));
         dirtyFlags[s] &= ~U32(TSShape::Sequence::TransformDirty);
      }
}

// ---- Node transforms --------------------------------------------------------

void TSShapeInstance::animateNodes(S32 subShape)
{
   if (!mShape || subShape < 0 || U32(subShape) >= dirtyFlags.size())
      return;
   const TSShape &shape = *mShape;
   const U32 nodeCount = shape.nodes.size();
   if (nodeCount == 0)
      return;
   growWorkingBuffers(nodeCount);
   const S32 first = shape.subShapeFirstNode[U32(subShape)];
   const S32 end = first + shape.subShapeNodeCount[U32(subShape)];

   // The nodes no non-blend thread rotates or translates take their defaults.
   TSNodeBitSet rotationsLeft, translationsLeft;
   rotationsLeft.setAll(S32(nodeCount));
   translationsLeft.setAll(S32(nodeCount));
   U32 nonBlend = 0;
   while (nonBlend < threadList.size() && !isBlend(threadList[nonBlend]))
   {
      rotationsLeft.difference(threadList[nonBlend]->sequence->rotationSet);
      translationsLeft.difference(threadList[nonBlend]->sequence->translationSet);
      nonBlend++;
   }
   for (S32 m = first; m < end; m++)
   {
      if (rotationsLeft.test(m))
         shape.defaultRotations[U32(m)].getQuatF(&gNodeRotations[U32(m)]);
      if (translationsLeft.test(m))
         gNodeTranslations[U32(m)] = shape.defaultTranslations[U32(m)];
   }

   // Each node takes the keys of the first thread (in thread order) that
   // animates it; rotationsLeft / translationsLeft now mark the nodes set.
   for (U32 t = 0; t < nonBlend; t++)
   {
      const TSThread &thread = *threadList[t];
      const TSShape::Sequence &sequence = *thread.sequence;
      const S32 keys = sequence.keyframeCount;
      S32 k = 0;
      for (S32 v = sequence.rotationSet.start(); v < end; sequence.rotationSet.next(v), k++)
      {
         if (v < first || rotationsLeft.test(v))
            continue;
         const U32 base = U32(sequence.baseRotation + k * keys);
         QuaternionF a, b;
         shape.nodeRotations[base + U32(thread.keyNum1)].getQuatF(&a);
         shape.nodeRotations[base + U32(thread.keyNum2)].getQuatF(&b);
         quatInterpolate(a, b, thread.keyPos, &gNodeRotations[U32(v)]);
         rotationsLeft.set(v);
      }
      k = 0;
      for (S32 v = sequence.translationSet.start(); v < end; sequence.translationSet.next(v), k++)
      {
         if (v < first || translationsLeft.test(v))
            continue;
         const U32 base = U32(sequence.baseTranslation + k * keys);
         interpolatePoint(shape.nodeTranslations[base + U32(thread.keyNum1)],
                          shape.nodeTranslations[base + U32(thread.keyNum2)], thread.keyPos,
                          &gNodeTranslations[U32(v)]);
         translationsLeft.set(v);
      }
   }

   for (S32 m = first; m < end; m++)
   {
      MatrixF &local = nodeTransforms[U32(m)];
      gNodeRotations[U32(m)].toMatrix(local);
      local.setPosition(gNodeTranslations[U32(m)]);
   }

   // Parents precede their children, so each parent is already final.
   for (S32 v = first; v < end; v++)
   {
      const S32 parent = shape.nodes[U32(v)].parentIndex;
      if (parent < 0)
         continue;
      MatrixF world = nodeTransforms[U32(parent)];
      world.postMultiply(nodeTransforms[U32(v)]);
      nodeTransforms[U32(v)] = world;
   }
}

// ---- Object states ----------------------------------------------------------

void TSShapeInstance::animateVisibility(S32 subShape)
{
   if (meshObjects.empty())
      return;
   const TSShape &shape = *mShape;
   const S32 first = shape.subShapeFirstObject[U32(subShape)];
   const S32 end = first + shape.subShapeObjectCount[U32(subShape)];
   TSNodeBitSet done;
   for (U32 t = 0; t < threadList.size(); t++)
      done.overlap(threadList[t]->sequence->visibilitySet);
   for (S32 i = first; i < end; i++)
      if (!done.test(i))
         meshObjects[U32(i)].visibility = shape.objectStates[U32(i)].visibility;
   // done now marks the objects whose visibility is still to be set.
   for (U32 t = 0; t < threadList.size(); t++)
   {
      const TSThread &thread = *threadList[t];
      const TSShape::Sequence &sequence = *thread.sequence;
      TSNodeBitSet all = sequence.visibilitySet;
      all.overlap(sequence.frameSet);
      all.overlap(sequence.materialFrameSet);
      S32 k = 0;
      for (S32 e = all.start(); e < end; all.next(e), k++)
      {
         if (e < first || !done.test(e) || !sequence.visibilitySet.test(e))
            continue;
         const U32 base = U32(sequence.baseObjectState + k * sequence.keyframeCount);
         const F32 a = shape.objectStates[base + U32(thread.keyNum1)].visibility;
         const F32 b = shape.objectStates[base + U32(thread.keyNum2)].visibility;
         // A switch (0 to 1) flips half way; anything nearer fades.
         F32 &visibility = meshObjects[U32(e)].visibility;
         if ((a - b) * (a - b) > 0.99f)
            visibility = thread.keyPos < 0.5f ? a : b;
         else
            visibility = a * (1.0f - thread.keyPos) + b * thread.keyPos;
         done.clear(e);
      }
   }
}

void TSShapeInstance::animateFrame(S32 subShape, bool material)
{
   if (meshObjects.empty())
      return;
   const TSShape &shape = *mShape;
   const S32 first = shape.subShapeFirstObject[U32(subShape)];
   const S32 end = first + shape.subShapeObjectCount[U32(subShape)];
   auto setOf = [material](const TSShape::Sequence &sequence) -> const TSNodeBitSet & {
      return material ? sequence.materialFrameSet : sequence.frameSet;
   };
   TSNodeBitSet pending;
   for (U32 t = 0; t < threadList.size(); t++)
      pending.overlap(setOf(*threadList[t]->sequence));
   for (S32 i = first; i < end; i++)
      if (!pending.test(i))
      {
         const TSShape::ObjectState &state = shape.objectStates[U32(i)];
         S32 &value = material ? meshObjects[U32(i)].materialFrame : meshObjects[U32(i)].frame;
         value = material ? state.materialFrame : state.frameIndex;
      }
   for (U32 t = 0; t < threadList.size(); t++)
   {
      const TSThread &thread = *threadList[t];
      const TSShape::Sequence &sequence = *thread.sequence;
      TSNodeBitSet all = sequence.visibilitySet;
      all.overlap(sequence.frameSet);
      all.overlap(sequence.materialFrameSet);
      const S32 key = thread.keyPos < 0.5f ? thread.keyNum1 : thread.keyNum2;
      S32 k = 0;
      for (S32 e = all.start(); e < end; all.next(e), k++)
      {
         if (e < first || !pending.test(e) || !setOf(sequence).test(e))
            continue;
         const TSShape::ObjectState &state =
            shape.objectStates[U32(sequence.baseObjectState + k * sequence.keyframeCount + key)];
         S32 &value = material ? meshObjects[U32(e)].materialFrame : meshObjects[U32(e)].frame;
         value = material ? state.materialFrame : state.frameIndex;
         pending.clear(e);
      }
   }
}

void TSShapeInstance::animateDecals(S32 subShape)
{
   if (decalObjects.empty())
      return;
   const TSShape &shape = *mShape;
   const S32 first = shape.subShapeFirstDecal[U32(subShape)];
   const S32 end = first + shape.subShapeDecalCount[U32(subShape)];
   TSNodeBitSet pending;
   for (U32 t = 0; t < threadList.size(); t++)
      pending.overlap(threadList[t]->sequence->decalSet);
   for (S32 i = first; i < end; i++)
      if (!pending.test(i))
         decalObjects[U32(i)].frame = shape.decalStates[U32(i)].frameIndex;
   for (U32 t = 0; t < threadList.size(); t++)
   {
      const TSThread &thread = *threadList[t];
      const TSShape::Sequence &sequence = *thread.sequence;
      const S32 key = thread.keyPos < 0.5f ? thread.keyNum1 : thread.keyNum2;
      S32 k = 0;
      for (S32 e = sequence.decalSet.start(); e < end; sequence.decalSet.next(e), k++)
      {
         if (e < first || !pending.test(e))
            continue;
         decalObjects[U32(e)].frame =
            shape.decalStates[U32(sequence.baseDecalState + k * sequence.keyframeCount + key)].frameIndex;
         pending.clear(e);
      }
   }
}

void TSShapeInstance::animateIfls()
{
   const TSShape &shape = *mShape;
   for (U32 j = 0; j < iflMaterialInstances.size(); j++)
   {
      IflMaterialInstance &instance = iflMaterialInstances[j];
      const TSShape::IflMaterial &ifl = *instance.iflMaterial;
      // An IFL without frames keeps its own texture.
      const bool hasFrames = ifl.frameCount > 0 && ifl.firstFrameTime >= 0 &&
                             S64(ifl.firstFrameTime) + ifl.frameCount <= S64(shape.iflFrameTimes.size());
      instance.frame = hasFrames ? 0 : -1;
      for (U32 t = 0; t < threadList.size() && hasFrames; t++)
      {
         const TSThread &thread = *threadList[t];
         if (!thread.sequence->iflSet.test(S32(j)))
            continue;
         F32 time = thread.sequence->duration * thread.pos + thread.sequence->toolBegin;
         const U32 times = U32(ifl.firstFrameTime);
         const F32 total = shape.iflFrameTimes[times + U32(ifl.frameCount) - 1];
         if (total > 0.0f && total < time)
            time -= total * std::floor(time / total);
         S32 frame = 0;
         while (frame < ifl.frameCount - 1 && !(time <= shape.iflFrameTimes[times + U32(frame)]))
            frame++;
         instance.frame = frame;
         break;
      }
   }
   clearDirty(TSShape::Sequence::IflDirty);
}
