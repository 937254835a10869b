/*
 * Turns the goals that script stores into one Move for each call of getAIMove. The order there
 * matters: aim writes the turn and the head's pitch, walk converts the way to the destination into
 * the frame that turn will give, and testLineOfSight comes last. mWasMoving and mLastLocation
 * carry the stuck test from one move to the next. Callbacks run while the move is being built, so
 * script may change this state halfway through.
 */
#include "game/aiPlayer.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simBase.h"
#include "math/mathRoutineTable.h"
#include "platform/platformString.h"
#include "collision/collision.h"
#include "sim/container.h"

#include <cmath>
#include <cstdlib>

ImplementNetObjectClass(AIPlayer);

namespace
{
   const F32 Pi = F32(M_PI);
   const F32 TwoPi = F32(2 * M_PI);
   /// A coordinate difference below this counts as none.
   const F32 Nearly = 1e-6f;

   bool none(F32 value)
   {
      return std::fabs(value) < Nearly;
   }

   F32 sideOf(F32 difference)
   {
      return difference < 0 ? -1.0f : 1.0f;
   }

   /// "x y z" with the components a text leaves out at 0.
   Point3F scriptPoint(const char *text)
   {
      Point3F point(0, 0, 0);
      strScan(text, "%g %g %g", &point.x, &point.y, &point.z);
      return point;
   }

   const char *pointText(const Point3F &point)
   {
      // The text has to outlive this call, so it goes into the console's return buffer. %g keeps
      // six significant digits: 1234.567 comes back as 1234.57.
      char *buffer = Con::allocReturnBuffer(256);
      strFormat(buffer, 256, "%g %g %g", point.x, point.y, point.z);
      return buffer;
   }
}

AIPlayer::AIPlayer()
   : mMoveState(Stopped), mMoveSpeed(1.0f), mMoveTolerance(0.25f), mMoveDestination(0, 0, 0),
     mLastLocation(0, 0, 0), mWasMoving(false), mMoveSlowdown(true), mAimLocationSet(false),
     mAimLocation(0, 0, 0), mTargetInLOS(false), mAimOffset(0, 0, 0)
{
   mTypeMask |= AIObjectType;
}

void AIPlayer::processTick(const Move *move)
{
   // A callback that deletes the player waits for the tick's end.
   holdDeletion();
   Parent::processTick(move);
   releaseDeletion();
}

//-----------------------------------------------------------------------------
// What script sets

void AIPlayer::clearAim()
{
   mAimObject = nullptr;
   mAimLocationSet = false;
   mAimOffset.set(0, 0, 0);
}

void AIPlayer::setMoveSpeed(F32 speed)
{
   // A NaN from script stops the walk.
   mMoveSpeed = speed > 1 ? 1 : (speed > 0 ? speed : 0);
}

void AIPlayer::setMoveDestination(const Point3F &destination, bool slowdown)
{
   mMoveDestination = destination;
   mMoveSlowdown = slowdown;
   // mWasMoving is left alone, so a destination changed in mid-walk keeps the stuck test running,
   // while one given at rest starts with it off.
   mMoveState = Moving;
}

void AIPlayer::setAimLocation(const Point3F &location)
{
   mAimObject = nullptr;
   mAimLocationSet = true;
   mAimLocation = location;
   mAimOffset.set(0, 0, 0);
}

void AIPlayer::setAimObject(GameBase *object, const Point3F &offset)
{
   mAimObject = object;
   mAimOffset = object ? offset : Point3F(0, 0, 0);
   // Starting from unseen makes the next test report onTargetEnterLOS for the new object if it is
   // in view, even when the old one was too.
   mTargetInLOS = false;
}

//-----------------------------------------------------------------------------
// The move

void AIPlayer::callback(const char *name)
{
   if (mDataBlock)
      Con::callMethod(mDataBlock, 2, name, getIdText());
}

bool AIPlayer::getAIMove(Move *move)
{
   *move = NullMove;
   MatrixF eye;
   getEyeTransform(&eye);
   const Point3F location = eye.getPosition();
   F32 yaw = mRot.z;
   const F32 headPitch = mHead.x;

   // A walking player with nothing to aim at still goes through aim, which then turns it to the
   // destination. Pitch is a change, so an idle head is levelled by minus its current pitch.
   if (mAimObject || mAimLocationSet || mMoveState == Moving)
      aim(location, yaw, headPitch, move);
   else
      move->pitch = -headPitch;
   if (mMoveState == Moving)
      walk(location, yaw, move);
   else
      mWasMoving = false;
   if (mAimObject)
      testLineOfSight();

   for (U32 slot = 0; slot < U32(MaxMountedImages); slot++)
      move->trigger[slot] = getImageTriggerState(slot);
   return true;
}

void AIPlayer::aim(const Point3F &location, F32 yaw, F32 headPitch, Move *move)
{
   // Read anew for each move, so the aim follows a moving object; mAimLocation keeps the last
   // point used.
   if (GameBase *object = mAimObject)
      mAimLocation = object->getPosition().plus(mAimOffset);
   else if (!mAimLocationSet)
      mAimLocation = mMoveDestination;
   F32 dx = mAimLocation.x - location.x, dy = mAimLocation.y - location.y;
   dx = none(dx) ? 0 : dx;
   dy = none(dy) ? 0 : dy;
   // A point straight above or below has no heading. Going on would take atan2(0, 0), which is 0,
   // and turn the player toward +y for no reason.
   if (dx == 0 && dy == 0)
      return;

   // The turn still needed, the short way round.
   while (yaw > TwoPi)
      yaw -= TwoPi;
   while (yaw < -TwoPi)
      yaw += TwoPi;
   // With dx first, atan2 measures the heading from +y toward +x. Heading -pi/2 at yaw 0 goes from
   // -pi/2 to 3pi/2 and back to -pi/2; heading 0 at yaw 3pi/2 goes from -3pi/2 to pi/2.
   F32 turn = std::atan2(dx, dy) - yaw;
   if (turn < 0)
      turn += TwoPi;
   else if (turn >= TwoPi)
      turn -= TwoPi;
   if (turn > Pi)
      turn -= TwoPi;
   else if (turn < -Pi)
      turn += TwoPi;
   move->yaw = turn;

   if (mAimObject || mAimLocationSet)
   {
      const F32 level = std::sqrt(dx * dx + dy * dy);
      // atan2(level, height) is the angle from straight up, so taking off pi/2 makes level 0 and
      // up negative: 10 away and 10 higher gives pi/4 - pi/2 = -pi/4.
      const F32 pitch = std::atan2(level, mAimLocation.z - location.z) - Pi / 2;
      if (std::fabs(pitch) > 0.01f)
         move->pitch = pitch - headPitch;
   }
   else
      move->pitch = -headPitch;
}

void AIPlayer::walk(const Point3F &location, F32 yaw, Move *move)
{
   const F32 dx = mMoveDestination.x - location.x, dy = mMoveDestination.y - location.y;
   // A square, not a circle: at a tolerance of 0.25, offsets of 0.2 and 0.2 count as arrived
   // though the distance is about 0.28.
   if (std::fabs(dx) < mMoveTolerance && std::fabs(dy) < mMoveTolerance)
   {
      // Stopped before the callback, so that a script which sets the next destination in
      // onReachDestination leaves the player Moving.
      mMoveState = Stopped;
      mWasMoving = false;
      callback("onReachDestination");
      return;
   }

   // The way to go in world axes: the longer axis at full, the other in
   // proportion.
   F32 x, y;
   if (none(dx))
   {
      x = 0;
      y = sideOf(dy);
   }
   else if (none(dy))
   {
      x = sideOf(dx);
      y = 0;
   }
   else if (std::fabs(dx) > std::fabs(dy))
   {
      // For dx = 10 and dy = -5 this gives x = 1 and y = -0.5.
      x = sideOf(dx);
      y = sideOf(dy) * std::fabs(dy / dx);
   }
   else
   {
      x = sideOf(dx) * std::fabs(dx / dy);
      y = sideOf(dy);
   }

   // Into the player's frame once the move's turn is made.
   MatrixF frame;
   // The turn in move->yaw is included because x and y are meant for the player's frame after it.
   // Once that turn faces the destination, right comes out 0 and the whole way is forward.
   mathEulerToMatrix(Point3F(0, 0, -(yaw + move->yaw)), frame);
   const F32 right = frame.m[0] * x + frame.m[1] * y;
   const F32 forward = frame.m[4] * x + frame.m[5] * y;
   F32 speed = mMoveSpeed;
   const F32 distance = std::sqrt(dx * dx + dy * dy);
   // At 2.5 from the destination, half of SlowdownDistance, the speed is halved.
   if (mMoveSlowdown && distance < SlowdownDistance)
      speed *= distance / SlowdownDistance;
   move->x = right * speed;
   move->y = forward * speed;

   // Stuck: the last walking move left the eye exactly here.
   const bool stuck = mWasMoving && location.equals(mLastLocation);
   // Must follow the comparison above; stored earlier, the location would equal itself and every
   // move after the first would count as stuck.
   mLastLocation = location;
   mWasMoving = true;
   if (stuck)
   {
      callback("onMoveStuck");
      mMoveState = Stopped;
      mWasMoving = false;
   }
}

void AIPlayer::testLineOfSight()
{
   GameBase *object = mAimObject;
   Container *container = getContainer();
   if (!object || !container)
      return;
   MatrixF eye;
   getEyeTransform(&eye);
   RayHit hit;
   // The ray ends at the centre of the object's box, so the aim offset plays no part in whether it
   // is seen.
   const bool blocked =
      container->castRay(eye.getPosition(), object->getWorldBox().getCenter(), SightBlockingTypes, &hit);
   if (blocked && mTargetInLOS)
   {
      callback("onTargetExitLOS");
      mTargetInLOS = false;
   }
   else if (!blocked && !mTargetInLOS)
   {
      callback("onTargetEnterLOS");
      mTargetInLOS = true;
   }
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(AIPlayer, stop, void, 2, 2, "()Stop moving.")
{
   object->stop();
}

ConsoleMethod(AIPlayer, clearAim, void, 2, 2, "()Stop aiming at anything.")
{
   object->clearAim();
}

ConsoleMethod(AIPlayer, setMoveSpeed, void, 3, 3, "( float speed )Sets the move speed for an AI object.")
{
   object->setMoveSpeed(F32(atof(argv[2])));
}

ConsoleMethod(AIPlayer, setMoveDestination, void, 3, 4,
              "(Point3F goal, bool slowDown=true)Tells the AI to move to the location provided.")
{
   object->setMoveDestination(scriptPoint(argv[2]), argc < 4 || strToBool(argv[3]));
}

ConsoleMethod(AIPlayer, getMoveDestination, const char *, 2, 2, "()Returns the point the AI is set to move to.")
{
   return pointText(object->getMoveDestination());
}

ConsoleMethod(AIPlayer, setAimLocation, void, 3, 3, "( Point3F target )Tells the AI to aim at the location provided.")
{
   object->setAimLocation(scriptPoint(argv[2]));
}

ConsoleMethod(AIPlayer, getAimLocation, const char *, 2, 2, "()Returns the point the AI is aiming at.")
{
   return pointText(object->getAimLocation());
}

ConsoleMethod(AIPlayer, setAimObject, void, 3, 4,
              "( GameBase obj, [Point3F offset] )Sets the bot's target object. Optionally set an offset from target "
              "location.")
{
   // An unknown name and an object that is not a GameBase both end as null here, which drops the
   // current aim object.
   GameBase *target = dynamic_cast<GameBase *>(Sim::findObject(argv[2]));
   object->setAimObject(target, argc == 4 ? scriptPoint(argv[3]) : Point3F(0, 0, 0));
}

ConsoleMethod(AIPlayer, getAimObject, S32, 2, 2, "()Gets the object the AI is targeting.")
{
   GameBase *target = object->getAimObject();
   return target ? S32(target->getId()) : -1;
}
