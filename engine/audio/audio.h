// The sound layer's calls as the controls make them.
//
// The device and the sound buffers are real (audioDevice.h, audioBuffer.h);
// the layer that plays sounds on them is not built yet: these calls make and
// start no sound.
// A source made from a profile gets a handle (never 0 for a profile, 0 for
// none), and starting it records the profile, so tests can see which sound
// a control asked for. Profiles are only compared, never read.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class AudioProfile;
class MatrixF;

typedef U32 AudioHandle;
const AudioHandle NullAudioHandle = 0;

/// A source for the profile, 2D without a transform; 0 for no profile.
AudioHandle alxCreateSourceFromProfile(const AudioProfile *profile, const MatrixF *transform = nullptr);
/// Starts a created source; the handle, or 0 when the layer does not know it.
AudioHandle alxPlaySource(AudioHandle handle);
/// Stops a source and forgets it.
void alxStopSource(AudioHandle handle);
/// Stops and forgets every source.
void alxStopAllSources();
/// Creates and starts a source for the profile (2D without a transform); 0
/// for no profile.
AudioHandle alxPlayProfile(const AudioProfile *profile, const MatrixF *transform = nullptr,
                           const void *velocity = nullptr);

/// The listener's place and orientation from a camera transform.
void alxSetListenerTransform(const MatrixF &transform);
/// The periodic update (gains, finished sources); callers run it at most
/// every 125 ms.
void alxUpdate();

namespace AudioStandIn
{
   /// How often alxUpdate ran so far.
   U32 updateCount();
   /// The profiles of the sources started so far, oldest first.
   const Vector<const AudioProfile *> &playedProfiles();
   /// The transform of the last sound started with one; false when the last
   /// one had none (or none was started).
   bool lastPlayedTransform(MatrixF *transform);
   void clearPlayed();
}
