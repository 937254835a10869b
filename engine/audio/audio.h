// The audio layer: every sound of the engine is made, played, steered and
// stopped here, over the up to 16 OpenAL sources of the audio device.
//
// A sound is known to its owner only by an AudioHandle: bit 31 looping,
// bit 30 streamed, bits 27 to 0 a sequence number from 1 to 0x0FFFFFFF;
// 0 means no sound. The sources are shared by score (volume x distance
// falloff x channel volume): a new sound may take the source of a quieter
// one, a one-shot sound scoring 0.05 or less is never made, and looping
// sounds that lose their source are remembered and restarted by alxUpdate
// once they score above 0.1 again, 500 ms later at the earliest. Volumes are
// linear 0 to 1 and pass a fixed 128-step curve before they reach OpenAL;
// every sound belongs to one of 32 channels. Unknown handles do nothing and
// values that are not finite never reach OpenAL. Streamed sounds play from
// stream sources (audioStreamSource.h) that the update refills.
//
// One recursive lock (AudioLock) guards the whole layer: every entry point
// takes it, so the video's decode thread may play, stop and feed its
// soundtrack while the main thread runs the rest.
#pragma once
#include "math/mathPoint.h"
#include "platform/platformAL.h"
#include "platform/types.h"

class AudioDescription;
class AudioEnvironment;
class AudioProfile;
class AudioSampleEnvironment;
class MatrixF;
struct AudioSourceDescription;
class AudioStreamSource;

typedef U32 AudioHandle;
const AudioHandle NullAudioHandle = 0;

/// A gain on the linear scale, converted by the layer's curve.
const ALenum AL_GAIN_LINEAR = 0xFF01;

namespace Audio
{
   /// The curve from a linear volume to the gain OpenAL gets, and back.
   F32 linearToGain(F32 volume);
   F32 gainToLinear(F32 gain);
   /// The clock of the layer (real milliseconds); tests put theirs in place.
   void setClock(U32 (*clock)());
   /// The sequence number the last sound got; the next one follows it
   /// (tests of the wrap).
   void setSequenceNumber(U32 last);
}

/// Holds the audio layer's lock for a scope; a thread may take it again
/// while it holds it.
class AudioLock
{
public:
   AudioLock();
   ~AudioLock();

private:
   AudioLock(const AudioLock &) = delete;
   AudioLock &operator=(const AudioLock &) = delete;
};

/// A sound, not yet played, from the description and file; 0 when it cannot
/// be made. The transform places a 3D sound; 2D sounds play at the listener.
AudioHandle alxCreateSourceFromDescription(const AudioSourceDescription *desc, const char *fileName,
                                           const MatrixF *transform = nullptr,
                                           AudioSampleEnvironment *environment = nullptr);
AudioHandle alxCreateSourceFromDescriptionBlock(const AudioDescription *desc, const char *fileName,
                                                const MatrixF *transform = nullptr,
                                                AudioSampleEnvironment *environment = nullptr);
/// A source for the profile, 2D without a transform; 0 for no profile.
AudioHandle alxCreateSourceFromProfile(const AudioProfile *profile, const MatrixF *transform = nullptr);
/// Starts a created source; the handle, or 0 when the layer does not know it.
AudioHandle alxPlaySource(AudioHandle handle);
/// Creates and starts a source for the profile (2D without a transform); 0
/// when it cannot be made.
AudioHandle alxPlayProfile(const AudioProfile *profile, const MatrixF *transform = nullptr,
                           const void *velocity = nullptr);
/// Stops a sound and forgets it.
void alxStopSource(AudioHandle handle);
/// Stops and forgets every sound.
void alxStopAllSources();
bool alxIsSourcePlaying(AudioHandle handle);

void alxSetSourceFloat(AudioHandle handle, ALenum parameter, F32 value);
void alxSetSource3f(AudioHandle handle, ALenum parameter, F32 x, F32 y, F32 z);
void alxSetSourceInt(AudioHandle handle, ALenum parameter, S32 value);
void alxSetSourceTransform(AudioHandle handle, const MatrixF &transform);
void alxGetSourceFloat(AudioHandle handle, ALenum parameter, F32 *value);
void alxGetSourceFloat3(AudioHandle handle, ALenum parameter, F32 *x, F32 *y, F32 *z);
void alxGetSourceInt(AudioHandle handle, ALenum parameter, S32 *value);

/// The listener's place and orientation from a camera transform.
void alxSetListenerTransform(const MatrixF &transform);
void alxSetListenerFloat(ALenum parameter, F32 value);
void alxGetListenerFloat(ALenum parameter, F32 *value);
/// Where the listener stands ((0, 0, 0) before any transform or device).
Point3F alxGetListenerPosition();
/// The audio environment of the listener's surroundings. Environments are
/// not rendered by this layer: setting one keeps nothing, so the current
/// one is always none.
AudioEnvironment *alxGetEnvironment();
void alxSetEnvironment(AudioEnvironment *environment);
/// Re-applies the gain of every playing source of the channel.
void alxApplyChannelVolume(S32 channel);

/// Scores of the slots, and (slotsOnly false) of the parked and culled
/// looping sounds culled at least 500 ms ago.
void alxUpdateScores(bool slotsOnly);
/// The periodic update (distance mute, finished sources, scores, restarts);
/// callers run it at most every 125 ms.
void alxUpdate();
/// Gives culled looping sounds that score above 0.1 their sources back.
void alxRestartCulledLoops();
/// Deletes every looping record, busy or free (the device closing).
void alxDeleteLoopingRecords();
/// Refills the playing streams and gives culled streams free sources back.
void alxUpdateStreams();

/// Starts a stream's data on its source and sets the source up from its
/// description (at creation and at a restart, which plays from the start).
void alxConfigureStream(AudioStreamSource *stream);
/// The stream behind a streamed handle, or null.
AudioStreamSource *alxFindStreamSource(AudioHandle handle);
/// Seconds played and seconds in all of a streamed sound; -1 without one.
F32 alxGetStreamPosition(AudioHandle handle);
F32 alxGetStreamDuration(AudioHandle handle);
