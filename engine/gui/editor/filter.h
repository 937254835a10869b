// Filter: a response curve of control values, value i standing at position
// i / (n - 1) of the domain 0..1, evaluated as a Catmull-Rom spline through
// them. Editors take their fall-off and mapping curves as a Filter given to
// script as one text of blank-separated numbers.
//
// A curve of fewer than two values is 0 everywhere; results are clamped to
// 0..1, and no position reads outside the value list.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class Filter : public Vector<F32>
{
public:
   // From script arguments: one text is split at runs of blanks, each piece
   // a number; several texts are one number each. A piece that is not a
   // number reads as 0. Any length.
   void set(S32 argc, const char *const *argv);
   // The curve at t (clamped to 0..1; not a number counts as 0).
   F32 getValue(F32 t) const;
};
