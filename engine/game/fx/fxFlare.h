// The lens-flare drawing that the effect light and the sun flare share: a
// textured square that always faces the viewer, its blending, its fade in
// and out, and the line of sight from the client's eye that decides which
// way it fades.
//
// Invariants a caller must know:
// - fxFlareBeginView and fxFlareEndView pair up: begin pushes the projection
//   and the modelview and remembers the viewport, end restores all three.
// - The line of sight leaves every object's collision and box as it found
//   them.
#pragma once
#include "math/mathColor.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class SceneObject;
class SceneState;

/// The kinds of control object that see flares: cameras, players and
/// vehicles.
const U32 FlareViewerTypes = 0x1000 | 0x4000 | 0x10000;

/// Whether nothing of mask lies between the eye of the client's control
/// camera and target. False without a connection to a server, without a
/// control object of a viewer kind, or out of first person unless flareTP.
/// The control object (in first person) and attached are left out of the
/// test, and flare's box is -0.5..0.5 while it runs.
bool fxFlareLineOfSight(const Point3F &target, bool flareTP, U32 mask, SceneObject *flare, SceneObject *attached);

/// Loads the state's whole view (projection, viewport, camera) and a
/// modelview at position (carried by transform's rotation, which is then
/// cleared, so the square faces the viewer). True when position lies in
/// front of the camera and inside the viewport.
bool fxFlareBeginView(SceneState *state, const MatrixF &transform, const Point3F &position);
void fxFlareEndView();

/// Blending by mode: 0 (SRC_ALPHA, ONE), 1 (SRC_ALPHA, ONE_MINUS_SRC_ALPHA),
/// 2 (ONE, ONE); any other prints "<owner>: Invalid Blend Mode Selected!"
/// and blends as 0.
void fxFlareSetBlend(S32 mode, const char *owner);

/// The square of half side size in the x-z plane, texture corners (0,0),
/// (1,0), (1,1), (0,1), turned by rotation degrees about y when not 0.
void fxFlareDrawQuad(F32 size, F32 rotation);

/// The fade moved toward 1 (visible) or 0 by dt / fadeTime; a fade time of
/// 0 or less jumps there at once.
F32 fxFlareFade(F32 fade, bool visible, F32 dt, F32 fadeTime);

/// 0.212671 red + 0.71516 green + 0.072169 blue.
F32 fxFlareLuminance(const ColorF &colour);
