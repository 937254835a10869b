// The working pose of shape animation: per node, the rotation, translation
// and scale (in the shape's scale kind) of the instance animated last, and
// the thread that set each (null: the node's default). Shared by every
// instance, main thread only; grown to the largest node count animated and
// never shrunk. Animation writes it one sub-shape at a time; a transition
// captures it as the pose to move from, so whoever captures first brings all
// of its own instance's node transforms up to date.
#pragma once
#include "core/tVector.h"
#include "math/mathPoint.h"
#include "math/mathQuaternion.h"
#include "platform/types.h"
#include "ts/tsShape.h"
#include "ts/tsTransform.h"

class TSThread;

extern Vector<QuaternionF> gNodeRotations;
extern Vector<Point3F> gNodeTranslations;
extern Vector<F32> gNodeUniformScales;
extern Vector<Point3F> gNodeAlignedScales;
extern Vector<TSArbitraryScale> gNodeArbitraryScales;
extern Vector<TSThread *> gRotationOwners;
extern Vector<TSThread *> gTranslationOwners;
extern Vector<TSThread *> gScaleOwners;

// At least nodeCount entries; new ones are identity with no owner.
void growWorkingBuffers(U32 nodeCount);

// The shape's scale kind is the widest of its sequences' (0: none); a
// sequence's own is aligned, then arbitrary, else uniform.
U32 shapeScaleKind(const TSShape &shape);
U32 sequenceScaleKind(const TSShape::Sequence &sequence);
