// A vehicle's client effects: the dust it raises over terrain, the smoke of
// its damage, the spray and wake sound in water, and the life of the
// emitters that make them. Every effect emits along a segment for a whole
// number of milliseconds (truncated).
#include "game/vehicles/vehicle.h"

#include "audio/audio.h"
#include "console/console.h"
#include "console/simManager.h"
#include "dgl/materialPropertyMap.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "sim/container.h"
#include "terrain/terrData.h"

namespace
{
   /// A registered emitter of the datablock, or null (with the warning).
   ParticleEmitter *makeEmitter(ParticleEmitterData *data, const char *warning, const char *vehicleClass)
   {
      // A datablock without this emitter is an ordinary case, so it yields null without a warning;
      // the warning is kept for an emitter that fails to register.
      if (!data)
         return nullptr;
      ParticleEmitter *emitter = new ParticleEmitter;
      emitter->setDataBlock(data);
      if (emitter->registerObject())
         return emitter;
      Con::printWarning(warning, vehicleClass);
      // An emitter that failed to register is still owned here, so it is deleted and the caller
      // gets either a registered one or null.
      delete emitter;
      return nullptr;
   }

   // Takes the pointer by reference so the member itself is cleared, which makes a second release
   // harmless.
   void release(ParticleEmitter *&emitter)
   {
      if (emitter)
         emitter->deleteWhenEmpty();
      emitter = nullptr;
   }

   // Truncates, so 16.7 gives 16 and 0.9 gives 0. Negative and NaN inputs fail the test and give
   // 0, because converting them to an unsigned integer is not defined.
   U32 milliseconds(F32 ms)
   {
      return ms > 0 ? U32(ms) : 0;
   }
}

void Vehicle::createEmitters()
{
   if (!dataBlock)
      return;
   // The name goes to a %s in the warnings, which must not receive null.
   const char *name = dataBlock->getName() ? dataBlock->getName() : "";
   dustEmitter = makeEmitter(dataBlock->dustEmitter, "Could not register dust emitter for class: %s", name);
   for (S32 i = 0; i < VehicleData::VC_NUM_DAMAGE_EMITTERS; i++)
      damageEmitterList[i] =
         makeEmitter(dataBlock->damageEmitterList[i], "Could not register damage emitter for class: %s", name);
   for (S32 i = 0; i < VehicleData::VC_NUM_SPLASH_EMITTERS; i++)
      splashEmitterList[i] =
         makeEmitter(dataBlock->splashEmitterList[i], "Could not register splash emitter for class: %s", name);
}

void Vehicle::releaseEmitters()
{
   release(dustEmitter);
   for (ParticleEmitter *&emitter : damageEmitterList)
      release(emitter);
   for (ParticleEmitter *&emitter : splashEmitterList)
      release(emitter);
   if (waterWakeHandle != NullAudioHandle)
      alxStopSource(waterWakeHandle);
   waterWakeHandle = NullAudioHandle;
}

// Gives the emitter the colours of the terrain material in slot 0. On false the emitter keeps the
// colours it had.
bool Vehicle::takeTerrainColours(ParticleEmitter *emitter, SceneObject *terrain)
{
   TerrainBlock *block = dynamic_cast<TerrainBlock *>(terrain);
   MaterialPropertyMap *map = nullptr;
   if (!block || !Sim::findObject("MaterialPropertyMap", map))
      return false;
   const MaterialPropertyMap::MapEntry *entry = map->entryAt(block->getMaterialPropertySlot(0));
   if (!entry)
      return false;
   const ColorF clear(1, 1, 1, 0);
   // Two colours come from the map and the last two are fully transparent white, so the dust fades
   // out over its later keys.
   const ColorF colours[4] = {entry->color[0], entry->color[1], clear, clear};
   emitter->setColors(colours);
   return true;
}

void Vehicle::updateDustTrail(F32 dt)
{
   Container *container = getContainer();
   if (!dustEmitter || !container)
      return;
   const Point3F position = getPosition();
   // The ray goes straight down in world space, so a vehicle higher than triggerDustHeight above
   // the terrain raises no dust.
   const Point3F below = position.minus(Point3F(0, 0, dataBlock->triggerDustHeight));
   RayHit hit;
   if (!container->castRay(position, below, TerrainObjectType, &hit))
      return;
   // The result is ignored on purpose of the flow: without a property map the dust is still
   // emitted, in the emitter's present colours.
   takeTerrainColours(dustEmitter, static_cast<SceneObject *>(hit.object));
   const Point3F at = hit.point.plus(Point3F(0, 0, dataBlock->dustHeight));
   dustEmitter->emitAlongSegment(at, at, hit.normal, getVelocity(), milliseconds(dt * 1000));
}

void Vehicle::updateDamageSmoke(F32 dt)
{
   ShapeBaseData *data = getShapeDataBlock();
   const S32 areas = S32(dataBlock->numDmgEmitterAreas);
   if (!data || data->maxDamage <= 0 || areas <= 0)
      return;
   const F32 f = getDamageLevel() / data->maxDamage;
   if (!(f >= dataBlock->damageLevelTolerance[1] || f >= dataBlock->damageLevelTolerance[0]))
      return;
   // Bounded by the array size as well as by the datablock's number, so a larger number cannot
   // index past the offsets.
   for (S32 i = 0; i < areas && i < VehicleData::VC_NUM_DAMAGE_EMITTER_AREAS; i++)
   {
      Point3F at;
      getTransform().transformPointTo(dataBlock->damageEmitterOffset[i], at);
      // Water is tested at each area's own world position, so a half-sunk vehicle can bubble at
      // one area and smoke at another.
      ParticleEmitter *emitter =
         isPointInWater(at) ? damageEmitterList[VehicleData::VC_BUBBLE_EMITTER] : damageEmitterList[i];
      if (emitter)
         emitter->emitAlongSegment(at, at, Point3F(0, 0, 1), getVelocity(), milliseconds(dt * 1000));
   }
}

bool Vehicle::findWaterSurface(Point3F *surface)
{
   Container *container = getContainer();
   if (!container)
      return false;
   const Point3F position = getPosition();
   // The ray runs from one box height above the origin down to the origin. With a box from -1 to 1
   // and the origin at height 10, it spans 12 to 10 and finds a surface at 11; a surface at 9 is
   // missed.
   const Point3F top = position.plus(Point3F(0, 0, mObjBox.max.z - mObjBox.min.z));
   RayHit hit;
   if (!container->castRay(top, position, WaterObjectType, &hit))
      return false;
   *surface = hit.point;
   return true;
}

void Vehicle::updateWaterEffects(F32 dt)
{
   Point3F surface;
   if (!findWaterSurface(&surface))
   {
      if (waterWakeHandle != NullAudioHandle)
         alxStopSource(waterWakeHandle);
      waterWakeHandle = NullAudioHandle;
      return;
   }
   F32 speed = getVelocity().length();
   // Below the threshold the splash time becomes 0, but the wake sound below still plays while the
   // vehicle is in water.
   if (speed < dataBlock->splashVelEpsilon)
      speed = 0;
   // Emission time grows with speed: a splashFreqMod of 300 at speed 5 over 0.032 s gives 48 ms.
   const U32 ms = milliseconds(dataBlock->splashFreqMod * speed * dt);

   if (AudioProfile *wake = dataBlock->waterSound[VehicleData::Wake])
   {
      // Started once and then only moved; if starting fails, the handle stays null and the next
      // frame tries again.
      if (waterWakeHandle == NullAudioHandle)
         waterWakeHandle = alxPlayProfile(wake, &getTransform());
      if (waterWakeHandle != NullAudioHandle)
         alxSetSourceTransform(waterWakeHandle, getTransform());
   }
   for (ParticleEmitter *emitter : splashEmitterList)
      if (emitter)
         emitter->emitAlongSegment(surface, surface, Point3F(0, 0, 1), getVelocity(), ms);
}
