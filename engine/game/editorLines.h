// Editor outlines of mission objects (a trigger's edges, a marker's box):
// plain coloured lines in the object's scaled object space, drawn with
// texturing, lighting, fog and blending off and put back afterwards; the
// projection, model-view matrices and viewport are restored.
#pragma once
#include "core/tVector.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"

class SceneObject;
class SceneState;

/// Draws lines[2k]..lines[2k+1] for every k in the colour (0..1 each).
void drawEditorLines(SceneState *state, SceneObject *object, F32 red, F32 green, F32 blue,
                     const Vector<Point3F> &lines);
/// The twelve edges of box as line end points.
void appendBoxLines(const Box3F &box, Vector<Point3F> &lines);
