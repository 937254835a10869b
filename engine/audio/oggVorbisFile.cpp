/*
 * Drives vorbisfile over an engine Stream through four callbacks, and decodes whole files into a
 * SoundData. open must succeed before the other calls give anything useful; on a closed reader
 * they return false, a negative value or zero. readOggSound runs the whole path: open, check the
 * format and length, read until the stated total or the end, then hand the samples over.
 */
#include "audio/oggVorbisFile.h"
#include "audio/soundData.h"
#include "core/stream.h"

#include <cstdlib>
#include <cstring>
#include <vorbis/vorbisfile.h>

// Defined here so that the vorbisfile types stay out of the header.
struct OggVorbisFile::Decoder
{
   OggVorbis_File file;
   Stream *stream;
};

namespace
{
   enum
   {
      ReadPieceBytes = 4096,
      // What alBufferData takes in one call.
      MaxSoundBytes = 0x7FFFFFFF,
   };

   size_t readFromStream(void *buffer, size_t size, size_t count, void *source)
   {
      Stream *stream = static_cast<Stream *>(source);
      if (size == 0 || count == 0)
         return 0;
      // The request is cut to what is left, and a result of 0 tells vorbisfile that the data has
      // ended: with 100 bytes left, a request for 1 * 2048 reads and returns 100.
      const U32 left = stream->getSize() - stream->getPosition();
      U64 wanted = U64(size) * count;
      if (wanted > left)
         wanted = left;
      if (wanted == 0)
         return 0;
      stream->readBytes(U32(wanted), buffer);
      return size_t(wanted / size);
   }

   int seekInStream(void *source, ogg_int64_t offset, int whence)
   {
      Stream *stream = static_cast<Stream *>(source);
      if (!stream->supports(Stream::StreamPosition))
         return -1;
      S64 base = 0;
      if (whence == SEEK_CUR)
         base = stream->getPosition();
      else if (whence == SEEK_END)
         base = stream->getSize();
      // Worked out in 64 bits so that a target before the start shows as negative instead of
      // wrapping. A target equal to the size is allowed, as vorbisfile seeks to the end to learn
      // the file's length.
      const S64 target = base + offset;
      if (target < 0 || target > S64(stream->getSize()))
         return -1;
      return stream->setPosition(U32(target)) ? 0 : -1;
   }

   long tellStream(void *source)
   {
      return long(static_cast<Stream *>(source)->getPosition());
   }

   int keepStream(void *)
   {
      // ov_clear calls this as its close callback; doing nothing leaves the stream open for its
      // owner.
      return 0;
   }
}

OggVorbisFile::OggVorbisFile() : mFile(nullptr) {}

OggVorbisFile::~OggVorbisFile()
{
   clear();
}

S32 OggVorbisFile::open(Stream *stream)
{
   clear();
   if (!stream)
      return -1;
   Decoder *decoder = new Decoder;
   decoder->stream = stream;
   ov_callbacks callbacks = {readFromStream, seekInStream, keepStream, tellStream};
   // Without a seek callback vorbisfile treats the data as unseekable: it still decodes, but
   // totalFrames is negative and seekToStart fails.
   if (!stream->supports(Stream::StreamPosition))
      callbacks.seek_func = nullptr;
   const int result = ov_open_callbacks(stream, &decoder->file, nullptr, 0, callbacks);
   if (result < 0)
   {
      // The decoder has already released what it took.
      delete decoder;
      return result;
   }
   mFile = decoder;
   return 0;
}

bool OggVorbisFile::getInfo(S32 *channels, S32 *rate) const
{
   vorbis_info *info = mFile ? ov_info(&mFile->file, -1) : nullptr;
   if (!info)
      return false;
   *channels = info->channels;
   *rate = S32(info->rate);
   return true;
}

S64 OggVorbisFile::totalFrames() const
{
   return mFile ? S64(ov_pcm_total(&mFile->file, -1)) : -1;
}

S32 OggVorbisFile::read(void *buffer, S32 size)
{
   if (!mFile)
      return -1;
   int section = 0;
   // The arguments after size ask for little-endian, 2-byte, signed samples. The result counts
   // bytes, not frames, and may be well short of size.
   return S32(ov_read(&mFile->file, static_cast<char *>(buffer), size, 0, 2, 1, &section));
}

bool OggVorbisFile::seekToStart()
{
   return mFile && ov_raw_seek(&mFile->file, 0) == 0;
}

F64 OggVorbisFile::currentTime() const
{
   return mFile ? ov_time_tell(&mFile->file) : 0.0;
}

F64 OggVorbisFile::totalTime() const
{
   return mFile ? ov_time_total(&mFile->file, -1) : 0.0;
}

void OggVorbisFile::clear()
{
   if (!mFile)
      return;
   ov_clear(&mFile->file);
   delete mFile;
   mFile = nullptr;
}

bool readOggSound(Stream &stream, SoundData &sound)
{
   sound.release();
   OggVorbisFile reader;
   if (reader.open(&stream) < 0)
      return false;
   S32 channels = 0, rate = 0;
   if (!reader.getInfo(&channels, &rate) || (channels != 1 && channels != 2) || rate <= 0)
      return false;
   const S64 total = reader.totalFrames();
   if (total < 0)
      return false;
   const U64 frameBytes = U64(channels) * 2;
   // Dividing the limit avoids an overflow in the product: stereo has 4 bytes a frame, so at most
   // 536870911 frames pass.
   if (U64(total) > MaxSoundBytes / frameBytes)
      return false;
   const U32 wanted = U32(U64(total) * frameBytes);

   // The buffer grows with what decodes, so a file that claims more than it
   // holds takes no more memory than its samples.
   U32 capacity = wanted < 65536 ? wanted : 65536;
   U8 *data = static_cast<U8 *>(std::malloc(capacity ? capacity : 1));
   U32 filled = 0;
   while (data && filled < wanted)
   {
      if (filled == capacity)
      {
         // Doubles, but stops at wanted: for 200000 bytes the capacity goes 65536, 131072, 200000.
         const U32 grown = capacity > wanted / 2 ? wanted : capacity * 2;
         U8 *larger = static_cast<U8 *>(std::realloc(data, grown));
         if (!larger)
         {
            std::free(data);
            data = nullptr;
            break;
         }
         data = larger;
         capacity = grown;
      }
      const U32 room = capacity - filled;
      const S32 got = reader.read(data + filled, S32(room < ReadPieceBytes ? room : U32(ReadPieceBytes)));
      if (got == OggVorbisFile::ReadHole)
         continue;
      // The end and a decode error both stop here, and the samples decoded so far are kept.
      if (got <= 0)
         break;
      filled += U32(got);
   }
   reader.clear();
   if (!data || filled == 0)
   {
      std::free(data);
      return false;
   }
   // Ownership passes to sound, whose release uses std::free; the block must therefore come from
   // malloc or realloc.
   sound.data = data;
   sound.size = filled;
   sound.format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
   sound.frequency = U32(rate);
   return true;
}
