// The client side of Precipitation: the drop list, the fall of each drop
// through the box around the camera, where it meets the world, and the
// splash list.
#include "game/fx/precipitation.h"

#include "collision/collision.h"
#include "console/console.h"
#include "game/fx/precipitationData.h"
#include "math/mathRandom.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "terrain/sky.h"

#include <cmath>

namespace
{
   const F32 TwoPi = 6.2831855f;

   bool isPositive(F32 value)
   {
      return std::isfinite(value) && value > 0.0f;
   }
}

//----------------------------------------------------------------------------
// The list

S32 Precipitation::targetDropCount() const
{
   // keepDropInBox uses both sizes as fmod divisors, where a zero would turn positions into NaN.
   if (!isPositive(boxWidth) || !isPositive(boxHeight))
      return 0;
   const char *text = Con::getVariableString("$pref::precipitationDensity");
   // An unset preference counts as full density: 1000 drops at percentage 0.5 give 500.
   const F32 density = text[0] ? strToFloat(text) : 1.0f;
   const F32 target = F32(numDrops) * mPercentage * density;
   // Written as a negated comparison so that a NaN product also ends here and is never converted
   // to an integer.
   if (!(target >= 1.0f))
      return 0;
   // The comparison is made in floats, before a huge value could overflow S32. MaxDrops + 1 tells
   // resizeDropList that the limit was passed, so it can warn and then clamp.
   return target > F32(MaxDrops) ? MaxDrops + 1 : S32(target);
}

void Precipitation::resizeDropList()
{
   S32 target = targetDropCount();
   if (target > MaxDrops)
   {
      Con::printWarning("Precipitation: more than %d drops asked for; %d are made", MaxDrops, MaxDrops);
      target = MaxDrops;
   }
   PrecipDrop *last = nullptr;
   S32 count = 0;
   // Finds the last drop to keep. It stays null when the target is 0 or the list is empty, which
   // the code below reads as "cut from the head".
   for (PrecipDrop *drop = mDropHead; drop && count < target; drop = drop->next)
   {
      last = drop;
      count++;
   }
   // Longer than the target: everything after the target-th drop goes.
   PrecipDrop *cut = last ? last->next : mDropHead;
   if (last)
      last->next = nullptr;
   else
      mDropHead = nullptr;
   while (cut)
   {
      PrecipDrop *following = cut->next;
      // The splash list is threaded through the drops themselves, so a drop has to leave it before
      // it is deleted, or its neighbours would point at freed memory.
      destroySplash(cut);
      delete cut;
      cut = following;
   }
   for (; count < target; count++)
   {
      // A new drop learns where it stops at once: a drop that had not would
      // take the ground at z = 0 until its first wrap, even without collision.
      PrecipDrop *drop = new PrecipDrop;
      // The position is centred on the world origin, not the camera; the next tick's keepDropInBox
      // wraps the drop into the camera's box.
      spawnDropWithHeight(drop);
      findDropCutoff(drop);
      if (last)
         last->next = drop;
      else
         mDropHead = drop;
      last = drop;
   }
}

void Precipitation::freeDrops()
{
   // Splash nodes are the drops deleted below, so dropping the head is enough and no splash needs
   // unlinking.
   mSplashHead = nullptr;
   while (mDropHead)
   {
      PrecipDrop *following = mDropHead->next;
      delete mDropHead;
      mDropHead = following;
   }
}

U32 Precipitation::getDropCount() const
{
   U32 count = 0;
   for (const PrecipDrop *drop = mDropHead; drop; drop = drop->next)
      count++;
   return count;
}

U32 Precipitation::getSplashCount() const
{
   U32 count = 0;
   for (const PrecipDrop *drop = mSplashHead; drop; drop = drop->splashNext)
      count++;
   return count;
}

void Precipitation::spawnDrop(PrecipDrop *drop)
{
   PROFILE_SCOPE(PrecipSpawnDrop);
   drop->fallSpeed = minSpeed + sharedRandom.nextFloat() * (maxSpeed - minSpeed);
   drop->position.x = sharedRandom.nextFloat() * boxWidth - boxWidth / 2.0f;
   drop->position.y = sharedRandom.nextFloat() * boxWidth - boxWidth / 2.0f;
   drop->active = true;
   // A random value from 0 to 1 truncates to 0 to 15, one of the sixteen atlas frames.
   drop->frame = U32(sharedRandom.nextFloat() * 15.5f);
   drop->swayAngle = sharedRandom.nextFloat() * TwoPi;
   drop->mass = minMass + sharedRandom.nextFloat() * (maxMass - minMass);
   // A light drop would be blown without bound (or not be a number).
   if (!(drop->mass >= MinMass))
      drop->mass = MinMass;
}

// spawnDrop leaves z alone, because a drop that fell out of the box gets its height from
// keepDropInBox instead; only new drops get a random one.
void Precipitation::spawnDropWithHeight(PrecipDrop *drop)
{
   spawnDrop(drop);
   drop->position.z = sharedRandom.nextFloat() * boxHeight - boxHeight / 2.0f;
}

//----------------------------------------------------------------------------
// The fall

Point3F Precipitation::getPrecipWind()
{
   Sky *sky = gClientSceneGraph ? gClientSceneGraph->getCurrentSky() : nullptr;
   if (!sky || !sky->getWindEffectPrecipitation())
      return Point3F(0, 0, 0);
   return sky->getWindVelocity().times(-1.0f);
}

Box3F Precipitation::cameraBox(const Point3F &position, const VectorF &direction) const
{
   const Point3F half(boxWidth / 2.0f, boxWidth / 2.0f, boxHeight / 2.0f);
   // Shifts the box a quarter of its size towards the view. With boxWidth 200 and a view along +x
   // it reaches 150 ahead of the camera and 50 behind.
   const Point3F ahead(boxWidth * direction.x * 0.25f, boxWidth * direction.y * 0.25f,
                       boxHeight * direction.z * 0.25f);
   return Box3F(position.minus(half).plus(ahead), position.plus(half).plus(ahead));
}

// Leaving sideways or through the top only moves the drop to the opposite side, while leaving
// through the bottom gives it new random properties as well. Each case ends with a new
// findDropCutoff, since the old ground point belongs to another place.
bool Precipitation::keepDropInBox(PrecipDrop *drop, const Box3F &box)
{
   const F32 w = boxWidth, h = boxHeight;
   Point3F &p = drop->position;
   bool wrapped = false;
   if (box.min.x > p.x)
   {
      // Keeps the overshoot, so drops don't bunch up at the edge: with the box from 0 to 100, x =
      // -30 becomes 70, and in the branch below x = 130 becomes 30.
      p.x = w - std::fmod(box.min.x - p.x, w) + box.min.x;
      wrapped = true;
   }
   else if (p.x > box.max.x)
   {
      p.x = box.max.x - (w - std::fmod(p.x - box.min.x, w));
      wrapped = true;
   }
   if (box.min.y > p.y)
   {
      p.y = w - std::fmod(box.min.y - p.y, w) + box.min.y;
      wrapped = true;
   }
   else if (p.y > box.max.y)
   {
      p.y = box.max.y - (w - std::fmod(p.y - box.min.y, w));
      wrapped = true;
   }
   if (box.min.z > p.z)
   {
      const F32 below = box.min.z - p.z;
      spawnDrop(drop);
      p.x += box.min.x;
      p.y += box.min.y;
      // spawnDrop did not touch z, so the distance fallen below the floor carries over to the top:
      // 3 below a box of height 100 lands at 97.
      p.z = h - std::fmod(below, h) + box.min.z;
      findDropCutoff(drop);
      return true;
   }
   if (p.z > box.max.z)
   {
      p.z = box.max.z - (h - std::fmod(p.z - box.min.z, h));
      findDropCutoff(drop);
      return true;
   }
   if (wrapped)
      findDropCutoff(drop);
   return wrapped;
}

void Precipitation::findDropCutoff(PrecipDrop *drop)
{
   PROFILE_SCOPE(PrecipFindDropCutoff);
   if (!doCollision)
   {
      drop->groundPoint = Point3F(0, 0, NoGround);
      drop->active = true;
      return;
   }
   // The same motion that tickDrops applies each tick, so the ray follows the drop's real path.
   // The mass must already be set, as it divides the wind.
   VectorF direction(mWind.x / drop->mass, mWind.y / drop->mass, mWind.z / drop->mass - drop->fallSpeed);
   direction.normalizeIfNonZero();
   // Starting 500 units back up the path lets the ray meet a roof above the drop, not just the
   // ground below it.
   const Point3F start = drop->position.minus(direction.times(500.0f));
   const Point3F end = drop->position.plus(direction.times(100.0f));
   RayHit hit;
   Container *container = getContainer();
   if (container && container->castRay(start, end, CollisionTypes, &hit))
      drop->groundPoint = hit.point;
   else
      drop->groundPoint = Point3F(0, 0, NoGround);
   // A hit above the drop means it is under cover: it stays hidden and cannot splash until a wrap
   // computes a new cutoff.
   drop->active = drop->groundPoint.z < drop->position.z;
}

void Precipitation::createSplash(PrecipDrop *drop)
{
   PROFILE_SCOPE(PrecipCreateSplash);
   // Inserts the drop only if it is not yet in the list. A lone head has no links either, hence
   // the separate head test. A drop whose splash still plays keeps its place and merely restarts
   // below.
   if (drop != mSplashHead && !drop->splashNext && !drop->splashPrev)
   {
      drop->splashNext = mSplashHead;
      if (mSplashHead)
         mSplashHead->splashPrev = drop;
      mSplashHead = drop;
   }
   drop->splashPoint = drop->groundPoint;
   drop->splashStart = Platform::getVirtualMilliseconds();
   drop->splashFrame = 0;
}

// Does nothing for a drop outside the list, which has no links and is not the head; resizeDropList
// relies on this.
void Precipitation::destroySplash(PrecipDrop *drop)
{
   PROFILE_SCOPE(PrecipDestroySplash);
   if (drop == mSplashHead)
      mSplashHead = drop->splashNext;
   if (drop->splashPrev)
      drop->splashPrev->splashNext = drop->splashNext;
   if (drop->splashNext)
      drop->splashNext->splashPrev = drop->splashPrev;
   drop->splashNext = drop->splashPrev = nullptr;
}

void Precipitation::tickDrops(const Point3F &position, const VectorF &direction, F32 fovDot, U32 now,
                              bool makeSplashes)
{
   const Box3F box = cameraBox(position, direction);
   // Must be set before the loop, because findDropCutoff reads it through keepDropInBox.
   mWind = getPrecipWind();
   for (PrecipDrop *drop = mDropHead; drop; drop = drop->next)
   {
      if (useTurbulence)
         drop->swayAngle += turbulenceSpeed;
      const Point3F blown = mWind.dividedBy(drop->mass);
      drop->position.addInPlace(blown);
      drop->position.z -= drop->fallSpeed;
      // Wrapping comes before the landing test, so a moved drop is compared with the ground at its
      // new place.
      keepDropInBox(drop, box);
      if (drop->active && drop->position.z < drop->groundPoint.z)
      {
         // Takes back this tick's step and hides the drop. It goes on falling unseen in later
         // ticks until a wrap makes it active again.
         drop->active = false;
         drop->position.subtractInPlace(blown);
         drop->position.z += drop->fallSpeed;
         if (makeSplashes)
            createSplash(drop);
      }
      drop->shown = drop->active && mathDot(drop->position.minus(position), direction) > fovDot;
   }
   const U32 duration = mPrecipData ? mPrecipData->splashDuration() : 250;
   for (PrecipDrop *splash = mSplashHead; splash;)
   {
      // Read first, since destroySplash clears the links.
      PrecipDrop *following = splash->splashNext;
      // The share of the splash's life that has passed: 150 of 250 ms is 0.6, which gives frame 2.
      // Below 1 the frame stays within 0 to 3.
      const F32 t = F32(now - splash->splashStart) / F32(duration);
      if (t >= 1.0f)
         destroySplash(splash);
      else
         splash->splashFrame = U32(t * 4.0f);
      splash = following;
   }
}

void Precipitation::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   PROFILE_SCOPE(PrecipInterpolate);
   // The share of a tick to draw ahead of the stored position: delta 1 draws at the position
   // itself, delta 0.25 three quarters of a tick further along the fall.
   const F32 f = 1.0f - delta;
   const Point3F wind = getPrecipWind();
   for (PrecipDrop *drop = mDropHead; drop; drop = drop->next)
   {
      // Hidden drops keep an outdated drawPos, so drawing must skip them as well.
      if (!drop->shown)
         continue;
      if (useTurbulence)
      {
         const F32 a = drop->swayAngle + f * turbulenceSpeed;
         // Sway moves the drop on a circle of radius maxTurbulence / mass. It goes into drawPos
         // only, so it never builds up in the position used for wrapping and landing.
         drop->drawPos.x = drop->position.x + (std::sin(a) * maxTurbulence + f * wind.x) / drop->mass;
         drop->drawPos.y = drop->position.y + (std::cos(a) * maxTurbulence + f * wind.y) / drop->mass;
         drop->drawPos.z = drop->position.z + (f * wind.z) / drop->mass;
      }
      else
         drop->drawPos = drop->position.plus(wind.times(f).dividedBy(drop->mass));
      drop->drawPos.z -= f * drop->fallSpeed;
   }
}
