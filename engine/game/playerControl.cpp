// What the player does for the rest of the game: it controls another object
// and hands it its moves' controller, dismounts, turns into a corpse, names
// the part of its body a point hits, reports the mission area and regions,
// and supplies the eye, camera and muzzle transforms.
#include "game/player.h"

#include "collision/collision.h"
#include "collision/earlyOutPolyList.h"
#include "console/console.h"
#include "console/simManager.h"
#include "game/gameConnection.h"
#include "game/missionArea.h"
#include "math/mathRoutineTable.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <cstdio>

namespace
{
   /// Edges count as inside.
   bool rectContains(const RectI &r, const Point3F &position)
   {
      // Written as "not outside", so a point on an edge passes: a rect at 0 with an extent of 100
      // holds x = 100 but not 100.5. Height plays no part.
      return !(position.x < F32(r.point.x) || position.x > F32(r.point.x + r.extent.x) ||
               position.y < F32(r.point.y) || position.y > F32(r.point.y + r.extent.y));
   }

   /// The shape instance's transform of node, or null for none.
   const MatrixF *shapeNode(TSShapeInstance *instance, S32 node)
   {
      if (!instance || node < 0 || U32(node) >= instance->nodeTransforms.size())
         return nullptr;
      return &instance->nodeTransforms[U32(node)];
   }

   const char *const HeadLocations[9] = {"left_back",   "middle_back",   "right_back",
                                         "left_middle", "middle_middle", "right_middle",
                                         "left_front",  "middle_front",  "right_front"};
}

//-----------------------------------------------------------------------------
// The control chain

void Player::setControlObject(ShapeBase *object)
{
   // Controlling itself would make setControllingClient call itself without end, so the player's
   // own object counts as null and lets go of the present one.
   if (object == this)
      object = nullptr;
   ShapeBase *old = getControlObject();
   if (object == old)
      return;
   if (old)
      old->setControllingClient(nullptr);
   if (object)
   {
      // Whoever had the object, an object or a client, lets go.
      GameConnection *client = object->getControllingClient();
      // An object at the end of another player's chain also carries that player's client, but the
      // client's own control object is then the player. Only a client that controls this object
      // directly is cleared; the other must keep its player.
      if (client && client->getControlObject() == object)
         client->setControlObject(nullptr);
   }
   Parent::setControlObject(object);
   if (object && getControlObject() == object)
      object->setControllingClient(getControllingClient());
}

void Player::setControllingClient(GameConnection *connection)
{
   // The client travels down the chain: a controlled object that is itself a player hands it on to
   // its own control object. Passing null clears the chain the same way.
   Parent::setControllingClient(connection);
   if (ShapeBase *control = getControlObject())
      control->setControllingClient(connection);
}

void Player::queryCameraScope(NetConnection *connection, CameraScopeQuery *query)
{
   ShapeBase *control = getControlObject();
   if (!control || control == getObjectMount())
   {
      Parent::queryCameraScope(connection, query);
      return;
   }
   // Parent's query is skipped on this path and the scope is taken from the controlled object,
   // which may be far away. The player and its mount are therefore marked by hand.
   connection->markInScope(this);
   if (ShapeBase *mount = getObjectMount())
      connection->markInScope(mount);
   control->queryCameraScope(connection, query);
}

//-----------------------------------------------------------------------------
// Mounting

void Player::onUnmount(ShapeBase *object, S32 node)
{
   setActionThread(PlayerData::RootAnim, true, false, false, false, false);
   const MatrixF &transform = getTransform();
   // Only the heading survives the dismount; pitch and roll taken from the mount are dropped so
   // that the player stands upright. With transform(0, 1) = 1 and transform(1, 1) = 0 the result
   // is -atan2(-1, 0), or plus a quarter turn.
   const F32 yaw = -std::atan2(-transform(0, 1), transform(1, 1));
   setPosition(transform.getPosition(), Point3F(0, 0, yaw));
   Parent::onUnmount(object, node);
}

bool Player::checkDismountPoint(const MatrixF &oldTransform, const MatrixF &newTransform)
{
   Container *container = getContainer();
   if (!container)
      return false;
   ShapeBase *mount = getObjectMount();
   // The player and its mount stand where the ray begins and could block it. Both must be resumed
   // on each way out, so there is no return between here and the end.
   suspendCollision();
   if (mount)
      mount->suspendCollision();

   const Point3F from = oldTransform.getPosition(), to = newTransform.getPosition();
   RayHit hit;
   bool clear = !container->castRay(from, to, MoveCollisionMask, &hit);
   if (clear)
   {
      // Any polygon inside the box stood at the new place blocks it.
      Box3F box = mScaledBox;
      box.min = box.min.plus(to);
      box.max = box.max.plus(to);
      EarlyOutPolyList list;
      // Six planes facing outward close the box: with box.max.x = 5 the first gives 1 for x = 6,
      // which is outside, and -1 for x = 4. They cut the polygons found, so one merely near the
      // box does not count.
      list.clipPlanes.pushBack(Plane3F(1, 0, 0, -box.max.x));
      list.clipPlanes.pushBack(Plane3F(-1, 0, 0, box.min.x));
      list.clipPlanes.pushBack(Plane3F(0, 1, 0, -box.max.y));
      list.clipPlanes.pushBack(Plane3F(0, -1, 0, box.min.y));
      list.clipPlanes.pushBack(Plane3F(0, 0, 1, -box.max.z));
      list.clipPlanes.pushBack(Plane3F(0, 0, -1, box.min.z));
      container->gatherPolys(box, MoveCollisionMask, &list, nullptr, nullptr);
      clear = list.isEmpty();
   }

   if (mount)
      mount->resumeCollision();
   resumeCollision();
   return clear;
}

//-----------------------------------------------------------------------------
// Damage

void Player::updateDamageLevel()
{
   PlayerData *data = getPlayerData();
   // The state follows changes of the damage; a state script set stays
   // until the damage changes, and Destroyed stays for good.
   if (isServerObject() && data && mDamage != mStateDamage)
   {
      mStateDamage = mDamage;
      if (mDamageState != Destroyed)
         setDamageState(mDamage >= data->maxDamage ? Disabled : Enabled);
   }
   if (mDamageThread && mShapeInstance && data && data->destroyedLevel > 0)
      mShapeInstance->setPos(mDamageThread, mDamage / data->destroyedLevel);
}

void Player::updateDamageState()
{
   // Exactly one of the two type bits is set on leaving, so a search by type mask finds either a
   // player or a corpse. Disabled and Destroyed both count as a corpse.
   if (mDamageState == Enabled)
   {
      mTypeMask &= ~U32(CorpseObjectType);
      mTypeMask |= PlayerObjectType;
   }
   else
   {
      mTypeMask &= ~U32(PlayerObjectType);
      mTypeMask |= CorpseObjectType;
   }
   Parent::updateDamageState();
}

void Player::getDamageLocation(const Point3F &point, const char *&vertical, const char *&quadrant)
{
   PlayerData *data = getPlayerData();
   Point3F p = point;
   getWorldTransform().transformPoint(p);
   const Point3F &box = data->boundingBox;
   // With the default box height of 2.3 the legs reach up to 1.265 and the torso up to 1.955; a
   // point on a limit belongs to the lower part.
   if (p.z <= data->boxTorsoPercentage * box.z)
      vertical = "legs";
   else if (p.z <= data->boxHeadPercentage * box.z)
      vertical = "torso";
   else
      vertical = "head";

   if (vertical[0] != 'h')
   {
      if (p.y >= 0)
         quadrant = p.x <= 0 ? "front_left" : "front_right";
      else
         quadrant = p.x <= 0 ? "back_left" : "back_right";
      return;
   }
   // The head's rows run along y against the box's x size and its columns
   // along x against its y size (a square box makes the two agree).
   const F32 back = box.x * (F32(data->boxHeadBackPercentage) - 0.5f);
   // Cast because these fields are whole numbers. With the defaults 0 and 1 and a box side of 1
   // the limits are -0.5 and 0.5, so a point within the box falls into the middle row and column.
   const F32 front = box.x * (F32(data->boxHeadFrontPercentage) - 0.5f);
   const F32 left = box.y * (F32(data->boxHeadLeftPercentage) - 0.5f);
   const F32 right = box.y * (F32(data->boxHeadRightPercentage) - 0.5f);
   // The row is already multiplied by three. With limits of -0.5 and 0.5 a point at x = 0.6, y =
   // 0.6 gives 6 + 2 = 8, right_front.
   const S32 row = p.y < back ? 0 : (p.y <= front ? 3 : 6);
   const S32 column = p.x < left ? 0 : (p.x <= right ? 1 : 2);
   quadrant = HeadLocations[row + column];
}

//-----------------------------------------------------------------------------
// The mission area and regions

void Player::updateMissionArea()
{
   MissionArea *area = nullptr;
   if (!Sim::findObject("MissionArea", area))
      return;
   const Point3F position = getPosition();
   const bool inside = rectContains(area->getArea(), position);
   // Scripts hear only of a crossing. The flag is set before the call, so a check made while the
   // script runs does not report it twice.
   if (inside != mInMissionArea)
   {
      mInMissionArea = inside;
      Con::callMethod(mDataBlock, 2, inside ? "onEnterMissionArea" : "onLeaveMissionArea", getIdText());
   }

   SimGroup *regions = nullptr;
   if (!Sim::findObject("MissionRegions", regions))
      return;
   // The first region that holds the player is its region: one standing
   // where two overlap stays in the first, with no calls.
   S32 found = 0;
   for (SimObject *member : *regions)
   {
      MissionRegion *region = dynamic_cast<MissionRegion *>(member);
      if (region && rectContains(region->getArea(), position))
      {
         found = S32(region->getId());
         break;
      }
   }
   if (found != mMissionRegion)
      changeMissionRegion(found);
}

// Leaving and entering are reported as a pair even when one side is 0: walking from open ground
// into region 12 calls leave with 0, then enter with 12. mMissionRegion changes between the calls,
// so each one sees the region it speaks of.
void Player::changeMissionRegion(S32 region)
{
   char self[16], text[16];
   snprintf(self, sizeof(self), "%u", U32(getId()));
   snprintf(text, sizeof(text), "%d", mMissionRegion);
   Con::callMethod(mDataBlock, 3, "onLeaveMissionRegion", self, text);
   mMissionRegion = region;
   snprintf(text, sizeof(text), "%d", region);
   Con::callMethod(mDataBlock, 3, "onEnterMissionRegion", self, text);
}

//-----------------------------------------------------------------------------
// The camera, the eye and the muzzle

void Player::getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation)
{
   ShapeBase *control = getControlObject();
   if (control && control == getObjectMount())
   {
      control->getCameraParameters(minDist, maxDist, offset, rotation);
      return;
   }
   PlayerData *data = getPlayerData();
   const F32 scale = getScale().y;
   *minDist = data ? data->cameraMinDist * scale : 0;
   *maxDist = data ? data->cameraMaxDist * scale : 0;
   offset->set(0, 0, 0);
   rotation->identity();
}

void Player::eyeTransformFrom(const MatrixF &object, MatrixF *transform)
{
   MatrixF yaw, pitch, look;
   mathEulerToMatrix(Point3F(0, 0, mHead.z), yaw);
   mathEulerToMatrix(Point3F(mHead.x, 0, 0), pitch);
   // The pitch is multiplied in on the right, so the head tips about its own side axis after
   // turning, and looking up while turned aside adds no roll.
   mathMatrixMultiply(yaw, pitch, look);
   PlayerData *data = getPlayerData();
   Point3F eye;
   // Only the node's position is used, as the direction comes from mHead. Without a shape or an
   // eye node the centre of the object's box serves.
   if (const MatrixF *node = shapeNode(mShapeInstance, data ? data->eyeNode : -1))
      eye = node->getPosition();
   else
      eye = mObjBox.getCenter();
   const Point3F &scale = getScale();
   look.setPosition(Point3F(eye.x * scale.x, eye.y * scale.y, eye.z * scale.z));
   mathMatrixMultiply(object, look, *transform);
}

void Player::getEyeTransform(MatrixF *transform)
{
   eyeTransformFrom(getTransform(), transform);
}

void Player::getRenderEyeTransform(MatrixF *transform)
{
   eyeTransformFrom(getRenderTransform(), transform);
}

// Both muzzle getters end here. ShapeBase's versions are called by their full names, since the
// player's own would lead straight back to this method.
void Player::muzzleTransformFrom(U32 slot, bool render, MatrixF *transform)
{
   MatrixF retraction, image, working;
   if (render)
   {
      getRenderRetractionTransform(slot, &retraction);
      getRenderImageTransform(slot, &image);
   }
   else
   {
      getRetractionTransform(slot, &retraction);
      getImageTransform(slot, &image);
   }
   suspendCollision();
   RayHit hit;
   Container *container = getContainer();
   if (mDamageState == Enabled && container &&
       container->castRay(image.getPosition(), retraction.getPosition(), 0xFFFFFFFF, &hit))
   {
      // Something between the weapon and its muzzle: fire from there.
      working = retraction;
      working.setPosition(hit.point);
   }
   else if (render)
      ShapeBase::getRenderMuzzleTransform(slot, &working);
   else
      ShapeBase::getMuzzleTransform(slot, &working);
   resumeCollision();

   // Table actions aim by the body's heading and the head's pitch, so shots go where the player
   // looks and not where the animated arm points. In other actions the weapon's own transform is
   // used whole.
   if (mActionAnimation.action >= PlayerData::NumTableActionAnims)
   {
      *transform = working;
      return;
   }
   MatrixF pitch;
   mathEulerToMatrix(Point3F(mHead.x, 0, 0), pitch);
   mathMatrixMultiply(render ? getRenderTransform() : getTransform(), pitch, *transform);
   transform->setPosition(working.getPosition());
}

void Player::getMuzzleTransform(U32 slot, MatrixF *transform)
{
   muzzleTransformFrom(slot, false, transform);
}

void Player::getRenderMuzzleTransform(U32 slot, MatrixF *transform)
{
   muzzleTransformFrom(slot, true, transform);
}

void Player::calcRenderData()
{
   mWeaponBackFraction = 0;
   Container *container = getContainer();
   if (!container || !getMountedImage(0))
      return;
   MatrixF image, retraction;
   getRenderImageTransform(0, &image);
   getRenderRetractionTransform(0, &retraction);
   suspendCollision();
   RayHit hit;
   // hit.t is the fraction of the way to the muzzle: a wall met at 0.25 gives 0.75, while one near
   // the tip gives almost 0. Water does not push the weapon back.
   if (container->castRay(image.getPosition(), retraction.getPosition(), ~U32(WaterObjectType), &hit) && hit.t < 1)
      mWeaponBackFraction = 1 - hit.t;
   resumeCollision();
}

//-----------------------------------------------------------------------------
// Script methods

namespace
{
   bool scanPoint(const char *text, Point3F *point)
   {
      // Coordinates absent from the text stay 0, so "5 6" gives (5, 6, 0).
      point->set(0, 0, 0);
      return sscanf(text, "%g %g %g", &point->x, &point->y, &point->z) >= 1;
   }
}

ConsoleMethod(Player, getDamageLocation, const char *, 3, 3, "(Point3F pos)")
{
   Point3F point;
   scanPoint(argv[2], &point);
   const char *vertical = "", *quadrant = "";
   object->getDamageLocation(point, vertical, quadrant);
   char *buffer = Con::allocReturnBuffer(128);
   snprintf(buffer, 128, "%s %s", vertical, quadrant);
   return buffer;
}

ConsoleMethod(Player, setControlObject, bool, 3, 3, "(ShapeBase obj)")
{
   ShapeBase *control = nullptr;
   if (Sim::findObject(argv[2], control))
   {
      object->setControlObject(control);
      return true;
   }
   object->setControlObject(nullptr);
   return false;
}

ConsoleMethod(Player, getControlObject, S32, 2, 2, "Get the current control object.")
{
   ShapeBase *control = object->getControlObject();
   return control ? S32(control->getId()) : 0;
}

ConsoleMethod(Player, clearControlObject, void, 2, 2, "")
{
   object->setControlObject(nullptr);
}

ConsoleMethod(Player, checkDismountPoint, bool, 4, 4, "(Point3F oldPos, Point3F pos)")
{
   Point3F from, to;
   scanPoint(argv[2], &from);
   scanPoint(argv[3], &to);
   // The matrices get positions only, which is all that checkDismountPoint reads.
   MatrixF oldTransform, newTransform;
   oldTransform.setPosition(from);
   newTransform.setPosition(to);
   return object->checkDismountPoint(oldTransform, newTransform);
}
