/*
 * Runs timed camera disturbances: gCameraFXList updates each effect, multiplies its transform into
 * one product and then deletes it if its time is up. A shake computes its offset afresh from the
 * elapsed time, so the clock is what carries over between frames. Its random phases come from
 * init, which the caller runs itself, as neither the constructor nor add does.
 */
#include "game/fx/cameraFX.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"

#include <cmath>

CameraFXList gCameraFXList;

namespace
{
   const F32 TwoPi = 6.2831853f;
   const F32 DegreesToRadians = 0.017453292f;
}

void CameraFX::update(F32 dt)
{
   mElapsed += dt;
}

CameraShake::CameraShake()
   : mFrequency(0, 0, 0), mStartAmplitude(0, 0, 0), mCurrentAmplitude(0, 0, 0), mTimeOffsets(0, 0, 0),
     mFalloff(10.0f)
{
}

void CameraShake::init()
{
   mTimeOffsets.x = 0.0f;
   mTimeOffsets.y = sharedRandom.nextFloat();
   mTimeOffsets.z = sharedRandom.nextFloat();
}

void CameraShake::update(F32 dt)
{
   mElapsed += dt;
   // A shake of no length is at its end at once.
   F32 t = mDuration > 0.0f ? mElapsed / mDuration : 1.0f;
   if (t > 1.0f)
      t = 1.0f;
   const F32 falloff = mFalloff > 0.0f ? mFalloff : 0.0f;
   // With falloff 10 the amplitude is down to 1/36 of its start at half time (root 6) and to 1/121
   // at the end.
   const F32 root = falloff * t + 1.0f;
   mCurrentAmplitude = mStartAmplitude.times(1.0f / (root * root));

   const F32 *frequency = &mFrequency.x;
   const F32 *offsets = &mTimeOffsets.x;
   const F32 *amplitude = &mCurrentAmplitude.x;
   Point3F offset;
   F32 *out = &offset.x;
   for (U32 axis = 0; axis < 3; axis++)
      out[axis] = std::sin((offsets[axis] + mElapsed) * TwoPi * frequency[axis]) * amplitude[axis];

   mathEulerToMatrix(offset.times(10.0f * DegreesToRadians), mTransform);
   mTransform.setPosition(offset);
}

void CameraFXList::add(CameraFX *effect)
{
   if (effect)
      mEffects.pushBack(effect);
}

void CameraFXList::update(F32 dt)
{
   mTransform.identity();
   for (U32 i = 0; i < mEffects.size();)
   {
      CameraFX *effect = mEffects[i];
      effect->update(dt);
      mTransform.postMultiply(effect->getTransform());
      // After an erase the index stays put, because the next effect then sits at it.
      if (effect->isExpired())
      {
         delete effect;
         mEffects.erase(i);
      }
      else
         i++;
   }
}

void CameraFXList::clear()
{
   for (CameraFX *effect : mEffects)
      delete effect;
   mEffects.clear();
}
