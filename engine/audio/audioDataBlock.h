// The audio datablocks that scripts define and the server sends once to
// every client: AudioDescription (how a sound plays), AudioProfile (a sound
// file with its description and sample environment: what game objects
// play), AudioEnvironment (a room's reverb settings) and
// AudioSampleEnvironment (per-sound environment settings; carried, not
// applied to OpenAL). With them the four console types that point at one.
//
// Bad AudioDescription values are corrected silently when it is added; only
// an AudioProfile can be refused (a datablock profile whose description is
// no datablock). A networked description keeps its channel within 0 to 7,
// the channels that travel. Values are clamped to what their packed form
// holds when packed, so a pack never fails.
//
// Network layouts (packData/unpackData; flag: 1 bit; raw: 32 bits; unit n:
// unit float in n bits; uint n: n-bit unsigned; [a, b]: ranged int, value - a
// in the bits of b - a + 1 values; [a, b] n: ranged float, quantised to n bits):
//   AudioDescription   volume unit 6; flag isLooping (set: loopCount,
//                      minLoopGap, maxLoopGap raw); flag isStreaming; flag
//                      is3D (set: referenceDistance raw, maxDistance raw,
//                      coneInsideAngle uint 9, coneOutsideAngle uint 9,
//                      coneOutsideVolume unit 6, coneVector normal as angles
//                      9 + 8 bits, environmentLevel raw); type uint 3
//   AudioProfile       flag description (set: its id - 3 in 10 bits); flag
//                      environment (set: its id - 3 in 10 bits); filename
//                      string of at most 255 characters
//   AudioEnvironment   flag useRoom (set: room uint 5, nothing more); else
//                      roomHF [-10000, 0], reflections [-10000, 10000],
//                      reverb [-10000, 2000], roomRolloffFactor [0.1, 10] 8,
//                      decayTime [0.1, 20] 8, decayHFRatio [0.1, 20] 8,
//                      reflectionsDelay [0, 0.3] 9, reverbDelay [0, 0.1] 7,
//                      roomVolume [-10000, 0], effectVolume [0, 1] 8,
//                      damping [0, 2] 9, environmentSize [1, 100] 10,
//                      environmentDiffusion [0, 1] 8, airAbsorption
//                      [-100, 0] 10, flags uint 6
//   AudioSampleEnvironment  direct [-10000, 1000], directHF [-10000, 0],
//                      room [-10000, 1000], roomHF [-10000, 0],
//                      obstruction [0, 1] 9, obstructionLFRatio [0, 1] 8,
//                      occlusion [0, 1] 9, occlusionLFRatio [0, 1] 8,
//                      occlusionRoomRatio [0, 10] 9, roomRolloff [0, 10] 9,
//                      airAbsorption [0, 10] 9, outsideVolumeHF [-10000, 0],
//                      flags uint 3
#pragma once
#include "audio/audioBuffer.h"
#include "audio/audioSourceDescription.h"
#include "console/consoleTypes.h"
#include "console/simDatablock.h"

class AudioDescription : public SimDataBlock
{
   DeclareConsoleClass(AudioDescription, SimDataBlock);

public:
   AudioDescription();
   static void declareFields();
   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   const AudioSourceDescription *getDescription() const { return &mDescription; }

   AudioSourceDescription mDescription;
};

class AudioSampleEnvironment : public SimDataBlock
{
   DeclareConsoleClass(AudioSampleEnvironment, SimDataBlock);

public:
   AudioSampleEnvironment();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   S32 mDirect;
   S32 mDirectHF;
   S32 mRoom;
   S32 mRoomHF;   ///< not a script field: 0 unless received
   F32 mObstruction;
   F32 mObstructionLFRatio;
   F32 mOcclusion;
   F32 mOcclusionLFRatio;
   F32 mOcclusionRoomRatio;
   F32 mRoomRolloff;
   F32 mAirAbsorption;
   S32 mOutsideVolumeHF;
   S32 mFlags;
};

class AudioProfile : public SimDataBlock
{
   DeclareConsoleClass(AudioProfile, SimDataBlock);

public:
   AudioProfile();
   ~AudioProfile() override;
   static void declareFields();
   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   /// A client adding the server's datablocks while missing files are
   /// logged fails when the sound file is missing, so that it is fetched.
   bool preload(bool server, char *errorText, U32 errorSize) override;

   const AudioDescription *getDescription() const { return mDescriptionObject; }

   InternedString mFilename;
   AudioDescription *mDescriptionObject;
   AudioSampleEnvironment *mSampleEnvironment;
   bool mPreload;
   SimObjectId mDescriptionId;   ///< as received; 0 when none
   SimObjectId mEnvironmentId;   ///< as received; 0 when none
   ResourceHandle<AudioBuffer> mBuffer;   ///< the preloaded sound

private:
   /// Looks up, by their received ids, the description and environment not
   /// yet known.
   void resolveReferences();
};

class AudioEnvironment : public SimDataBlock
{
   DeclareConsoleClass(AudioEnvironment, SimDataBlock);

public:
   AudioEnvironment();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   bool mUseRoom;
   S32 mRoom;
   S32 mRoomHF;
   S32 mReflections;
   S32 mReverb;
   F32 mRoomRolloffFactor;
   F32 mDecayTime;
   F32 mDecayHFRatio;
   F32 mReflectionsDelay;
   F32 mReverbDelay;
   S32 mRoomVolume;
   F32 mEffectVolume;
   F32 mDamping;
   F32 mEnvironmentSize;
   F32 mEnvironmentDiffusion;
   F32 mAirAbsorption;
   S32 mFlags;
};

DeclareConsoleType(TypeAudioEnvironmentPtr)
DeclareConsoleType(TypeAudioSampleEnvironmentPtr)
DeclareConsoleType(TypeAudioDescriptionPtr)
DeclareConsoleType(TypeAudioProfilePtr)

/// The AudioProfile that the text names or numbers; false (and null) for
/// any other text.
bool findAudioProfile(const char *text, AudioProfile **profile);
