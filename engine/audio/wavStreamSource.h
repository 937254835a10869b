// WavStreamSource: a streamed ".wav" sound, read piece by piece into the
// queue of QueuedStreamSource.
//
// The file's chunks are walked as the sound-buffer reader walks them (see
// wavFile.h): only PCM data of 8 or 16 bits and 1 or 2 channels plays, and
// never more bytes than the file holds. It cannot tell its time: both
// queries print a warning and give -1.
#pragma once
#include "audio/queuedStreamSource.h"

class WavStreamSource : public QueuedStreamSource
{
public:
   WavStreamSource() : mFile(nullptr), mDataStart(0), mRead(0) {}
   ~WavStreamSource() override;

   F32 getElapsedTime() override;
   F32 getTotalTime() override;

protected:
   bool openData(Stream &stream) override;
   S32 readData(U8 *buffer, U32 size) override;
   bool rewindData() override;
   void closeData() override;

private:
   Stream *mFile;
   U32 mDataStart;
   U32 mRead;   ///< bytes of samples read since the start
};
