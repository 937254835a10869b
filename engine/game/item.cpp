/*
 * Moves, draws, lights and replicates a box-shaped world object, together with the datablock that
 * tunes it. On a tick, processTick either walks off a pending warp or runs updateVelocity,
 * updateWorkingCollisionSet and updatePos in that order, because the move searches the convexes
 * gathered just before it. updatePos passes contacts to bounce or stick, then decides whether the
 * item rests and whether its position must be sent. packUpdate writes that state, and unpackUpdate
 * turns it into a jump or a warp that later ticks carry out. Both sides of this meet in mDelta,
 * from which interpolateTick derives the drawn place.
 */
#include "game/item.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "collision/convexPolyhedron.h"
#include "collision/earlyOutPolyList.h"
#include "collision/extrudedPolyList.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/shapeImage.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "math/mathFinite.h"
#include "math/mathQuaternion.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/netConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ImplementDataBlockClass(ItemData);
ImplementNetObjectClass(Item);

namespace
{
   // Length of one tick. processTick integrates with it and unpackUpdate uses it to turn a speed
   // into distance per tick, so the two must agree or warps take the wrong number of ticks.
   const F32 TickSeconds = 0.032f;

   const EnumTable::Enums LightTypeEntries[] = {
      {ItemData::NoLight, "NoLight"},
      {ItemData::ConstantLight, "ConstantLight"},
      {ItemData::PulsingLight, "PulsingLight"},
   };
   // The count must follow the number of entries above.
   const EnumTable LightTypeTable(3, LightTypeEntries);

   // The item's light types are the image's first three.
   static_assert(S32(ItemData::ConstantLight) == S32(ShapeBaseImageData::ConstantLight) &&
                     S32(ItemData::PulsingLight) == S32(ShapeBaseImageData::PulsingLight),
                 "item light types follow the image's");

   /// Clamps the field into [low, high] with a warning when it had to.
   void clampField(ItemData *data, const char *field, F32 *value, F32 low, F32 high)
   {
      // NaN fails both comparisons, so it goes on to be replaced. A friction of 1.5 against [0, 1]
      // becomes 1.
      if (*value >= low && *value <= high)
         return;
      const F32 clamped = *value > high ? high : low;   // NaN ends at low
      Con::printWarning("ItemData(%s): %s %g is outside [%g, %g], using %g", data->getName() ? data->getName() : "",
                        field, *value, low, high, clamped);
      *value = clamped;
   }

   // Limits a value to [0, 1]; a NaN passes through unchanged, since both comparisons are false
   // for it.
   F32 unit(F32 value)
   {
      return value < 0 ? 0.0f : (value > 1 ? 1.0f : value);
   }
}

//----------------------------------------------------------------------------
// ItemData

ItemData::ItemData()
   : pickUpName(StringTable->insert("an item")), friction(0), elasticity(0), sticky(false), gravityMod(1),
     maxVelocity(-1), dynamicType(0), lightType(NoLight), lightColor(1, 1, 1, 1), lightTime(1000), lightRadius(10),
     lightOnlyStatic(false)
{
   // These are inherited fields, which a constructor's initialiser list cannot name, so they are
   // assigned here.
   shadowEnable = true;
   shadowCanMove = true;
   shadowCanAnimate = true;
   drag = 0.5f;
   density = 2.0f;
   fullShadowLevel = 0.4f;
   noShadowLevel = 0.01f;
}

void ItemData::declareFields()
{
   Parent::declareFields();
   addField("pickUpName", TypeString, FieldOffset(pickUpName, ItemData));
   addField("friction", TypeF32, FieldOffset(friction, ItemData));
   addField("elasticity", TypeF32, FieldOffset(elasticity, ItemData));
   addField("sticky", TypeBool, FieldOffset(sticky, ItemData));
   addField("gravityMod", TypeF32, FieldOffset(gravityMod, ItemData));
   addField("maxVelocity", TypeF32, FieldOffset(maxVelocity, ItemData));
   addField("dynamicType", TypeS32, FieldOffset(dynamicType, ItemData));
   addFieldArray("lightType", TypeEnum, FieldOffset(lightType, ItemData), 1, &LightTypeTable);
   addField("lightColor", TypeColorF, FieldOffset(lightColor, ItemData));
   addField("lightTime", TypeS32, FieldOffset(lightTime, ItemData));
   addField("lightRadius", TypeF32, FieldOffset(lightRadius, ItemData));
   addField("lightOnlyStatic", TypeBool, FieldOffset(lightOnlyStatic, ItemData));
}

bool ItemData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The network form carries friction and elasticity as unit floats and
   // gravityMod as a signed one; the pulse divides by the light time.
   clampField(this, "friction", &friction, 0, 1);
   clampField(this, "elasticity", &elasticity, 0, 1);
   clampField(this, "gravityMod", &gravityMod, -1, 1);
   // An integer below 1 would make the pulse divide by zero or run backwards.
   if (lightTime < 1)
   {
      Con::printWarning("ItemData(%s): lightTime %d is below 1, using 1", getName() ? getName() : "", lightTime);
      lightTime = 1;
   }
   return true;
}

void ItemData::packData(BitStream *stream)
{
   // The order and bit widths from here on must match unpackData exactly. pickUpName and
   // dynamicType are not written here, so a receiving datablock does not learn them from this
   // method.
   Parent::packData(stream);
   stream->writeUnitFloat(friction, 10);
   stream->writeUnitFloat(elasticity, 10);
   stream->writeBit(sticky);
   // The usual value 1 costs a single bit and arrives exact, without the rounding of the 11-bit
   // form.
   if (stream->writeBit(gravityMod != 1.0f))
      stream->writeSignedUnitFloat(gravityMod, 11);
   if (stream->writeBit(maxVelocity != -1.0f))
      stream->write(maxVelocity);
   if (stream->writeBit(lightType != NoLight))
   {
      // Two bits hold 0 to 3, which covers the three light types; a type numbered 4 or more would
      // need a wider field here and in unpackData.
      stream->writeUInt(U32(lightType), 2);
      stream->writeUnitFloat(lightColor.red, 7);
      stream->writeUnitFloat(lightColor.green, 7);
      stream->writeUnitFloat(lightColor.blue, 7);
      stream->writeUnitFloat(lightColor.alpha, 7);
      stream->write(lightTime);
      stream->write(lightRadius);
      stream->writeBit(lightOnlyStatic);
   }
}

void ItemData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   friction = stream->readUnitFloat(10);
   elasticity = stream->readUnitFloat(10);
   sticky = stream->readBit();
   gravityMod = stream->readBit() ? stream->readSignedUnitFloat(11) : 1.0f;
   // The default is set first because the stream carries a value only when it differs from -1.
   maxVelocity = -1.0f;
   if (stream->readBit())
      stream->read(&maxVelocity);
   // A NaN or infinite limit falls back to -1, which updateVelocity treats as no limit because it
   // tests for a value above 0.
   if (!std::isfinite(maxVelocity))
      maxVelocity = -1.0f;
   if (stream->readBit())
   {
      lightType = S32(stream->readUInt(2));
      lightColor.red = stream->readUnitFloat(7);
      lightColor.green = stream->readUnitFloat(7);
      lightColor.blue = stream->readUnitFloat(7);
      lightColor.alpha = stream->readUnitFloat(7);
      stream->read(&lightTime);
      stream->read(&lightRadius);
      lightOnlyStatic = stream->readBit();
      // Repeats the floor that onAdd applies, since these values come from the stream and not from
      // script.
      if (lightTime < 1)
         lightTime = 1;
      if (!std::isfinite(lightRadius))
         lightRadius = 0;
   }
   else
      lightType = NoLight;
}

//----------------------------------------------------------------------------
// Item: life cycle

F32 Item::sMinWarpTicks = 0.5f;
// With the default of 3 a warp is spread over at most 3 * 0.032 = 0.096 seconds.
S32 Item::sMaxWarpTicks = 3;

Item::Item()
   : mItemData(nullptr), mCollidable(false), mStatic(false), mRotate(false), mVelocity(0, 0, 0), mAtRest(true),
     mAtRestCounter(0), mInLiquid(false), mCollisionObject(nullptr), mCollisionTimeout(0),
     mStickyCollisionPos(0, 0, 0), mStickyCollisionNormal(0, 0, 0),
     mWorkingQueryBox(-1e9f, -1e9f, -1e9f, -1e9f, -1e9f, -1e9f), mAddTime(0), mStuck(false)
{
   mTypeMask |= ItemObjectType;
   mDelta.pos.set(0, 0, 0);
   mDelta.posVec.set(0, 0, 0);
   mDelta.dt = 1;
   mDelta.warpTicks = 0;
   mDelta.warpOffset.set(0, 0, 0);
}

Item::~Item()
{
   // Empties the list while mConvex still exists, also for an item destroyed without having gone
   // through onRemove.
   mConvex.clearWorkingList();
}

void Item::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("collidable", TypeBool, FieldOffset(mCollidable, Item));
   // No storage is bound to this other spelling; only "collidable" sets mCollidable.
   addDeprecatedField("collideable");
   addField("static", TypeBool, FieldOffset(mStatic, Item));
   addField("rotate", TypeBool, FieldOffset(mRotate, Item));
   endFieldGroup("Misc");
}

void Item::consoleInit()
{
   Con::bindVariable("Item::minWarpTicks", TypeF32, &sMinWarpTicks);
   Con::bindVariable("Item::maxWarpTicks", TypeS32, &sMaxWarpTicks);
}

bool Item::onAdd()
{
   // Everything after this relies on mItemData, so an item that was given no ItemData is refused.
   if (!Parent::onAdd() || !mItemData)
      return false;
   // The mask lets through a single type bit, so a dynamicType with other bits set cannot make the
   // item pass for another kind of object.
   mTypeMask |= U32(mItemData->dynamicType) & DamagableItemObjectType;
   if (mStatic)
      mAtRest = true;
   mDelta.pos = getPosition();
   // The box is kept in object space without scale; the scale is applied when the world bounds are
   // taken. A box from -1 to 3 on one axis gives centre 1 and half size 2. This comes before
   // enterScene so that the convex is complete once the item is in the world.
   mConvex.object = this;
   mConvex.center = mObjBox.getCenter();
   mConvex.halfSize = mObjBox.max.minus(mObjBox.min).times(0.5f);
   enterScene();
   if (isServerObject())
      scriptOnAdd();
   else if (mItemData->lightType != ItemData::NoLight)
   {
      if (Sim::gLightSet)
         Sim::gLightSet->addObject(this);
      // Zero point of the pulse: registerLights measures elapsed time from here.
      mAddTime = Sim::getCurrentTime();
   }
   return true;
}

void Item::onRemove()
{
   // Back to the far-off point box of the constructor. It contains no real bounds, so if the item
   // moves again its first tick must gather a new working list and cannot rely on the one emptied
   // here.
   mWorkingQueryBox = Box3F(-1e9f, -1e9f, -1e9f, -1e9f, -1e9f, -1e9f);
   mConvex.clearWorkingList();
   if (isServerObject())
      scriptOnRemove();
   leaveScene();
   Parent::onRemove();
}

bool Item::onNewDataBlock(GameBaseData *db)
{
   // The type is checked before the parent takes the block, so a datablock of another class
   // changes nothing. mItemData is set before the script callback, which can therefore already use
   // the new block.
   ItemData *data = dynamic_cast<ItemData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mItemData = data;
   scriptOnNewDataBlock();
   return true;
}

//----------------------------------------------------------------------------
// Script-visible state

void Item::setTransform(const MatrixF &transform)
{
   MatrixF placed;
   if (!mRotate)
   {
      // Only the turn about z remains.
      const F32 angle = -std::atan2(-transform.m[1], transform.m[5]);
      AngAxisF(Point3F(0, 0, 1), angle).toMatrix(placed);
   }
   placed.setPosition(transform.getPosition());
   Parent::setTransform(placed);
   // Being moved takes away whatever held the item up, so it has to fall again; a static one stays
   // at rest.
   if (!mStatic)
   {
      mAtRest = false;
      mAtRestCounter = 0;
   }
   if (isServerObject())
      markDirty(RotationMask | PositionMask | NoWarpMask);
}

void Item::setVelocity(const Point3F &velocity)
{
   // The flag below is cleared even for a static item, but processTick tests mStatic separately
   // and still does not move it.
   mVelocity = velocity;
   if (isServerObject())
      markDirty(PositionMask);
   mAtRest = false;
   mAtRestCounter = 0;
}

void Item::applyImpulse(const Point3F &, const Point3F &impulse)
{
   // A massless datablock cannot take an impulse.
   if (!mItemData || !(mItemData->mass > 0))
      return;
   setVelocity(impulse.times(1 / mItemData->mass));
}

void Item::setCollisionTimeout(ShapeBase *object)
{
   // The old notification is dropped before the new one is asked for, so that only the object now
   // held is watched. mCollisionObject is a plain pointer, and onDeleteNotify is what clears it
   // when that object goes away.
   if (mCollisionObject)
      clearNotify(mCollisionObject);
   deleteNotify(object);
   mCollisionObject = object;
   mCollisionTimeout = CollisionTimeoutTicks;
   if (isServerObject())
      markDirty(CollisionTimeoutMask);
}

void Item::onDeleteNotify(SimObject *object)
{
   Parent::onDeleteNotify(object);
   if (object == mCollisionObject)
   {
      mCollisionObject = nullptr;
      mCollisionTimeout = 0;
   }
}

//----------------------------------------------------------------------------
// Movement

void Item::processTick(const Move *move)
{
   Parent::processTick(move);
   // The count starts at 15 and drops by one per tick; on reaching 0 the object is released and
   // can be hit again.
   if (mCollisionObject && mCollisionTimeout && --mCollisionTimeout == 0)
   {
      clearNotify(mCollisionObject);
      mCollisionObject = nullptr;
   }

   // A client walks off the distance to where the server put it.
   if (mDelta.warpTicks > 0)
   {
      // A warping tick replaces physics altogether. posVec points back to where the step began, so
      // frames drawn during the tick slide from the old place to the new one.
      mDelta.warpTicks--;
      MatrixF placed = mObjToWorld;
      const Point3F position = placed.getPosition().plus(mDelta.warpOffset);
      placed.setPosition(position);
      // The parent's version is used because Item::setTransform would wake the item and, on a
      // server, mark it for a jump.
      Parent::setTransform(placed);
      mDelta.pos = position;
      mDelta.posVec = mDelta.warpOffset.times(-1);
      return;
   }

   if (isServerObject() && mAtRest)
   {
      if (mStatic)
      {
         mDelta.posVec.set(0, 0, 0);
         return;
      }
      // The counter passes 64 on the 65th resting tick. The item then falls through to the
      // movement below in the same tick: if its support is still there it can settle again,
      // otherwise it falls.
      if (mItemData && !mItemData->sticky && ++mAtRestCounter > RestWakeTicks)
      {
         // Look again whether something still holds it up.
         mAtRest = false;
         mAtRestCounter = 0;
         markDirty(PositionMask);
      }
   }
   if (mStatic || mAtRest || isHidden() || !mItemData)
   {
      // Clears the last move, or interpolateTick would keep sliding an item that has stopped.
      mDelta.posVec.set(0, 0, 0);
      return;
   }
   updateVelocity(TickSeconds);
   updateWorkingCollisionSet(CollisionMask, TickSeconds);
   updatePos(CollisionMask, TickSeconds);
}

void Item::updateVelocity(F32 dt)
{
   const F32 gravityMod = mItemData->gravityMod;
   // Physical zones scale gravity; liquids hold the item up by their
   // buoyancy.
   mVelocity.z += gravityMod * Gravity * mGravityMod * dt;
   const F32 limit = mItemData->maxVelocity;
   const F32 speed = mVelocity.length();
   // Only a tenth of the excess is taken off per tick, so a fast item slows gradually. With a
   // limit of 10 and a speed of 20 the excess is 0.5, and the speed drops by 5 percent to 19. The
   // 5 percent margin leaves speeds just over the limit alone, and a limit of 0 or below means
   // none.
   if (limit > 0 && speed > limit * 1.05f)
   {
      const F32 excess = 1 - limit / speed;
      mVelocity = mVelocity.minus(mVelocity.times(excess * 0.1f));
   }
   mVelocity.z -= dt * gravityMod * Gravity * mGravityMod * mBuoyancy;
   mVelocity = mVelocity.minus(mVelocity.times(dt * mDrag));
}

Box3F Item::boxAt(const Point3F &position) const
{
   // Scale is applied but rotation is not, so the box stays aligned with the world axes however
   // the item is turned.
   Box3F box(mObjBox.min.x * mObjScale.x, mObjBox.min.y * mObjScale.y, mObjBox.min.z * mObjScale.z,
             mObjBox.max.x * mObjScale.x, mObjBox.max.y * mObjScale.y, mObjBox.max.z * mObjScale.z);
   box.min = box.min.plus(position);
   box.max = box.max.plus(position);
   return box;
}

void Item::updateWorkingCollisionSet(U32 mask, F32 dt)
{
   Box3F bounds = mConvex.getBoxInTransform(mObjToWorld, mObjScale);
   // The margin covers this tick's travel plus some slack for speed gained on the way. At speed 10
   // it is (0.32 + 0.32) * 1.1 + 0.1 = 0.804 units on each side.
   const F32 grow = (mVelocity.times(dt).length() + 10 * dt) * 1.1f + 0.1f;
   const Point3F by(grow, grow, grow);
   bounds.min = bounds.min.minus(by);
   bounds.max = bounds.max.plus(by);
   // While the needed bounds stay inside the box of the last query, the old list still covers them
   // and the search is skipped.
   if (mWorkingQueryBox.containsBox(bounds))
      return;
   // The stored box is grown by two further margins, so a slow item can travel for several ticks
   // before it needs another search.
   mWorkingQueryBox = Box3F(bounds.min.minus(by.times(2)), bounds.max.plus(by.times(2)));
   // The item and its timeout object are taken out of collision during the search so that neither
   // lands in the list. Each suspend needs its matching resume below.
   suspendCollision();
   if (mCollisionObject)
      mCollisionObject->suspendCollision();
   mConvex.rebuildWorkingList(mWorkingQueryBox, mask);
   if (mCollisionObject)
      mCollisionObject->resumeCollision();
   resumeCollision();
}

void Item::stick(const Point3F &point, const Point3F &normal)
{
   // Position is left alone here. The contact is kept for the script getters, and mStuck tells
   // updatePos to skip the rest of the move and to raise the callback.
   mVelocity.set(0, 0, 0);
   mStickyCollisionPos = point;
   mStickyCollisionNormal = normal;
   mAtRest = true;
   mAtRestCounter = 0;
   mStuck = true;
}

void Item::bounce(const Point3F &normal, F32 approach, SceneObject *hit, bool *movingContact)
{
   const Point3F before = mVelocity;
   // Adding the normal times the approach speed removes the part heading into the surface and
   // leaves the sliding part. For velocity (3, 0, -4) and normal (0, 0, 1), approach is 4 and the
   // tangent (3, 0, 0).
   Point3F tangent = mVelocity.plus(normal.times(approach));
   const F32 tangentSpeed = tangent.length();
   // Friction can take away at most this much sliding speed, so it slows a slide but never
   // reverses it. With friction 0.5 the example loses 2 of its 3.
   const F32 most = mItemData->friction * approach;
   if (tangentSpeed > most)
      tangent = tangentSpeed > 0 ? tangent.times(most / tangentSpeed) : tangent;
   // With elasticity 0.5 the example ends at (1, 0, 2.002): 1.5 * 4 turns -4 into +2, and the
   // extra 0.002 pushes the item slightly off the surface so that it does not start the next step
   // still closing on it.
   mVelocity = mVelocity.plus(normal.times((1 + mItemData->elasticity) * approach + 0.002f)).minus(tangent);
   if (!hit)
      return;
   if (!(hit->getTypeMask() & StaticObjectType))
      *movingContact = true;
   // The relative velocity uses the speed before the bounce, which has already been overwritten by
   // now. The queued contact is delivered by notifyCollision at the end of updatePos.
   if (isServerObject())
      if (ShapeBase *other = dynamic_cast<ShapeBase *>(hit))
         queueCollision(other, before.minus(other->getVelocity()));
}

void Item::updatePos(U32 mask, F32 dt)
{
   const Point3F start = getPosition();
   Point3F position = start;
   bool collided = false;
   bool moving = false;
   // Belongs to this one move; a mark left from an earlier tick would skip the sweep and repeat
   // the sticky callback.
   mStuck = false;
   Container *container = getContainer();

   // Straight down the move: sticky surfaces hold, others bounce.
   if (container)
   {
      const Point3F centre = mObjBox.getCenter();
      // The ray runs from the top of the box at the start to its bottom at the end of the move. It
      // finds surfaces that a fast item would pass completely, which the sweep's test of the end
      // box alone would not see.
      const Point3F from = start.plus(Point3F(centre.x, centre.y, mObjBox.max.z));
      const Point3F to = start.plus(mVelocity.times(dt)).plus(Point3F(centre.x, centre.y, mObjBox.min.z));
      if (mCollisionObject)
         mCollisionObject->suspendCollision();
      RayHit hit;
      const bool found = container->castRay(from, to, mask, &hit);
      if (mCollisionObject)
         mCollisionObject->resumeCollision();
      // The value -1 stands for no hit. A hit the item is moving away from is also negative, and
      // both are ignored.
      const F32 approach = found ? -mathDot(hit.normal, mVelocity) : -1;
      if (found && approach >= 0)
      {
         SceneObject *object = static_cast<SceneObject *>(hit.object);
         if (mItemData->sticky && object && (object->getTypeMask() & (TerrainObjectType | InteriorObjectType)))
            stick(hit.point, hit.normal);
         else
            bounce(hit.normal, approach, object, &moving);
         collided = true;
      }
   }

   // The sweep: at most three contacts in one tick.
   if (!mStuck)
   {
      // Time still to be spent in this tick. A bounce found by the ray has already changed
      // mVelocity, so the sweep starts from the old position in the new direction.
      F32 time = dt;
      S32 round = 0;
      for (; round < 3; round++)
      {
         const Point3F displacement = mVelocity.times(time);
         const Point3F end = position.plus(displacement);
         const Box3F endBox = boxAt(end);
         Box3F sweepBox = boxAt(position);
         sweepBox.min.componentMin(endBox.min);
         sweepBox.max.componentMax(endBox.max);

         // Cheap first test: the six planes enclose the box at the end of the step, and if no
         // polygon reaches into it the whole step is taken without the costlier extrusion.
         EarlyOutPolyList early;
         const Plane3F faces[6] = {
            Plane3F(-1, 0, 0, endBox.min.x), Plane3F(1, 0, 0, -endBox.max.x), Plane3F(0, -1, 0, endBox.min.y),
            Plane3F(0, 1, 0, -endBox.max.y), Plane3F(0, 0, -1, endBox.min.z), Plane3F(0, 0, 1, -endBox.max.z),
         };
         for (const Plane3F &face : faces)
            early.clipPlanes.pushBack(face);
         Vector<Convex *> near;
         for (ConvexWorkingLink *link = mConvex.workingList.workNext; link != &mConvex.workingList;
              link = link->workNext)
         {
            Convex *piece = link->convex;
            SceneObject *owner = static_cast<SceneObject *>(piece->object);
            // The list may be older than the current collision timeout, so its object has to be
            // left out here as well.
            if (!owner || owner == mCollisionObject || !(owner->getTypeMask() & mask) ||
                !piece->getWorldBox().overlaps(sweepBox))
               continue;
            near.pushBack(piece);
            // One polygon is enough to settle the question, so later pieces are only noted for the
            // extrusion.
            if (early.isEmpty())
               piece->getPolyList(&early);
         }
         if (early.isEmpty())
         {
            position = end;
            break;
         }

         ConvexPolyhedron polyhedron;
         MatrixF at;
         at.setPosition(position);
         // The box is built around the origin with scale and then moved by the matrix; using
         // boxAt(position) here would add the position twice.
         polyhedron.setFromBox(at, Box3F(boxAt(Point3F(0, 0, 0))));
         ExtrudedPolyList extruded;
         extruded.extrude(polyhedron, displacement);
         extruded.setVelocity(mVelocity);
         CollisionContactList contacts;
         extruded.setContactList(&contacts);
         for (Convex *piece : near)
            piece->getPolyList(&extruded);
         extruded.clampContactTime();
         // A contact time is a fraction of this step, so 1 or more means that nothing is met
         // within it.
         if (contacts.count == 0 || contacts.t >= 1)
         {
            position = end;
            break;
         }

         // Moves up to the contact and keeps the rest of the time for the next round: a contact at
         // 0.25 of a 0.032 second step leaves 0.024 seconds.
         position = position.plus(displacement.times(contacts.t));
         time -= time * contacts.t;
         // Of the contacts, the one the item closes on fastest decides the response. Those it is
         // leaving or sliding along have an approach of 0 or less and cannot be chosen; if no
         // other is left, the round is used up without a change in velocity.
         const CollisionContact *answer = nullptr;
         F32 fastest = 0;
         for (U32 c = 0; c < contacts.count; c++)
         {
            const F32 approach = -mathDot(contacts.contacts[c].normal, mVelocity);
            if (approach > fastest)
            {
               fastest = approach;
               answer = &contacts.contacts[c];
            }
         }
         collided = true;
         if (!answer)
            continue;
         SceneObject *object = static_cast<SceneObject *>(answer->object);
         if (mItemData->sticky && object && (object->getTypeMask() & (TerrainObjectType | InteriorObjectType)))
         {
            stick(answer->point, answer->normal);
            break;
         }
         bounce(answer->normal, fastest, object, &moving);
      }
      // The count reaches 3 only when no round found a free path or stuck. The item is then
      // wedged, for example in a corner, and is stopped instead of bouncing between the same
      // surfaces.
      if (round == 3)
         mVelocity.set(0, 0, 0);
   }

   if (isClientObject())
   {
      mDelta.pos = position;
      // Runs from the new place back to the old: interpolateTick shows the start of the tick at
      // delta 1 and its end at delta 0.
      mDelta.posVec = start.minus(position);
      mDelta.dt = 1;
   }
   MatrixF placed = mObjToWorld;
   placed.setPosition(position);
   Parent::setTransform(placed);
   updateLiquidState();

   if (collided)
   {
      // Contact with something that can move does not count as support, since it may leave; the
      // item stays awake and keeps sending its position instead.
      if (!moving && mVelocity.length() < RestSpeed)
      {
         mVelocity.set(0, 0, 0);
         mAtRest = true;
         mAtRestCounter = 0;
      }
      if ((mAtRest || moving) && isServerObject())
         markDirty(PositionMask);
   }

   if (!isServerObject())
      return;
   // The callbacks run script that may delete this item. The reference then becomes null, and
   // members must not be touched until it has been checked.
   SimObjectRef<Item> self(this);
   notifyCollision();
   if (self && mStuck)
      callback("onStickyCollision");
   if (!self)
      return;
   char coverage[32], liquid[16];
   snprintf(coverage, sizeof(coverage), "%g", mWaterCoverage);
   snprintf(liquid, sizeof(liquid), "%d", S32(mLiquidType));
   // Only the change between dry and wet raises a callback. The flag is set before the call
   // because nothing may be touched afterwards if the script deletes the item.
   if (!mInLiquid && mWaterCoverage != 0)
   {
      mInLiquid = true;
      callback("onEnterLiquid", coverage, liquid);
   }
   else if (mInLiquid && mWaterCoverage == 0)
   {
      mInLiquid = false;
      callback("onLeaveLiquid", liquid);
   }
}

void Item::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   MatrixF drawn = mObjToWorld;
   // With pos at 10 and posVec at -2, delta 0.5 draws the item at 9. Only the render matrix
   // changes; the simulated transform stays as it is.
   drawn.setPosition(mDelta.pos.plus(mDelta.posVec.times(delta)));
   setRenderMatrix(drawn);
   // unpackUpdate needs this to work out where the item was last drawn.
   mDelta.dt = delta;
}

//----------------------------------------------------------------------------
// Collision

bool Item::collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &)
{
   MatrixF at;
   // Only the position is passed on, so others meet the same unrotated box that the item moves
   // with.
   at.setPosition(getPosition());
   list->setTransform(&at, mObjScale);
   list->currentObject = this;
   list->addBox(mObjBox);
   return true;
}

void Item::collectConvexes(const Box3F &box, Convex *querying)
{
   if (!mShapeInstance || !box.overlaps(getWorldBox()))
      return;
   // A query may be repeated while an earlier box of this item is still in its working list;
   // without this search each repeat would add another.
   for (ConvexWorkingLink *link = querying->workingList.workNext; link != &querying->workingList;
        link = link->workNext)
      if (link->convex->kind == BoxConvexKind && link->convex->object == this)
         return;
   BoxConvex *convex = new BoxConvex;
   convex->object = this;
   convex->center = mObjBox.getCenter();
   convex->halfSize = mObjBox.max.minus(mObjBox.min).times(0.5f);
   getConvexList()->addToRing(convex);
   querying->appendWorkingConvex(convex);
}

//----------------------------------------------------------------------------
// Drawing and light

bool Item::prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState)
{
   if (mDamageState == Destroyed)
      return false;
   return Parent::prepRenderImage(state, stateKey, startZone, modifyBaseState);
}

void Item::renderPrimary(SceneState *state, SceneRenderImage *image)
{
   if (!mRotate)
   {
      Parent::renderPrimary(state, image);
      return;
   }
   // One turn about z every three seconds of simulation time.
   const F64 seconds = F64(Sim::getCurrentTime()) / 1000.0;
   const F32 angle = F32(std::fmod(seconds / 3.0, 1.0) * 2 * 3.141592653589793);
   const MatrixF kept = mRenderObjToWorld;
   MatrixF turned;
   AngAxisF(Point3F(0, 0, 1), angle).toMatrix(turned);
   turned.setPosition(kept.getPosition());
   // The parent draws with this matrix, so the turned one is swapped in for the call and the
   // interpolated one put back afterwards.
   mRenderObjToWorld = turned;
   Parent::renderPrimary(state, image);
   mRenderObjToWorld = kept;
}

bool Item::lightIntensity(U32 elapsedMs, F32 *intensity) const
{
   // The item's light type is passed on as an image light type, which is why the numbers of the
   // two enums must agree.
   if (!mItemData || !MountedImage::lightIntensity(mItemData->lightType, elapsedMs, mItemData->lightTime, intensity))
      return false;
   *intensity *= mFadeVal;
   return true;
}

void Item::registerLights(LightManager *manager, bool lightingScene)
{
   Parent::registerLights(manager, lightingScene);
   if (lightingScene || !mItemData || mItemData->lightType == ItemData::NoLight)
      return;
   // Checked again whenever lights are registered, so an item that is not static stays dark under
   // such a datablock.
   if (mItemData->lightOnlyStatic && !mStatic)
      return;
   F32 intensity = 0;
   if (!lightIntensity(U32(Sim::getCurrentTime() - mAddTime), &intensity))
      return;
   // Created on first use and reused afterwards. The item keeps ownership and the manager receives
   // only a plain pointer.
   if (!mLight)
      mLight.reset(new qnLightRecord);
   const ColorF &colour = mItemData->lightColor;
   mLight->type = qnLightRecord::Point;
   mLight->position = getWorldBox().getCenter();
   mLight->radius = mItemData->lightRadius;
   // Intensity scales the colour and not the radius: red 0.8 at intensity 0.5 is registered as
   // 0.4.
   mLight->colour = ColorF(unit(colour.red * intensity), unit(colour.green * intensity), unit(colour.blue * intensity),
                           unit(colour.alpha * intensity));
   manager->addLight(mLight.get());
}

//----------------------------------------------------------------------------
// Network

U32 Item::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & InitialUpdateMask) != 0))
   {
      stream->writeBit(mRotate);
      stream->writeBit(mStatic);
      stream->writeBit(mCollidable);
      if (stream->writeBit(mObjScale.x != 1 || mObjScale.y != 1 || mObjScale.z != 1))
         stream->writePoint3F(mObjScale);
   }
   // Without a ghost of the object on this connection the index is negative and only a clear bit
   // is sent. The timeout is not added to the returned mask, so it is not tried again for this
   // client.
   const S32 timeoutGhost =
      (mask & CollisionTimeoutMask) && mCollisionObject && connection ? connection->findGhostIndex(mCollisionObject) : -1;
   if (stream->writeBit(timeoutGhost >= 0))
      stream->writeUInt(U32(timeoutGhost), 12);
   if (stream->writeBit((mask & RotationMask) && !mRotate))
   {
      // The rotation is only ever about z, so the sign of the axis and the angle describe it
      // completely.
      AngAxisF turn;
      turn.setFromMatrix(mObjToWorld);
      stream->writeBit(turn.axis.z < 0);
      stream->write(turn.angle);
   }
   if (stream->writeBit((mask & PositionMask) != 0))
   {
      stream->writePoint3F(getPosition());
      // A resting item sends no velocity; the reader takes zero instead.
      if (!stream->writeBit(mAtRest))
         stream->writePoint3F(mVelocity);
      stream->writeBit(!(mask & NoWarpMask));
   }
   return left;
}

void Item::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // Marks the packet as bad and leaves at once. Fields read before the bad one keep their new
   // values, and the rest of the stream is not read.
   auto refuse = [&]() {
      if (connection)
         connection->setPacketError("Invalid packet.");
   };
   if (stream->readBit())
   {
      mRotate = stream->readBit();
      mStatic = stream->readBit();
      mCollidable = stream->readBit();
      Point3F scale(1, 1, 1);
      if (stream->readBit())
         stream->readPoint3F(&scale);
      if (!isFinite(scale))
         return refuse();
      setScale(scale);
   }
   if (stream->readBit())
   {
      const S32 index = S32(stream->readUInt(12));
      ShapeBase *object = connection ? dynamic_cast<ShapeBase *>(connection->ghostForIndex(index)) : nullptr;
      if (!object)
         return refuse();
      // The client starts its own full countdown here and is not told when the server's ends.
      setCollisionTimeout(object);
   }
   // Starts from the current transform, so a rotation or position that was not sent stays
   // unchanged.
   MatrixF placed = mObjToWorld;
   if (stream->readBit())
   {
      const bool down = stream->readBit();
      F32 angle = 0;
      stream->read(&angle);
      if (!std::isfinite(angle))
         return refuse();
      AngAxisF(Point3F(0, 0, down ? -1.0f : 1.0f), angle).toMatrix(placed);
      placed.setPosition(mObjToWorld.getPosition());
   }
   if (stream->readBit())
   {
      Point3F position;
      stream->readPoint3F(&position);
      // Has to be read before mVelocity is overwritten; the warp length below uses the mean of the
      // old and new speeds.
      const F32 oldSpeed = mVelocity.length();
      mAtRest = stream->readBit();
      Point3F velocity(0, 0, 0);
      if (!mAtRest)
         stream->readPoint3F(&velocity);
      if (!isFinite(position) || !isFinite(velocity))
         return refuse();
      mVelocity = velocity;
      // The bit is read first so that it is consumed even when the item is not yet added. An item
      // still being created has no drawn place to slide from and takes the position directly.
      if (stream->readBit() && isProperlyAdded())
      {
         // Warp towards the server's place over the next ticks, or take it
         // at once when it is near.
         mDelta.warpOffset = position.minus(mDelta.pos);
         const F32 maxTicks = F32(std::max(sMaxWarpTicks, 1));
         // Distance covered in one tick at the mean speed. Speeds 4 and 6 give 5 * 0.032 = 0.16,
         // so an offset of 0.4 needs 2.5 ticks, rounded to 3. Without noticeable speed the maximum
         // is used.
         const F32 step = (oldSpeed + mVelocity.length()) * 0.5f * TickSeconds;
         const F32 ticks = step > 0.00001f ? mDelta.warpOffset.length() / step : maxTicks;
         // The cap of a million keeps the conversion to an integer in range. At or below
         // sMinWarpTicks no warp is made.
         mDelta.warpTicks = ticks > sMinWarpTicks ? S32(std::max(std::floor(std::min(ticks, 1e6f) + 0.5f), 1.0f)) : 0;
         if (mDelta.warpTicks > 0)
         {
            mDelta.warpTicks = std::min(mDelta.warpTicks, S32(maxTicks));
            // The offset becomes one tick's share, which processTick adds on each warping tick.
            // The transform keeps its old position until then.
            mDelta.warpOffset = mDelta.warpOffset.times(1.0f / F32(mDelta.warpTicks));
         }
         else
         {
            // The place last drawn. posVec is rebuilt so that the same dt still gives this place:
            // with dt 0.5 the gap is half of posVec, the factor is 2, and pos + 0.5 * posVec lands
            // on it again. A gap of 0 would divide by zero and is skipped.
            const Point3F shown = mDelta.pos.plus(mDelta.posVec.times(mDelta.dt));
            const F32 gap = mDelta.pos.minus(shown).length();
            if (gap != 0)
               mDelta.posVec = shown.minus(position).times(mDelta.posVec.length() / gap);
            mDelta.pos = position;
            placed.setPosition(position);
         }
      }
      else
      {
         // Drops any warp still under way, which would otherwise carry the item off the place it
         // was just given.
         mDelta.warpTicks = 0;
         mDelta.posVec.set(0, 0, 0);
         mDelta.dt = 0;
         mDelta.pos = position;
         placed.setPosition(position);
      }
   }
   // Goes past Item::setTransform, which would wake an item the server has just declared at rest.
   ShapeBase::setTransform(placed);
}

//----------------------------------------------------------------------------
// Script methods

ConsoleMethod(Item, isStatic, bool, 2, 2, "()Is the object static (ie, non-movable)?")
{
   return object->isStatic();
}

ConsoleMethod(Item, isRotating, bool, 2, 2, "()Is the object still rotating?")
{
   // Reports the "rotate" field, not whether the item is physically moving.
   return object->isRotating();
}

ConsoleMethod(Item, setCollisionTimeout, bool, 3, 3, "(ShapeBase obj)Temporarily disable collisions against obj.")
{
   ShapeBase *other = nullptr;
   // Fails when the argument names no object of the wanted type, and then leaves a running timeout
   // untouched.
   if (!Sim::findObject(argv[2], other))
      return false;
   object->setCollisionTimeout(other);
   return true;
}

ConsoleMethod(Item, getLastStickyPos, const char *, 2, 2,
              "()Get the position on the surface on which the object is stuck.")
{
   // Holds the last contact recorded by stick, also after the item has been moved away from it. On
   // a client the result is a zero point.
   return scriptPointText(object->isServerObject() ? object->getLastStickyPos() : Point3F(0, 0, 0));
}

ConsoleMethod(Item, getLastStickyNormal, const char *, 2, 2,
              "()Get the normal of the surface on which the object is stuck.")
{
   return scriptPointText(object->isServerObject() ? object->getLastStickyNormal() : Point3F(0, 0, 0));
}
