/*
 * Walks the chunks of a RIFF file to find its PCM format and sample data, then loads them.
 * readWAVLayout only reads forward, noting where the samples lie; readWAVSound seeks back there
 * and copies them into a SoundData. Two limits hold during the walk: the size the RIFF header
 * promises and the size of the stream.
 */
#include "audio/wavFile.h"
#include "audio/soundData.h"
#include "core/stream.h"

#include <cstring>

namespace
{
   enum
   {
      FormatChunkBytes = 16,
      SamplerChunkBytes = 60,
      SkipPieceBytes = 1024,
      PcmFormatTag = 1,
   };

   bool readTag(Stream &stream, char tag[4])
   {
      return stream.readBytes(4, tag);
   }

   /// Reads and drops count bytes in small pieces; a short read at the very
   /// end (a last pad byte that is missing) is no failure.
   void skipBytes(Stream &stream, U64 count)
   {
      U8 piece[SkipPieceBytes];
      while (count > 0)
      {
         const U32 step = count < SkipPieceBytes ? U32(count) : U32(SkipPieceBytes);
         if (!stream.readBytes(step, piece))
            return;
         count -= step;
      }
   }

   ALenum formatFor(U16 channels, U16 bits)
   {
      if (channels == 1)
         return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
      return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
   }
}

bool readWAVLayout(Stream &stream, WavLayout &layout)
{
   layout = WavLayout();
   const U32 fileSize = stream.getSize();
   char riff[4], form[4];
   U32 riffSize = 0;
   if (!readTag(stream, riff) || !stream.read(&riffSize) || !readTag(stream, form))
      return false;

   // Bytes of chunks the RIFF size promises after the form tag.
   const U64 paddedRiff = U64(riffSize) + (riffSize & 1);
   if (paddedRiff < 4)
      return false;
   // The RIFF size counts the 4-byte form tag, which has been read already.
   U64 remaining = paddedRiff - 4;

   bool havePcmFormat = false, haveData = false;
   while (remaining > 0 && stream.getPosition() < fileSize)
   {
      char id[4];
      U32 size = 0;
      if (!readTag(stream, id) || !stream.read(&size))
         return false;
      // Chunks are padded to an even length: a size of 5 takes 6 bytes, and 14 of remaining with
      // its 8-byte header. The 64-bit sum keeps a size of 0xFFFFFFFF from wrapping to 0.
      const U64 padded = U64(size) + (size & 1);
      const U64 fileLeft = fileSize - stream.getPosition();
      // The file is checked against the unpadded size, so a last chunk may lack its pad byte.
      if (padded + 8 > remaining || size > fileLeft)
         return false;

      U64 toSkip = padded;
      if (std::memcmp(id, "fmt ", 4) == 0)
      {
         if (size < FormatChunkBytes)
            return false;
         U16 formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
         U32 sampleRate = 0, byteRate = 0;
         // These six reads take exactly the 16 bytes of FormatChunkBytes and must keep the file's
         // order; byteRate and blockAlign are read just to get past them.
         stream.read(&formatTag);
         stream.read(&channels);
         stream.read(&sampleRate);
         stream.read(&byteRate);
         stream.read(&blockAlign);
         stream.read(&bits);
         if (formatTag == PcmFormatTag)
         {
            if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16))
               return false;
            havePcmFormat = true;
            layout.frequency = sampleRate;
            layout.format = formatFor(channels, bits);
         }
         // Leaves the extension, if there is one: an 18-byte chunk has 2 bytes still to skip.
         toSkip -= FormatChunkBytes;
      }
      else if (std::memcmp(id, "data", 4) == 0 && havePcmFormat)
      {
         // A later "data" chunk replaces an earlier one.
         layout.dataStart = stream.getPosition();
         layout.dataSize = size;
         haveData = true;
      }
      else if (std::memcmp(id, "smpl", 4) == 0)
      {
         // The sampler chunk is checked for its least size, then skipped like an unknown one.
         if (size < SamplerChunkBytes)
            return false;
      }
      skipBytes(stream, toSkip);
      remaining -= padded + 8;
   }
   // A "data" chunk that comes before any PCM "fmt " chunk was skipped, so such a file fails here
   // unless another follows.
   return havePcmFormat && haveData;
}

bool readWAVSound(Stream &stream, SoundData &sound)
{
   sound.release();
   WavLayout layout;
   if (!readWAVLayout(stream, layout) || !stream.setPosition(layout.dataStart))
      return false;
   // dataSize was checked against the bytes left in the file, so a false size cannot ask for more
   // memory than the file is long.
   if (!sound.allocate(layout.dataSize) || !stream.readBytes(layout.dataSize, sound.data))
   {
      sound.release();
      return false;
   }
   sound.format = layout.format;
   sound.frequency = layout.frequency;
   return true;
}
