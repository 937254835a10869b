/*
 * Streams the PCM samples of a WAV file in pieces: openData finds them and moves the stream there,
 * readData hands out consecutive pieces until mTotal bytes are read, and rewindData starts again.
 * mRead must stay in step with the stream's position.
 */
#include "audio/wavStreamSource.h"
#include "audio/wavFile.h"
#include "console/console.h"
#include "core/stream.h"

WavStreamSource::~WavStreamSource()
{
   freeStream();
}

bool WavStreamSource::openData(Stream &stream)
{
   WavLayout layout;
   if (!readWAVLayout(stream, layout) || !stream.setPosition(layout.dataStart))
      return false;
   mFile = &stream;
   mFormat = layout.format;
   mRate = layout.frequency;
   mTotal = layout.dataSize;
   mDataStart = layout.dataStart;
   mRead = 0;
   return true;
}

S32 WavStreamSource::readData(U8 *buffer, U32 size)
{
   if (!mFile || mRead >= mTotal)
      return 0;
   if (size > mTotal - mRead)
      size = mTotal - mRead;
   // Measuring by stream position makes a short read advance mRead only by the bytes that arrived.
   const U32 before = mFile->getPosition();
   mFile->readBytes(size, buffer);
   const U32 read = mFile->getPosition() - before;
   mRead += read;
   return S32(read);
}

bool WavStreamSource::rewindData()
{
   if (!mFile || !mFile->setPosition(mDataStart))
      return false;
   mRead = 0;
   return true;
}

void WavStreamSource::closeData()
{
   mFile = nullptr;
}

F32 WavStreamSource::getElapsedTime()
{
   Con::printWarning("GetElapsedTime not implemented in WaveStreams yet");
   return -1.0f;
}

F32 WavStreamSource::getTotalTime()
{
   Con::printWarning("GetTotalTime not implemented in WaveStreams yet");
   return -1.0f;
}
