// The animation threads drive on a shape instance: node transforms
// (rotations, translations, scales, transitions, blend threads, node rules
// and the node callback), object visibility, mesh and material frames,
// decal and IFL frames, each brought up to date per sub-shape when its dirty
// bits say so.
#include "ts/tsShapeInstance.h"

#include "ts/tsThread.h"
#include "ts/tsWorkingPose.h"

#include <cmath>

namespace
{
   // animateNodes counts the leading threads that fail this test and treats the rest of threadList
   // as blend threads, so the answer is only useful once the list holds its non-blend threads
   // first.
   bool isBlend(const TSThread *thread) { return (thread->sequence->flags & TSShape::Sequence::Blend) != 0; }

   // The scale key of the k-th scaled node of the thread's sequence between
   // its two keyframes, widened to an arbitrary scale; uniform also gives
   // the single factor.
   TSArbitraryScale scaleKey(const TSShape &shape, const TSThread &thread, S32 k, U32 kind, F32 *uniform)
   {
      const TSShape::Sequence &sequence = *thread.sequence;
      // Keys lie node by node: keyframeCount consecutive entries for each member of the sequence's
      // scale set. With baseScale 10, 5 keyframes and k 2, keyNum1 3 reads entry 10 + 10 + 3 = 23.
      const U32 base = U32(sequence.baseScale + k * sequence.keyframeCount);
      const U32 a = base + U32(thread.keyNum1), b = base + U32(thread.keyNum2);
      TSArbitraryScale scale;
      if (kind == TSShape::Sequence::UniformScale)
      {
         // Only this branch writes *uniform, so callers preset it to 1. The same factor goes into
         // all three axes, which lets a uniform key be stored in a shape whose kind is wider.
         const F32 u = shape.nodeUniformScales[a] + (shape.nodeUniformScales[b] - shape.nodeUniformScales[a]) * thread.keyPos;
         *uniform = u;
         scale.factors.set(u, u, u);
      }
      else if (kind == TSShape::Sequence::AlignedScale)
         interpolatePoint(shape.nodeAlignedScales[a], shape.nodeAlignedScales[b], thread.keyPos, &scale.factors);
      else
      {
         TSArbitraryScale first, second;
         // getArbitraryScale takes the key number and k itself, so the entry indices computed
         // above are not used in this case.
         shape.getArbitraryScale(sequence, thread.keyNum1, k, &first);
         shape.getArbitraryScale(sequence, thread.keyNum2, k, &second);
         interpolateArbitraryScale(first, second, thread.keyPos, &scale);
      }
      return scale;
   }

   // m x (m's scale of the kind).
   void applyScale(U32 kind, F32 uniform, const TSArbitraryScale &scale, MatrixF *m)
   {
      // The kind must be the one the scale was read with: the uniform branch looks only at the
      // single factor, the aligned one only at the three factors, and the last at the rotation as
      // well.
      if (kind == TSShape::Sequence::UniformScale)
         applyUniformScale(uniform, m);
      else if (kind == TSShape::Sequence::AlignedScale)
         applyAlignedScale(&scale.factors, m);
      else
         applyArbitraryScale(&scale, m);
   }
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

// The thread order is settled first because the later steps let the first thread that animates an
// item win. The flags are copied before any step runs, so animateIfls clearing its bit in the
// dirty words does not disturb the tests here. A level whose sub-shape is clean costs only the
// tests.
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
   // The whole word goes at the end, so a bit that a step sets for this sub-shape while it runs,
   // for instance from the node callback, does not survive. Other sub-shapes keep their bits until
   // one of their levels is animated.
   dirtyFlags[U32(s)] = 0;
}

// Only sub-shapes with dirty transforms are visited. One with nothing but, say, its visibility bit
// set is skipped and keeps that bit for a later animateDetailLevel.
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
      // The first level that names the sub-shape will do: animateDetailLevel uses a level only to
      // find its sub-shape, so two levels sharing one would give the same result.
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

// Brings nodes alone up to date. The visibility, frame, decal and IFL bits stay set, so a later
// animate still does that work.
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
            // threadList belongs to the whole instance, so one sort serves all sub-shapes.
            // Clearing the bit in each word keeps the following rounds of this loop from sorting
            // again.
            clearDirty(ThreadOrderDirty);
         }
         animateNodes(S32(s));
         dirtyFlags[s] &= ~U32(TSShape::Sequence::TransformDirty);
      }
}


// ---- Node rules -------------------------------------------------------------

TSNodeBitSet *TSShapeInstance::nodeStateSet(U32 bit)
{
   switch (bit)
   {
   case MaskNodeRotation: return &maskRotationNodes;
   case MaskNodePosX: return &maskPosXNodes;
   case MaskNodePosY: return &maskPosYNodes;
   case MaskNodePosZ: return &maskPosZNodes;
   case MaskNodeBlend: return &disableBlendNodes;
   case MaskNodeHandsOff: return &handsOffNodes;
   case MaskNodeCallback: return &callbackNodes;
   default: return nullptr;
   }
}

U32 TSShapeInstance::getNodeAnimationState(S32 node) const
{
   // The rule sets hold BitCount bits at most, so a node index beyond that is refused even when
   // the shape has such a node.
   if (!mShape || node < 0 || U32(node) >= mShape->nodes.size() || node >= TSNodeBitSet::BitCount)
      return 0;
   // The order must match the enum, since the set at index i reports bit 1 << i: disableBlendNodes
   // at index 4 gives 0x10. A node with a masked rotation and a masked y answers 0x01 | 0x04 =
   // 0x05.
   const TSNodeBitSet *sets[] = {&maskRotationNodes, &maskPosXNodes, &maskPosYNodes, &maskPosZNodes,
                                 &disableBlendNodes, &handsOffNodes, &callbackNodes};
   U32 state = 0;
   for (U32 i = 0; i < 7; i++)
      if (sets[i]->test(node))
         state |= 1u << i;
   return state;
}

void TSShapeInstance::setNodeAnimationState(S32 node, U32 state)
{
   if (!mShape || node < 0 || U32(node) >= mShape->nodes.size() || node >= TSNodeBitSet::BitCount)
      return;
   state &= 0x7F;
   // The blend bit is added before the comparison below, so asking for 0x20 stores 0x30, and
   // asking for 0x20 again compares equal and leaves the dirty bits alone.
   if (state & MaskNodeHandsOff)
      state |= MaskNodeBlend;
   else if (state & MaskNodeCallback)
      state |= MaskNodeBlend;
   if (state == getNodeAnimationState(node))
      return;
   setDirty(AllDirty);
   // The four default masks: those given are added; none given clears all four.
   const U32 masks = MaskNodeRotation | MaskNodeAllPos;
   // The loop stays within the seven bits nodeStateSet knows, so its result is not null here. The
   // blend, hands-off and callback bits are replaced outright, while the masks accumulate: a node
   // at 0x06 given 0x01 ends at 0x07, and given 0x10 it ends at 0x10.
   for (U32 bit = 1; bit <= MaskNodeCallback; bit <<= 1)
   {
      TSNodeBitSet &set = *nodeStateSet(bit);
      if (state & bit)
         set.set(node);
      else if (!(bit & masks) || !(state & masks))
         set.clear(node);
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
   // The buffers are indexed by the node's number in the whole shape, not within the sub-shape, so
   // they must cover all nodes before anything below writes to them.
   growWorkingBuffers(nodeCount);
   const S32 first = shape.subShapeFirstNode[U32(subShape)];
   const S32 end = first + shape.subShapeNodeCount[U32(subShape)];

   // Rotations and translations no non-blend thread animates take their
   // defaults, as do masked rotations and axes; hands-off and callback nodes
   // are left alone.
   TSNodeBitSet rotationsSet, translationsSet;
   // Both sets start full and lose what threads animate, so what remains are the nodes that need a
   // default.
   rotationsSet.setAll(S32(nodeCount));
   translationsSet.setAll(S32(nodeCount));
   U32 nonBlend = 0;
   // The count ends at the first blend thread. A non-blend thread placed after it would be applied
   // as a blend, which is why the thread order must be settled before this method runs.
   while (nonBlend < threadList.size() && !isBlend(threadList[nonBlend]))
   {
      rotationsSet.difference(threadList[nonBlend]->sequence->rotationSet);
      translationsSet.difference(threadList[nonBlend]->sequence->translationSet);
      nonBlend++;
   }
   // overlap adds the other set's members and difference removes them, so this is the union of the
   // hands-off and callback nodes, and maskedAxes holds nodes with at least one masked axis.
   TSNodeBitSet untouched = handsOffNodes;
   untouched.overlap(callbackNodes);
   TSNodeBitSet maskedAxes = maskPosXNodes;
   maskedAxes.overlap(maskPosYNodes);
   maskedAxes.overlap(maskPosZNodes);
   rotationsSet.difference(untouched);
   rotationsSet.overlap(maskRotationNodes);
   translationsSet.overlap(maskedAxes);
   translationsSet.difference(untouched);
   for (S32 m = first; m < end; m++)
   {
      // Owners are reset on each run because the buffers are shared: a pointer left by another
      // instance or an earlier pass would mislead animateTransitions.
      gRotationOwners[U32(m)] = gTranslationOwners[U32(m)] = nullptr;
      if (rotationsSet.test(m))
         shape.defaultRotations[U32(m)].getQuatF(&gNodeRotations[U32(m)]);
      if (translationsSet.test(m))
         gNodeTranslations[U32(m)] = shape.defaultTranslations[U32(m)];
   }
   // From here the two sets mark the nodes already set.
   rotationsSet.overlap(untouched);
   // Nodes with masked axes count as not yet set, so a thread can still write their free axes over
   // the default. Masked rotations stay marked and no thread touches them.
   translationsSet.difference(maskedAxes);
   translationsSet.overlap(untouched);

   // A shape with scaling sequences keeps the default scale in the working
   // buffer even while none plays, so that a transition captures it.
   const U32 scaleKind = shapeScaleKind(shape);
   if (scaleKind)
      animateNodeScales(first, end, nonBlend);

   // Each node takes the keys of the first thread (in thread order) that
   // animates it.
   for (U32 t = 0; t < nonBlend; t++)
   {
      TSThread *thread = threadList[t];
      const TSShape::Sequence &sequence = *thread->sequence;
      const S32 keys = sequence.keyframeCount;
      // k is the node's place in the sequence's set and has to advance for skipped nodes too,
      // since their keys are stored all the same. With the set {2, 5, 9}, 4 keyframes and
      // baseRotation 100, node 9 has k 2 and its keys start at 108.
      S32 k = 0;
      for (S32 v = sequence.rotationSet.start(); v < end; sequence.rotationSet.next(v), k++)
      {
         if (v < first || rotationsSet.test(v))
            continue;
         const U32 base = U32(sequence.baseRotation + k * keys);
         QuaternionF a, b;
         shape.nodeRotations[base + U32(thread->keyNum1)].getQuatF(&a);
         shape.nodeRotations[base + U32(thread->keyNum2)].getQuatF(&b);
         quatInterpolate(a, b, thread->keyPos, &gNodeRotations[U32(v)]);
         rotationsSet.set(v);
         // The owner tells animateTransitions whose transition position applies to this node.
         gRotationOwners[U32(v)] = thread;
      }
      k = 0;
      for (S32 v = sequence.translationSet.start(); v < end; sequence.translationSet.next(v), k++)
      {
         if (v < first || translationsSet.test(v))
            continue;
         const U32 base = U32(sequence.baseTranslation + k * keys);
         Point3F p;
         interpolatePoint(shape.nodeTranslations[base + U32(thread->keyNum1)],
                          shape.nodeTranslations[base + U32(thread->keyNum2)], thread->keyPos, &p);
         Point3F &translation = gNodeTranslations[U32(v)];
         // With x masked, a default of (1, 2, 3) and a thread position of (9, 8, 7), the node ends
         // at (1, 8, 7). Such a node gets no owner, so a transition finds its thread by searching
         // the sets instead.
         if (maskedAxes.test(v))
         {
            // Masked axes keep the default written above.
            if (!maskPosXNodes.test(v))
               translation.x = p.x;
            if (!maskPosYNodes.test(v))
               translation.y = p.y;
            if (!maskPosZNodes.test(v))
               translation.z = p.z;
         }
         else
         {
            translation = p;
            gTranslationOwners[U32(v)] = thread;
         }
         // Marked for masked nodes as well, so that a later thread does not overwrite the free
         // axes.
         translationsSet.set(v);
      }
   }

   // Has to follow the thread keys, which are the pose the transitions move to, and precede the
   // matrices, which are built from the result.
   if (!transitionThreads.empty())
      animateTransitions(first, end);

   for (S32 m = first; m < end; m++)
   {
      // A hands-off node keeps the matrix its user put into nodeTransforms as its local transform.
      // The parent pass below replaces it with the product, so for a node with a parent it must be
      // written again before the next run, or the parent's transform is applied twice.
      if (handsOffNodes.test(m))
         continue;
      MatrixF &local = nodeTransforms[U32(m)];
      gNodeRotations[U32(m)].toMatrix(local);
      local.setPosition(gNodeTranslations[U32(m)]);
   }
   if (scaleCurrentlyAnimated && scaleKind)
      applyNodeScales(first, end);

   // The callback gets a pointer into nodeTransforms, so what it writes stands as the node's local
   // transform. Other nodes it looks at in this sub-shape are still local and without their blend
   // threads.
   if (nodeCallback)
      for (S32 n = callbackNodes.start(); n < end; callbackNodes.next(n))
         if (n >= first)
            nodeCallback(this, &nodeTransforms[U32(n)], n, nodeCallbackData);

   // Blend threads multiply onto the finished local transforms in thread order. As matrix products
   // depend on their order, reordering threads can change the pose.
   for (U32 t = nonBlend; t < threadList.size(); t++)
      if (!threadList[t]->blendDisabled)
         blendThread(*threadList[t], first, end);

   // Parents precede their children, so each parent is already final.
   for (S32 v = first; v < end; v++)
   {
      // A root's local transform is already its final one. For a chain 0, 1, 2 the entry of node 1
      // holds T0 x T1 when node 2 is reached, which makes node 2 T0 x T1 x T2.
      const S32 parent = shape.nodes[U32(v)].parentIndex;
      if (parent < 0)
         continue;
      MatrixF world = nodeTransforms[U32(parent)];
      world.postMultiply(nodeTransforms[U32(v)]);
      nodeTransforms[U32(v)] = world;
   }
}

// Fills the working scales in the shape's kind and records their owners, as animateNodes does for
// rotations and translations. Nothing reaches a matrix here; applyNodeScales does that after the
// transitions have had their turn.
void TSShapeInstance::animateNodeScales(S32 first, S32 end, U32 nonBlendThreads)
{
   const TSShape &shape = *mShape;
   const U32 kind = shapeScaleKind(shape);
   TSNodeBitSet scalesSet;
   scalesSet.setAll(S32(shape.nodes.size()));
   for (U32 t = 0; t < nonBlendThreads; t++)
      scalesSet.difference(threadList[t]->sequence->scaleSet);
   scalesSet.difference(handsOffNodes);
   scalesSet.difference(callbackNodes);
   for (S32 m = first; m < end; m++)
   {
      gScaleOwners[U32(m)] = nullptr;
      if (!scalesSet.test(m))
         continue;
      // The neutral scale is written in all three forms, so the default holds whichever kind the
      // shape uses.
      gNodeUniformScales[U32(m)] = 1.0f;
      gNodeAlignedScales[U32(m)].set(1.0f, 1.0f, 1.0f);
      gNodeArbitraryScales[U32(m)].rotation.set(0.0f, 0.0f, 0.0f, 1.0f);
      gNodeArbitraryScales[U32(m)].factors.set(1.0f, 1.0f, 1.0f);
   }
   scalesSet.overlap(handsOffNodes);
   scalesSet.overlap(callbackNodes);

   for (U32 t = 0; t < nonBlendThreads; t++)
   {
      TSThread *thread = threadList[t];
      const TSShape::Sequence &sequence = *thread->sequence;
      if (!(sequence.flags & TSShape::Sequence::AnyScale))
         continue;
      const U32 own = sequenceScaleKind(sequence);
      // The shape's kind is the widest, so a wider sequence does not arise.
      if (own > kind)
         continue;
      S32 k = 0;
      for (S32 v = sequence.scaleSet.start(); v < end; sequence.scaleSet.next(v), k++)
      {
         if (v < first || scalesSet.test(v))
            continue;
         F32 uniform = 1.0f;
         const TSArbitraryScale scale = scaleKey(shape, *thread, k, own, &uniform);
         // The key is read in the sequence's own kind and stored in the shape's. A uniform key of
         // 2 in a shape of the aligned kind is stored as (2, 2, 2).
         if (kind == TSShape::Sequence::UniformScale)
            gNodeUniformScales[U32(v)] = uniform;
         else if (kind == TSShape::Sequence::AlignedScale)
            gNodeAlignedScales[U32(v)] = scale.factors;
         else
            gNodeArbitraryScales[U32(v)] = scale;
         gScaleOwners[U32(v)] = thread;
         scalesSet.set(v);
      }
   }
}

void TSShapeInstance::animateTransitions(S32 first, S32 end)
{
   const TSShape &shape = *mShape;
   const U32 nodeCount = shape.nodes.size();
   // Without a captured pose for all nodes there is nothing to move from, and the nodes keep the
   // pose the threads gave them.
   if (nodeReferenceRotations.size() < nodeCount || nodeReferenceTranslations.size() < nodeCount)
      return;
   // The thread whose transition moves the node: its owner when that is in
   // transition, else the first transition thread that animated or now
   // animates it.
   auto mover = [this](TSThread *owner, S32 node, const TSNodeBitSet TSThread::Transition::*old,
                       const TSNodeBitSet TSShape::Sequence::*current) -> const TSThread * {
      if (owner && owner->inTransition)
         return owner;
      for (U32 i = 0; i < transitionThreads.size(); i++)
      {
         const TSThread *thread = transitionThreads[i];
         // The old set matters for nodes the new sequence no longer animates: they have no owner,
         // yet must travel from the captured pose to their default rather than jump there.
         if ((thread->transition.*old).test(node) || (thread->sequence->*current).test(node))
            return thread;
      }
      return nullptr;
   };
   for (S32 v = transitionRotationNodes.start(); v < end; transitionRotationNodes.next(v))
   {
      if (v < first)
         continue;
      const TSThread *thread = mover(gRotationOwners[U32(v)], v, &TSThread::Transition::oldRotationNodes,
                                     &TSShape::Sequence::rotationSet);
      if (!thread)
         continue;
      QuaternionF reference;
      nodeReferenceRotations[U32(v)].getQuatF(&reference);
      // Copied first because the result goes into the same entry.
      const QuaternionF current = gNodeRotations[U32(v)];
      quatInterpolate(reference, current, thread->transition.pos, &gNodeRotations[U32(v)]);
   }
   for (S32 v = transitionTranslationNodes.start(); v < end; transitionTranslationNodes.next(v))
   {
      if (v < first)
         continue;
      const TSThread *thread = mover(gTranslationOwners[U32(v)], v, &TSThread::Transition::oldTranslationNodes,
                                     &TSShape::Sequence::translationSet);
      if (!thread)
         continue;
      const Point3F current = gNodeTranslations[U32(v)];
      interpolatePoint(nodeReferenceTranslations[U32(v)], current, thread->transition.pos, &gNodeTranslations[U32(v)]);
   }

   const U32 kind = shapeScaleKind(shape);
   // When no playing sequence scales nodes, animateNodes does not apply the working scales, so
   // moving them would have no effect.
   if (!scaleCurrentlyAnimated || !kind)
      return;
   const bool uniform = kind == TSShape::Sequence::UniformScale;
   // The captured scales are kept only in the shape's kind: single factors for uniform, shared
   // factors for the other two, and rotations as well for arbitrary.
   if ((uniform ? nodeReferenceUniformScales.size() : nodeReferenceScaleFactors.size()) < nodeCount ||
       (kind == TSShape::Sequence::ArbitraryScale && nodeReferenceArbitraryScaleRotations.size() < nodeCount))
      return;
   for (S32 v = transitionScaleNodes.start(); v < end; transitionScaleNodes.next(v))
   {
      if (v < first)
         continue;
      const TSThread *thread =
         mover(gScaleOwners[U32(v)], v, &TSThread::Transition::oldScaleNodes, &TSShape::Sequence::scaleSet);
      if (!thread)
         continue;
      const F32 t = thread->transition.pos;
      if (uniform)
      {
         F32 &scale = gNodeUniformScales[U32(v)];
         // Position 0 gives the captured scale and 1 the thread's. From a captured 1 towards 3,
         // position 0.25 gives 1 + 0.25 x 2 = 1.5.
         scale = nodeReferenceUniformScales[U32(v)] + t * (scale - nodeReferenceUniformScales[U32(v)]);
      }
      else if (kind == TSShape::Sequence::AlignedScale)
      {
         const Point3F current = gNodeAlignedScales[U32(v)];
         interpolatePoint(nodeReferenceScaleFactors[U32(v)], current, t, &gNodeAlignedScales[U32(v)]);
      }
      else
      {
         TSArbitraryScale &scale = gNodeArbitraryScales[U32(v)];
         const TSArbitraryScale current = scale;
         interpolatePoint(nodeReferenceScaleFactors[U32(v)], current.factors, t, &scale.factors);
         QuaternionF reference;
         nodeReferenceArbitraryScaleRotations[U32(v)].getQuatF(&reference);
         quatInterpolate(reference, current.rotation, t, &scale.rotation);
      }
   }
}

// Multiplies scales into the local matrices in place, so it may run only once after they are
// rebuilt; a second run would scale them twice.
void TSShapeInstance::applyNodeScales(S32 first, S32 end)
{
   const U32 kind = shapeScaleKind(*mShape);
   for (S32 m = first; m < end; m++)
   {
      if (handsOffNodes.test(m))
         continue;
      MatrixF &local = nodeTransforms[U32(m)];
      if (kind == TSShape::Sequence::UniformScale)
         applyUniformScale(gNodeUniformScales[U32(m)], &local);
      else if (kind == TSShape::Sequence::AlignedScale)
         applyAlignedScale(&gNodeAlignedScales[U32(m)], &local);
      else
         applyArbitraryScale(&gNodeArbitraryScales[U32(m)], &local);
   }
}

void TSShapeInstance::blendThread(const TSThread &thread, S32 first, S32 end)
{
   const TSShape &shape = *mShape;
   const TSShape::Sequence &sequence = *thread.sequence;
   const S32 keys = sequence.keyframeCount;
   const bool scales = (sequence.flags & TSShape::Sequence::AnyScale) != 0;
   const U32 kind = scales ? sequenceScaleKind(sequence) : 0;
   // The union visits each node once, so its rotation, translation and scale form a single matrix
   // before they touch the node.
   TSNodeBitSet all = sequence.rotationSet;
   all.overlap(sequence.translationSet);
   all.overlap(sequence.scaleSet);
   // One key counter per set.
   S32 kr = 0, kt = 0, ks = 0;
   for (S32 v = all.start(); v < end; all.next(v))
   {
      const bool rotates = sequence.rotationSet.test(v);
      const bool moves = sequence.translationSet.test(v);
      const bool scaled = sequence.scaleSet.test(v);
      if (v >= first && !disableBlendNodes.test(v))
      {
         MatrixF blend;
         if (rotates)
         {
            const U32 base = U32(sequence.baseRotation + kr * keys);
            QuaternionF a, b, q;
            shape.nodeRotations[base + U32(thread.keyNum1)].getQuatF(&a);
            shape.nodeRotations[base + U32(thread.keyNum2)].getQuatF(&b);
            quatInterpolate(a, b, thread.keyPos, &q);
            q.toMatrix(blend);
         }
         if (moves)
         {
            const U32 base = U32(sequence.baseTranslation + kt * keys);
            Point3F p;
            interpolatePoint(shape.nodeTranslations[base + U32(thread.keyNum1)],
                             shape.nodeTranslations[base + U32(thread.keyNum2)], thread.keyPos, &p);
            blend.setPosition(p);
         }
         if (scaled && scales)
         {
            F32 uniform = 1.0f;
            const TSArbitraryScale scale = scaleKey(shape, thread, ks, kind, &uniform);
            applyScale(kind, uniform, scale, &blend);
         }
         // The keys are offsets from the pose so far, applied in the node's own space. Several
         // blend threads on one node therefore add up instead of the first one winning.
         nodeTransforms[U32(v)].postMultiply(blend);
      }
      // The counters advance for nodes of other sub-shapes and blend-disabled nodes too; otherwise
      // the nodes after them would read the wrong keys.
      kr += rotates;
      kt += moves;
      ks += scaled;
   }
}

// ---- Object states ----------------------------------------------------------

void TSShapeInstance::animateVisibility(S32 subShape)
{
   if (meshObjects.empty())
      return;
   const TSShape &shape = *mShape;
   // The bit sets and the first entries of objectStates are indexed by the object's number in the
   // whole shape, so the entry at i is object i's default state.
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
      // One object state holds visibility, frame and material frame together, so k counts over all
      // objects the sequence has states for. If those are {0, 3, 5} and only 5 has visibility
      // keys, its k is still 2.
      const TSNodeBitSet all = sequence.objectSet();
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
         // The squared test means a difference above about 0.995. Keys 0.1 and 0.9 give 0.64 and
         // fade: at keyPos 0.25 the result is 0.075 + 0.225 = 0.3.
         if ((a - b) * (a - b) > 0.99f)
            visibility = thread.keyPos < 0.5f ? a : b;
         else
            visibility = a * (1.0f - thread.keyPos) + b * thread.keyPos;
         // Taking the object out lets the first thread in order win over later ones.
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
   // Holds the objects some thread sets. The others take their defaults at once, which also resets
   // an object whose thread has gone.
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
      const TSNodeBitSet all = sequence.objectSet();
      // Frames are indices and cannot be mixed, so the nearer key is taken; exactly half way
      // counts as the second.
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
      // Decals have their own states, so k counts over decalSet alone, again including decals of
      // other sub-shapes and those an earlier thread has set.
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
         // With a duration of 2, pos 0.75 and toolBegin 1 the time is 2.5. If the IFL's times are
         // 0.25, 0.5 and 1, the total is 1, the time wraps to 0.5 and the search stops at frame 1.
         F32 time = thread.sequence->duration * thread.pos + thread.sequence->toolBegin;
         const U32 times = U32(ifl.firstFrameTime);
         const F32 total = shape.iflFrameTimes[times + U32(ifl.frameCount) - 1];
         // A total of 0 skips the division. A time equal to the total is not wrapped and shows the
         // last frame.
         if (total > 0.0f && total < time)
            time -= total * std::floor(time / total);
         S32 frame = 0;
         // The negated comparison also moves on for a time that is not a number, and the bound
         // then stops the search at the last frame.
         while (frame < ifl.frameCount - 1 && !(time <= shape.iflFrameTimes[times + U32(frame)]))
            frame++;
         instance.frame = frame;
         break;
      }
   }
   // IFL frames belong to the instance, not to a sub-shape, so this one pass serves all of them
   // and the bit is cleared in each word.
   clearDirty(TSShape::Sequence::IflDirty);
}
