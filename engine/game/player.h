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
// Ticks: on the server and on the controlling client (prediction) every
// move runs movement and collision; other clients' ghosts run their last
// move for at most $Player::maxPredictionTicks ticks after an update, and
// only while they are drawn or updated. A ghost corrected by the server
// warps there over at most $Player::maxWarpTicks ticks.
//
// Dirty bits: 0x80 no warp (a transform set from outside), 0x2000000 the
// action animation, 0x4000000 the move state, 0x8000000 the impact sound.
//
// Ghost update, after ShapeBase's (playerNet.cpp):
//   1 bit   impact follows (not initial): 3 bits impact-sound flag
//   1 bit   script action follows: action 9 bits; hold, atEnd, firstPerson
//           bits; unless atEnd, 1 bit position follows and 6-bit signed pos
//   1 bit   arm action follows: 9 bits
//   1 bit   the controlling client's own copy: nothing more follows
//   1 bit   move state follows: falling bit; state 3 bits; recover bit and
//           7 bits recoverTicks; position (packed point, 0.01); 1 bit moving
//           and velocity direction (normal as angles, 10) and speed x 32 (13
//           bits, at most 8191); yaw / 2 pi (7 bits); head.x and head.z over
//           maxLookAngle (6-bit signed each, clamped); the last move; 1 bit
//           warp allowed
//   5 bits  energy / maxEnergy
// Control state, after ShapeBase's: state 3 bits; 1 bit + 7 bits recover
// ticks; 1 bit + 7 bits jump delay; 1 bit not mounted: position and velocity
// (6 x F32) and min(ticks since the jump surface, 15) in 4 bits; head.x,
// head.z, rot.z (3 x F32); 1 bit control object: its ghost index (12 bits)
// and its own control state.
#pragma once
#include "collision/boxConvex.h"
#include "game/moveManager.h"
#include "game/playerData.h"
#include "game/shapeBase.h"

class AudioProfile;
class ParticleEmitter;
class TSThread;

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
      /// Ticks of warp left and the change of position and rotation each.
      S32 warpTicks = 0;
      Point3F warpOffset = Point3F(0, 0, 0);
      Point3F rotOffset = Point3F(0, 0, 0);
   };

   /// The action animation the player shows (a table entry or a shape
   /// sequence past it; NullAnimation for none).
   struct ActionAnimation
   {
      U32 action = PlayerData::NullAnimation;
      TSThread *thread = nullptr;
      /// Ticks before another action may replace this one.
      S32 delayTicks = 0;
      bool forward = true;
      bool firstPerson = false;
      bool waitForEnd = false;
      bool holdAtEnd = false;
      bool animateOnServer = false;
      bool atEnd = false;
   };
   /// The arm pose (the look action, or one script asked for).
   struct ArmAnimation
   {
      U32 action = PlayerData::NullAnimation;
      TSThread *thread = nullptr;
   };

   /// "$Player::minWarpTicks", "$Player::maxWarpTicks",
   /// "$Player::maxPredictionTicks".
   static F32 sMinWarpTicks;
   static S32 sMaxWarpTicks;
   static S32 sMaxPredictionTicks;
   static bool sRenderMyPlayer;
   static bool sRenderMyItems;
   /// A new action keeps this many ticks before motion may replace it.
   static constexpr S32 ActionDelayTicks = 4;
   /// The landing plays backward at this rate to end a recovery.
   static constexpr F32 LandReverseScale = 0.25f;
   /// Above this squared speed the backward landing ends at once.
   static constexpr F32 SlowStandSpeedSquared = 1.69f;
   static constexpr F32 AnimationTransitionTime = 0.25f;
   static constexpr F32 JumpTransitionTime = 0.15f;
   /// Ticks a sitting action holds a client's copy before it may change
   /// (13 x 32).
   static constexpr S32 SittingMountPending = 416;
   /// Head pitch range the arm and head threads map onto 0..1 (+-80 deg).
   static constexpr F32 LookPitchRange = 1.396263f;

   Player();
   ~Player() override;
   static void declareFields();
   static void consoleInit();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   /// One tick: the control object's share of the move, warping, then
   /// movement and collision for the move (null: the AI's move on the
   /// server, the last move on a predicting ghost).
   void processTick(const Move *move) override;
   /// Client: shows the player dt (1..0) of a tick before the last tick.
   void interpolateTick(F32 dt) override;
   /// Client: animation, effects and the camera effects once a frame.
   void advanceTime(F32 dt) override;
   PlayerData *getPlayerData() const { return static_cast<PlayerData *>(mDataBlock); }
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   /// Refuses ("Invalid packet.") a state that is not finite numbers or a
   /// control object with no ghost.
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
   /// The drawn transform; dt -1 (not between ticks) takes a mount's
   /// transform of the tick, else its drawn one.
   void setRenderPosition(const Point3F &position, const Point3F &rotation, F32 dt);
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

   // Animation (playerAnimation.cpp).
   /// Plays an arm pose by action index; false when it cannot or already
   /// plays.
   virtual bool setArmThread(U32 action);
   bool setArmThread(const char *name);
   /// Starts an action by index; an index past the datablock's actions is
   /// refused with a console error.
   virtual void setActionThread(U32 action, bool forward, bool hold, bool wait, bool firstPerson, bool force);
   /// Starts a script action by name (never "root"); false when none has it.
   bool setActionThread(const char *name, bool hold, bool wait, bool firstPerson);
   /// Per tick on the server, per frame on clients: ends, replaces and
   /// paces the action.
   virtual void updateActionThread();
   /// The motion action: root, run, back, side or fall.
   virtual void pickActionAnimation();
   /// The move an AI controller supplies on the server; false without one.
   virtual bool getAIMove(Move *move);
   void updateAnimation(F32 dt);
   void updateAnimationTree(bool firstPerson);
   /// The arm and head threads follow the head angles.
   void updateLookAnimation();
   bool inDeathAnim() const;
   bool inSittingAnim() const;
   void onImageRecoil(U32 slot, U32 recoil) override;
   const ActionAnimation &getActionAnimation() const { return mActionAnimation; }
   const ArmAnimation &getArmAnimation() const { return mArmAnimation; }
   TSThread *getHeadVThread() const { return mHeadVThread; }
   TSThread *getHeadHThread() const { return mHeadHThread; }
   TSThread *getRecoilThread() const { return mRecoilThread; }

   // Control, mounting, damage and the camera (playerControl.cpp).
   /// The object this player passes its moves to (itself or null: none);
   /// it takes this player's controlling client, and whoever controlled it
   /// before lets go.
   void setControlObject(ShapeBase *object) override;
   void setControllingClient(GameConnection *connection) override;
   /// With a control object it does not ride on, the control object's
   /// view decides the rest of the scope.
   void queryCameraScope(NetConnection *connection, CameraScopeQuery *query) override;
   void onUnmount(ShapeBase *object, S32 node) override;
   /// Server, when the damage changed: Disabled at maxDamage and Enabled
   /// below it (a Destroyed player stays so until script changes it).
   void updateDamageLevel() override;
   /// A player that is not Enabled is a corpse (CorpseObjectType).
   void updateDamageState() override;
   /// The body part a world point hits: vertical "legs", "torso" or "head";
   /// quadrant "front_left" ... "back_right", or on the head one of nine
   /// "left_back" ... "right_front".
   void getDamageLocation(const Point3F &point, const char *&vertical, const char *&quadrant);
   /// Whether the player could get from old to new: nothing of its move
   /// mask on the line, and nothing in its box at the new place.
   bool checkDismountPoint(const MatrixF &oldTransform, const MatrixF &newTransform);
   void getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation) override;
   /// The eye node (or the box centre) looking along the head angles.
   void getEyeTransform(MatrixF *transform) override;
   void getRenderEyeTransform(MatrixF *transform) override;
   /// A living player's muzzle is pulled back to what lies between its
   /// weapon and the muzzle; during table actions it follows the head's
   /// pitch.
   void getMuzzleTransform(U32 slot, MatrixF *transform) override;
   void getRenderMuzzleTransform(U32 slot, MatrixF *transform) override;
   /// How far the weapon in slot 0 is sunk into something, once a frame.
   void calcRenderData() override;
   F32 getWeaponBackFraction() const { return mWeaponBackFraction; }

   // Drawing and the death pose (playerRender.cpp).
   /// The death animation's ground movement not yet applied and how the
   /// body lies: cleared whenever no death animation plays.
   struct DeathState
   {
      /// The death thread's position at the last offset, 0 to 1.
      F32 lastPos = 0;
      /// Ground movement of the animation not yet applied (object axes).
      Point3F posAdd = Point3F(0, 0, 0);
      /// The ground normal the body leans to.
      Point3F curNormal = Point3F(0, 0, 1);
      F32 curSink = 0;
   };
   /// After each tick's movement and each warp step: the death animation's
   /// ground movement since the last time.
   void updateDeathOffsets();
   /// The body laid along the ground under position, turned by yaw (box
   /// radius r); false where it keeps its plain transform (nothing within
   /// 4 below, a drop of 2.2 or more, a wall). adjust > 0 (the frame's
   /// share of a tick) moves the lean and the sink at most a step further.
   bool deathPose(F32 adjust, const Point3F &position, F32 yaw, F32 r, MatrixF *pose);
   const DeathState &getDeathState() const { return mDeathState; }
   /// Overall alpha of a cloaked body (and of its cloakable images).
   static F32 cloakedAlpha(F32 cloakLevel);
   /// One's own player in first person is left out unless the datablock's
   /// renderFirstPerson and "pref::Player::renderMyPlayer" are both on.
   bool isOwnBodyDrawn() const;
   void renderPrimary(SceneState *state, SceneRenderImage *image) override;
   void renderMountedImage(SceneState *state, ShapeImageRenderImage *image) override;
   /// Where the image of slot is drawn: slot 0 of a living player is
   /// pulled back out of what its muzzle is sunk in.
   void getWeaponRenderTransform(U32 slot, MatrixF *transform);

   // Footsteps, landing and water effects, on clients (playerEffects.cpp).
   /// A foot trigger (1 left, 2 right): the sound by the ground under the
   /// foot, a puff and a footprint on terrain; the profile played, null
   /// for none (nothing within 2 below the foot, or a right foot under
   /// water).
   const AudioProfile *playFootstep(U32 foot);
   /// The landing sound by the ground under the player; the profile played
   /// or null.
   const AudioProfile *playLandingSound();
   /// Whether a water block of a water liquid holds the point.
   bool isInWaterLiquid(const Point3F &point) const;
   /// A drop into water since the last frame, fast and steep enough: the
   /// entry sound and splash; true when one happened.
   bool updateWaterSplash();
   /// Bubbles after entering and foam where the player crosses the
   /// surface, dt seconds of them.
   void updateFoam(F32 dt);
   /// The moving-bubbles and breathing loops while fully under water.
   void updateUnderwaterSounds();
   AudioHandle getWaterBreathSound() const { return mWaterBreathSound; }
   AudioHandle getMovingBubblesSound() const { return mMovingBubblesSound; }
   ParticleEmitter *getSplashEmitter(U32 index) const;

   /// Server, after each move: "onLeaveMissionArea" / "onEnterMissionArea"
   /// and the mission regions.
   void updateMissionArea();
   bool isInMissionArea() const { return mInMissionArea; }
   S32 getMissionRegion() const { return mMissionRegion; }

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
   S32 getPredictionCount() const { return mPredictionCount; }
   S32 getMountPending() const { return mMountPending; }

protected:
   void writeMoveState(BitStream *stream) const;
   /// False (nothing changed) for a state that is missing or not finite.
   bool readMoveState(BitStream *stream);
   /// Whether this player is the control object of this process's
   /// connection to its server.
   bool isClientControlObject() const;
   void setScaledBox();
   /// The threads of a new datablock (previous: the one before, or null).
   void rebuildThreads(PlayerData *previous);
   /// A ghost's move state from the server: warp there or jump there.
   void warpTo(const Point3F &position, F32 yaw, F32 oldSpeed);
   /// Whether a ghost was drawn or updated since the last ticks (the game
   /// frame its shape noted is the current one).
   bool seenThisFrame() const;
   void createSplashEmitters();
   /// "onLeaveMissionRegion" with the old id, then "onEnterMissionRegion".
   void changeMissionRegion(S32 region);
   void eyeTransformFrom(const MatrixF &object, MatrixF *transform);
   void muzzleTransformFrom(U32 slot, bool render, MatrixF *transform);
   /// Whether this is one's own player in first person with the switch
   /// for drawing it off.
   bool isHiddenFirstPerson(bool firstPersonSwitch) const;
   void makeFootPuff(const Point3F &footPoint, const ColorF colours[2]);
   /// Once a client frame: the landing sound asked for, the splash, foam,
   /// bubbles and the underwater loops.
   void updateClientEffects(F32 dt);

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
   /// The place of an action that came before the player was added; -1 for
   /// its start.
   F32 mStoredActionPos;
   ArmAnimation mArmAnimation;
   TSThread *mHeadVThread;
   TSThread *mHeadHThread;
   TSThread *mRecoilThread;
   S32 mPredictionCount;
   bool mImpactSound;
   /// Ticks during which a client's sitting action is kept; 0 for none.
   S32 mMountPending;
   bool mInMissionArea;
   S32 mMissionRegion;
   /// How far the weapon in slot 0 is sunk into geometry, 0 to 1.
   F32 mWeaponBackFraction;
   /// The damage the damage state was last decided for.
   F32 mStateDamage;
   SimObjectRef<ParticleEmitter> mSplashEmitter[PlayerData::NumSplashEmitters];
   Point3F mLastWaterPos;
   /// Seconds since the last water-entry splash.
   F32 mBubbleEmitterTime;
   AudioHandle mMovingBubblesSound;
   AudioHandle mWaterBreathSound;
   Point3F mLastPos;
   DeathState mDeathState;

   OrthoBoxConvex mConvex;
   Box3F mWorkingQueryBox;
   Box3F mScaledBox;
   ContactInfo mContactInfo;
   S32 mMoveByNesting;
};
