// The four sound slots of a shape-based object: the server keeps which
// profile each plays (a one-shot sound for 500 ms), clients play it at the
// object and move it with the object; the script methods.
#include "game/shapeBase.h"

#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "console/simManager.h"

#include <cstdlib>

namespace
{
   // The slot is unsigned, so one test covers both ends: a script's -1 arrives as 4294967295 and
   // is refused.
   bool validSlot(U32 slot)
   {
      return slot < U32(ShapeBase::MaxSoundThreads);
   }

   bool isLooping(const AudioProfile *profile)
   {
      const AudioDescription *description = profile->getDescription();
      // A profile without a description counts as a one-shot sound.
      return description && description->getDescription()->isLooping;
   }
}

void ShapeBase::playAudio(U32 slot, AudioProfile *profile)
{
   if (!validSlot(slot) || !profile)
      return;
   Sound &sound = mSoundThread[slot];
   // Asking again for the sound that is already playing neither restarts it, nor sends an update,
   // nor extends its timeout.
   if (sound.play && sound.profile == profile)
      return;
   markDirty(SoundBit << slot);
   sound.play = true;
   sound.profile = profile;
   // The id is kept beside the pointer because updateAudioState looks the profile up by id on a
   // client.
   sound.profileId = profile->getId();
   updateAudioState(sound);
}

void ShapeBase::stopAudio(U32 slot)
{
   if (!validSlot(slot))
      return;
   Sound &sound = mSoundThread[slot];
   if (!sound.play)
      return;
   sound.play = false;
   markDirty(SoundBit << slot);
   updateAudioState(sound);
}

// Brings a slot's real sound in line with its record. The server only sets the time at which the
// record ends; a client starts the source.
void ShapeBase::updateAudioState(Sound &sound)
{
   // The old source is stopped first in each case, which silences a stopped slot and keeps a
   // changed one from sounding twice.
   if (sound.handle != NullAudioHandle)
   {
      alxStopSource(sound.handle);
      sound.handle = NullAudioHandle;
   }
   if (!sound.play)
      return;
   if (isServerObject())
   {
      if (!sound.profile)
      {
         sound.play = false;
         return;
      }
      // A timeout of 0 means no end. A one-shot started at 12000 ms expires at 12500.
      sound.timeout = isLooping(sound.profile) ? 0 : Sim::getCurrentTime() + OneShotSoundMs;
      return;
   }
   // A client knows the profile by the id the server sent.
   AudioProfile *profile = nullptr;
   // An id that finds no profile turns the slot off, so the record does not claim a sound that has
   // no source.
   if (sound.profileId == 0 || !Sim::findObject(sound.profileId, profile))
   {
      sound.play = false;
      sound.profile = nullptr;
      return;
   }
   sound.profile = profile;
   sound.handle = alxPlayProfile(profile, &getTransform());
}

void ShapeBase::updateServerAudio()
{
   const SimTime now = Sim::getCurrentTime();
   for (U32 slot = 0; slot < U32(MaxSoundThreads); slot++)
   {
      Sound &sound = mSoundThread[slot];
      // Looping sounds have timeout 0 and are passed over.
      if (sound.play && sound.timeout != 0 && sound.timeout < now)
      {
         sound.play = false;
         // An update about it not sent yet would start it late on clients.
         clearDirty(SoundBit << slot);
      }
   }
}

void ShapeBase::updateAudioPos()
{
   for (Sound &sound : mSoundThread)
      if (sound.handle != NullAudioHandle)
         alxSetSourceTransform(sound.handle, getTransform());
}

//-----------------------------------------------------------------------------
// Replication: the sound section of the ghost update (shapeBase.h).

void ShapeBase::packSounds(U32 mask, BitStream *stream)
{
   // The mask 0xF covers the four slot bits from SoundBit up. If none is set, the section costs a
   // single bit.
   if (!stream->writeBit((mask & (U32(0xF) * SoundBit)) != 0))
      return;
   for (U32 slot = 0; slot < U32(MaxSoundThreads); slot++)
   {
      const Sound &sound = mSoundThread[slot];
      if (!stream->writeBit((mask & (SoundBit << slot)) != 0))
         continue;
      // The profile is tested too, because its id is read on the next lines. A changed slot that
      // is not playing sends a 0 bit, which stops it on the client.
      const bool playing = sound.play && sound.profile;
      if (stream->writeBit(playing))
         SimDataBlock::writeId(stream, sound.profile->getId());
   }
}

void ShapeBase::unpackSounds(BitStream *stream)
{
   if (!stream->readBit())
      return;
   for (U32 slot = 0; slot < U32(MaxSoundThreads); slot++)
   {
      if (!stream->readBit())
         continue;
      Sound &sound = mSoundThread[slot];
      sound.play = stream->readBit();
      if (sound.play)
      {
         sound.profileId = SimDataBlock::readId(stream);
         sound.profile = nullptr;
      }
      // Until the object is added only the record is stored and no source is started.
      if (isProperlyAdded())
         updateAudioState(sound);
   }
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(ShapeBase, playAudio, bool, 4, 4, "(int slot, AudioProfile ap)")
{
   const U32 slot = U32(atoi(argv[2]));
   AudioProfile *profile = nullptr;
   // Checked here because the object's playAudio returns nothing, so script would not learn of a
   // bad slot or profile.
   if (!validSlot(slot) || !findAudioProfile(argv[3], &profile))
      return false;
   object->playAudio(slot, profile);
   return true;
}

ConsoleMethod(ShapeBase, stopAudio, bool, 3, 3, "(int slot)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return false;
   object->stopAudio(slot);
   return true;
}
