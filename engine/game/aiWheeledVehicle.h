// AIWheeledVehicle: a wheeled vehicle that drives itself to a destination
// on the server. Every server tick it makes its own move, which replaces any
// move the tick was given: the yaw turns the front wheels toward the
// destination (a change of the steering angle), y is the throttle, and the
// triggers copy the mounted images' trigger states. Its datablock's script
// hears "onReachDestination" and "onMoveStuck" (id).
//
// Invariants a caller must know:
// - With the vehicle's "disableMove" set the body is held at rest and the
//   move is the null move, whatever the move state.
// - The destination counts as reached within moveTolerance on each
//   horizontal axis. The car is stuck when a move made while driving finds
//   it exactly where the last one left it; the first move after setting out
//   from rest is never stuck.
// - A turn is remembered by the angle it leaves the wheels at, so a
//   destination that comes to lie ahead straightens them however long the
//   turn was held.
// - The steering decision never yields a number that is not one: a
//   destination or front point at the centre steers 0, and the cosine of
//   the angle to the destination is held within [-1, 1].
// - A callback may delete the car: it goes once its tick is over. Ghosts
//   never run any of this.
#pragma once
#include "game/vehicles/wheeledVehicle.h"

class AIWheeledVehicle : public WheeledVehicle
{
   DeclareConsoleClass(AIWheeledVehicle, WheeledVehicle);

public:
   enum MoveState
   {
      Stopped = 0,
      Moving = 1,
   };
   /// The last steering decision.
   enum SteerState
   {
      KeepSteering = 0,
      TurnOneWay = 1,
      TurnOtherWay = 2,
      Straighten = 3,
   };
   /// Within this horizontal distance of the destination the car slows.
   static constexpr F32 SlowdownDistance = 5.0f;
   /// A destination within this many degrees of straight ahead needs no turn.
   static constexpr F32 AheadDegrees = 5.0f;

   AIWheeledVehicle();

   void processTick(const Move *move) override;
   bool getAIMove(Move *move) override;
   /// The steering change toward the destination (the move's yaw).
   F32 getSteeringAngle();

   void stop() { mMoveState = Stopped; mWasMoving = false; }
   /// Clamped to [0, 1].
   void setMoveSpeed(F32 speed);
   /// At least 0.1.
   void setMoveTolerance(F32 tolerance);
   void setMoveDestination(const Point3F &destination, bool slowdown);

   S32 getMoveState() const { return mMoveState; }
   F32 getMoveSpeed() const { return mMoveSpeed; }
   F32 getMoveTolerance() const { return mMoveTolerance; }
   const Point3F &getMoveDestination() const { return mMoveDestination; }
   S32 getSteerState() const { return mSteerState; }
   F32 getLastSteering() const { return mLastSteering; }

private:
   /// The throttle toward the destination, and the reach and stuck tests.
   void drive(const Point3F &location, Move *move);
   void callback(const char *name);

   S32 mMoveState;
   F32 mMoveSpeed;
   F32 mMoveTolerance;
   Point3F mMoveDestination;
   Point3F mLastLocation;
   /// The last move was made while driving (the stuck test needs one).
   bool mWasMoving;
   bool mMoveSlowdown;
   S32 mSteerState;
   F32 mLastSteering;
};
