// Camera effects: short disturbances of the client's view. CameraShake is
// the one kind; explosions start one for a nearby viewer and a player that
// lands hard starts one too.
//
// All active effects live in the one global list, gCameraFXList. The
// controlled object advances it once a frame and multiplies its combined
// transform into the camera transform.
//
// Invariants a caller must know:
// - The list owns its effects: one that leaves the list is destroyed, and
//   an effect handed to add must come from new.
// - An effect whose elapsed time reached its duration leaves the list in
//   the update that got it there; its transform of that frame still counts.
#pragma once
#include "core/tVector.h"
#include "math/mathMatrix.h"

class CameraFX
{
public:
   CameraFX() : mElapsed(0.0f), mDuration(1.0f) {}
   virtual ~CameraFX() = default;

   /// Advances the effect by dt seconds and sets its transform.
   virtual void update(F32 dt);

   bool isExpired() const { return mDuration <= mElapsed; }
   F32 getElapsed() const { return mElapsed; }
   F32 getDuration() const { return mDuration; }
   void setDuration(F32 seconds) { mDuration = seconds; }
   const MatrixF &getTransform() const { return mTransform; }

protected:
   F32 mElapsed;
   F32 mDuration;
   /// This effect's change to the camera.
   MatrixF mTransform;
};

/// Shakes the camera along and about each axis by a damped sine wave.
class CameraShake : public CameraFX
{
public:
   CameraShake();

   /// Draws the time offsets (0, r, r) from the shared generator, so that
   /// the axes do not shake in step.
   void init();
   void update(F32 dt) override;

   void setFrequency(const Point3F &hertz) { mFrequency = hertz; }
   void setAmplitude(const Point3F &amplitude) { mStartAmplitude = amplitude; }
   /// Damping over the duration; a negative falloff counts as 0.
   void setFalloff(F32 falloff) { mFalloff = falloff; }
   const Point3F &getFrequency() const { return mFrequency; }
   const Point3F &getStartAmplitude() const { return mStartAmplitude; }
   const Point3F &getCurrentAmplitude() const { return mCurrentAmplitude; }
   const Point3F &getTimeOffsets() const { return mTimeOffsets; }
   F32 getFalloff() const { return mFalloff; }

private:
   Point3F mFrequency;
   Point3F mStartAmplitude;
   Point3F mCurrentAmplitude;
   Point3F mTimeOffsets;
   F32 mFalloff;
};

class CameraFXList
{
public:
   CameraFXList() = default;
   ~CameraFXList() { clear(); }
   CameraFXList(const CameraFXList &) = delete;
   CameraFXList &operator=(const CameraFXList &) = delete;

   /// Appends the effect (owned from now on); null is ignored.
   void add(CameraFX *effect);
   /// Advances every effect in order, rebuilds the combined transform and
   /// drops the effects that ended.
   void update(F32 dt);
   /// Destroys every effect.
   void clear();

   const MatrixF &getTransform() const { return mTransform; }
   U32 getCount() const { return mEffects.size(); }
   CameraFX *getEffect(U32 index) const { return index < mEffects.size() ? mEffects[index] : nullptr; }

private:
   Vector<CameraFX *> mEffects;
   MatrixF mTransform;
};

extern CameraFXList gCameraFXList;
