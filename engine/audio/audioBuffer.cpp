/*
 * Maps a sound file name to a locked resource and, on first use, to a filled OpenAL buffer. The
 * lookup in find touches no OpenAL and tries the ".ogg" twin of a ".wav" name. Later getALBuffer
 * makes the buffer name, and the reader for the file's extension decodes the whole file into it
 * through fillFrom. The device generation kept beside the buffer name decides whether that name
 * may still be used or deleted.
 */
#include "audio/audioBuffer.h"
#include "audio/audioDevice.h"
#include "audio/oggVorbisFile.h"
#include "audio/soundData.h"
#include "audio/wavFile.h"
#include "console/console.h"
#include "core/stream.h"
#include "platform/platformString.h"

namespace
{
   enum
   {
      PathBytes = 1024,   // the longest resource path
   };

   ResourceInstance *createNothing(Stream &)
   {
      return nullptr;
   }

   bool endsWithNoCase(const char *name, const char *suffix)
   {
      const dsize_t length = strLength(name), suffixLength = strLength(suffix);
      return length >= suffixLength && strCompareNoCase(name + length - suffixLength, suffix) == 0;
   }

   bool currentGeneration(U32 generation)
   {
      return alxIsDeviceOpen() && audioDevice().generation == generation;
   }
}

AudioBuffer::AudioBuffer(InternedString fileName) : mFileName(fileName), mALBuffer(0), mGeneration(0) {}

AudioBuffer::~AudioBuffer()
{
   // After a reopen the same number may name a buffer of the new device, so a name from another
   // generation is left alone.
   if (mALBuffer != 0 && currentGeneration(mGeneration))
      alDeleteBuffers(1, &mALBuffer);
}

void AudioBuffer::registerFileTypes()
{
   if (!ResourceManager)
      return;
   if (!ResourceManager->createFunctionFor("sound.wav"))
      ResourceManager->addCreateFunction(".wav", createNothing);
   if (!ResourceManager->createFunctionFor("sound.ogg"))
      ResourceManager->addCreateFunction(".ogg", createNothing);
}

void AudioBuffer::releaseHandle(ResourceHandle<AudioBuffer> &handle)
{
   ResourceObject *object = handle.getObject();
   handle.unlock();
   if (object && ResourceManager)
      ResourceManager->dropInstance(object);
}

ResourceHandle<AudioBuffer> AudioBuffer::find(const char *fileName)
{
   ResourceHandle<AudioBuffer> handle;
   if (!ResourceManager || !fileName || !fileName[0])
      return handle;
   registerFileTypes();

   handle.assign(ResourceManager->load(fileName));
   char oggBuffer[PathBytes];
   char *oggName = nullptr;
   const dsize_t length = strLength(fileName);
   if (!handle.isLoaded() && length > 3 && length < PathBytes && endsWithNoCase(fileName, ".wav"))
   {
      oggName = oggBuffer;
      strCopy(oggName, fileName);
      // Both extensions have three letters, so the length stays the same: "a/hit.wav" has 9
      // characters and "ogg" goes in at index 6, giving "a/hit.ogg".
      strCopy(oggName + length - 3, "ogg");
      ResourceHandle<AudioBuffer> ogg;
      ogg.assign(ResourceManager->load(oggName));
      if (ogg.isLoaded())
         handle = ogg;
   }

   // Neither load gave an instance. One is added under the name whose file is found, the given
   // name before its twin, and the load that follows locks it.
   if (!handle.isLoaded())
   {
      const char *name = nullptr;
      if (ResourceManager->find(fileName))
         name = fileName;
      else if (oggName && ResourceManager->find(oggName))
         name = oggName;
      if (name)
      {
         AudioBuffer *buffer = new AudioBuffer(StringTable->insert(name, true));
         // A refused instance still belongs to this function, so it is deleted here.
         if (!ResourceManager->addInstance(name, buffer, false))
            delete buffer;
         handle.assign(ResourceManager->load(name));
      }
   }
   return handle;
}

ALuint AudioBuffer::getALBuffer()
{
   if (!alcGetCurrentContext())
      return 0;
   // Clears an older error, which would otherwise be taken for a failure of alGenBuffers.
   alGetError();
   if (mALBuffer != 0)
   {
      // A name of an earlier device may name another buffer of this one.
      if (currentGeneration(mGeneration) && alIsBuffer(mALBuffer))
         return mALBuffer;
      mALBuffer = 0;
   }

   alGenBuffers(1, &mALBuffer);
   if (alGetError() != AL_NO_ERROR)
   {
      mALBuffer = 0;
      return 0;
   }
   mGeneration = audioDevice().generation;

   ResourceObject *object = ResourceManager ? ResourceManager->find(mFileName) : nullptr;
   if (object)
   {
      if (endsWithNoCase(mFileName, ".wav") && readWAV(object))
         return mALBuffer;
      if (endsWithNoCase(mFileName, ".ogg") && readOgg(object))
         return mALBuffer;
   }
   // Going back to 0 after a failed read makes the next call start over instead of returning an
   // empty buffer.
   alDeleteBuffers(1, &mALBuffer);
   mALBuffer = 0;
   return 0;
}

bool AudioBuffer::fillFrom(ResourceObject *object, bool (*reader)(Stream &, SoundData &))
{
   Stream *stream = ResourceManager->loadStream(object);
   if (!stream)
      return false;
   SoundData sound;
   const bool read = reader(*stream, sound);
   // Closed before the result is looked at, so a failed read releases the stream too.
   ResourceManager->closeStream(stream);
   if (!read)
      return false;
   alBufferData(mALBuffer, sound.format, sound.data, ALsizei(sound.size), ALsizei(sound.frequency));
   return alGetError() == AL_NO_ERROR;
}

bool AudioBuffer::readWAV(ResourceObject *object)
{
   return fillFrom(object, readWAVSound);
}

bool AudioBuffer::readOgg(ResourceObject *object)
{
   return fillFrom(object, readOggSound);
}

S32 alxGetBufferDurationMs(ALuint alBuffer)
{
   if (alBuffer == ALuint(-1))
      return 0;
   ALint frequency = 0, bits = 0, channels = 0, size = 0;
   alGetBufferi(alBuffer, AL_FREQUENCY, &frequency);
   alGetBufferi(alBuffer, AL_BITS, &bits);
   alGetBufferi(alBuffer, AL_CHANNELS, &channels);
   alGetBufferi(alBuffer, AL_SIZE, &size);
   // Bytes x 8 bits x 1000 ms, divided by the bits per second: 176400 bytes of 16-bit stereo at
   // 44100 Hz give 1411200000 / 1411200 = 1000 ms. The product needs 64 bits, as it passes 32 bits
   // from 536871 bytes on.
   if (frequency > 0 && bits > 0 && channels > 0)
      return S32(U64(U32(size)) * 8000 / (U64(channels) * U64(bits) * U64(frequency)));
   Con::printError("alxGetWaveLen: invalid buffer");
   return 0;
}
