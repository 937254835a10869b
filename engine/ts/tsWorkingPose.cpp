/*
 * Holds the pose arrays that animation fills and decides which kind of scale applies. The eight
 * vectors are indexed by node and grow together, so the size of gNodeRotations stands for all of
 * them. Resizing one alone would break that.
 */
#include "ts/tsWorkingPose.h"

Vector<QuaternionF> gNodeRotations;
Vector<Point3F> gNodeTranslations;
Vector<F32> gNodeUniformScales;
Vector<Point3F> gNodeAlignedScales;
Vector<TSArbitraryScale> gNodeArbitraryScales;
Vector<TSThread *> gRotationOwners;
Vector<TSThread *> gTranslationOwners;
Vector<TSThread *> gScaleOwners;

void growWorkingBuffers(U32 nodeCount)
{
   const U32 had = gNodeRotations.size();
   if (had >= nodeCount)
      return;
   gNodeRotations.resize(nodeCount);
   gNodeTranslations.resize(nodeCount);
   gNodeUniformScales.resize(nodeCount);
   gNodeAlignedScales.resize(nodeCount);
   gNodeArbitraryScales.resize(nodeCount);
   gRotationOwners.resize(nodeCount);
   gTranslationOwners.resize(nodeCount);
   gScaleOwners.resize(nodeCount);
   // Only the new entries are reset, so a pose already held survives growth: from 10 to 25 nodes,
   // entries 10 to 24 are written.
   for (U32 i = had; i < nodeCount; i++)
   {
      gNodeRotations[i].set(0.0f, 0.0f, 0.0f, 1.0f);
      gNodeTranslations[i].set(0.0f, 0.0f, 0.0f);
      gNodeUniformScales[i] = 1.0f;
      gNodeAlignedScales[i].set(1.0f, 1.0f, 1.0f);
      gNodeArbitraryScales[i].rotation.set(0.0f, 0.0f, 0.0f, 1.0f);
      gNodeArbitraryScales[i].factors.set(1.0f, 1.0f, 1.0f);
      gRotationOwners[i] = gTranslationOwners[i] = gScaleOwners[i] = nullptr;
   }
}

U32 shapeScaleKind(const TSShape &shape)
{
   // Widest first: a shape with both the arbitrary and the uniform bit is arbitrary.
   if (shape.flags & TSShape::Sequence::ArbitraryScale)
      return TSShape::Sequence::ArbitraryScale;
   if (shape.flags & TSShape::Sequence::AlignedScale)
      return TSShape::Sequence::AlignedScale;
   if (shape.flags & TSShape::Sequence::UniformScale)
      return TSShape::Sequence::UniformScale;
   return 0;
}

U32 sequenceScaleKind(const TSShape::Sequence &sequence)
{
   // Aligned wins over arbitrary here, the reverse of the shape's order.
   if (sequence.flags & TSShape::Sequence::AlignedScale)
      return TSShape::Sequence::AlignedScale;
   if (sequence.flags & TSShape::Sequence::ArbitraryScale)
      return TSShape::Sequence::ArbitraryScale;
   // Also the answer when no scale bit is set, so the result does not tell whether the sequence
   // scales at all.
   return TSShape::Sequence::UniformScale;
}
