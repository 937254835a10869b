// QueuedStreamSource: the part the file streams share (Ogg Vorbis and WAV):
// 16 OpenAL buffers of at most 32768 bytes kept queued on the source and
// refilled, in order, from the file's samples as the source plays them.
//
// A looping stream rewinds its data when it reaches the end (OpenAL's own
// looping is off); one that does not loop plays its queue out and is then
// finished (hasPlayedOut). A source that ran dry (every buffer played before
// the next update) is refilled and started again. A damaged file plays what
// could be read, then ends. Subclasses supply the data: open, read a piece,
// rewind, close.
#pragma once
#include "audio/audioStreamSource.h"

class Stream;

class QueuedStreamSource : public AudioStreamSource
{
public:
   enum
   {
      BufferCount = 16,
      PieceBytes = 32768,
   };

   ~QueuedStreamSource() override;

   bool initStream() override;
   bool updateBuffers() override;
   void freeStream() override;

   bool isAtEnd() const { return mAtEnd; }
   /// Buffers queued on the source now.
   U32 getQueuedCount() const { return mQueued; }

protected:
   QueuedStreamSource();

   /// Opens the file's data: sets mFormat, mRate and mTotal (bytes of
   /// samples); false when the file holds nothing this kind can play.
   virtual bool openData(Stream &stream) = 0;
   /// Up to size bytes of samples; 0 or less at the end or on damage.
   virtual S32 readData(U8 *buffer, U32 size) = 0;
   /// Back to the first sample; false when that cannot be done.
   virtual bool rewindData() = 0;
   virtual void closeData() = 0;
   // Subclasses call freeStream in their destructors, while closeData is
   // still theirs.

   ALenum mFormat;
   U32 mRate;
   U32 mTotal;   ///< bytes of samples in the file

private:
   bool fillBuffer(ALuint buffer);
   void rewind();
   void closeFile();
   /// The file and the buffers (the data is closed already).
   void releaseQueue();

   Stream *mStream;
   bool mReady;
   bool mAtEnd;
   bool mBuffersMade;
   U32 mRemaining;
   U32 mQueued;
   ALuint mBuffers[BufferCount];
};
