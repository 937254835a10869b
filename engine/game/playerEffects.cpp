// What a walking and swimming player sounds and looks like on a client:
// footstep sounds by the ground's material, dust puffs and footprints, the
// landing sound after a hard landing, a splash where it drops into water,
// foam at the surface, bubbles after entering, and the underwater loops.
// The server only raises the flag that asks for the landing sound.
#include "game/player.h"

#include "audio/audio.h"
#include "collision/collision.h"
#include "console/console.h"
#include "console/simManager.h"
#include "dgl/materialPropertyMap.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/splash.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "sim/decalManager.h"
#include "terrain/terrData.h"
#include "terrain/waterBlock.h"

#include <cmath>

namespace
{
   /// What footsteps and landings stand on.
   constexpr U32 GroundMask = Player::TerrainObjectType | Player::InteriorObjectType | Player::VehicleObjectType;

   // The ground kinds that the sound number of a material entry is compared with. Any other number
   // falls through to the hard sound, for footsteps and landings alike.
   enum SoundType
   {
      SoftSound = 0,
      HardSound = 1,
      MetalSound = 2,
      SnowSound = 3,
   };

   const MaterialPropertyMap::MapEntry *mapEntry(S32 index)
   {
      // Null stands for a negative index as well as for a map that is not registered, so callers
      // need a default of their own: playFootstep takes hard for terrain and soft for interiors.
      MaterialPropertyMap *map = nullptr;
      if (index < 0 || !Sim::findObject("MaterialPropertyMap", map))
         return nullptr;
      return map->entryAt(index);
   }

   U32 milliseconds(F32 ms)
   {
      // Zero, negative and NaN input gives 0, because converting a negative float to an unsigned
      // integer is undefined. Fractions are cut off: 46.875 becomes 46.
      return ms > 0 ? U32(ms) : 0;
   }

   /// The water block of a water liquid that a ray hit, or null.
   WaterBlock *waterOf(const RayHit &hit)
   {
      WaterBlock *water = dynamic_cast<WaterBlock *>(static_cast<SceneObject *>(hit.object));
      return water && WaterBlock::isWaterLiquid(water->getLiquidType()) ? water : nullptr;
   }

   void stopLoop(AudioHandle &handle)
   {
      // Clearing the handle makes a second call harmless and tells keepLoop to start a new source.
      if (handle != NullAudioHandle)
         alxStopSource(handle);
      handle = NullAudioHandle;
   }

   /// Starts the loop when it does not play and puts it at transform.
   void keepLoop(AudioHandle &handle, const AudioProfile *profile, const MatrixF &transform)
   {
      if (!profile)
         return;
      // A source that has ended on its own is started again, so this can be called on every
      // update. The handle must persist between calls, or each call would start another loop.
      if (handle == NullAudioHandle || !alxIsSourcePlaying(handle))
         handle = alxPlayProfile(profile, &transform);
      else
         alxSetSourceTransform(handle, transform);
   }
}

//-----------------------------------------------------------------------------
// Footsteps and landings

const AudioProfile *Player::playFootstep(U32 foot)
{
   PlayerData *data = getPlayerData();
   Container *container = getContainer();
   if (!data || !container)
      return nullptr;
   // Foot 1 is the left one, at negative x in the player's space; any other value means the right.
   // With a decalOffset of 0.25, foot 1 stands at x -0.25.
   Point3F footPoint(foot == 1 ? -data->decalOffset : data->decalOffset, 0, 0);
   getRenderTransform().transformPoint(footPoint);
   RayHit hit;
   // The ray starts 0.01 above the foot, so that a foot exactly on the surface still meets it, and
   // ends 2 below. With no ground in that reach there is no sound, puff or footprint.
   if (!container->castRay(footPoint.plus(Point3F(0, 0, 0.01f)), footPoint.minus(Point3F(0, 0, 2)), GroundMask,
                           &hit))
      return nullptr;

   S32 type = SoftSound;
   SceneObject *ground = static_cast<SceneObject *>(hit.object);
   if (TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(ground))
   {
      const MaterialPropertyMap::MapEntry *entry = mapEntry(terrain->getMaterialPropertyIndex(hit.point));
      if (entry)
      {
         type = entry->sound;
         // The puff takes its colours from the entry, so terrain without one raises no dust. It
         // also needs a close hit and a player wholly out of water.
         if (hit.t <= 0.5f && mWaterCoverage == 0)
            makeFootPuff(footPoint, entry->color);
      }
      else
         type = HardSound;
      if (data->decalData && gDecalManager)
         gDecalManager->placeDecal(hit.point, getTransform().getColumn(1), hit.normal, getScale(), data->decalData);
   }
   else if (ground->getTypeMask() & VehicleObjectType)
      type = MetalSound;
   else if (ground->getTypeMask() & InteriorObjectType)
   {
      const MaterialPropertyMap::MapEntry *entry = mapEntry(S32(hit.material));
      type = entry ? entry->sound : SoftSound;
   }

   // Stays -1 when nothing is to be heard, which is the case for the right foot of a fully
   // submerged player.
   S32 sound = -1;
   if (mWaterCoverage != 0)
   {
      // In water the depth picks the sound and the ground type is ignored. With a
      // footstepSplashHeight of 0.3, a coverage of 0.2 is a shallow splash, 0.6 is wading and 1 is
      // under water.
      if (mWaterCoverage < data->footstepSplashHeight)
         sound = PlayerData::FootShallowSplash;
      else if (mWaterCoverage < 1)
         sound = PlayerData::FootWading;
      else if (foot == 1)
      {
         // Under water only the left foot is heard.
         alxPlayProfile(data->sound[PlayerData::FootBubbles], &getTransform());
         sound = PlayerData::FootUnderWater;
      }
   }
   else
      sound = type == SoftSound    ? PlayerData::FootSoft
              : type == MetalSound ? PlayerData::FootMetal
              : type == SnowSound  ? PlayerData::FootSnow
                                   : PlayerData::FootHard;
   if (sound < 0)
      return nullptr;
   alxPlayProfile(data->sound[sound], &getTransform());
   return data->sound[sound];
}

void Player::makeFootPuff(const Point3F &footPoint, const ColorF colours[2])
{
   PlayerData *data = getPlayerData();
   if (!data->footPuffEmitter)
      return;
   ParticleEmitter *emitter = new ParticleEmitter;
   emitter->setDataBlock(data->footPuffEmitter);
   const ColorF clear(1, 1, 1, 0);
   // The last two colours have zero alpha, so the dust fades out instead of vanishing at full
   // strength.
   const ColorF puff[4] = {colours[0], colours[1], clear, clear};
   emitter->setColors(puff);
   if (!emitter->registerObject())
   {
      Con::printWarning("Could not register emitter for particle of class: %s",
                        data->getName() ? data->getName() : "");
      // An emitter that failed to register still belongs to this method and must be freed here.
      // After a successful registration deleteWhenEmpty takes over its end, and nothing here keeps
      // the pointer.
      delete emitter;
      return;
   }
   emitter->emitBurst(footPoint, Point3F(0, 0, 1), data->footPuffRadius, Point3F(0, 0, 0), data->footPuffNumParts);
   emitter->deleteWhenEmpty();
}

// Finds the ground with the same short ray as playFootstep, but from the right foot alone, and
// returns the profile it played. It returns null in any depth of water or with no ground in reach.
const AudioProfile *Player::playLandingSound()
{
   PlayerData *data = getPlayerData();
   Container *container = getContainer();
   if (!data || !container || mWaterCoverage != 0)
      return nullptr;
   Point3F footPoint(data->decalOffset, 0, 0);
   getTransform().transformPoint(footPoint);
   RayHit hit;
   if (!container->castRay(footPoint.plus(Point3F(0, 0, 0.01f)), footPoint.minus(Point3F(0, 0, 2)), GroundMask,
                           &hit))
      return nullptr;
   // Interiors keep this default, since neither branch below applies to them; their material is
   // not looked up.
   S32 sound = PlayerData::ImpactHard;
   SceneObject *ground = static_cast<SceneObject *>(hit.object);
   if (TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(ground))
   {
      const MaterialPropertyMap::MapEntry *entry = mapEntry(terrain->getMaterialPropertySlot(0));
      const S32 type = entry ? entry->sound : HardSound;
      sound = type == SoftSound    ? PlayerData::ImpactSoft
              : type == MetalSound ? PlayerData::ImpactMetal
              : type == SnowSound  ? PlayerData::ImpactSnow
                                   : PlayerData::ImpactHard;
   }
   else if (ground->getTypeMask() & VehicleObjectType)
      sound = PlayerData::ImpactMetal;
   alxPlayProfile(data->sound[sound], &getTransform());
   return data->sound[sound];
}

//-----------------------------------------------------------------------------
// Water

bool Player::isInWaterLiquid(const Point3F &point) const
{
   SceneGraph *graph = getSceneGraph();
   if (!graph)
      return false;
   // Works on a copy of the scene's water list and tests each block in turn, so the cost grows
   // with the number of water objects. Liquids that are not water never count.
   Vector<SceneObject *> waters;
   graph->copyWaterObjects(waters);
   for (SceneObject *object : waters)
   {
      WaterBlock *water = dynamic_cast<WaterBlock *>(object);
      if (water && WaterBlock::isWaterLiquid(water->getLiquidType()) && water->isUnderwater(point))
         return true;
   }
   return false;
}

// Detects the one step in which the player passes from outside water to inside it, and returns
// true for that step even when the datablock has no splash object. It compares the position with
// mLastPos, which must still hold the previous one.
bool Player::updateWaterSplash()
{
   PlayerData *data = getPlayerData();
   Container *container = getContainer();
   const F32 speed = mVelocity.length();
   if (!data || !container || speed < data->splashVelocity || mMountObject)
      return false;
   const Point3F position = getPosition();
   const Point3F moved = position.minus(mLastPos);
   // Without real movement there is no path that could have crossed the surface, and the ray below
   // would have no length.
   if (std::fabs(moved.x) < 0.0001f && std::fabs(moved.y) < 0.0001f && std::fabs(moved.z) < 0.0001f)
      return false;
   if (!isInWaterLiquid(position) || isInWaterLiquid(mLastPos))
      return false;
   // Falling steeply enough (the field's degrees over 360, compared as a
   // cosine).
   if (-mVelocity.z / speed < data->splashAngle / 360.0f)
      return false;
   RayHit hit;
   // The ray along the step finds where the surface was crossed; the splash is placed there and
   // not at the player's position.
   if (!container->castRay(mLastPos, position, WaterObjectType, &hit))
      return false;
   // Restarts the bubble period: updateFoam emits bubbles until this timer reaches bubbleEmitTime.
   mBubbleEmitterTime = 0;

   // Tested from the highest threshold down. With medium at 10 and hard at 20, a speed of 15 gives
   // the medium sound.
   const S32 sound = speed >= data->hardSplashSoundVelocity     ? PlayerData::ImpactWaterHard
                     : speed >= data->mediumSplashSoundVelocity ? PlayerData::ImpactWaterMedium
                                                                : PlayerData::ImpactWaterEasy;
   alxPlayProfile(data->sound[sound], &getTransform());
   if (data->splash)
   {
      Splash *splash = new Splash;
      splash->setDataBlock(data->splash);
      MatrixF at;
      at.setPosition(hit.point);
      splash->setTransform(at);
      splash->place(hit.point, Point3F(0, 0, 1), 1.0f);
      if (!splash->registerObject())
         delete splash;
   }
   return true;
}

void Player::updateFoam(F32 dt)
{
   // Advances on every call, in or out of water, so bubbles end bubbleEmitTime seconds after the
   // last splash.
   mBubbleEmitterTime += dt;
   PlayerData *data = getPlayerData();
   if (!data)
      return;
   if (mBubbleEmitterTime < data->bubbleEmitTime && mSplashEmitter[2])
      mSplashEmitter[2]->emitAlongSegment(mLastPos, getRenderedPosition(), Point3F(0, 0, 1), mVelocity,
                                          milliseconds(dt * 1000));

   Container *container = getContainer();
   const Point3F position = getPosition();
   // The ray runs from the top of the box down to the feet, so it meets the surface while the
   // player is partly submerged. A player wholly above or below the surface makes no foam.
   const Point3F above = position.plus(Point3F(0, 0, mObjBox.max.z - mObjBox.min.z));
   RayHit hit;
   if (container && container->castRay(above, position, WaterObjectType, &hit) && waterOf(hit))
   {
      F32 speed = mVelocity.length();
      if (speed < data->splashVelEpsilon)
         speed = 0;
      // Foam grows with speed, as the emitters are given a scaled time. With splashFreqMod 300,
      // speed 5 and dt 0.03125 the product 46.875 becomes 46 ms; a speed under splashVelEpsilon
      // gives 0.
      const U32 ms = milliseconds(data->splashFreqMod * speed * dt);
      for (S32 i = 0; i < 2; i++)
         if (mSplashEmitter[i])
            mSplashEmitter[i]->emitAlongSegment(mLastWaterPos, hit.point, Point3F(0, 0, 1), mVelocity, ms);
      // The next foam segment starts here, which joins the trail between updates. Off the surface
      // the point follows mLastPos instead, so a later entry does not draw foam from an old place.
      mLastWaterPos = hit.point;
   }
   else
      mLastWaterPos = mLastPos;
}

void Player::updateUnderwaterSounds()
{
   PlayerData *data = getPlayerData();
   // Both loops end as soon as the player is not fully covered or no longer enabled. Any other way
   // out of this state must stop them too, since they are not stopped by themselves.
   if (!data || mWaterCoverage < 1 || mDamageState != Enabled)
   {
      stopLoop(mMovingBubblesSound);
      stopLoop(mWaterBreathSound);
      return;
   }
   // The bubbles need a speed above 1, while the breath below goes on for a player at rest.
   if (mVelocity.length() > 1)
      keepLoop(mMovingBubblesSound, data->sound[PlayerData::MovingBubbles], getTransform());
   else
      stopLoop(mMovingBubblesSound);
   keepLoop(mWaterBreathSound, data->sound[PlayerData::WaterBreath], getTransform());
}

void Player::updateClientEffects(F32 dt)
{
   // The flag is cleared before playing, so one landing is heard once. The splash check comes
   // before the foam because it resets the bubble timer that updateFoam then reads.
   if (mImpactSound)
   {
      mImpactSound = false;
      playLandingSound();
   }
   updateWaterSplash();
   updateFoam(dt);
   updateUnderwaterSounds();
}

ParticleEmitter *Player::getSplashEmitter(U32 index) const
{
   return index < U32(PlayerData::NumSplashEmitters) ? static_cast<ParticleEmitter *>(mSplashEmitter[index]) : nullptr;
}
