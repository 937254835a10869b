// VorbisStreamSource: a streamed ".ogg" sound, decoded piece by piece with
// the Ogg Vorbis reader into the queue of QueuedStreamSource.
//
// Mono and stereo files play; a file of more channels is refused (its
// samples would come out as stereo noise). A decode error ends the data.
#pragma once
#include "audio/oggVorbisFile.h"
#include "audio/queuedStreamSource.h"

class VorbisStreamSource : public QueuedStreamSource
{
public:
   VorbisStreamSource() {}
   ~VorbisStreamSource() override;

   /// The reader's place and the length of every logical stream, seconds.
   F32 getElapsedTime() override;
   F32 getTotalTime() override;

protected:
   bool openData(Stream &stream) override;
   S32 readData(U8 *buffer, U32 size) override;
   bool rewindData() override;
   void closeData() override;

private:
   OggVorbisFile mReader;
};
