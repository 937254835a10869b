// What the light objects read of the effects while a mission is lit: the
// colour a particle emitter's live particles give off, and the animation
// switches of an effect light's datablock, saved so that a still pose can be
// lit and the animation handed back afterwards.
//
// Invariants a caller must know:
// - The average reads the emitter's list as it stands: call it between
//   advances, on the main thread.
// - A saved set restores only the five animation switches, nothing else of
//   the datablock.
#pragma once
#include "math/mathColor.h"

class ParticleEmitter;
class fxLightData;

/// The mean red, green, blue and alpha of the emitter's live particles;
/// (0, 0, 0, 1) when it has none (or there is no emitter).
ColorF qnAverageParticleColour(const ParticleEmitter *emitter);

/// The five animation switches of an effect light's datablock:
/// AnimColour, AnimBrightness, AnimRadius, AnimOffsets and AnimRotation.
struct qnLightAnimationFlags
{
   bool colour = false;
   bool brightness = false;
   bool radius = false;
   bool offsets = false;
   bool rotation = false;

   void save(const fxLightData &data);
   void restore(fxLightData &data) const;
};
