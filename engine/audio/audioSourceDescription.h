// AudioSourceDescription: how one sound plays (volume, looping, streaming,
// 3D distances and cone, channel). The AudioDescription datablock holds one
// and validates it; the audio layer copies it into every sound it makes.
#pragma once
#include "math/mathPoint.h"

struct AudioSourceDescription
{
   F32 volume;   ///< linear, 0 to 1
   bool isLooping;
   bool isStreaming;
   bool is3D;   ///< positioned in the world; otherwise at the listener
   F32 referenceDistance;   ///< full volume up to here
   F32 maxDistance;   ///< silent beyond here
   S32 coneInsideAngle;   ///< degrees, 0 to 360
   S32 coneOutsideAngle;   ///< degrees, 0 to 360
   F32 coneOutsideVolume;   ///< 0 to 1
   Point3F coneVector;
   F32 environmentLevel;   ///< carried, not interpreted by the layer
   S32 loopCount;   ///< carried
   S32 minLoopGap;   ///< carried
   S32 maxLoopGap;   ///< carried
   S32 type;   ///< the channel, 0 to 31
};
