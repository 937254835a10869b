#include "audio/audio.h"
#include "math/mathMatrix.h"

namespace
{
   struct Source
   {
      AudioHandle handle;
      const AudioProfile *profile;
   };

   Vector<Source> &sources()
   {
      static Vector<Source> list;
      return list;
   }

   Vector<const AudioProfile *> &played()
   {
      static Vector<const AudioProfile *> list;
      return list;
   }

   AudioHandle lastHandle = 0;
   bool lastPositioned = false;
   MatrixF lastTransform;
   U32 updates = 0;

   Source *findSource(AudioHandle handle)
   {
      for (Source &source : sources())
         if (source.handle == handle)
            return &source;
      return nullptr;
   }
}

AudioHandle alxCreateSourceFromProfile(const AudioProfile *profile, const MatrixF *transform)
{
   if (!profile)
      return NullAudioHandle;
   lastPositioned = transform != nullptr;
   if (transform)
      lastTransform = *transform;
   lastHandle = (lastHandle + 1) & 0x0FFFFFFF;
   if (lastHandle == 0)
      lastHandle = 1;
   sources().pushBack(Source{lastHandle, profile});
   return lastHandle;
}

AudioHandle alxPlaySource(AudioHandle handle)
{
   Source *source = findSource(handle);
   if (!source)
      return NullAudioHandle;
   played().pushBack(source->profile);
   // Nothing plays, so the source is done at once.
   alxStopSource(handle);
   return handle;
}

AudioHandle alxPlayProfile(const AudioProfile *profile, const MatrixF *transform, const void *)
{
   AudioHandle handle = alxCreateSourceFromProfile(profile, transform);
   return handle ? alxPlaySource(handle) : NullAudioHandle;
}

void alxStopSource(AudioHandle handle)
{
   Vector<Source> &list = sources();
   for (U32 i = 0; i < list.size(); i++)
      if (list[i].handle == handle)
      {
         list.erase(i);
         return;
      }
}

void alxStopAllSources()
{
   sources().clear();
}

void alxSetListenerTransform(const MatrixF &)
{
}

void alxUpdate()
{
   updates++;
}

U32 AudioStandIn::updateCount() { return updates; }

const Vector<const AudioProfile *> &AudioStandIn::playedProfiles() { return played(); }

void AudioStandIn::clearPlayed()
{
   played().clear();
   lastPositioned = false;
}

bool AudioStandIn::lastPlayedTransform(MatrixF *transform)
{
   if (lastPositioned)
      *transform = lastTransform;
   return lastPositioned;
}
