/*
 * Steps a rigid body through its contacts and shows the result, working on state the caller owns.
 * The caller gathers a working set once a tick, then in each step runs the query, whose contact
 * list the impact pass, the resting-contact pass and the rest test read in turn. Sounds or script
 * reports follow from the velocity change over the step. A VehicleDelta carries the drawn motion:
 * setUpWarp plans a walk to a received state, advanceWarp takes it tick by tick and interpolate
 * draws between ticks.
 */
#include "game/vehicles/rigidSimulation.h"

#include "audio/audio.h"
#include "console/console.h"
#include "game/item.h"
#include "game/shapeBase.h"
#include "game/trigger.h"
#include "sim/container.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdio>

namespace
{
   enum
   {
      TriggerObjectType = 0x20,
      CorpseObjectType = 0x100000,
   };

   void transformOf(const Point3F &position, const QuaternionF &orientation, MatrixF &out)
   {
      orientation.toMatrix(out);
      out.setPosition(position);
   }

   struct OverlapVisit
   {
      ShapeBase *body;
   };

   // Corpses are told by their mask bit but items by their dynamic type; a shape that is neither
   // is ignored.
   void visitOverlap(SceneObject *object, void *key)
   {
      ShapeBase *body = static_cast<OverlapVisit *>(key)->body;
      const U32 type = object->getTypeMask();
      if (type & TriggerObjectType)
      {
         if (Trigger *trigger = dynamic_cast<Trigger *>(object))
            trigger->tryEnterObject(body);
         return;
      }
      ShapeBase *shape = dynamic_cast<ShapeBase *>(object);
      if (!shape)
         return;
      if (type & CorpseObjectType)
         body->queueCollision(shape, body->getVelocity().minus(shape->getVelocity()));
      else if (Item *item = dynamic_cast<Item *>(shape))
      {
         // An item the driver dropped is exempt from its own vehicle.
         if (item->getCollisionObject() != body)
            body->queueCollision(item, body->getVelocity().minus(item->getVelocity()));
      }
   }
}

namespace RigidSimulation
{
   void updateWorkingCollisionSet(ShapeBase &self, ShapeBaseConvex &convex, const RigidBody &rigid, U32 mask)
   {
      Box3F box = convex.getBoxInTransform(self.getTransform(), self.getScale());
      // The box grows on each side by the path of one tick, with 50 units per second to spare,
      // plus a tenth and 0.1. At rest that is 50 * 0.032 * 1.1 + 0.1 = 1.86, at speed 50 it is
      // 3.62. A body that outran the margin would meet surfaces the set does not hold.
      const F32 len = ((rigid.linearVelocity.length() + 50.0f) * TickSeconds) * 1.1f + 0.1f;
      box.min.subtractInPlace(Point3F(len, len, len));
      box.max.addInPlace(Point3F(len, len, len));
      self.suspendCollision();
      convex.rebuildWorkingList(box, mask);
      self.resumeCollision();
   }

   bool updateCollision(ShapeBase &self, RigidBody &rigid, ShapeBaseConvex &convex, MatrixF &queryTransform,
                        CollisionContactList &list, const Tuning &tuning, F32 dt)
   {
      rigid.getTransform(queryTransform);
      list.count = 0;
      const F32 tolerance = tuning.collisionTol;
      CollisionState *state = convex.nearestCollisionState(queryTransform, self.getScale(), tolerance);
      if (state && state->dist <= tolerance)
         convex.collectContacts(queryTransform, self.getScale(), &list, tolerance);
      // Impacts go first: they change the velocities by which the contact pass tells a resting
      // contact from a closing one.
      const bool collided = resolveImpacts(self, rigid, list, tuning);
      resolveContacts(rigid, list, tuning, dt);
      return collided;
   }

   bool resolveImpacts(ShapeBase &self, RigidBody &rigid, const CollisionContactList &list, const Tuning &tuning)
   {
      const F32 collisionTol = tuning.collisionTol;
      const F32 contactTol = tuning.contactTol;
      bool collided = false;
      // Bounded: opposing contacts (a body wedged with restitution 1) could
      // otherwise re-activate each other for ever.
      for (S32 pass = 0; pass < MaxImpactPasses; pass++)
      {
         bool resolved = false;
         for (U32 i = 0; i < list.count; i++)
         {
            const CollisionContact &contact = list.contacts[i];
            if (!(contact.distance < collisionTol))
               continue;
            Point3F r, v;
            rigid.getOriginVector(contact.point, r);
            rigid.getVelocity(r, v);
            // With contactTol 0.1, a normal speed of -0.5 is resolved here and -0.05 is left to
            // resolveContacts. The velocity is read afresh for each contact, since the one before
            // may have changed it.
            if (mathDot(v, contact.normal) < -contactTol)
            {
               rigid.resolveCollision(contact.point, contact.normal);
               resolved = true;
               if (self.isServerObject())
                  if (SceneObject *object = static_cast<SceneObject *>(contact.object))
                     if (object->getTypeMask() & ShapeBase::ShapeBaseObjectType)
                        if (ShapeBase *shape = dynamic_cast<ShapeBase *>(object))
                           self.queueCollision(shape, v.minus(shape->getVelocity()));
            }
         }
         if (!resolved)
            break;
         collided = true;
      }
      return collided;
   }

   void resolveContacts(RigidBody &rigid, const CollisionContactList &list, const Tuning &tuning, F32 dt)
   {
      const F32 collisionTol = tuning.collisionTol;
      const F32 contactTol = tuning.contactTol;
      // The sums are applied after the loop, so no contact sees the push of another.
      Point3F impulseSum, momentSum;
      bool any = false;
      for (U32 i = 0; i < list.count; i++)
      {
         const CollisionContact &contact = list.contacts[i];
         if (!(contact.distance < collisionTol))
            continue;
         Point3F r, v;
         rigid.getOriginVector(contact.point, r);
         rigid.getVelocity(r, v);
         const F32 vn = mathDot(v, contact.normal);
         if (!(std::fabs(vn) < contactTol))
            continue;
         const F32 zero = 2.0f * std::fabs(rigid.getZeroImpulse(r, contact.normal));
         // A spring on depth and a damper on normal speed. With collisionTol 0.1, distance 0.05,
         // contactTol 0.1 and vn -0.05 the factor is 0.05 + 0.5 = 0.55; a separating vn of 0.05
         // gives 0.05 - 0.5 = -0.45, and a force that is not positive gets no friction.
         const F32 force = zero * ((collisionTol - contact.distance) - vn / contactTol);
         Point3F impulse = contact.normal.times(force);
         const Point3F sliding = v.minus(contact.normal.times(vn));
         const F32 g = sliding.length();
         if (force > 0 && g != 0)
         {
            const Point3F against = sliding.times(-1.0f / g);
            const F32 stop = g * rigid.getZeroImpulse(r, against);
            const F32 rub = force * rigid.friction;
            // Friction acts against the sliding direction and is capped by stop, which shrinks
            // with the sliding speed g, so a slow slide is not pushed with the full friction
            // force.
            impulse.addInPlace(against.times(rub < stop ? rub : stop));
         }
         impulseSum.addInPlace(impulse);
         momentSum.addInPlace(mathCross(r, impulse));
         any = true;
      }
      if (!any)
         return;
      rigid.linearMomentum.addInPlace(impulseSum.times(dt));
      rigid.angularMomentum.addInPlace(momentSum.times(dt));
      rigid.updateVelocity();
   }

   void testRest(RigidBody &rigid, const CollisionContactList &list, S32 &restCount, F32 dt)
   {
      if (list.count == 0)
      {
         restCount = 0;
         return;
      }
      const F32 energy = rigid.getKineticEnergy();
      // The yardstick is half the energy gained by falling for dt at 20 units per second squared.
      // For a step of 0.032 the speed is 0.64 and k * 0.5 is 0.1024 * mass, so a body that does
      // not spin is slow below about 0.45 units per second.
      const F32 fall = 20.0f * dt;
      const F32 k = 0.5f * rigid.mass * fall * fall;
      // The short circuit counts slow steps only; a faster step with contacts leaves the count
      // where it is.
      if (k * 0.5f > energy && ++restCount > RestSteps)
         rigid.setAtRest();
   }

   void playStepSounds(ShapeBase &self, const RigidBody &rigid, const Tuning &tuning, bool &inLiquid, bool collided,
                       const Point3F &before)
   {
      const MatrixF &transform = self.getTransform();
      if (collided)
      {
         const F32 change = rigid.linearVelocity.minus(before).length();
         AudioProfile *sound = nullptr;
         if (change >= tuning.hardImpactSpeed)
            sound = tuning.hardImpactSound;
         else if (change >= tuning.softImpactSpeed)
            sound = tuning.softImpactSound;
         if (sound)
            alxPlayProfile(sound, &transform);
      }

      // Exit, soft, medium, hard, wake: as VehicleData::WaterSound.
      AudioProfile *const *sounds = tuning.waterSound;
      const F32 speed = rigid.linearVelocity.length();
      const F32 coverage = self.getWaterCoverage();
      // The flag makes each crossing sound at most once. It is set even when the speed was too low
      // for a sound, so speeding up under water plays no late splash.
      if (!inLiquid && coverage >= 0.8f)
      {
         AudioProfile *sound = nullptr;
         if (speed >= tuning.hardSplashSoundVelocity)
            sound = sounds[3];
         else if (speed >= tuning.mediumSplashSoundVelocity)
            sound = sounds[2];
         else if (speed >= tuning.softSplashSoundVelocity)
            sound = sounds[1];
         if (sound)
            alxPlayProfile(sound, &transform);
         inLiquid = true;
      }
      else if (inLiquid && coverage < 0.8f)
      {
         if (speed >= tuning.exitSplashSoundVelocity && sounds[0])
            alxPlayProfile(sounds[0], &transform);
         inLiquid = false;
      }
   }

   void reportStep(ShapeBase &self, SimObject *dataBlock, ShapeBaseConvex &convex, const RigidBody &rigid,
                   const Tuning &tuning, bool &inLiquid, bool collided, const Point3F &before)
   {
      // The overlap query queues collisions too, so it runs ahead of notifyCollision.
      notifyOverlappingObjects(self, convex);
      self.notifyCollision();

      const Point3F change = rigid.linearVelocity.minus(before);
      if (collided && change.length() > tuning.minImpactSpeed)
         self.onImpact(change);

      char type[16];
      snprintf(type, sizeof(type), "%d", S32(self.getLiquidType()));
      const F32 coverage = self.getWaterCoverage();
      if (!inLiquid && coverage != 0)
      {
         char text[32];
         snprintf(text, sizeof(text), "%g", coverage);
         Con::callMethod(dataBlock, 4, "onEnterLiquid", self.getIdText(), text, type);
         inLiquid = true;
      }
      else if (inLiquid && coverage == 0)
      {
         Con::callMethod(dataBlock, 3, "onLeaveLiquid", self.getIdText(), type);
         inLiquid = false;
      }
   }

   void notifyOverlappingObjects(ShapeBase &self, ShapeBaseConvex &convex)
   {
      Container *container = self.getContainer();
      if (!container)
         return;
      // The box stands at the object's own transform, which Vehicle::processTick moves only after
      // its last step.
      const Box3F box = convex.getBoxInTransform(self.getTransform(), self.getScale());
      OverlapVisit visit = {&self};
      container->forEachObjectInBox(box, TriggerObjectType | GameBase::ItemObjectType | CorpseObjectType, visitOverlap, &visit);
   }

   bool advanceWarp(VehicleDelta &delta, const Point3F &position)
   {
      if (delta.warpCount >= delta.warpTicks)
         return false;
      delta.warpCount++;
      // The caller must move the object to delta.pos, or the next tick would start from the same
      // position and the walk would stand still.
      delta.pos = position.plus(delta.warpOffset);
      delta.rot[0] = delta.rot[1];
      // The turn is taken by fraction between fixed ends, so no error builds up: 4 ticks give
      // 0.25, 0.5, 0.75 and 1.
      delta.rot[1].slerp(delta.warpRot[0], delta.warpRot[1], F32(delta.warpCount) / F32(delta.warpTicks));
      delta.posVec = delta.warpOffset.times(-1.0f);
      return true;
   }

   void setUpWarp(VehicleDelta &delta, const RigidBody &rigid, const Point3F &position, const QuaternionF &orientation,
                  F32 previousSpeed)
   {
      // Where the body is drawn right now, by the same sum as interpolate; the walk starts here so
      // that the picture does not jump.
      const Point3F current = delta.pos.plus(delta.posVec.times(delta.dt));
      delta.warpOffset = position.minus(current);
      const F32 perTick = (rigid.linearVelocity.length() + previousSpeed) * 0.5f * TickSeconds;
      F32 ticks;
      if (perTick == 0)
         ticks = delta.dt + 3;
      else
      {
         // The distance in ticks at the mean of the old and new speeds, capped at 3 whole ticks
         // beyond the rest of this one. With both speeds 10, perTick is 0.32; an offset of 0.8
         // gives d = 2.5, and with delta.dt 0.25 ticks is ceil(2.25) + 0.25 = 3.25.
         const F32 d = delta.warpOffset.length() / perTick;
         if (d > 3)
            ticks = delta.dt + 3;
         else if (d <= delta.dt)
            ticks = delta.dt;
         else
            ticks = std::ceil(d - delta.dt) + delta.dt;
      }

      if (delta.dt != 0)
      {
         // The rest of the present tick takes its share of the walk: 0.25 of 3.25 is about 0.077.
         // delta.pos moves to where this tick will end, and posVec is scaled so that pos + posVec
         // * dt is still the drawn point.
         const F32 k = delta.dt / ticks;
         delta.pos = current.plus(delta.warpOffset.times(k));
         delta.posVec = current.minus(delta.pos).dividedBy(delta.dt);
         QuaternionF drawn;
         drawn.slerp(delta.rot[1], delta.rot[0], delta.dt);
         delta.rot[1].slerp(drawn, orientation, k);
         delta.rot[0].extrapolateEnd(delta.rot[1], drawn, delta.dt);
      }

      delta.warpCount = 0;
      // Floor drops the fraction spent above: 3.25 leaves 3 whole ticks. A short walk, with ticks
      // equal to a delta.dt below 1, leaves none, as delta.pos is already at the target.
      delta.warpTicks = S32(std::floor(ticks));
      if (delta.warpTicks > 0)
      {
         delta.warpOffset = position.minus(delta.pos).dividedBy(F32(delta.warpTicks));
         delta.warpRot[0] = delta.rot[1];
         delta.warpRot[1] = orientation;
      }
   }

   void interpolate(const VehicleDelta &delta, F32 dt, MatrixF &out)
   {
      if (dt != 0)
      {
         QuaternionF rotation;
         rotation.slerp(delta.rot[1], delta.rot[0], dt);
         transformOf(delta.pos.plus(delta.posVec.times(dt)), rotation, out);
      }
      else
         transformOf(delta.pos, delta.rot[1], out);
   }

   void getChaseCameraTransform(ShapeBase &self, F32 *pos, bool cameraRoll, const Point3F &lagOffset, MatrixF *transform)
   {
      if (self.isServerObject() && self.getShapeInstance())
         self.getShapeInstance()->updateNodeTransforms(true);
      const F32 fraction = pos ? *pos : 0.0f;
      MatrixF eye;
      self.getRenderEyeTransform(&eye);
      if (fraction == 0)
      {
         *transform = eye;
         return;
      }
      F32 minDist, maxDist;
      Point3F offset;
      MatrixF rotation;
      self.getCameraParameters(&minDist, &maxDist, &offset, &rotation);

      MatrixF view = eye;
      if (!cameraRoll)
      {
         // Level: the eye's heading with the world's up.
         const Point3F forward = eye.getColumn(1);
         // A forward of (0, 1, 0) gives side (1, 0, 0) and up (0, 0, 1): roll is gone while pitch
         // stays.
         Point3F side = mathCross(forward, Point3F(0, 0, 1));
         side.normalizeIfNonZero();
         Point3F up = mathCross(side, forward);
         up.normalizeIfNonZero();
         view.identity();
         view.setColumn(0, side);
         view.setColumn(1, forward);
         view.setColumn(2, up);
      }
      view.postMultiply(rotation);

      Point3F back;
      // The pull covers the range between the two distances: 2 and 10 at fraction 0.5 give 4 units
      // back along the eye.
      eye.transformVectorTo(Point3F(0, -(maxDist - minDist) * fraction, 0), back);
      Point3F start = eye.getPosition();
      ShapeBaseData *data = self.getShapeDataBlock();
      TSShapeInstance *instance = self.getShapeInstance();
      if (instance && data && data->cameraNode >= 0 && U32(data->cameraNode) < instance->nodeTransforms.size())
         self.getRenderTransform().transformPointTo(instance->nodeTransforms[U32(data->cameraNode)].getPosition(), start);

      const Point3F reach = offset.plus(lagOffset);
      ShapeBase *mount = self.getObjectMount();
      self.suspendCollision();
      if (mount)
         mount->suspendCollision();
      Point3F place = start.plus(back).plus(reach);
      RayHit hit;
      Container *container = self.getContainer();
      const U32 blocking = ~U32(ShapeBase::GameBaseObjectType | ShapeBase::WaterObjectType);
      if (container && container->castRay(start, place, blocking, &hit))
      {
         const F32 length = back.length();
         // Backs off from the surface by up to 0.1 of the pull, most when it is met head on: t 0.6
         // then gives h 0.5. Offset and lag are kept in full, and an h of zero or less puts the
         // camera at the eye.
         const F32 h = hit.t - 0.1f * (length > 0 ? -mathDot(back, hit.normal) / length : 0.0f);
         place = h > 0 ? start.plus(reach).plus(back.times(h)) : eye.getPosition();
      }
      if (mount)
         mount->resumeCollision();
      self.resumeCollision();
      *transform = view;
      transform->setPosition(place);
   }
}
