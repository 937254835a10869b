// Arbitrary bytes read as a sequence of audio layer calls over the tests'
// fake OpenAL library (random handles, volumes, channels, places, clock
// steps and device reopenings): nothing crashes, no sound is made with
// handle 0, and every lock on the sound file is released when the device
// closes.
#include "audio/audio.h"
#include "audio/audioDataBlock.h"
#include "core/resManager.h"
#include "fuzzConsole.h"
#include "math/mathMatrix.h"
#include "testing/fakeOpenAL.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
   // Moved only by operation 7 and not reset between inputs, so time runs on from one input to the
   // next.
   U32 fuzzNow = 0;
   U32 fuzzClock() { return fuzzNow; }

   struct Reader
   {
      const uint8_t *data;
      size_t size, at;
      // Past the end this gives 0, so an operation cut short by the end of the input still gets
      // all its arguments.
      uint8_t byte() { return at < size ? data[at++] : 0; }
      // Bytes 0 to 253 give -2 to about 5.9 in steps of 1/32 (64 is 0, 96 is 1), so values fall on
      // both sides of [0, 1]. The two highest bytes give infinity and NaN.
      F32 number()
      {
         const uint8_t b = byte();
         if (b == 255)
            return NAN;
         if (b == 254)
            return INFINITY;
         return F32(S32(b) - 64) / 32.0f;
      }
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      ResourceManager::createGlobal();
      soundWriter::Tone tone;
      tone.seconds = 0.01;
      soundWriter::writeTone("fuzzTone.wav", tone);
      Audio::setClock(fuzzClock);
      return true;
   }();
   (void)ready;
   if (size > 512)
      return 0;
   Reader in = {data, size, 0};
   FakeOpenAL::Scope fake(false);
   // Between 1 and 16 sources, set before the device opens; small limits make the layer run out of
   // sources.
   fake.state().maxSources = 1 + in.byte() % 16;
   alxOpenDevice();
   std::vector<AudioHandle> handles;
   while (in.at < in.size)
   {
      const uint8_t op = in.byte() % 12;
      // A fresh default description for each operation, so one step's odd settings do not carry
      // into the next.
      AudioSourceDescription d = AudioDescription().mDescription;
      // The mask can flip bits 4 and 5 of a handle that was given out, so both real and altered
      // handles are tried. Before any exists, a raw byte serves, 0 included.
      const AudioHandle some = handles.empty() ? in.byte() : handles[in.byte() % handles.size()] ^ (in.byte() & 0x30);
      switch (op)
      {
         // Operation 0 only creates the source, leaving it for a later operation 2 to play;
         // operation 1 creates and plays it at once.
         case 0:
         case 1:
         {
            d.volume = in.number();
            d.isLooping = in.byte() & 1;
            d.is3D = in.byte() & 1;
            // Gives -8 to 247, so channels below 0 are tried as well as large ones.
            d.type = S32(in.byte()) - 8;
            d.referenceDistance = in.number();
            d.maxDistance = in.number() * 10;
            MatrixF place;
            place.identity();
            place.setPosition(Point3F(in.number() * 4, in.number() * 4, in.number()));
            const AudioHandle h = alxCreateSourceFromDescription(&d, "fuzzTone.wav", in.byte() & 1 ? &place : nullptr);
            if (h)
               handles.push_back(h);
            if (op == 1 && h)
               alxPlaySource(h);
            break;
         }
         case 2: alxPlaySource(some); break;
         case 3: alxStopSource(some); break;
         case 4: alxSetSourceFloat(some, in.byte() & 1 ? AL_GAIN : AL_GAIN_LINEAR, in.number()); break;
         case 5: alxSetSource3f(some, AL_POSITION, in.number(), in.number(), in.number()); break;
         case 6:
         {
            const U32 slot = in.byte() % 16;
            // Changes the state inside the fake library, as a sound that ends by itself would,
            // without a call to the layer.
            fake.state().sources[audioDevice().slots[slot].source].state = AL_STOPPED;
            break;
         }
         case 7:
            fuzzNow += U32(in.byte()) * 8;
            alxUpdate();
            break;
         case 8:
         {
            const S32 channel = S32(in.byte() % 34);
            // The guard keeps this direct write inside the array; the call after it gets the
            // channel number unchecked.
            if (channel < Audio::ChannelCount)
               audioDevice().channelVolume[channel] = in.number();
            alxApplyChannelVolume(channel);
            break;
         }
         case 9:
         {
            MatrixF listener;
            listener.identity();
            listener.setPosition(Point3F(in.number() * 8, in.number() * 8, 0));
            alxSetListenerTransform(listener);
            break;
         }
         case 10: alxStopAllSources(); break;
         default:
            // Reopens for one byte value in eight, so most inputs do more work between reopenings.
            // The handles are dropped with the old device.
            if (in.byte() % 8 == 0)
            {
               alxOpenDevice();
               handles.clear();
            }
            break;
      }
   }
   // Closing has to come before the lock count is read, since sources still open at this point may
   // hold the file.
   alxCloseDevice();
   ResourceObject *object = ResourceManager->find("fuzzTone.wav");
   if (object && object->lockCount != 0)
      abort();
   return 0;
}
