/*
 * Chooses, draws and ages the dynamic shadows of an object. For a frame, render works out the
 * point the shadow hangs from, chooseCasts turns the light list into casts with direction and
 * strength, and drawObject refills a mask when its Shadow asks for it. Entries in mShadows own
 * their Shadow and keep the smoothed direction between frames. Sets with entries are linked in one
 * global list, through which cleanupAll frees idle shadows and forgetLight drops those of a dying
 * light record. The static clock, list and counters are shared without locks.
 */
#include "lightingSystem/qnObjectShadows.h"

#include "game/shadow.h"
#include "game/shapeBase.h"
#include "game/vehicles/wheeledVehicle.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "lightingSystem/qnLightingModel.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>

namespace
{
   U32 (*shadowClock)() = Platform::getRealMilliseconds;

   /// Every set that holds shadows; never destroyed, since light records
   /// that outlive it at exit still ask it to forget them.
   Vector<qnObjectShadows *> &registeredSets()
   {
      // Built at the first call, so it is ready even for a caller that runs during static
      // initialisation.
      static Vector<qnObjectShadows *> *sets = new Vector<qnObjectShadows *>;
      return *sets;
   }
   U32 lastCleanup = 0;
   U32 maskRenders = 0;

   /// Milliseconds from a stored time to now; a stored time ahead of now
   /// (the clock went back) is taken as 0.
   U32 elapsedSince(U32 &stored, U32 now)
   {
      // Written back through the reference, so the repair lasts: stored 5000 at now 100 becomes 0
      // and yields 100, where plain subtraction would wrap to 4294962396 and make everything look
      // idle.
      if (stored > now)
         stored = 0;
      return now - stored;
   }

   Point3F unit(const Point3F &v)
   {
      const F32 length = v.length();
      // A zero vector comes back unchanged; callers test for it with isNearlyZero.
      return length > 0.0f ? v.times(1.0f / length) : v;
   }

   /// Directional kinds: a sixth of the score; static kinds: a quarter.
   S32 weightedScore(const qnLightRecord &light)
   {
      // Directional is tested first, so a light that is also static gets a sixth. The cast
      // truncates: a score of 600 becomes 100, and 5 becomes 0.
      if (light.isDirectional())
         return S32(F32(light.score) / 6.0f);
      if (light.isStatic())
         return S32(F32(light.score) * 0.25f);
      return light.score;
   }

   bool skippedForStaticOccluders(const qnLightRecord &light)
   {
      return light.type == qnLightRecord::Directional || light.isStatic();
   }

   F32 modelIntensity(qnLightRecord *light, const Point3F &point)
   {
      qnLightingModel *model = qnLightingModel::find(light->lightingModelName);
      // The model is looked up by name and may serve several lights, so this one is attached just
      // for the query and detached before returning.
      model->setLight(light);
      const F32 intensity = model->getScoreAttenuation(light, point);
      model->resetLight();
      return intensity;
   }

   ShapeShadowCaster *makeShadowSet()
   {
      return new qnObjectShadows;
   }
   // The comma expression makes the call run during static initialisation; the bool exists to give
   // it a place.
   const bool sMakerInstalled = (ShapeShadowCaster::setMaker(makeShadowSet), true);
   // A destroyed light record takes its shadows along.
   const bool sForgetsLights = (qnLightRecord::addDestroyListener(qnObjectShadows::forgetLight), true);
}

void qnObjectShadows::setClock(U32 (*clock)())
{
   // Null restores the platform clock.
   shadowClock = clock ? clock : Platform::getRealMilliseconds;
}

U32 qnObjectShadows::now()
{
   return shadowClock();
}

qnObjectShadows::~qnObjectShadows()
{
   // Also takes the set off the global list, which would otherwise keep a pointer to a destroyed
   // object.
   clear();
}

//----------------------------------------------------------------------------
// The global list and the sweeps

void qnObjectShadows::join()
{
   // Keeps a set from being listed twice; leave removes a single entry, so a second would dangle.
   if (mRegistered)
      return;
   registeredSets().pushBack(this);
   mRegistered = true;
}

void qnObjectShadows::leave()
{
   if (!mRegistered)
      return;
   Vector<qnObjectShadows *> &sets = registeredSets();
   for (U32 i = 0; i < sets.size(); i++)
   {
      if (sets[i] == this)
      {
         // The last entry moves into the place.
         sets[i] = sets.last();
         sets.popBack();
         break;
      }
   }
   mRegistered = false;
}

void qnObjectShadows::markUsed(U32 now)
{
   join();
   mLastUsed = now;
}

void qnObjectShadows::clear()
{
   // The map owns the shadows through raw pointers, so they are deleted before the entries go. The
   // smoothed directions are lost too, and a later shadow starts from straight down again.
   for (auto &pair : mShadows)
   {
      delete pair.second.shadow;
      pair.second.shadow = nullptr;
   }
   mShadows.clear();
   leave();
}

void qnObjectShadows::cleanup(U32 now)
{
   // This test is strict while the one for single shadows is not. After exactly 6000 ms the
   // shadows are freed but their entries keep their directions; from 6001 ms the whole set is
   // emptied and leaves the list.
   if (elapsedSince(mLastUsed, now) > IdleLifetimeMs)
   {
      clear();
      return;
   }
   for (auto &pair : mShadows)
   {
      ShadowEntry &entry = pair.second;
      if (entry.shadow && elapsedSince(entry.lastUsed, now) >= IdleLifetimeMs)
      {
         delete entry.shadow;
         entry.shadow = nullptr;
      }
   }
}

void qnObjectShadows::cleanupAll()
{
   cleanupAll(now());
}

void qnObjectShadows::cleanupAll(U32 now)
{
   if (elapsedSince(lastCleanup, now) < CleanupIntervalMs)
      return;
   // Stored before the sweep and shared by all sets, so one call sweeps the whole list and calls
   // within the next 2000 ms return at once.
   lastCleanup = now;
   // A set that empties leaves the list: walk a copy.
   Vector<qnObjectShadows *> sets = registeredSets();
   for (qnObjectShadows *set : sets)
      set->cleanup(now);
}

// Entries are keyed by address, so one left behind could be taken for a new record allocated at
// the same place. An emptied set stays listed until a sweep finds it idle, which keeps the list
// unchanged during this loop.
void qnObjectShadows::forgetLight(const qnLightRecord *light)
{
   for (qnObjectShadows *set : registeredSets())
   {
      auto found = set->mShadows.find(light);
      if (found == set->mShadows.end())
         continue;
      delete found->second.shadow;
      set->mShadows.erase(found);
   }
}

U32 qnObjectShadows::getMaskRenderCount()
{
   return maskRenders;
}

U32 qnObjectShadows::getRegisteredCount()
{
   return registeredSets().size();
}

U32 qnObjectShadows::getShadowCount() const
{
   U32 count = 0;
   for (const auto &pair : mShadows)
      count += pair.second.shadow ? 1 : 0;
   return count;
}

qnObjectShadows::ShadowEntry *qnObjectShadows::findEntry(const qnLightRecord *light)
{
   auto found = mShadows.find(light);
   return found == mShadows.end() ? nullptr : &found->second;
}

qnObjectShadows::ShadowEntry &qnObjectShadows::entryFor(qnLightRecord *light)
{
   join();
   // Creates the entry on first use, or finds one whose shadow was swept and gives it a new Shadow
   // while keeping its direction. Map entries do not move when others are added, so the pointers
   // stored in Cast stay valid while further lights are handled.
   ShadowEntry &entry = mShadows[light];
   if (!entry.shadow)
      entry.shadow = new Shadow;
   return entry;
}

//----------------------------------------------------------------------------
// Directions and strengths

F32 qnObjectShadows::colourStrength(F32 strength, const qnLightRecord &light)
{
   // With strength 3 and a largest channel of 0.2 the result is 3 x 0.2 x 1.5 = 0.9; for an
   // attached colour 3 x 0.5 x 1.5 = 2.25 is held to 1.
   if (light.attachedColour)
      strength *= 0.5f;
   else
      strength *= std::max(light.colour.red, std::max(light.colour.green, light.colour.blue));
   strength *= 1.5f;
   return strength < 0.0f ? 0.0f : (strength > 1.0f ? 1.0f : strength);
}

Point3F qnObjectShadows::lightDirection(const qnLightRecord &light, const Subject &subject)
{
   // Inside any zone but 0 a directional light shines straight down, whatever its own direction.
   if (light.isDirectional())
      return subject.firstZone != 0 ? Point3F(0, 0, -1) : light.direction;
   // Points from the light to the object; an object at the light's own position falls back to
   // straight down.
   const Point3F away = unit(subject.position.minus(light.position));
   return away.isNearlyZero() ? Point3F(0, 0, -1) : away;
}

Point3F qnObjectShadows::blendedTarget(const Vector<qnLightRecord *> &bestLights, const Subject &subject)
{
   const qnLightRecord *first = nullptr, *second = nullptr;
   S32 firstScore = 0, secondScore = 0;
   // One pass keeps the two highest weighted scores. The comparisons are strict, so the earlier
   // light wins a tie.
   for (const qnLightRecord *light : bestLights)
   {
      const S32 score = weightedScore(*light);
      if (!first || score > firstScore)
      {
         second = first;
         secondScore = firstScore;
         first = light;
         firstScore = score;
      }
      else if (!second || score > secondScore)
      {
         second = light;
         secondScore = score;
      }
   }
   if (!first)
      return Point3F(0, 0, -1);
   const Point3F d1 = lightDirection(*first, subject);
   // Two lights that both score nothing would divide by zero: the first.
   if (!second || firstScore + secondScore <= 0)
      return d1;
   // Weighted scores of 300 and 100 give 0.75 and 0.25. The sum is not unit length;
   // smoothDirection normalises after its step.
   const F32 w1 = F32(firstScore) / F32(firstScore + secondScore);
   const Point3F d2 = lightDirection(*second, subject);
   return d1.times(w1).plus(d2.times(1.0f - w1));
}

void qnObjectShadows::smoothDirection(ShadowEntry &entry, const Point3F &target, U32 now)
{
   // The step does not grow with the time passed: after a long pause the direction still moves a
   // single fifth. A new entry starts straight down, so its shadow swings into place over several
   // updates.
   if (elapsedSince(entry.lastDirectionUpdate, now) <= DirectionIntervalMs)
      return;
   entry.lastDirectionUpdate = now;
   // From (0, 0, -1) toward (1, 0, 0) this gives (0.2, 0, -0.8), which is then brought to unit
   // length.
   const Point3F moved = entry.direction.plus(target.minus(entry.direction).times(0.2f));
   entry.direction = moved.isNearlyZero() ? unit(target) : unit(moved);
}

void qnObjectShadows::chooseCasts(const Vector<qnLightRecord *> &bestLights, const Subject &subject,
                                  bool multipleShadows, qnLightRecord *sun, U32 now, Vector<Cast> &out)
{
   out.clear();
   // The first directional light goes last.
   Vector<qnLightRecord *> lights = bestLights;
   // Going last lets the directional light see how many shadows were accepted before it, which
   // sets its strength below. The swap changes the order of the others as well: sun, A, B becomes
   // B, A, sun. It works on a copy, so blendedTarget still reads the caller's order.
   for (U32 i = 0; i < lights.size(); i++)
   {
      if (!lights[i]->isDirectional())
         continue;
      if (i + 1 != lights.size())
         std::swap(lights[i], lights.last());
      break;
   }
   const bool staticOccluder = (subject.typeMask & LightManager::StaticOccluderMask) != 0;
   const Point3F sunTarget = subject.firstZone != 0 || !sun ? Point3F(0, 0, -1) : sun->direction;
   U32 drawn = 0;
   for (qnLightRecord *light : lights)
   {
      const bool directional = light->isDirectional();
      // With multiple shadows off only directional lights produce casts, yet the other lights
      // still pull the direction through blendedTarget.
      if (!light->castsShadows || !(multipleShadows || directional))
         continue;
      if (staticOccluder && skippedForStaticOccluders(*light))
         continue;
      // The entry is made before the strength is known, so a light rejected further down still
      // leaves one behind.
      ShadowEntry &entry = entryFor(light);
      Point3F direction;
      F32 strength = StartStrength;
      if (!multipleShadows)
      {
         smoothDirection(entry, blendedTarget(bestLights, subject), now);
         direction = entry.direction;
      }
      else if (directional)
      {
         smoothDirection(entry, sunTarget, now);
         direction = entry.direction;
         // The more shadows already accepted, the fainter this one: after two it starts from 3 / 3
         // = 1 instead of 3.
         if (drawn > 0)
            strength = StartStrength / F32(drawn + 1);
      }
      else
      {
         // Local lights are not smoothed; their shadow follows the current positions directly.
         // With light and object at one point there is no direction, so the light is passed over.
         const Point3F away = subject.position.minus(light->position);
         if (away.isNearlyZero())
            continue;
         direction = unit(away);
         strength = modelIntensity(light, subject.position);
      }
      strength = colourStrength(strength, *light);
      // Too faint to be worth drawing: 3 x 0.02 x 1.5 = 0.09 is dropped. It is not counted in
      // drawn, so it does not weaken a later directional shadow.
      if (strength <= 0.1f)
         continue;
      drawn++;
      out.pushBack(Cast{light, &entry, direction, strength});
   }
}

//----------------------------------------------------------------------------
// Drawing

void qnObjectShadows::drawObject(Shadow &shadow, ShapeBase *object, TSShapeInstance *instance, F32 distance,
                                 const Point3F &reference)
{
   const Point3F &scale = object->getScale();
   const Point3F unitScale(1, 1, 1);
   maskRenders++;
   // Cleared once for the whole object; the body, images, rider and tires then add to the same
   // mask. They share one reference point, which keeps them in place relative to each other.
   shadow.clearMask();
   shadow.selectDetail(instance, distance, std::max(scale.x, std::max(scale.y, scale.z)));
   shadow.renderToMask(instance, object->getRenderTransform(), reference, scale);
   for (U32 slot = 0; slot < ShapeBase::MaxMountedImages; slot++)
   {
      const ShapeBase::MountedImage *image = object->getImageSlot(slot);
      if (!image || !image->shapeInstance)
         continue;
      MatrixF transform;
      object->getRenderImageTransform(slot, &transform);
      shadow.renderToMask(image->shapeInstance, transform, reference, unitScale);
   }
   // Only the first mounted object is drawn into the mask.
   ShapeBase *rider = object->getMountedObjectCount() > 0 ? object->getMountedObject(0) : nullptr;
   if (rider && rider->getShapeInstance())
      shadow.renderToMask(rider->getShapeInstance(), rider->getRenderTransform(), reference, rider->getScale());
   if (WheeledVehicle *vehicle = dynamic_cast<WheeledVehicle *>(object))
   {
      for (S32 i = 0; i < vehicle->getWheelCount(); i++)
      {
         TSShapeInstance *tire = vehicle->getWheel(i).shapeInstance;
         if (!tire)
            continue;
         MatrixF transform = vehicle->getRenderTransform();
         MatrixF wheel;
         vehicle->getWheelTransform(i, &wheel);
         // The wheel's transform is relative to the vehicle, so it is applied on top of the
         // vehicle's own.
         transform.postMultiply(wheel);
         shadow.renderToMask(tire, transform, reference, unitScale);
      }
   }
   // Must come last, since parts drawn after the upload would be absent from the texture.
   shadow.uploadMask();
}

void qnObjectShadows::render(ShapeBase *object, TSShapeInstance *instance, F32 distance, F32 fogAmount,
                             F32 farLevel, F32 minLevel, S32 nodeIndex, bool canMove, bool canAnimate)
{
   const F32 level = Shadow::getGlobalDetailLevel();
   // Returning before markUsed lets a set whose shadows are switched off grow idle and be swept.
   if (!LightManager::useDynamicShadows() || minLevel > level || !object || !instance)
      return;
   const TSShape *shape = instance->getShape();
   if (!shape || shape->details.empty() || !gClientSceneGraph)
      return;
   // The stored time serves as now for the rest of the frame, so smoothing and the entries' last
   // use agree.
   markUsed(now());

   // The point the shadow hangs from: the shape's centre (halved for a far
   // shadow), following the shadow node across the ground.
   Point3F reference = shape->center;
   if (farLevel > level)
      reference = reference.times(0.5f);
   // The index must fit both arrays, as the offset is the node's current position less its rest
   // position; a negative index means no node.
   if (nodeIndex >= 0 && U32(nodeIndex) < instance->nodeTransforms.size() &&
       U32(nodeIndex) < shape->defaultTranslations.size())
   {
      const Point3F current = instance->nodeTransforms[nodeIndex].getPosition();
      const Point3F &rest = shape->defaultTranslations[nodeIndex];
      // Height is left out, so a node that bobs up and down does not move the point vertically.
      reference.x += current.x - rest.x;
      reference.y += current.y - rest.y;
   }
   const Point3F &scale = object->getScale();
   // Scaling happens in object space and must precede the transform to the world, or the object's
   // position would be scaled too.
   reference.set(reference.x * scale.x, reference.y * scale.y, reference.z * scale.z);
   object->getRenderTransform().transformPoint(reference);
   const F32 shadowLength = 10.0f * shape->radius;

   LightManager &manager = gClientSceneGraph->getLightManager();
   const ZoneRef *zones = object->getZoneRefs();
   // An object without zone references counts as lying in zone 0, so it gets the sun's real
   // direction.
   const Subject subject = {object->getRenderTransform().getPosition(), object->getTypeMask(),
                            zones ? zones->zone : 0};
   const bool multiple = LightManager::multipleDynamicShadows();
   Vector<Cast> casts;
   chooseCasts(manager.getBestLights(), subject, multiple, manager.getSpecialLight(0), mLastUsed, casts);

   const bool wheeled = dynamic_cast<WheeledVehicle *>(object) != nullptr;
   for (const Cast &cast : casts)
   {
      Shadow &shadow = *cast.entry->shadow;
      shadow.useBlob = farLevel > level;
      shadow.noMove = !canMove;
      shadow.noAnimate = !canAnimate;
      shadow.setShadowStrength(cast.strength);
      if (wheeled)
         reference = reference.minus(cast.direction);
      shadow.setRadius(instance, scale);
      // A shadow that cannot be prepared is skipped without marking its entry used. With multiple
      // shadows off the loop then tries the next cast, because the break below is reached only
      // after a draw.
      if (!shadow.prepare(reference, cast.direction, shadowLength, scale, distance, fogAmount, instance))
         continue;
      // Otherwise the mask from an earlier frame is used again, which saves redrawing the object.
      if (shadow.needsRender())
         drawObject(shadow, object, instance, distance, reference);
      shadow.render();
      // Only shadows really drawn are refreshed; the others age until cleanup frees them.
      cast.entry->lastUsed = mLastUsed;
      if (!multiple)
         break;
   }
}
