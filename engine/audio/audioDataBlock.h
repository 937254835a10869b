// The audio layer's datablocks as the rest of the engine meets them.
//
// The sound system is not built yet: AudioDescription holds the few source
// settings the network layer reads (maximum distance, cone angles) and
// AudioProfile names a sound file and a description, so that profiles of
// controls and sound events can name their sounds. Both travel to clients
// with the other datablocks. A TypeAudioProfilePtr field holds the
// AudioProfile its text names, or null for any other name.
//
// Network layouts (packData/unpackData):
//   AudioDescription   F32 volume, 1 bit isLooping, 1 bit is3D,
//                      F32 referenceDistance, F32 maxDistance,
//                      S32 coneInsideAngle, S32 coneOutsideAngle (raw 32 bits)
//   AudioProfile       text fileName (at most 255), 1 bit description follows,
//                      then its id - 3 in 10 bits
#pragma once
#include "console/consoleTypes.h"
#include "console/simDatablock.h"

class AudioDescription : public SimDataBlock
{
   DeclareConsoleClass(AudioDescription, SimDataBlock);

public:
   AudioDescription();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   F32 volume;
   bool isLooping;
   bool is3D;
   F32 referenceDistance;
   F32 maxDistance;
   S32 coneInsideAngle;
   S32 coneOutsideAngle;
};

class AudioProfile : public SimDataBlock
{
   DeclareConsoleClass(AudioProfile, SimDataBlock);

public:
   AudioProfile();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   /// Client: binds the description the server named; false when its id
   /// names no AudioDescription.
   bool preload(bool server, char *errorText, U32 errorSize) override;

   const AudioDescription *getDescription() const { return mDescription; }

   InternedString mFileName;
   AudioDescription *mDescription;

private:
   SimObjectId mDescriptionId;
};

DeclareConsoleType(TypeAudioProfilePtr)
DeclareConsoleType(TypeAudioDescriptionPtr)

/// The AudioProfile that the text names or numbers; false (and null) for
/// any other text.
bool findAudioProfile(const char *text, AudioProfile **profile);
