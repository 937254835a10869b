// AIPlayer: a player that steers itself on the server. Script gives it a
// destination, a move speed and something to aim at; on every server tick
// it runs without a client's move it makes its own: it turns toward the aim
// point, walks toward the destination (slowing down within SlowdownDistance
// of it) and copies its images' triggers. Its datablock's script hears
// "onReachDestination", "onMoveStuck", "onTargetEnterLOS" and
// "onTargetExitLOS" (id).
//
// Invariants a caller must know:
// - A connection that controls the player (a client's or an AIConnection)
//   moves it instead, and none of this runs; ghosts never run it.
// - The move's yaw is the turn still needed, in (-pi, pi]; x and y are the
//   walk in the player's frame after that turn, at most moveSpeed.
// - The destination counts as reached within moveTolerance on each
//   horizontal axis. The player is stuck when a move made while walking
//   finds the eye exactly where the last one left it; the first move after
//   setting out from rest is never stuck.
// - The aim object becomes none when it is deleted. A callback may delete
//   the player: it goes once its tick is over.
#pragma once
#include "console/simObject.h"
#include "game/player.h"

class AIPlayer : public Player
{
   DeclareConsoleClass(AIPlayer, Player);

public:
   enum
   {
      /// Set on every AI player; not published to script.
      AIObjectType = 0x2000000,
      /// What blocks the line of sight: static objects, terrain, interiors
      /// and static shapes.
      SightBlockingTypes = 0x200D,
   };
   enum MoveState
   {
      Stopped = 0,
      Moving = 1,
   };
   /// Within this horizontal distance of the destination the walk slows.
   static constexpr F32 SlowdownDistance = 5.0f;

   AIPlayer();

   void processTick(const Move *move) override;
   bool getAIMove(Move *move) override;

   void stop() { mMoveState = Stopped; mWasMoving = false; }
   void clearAim();
   /// Clamped to [0, 1].
   void setMoveSpeed(F32 speed);
   void setMoveDestination(const Point3F &destination, bool slowdown);
   void setAimLocation(const Point3F &location);
   /// Keeps object only if it is a game object; offset applies only then.
   void setAimObject(GameBase *object, const Point3F &offset);

   S32 getMoveState() const { return mMoveState; }
   F32 getMoveSpeed() const { return mMoveSpeed; }
   F32 getMoveTolerance() const { return mMoveTolerance; }
   const Point3F &getMoveDestination() const { return mMoveDestination; }
   const Point3F &getAimLocation() const { return mAimLocation; }
   GameBase *getAimObject() const { return mAimObject; }
   bool isTargetInLOS() const { return mTargetInLOS; }

private:
   /// The move's yaw and pitch toward the aim point (or the destination).
   void aim(const Point3F &location, F32 yaw, F32 headPitch, Move *move);
   /// The move's walk toward the destination, and the reach and stuck tests.
   void walk(const Point3F &location, F32 yaw, Move *move);
   /// Tells script when the aim object comes into or goes out of sight.
   void testLineOfSight();
   void callback(const char *name);

   S32 mMoveState;
   F32 mMoveSpeed;
   F32 mMoveTolerance;
   Point3F mMoveDestination;
   Point3F mLastLocation;
   /// Whether the last move was made walking, so that mLastLocation holds.
   bool mWasMoving;
   bool mMoveSlowdown;
   SimObjectRef<GameBase> mAimObject;
   bool mAimLocationSet;
   Point3F mAimLocation;
   bool mTargetInLOS;
   Point3F mAimOffset;
};
