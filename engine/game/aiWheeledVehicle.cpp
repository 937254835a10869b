#include "game/aiWheeledVehicle.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "math/mathRoutineTable.h"
#include "platform/platformString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

ImplementNetObjectClass(AIWheeledVehicle);

namespace
{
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

   /// The length of v in the horizontal plane.
   F32 level(const Point3F &v)
   {
      return std::sqrt(v.x * v.x + v.y * v.y);
   }

   /// "x y z" with the components a text leaves out at 0.
   Point3F scriptPoint(const char *text)
   {
      Point3F point(0, 0, 0);
      strScan(text, "%g %g %g", &point.x, &point.y, &point.z);
      return point;
   }
}

AIWheeledVehicle::AIWheeledVehicle()
   : mMoveState(Stopped), mMoveSpeed(1.0f), mMoveTolerance(0.25f), mMoveDestination(0, 0, 0),
     mLastLocation(0, 0, 0), mWasMoving(false), mMoveSlowdown(true), mSteerState(KeepSteering),
     mLastSteering(0)
{
}

void AIWheeledVehicle::processTick(const Move *move)
{
   // A callback that deletes the car waits for the tick's end.
   holdDeletion();
   Parent::processTick(move);
   releaseDeletion();
}

//-----------------------------------------------------------------------------
// What script sets

void AIWheeledVehicle::setMoveSpeed(F32 speed)
{
   // A NaN from script stops the car.
   mMoveSpeed = speed > 1 ? 1 : (speed > 0 ? speed : 0);
}

void AIWheeledVehicle::setMoveTolerance(F32 tolerance)
{
   mMoveTolerance = tolerance > 0.1f ? tolerance : 0.1f;
}

void AIWheeledVehicle::setMoveDestination(const Point3F &destination, bool slowdown)
{
   mMoveDestination = destination;
   mMoveSlowdown = slowdown;
   mMoveState = Moving;
}

//-----------------------------------------------------------------------------
// The move

void AIWheeledVehicle::callback(const char *name)
{
   if (mDataBlock)
      Con::callMethod(mDataBlock, 2, name, getIdText());
}

bool AIWheeledVehicle::getAIMove(Move *move)
{
   *move = NullMove;
   if (disableMove)
   {
      rigid.setAtRest();
      return true;
   }
   const Point3F location = getPosition();
   if (mMoveState == Moving)
      move->yaw = getSteeringAngle();
   if (mMoveState == Moving)
      drive(location, move);
   else
      mWasMoving = false;
   for (U32 slot = 0; slot < 4; slot++)
      move->trigger[slot] = getImageTriggerState(slot);
   move->trigger[4] = false;
   move->trigger[5] = false;
   return true;
}

void AIWheeledVehicle::drive(const Point3F &location, Move *move)
{
   const F32 dx = mMoveDestination.x - location.x, dy = mMoveDestination.y - location.y;
   if (std::fabs(dx) < mMoveTolerance && std::fabs(dy) < mMoveTolerance)
   {
      mMoveState = Stopped;
      mWasMoving = false;
      callback("onReachDestination");
      return;
   }

   // The way to go in world axes: the longer axis at full, the other in
   // proportion, each toward the destination's side (y too: a way always
   // northward would drive away from a destination to the south).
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
      x = sideOf(dx);
      y = sideOf(dy) * std::fabs(dy / dx);
   }
   else
   {
      x = sideOf(dx) * std::fabs(dx / dy);
      y = sideOf(dy);
   }

   // Into the car's frame: its heading is the yaw of its transform, so the
   // turned y is the share of the way that lies ahead (the throttle).
   const F32 heading = getTransform().toEulerAngles().z;
   MatrixF frame;
   mathEulerToMatrix(Point3F(0, 0, -(move->yaw + heading)), frame);
   Point3F turned;
   frame.transformVectorTo(Point3F(x, y, 0), turned);
   F32 speed = mMoveSpeed;
   const F32 distance = std::sqrt(dx * dx + dy * dy);
   if (mMoveSlowdown && distance < SlowdownDistance)
      speed *= distance / SlowdownDistance;
   move->x = turned.x * speed;
   move->y = turned.y * speed;

   // Stuck: the last driving move left the car exactly here.
   const bool stuck = mWasMoving && location.equals(mLastLocation);
   mLastLocation = location;
   mWasMoving = true;
   if (stuck)
   {
      callback("onMoveStuck");
      mMoveState = Stopped;
      mWasMoving = false;
   }
}

F32 AIWheeledVehicle::getSteeringAngle()
{
   const Box3F &box = mObjBox;
   const Point3F centre = box.getCenter();
   const Point3F worldCentre = getWorldBox().getCenter();
   // From the box's centre to the middle of its front face (+y forward).
   const Point3F offset(centre.x, box.max.y, centre.z);
   const Point3F unturned = worldCentre.plus(offset);
   const Point3F euler = getTransform().toEulerAngles();
   MatrixF turn;
   mathEulerToMatrix(euler, turn);
   Point3F turnedOffset;
   turn.transformVectorTo(offset, turnedOffset);
   const Point3F front = worldCentre.plus(turnedOffset);

   const F32 a = level(front.minus(worldCentre));
   const F32 b = level(mMoveDestination.minus(worldCentre));
   const F32 g = level(front.minus(mMoveDestination));
   // The destination (or the front) at the centre: no way to turn.
   if (a == 0 || b == 0)
      return 0;
   F32 cosine = (a * a + b * b - g * g) / (2 * a * b);
   cosine = cosine > 1 ? 1 : (cosine < -1 ? -1 : cosine);
   const F32 theta = std::acos(cosine);

   if (theta * 180 / 3.1415927f < AheadDegrees)
      mSteerState = mLastSteering == 0 ? KeepSteering : Straighten;
   else
   {
      MatrixF back;
      mathEulerToMatrix(euler.times(-1), back);
      const Point3F away = unturned.minus(mMoveDestination);
      const F32 r = back.m[0] * away.x + back.m[1] * away.y + back.m[2] * away.z;
      mSteerState = r < 0 ? TurnOtherWay : TurnOneWay;
   }

   // The turn's record is the angle the wheels are left at: the change
   // alone is 0 once they are held at the limit, and a car that forgot its
   // turn would never straighten again.
   const F32 current = steering.x;
   const F32 limit = dataBlock ? dataBlock->maxSteeringAngle : 0;
   const F32 m = limit <= theta ? limit : theta;
   F32 result = 0;
   switch (mSteerState)
   {
   case TurnOneWay:
      result = -m - current;
      mLastSteering = -m;
      break;
   case TurnOtherWay:
      result = m - current;
      mLastSteering = m;
      break;
   case Straighten:
      result = -current;
      mLastSteering = 0;
      break;
   default:
      break;
   }
   return result;
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(AIWheeledVehicle, stop, void, 2, 2, "()Stop moving.")
{
   object->stop();
}

ConsoleMethod(AIWheeledVehicle, setMoveSpeed, void, 3, 3, "( float speed )Sets the move speed for an AI object.")
{
   object->setMoveSpeed(F32(atof(argv[2])));
}

ConsoleMethod(AIWheeledVehicle, setMoveTolerance, void, 3, 3, "(float speed)Sets the movetolerance")
{
   object->setMoveTolerance(F32(atof(argv[2])));
}

ConsoleMethod(AIWheeledVehicle, setMoveDestination, void, 3, 4,
              "(Point3F goal, bool slowDown=true)Tells the AI to move to the location provided.")
{
   object->setMoveDestination(scriptPoint(argv[2]), argc < 4 || strToBool(argv[3]));
}

ConsoleMethod(AIWheeledVehicle, getMoveDestination, const char *, 2, 2,
              "()Returns the point the AI is set to move to.")
{
   const Point3F &point = object->getMoveDestination();
   char *buffer = Con::allocReturnBuffer(256);
   snprintf(buffer, 256, "%f %f %f", point.x, point.y, point.z);
   return buffer;
}
