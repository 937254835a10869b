// The video texture's soundtrack over the audio layer: a streamed sound
// named "oggMixedStream" whose mixed stream the decode thread feeds. The
// stream is looked up by its handle at every call, under the layer's lock,
// so a sound the layer has let go of (robbed, or the device closed) is
// simply not fed any more.
#include "audio/audio.h"
#include "audio/audioSourceDescription.h"
#include "audio/oggMixedStreamSource.h"
#include "console/console.h"
#include "dgl/videoSoundtrack.h"

namespace
{
   class VideoSoundtrackSource : public VideoSoundtrack
   {
   public:
      VideoSoundtrackSource() : mHandle(0) {}
      ~VideoSoundtrackSource() override { stop(); }

      bool open() override
      {
         AudioLock lock;
         mHandle = alxCreateSourceFromDescription(&soundtrackDescription(), "oggMixedStream");
         if (!mHandle)
         {
            Con::printError("Could not alxCreateSource for oggMixedStream.\n");
            return false;
         }
         if (!stream())
         {
            stop();
            Con::printError("Could not find oggMixedStreamSource ptr.");
            return false;
         }
         return true;
      }

      U32 getFreeBuffer() override
      {
         AudioLock lock;
         OggMixedStreamSource *mixed = stream();
         return mixed ? mixed->getFreeBuffer() : 0;
      }

      bool queueSamples(U32 buffer, const S16 *samples, U32 frames, U32 channels, U32 rate) override
      {
         AudioLock lock;
         OggMixedStreamSource *mixed = stream();
         const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
         return mixed && mixed->fillBuffer(buffer, format, samples, frames * channels * 2, rate) &&
                mixed->queueBuffer(buffer);
      }

      void play() override
      {
         if (mHandle)
            alxPlaySource(mHandle);
      }

      void stop() override
      {
         if (mHandle)
            alxStopSource(mHandle);
         mHandle = 0;
      }

      U32 getCurrentBuffer() override
      {
         AudioLock lock;
         OggMixedStreamSource *mixed = stream();
         return mixed ? mixed->getCurrentBuffer() : 0;
      }

   private:
      OggMixedStreamSource *stream() { return dynamic_cast<OggMixedStreamSource *>(alxFindStreamSource(mHandle)); }

      /// A 2D stream at full volume on channel 1.
      static const AudioSourceDescription &soundtrackDescription()
      {
         static const AudioSourceDescription description = [] {
            AudioSourceDescription d = AudioSourceDescription();
            d.volume = 1.0f;
            d.isStreaming = true;
            d.referenceDistance = 1.0f;
            d.maxDistance = 100.0f;
            d.coneInsideAngle = 360;
            d.coneOutsideAngle = 360;
            d.coneOutsideVolume = 1.0f;
            d.coneVector = Point3F(0, 0, 1);
            d.loopCount = -1;
            d.type = 1;
            return d;
         }();
         return description;
      }

      AudioHandle mHandle;
   };

   VideoSoundtrack *createSoundtrack()
   {
      return new VideoSoundtrackSource;
   }

   const bool registered = (VideoSoundtrack::setFactory(createSoundtrack), true);
}
