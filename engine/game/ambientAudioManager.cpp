/*
 * Fades sound between the outdoors and the building around the camera. Each update asks
 * getOutsideScale for the outside share and the building, starts, stops or fades that building's
 * sounds to match, picks the audio environment, and last passes a changed share on to the
 * registered emitters. mInterior, the two handles and mAlarmState describe the building now
 * playing, and stopInteriorAudio must run before another takes its place.
 */
#include "game/ambientAudioManager.h"

#include "audio/audioDataBlock.h"
#include "collision/collision.h"
#include "console/console.h"
#include "console/simManager.h"
#include "game/audioEmitter.h"
#include "game/gameConnection.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "terrain/waterBlock.h"

AmbientAudioManager gAmbientAudioManager;

AmbientAudioManager::AmbientAudioManager()
   : mOutsideScale(1.0f), mInteriorHandle(NullAudioHandle), mPowerHandle(NullAudioHandle), mAlarmState(false)
{
}

void AmbientAudioManager::addEmitter(AudioEmitter *emitter)
{
   mEmitters.pushBack(emitter);
   // update rescales emitters only when the share changes, so one added while the camera stays put
   // indoors would otherwise miss the current scale.
   applyOutsideScale(emitter);
}

void AmbientAudioManager::removeEmitter(AudioEmitter *emitter)
{
   for (U32 i = 0; i < mEmitters.size(); i++)
      if (mEmitters[i] == emitter)
      {
         // The last entry fills the gap, which also works when the emitter is itself the last.
         mEmitters[i] = mEmitters.last();
         mEmitters.popBack();
         return;
      }
}

void AmbientAudioManager::applyOutsideScale(AudioEmitter *emitter)
{
   // Computed from the emitter's own volume, not its present gain, so repeated calls do not
   // compound: volume 0.8 at scale 0.25 is 0.2 each time.
   if (emitter->isOutsideAmbient() && emitter->getHandle())
      alxSetSourceFloat(emitter->getHandle(), AL_GAIN_LINEAR, emitter->getVolume() * mOutsideScale);
}

void AmbientAudioManager::setPowerProfiles(AudioProfile *up, AudioProfile *down)
{
   mPowerUpProfile = up;
   mPowerDownProfile = down;
}

bool AmbientAudioManager::getOutsideScale(F32 *scale, InteriorInstance **interior)
{
   GameConnection *connection = GameConnection::getServerConnection();
   MatrixF camera;
   if (!connection || !connection->getControlCameraTransform(0.032f, &camera))
      return false;
   const Point3F position = camera.getColumn(3);
   RayHit hit;
   if (!gClientContainer.castRay(position, position.minus(Point3F(0, 0, 2000)), InteriorInstance::InteriorObjectType, &hit))
   {
      *scale = 1.0f;
      *interior = nullptr;
      return true;
   }
   // A hit that names no face cannot tell inside from outside, so the previous scale and building
   // are given again and nothing changes abruptly.
   if (hit.face == U32(-1))
   {
      *scale = mOutsideScale;
      *interior = mInterior;
      return true;
   }
   InteriorInstance *hitInterior = dynamic_cast<InteriorInstance *>(hit.object);
   if (!hitInterior)
   {
      Con::printError("AmbientAudioManager::getOutsideScale: invalid interior on collision");
      return false;
   }
   const Interior *level = hitInterior->getDetailLevel(0);
   // A building below the camera is not enough: over a surface flagged as outside, such as a roof
   // so marked, the camera still counts as outdoors.
   if (level && hit.face < level->surfaces.size() && (level->surfaces[hit.face].flags & Interior::SurfaceOutside))
   {
      *scale = 1.0f;
      *interior = nullptr;
      return true;
   }
   // The two shares add up to 1: an inside value of 0.7 leaves the outside at 0.3.
   F32 inside = 1.0f;
   hitInterior->getPointInsideScale(position, &inside);
   *scale = 1.0f - inside;
   *interior = hitInterior;
   return true;
}

void AmbientAudioManager::stopInteriorAudio()
{
   alxStopSource(mInteriorHandle);
   alxStopSource(mPowerHandle);
   mInterior = nullptr;
   mInteriorHandle = NullAudioHandle;
   mPowerHandle = NullAudioHandle;
}

void AmbientAudioManager::update()
{
   // mInterior becomes null by itself when the building is deleted, but its sound has a separate
   // handle that must still be stopped.
   if (!mInterior && mInteriorHandle)
      stopInteriorAudio();

   F32 newScale = mOutsideScale;
   InteriorInstance *found = nullptr;
   if (!getOutsideScale(&newScale, &found))
   {
      newScale = mOutsideScale;
      stopInteriorAudio();
   }
   else if (!found)
      stopInteriorAudio();
   else
   {
      // Stopping clears mInterior, so the next test takes up the new building within this same
      // update.
      if (found != mInterior)
         stopInteriorAudio();
      if (!mInterior)
      {
         mInterior = found;
         // Recorded on entry, so an alarm already sounding plays no power-down sound; only a later
         // change does.
         mAlarmState = found->getAlarmState();
         mInteriorHandle = !mAlarmState && found->getAudioProfile()
                              ? alxPlayProfile(found->getAudioProfile(), &found->getTransform())
                              : NullAudioHandle;
         // At the inside share from the start, not whole until the next update.
         if (mInteriorHandle)
            alxSetSourceFloat(mInteriorHandle, AL_GAIN_LINEAR, 1.0f - newScale);
      }
      else if (AudioProfile *profile = found->getAudioProfile())
      {
         const MatrixF &place = found->getTransform();
         if (found->getAlarmState() != mAlarmState)
         {
            if (!found->getAlarmState())
            {
               mAlarmState = false;
               if (mPowerUpProfile)
                  mPowerHandle = alxPlayProfile(mPowerUpProfile, &place);
            }
            else
            {
               alxStopSource(mInteriorHandle);
               mInteriorHandle = NullAudioHandle;
               mAlarmState = true;
               if (mPowerDownProfile)
                  mPowerHandle = alxPlayProfile(mPowerDownProfile, &place);
            }
         }
         // The ambience waits for the power-up sound: while mPowerHandle is set it stays off, and
         // it starts on an update after that handle is dropped below.
         if (!mInteriorHandle && !mPowerHandle && !mAlarmState)
            mInteriorHandle = alxPlayProfile(profile, &place);
         if (mInteriorHandle)
            alxSetSourceFloat(mInteriorHandle, AL_GAIN_LINEAR, 1.0f - newScale);
         if (mPowerHandle)
         {
            if (alxIsSourcePlaying(mPowerHandle))
               alxSetSourceFloat(mPowerHandle, AL_GAIN_LINEAR, 1.0f - newScale);
            else
               mPowerHandle = NullAudioHandle;
         }
      }
   }

   // The environment of the building, else of the water around the listener.
   AudioEnvironment *candidate = nullptr;
   // A building takes precedence even if it has no environment of its own; water is then not
   // looked at.
   if (mInterior)
      candidate = mInterior->getAudioEnvironment();
   else if (gClientSceneGraph)
   {
      const Point3F listener = alxGetListenerPosition();
      Vector<SceneObject *> waters;
      gClientSceneGraph->copyWaterObjects(waters);
      for (SceneObject *object : waters)
      {
         WaterBlock *water = dynamic_cast<WaterBlock *>(object);
         if (water && water->isPointUnderwater(listener))
         {
            candidate = water->getAudioEnvironment();
            break;
         }
      }
   }
   mEnvironment = candidate;
   // Compared with what the audio layer has now, not with the last choice here, so a change made
   // elsewhere is replaced too.
   if (candidate != alxGetEnvironment())
      alxSetEnvironment(candidate);

   if (newScale != mOutsideScale)
   {
      // Stored before the loop because applyOutsideScale reads it.
      mOutsideScale = newScale;
      for (AudioEmitter *emitter : mEmitters)
         applyOutsideScale(emitter);
   }
}

ConsoleFunction(setPowerAudioProfiles, void, 3, 3,
                "( AudioProfile powerUp, AudioProfile powerDown)Set the ambient audio manager's power up/down profiles.")
{
   // A name that finds no AudioProfile becomes null, and update then plays nothing for that change
   // of the alarm.
   AudioProfile *up = dynamic_cast<AudioProfile *>(Sim::findObject(argv[1]));
   AudioProfile *down = dynamic_cast<AudioProfile *>(Sim::findObject(argv[2]));
   gAmbientAudioManager.setPowerProfiles(up, down);
}
