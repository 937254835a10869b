/*
 * Reduces an emitter's particle list to one mean colour, and copies five animation switches out of
 * a light datablock and back. A restore writes whatever the last save stored, or false everywhere
 * if none was made.
 */
#include "lightingSystem/qnLightObjectSupport.h"

#include "game/fx/fxLightData.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particlePool.h"

ColorF qnAverageParticleColour(const ParticleEmitter *emitter)
{
   ColorF sum(0, 0, 0, 0);
   U32 count = 0;
   for (const Particle *particle = emitter ? emitter->getParticles() : nullptr; particle; particle = particle->next)
   {
      sum.red += particle->color.red;
      sum.green += particle->color.green;
      sum.blue += particle->color.blue;
      sum.alpha += particle->color.alpha;
      count++;
   }
   // Keeps the division below from seeing a zero count. Two particles with red 1 and 0 give a
   // share of 0.5 and a mean red of 0.5.
   if (!count)
      return ColorF(0, 0, 0, 1);
   const F32 share = 1.0f / F32(count);
   return ColorF(sum.red * share, sum.green * share, sum.blue * share, sum.alpha * share);
}

void qnLightAnimationFlags::save(const fxLightData &data)
{
   colour = data.animColour;
   brightness = data.animBrightness;
   radius = data.animRadius;
   offsets = data.animOffsets;
   rotation = data.animRotation;
}

void qnLightAnimationFlags::restore(fxLightData &data) const
{
   data.animColour = colour;
   data.animBrightness = brightness;
   data.animRadius = radius;
   data.animOffsets = offsets;
   data.animRotation = rotation;
}
