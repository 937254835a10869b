// Fuzzes a ghost audio emitter's reading of its update
// (AudioEmitter::unpackUpdate) and then its client update and a loop step:
// a packet is refused with "Invalid packet." or leaves settings the audio
// layer may take (volume and cone gain in [0, 1], a channel below 32, gaps
// of 0 or more in order, a finite record), and the updates after it run on
// whatever arrived.
#include "fuzzGhost.h"
#include "game/audioEmitter.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzGhosts::connection();
   FuzzGhost<AudioEmitter> ghost;
   FuzzGhosts::unpackOrRefuse(ghost, data, size);
   const AudioSourceDescription &record = ghost.getDescriptionRecord();
   check(record.volume >= 0.0f && record.volume <= 1.0f);
   check(record.type >= 0 && record.type < 32);
   check(record.minLoopGap >= 0 && record.minLoopGap <= record.maxLoopGap);
   check(record.loopCount >= -1);
   check(std::isfinite(record.referenceDistance) && std::isfinite(record.maxDistance) && isFinite(record.coneVector));
   if (record.is3D)
   {
      check(record.coneInsideAngle >= 0 && record.coneInsideAngle <= record.coneOutsideAngle &&
            record.coneOutsideAngle <= 360);
      check(record.coneOutsideVolume >= 0.0f && record.coneOutsideVolume <= 1.0f);
      check(record.maxDistance >= record.referenceDistance);
   }
   ghost.update();
   ghost.loopStep();
   return 0;
}
