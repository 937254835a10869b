// ShapeBase: the base of the game's shape-based objects (static shapes,
// items, cameras, players, vehicles): a game object drawn from a shape and
// bound to a ShapeBaseData (game/shapeBaseData.h).
//
// It holds the shape instance, the damage, repair and energy model with the
// three damage states and their script callbacks, the visual effects (cloak,
// fade, hide, damage flash, white-out, the invincible effect), the explosion
// when it is destroyed, the liquid and physical-zone state that movement code
// of subclasses reads, mounting on the nodes of another's shape, and the
// control chain a game connection asks of its control and camera objects.
//
// Invariants a caller must know:
// - Damage lies in [0, maxDamage], energy in [0, maxEnergy]; the repair
//   reserve never exceeds the damage. Only the server raises callbacks
//   ("onDamage", "onEnabled", "onDisabled", "onDestroyed", "onTrigger").
// - Outside the Enabled state energy is 0 and neither recharges nor can be
//   set; entering such a state also drops the repair reserve.
// - Every quotient over a datablock value (damage over maxDamage, energy over
//   maxEnergy, buoyancy over density, a fade over its time) is 0 when that
//   value is not above 0; a fade of no length ends at once.
// - The control chain has no cycles: setControlObject refuses an object
//   that already controls this one, directly or further down.
// - getCameraFov lies within [cameraMinFov, cameraMaxFov] of the datablock
//   once one is bound; without one the limits are the class defaults.
// - The flash and white-out levels are never negative and never NaN.
// - Each object keeps its own liquid type and height.
// - Mounts form no loops: an object never carries itself or what carries it,
//   and a deleted or removed carrier drops everything it carries.
// - Script threads, sound slots and image slots are numbered 0 to 3; every
//   operation refuses any other slot. A thread's sequence is -1 (none) or
//   one the shape has, at most 62.
// - A one-shot sound is over on the server 500 ms after it starts; when no
//   update carried it by then, clients never start it.
// - Each image slot runs its image's state machine: the server's calls the
//   image's script methods and counts shots (modulo 8); a client enters the
//   fire state only when that count changes. One call into the machine
//   makes at most 62 state entries.
// - Mass is the datablock's plus the mounted images'; its inverse is 0 for
//   no mass.
//
// Dirty bits (0x20 to 0x1000000; subclasses start at 0x2000000): 0x20 shape
// name, 0x40 damage, 0x100 mount, 0x200 cloak, fade and hide, 0x400 energy
// vector, 0x800 invincible mode, 0x1000 skin, 0x2000 << i sound slot i,
// 0x20000 << i script thread i, 0x200000 << i image slot i.
//
// Update layout (packUpdate/unpackUpdate), after GameBase's:
//   1 bit   any ShapeBase bit (mask & 0x1FFFF60); when clear nothing follows
//   1 bit   damage; then level / maxDamage (unit float, 6 bits), state
//           (2 bits), direction (normal, 8 bits)
//   1 bit   any thread bit; when set, per thread 0..3:
//     1 bit the thread has a sequence and its bit is set; then the
//           sequence (6 bits), the state (2 bits: 0 play, 1 stop, 2
//           pause), forward, at end
//   1 bit   any sound bit; when set, per slot 0..3:
//     1 bit its bit; then playing, and when playing the profile's
//           datablock id - 3 (10 bits)
//   1 bit   any image bit; when set, per slot 0..3:
//     1 bit its bit; then 1 bit an image (set: its datablock id - 3, 10
//           bits), the skin's tagged-string handle, wet, ammo, loaded,
//           target, trigger down, the fire count (3 bits) and, in an
//           initial update only, whether the state fires
//   1 bit   any of 0x20, 0x200, 0x400, 0x800, 0x1000; when set:
//     1 bit cloak; then cloaked, controlled by a client, fading (once its
//           delay has passed) and when fading: fade out, F32 fade time;
//           when not fading: whether the fade value is 1
//     1 bit shape name; then its tagged-string handle
//     1 bit energy vector; then the vector (normal, 8 bits) and the energy
//           fraction (unit float, 5 bits)
//     1 bit invincible; then F32 time, F32 speed
//     1 bit skin; then its tagged-string handle
//   mount: with the mount bit, when mounted on an object this connection
//           has as a ghost: 1, 1, its ghost index (12 bits), the node (5
//           bits); when mounted on one it does not have yet: 0 (and the bit
//           stays to send); when not mounted: 1, 0 (an initial update: 0);
//           without the mount bit: 0
// Control state (writePacketData/readPacketData), after GameBase's:
//   F32 energy level, F32 recharge rate
// Its checksum is the CRC-32 (from 0xFFFFFFFF, not inverted) of exactly
// the bytes written.
#pragma once
#include "audio/audio.h"
#include "game/shapeBaseData.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sim/taggedStringHandle.h"

#include <memory>

class AudioProfile;
class LightManager;
class ParticleEmitter;
class ShapeBaseImageData;
struct ShapeBaseImageStateData;
class TSShapeInstance;
class TSThread;
class ShapeShadowCaster;
struct qnLightRecord;

class ShapeBase : public GameBase
{
   DeclareConsoleClass(ShapeBase, GameBase);

public:
   enum DamageState
   {
      Enabled = 0,
      Disabled = 1,
      Destroyed = 2,
      NumDamageStates = 3,
   };
   enum
   {
      ShapeNameBit = 0x20,
      DamageBit = 0x40,
      MountBit = 0x100,
      CloakBit = 0x200,
      EnergyVectorBit = 0x400,
      InvincibleBit = 0x800,
      SkinBit = 0x1000,
      SoundBit = 0x2000,
      ThreadBit = 0x20000,
      ImageBit = 0x200000,
      // Subclasses take their bits from here on.
      NextFreeMask = 0x2000000,
   };
   enum
   {
      ShapeBaseObjectType = 0x800,
      WaterObjectType = 0x10,
      PhysicalZoneObjectType = 0x800000,
      MaxTriggerKeys = 6,
      MaxScriptThreads = 4,
      MaxSoundThreads = 4,
      MaxMountedImages = 4,
      /// The highest sequence a script thread takes (6 bits on the wire).
      MaxThreadSequence = 62,
      /// Simulation ms a one-shot sound plays on the server.
      OneShotSoundMs = 500,
      /// Simulation ms between two collision callbacks with one object.
      CollisionTimeoutMs = 250,
   };

   /// A script-driven animation thread.
   struct Thread
   {
      enum State
      {
         Play = 0,
         Stop = 1,
         Pause = 2,
      };
      TSThread *thread = nullptr;   ///< made once a sequence is set on a shape instance
      U32 state = Stop;
      S32 sequence = -1;
      U32 sound = 0;   ///< not used
      bool atEnd = false;   ///< a non-cyclic sequence reached its end
      bool forward = true;
   };

   /// One image slot: the mounted image, its state machine's place and
   /// flags, and (on clients) its shape instance, threads, state sound and
   /// particle emitters.
   struct MountedImage
   {
      /// A particle emitter a state started at a node of the image.
      struct ImageEmitter
      {
         S32 node = 0;
         F32 time = 0;   ///< seconds left
         SimObjectRef<ParticleEmitter> emitter;
      };
      enum
      {
         MaxImageEmitters = 3,
      };

      MountedImage();
      ~MountedImage();
      MountedImage(const MountedImage &) = delete;
      MountedImage &operator=(const MountedImage &) = delete;

      /// The light of a light type at elapsed ms into its light time: 1 for
      /// a constant light, a pulse between 0.15 and 1, a weapon-fire flash
      /// fading from 1 to 0; false (no light) past a flash's time.
      static bool lightIntensity(S32 lightType, U32 elapsedMs, S32 lightTime, F32 *intensity);
      /// This frame's light of the slot at position (nothing while the scene
      /// is being lit or when lightIntensity gives none).
      void setupLight(LightManager *manager, bool lightingScene, const Point3F &position, SimTime fireLightStart);
      /// Frees what a client draws and plays for the slot: the shape
      /// instance and its threads, the state sound, the particle emitters.
      void releaseLooks();

      ShapeBaseImageData *dataBlock = nullptr;
      ShapeBaseImageStateData *state = nullptr;
      /// A change waiting for a state that allows it (nextImage may be null:
      /// an unmount waits).
      bool pending = false;
      ShapeBaseImageData *nextImage = nullptr;
      TaggedStringHandle skinNameHandle;
      TaggedStringHandle nextSkinNameHandle;
      bool loaded = false;
      bool nextLoaded = false;
      F32 delayTime = 0;
      U32 fireCount = 0;   ///< entries into the fire state, modulo 8
      bool triggerDown = false;
      bool ammo = false;
      bool target = false;
      bool wet = false;
      TSShapeInstance *shapeInstance = nullptr;
      TSThread *ambientThread = nullptr;
      TSThread *animThread = nullptr;
      TSThread *flashThread = nullptr;
      TSThread *spinThread = nullptr;
      std::unique_ptr<qnLightRecord> light;
      bool animLoopingSound = false;
      AudioHandle animSound = NullAudioHandle;
      ImageEmitter emitter[MaxImageEmitters];
   };

   /// A contact queued during a tick: at most one "onCollision" pair per
   /// object and CollisionTimeoutMs.
   struct CollisionTimeout
   {
      CollisionTimeout *next;
      SimObjectId objectId;
      SimTime expireTime;
      bool pending;   ///< queued, not yet told
      Point3F velocity;
   };

   /// The render image of one image slot (its object is the carrier).
   class ShapeImageRenderImage : public SceneRenderImage
   {
   public:
      ShapeImageRenderImage();
      U32 slot;
   };

   /// A positional sound that follows the object.
   struct Sound
   {
      bool play = false;
      SimTime timeout = 0;   ///< server: when a one-shot sound is over; 0 looping
      AudioProfile *profile = nullptr;
      SimObjectId profileId = 0;   ///< client: as received, resolved when it starts
      AudioHandle handle = NullAudioHandle;   ///< client: the playing source
   };


   ShapeBase();
   ~ShapeBase() override;
   static void declareFields() { Parent::declareFields(); }
   /// "$SB::DFDec", "$SB::WODec" and "$pref::environmentMaps".
   static void consoleInit();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void advanceTime(F32 seconds) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   void readPacketData(GameConnection *connection, BitStream *stream) override;
   ShapeBaseData *getShapeDataBlock() const { return static_cast<ShapeBaseData *>(mDataBlock); }
   TSShapeInstance *getShapeInstance() const { return mShapeInstance; }

   // Damage and repair (server operations; clients receive the results).
   F32 getDamageLevel() const { return mDamage; }
   /// Clamped to [0, maxDamage]; nothing for an invincible datablock.
   void setDamageLevel(F32 level);
   /// Adds amount (only above 0) to the damage.
   void applyDamage(F32 amount);
   /// Adds amount (only above 0) to the repair reserve, which never exceeds
   /// the damage.
   void applyRepair(F32 amount);
   /// Damage over maxDamage; 0 when maxDamage is not above 0.
   F32 getDamageValue() const;
   F32 getRepairRate() const { return mRepairRate; }
   void setRepairRate(F32 rate) { mRepairRate = rate > 0 ? rate : 0; }
   F32 getRepairReserve() const { return mRepairReserve; }
   void setDamageState(DamageState state);
   /// By name, without regard to case; false for an unknown name.
   bool setDamageState(const char *name);
   DamageState getDamageState() const { return mDamageState; }
   const char *getDamageStateName() const;
   static const char *getDamageStateName(DamageState state);
   void setDamageDirection(const Point3F &direction);
   const Point3F &getDamageDirection() const { return mDamageDir; }
   virtual void updateDamageLevel();
   virtual void updateDamageState();
   /// The destruction effects (clients, as a ghost becomes Destroyed).
   virtual void explode();
   /// The debris shape broken into parts, each thrown from the centre as a
   /// piece of debris within 50 degrees of the damage direction.
   void throwDebris(ShapeBaseData &data, const Point3F &center, const MatrixF &transform);

   // Energy.
   virtual void setEnergyLevel(F32 energy);
   /// With inheritEnergyFromMount, the level of the first object up the
   /// mount chain that does not inherit (0 without one).
   F32 getEnergyLevel() const;
   /// Energy over maxEnergy (the mount's with inheritEnergyFromMount).
   F32 getEnergyValue() const;
   F32 getRechargeRate() const { return mRechargeRate; }
   void setRechargeRate(F32 rate) { mRechargeRate = rate; }

   // Mounting: objects carried on the nodes of this one's shape, newest
   // first.
   /// Mounts object on this one at node (0 when not below 32), unmounting it
   /// from any other first; false (nothing done) for this object itself or
   /// one that carries this object, directly or further down.
   virtual bool mountObject(ShapeBase *object, U32 node);
   /// False unless object is mounted on this one.
   bool unmountObject(ShapeBase *object);
   /// Leaves the object this one is mounted on.
   void unmount();
   virtual void onMount(ShapeBase *object, S32 node);
   virtual void onUnmount(ShapeBase *object, S32 node);
   ShapeBase *getObjectMount() const { return mMountObject; }
   S32 getMountNode() const { return mMountNode; }
   S32 getMountedObjectCount() const;
   /// The index-th carried object (0 the newest), or null.
   ShapeBase *getMountedObject(S32 index) const;
   /// Its node, or -1.
   S32 getMountedObjectNode(S32 index) const;
   /// The newest object carried at node, or null.
   ShapeBase *getMountNodeObject(S32 node) const;
   /// The "AIRepairNode" in the world, (0, 0, 0) without one.
   Point3F getAIRepairPoint();
   /// The mount node in the world: the object transform times the node's
   /// (its position scaled by the object's scale); the object transform for
   /// a node outside 0..31 or one the shape lacks.
   virtual void getMountTransform(U32 node, MatrixF *transform);
   void onDeleteNotify(SimObject *object) override;

   // Script threads (slots 0 to 3; false for any other).
   /// Plays sequence on the slot (reset: from the start, forward); true at
   /// once when it already plays it; false for a sequence that is negative,
   /// above 62 or past the shape's sequences.
   bool setThreadSequence(U32 slot, S32 sequence, bool reset = true);
   /// False without a sequence or when already playing.
   bool playThread(U32 slot);
   /// False without a sequence or when already stopped (back at the start).
   bool stopThread(U32 slot);
   /// False without a sequence or when already paused.
   bool pauseThread(U32 slot);
   /// False without a sequence.
   bool setThreadDir(U32 slot, bool forward);
   /// Brings the animation thread to the record's state and direction.
   void updateThread(Thread &thread);
   /// Advances every thread; a non-cyclic one reaching its end stops there
   /// and, on the server, calls the datablock's "onEndSequence" once.
   void advanceThreads(F32 seconds);
   const Thread &getScriptThread(U32 slot) const { return mScriptThread[slot & 3]; }

   // Sound slots (0 to 3).
   /// Nothing for a null profile or one the slot already plays.
   void playAudio(U32 slot, AudioProfile *profile);
   void stopAudio(U32 slot);
   /// Starts or stops the slot's source as its record says.
   void updateAudioState(Sound &sound);
   /// Server tick: one-shot sounds whose time is up stop, and an update not
   /// yet sent about them is dropped.
   void updateServerAudio();
   /// Client frame: sources follow the object.
   void updateAudioPos();
   const Sound &getSoundSlot(U32 slot) const { return mSoundThread[slot & 3]; }

   // Image slots (0 to 3; any other slot is refused; an empty slot makes
   // the getters answer false, null or -1 and the setters do nothing).
   /// The same image and skin again only cancels a pending change;
   /// otherwise setImage. False for no image.
   bool mountImage(ShapeBaseImageData *image, U32 slot, bool loaded, const TaggedStringHandle &skin);
   /// False for an empty slot.
   bool unmountImage(U32 slot);
   ShapeBaseImageData *getMountedImage(U32 slot) const;
   ShapeBaseImageData *getPendingImage(U32 slot) const;
   /// The first slot holding image, or -1.
   S32 getMountSlot(const ShapeBaseImageData *image) const;
   /// Whether the slot's current state fires.
   bool isImageFiring(U32 slot) const;
   /// The name of the slot's current state ("" for an empty slot or a
   /// nameless state).
   const char *getImageState(U32 slot) const;
   /// Server only: a change runs the slot's machine at once.
   void setImageTriggerState(U32 slot, bool trigger);
   /// Always false on a client.
   bool getImageTriggerState(U32 slot) const;
   /// Nothing for an image that uses energy.
   void setImageAmmoState(U32 slot, bool ammo);
   bool getImageAmmoState(U32 slot) const;
   void setImageLoadedState(U32 slot, bool loaded);
   bool getImageLoadedState(U32 slot) const;
   void setImageWetState(U32 slot, bool wet);
   /// The image's fire state, 0 without one.
   S32 getImageFireState(U32 slot) const;
   const MountedImage *getImageSlot(U32 slot) const;
   U32 getImageSkinTag(U32 slot) const;
   /// Mounts, replaces or (image null) removes the slot's image; on the
   /// server a change waits while the current state forbids it.
   void setImage(U32 slot, ShapeBaseImageData *image, const TaggedStringHandle &skin, bool loaded, bool ammo,
                 bool triggerDown, bool target);
   /// Runs the slot's machine into state: entry actions, immediate and
   /// zero-timeout transitions, until a state waits. Gives up with a
   /// console error after twice the states in one call.
   void enterImageState(U32 slot, S32 state, bool forced);
   /// One step of the slot's machine (dt seconds).
   void tickImageState(U32 slot, F32 dt);
   /// Clients, every frame: the image's threads, state sound and emitters.
   void animateImage(U32 slot, F32 dt);
   virtual void onImageRecoil(U32, U32) {}
   /// The datablock's mass plus every mounted image's.
   F32 getMass() const override { return mMass; }
   /// 1 / mass, 0 for no mass.
   F32 getInverseMass() const { return mOneOverMass; }
   /// The light of every image with a light type, for the frame.
   void registerLights(LightManager *manager, bool lightingScene) override;

   // Where images sit. Each render twin uses the render transform.
   virtual void getRenderMountTransform(U32 node, MatrixF *transform);
   virtual void getImageTransform(U32 slot, MatrixF *transform);
   virtual void getRenderImageTransform(U32 slot, MatrixF *transform);
   /// Node -1 is the image transform itself.
   void getImageNodeTransform(U32 slot, S32 node, MatrixF *transform);
   void getRenderImageNodeTransform(U32 slot, S32 node, MatrixF *transform);
   /// The node of the image's shape by name, -1 when none (or empty slot).
   S32 getImageNodeIndex(U32 slot, const char *name) const;
   void getImageNamedNodeTransform(U32 slot, const char *name, MatrixF *transform);
   /// Client: throws the image's casing debris from its eject node, within
   /// shellExitVariance degrees of shellExitDir (in the object's frame), at
   /// shellVelocity; nothing for an image without a casing.
   void ejectShellCasing(U32 slot);
   void getRenderImageNamedNodeTransform(U32 slot, const char *name, MatrixF *transform);
   virtual void getMuzzleTransform(U32 slot, MatrixF *transform);
   virtual void getRenderMuzzleTransform(U32 slot, MatrixF *transform);
   void getRetractionTransform(U32 slot, MatrixF *transform);
   void getRenderRetractionTransform(U32 slot, MatrixF *transform);
   /// The muzzle's forward axis, aimed at what the eye looks at when the
   /// image corrects its muzzle for a first-person client.
   virtual void getMuzzleVector(U32 slot, Point3F *vector);
   void getRenderMuzzleVector(U32 slot, Point3F *vector);
   virtual void getMuzzlePoint(U32 slot, Point3F *point);
   void getRenderMuzzlePoint(U32 slot, Point3F *point);
   /// The direction from the muzzle to what the eye sees within 500
   /// units (pulled out to 6 when nearer); false when the muzzle is within
   /// 0.2 of that point.
   bool correctMuzzleAim(const MatrixF &muzzle, Point3F *vector);

   // Names sent to clients as tagged strings.
   void setShapeName(const TaggedStringHandle &name);
   void setSkinName(const TaggedStringHandle &name);
   const char *getShapeName() const;
   const char *getSkinName() const;

   // Effects.
   void setCloakedState(bool cloaked);
   bool getCloakedState() const { return mCloaked; }
   F32 getCloakLevel() const { return mCloakLevel; }
   /// Seconds; a fade-out runs fadeValue from 1 to 0 after the delay.
   void startFade(F32 fadeTime, F32 fadeDelay, bool fadeOut);
   bool isFading() const { return mFading; }
   F32 getFadeVal() const { return mFadeVal; }
   virtual void setHidden(bool hidden);
   bool isHidden() const { return mHidden; }
   virtual F32 getDamageFlash() const { return mDamageFlash; }
   void setDamageFlash(F32 level);
   virtual F32 getWhiteOut() const { return mWhiteOut; }
   void setWhiteOut(F32 level);
   F32 getInvincibleEffect() const { return mInvincibleEffect; }
   /// Server: stores and sends the mode; client: starts the effect.
   void setInvincibleMode(F32 time, F32 speed);
   void updateInvincibleEffect(F32 seconds);
   virtual void applyImpulse(const Point3F &, const Point3F &) {}

   // Liquids and physical zones (for moving subclasses).
   void updateLiquidState();
   F32 getWaterCoverage() const { return mWaterCoverage; }
   U32 getLiquidType() const { return mLiquidType; }
   F32 getLiquidHeight() const { return mLiquidHeight; }
   F32 getDrag() const { return mDrag; }
   F32 getBuoyancy() const { return mBuoyancy; }
   F32 getGravityMod() const { return mGravityMod; }
   const Point3F &getAppliedForce() const { return mAppliedForce; }

   // The control chain.
   /// Makes this object control object (null: nothing); an object that
   /// controls this one, however far down, is refused.
   virtual void setControlObject(ShapeBase *object);
   ShapeBase *getControlObject() const { return mControlObject; }
   /// The camera looks from the eye point (the datablock's "useEyePoint").
   bool usesEyePoint() const { return getShapeDataBlock() && getShapeDataBlock()->useEyePoint; }
   ShapeBase *getControllingObject() const { return mControllingObject; }
   /// The game frame (getGameFrameCount) of the last ghost update or render
   /// preparation; -1 before either.
   S32 getLastUpdateFrame() const { return mLastUpdateFrame; }
   /// The object that controls this one: this one then ticks only after
   /// it (and not on its own); null gives the object its own tick back.
   void setControllingObject(ShapeBase *object);
   /// 10 for the client's camera object and whatever carries it, else
   /// GameBase's priority.
   F32 computeUpdatePriority(CameraScopeQuery *query, U32 updateMask, S32 updateSkips) override;

   // The camera.
   /// The eye: the object's transform times the shape's eye node (when
   /// the shape has one).
   virtual void getEyeTransform(MatrixF *transform);
   virtual void getRenderEyeTransform(MatrixF *transform);
   /// Third-person distances from the datablock; no offset or rotation.
   virtual void getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation);
   /// The view at blend pos (0 the render eye, 1 third person): back from
   /// the camera node along the eye by pos of the distance range, stopped
   /// short of whatever is not a game object or water; no pos is pos 0.
   virtual void getCameraTransform(F32 *pos, MatrixF *transform);
   virtual F32 getCameraFov() const { return mCameraFov; }
   virtual F32 getDefaultCameraFov() const;
   virtual void setCameraFov(F32 fov);
   virtual bool isValidCameraFov(F32 fov) const;
   /// Always on the server; on a client when this is its connection's
   /// control object seen from the eye.
   virtual bool isFirstPerson() const;

   /// The client's view from this object decides what it gets: the query
   /// is the eye (and the connection's field of view); this object is in
   /// scope, and then what its scene graph scopes from the eye or, outside
   /// one, every ghostable object of the server container that is not
   /// scope-always.
   void queryCameraScope(NetConnection *connection, CameraScopeQuery *query) override;

   // Drawing.
   /// A solid render image while neither cloaked nor fading (for what has
   /// opaque parts) and a translucent one while cloaked, fading, partly
   /// translucent or not mounted, for the object and each image; none for
   /// a destroyed object of a datablock that does not render it, a hidden,
   /// fogged or detail-less one.
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   /// The object's own shape (and, from its translucent image, its shadow).
   virtual void renderPrimary(SceneState *state, SceneRenderImage *image);
   virtual void renderMountedImage(SceneState *state, ShapeImageRenderImage *image);
   virtual void renderShadow(F32 distance, F32 fog);
   virtual void calcRenderData() {}
   /// Whether this object is the client's control object or carries it.
   bool isControlledHere() const;

   // Collision.
   /// A convex piece for each collision detail whose box meets box.
   void collectConvexes(const Box3F &box, Convex *querying) override;
   /// Every collision detail's polygons; true when the datablock has any.
   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   /// The nearest hit of the line-of-sight details (object space).
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override;
   /// Notes a contact of this tick; one with the same object within 250 ms
   /// is dropped.
   void queueCollision(ShapeBase *object, const Point3F &velocity);
   /// The contacts queued this tick: onCollision on this object, then on
   /// the other (while both exist).
   void notifyCollision();
   /// Server: the datablock's "onCollision" (object, other, velocity,
   /// speed).
   virtual void onCollision(ShapeBase *object, const Point3F &velocity);
   /// Server: the datablock's "onImpact" (object, other or 0, velocity,
   /// speed).
   virtual void onImpact(SceneObject *object, const Point3F &velocity);
   virtual void onImpact(const Point3F &velocity);

   /// The CRC of exactly what writePacketData writes for connection.
   U32 getPacketDataChecksum(GameConnection *connection) override;

   static F32 sDamageFlashDec;
   static F32 sWhiteoutDec;
   static bool sUseEnvironmentMaps;

protected:
   void clampFovLimits(F32 *minFov, F32 *maxFov) const;
   /// The datablock's script method with this object's id and the rest.
   void callback(const char *name, const char *a = nullptr, const char *b = nullptr);
   void onDamageChanged(F32 previous);
   /// Ends a running fade at its last value.
   void endFade();

   TSShapeInstance *mShapeInstance;
   /// The lighting system's shadows of the object, made at its first shadow.
   ShapeShadowCaster *mShadows = nullptr;
   TSThread *mDamageThread;
   TSThread *mHulkThread;
   F32 mDamage;
   DamageState mDamageState;
   Point3F mDamageDir;
   F32 mRepairRate;
   F32 mRepairReserve;
   F32 mEnergy;
   F32 mRechargeRate;
   Point3F mEnergyVector;
   ShapeBase *mMountObject;
   S32 mMountNode;
   ShapeBase *mMountLink;
   ShapeBase *mMountList;
   bool mCloaked;
   F32 mCloakLevel;
   TextureRef mCloakTexture;
   bool mFading;
   bool mFadeOut;
   F32 mFadeVal;
   F32 mFadeTime;
   F32 mFadeDelay;
   F32 mFadeElapsed;
   bool mHidden;
   F32 mDamageFlash;
   F32 mWhiteOut;
   bool mInvincibleOn;
   F32 mInvincibleTime;
   F32 mInvincibleSpeed;
   F32 mInvincibleCount;
   F32 mInvincibleDelta;
   F32 mInvincibleEffect;
   F32 mInvincibleFade;
   bool mTrigger[MaxTriggerKeys];
   F32 mCameraFov;
   F32 mDrag;
   F32 mBuoyancy;
   U32 mLiquidType;
   F32 mLiquidHeight;
   F32 mWaterCoverage;
   Point3F mAppliedForce;
   F32 mGravityMod;
   F32 mLiquidViscosity;
   F32 mLiquidDensity;
   Thread mScriptThread[MaxScriptThreads];
   Sound mSoundThread[MaxSoundThreads];
   MountedImage mMountedImageList[MaxMountedImages];
   TaggedStringHandle mShapeNameHandle;
   TaggedStringHandle mSkinNameHandle;
   U32 mSkinHash;
   F32 mMass;
   F32 mOneOverMass;
   SimTime mLightTime;   ///< when the last weapon-fire light started
   CollisionTimeout *mTimeoutList;
   SceneState *mLastRenderState;   ///< the traversal last prepared, compared only
   U32 mLastRenderKey;

   /// The scene's environment map on the instance when emap is set, the
   /// preference is on and the object is not cloaked; off otherwise.
   void setupEnvironmentMap(SceneState *state, TSShapeInstance *instance, bool emap);

private:
   void clearImageSlot(U32 slot);
   void clearCollisionTimeouts();
   void updateMass();
   void callImageScript(U32 slot, const char *method);
   void startImageEmitter(MountedImage &image, const ShapeBaseImageStateData &state);
   /// Joins "LightSet" while any image has a light, leaves it otherwise.
   void updateLightSet();
   void packImages(U32 mask, NetConnection *connection, BitStream *stream);
   bool unpackImages(NetConnection *connection, BitStream *stream);
   /// New animation threads for the script threads on a new shape instance.
   void rebuildScriptThreads(bool hadInstance);
   void packThreads(U32 mask, BitStream *stream);
   bool unpackThreads(NetConnection *connection, BitStream *stream);
   void packSounds(U32 mask, BitStream *stream);
   void unpackSounds(BitStream *stream);

   ShapeBase *mControlObject;
   ShapeBase *mControllingObject;
   S32 mLastUpdateFrame;
};

/// A transform as script reads it, "x y z ax ay az angle", in a console
/// return buffer.
const char *scriptTransformText(const MatrixF &transform);
/// A point as script reads it, "x y z", in a console return buffer.
const char *scriptPointText(const Point3F &point);
