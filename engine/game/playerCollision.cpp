// Player position and collision: the swept box with step-up, crease slide
// and impacts, the contact test under the feet, and what other objects and
// rays meet of the player.
#include "game/player.h"

#include "collision/clippedPolyList.h"
#include "collision/collision.h"
#include "collision/convexPolyhedron.h"
#include "collision/earlyOutPolyList.h"
#include "collision/extrudedPolyList.h"
#include "game/fx/cameraFX.h"
#include "game/gameConnection.h"
#include "game/physicalZone.h"
#include "game/trigger.h"
#include "math/mathRoutineTable.h"
#include "platform/profiler.h"

#include <cmath>

namespace
{
   /// The poly lists every player's queries share (main thread only).
   struct CollisionLists
   {
      // Move and step need separate lists because step runs in the middle of updatePos. Zones have
      // their own list and contacts so that they can slow a move without blocking it.
      ClippedPolyList contact;
      EarlyOutPolyList earlyOut;
      ClippedPolyList step;
      ConvexPolyhedron polyhedron;
      ExtrudedPolyList moving;
      ExtrudedPolyList zones;
      CollisionContactList movingContacts;
      CollisionContactList zoneContacts;
   };

   CollisionLists &lists()
   {
      // The lists keep their contents between calls, so a user must clear or set them up before
      // filling them, and must not nest two uses of the same list.
      static CollisionLists shared;
      return shared;
   }

   Box3F moved(const Box3F &box, const Point3F &offset)
   {
      return Box3F(box.min.plus(offset), box.max.plus(offset));
   }

   SceneObject *ownerOf(const Convex *convex)
   {
      return static_cast<SceneObject *>(convex->object);
   }

   template <class Visit> void forEachWorking(Convex &convex, Visit visit)
   {
      // The list is a ring with its head inside the convex, so it ends on returning to the head.
      // The visitor must not unlink the current entry, whose next pointer is read afterwards.
      for (ConvexWorkingLink *link = convex.workingList.workNext; link != &convex.workingList; link = link->workNext)
         visit(link->convex);
   }
}

void Player::updateWorkingCollisionSet()
{
   Box3F box = mConvex.getBoxInTransform(getTransform(), getScale());
   // The margin covers the travel of one tick with room to spare: for 0.32 units per tick it is
   // (0.32 + 0.32) * 1.1 + 0.1 = 0.804.
   const F32 margin = ((mVelocity.times(TickSec).length() + 0.32f) * 1.1f) + 0.1f;
   const Point3F grow(margin, margin, margin);
   box.min.subtractInPlace(grow);
   box.max.addInPlace(grow);
   const Box3F &query = mWorkingQueryBox;
   // As long as the last query box still encloses the needed one, the working list is good enough.
   // UnbuiltBoxValue marks a box that was never built and forces a query.
   if (query.min.x <= box.min.x && query.min.y <= box.min.y && query.min.z <= box.min.z &&
       query.max.x >= box.max.x && query.max.y >= box.max.y && query.max.z >= box.max.z &&
       query.min.x != UnbuiltBoxValue)
      return;
   // Two more margins on each side, 1.608 in the example, let the player move for a while before
   // the next rebuild.
   mWorkingQueryBox = Box3F(box.min.minus(grow.times(2)), box.max.plus(grow.times(2)));
   // The player's own collision is off during the query so that it does not gather itself; the two
   // calls must stay paired.
   suspendCollision();
   mConvex.rebuildWorkingList(mWorkingQueryBox, isGhost() ? ClientCollisionContactMask : ServerCollisionContactMask);
   resumeCollision();
}

void Player::findContact(bool *run, bool *jump, VectorF *contactNormal)
{
   const Point3F p = getPosition();
   // A thin slab under the full footprint, reaching TractionDistance below and above the bottom of
   // the box.
   const Box3F slab(p.plus(mScaledBox.min).minus(Point3F(0, 0, TractionDistance)),
                    Point3F(p.x + mScaledBox.max.x, p.y + mScaledBox.max.y, p.z + mScaledBox.min.z + TractionDistance));
   ClippedPolyList &list = lists().contact;
   list.clear();
   list.normal = Point3F(0, 0, 0);
   list.setFacingNormal(Point3F(0, 0, -1));
   list.setClipBox(slab);

   // A client copy beside its own server object (a local game) takes the
   // server's answer, unless a client of its own steers that object.
   Player *twin = nullptr;
   if (isGhost())
   {
      twin = dynamic_cast<Player *>(getServerObject());
      if (twin)
      {
         const GameConnection *client = twin->getControllingClient();
         if (client && !client->isAIControlled())
            twin = nullptr;
      }
   }

   const U32 mask = isGhost() ? ClientCollisionContactMask : ServerCollisionContactMask;
   // The first matching type decides, so triggers, corpses and items never count as ground. They
   // are handled even when a twin supplies the contact; only the polygon gathering is skipped
   // then.
   forEachWorking(mConvex, [&](Convex *convex) {
      SceneObject *object = ownerOf(convex);
      const U32 type = object->getTypeMask();
      if (type & TriggerObjectType)
      {
         if (Trigger *trigger = dynamic_cast<Trigger *>(object))
            trigger->tryEnterObject(this);
      }
      else if (type & CorpseObjectType)
      {
         ShapeBase *corpse = dynamic_cast<ShapeBase *>(object);
         // The working list reaches well beyond the body, so the world boxes are compared before a
         // collision is queued.
         if (corpse && getWorldBox().overlaps(object->getWorldBox()))
            queueCollision(corpse, mVelocity.minus(corpse->getVelocity()));
      }
      else if (type & ItemObjectType)
      {
         ShapeBase *item = dynamic_cast<ShapeBase *>(object);
         if (item && getWorldBox().overlaps(object->getWorldBox()))
            queueCollision(item, mVelocity.minus(item->getVelocity()));
      }
      else if ((type & mask) && !(type & PhysicalZoneObjectType) && !twin && convex->getWorldBox().overlaps(slab))
         convex->getPolyList(&list);
   });

   // The caller's normal is written only if the twin has one; otherwise it keeps its value, as it
   // does below when nothing is touched.
   if (twin)
   {
      *run = twin->mContactInfo.run;
      *jump = twin->mContactInfo.jump;
      if (twin->mContactInfo.hasNormal)
         *contactNormal = twin->mContactInfo.normal;
      return;
   }
   if (list.isEmpty())
   {
      *run = *jump = false;
      mContactInfo = ContactInfo();
      return;
   }
   // The most upright surface wins: between a wall with normal z 0.1 and a floor with 0.9, the
   // floor decides whether the player can run and jump. The limits are cosines, so a larger z
   // means flatter ground.
   const ClippedPolyList::Poly *best = &list.polygons[0];
   for (const ClippedPolyList::Poly &poly : list.polygons)
      if (poly.plane.z > best->plane.z)
         best = &poly;
   *contactNormal = best->plane.getNormal();
   *run = getPlayerData()->runSurfaceCos < contactNormal->z;
   *jump = getPlayerData()->jumpSurfaceCos < contactNormal->z;
   // Kept for the client copy in a local game, which reads these fields instead of testing for
   // itself.
   mContactInfo.hasNormal = true;
   mContactInfo.run = *run;
   mContactInfo.jump = *jump;
   mContactInfo.normal = *contactNormal;
}

// Moves the box in passes: go to the first contact, step up or slide, then use the remaining time
// in the next pass. Returns false when the distance covered is under a thousandth of the initial
// speed, for example under 0.01 at speed 10; a player at rest returns true.
bool Player::updatePos(F32 time)
{
   PROFILE_SCOPE(Player_UpdatePos);
   PlayerData *data = getPlayerData();
   mDelta.posVec = getPosition();

   if (mMountObject)
   {
      mVelocity = mMountObject->getVelocity();
      setPosition(Point3F(0, 0, 0), mRot);
      markDirty(MoveMask);
      return true;
   }

   F32 totalMotion = 0;
   const F32 initialSpeed = mVelocity.length();
   const Point3F startPosition = getPosition();
   Point3F start = startPosition;
   // One climbing allowance for the whole move, reduced by step, so several small steps cannot add
   // up to more than maxStepHeight.
   F32 stepLeft = data->maxStepHeight;
   CollisionLists &shared = lists();
   CollisionContactList &contacts = shared.movingContacts;
   CollisionContactList &zoneContacts = shared.zoneContacts;
   contacts.count = 0;
   zoneContacts.count = 0;
   MatrixF collisionMatrix;
   collisionMatrix.setPosition(start);
   VectorF firstNormal(0, 0, 0);
   const Point3F boxSize = mObjBox.max.minus(mObjBox.min);

   S32 count = 0;
   for (; count < MoveRetryCount; count++)
   {
      if (mVelocity.length() == 0 && mDeathState.posAdd.x == 0 && mDeathState.posAdd.y == 0)
         break;
      Point3F end = start.plus(mVelocity.times(time));
      if (mDeathState.posAdd.x != 0 || mDeathState.posAdd.y != 0)
      {
         Point3F add = mDeathState.posAdd;
         // Cleared as soon as it is read, so that a later pass does not add the offset again. It
         // is relative to the body and is turned into world space.
         mDeathState.posAdd = Point3F(0, 0, 0);
         getTransform().transformVector(add);
         end.addInPlace(add);
      }
      const Point3F distance = end.minus(start);

      // Nothing near the end of a short move: take it whole.
      if (std::fabs(distance.x) < boxSize.x && std::fabs(distance.y) < boxSize.y && std::fabs(distance.z) < boxSize.z)
      {
         const Box3F endBox = moved(mScaledBox, end);
         EarlyOutPolyList &early = shared.earlyOut;
         early.clear();
         early.normal = Point3F(0, 0, 0);
         early.setClipBox(endBox);
         forEachWorking(mConvex, [&](Convex *convex) {
            if ((ownerOf(convex)->getTypeMask() & MoveCollisionMask) && convex->getWorldBox().overlaps(endBox))
               convex->getPolyList(&early);
         });
         if (early.isEmpty())
         {
            totalMotion += end.minus(start).length();
            start = end;
            break;
         }
      }

      // Sweep the box along the motion.
      collisionMatrix.setPosition(start);
      shared.polyhedron.setFromBox(collisionMatrix, mScaledBox);
      const Point3F sweep = mVelocity.times(time);
      // The query box spans the start and the end of the motion, the end padded by 0.1.
      Box3F query = moved(mScaledBox, start);
      Box3F reach = moved(query, sweep);
      query.min.componentMin(reach.min.minus(Point3F(0.1f, 0.1f, 0.1f)));
      query.max.componentMax(reach.max.plus(Point3F(0.1f, 0.1f, 0.1f)));
      shared.moving.extrude(shared.polyhedron, end.minus(start));
      shared.moving.setVelocity(mVelocity);
      shared.moving.setContactList(&contacts);
      shared.zones.extrude(shared.polyhedron, end.minus(start));
      shared.zones.setVelocity(mVelocity);
      shared.zones.setContactList(&zoneContacts);
      forEachWorking(mConvex, [&](Convex *convex) {
         const U32 type = ownerOf(convex)->getTypeMask();
         if (!(type & MoveCollisionMask) || !convex->getWorldBox().overlaps(query))
            return;
         convex->getPolyList(type & PhysicalZoneObjectType ? &shared.zones : &shared.moving);
      });
      shared.moving.clampContactTime();
      shared.zones.clampContactTime();

      // The end point is already fixed here, so an unhindered move still reaches it; the changed
      // velocity counts for a contact in this pass and for what follows.
      for (U32 i = 0; i < zoneContacts.count; i++)
      {
         PhysicalZone *zone = dynamic_cast<PhysicalZone *>(static_cast<SceneObject *>(zoneContacts.contacts[i].object));
         if (zone && zone->isActive())
            mVelocity = mVelocity.times(zone->getVelocityMod());
      }

      // Contact time is a fraction of the motion, and 1 or more means that nothing is met before
      // the end.
      if (contacts.count == 0 || contacts.t >= 1)
      {
         totalMotion += end.minus(start).length();
         start = end;
         break;
      }

      // Up to the collision, and back off a little.
      const F32 dt = time * contacts.t;
      start.addInPlace(mVelocity.times(dt));
      // Only the unused time is left for the next pass: with 0.032 s and contact at 0.25, 0.008 s
      // is spent and 0.024 s remains.
      time -= dt;
      totalMotion += mVelocity.length() * dt;
      mFalling = false;
      const F32 speed = mVelocity.length();
      if (speed > 0)
      {
         // Backs off by MinFaceDistance along the motion so that the next sweep does not start on
         // the surface. Capping it at dt keeps the box from going behind where this pass began.
         const F32 back = MinFaceDistance / speed < dt ? MinFaceDistance / speed : dt;
         start.subtractInPlace(mVelocity.times(back));
         totalMotion -= speed * back;
      }

      // Climb a low obstacle with a near-vertical face.
      if (contacts.maxHeight < start.z + data->maxStepHeight * mObjScale.z)
      {
         bool wall = false;
         // One steep contact is enough. After a successful step the next pass continues from the
         // raised position with the velocity unchanged, though it uses up one of the retries.
         for (U32 i = 0; i < contacts.count && !wall; i++)
            wall = std::fabs(contacts.contacts[i].normal.z) < VerticalStepDot;
         if (wall && step(&start, &stepLeft, time))
            continue;
      }

      const CollisionContact *contact = &contacts.contacts[0];
      for (U32 i = 1; i < contacts.count; i++)
         if (contacts.contacts[i].faceDot > contact->faceDot)
            contact = &contacts.contacts[i];
      // Speed into the surface: falling at (0, 0, -10) on a floor with normal (0, 0, 1) gives 10.
      const F32 bd = -mathDot(mVelocity, contact->normal);

      if (bd > data->groundImpactMinSpeed && isClientControlObject())
      {
         CameraShake *shake = new CameraShake;
         shake->setDuration(data->groundImpactShakeDuration);
         shake->setFrequency(data->groundImpactShakeFreq);
         // With bd 15, groundImpactMinSpeed 10 and minImpactSpeed 20, the strength is 0.25.
         const F32 strength = data->minImpactSpeed != 0
                                 ? (bd - data->groundImpactMinSpeed) / data->minImpactSpeed
                                 : 0.0f;
         shake->setAmplitude(data->groundImpactShakeAmp.times(strength));
         shake->setFalloff(data->groundImpactShakeFalloff);
         shake->init();
         gCameraFXList.add(shake);
      }

      // Hard impacts do not count while a mount is pending. Damage handling through onImpact is
      // left to the server, but the recover state is set on both sides.
      if (bd > data->minImpactSpeed && mMountPending == 0)
      {
         if (isServerObject())
            onImpact(static_cast<SceneObject *>(contact->object), contact->normal.times(bd));
         if (mDamageState == Enabled && mState != RecoverState)
         {
            // Recovery grows with the excess speed, from 1 tick up to recoverDelay. With
            // minImpactSpeed 10 and recoverDelay 30, bd 14 gives floor(30 * 4 / 9) + 1 = 14 ticks,
            // and from about 19 on the full 30.
            const F32 excess = bd - data->minImpactSpeed;
            const F32 full = 0.9f * data->minImpactSpeed;
            const U32 ticks = excess >= full ? U32(data->recoverDelay)
                                             : U32(std::floor(F32(data->recoverDelay) * excess / full)) + 1;
            setState(RecoverState, ticks);
         }
      }
      // The impact sound already starts at a third of the speed that causes recovery.
      if (isServerObject() && bd > data->minImpactSpeed / 3)
      {
         mImpactSound = true;
         markDirty(ImpactMask);
      }

      // Slide along the surface; wedged in a crease, along the crease.
      const VectorF normal = contact->normal;
      // Removes the part of the velocity that goes into the surface and adds a slight push
      // outward: (3, 0, -4) on a flat floor becomes (3, 0, NormalElasticity).
      const VectorF dv = normal.times(bd + NormalElasticity);
      mVelocity.addInPlace(dv);
      // The crease case needs two surfaces that face each other, where sliding off the second
      // drives the player back into the first. If the first pass was a step, firstNormal is still
      // zero and the test fails.
      if (count == 0)
         firstNormal = normal;
      else if (count == 1 && mathDot(dv, firstNormal) < 0 && mathDot(normal, firstNormal) < 0)
      {
         // The cross product runs along both surfaces. It is zero for exactly opposed normals,
         // which have no crease. The sign is chosen to follow the motion, and the speed is kept.
         VectorF crease = mathCross(normal, firstNormal);
         const F32 length = crease.length();
         if (length != 0)
         {
            if (mathDot(crease, mVelocity) < 0)
               crease = crease.times(-1);
            mVelocity = crease.times(mVelocity.length() / length);
         }
      }

      if (isServerObject())
         if (ShapeBase *other = dynamic_cast<ShapeBase *>(static_cast<SceneObject *>(contact->object)))
            queueCollision(other, mVelocity.minus(other->getVelocity()));
   }

   // Leaving the loop early keeps count lower, so this means that no pass found a free way. The
   // player then stops where the move began.
   if (count == MoveRetryCount)
   {
      mVelocity = Point3F(0, 0, 0);
      start = startPosition;
   }
   if (isGhost())
   {
      // posVec becomes the way from the new position back to the old one, so pos + posVec * dt
      // gives the old position at dt 1 and the new one at 0.
      mDelta.pos = start;
      mDelta.posVec = mDelta.posVec.minus(start);
      mDelta.dt = 1;
   }
   // The position must be set before the liquid and mission area updates, and the collisions
   // queued in the loop are reported after it.
   setPosition(start, mRot);
   markDirty(MoveMask);
   updateLiquidState();
   if (isServerObject())
   {
      notifyCollision();
      updateMissionArea();
   }
   return totalMotion >= 0.001f * initialSpeed;
}

bool Player::step(Point3F *position, F32 *maxStep, F32 time)
{
   const F32 lift = getPlayerData()->maxStepHeight * mObjScale.z + MinFaceDistance;
   // Looks where the remaining motion would end, with the top raised to include the height of the
   // climb.
   Box3F box = moved(moved(mObjBox, mVelocity.times(time)), *position);
   box.max.z += lift;
   ClippedPolyList &list = lists().step;
   list.clear();
   list.normal = Point3F(0, 0, 0);
   list.setClipBox(box);
   forEachWorking(mConvex, [&](Convex *convex) {
      // Only static objects can be climbed, so players and other moving things are not steps.
      if ((ownerOf(convex)->getTypeMask() & StaticObjectType) && convex->getWorldBox().overlaps(box))
         convex->getPolyList(&list);
   });
   // Finds the highest vertex still used by the clipped polygons and aims MinFaceDistance above
   // it. Starting below the current height means that an empty list fails the test that follows.
   F32 stepHeight = position->z - MinFaceDistance;
   for (U32 index : list.indices)
      if (index < list.vertices.size())
      {
         const F32 z = list.vertices[index].point.z + MinFaceDistance;
         if (z > stepHeight)
            stepHeight = z;
      }
   if (stepHeight > position->z && *maxStep > stepHeight - position->z)
   {
      *maxStep -= stepHeight - position->z;
      // Only the height changes here; the forward motion is left to the next pass of updatePos.
      position->z = stepHeight;
      return true;
   }
   return false;
}

//-----------------------------------------------------------------------------
// What others meet of the player

bool Player::collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &)
{
   // The matrix holds only the position, so the box others meet does not turn with the player,
   // just as in the player's own sweep.
   MatrixF at;
   at.setPosition(getPosition());
   list->setTransform(&at, Point3F(1, 1, 1));
   list->currentObject = this;
   list->addBox(mObjBox);
   return true;
}

void Player::collectConvexes(const Box3F &box, Convex *querying)
{
   if (!mShapeInstance)
      return;
   Box3F local = box;
   MatrixF toObject = getWorldTransform();
   // The box is brought into object space and then divided by the scale, because mObjBox is
   // unscaled: at scale 2, a width of 2 becomes 1.
   mathMatrixTransformBox(toObject, local.min, local.max);
   local.min = Point3F(local.min.x / mObjScale.x, local.min.y / mObjScale.y, local.min.z / mObjScale.z);
   local.max = Point3F(local.max.x / mObjScale.x, local.max.y / mObjScale.y, local.max.z / mObjScale.z);
   if (!local.overlaps(mObjBox))
      return;
   // A querying convex that already holds this player's box gets no second one.
   for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList;
        link = link->workNext)
      if (link->convex->object == this && link->convex->kind == BoxConvexKind)
         return;
   OrthoBoxConvex *piece = new OrthoBoxConvex;
   piece->object = this;
   piece->kind = BoxConvexKind;
   piece->center = mObjBox.getCenter();
   piece->halfSize = mObjBox.max.minus(mObjBox.min).times(0.5f);
   // The new piece outlives this call: it is linked into the player's own ring as well as the
   // querying working list.
   mConvexList.addToRing(piece);
   querying->appendWorkingConvex(piece);
}

bool Player::castRay(const Point3F &start, const Point3F &end, RayHit *hit)
{
   if (mDamageState != Enabled)
      return false;
   F32 t = 0;
   Point3F faceNormal;
   // The segment must already be in object space, since it is tested against mObjBox directly. The
   // result t is the fraction from start to end.
   if (!mObjBox.intersectSegment(start, end, t, faceNormal))
      return false;
   // The reported normal points back along the ray, not out of the face that was hit. A nearly
   // empty segment skips the division by its length.
   VectorF normal = start.minus(end);
   if (normal.length() > 0.0001f)
   {
      normal = normal.dividedBy(normal.length());
      // Only the normal is turned into world space; the hit point stays in the space of start and
      // end.
      getTransform().transformVector(normal);
   }
   hit->t = t;
   hit->normal = normal;
   hit->point = start.plus(end.minus(start).times(t));
   hit->object = this;
   hit->material = 0;
   return true;
}
