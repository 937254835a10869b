// Player: the character a client steers with its moves. Each 32 ms tick
// updateMove turns the move into look angles and a velocity (running along
// the ground, jumping, falling, resistance, buoyancy and drag) and updatePos
// moves the player's box through the world: it slides along what it hits,
// steps up low obstacles, reports impacts and enters hard-landing recovery.
// findContact decides whether the player stands on a surface it can run or
// jump from, and touches triggers, items and corpses on the way.
//
// Invariants a caller must know:
// - The player collides as an axis-aligned box (its datablock's
//   boundingBox, times its scale, never rotated) whose origin is the middle
//   of its bottom face; its transform is a rotation about z by rot.z in
//   [0, 2 pi] plus its position.
// - head.x lies within the datablock's look angles; head.z within
//   +-maxFreelookAngle.
// - updatePos leaves the player where it was, with zero velocity, when five
//   tries of one tick all end against something.
// - Rays never hit a player that is not Enabled.
// - findContact, updatePos and step share process-wide poly lists: they are
//   not reentrant, except that moveBy may nest updatePos 16 deep.
//
// Dirty bits: 0x80 no warp (a transform set from outside), 0x2000000 the
// action animation, 0x4000000 the move state, 0x8000000 the impact sound.
//
// Ghost update, after ShapeBase's (not to the controlling client):
//   1 bit   move state follows (MoveMask or the initial update); then
//   F32 x9  position x y z, rot.z, velocity x y z, head.x, head.z
// Control state, after ShapeBase's: the same nine F32, then S32 jump delay
// left and U32 ticks since the last jump surface.
#pragma once
#include "collision/boxConvex.h"
#include "game/moveManager.h"
#include "game/playerData.h"
#include "game/shapeBase.h"

class Player : public ShapeBase
{
   DeclareConsoleClass(Player, ShapeBase);

public:
   enum
   {
      NoWarpMask = 0x80,
      ActionMask = ShapeBase::NextFreeMask,
      MoveMask = ShapeBase::NextFreeMask << 1,
      ImpactMask = ShapeBase::NextFreeMask << 2,
   };
   enum ActionState
   {
      NullState = 0,
      MoveState = 1,
      RecoverState = 2,
   };
   /// Object types the player reads.
   enum
   {
      StaticObjectType = 0x1,
      TerrainObjectType = 0x4,
      InteriorObjectType = 0x8,
      WaterObjectType = 0x10,
      TriggerObjectType = 0x20,
      StaticShapeObjectType = 0x2000,
      VehicleObjectType = 0x10000,
      CorpseObjectType = 0x100000,
      StaticTSObjectType = 0x1000000,
   };
   /// What the player's box moves against.
   static constexpr U32 MoveCollisionMask = TerrainObjectType | InteriorObjectType | WaterObjectType | PlayerObjectType |
                                        StaticShapeObjectType | VehicleObjectType | PhysicalZoneObjectType |
                                        StaticTSObjectType;
   /// What findContact also touches, on each side.
   static constexpr U32 ServerCollisionContactMask = MoveCollisionMask | ItemObjectType | TriggerObjectType |
                                                 CorpseObjectType;
   static constexpr U32 ClientCollisionContactMask = MoveCollisionMask | PhysicalZoneObjectType;

   static constexpr F32 Gravity = -20.0f;
   static constexpr F32 TickSec = 0.032f;
   /// Ticks after leaving a jump surface during which a jump is still
   /// allowed.
   static constexpr U32 JumpSkipContactsMax = 8;
   static constexpr S32 MoveRetryCount = 5;
   static constexpr F32 MinFaceDistance = 0.01f;
   static constexpr F32 TractionDistance = 0.03f;
   static constexpr F32 NormalElasticity = 0.01f;
   static constexpr F32 VerticalStepDot = 0.173f;
   static constexpr S32 MaxMoveByNesting = 16;
   /// Every value of a working query box never built.
   static constexpr F32 UnbuiltBoxValue = -1e9f;

   /// The last result of findContact.
   struct ContactInfo
   {
      bool hasNormal = false;
      bool jump = false;
      bool run = false;
      Point3F normal = Point3F(1, 1, 1);
   };

   /// Interpolation record of the last tick: its move and, for drawing
   /// between ticks, where it ended and the change back to its start.
   struct Delta
   {
      Move move;
      F32 dt = 1;
      Point3F pos = Point3F(0, 0, 100);
      Point3F rot = Point3F(0, 0, 0);
      Point3F head = Point3F(0, 0, 0);
      Point3F posVec = Point3F(0, 0, 0);
      Point3F rotVec = Point3F(0, 0, 0);
      Point3F headVec = Point3F(0, 0, 0);
   };

   /// The action animation the player shows (a table entry or a shape
   /// sequence past it; NullAnimation for none).
   struct ActionAnimation
   {
      U32 action = PlayerData::NullAnimation;
      bool forward = true;
      bool holdAtEnd = false;
      bool waitForEnd = false;
      bool firstPerson = false;
      bool atEnd = false;
   };

   Player();
   ~Player() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   /// Movement and collision for one move (null: the null move).
   void processTick(const Move *move) override;
   PlayerData *getPlayerData() const { return static_cast<PlayerData *>(mDataBlock); }
   // Until the full replication: the move state only.
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   /// Refuses ("Invalid packet.") a state that is not finite numbers.
   void readPacketData(GameConnection *connection, BitStream *stream) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   /// Refuses ("Invalid packet Player::unpackUpdate()") a state that is not
   /// finite numbers.
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

   // Movement.
   /// One tick of movement for a move (look, run, jump, forces, callbacks).
   void updateMove(const Move *move);
   bool canJump() const;
   /// The counts of the hard-landing recovery (state recover).
   void setState(ActionState state, U32 recoverTicks = 0);
   /// The recovery countdown, once a tick.
   void updateState();
   ActionState getState() const { return mState; }
   U32 getRecoverTicks() const { return mRecoverTicks; }

   // Position and collision.
   /// Rebuilds the convex working list when the player may leave the region
   /// it covers.
   void updateWorkingCollisionSet();
   void findContact(bool *run, bool *jump, VectorF *contactNormal);
   /// Moves the player by its velocity for time seconds; true when it moved
   /// at least 0.001 x its speed at the start.
   bool updatePos(F32 time = TickSec);
   /// Lifts position onto a low obstacle; false when there is none it can
   /// climb with the step left.
   bool step(Point3F *position, F32 *maxStep, F32 time);
   /// The transform from a position and a rotation about z (on a mount: from
   /// the mount point).
   void setPosition(const Point3F &position, const Point3F &rotation);
   /// The rotation by angle about z: columns 0 and 1 are the body's right
   /// and forward.
   static MatrixF rotationAboutZ(F32 angle);

   // Scene object operations.
   void setTransform(const MatrixF &transform) override;
   Point3F getVelocity() const override { return mVelocity; }
   void setVelocity(const Point3F &velocity) override;
   Point3F getMomentum() const override;
   void setMomentum(const Point3F &momentum) override;
   F32 getMass() const override { return mMass; }
   void applyImpulse(const Point3F &position, const Point3F &impulse) override;
   bool acceptsPush() override { return true; }
   /// A moving object pushes the player by displacement.
   bool pushBy(const Point3F &displacement) override;
   void onScaleChanged() override;
   void collectConvexes(const Box3F &box, Convex *querying) override;
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;

   // Animation hooks that the animation code fills in.
   /// Starts an action animation; here the record only.
   virtual void setActionThread(U32 action, bool forward, bool hold, bool wait, bool firstPerson, bool force);
   /// The move an AI controller supplies on the server; false without one.
   virtual bool getAIMove(Move *move);
   const ActionAnimation &getActionAnimation() const { return mActionAnimation; }

   // State that tests and the game read.
   const Point3F &getHead() const { return mHead; }
   const Point3F &getRotation() const { return mRot; }
   bool isFalling() const { return mFalling; }
   bool isInWater() const { return mInWater; }
   S32 getJumpDelayLeft() const { return mJumpDelay; }
   U32 getJumpSurfaceLastContact() const { return mJumpSurfaceLastContact; }
   const Point3F &getJumpSurfaceNormal() const { return mJumpSurfaceNormal; }
   S32 getContactTimer() const { return mContactTimer; }
   const ContactInfo &getContactInfo() const { return mContactInfo; }
   bool getImpactSound() const { return mImpactSound; }
   const Box3F &getScaledBox() const { return mScaledBox; }
   const Delta &getDelta() const { return mDelta; }

protected:
   void writeMoveState(BitStream *stream) const;
   /// False (nothing changed) for a state that is missing or not finite.
   bool readMoveState(BitStream *stream);
   /// Whether this player is the control object of this process's
   /// connection to its server.
   bool isClientControlObject() const;
   void setScaledBox();

   Delta mDelta;
   Point3F mHead;
   Point3F mRot;
   Point3F mVelocity;
   ActionState mState;
   bool mFalling;
   S32 mJumpDelay;
   S32 mContactTimer;
   Point3F mJumpSurfaceNormal;
   U32 mJumpSurfaceLastContact;
   bool mInWater;
   U32 mRecoverTicks;
   U32 mReversePending;
   ActionAnimation mActionAnimation;
   bool mImpactSound;
   /// Ticks until a mount may finish (sitting animation); 0 for none.
   U32 mMountPending;
   /// The death animation's displacement not yet applied (object axes).
   Point3F mDeathPosAdd;

   OrthoBoxConvex mConvex;
   Box3F mWorkingQueryBox;
   Box3F mScaledBox;
   ContactInfo mContactInfo;
   S32 mMoveByNesting;
};
