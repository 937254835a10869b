/*
 * Supplies QueuedStreamSource with samples decoded from Ogg Vorbis. The base calls openData once
 * per start, readData for each piece and rewindData to loop. Its freeStream calls closeData before
 * closing the file, since mReader still refers to that stream.
 */
#include "audio/vorbisStreamSource.h"

namespace
{
   enum
   {
      ReadPieceBytes = 4096,
      MaxTotalBytes = 0x7FFFFFFF,
      // A file that is all holes ends instead of spinning.
      MaxHolesInARow = 64,
   };
}

VorbisStreamSource::~VorbisStreamSource()
{
   freeStream();
}

bool VorbisStreamSource::openData(Stream &stream)
{
   if (mReader.open(&stream) < 0)
      return false;
   S32 channels = 0, rate = 0;
   if (!mReader.getInfo(&channels, &rate) || (channels != 1 && channels != 2) || rate <= 0)
      return false;
   const S64 frames = mReader.totalFrames();
   const S64 frameBytes = channels == 1 ? 2 : 4;
   // Keeps mTotal within 0x7FFFFFFF bytes: at most 536870911 stereo frames of 4 bytes.
   if (frames < 0 || frames > MaxTotalBytes / frameBytes)
      return false;
   mFormat = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
   mRate = U32(rate);
   mTotal = U32(frames * frameBytes);
   return true;
}

S32 VorbisStreamSource::readData(U8 *buffer, U32 size)
{
   U32 decoded = 0;
   U32 holes = 0;
   while (decoded < size)
   {
      // One read often yields less than asked, so the loop gathers pieces until the buffer is full
      // or the data stops.
      const U32 ask = size - decoded < ReadPieceBytes ? size - decoded : U32(ReadPieceBytes);
      const S32 got = mReader.read(buffer + decoded, S32(ask));
      // The 64th hole in a row fails this test and ends the loop below, as ReadHole is negative;
      // any decoded samples restart the count.
      if (got == OggVorbisFile::ReadHole && ++holes < MaxHolesInARow)
         continue;
      if (got <= 0)
         break;
      decoded += U32(got);
      holes = 0;
   }
   return S32(decoded);
}

bool VorbisStreamSource::rewindData()
{
   return mReader.seekToStart();
}

void VorbisStreamSource::closeData()
{
   mReader.clear();
}

F32 VorbisStreamSource::getElapsedTime()
{
   // Decoding runs ahead of the sound by what is queued: up to 16 * 32768 = 524288 bytes, about 3
   // seconds of 16-bit stereo at 44100 Hz.
   return F32(mReader.currentTime());
}

F32 VorbisStreamSource::getTotalTime()
{
   return F32(mReader.totalTime());
}
