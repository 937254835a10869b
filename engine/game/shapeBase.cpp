/*
 * Implements the state an object with a shape carries on both server and client: damage, energy,
 * cloaking and fading, liquid effects, ghost updates, control links and the camera. On the server,
 * processTick and the setters change this state and mark dirty bits; packUpdate turns the bits
 * into a stream that unpackUpdate must read field by field in the same order. On the client,
 * advanceTime moves threads, cloak and fades smoothly between those updates. Limits and rates come
 * from the datablock, so onNewDataBlock resets what depends on it. Control and mount links point
 * both ways and are undone on removal.
 */
#include "game/shapeBase.h"
#include "game/shapeShadowCaster.h"
#include "game/shapeImage.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "core/stringTable.h"
#include "game/fx/debris.h"
#include "game/fx/explosion.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "game/moveManager.h"
#include "game/physicalZone.h"
#include "collision/collision.h"
#include "math/mathDirections.h"
#include "math/mathMatrix.h"
#include "math/mathRoutineTable.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "terrain/waterBlock.h"
#include "ts/tsPartInstance.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cmath>
#include <cstdio>

ImplementNetObjectClass(ShapeBase);

F32 ShapeBase::sDamageFlashDec = 0.007f;
F32 ShapeBase::sWhiteoutDec = 0.007f;
bool ShapeBase::sUseEnvironmentMaps = true;

namespace
{
   // Length of one tick in seconds. Server threads, image states and server fades advance by this,
   // while client animation and fades use the frame time.
   const F32 TickSeconds = 0.032f;
   // Indexed by DamageState, so the order must match the enum: setDamageState by name turns the
   // index of the match back into a state.
   const char *const DamageStateNames[ShapeBase::NumDamageStates] = {"Enabled", "Disabled", "Destroyed"};

   // Limits level to 0..most; for example, with most 1, 1.7 gives 1 and -0.2 gives 0. The negated
   // test is what turns NaN into 0, because a comparison with NaN is false.
   F32 clampLevel(F32 level, F32 most)
   {
      if (!(level > 0))   // NaN too
         return 0;
      return level < most ? level : most;
   }

   /// value / over, 0 when over is not above 0.
   F32 fraction(F32 value, F32 over)
   {
      return over > 0 ? value / over : 0.0f;
   }

   // Returns a buffer shared by all calls, so the text lasts only until the next call; use or copy
   // it before formatting another number.
   const char *formatFloat(F32 value)
   {
      static char text[32];
      snprintf(text, sizeof(text), "%g", value);
      return text;
   }
}

// Binds the console variables to the statics themselves, so processTick uses a changed decrement
// from its next run.
void ShapeBase::consoleInit()
{
   Con::bindVariable("SB::DFDec", TypeF32, &sDamageFlashDec);
   Con::bindVariable("SB::WODec", TypeF32, &sWhiteoutDec);
   Con::bindVariable("pref::environmentMaps", TypeBool, &sUseEnvironmentMaps);
}

//-----------------------------------------------------------------------------
// Life cycle

ShapeBase::ShapeBase()
   : mShapeInstance(nullptr), mDamageThread(nullptr), mHulkThread(nullptr), mDamage(0), mDamageState(Enabled),
     mDamageDir(0, 0, 1), mRepairRate(0), mRepairReserve(0), mEnergy(0), mRechargeRate(0), mEnergyVector(0, 0, 1),
     mMountObject(nullptr), mMountNode(0), mMountLink(nullptr), mMountList(nullptr), mCloaked(false), mCloakLevel(0), mFading(false), mFadeOut(true), mFadeVal(1),
     mFadeTime(1), mFadeDelay(0), mFadeElapsed(0), mHidden(false), mDamageFlash(0), mWhiteOut(0),
     mInvincibleOn(false), mInvincibleTime(0), mInvincibleSpeed(0), mInvincibleCount(0), mInvincibleDelta(0),
     mInvincibleEffect(0), mInvincibleFade(0.1f), mCameraFov(90), mDrag(0), mBuoyancy(0), mLiquidType(0),
     mLiquidHeight(0), mWaterCoverage(0), mAppliedForce(0, 0, 0), mGravityMod(1), mLiquidViscosity(15),
     mLiquidDensity(1), mSkinHash(0), mMass(1), mOneOverMass(1), mLightTime(0), mTimeoutList(nullptr), mLastRenderState(nullptr),
     mLastRenderKey(0), mControlObject(nullptr),
     mControllingObject(nullptr), mLastUpdateFrame(-1)
{
   // Lets container searches and ray casts find or skip the object by type.
   mTypeMask |= ShapeBaseObjectType;
   for (bool &trigger : mTrigger)
      trigger = false;
}

// Breaks the control link in both directions, so neither a controller nor a controlled object
// keeps a pointer to freed memory. The shape instance goes last.
ShapeBase::~ShapeBase()
{
   setControlObject(nullptr);
   if (mControllingObject)
      mControllingObject->setControlObject(nullptr);
   clearCollisionTimeouts();
   delete mShadows;
   delete mShapeInstance;
}

bool ShapeBase::onAdd()
{
   if (!Parent::onAdd())
      return false;
   for (Sound &sound : mSoundThread)
      updateAudioState(sound);
   for (Thread &st : mScriptThread)
      if (st.thread)
         updateThread(st);
   // The cloak texture is loaded only for a client object with a name set and textures active; a
   // server object has no use for it.
   ShapeBaseData *data = getShapeDataBlock();
   if (isClientObject() && data && data->cloakTexName && data->cloakTexName[0] && TextureManager::isActive())
      mCloakTexture.set(data->cloakTexName);
   return true;
}

// Undoes mounts, control links and collision state while the object is still registered, then
// stops client sounds after the parent's removal.
void ShapeBase::onRemove()
{
   unmount();
   // Relies on unmountObject taking the object off the head of the list; otherwise the loop would
   // not end.
   while (mMountList)
      unmountObject(mMountList);
   setControlObject(nullptr);
   if (mControllingObject)
      mControllingObject->setControlObject(nullptr);
   getConvexList()->deleteAll();
   clearCollisionTimeouts();
   Parent::onRemove();
   if (isClientObject())
      for (Sound &sound : mSoundThread)
      {
         // Cleared first because updateAudioState works from the slot's state, which must already
         // say stopped.
         sound.play = false;
         updateAudioState(sound);
      }
}

// Takes a new datablock: rebuilds the shape instance and its threads, then resets damage and
// energy and rederives drag, mass and field of view. Fails if the parent refuses the block or it
// is not a ShapeBaseData.
bool ShapeBase::onNewDataBlock(GameBaseData *db)
{
   ShapeBaseData *data = dynamic_cast<ShapeBaseData *>(db);
   if (!Parent::onNewDataBlock(db) || !data)
      return false;
   markDirty(DamageBit);
   // Both threads were created by the old instance, so the pointers are dropped before it is
   // deleted. They stay null if the new block has no matching sequence, and the update methods
   // test for that.
   mDamageThread = nullptr;
   mHulkThread = nullptr;
   if (data->shapeResource)
   {
      // Read before the delete, since rebuildScriptThreads needs to know whether there was an
      // earlier instance.
      const bool hadInstance = mShapeInstance != nullptr;
      delete mShapeInstance;
      const bool materials = isClientObject() && TextureManager::isActive();
      mShapeInstance = new TSShapeInstance(data->shapeResource, materials);
      if (materials)
         mShapeInstance->copyMaterialList();
      mObjBox = data->shapeResource->bounds;
      recomputeWorldBox();
      rebuildScriptThreads(hadInstance);
      if (data->damageSequence != -1)
      {
         mDamageThread = mShapeInstance->createThread();
         mShapeInstance->setThreadSequence(mDamageThread, data->damageSequence, 0);
         // With a time scale of 0 the thread does not play; updateDamageLevel alone sets its
         // position from the damage. The hulk thread below works the same way with
         // updateDamageState.
         mDamageThread->timeScale = 0;
      }
      if (data->hulkSequence != -1)
      {
         mHulkThread = mShapeInstance->createThread();
         mShapeInstance->setThreadSequence(mHulkThread, data->hulkSequence, 0);
         mHulkThread->timeScale = 0;
      }
   }
   // Energy starts empty and is filled by the recharge in processTick. The state is assigned
   // directly, so no script callback runs, and the two updates pose the new threads to match.
   mEnergy = 0;
   mDamageState = Enabled;
   mDamage = 0;
   mRepairReserve = 0;
   updateDamageLevel();
   updateDamageState();
   mDrag = data->drag;
   updateMass();
   // The default goes through setCameraFov as well, so that it is held to the datablock's own
   // limits.
   mCameraFov = getDefaultCameraFov();
   setCameraFov(mCameraFov);
   return true;
}

// Calls a script method on the datablock with this object's id as first argument. The count covers
// the name, the id and the arguments given. Since b is tested first, pass b only together with a.
void ShapeBase::callback(const char *name, const char *a, const char *b)
{
   if (!mDataBlock)
      return;
   if (b)
      Con::callMethod(mDataBlock, 4, name, getIdText(), a, b);
   else if (a)
      Con::callMethod(mDataBlock, 3, name, getIdText(), a);
   else
      Con::callMethod(mDataBlock, 2, name, getIdText());
}

//-----------------------------------------------------------------------------
// Ticks and frames

void ShapeBase::processTick(const Move *move)
{
   // The parent runs first, so the steps below see the results of its tick.
   Parent::processTick(move);
   ShapeBaseData *data = getShapeDataBlock();
   if (!data)
      return;

   // Recharges only an enabled object with energy of its own; one that inherits energy leaves this
   // to its mount. A negative rate drains, stopping at 0.
   if (mDamageState == Enabled && !data->inheritEnergyFromMount)
   {
      const F32 energy = clampLevel(mEnergy + mRechargeRate, data->maxEnergy);
      if (energy != mEnergy)
         setEnergyLevel(energy);
   }

   // Repairs from two sources: the steady mRepairRate, then up to data->repairRate out of the
   // reserve. With damage 50, mRepairRate 2, reserve 10 and repairRate 3, damage goes to 48 and
   // then 45, leaving 7 in reserve. Both count as one change, so script gets a single onDamage.
   if (!data->isInvincible)
   {
      const F32 previous = mDamage;
      mDamage = clampLevel(mDamage - mRepairRate, data->maxDamage);
      // The reserve may not exceed the damage left, or the step below could take the damage under
      // 0.
      if (mRepairReserve > mDamage)
         mRepairReserve = mDamage;
      if (mRepairReserve > 0)
      {
         const F32 step = data->repairRate < mRepairReserve ? data->repairRate : mRepairReserve;
         mDamage -= step;
         mRepairReserve -= step;
      }
      if (mDamage != previous)
         onDamageChanged(previous);
   }

   // Client objects do this per frame in advanceTime instead; doing it here too would advance
   // their threads twice.
   if (isServerObject())
   {
      advanceThreads(TickSeconds);
      updateServerAudio();
      setImageWetState(0, mWaterCoverage > 0.4f);
   }
   for (U32 slot = 0; slot < U32(MaxMountedImages); slot++)
      if (mMountedImageList[slot].dataBlock)
         tickImageState(slot, TickSeconds);

   // The server only keeps the clock of a fade; mFadeVal stays at its starting value until
   // endFade, and the client computes the values between.
   if (isServerObject() && mFading)
   {
      const F32 before = mFadeElapsed;
      mFadeElapsed += TickSeconds;
      // True in the one tick where the delay runs out, and makes packUpdate send the start of the
      // fade. With a delay of 0.1, this is the step from 0.096 to 0.128. A delay of 0 never
      // matches here, but startFade has already marked the bit.
      if (mFadeDelay > before && mFadeDelay <= mFadeElapsed)
         markDirty(CloakBit);
      if (mFadeElapsed > mFadeTime + mFadeDelay)
         endFade();
   }

   // Compares with the last known triggers, so script hears of each press and release once and not
   // on each tick a trigger is held.
   if (isServerObject() && move)
      for (S32 i = 0; i < MaxTriggerKeys; i++)
         if (move->trigger[i] != mTrigger[i])
         {
            // Stored before the callback, so code that runs from it sees the new trigger state.
            mTrigger[i] = move->trigger[i];
            char index[8];
            snprintf(index, sizeof(index), "%d", i);
            callback("onTrigger", index, mTrigger[i] ? "1" : "0");
         }

   // Falls by a fixed amount per tick and stops at exactly 0. At the initial 0.007 a full flash of
   // 1 lasts 143 ticks, about 4.6 seconds.
   if (mDamageFlash > 0)
      mDamageFlash = mDamageFlash > sDamageFlashDec ? mDamageFlash - sDamageFlashDec : 0;
   if (mWhiteOut > 0)
      mWhiteOut = mWhiteOut > sWhiteoutDec ? mWhiteOut - sWhiteoutDec : 0;
}

// Moves what is seen on screen by the frame time; the state it works from is set by unpackUpdate
// or the setters.
void ShapeBase::advanceTime(F32 seconds)
{
   Parent::advanceTime(seconds);
   advanceThreads(seconds);
   updateAudioPos();
   for (U32 slot = 0; slot < U32(MaxMountedImages); slot++)
      if (mMountedImageList[slot].dataBlock)
         animateImage(slot, seconds);
   // Two units per second, so cloaking or uncloaking takes half a second from one end to the
   // other. Reversing midway continues from the current level.
   const F32 step = 2 * seconds;
   if (mCloaked)
      mCloakLevel = mCloakLevel + step < 1 ? mCloakLevel + step : 1;
   else
      mCloakLevel = mCloakLevel - step > 0 ? mCloakLevel - step : 0;
   if (mInvincibleOn)
      updateInvincibleEffect(seconds);
   // No delay is counted here, since the server sends a fade only once its delay has passed.
   if (mFading)
   {
      mFadeElapsed += seconds;
      // A fade time of 0 ends at once; without the second test a frame of 0 seconds would divide 0
      // by 0.
      if (mFadeElapsed > mFadeTime || !(mFadeTime > 0))
         endFade();
      else
      {
         const F32 done = mFadeElapsed / mFadeTime;
         mFadeVal = mFadeOut ? 1 - done : done;
      }
   }
}

//-----------------------------------------------------------------------------
// Damage

void ShapeBase::onDamageChanged(F32 previous)
{
   // Runs on both sides so the damage thread follows the level. The dirty bit and the callback are
   // for the server alone; onDamage gets the difference, positive for damage and negative for
   // repair.
   updateDamageLevel();
   if (isServerObject())
   {
      markDirty(DamageBit);
      callback("onDamage", formatFloat(mDamage - previous));
   }
}

// Does nothing for an invincible datablock. Reports a change only if the clamped level differs, so
// damage past the maximum causes no further callbacks.
void ShapeBase::setDamageLevel(F32 level)
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!data || data->isInvincible)
      return;
   const F32 previous = mDamage;
   mDamage = clampLevel(level, data->maxDamage);
   if (mDamage != previous)
      onDamageChanged(previous);
}

// Zero, negative and NaN amounts are ignored, so this cannot be used to heal.
void ShapeBase::applyDamage(F32 amount)
{
   if (amount > 0)
      setDamageLevel(mDamage + amount);
}

// Fills the reserve that processTick spends over the following ticks, so nothing is repaired at
// once. The reserve is capped at the damage: with damage 30 and reserve 25, a repair of 20 leaves
// 30. An undamaged object keeps none of it.
void ShapeBase::applyRepair(F32 amount)
{
   if (amount > 0)
   {
      mRepairReserve += amount;
      if (mRepairReserve > mDamage)
         mRepairReserve = mDamage;
   }
}

// Damage as a share of the maximum, the form in which packUpdate sends it. A missing datablock or
// a maximum of 0 gives 0.
F32 ShapeBase::getDamageValue() const
{
   ShapeBaseData *data = getShapeDataBlock();
   return data ? fraction(mDamage, data->maxDamage) : 0.0f;
}

const char *ShapeBase::getDamageStateName(DamageState state)
{
   // As an unsigned number a negative state is very large, so one comparison rejects values off
   // either end.
   return U32(state) < U32(NumDamageStates) ? DamageStateNames[state] : "";
}

const char *ShapeBase::getDamageStateName() const
{
   return getDamageStateName(mDamageState);
}

// Matches without regard to case. Returns false only for an unknown name; a state the object
// already has still counts as success.
bool ShapeBase::setDamageState(const char *name)
{
   for (S32 i = 0; i < NumDamageStates; i++)
      if (strCompareNoCase(name, DamageStateNames[i]) == 0)
      {
         setDamageState(DamageState(i));
         return true;
      }
   return false;
}

// Changes state and, on the server, picks the callback for the transition. Going from Destroyed to
// Disabled has no callback. An unchanged or out-of-range state is ignored.
void ShapeBase::setDamageState(DamageState state)
{
   if (state == mDamageState || U32(state) >= U32(NumDamageStates))
      return;
   const char *change = nullptr;
   const char *lastState = nullptr;
   if (isServerObject())
   {
      markDirty(DamageBit);
      // Read before any change. When the Destroyed case first steps through Disabled, onDestroyed
      // is therefore still told "Enabled".
      lastState = getDamageStateName();
      switch (state)
      {
      case Enabled:
         change = "onEnabled";
         break;
      case Disabled:
         if (mDamageState == Enabled)
            change = "onDisabled";
         break;
      case Destroyed:
         // Steps through Disabled first, so script gets onDisabled before onDestroyed. The nested
         // call cannot recurse further, as it asks for Disabled.
         if (mDamageState == Enabled)
            setDamageState(Disabled);
         change = "onDestroyed";
         break;
      default:
         break;
      }
   }
   // Set before the callback, so script that asks for the state gets the new one.
   mDamageState = state;
   // A disabled or destroyed object loses its energy and pending repairs, and setEnergyLevel
   // refuses new energy until it is enabled again.
   if (mDamageState != Enabled)
   {
      mRepairReserve = 0;
      mEnergy = 0;
   }
   if (change)
      callback(change, lastState);
   // These run after the callback and read the member, so if script changes the state again from
   // there, the threads show the final state.
   updateDamageState();
   updateDamageLevel();
}

// Keeps a unit vector, as it is sent as angles and used as the axis for debris. A zero vector has
// no direction, so the previous one stays.
void ShapeBase::setDamageDirection(const Point3F &direction)
{
   Point3F normal = direction;
   if (mathDot(normal, normal) > 0)
   {
      mathNormalize3F(normal);
      mDamageDir = normal;
   }
}

// Maps damage to a thread position: with destroyedLevel 200, damage 50 gives 0.25. From
// destroyedLevel on it holds at 1, but goes back to 0 once the state is Destroyed. A
// destroyedLevel of 0 always takes the first branch, so the division is not reached.
void ShapeBase::updateDamageLevel()
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!mDamageThread || !mShapeInstance || !data)
      return;
   F32 pos;
   if (mDamage >= data->destroyedLevel)
      pos = mDamageState == Destroyed ? 0.0f : 1.0f;
   else
      pos = mDamage / data->destroyedLevel;
   mShapeInstance->setPos(mDamageThread, pos);
}

// The hulk thread has just two poses, 1 for destroyed and 0 otherwise. Nothing is done if it is
// already there, which avoids needless animation.
void ShapeBase::updateDamageState()
{
   if (!mHulkThread || !mShapeInstance)
      return;
   const F32 pos = mDamageState == Destroyed ? 1.0f : 0.0f;
   if (mHulkThread->getPos() != pos)
   {
      mShapeInstance->setPos(mHulkThread, pos);
      if (isClientObject())
         mShapeInstance->animate();
   }
}

// Creates the explosion and debris. unpackUpdate calls it when a registered ghost becomes
// Destroyed, after storing the new damage direction.
void ShapeBase::explode()
{
   ShapeBaseData *data = getShapeDataBlock();
   if (data)
   {
      const Point3F center = mObjBox.getCenter().plus(getPosition());
      MatrixF transform = getTransform();
      transform.setPosition(center);

      // The underwater explosion is used only when the block has one and the center is in water;
      // in the other cases the ordinary one is used, which may be null.
      ExplosionData *blast =
         data->underwaterExplosion && isPointInWater(center) ? data->underwaterExplosion : data->explosion;
      if (blast)
      {
         Explosion *explosion = new Explosion;
         explosion->setDataBlock(blast);
         explosion->setTransform(transform);
         explosion->place(center, mDamageDir, 1.0f);
         // Until registration succeeds the explosion still belongs to this method, so a failure
         // has to delete it.
         if (!explosion->registerObject())
         {
            Con::printError("ShapeBase(%s)::explode: couldn't register explosion",
                            data->getName() ? data->getName() : "");
            delete explosion;
         }
      }

      if (bool(data->debrisShapeResource))
         throwDebris(*data, center, transform);
   }
   // Back to straight up, so a later explosion does not reuse this hit's direction.
   mDamageDir.set(0, 0, 1);
}

void ShapeBase::throwDebris(ShapeBaseData &data, const Point3F &center, const MatrixF &transform)
{
   // A datablock without debris of its own throws the default pieces.
   static DebrisData *const defaultDebris = new DebrisData;
   // Written into the shared datablock, so later shapes with the same block find it already set.
   if (!data.debris)
      data.debris = defaultDebris;

   // One instance is broken up and shared by the pieces, so its lifetime depends on the debris
   // reference count.
   TSShapeInstance *source = new TSShapeInstance(data.debrisShapeResource, true);
   Vector<TSPartInstance *> parts;
   TSPartInstance::breakShape(source, 0, parts, nullptr, nullptr, 0);
   for (TSPartInstance *part : parts)
   {
      VectorF direction;
      // Picks a random direction within 50 degrees of the damage direction, at any angle around
      // it.
      mathRandomConeDirection(direction, mDamageDir, 0.0f, 50.0f, 0.0f, 360.0f);
      Debris *piece = new Debris;
      piece->setPartInstance(part);
      piece->setDataBlock(data.debris);
      piece->setTransform(transform);
      piece->init(center, direction);
      if (!piece->registerObject())
      {
         Con::printWarning("Could not register debris for class: %s", data.getName() ? data.getName() : "");
         // Gives back the failed piece's hold on the instance, so that the count tested after the
         // loop no longer includes it.
         source->releaseDebrisRef();
         delete piece;
      }
   }
   // Each piece keeps the broken instance; with none left it goes now.
   if (source->getDebrisRefCount() == 0)
      delete source;
}

//-----------------------------------------------------------------------------
// Energy

void ShapeBase::setEnergyLevel(F32 energy)
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!data)
      return;
   // Passes the energy to the mount, which may pass it on in turn. An inheriting object that is
   // not mounted has nowhere to keep it, and the value is dropped.
   if (data->inheritEnergyFromMount)
   {
      if (mMountObject)
         mMountObject->setEnergyLevel(energy);
      return;
   }
   if (mDamageState == Enabled)
      mEnergy = clampLevel(energy, data->maxEnergy);
}

// Walks up the mounts to the first object that keeps its own energy, mirroring setEnergyLevel. If
// the chain ends before one is found, the level is 0.
F32 ShapeBase::getEnergyLevel() const
{
   const ShapeBase *object = this;
   while (object)
   {
      ShapeBaseData *data = object->getShapeDataBlock();
      if (!data || !data->inheritEnergyFromMount)
         return object->mEnergy;
      object = object->mMountObject;
   }
   return 0.0f;
}

// Energy as a share of a maximum. An inheriting object uses its mount's maximum, so a mount with
// 30 of 60 gives 0.5 here.
F32 ShapeBase::getEnergyValue() const
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!data)
      return 0.0f;
   if (!data->inheritEnergyFromMount)
      return fraction(mEnergy, data->maxEnergy);
   if (!mMountObject)
      return 0.0f;
   ShapeBaseData *mountData = mMountObject->getShapeDataBlock();
   return mountData ? fraction(mMountObject->getEnergyLevel(), mountData->maxEnergy) : 0.0f;
}

//-----------------------------------------------------------------------------
// Effects

void ShapeBase::setCloakedState(bool cloaked)
{
   if (cloaked == mCloaked)
      return;
   if (isServerObject())
      markDirty(CloakBit);
   mCloaked = cloaked;
   // Before registration the level jumps to its end, so a ghost that arrives cloaked is not seen
   // cloaking. Afterwards advanceTime moves it gradually.
   if (!isProperlyAdded())
      mCloakLevel = cloaked ? 1.0f : 0.0f;
}

// Restarts the fade clock and sets the starting value: 1 when fading out, 0 when fading in.
// Negative and NaN times become 0.
void ShapeBase::startFade(F32 fadeTime, F32 fadeDelay, bool fadeOut)
{
   markDirty(CloakBit);
   mFadeElapsed = 0;
   mFading = true;
   mFadeTime = fadeTime > 0 ? fadeTime : 0;
   mFadeDelay = fadeDelay > 0 ? fadeDelay : 0;
   mFadeOut = fadeOut;
   mFadeVal = fadeOut ? 1.0f : 0.0f;
}

void ShapeBase::endFade()
{
   mFading = false;
   mFadeVal = mFadeOut ? 0.0f : 1.0f;
}

void ShapeBase::setHidden(bool hidden)
{
   // A repeated call must not leave or enter the scene a second time.
   if (hidden == mHidden)
      return;
   markDirty(CloakBit);
   if (hidden)
      leaveScene();
   else
      enterScene();
   mHidden = hidden;
}

void ShapeBase::setDamageFlash(F32 level)
{
   mDamageFlash = clampLevel(level, 1);
}

// Allows up to 1.5, above the flash's limit of 1, so a strong whiteout takes longer to decay: 215
// ticks at 0.007, about 6.9 seconds.
void ShapeBase::setWhiteOut(F32 level)
{
   mWhiteOut = clampLevel(level, 1.5f);
}

// The server only stores the values and marks them for sending. unpackUpdate then calls this again
// on the ghost, where the part below starts the effect.
void ShapeBase::setInvincibleMode(F32 time, F32 speed)
{
   if (isServerObject())
   {
      mInvincibleTime = time;
      mInvincibleSpeed = speed;
      markDirty(InvincibleBit);
      return;
   }
   mInvincibleTime = time;
   mInvincibleOn = true;
   mInvincibleCount = time;
   mInvincibleDelta = mInvincibleSpeed = speed;
   mInvincibleEffect = 0;
   mInvincibleFade = 1;
}

// Pulses the effect between about 0.05 and a peak of 0.3 * mInvincibleFade + 0.05. At each low
// point the fade becomes the share of time left, so the pulses shrink: with half the time left the
// peak is 0.2.
void ShapeBase::updateInvincibleEffect(F32 seconds)
{
   if (mInvincibleCount > 0)
   {
      if (mInvincibleEffect >= 0.3f * mInvincibleFade + 0.05f && mInvincibleDelta > 0)
         mInvincibleDelta = -mInvincibleSpeed;
      else if (mInvincibleEffect <= 0.05f && mInvincibleDelta < 0)
      {
         mInvincibleDelta = mInvincibleSpeed;
         mInvincibleFade = fraction(mInvincibleCount, mInvincibleTime);
      }
      mInvincibleEffect += mInvincibleDelta;
      mInvincibleCount -= seconds;
   }
   // Also ends an effect that was started with a time of 0, on its first update.
   if (!(mInvincibleCount > 0))
   {
      mInvincibleEffect = 0;
      mInvincibleOn = false;
   }
}

//-----------------------------------------------------------------------------
// Liquids and physical zones

namespace
{
   struct LiquidSearch
   {
      ShapeBase *object;
      F32 coverage;
      bool inWater;
      WaterBlock *water;
      F32 gravityMod;
      Point3F force;
   };

   // Called for each water block or zone near the object; key is the LiquidSearch being filled.
   // Zones add up, multiplying gravity and summing forces, while for water the last matching block
   // visited wins.
   void visitLiquid(SceneObject *found, void *key)
   {
      LiquidSearch &search = *static_cast<LiquidSearch *>(key);
      if (WaterBlock *water = dynamic_cast<WaterBlock *>(found))
      {
         // Being in the search box is not enough: the object's position itself must be under water
         // for the block to count.
         if (!water->isUnderwater(search.object->getPosition()))
            return;
         const Box3F &box = search.object->getWorldBox();
         const F32 top = water->getWorldBox().max.z;
         const F32 height = box.max.z - box.min.z;
         // The share of the box's height below the surface. A box from 9 to 11 under a top of 10
         // gives 0.5. A box wholly below, or one without height, counts as 1.
         search.coverage = box.max.z > top && height > 0 ? (top - box.min.z) / height : 1.0f;
         search.inWater = true;
         search.water = water;
         return;
      }
      PhysicalZone *zone = dynamic_cast<PhysicalZone *>(found);
      if (zone && zone->isActive() && zone->testObject(search.object))
      {
         search.gravityMod *= zone->getGravityMod();
         search.force = search.force.plus(zone->getForce());
      }
   }
}

// Rebuilds drag, buoyancy, gravity and outside force from what surrounds the object now.
void ShapeBase::updateLiquidState()
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!data)
      return;
   // Starts from the dry values, so an object that has left the water gets its ordinary drag back
   // and loses its buoyancy.
   mDrag = data->drag;
   mBuoyancy = 0;
   LiquidSearch search = {this, 0.0f, false, nullptr, 1.0f, Point3F(0, 0, 0)};
   Container &container = isClientObject() ? gClientContainer : gServerContainer;
   container.forEachObjectInBox(getWorldBox(), WaterObjectType | PhysicalZoneObjectType, visitLiquid, &search);
   if (search.water)
   {
      // Each object keeps the water it last stood in, for movement code that
      // reports leaving it.
      mLiquidType = search.water->getLiquidType();
      mLiquidViscosity = search.water->getViscosity();
      mLiquidDensity = search.water->getDensity();
      mLiquidHeight = search.water->getSurfaceHeight();
   }
   mGravityMod = search.gravityMod;
   mAppliedForce = search.force;
   mWaterCoverage = search.coverage < 0 ? 0 : (search.coverage > 1 ? 1 : search.coverage);
   // Under a tenth covered, the dry values stand. Otherwise, at coverage 0.5, drag 0.2 and
   // viscosity 15, the drag becomes 1.5; with liquid density 1 and object density 2, buoyancy is
   // 0.25.
   if (mWaterCoverage >= 0.1f)
   {
      mDrag = mWaterCoverage * data->drag * mLiquidViscosity;
      mBuoyancy = fraction(mWaterCoverage * mLiquidDensity, data->density);
   }
}

//-----------------------------------------------------------------------------
// Replication

U32 ShapeBase::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   // Collects the bits that could not be sent now and must be tried again. Each write below has
   // its matching read in unpackUpdate, so a change to order or width has to be made in both.
   U32 left = Parent::packUpdate(connection, mask, stream);
   if (mask & InitialUpdateMask)
   {
      // What is at rest is not sent to a new ghost.
      for (U32 slot = 0; slot < U32(MaxSoundThreads); slot++)
         if (!mSoundThread[slot].play)
            mask &= ~(SoundBit << slot);
      for (U32 slot = 0; slot < U32(MaxScriptThreads); slot++)
         if (mScriptThread[slot].sequence == -1)
            mask &= ~(ThreadBit << slot);
      for (U32 slot = 0; slot < U32(MaxMountedImages); slot++)
         if (!mMountedImageList[slot].dataBlock)
            mask &= ~(ImageBit << slot);
   }
   // With none of these bits dirty, a single false bit ends the update, and unpackUpdate stops on
   // it.
   if (!stream->writeBit((mask & 0x1FFFF60) != 0))
      return left;
   if (stream->writeBit((mask & DamageBit) != 0))
   {
      // Sent as a share of the maximum in 6 bits; the client multiplies it by maxDamage from its
      // own datablock.
      stream->writeUnitFloat(clampLevel(getDamageValue(), 1), 6);
      stream->writeUInt(U32(mDamageState), 2);
      stream->writeNormalAsAngles(mDamageDir, 8);
   }
   packThreads(mask, stream);
   packSounds(mask, stream);
   packImages(mask, connection, stream);
   if (stream->writeBit((mask & 0x1E20) != 0))
   {
      if (stream->writeBit((mask & CloakBit) != 0))
      {
         stream->writeBit(mCloaked);
         stream->writeBit(getControllingClient() != nullptr);
         // A fade still in its delay is not announced yet; the other branch tells the client
         // whether the object is currently fully visible. A running fade is sent with its full
         // time, and the client starts it from 0.
         if (stream->writeBit(mFading && mFadeDelay <= mFadeElapsed))
         {
            stream->writeBit(mFadeOut);
            stream->write(mFadeTime);
         }
         else
            stream->writeBit(mFadeVal == 1.0f);
      }
      if (stream->writeBit((mask & ShapeNameBit) != 0))
         connection->packTaggedStringHandle(*stream, mShapeNameHandle);
      if (stream->writeBit((mask & EnergyVectorBit) != 0))
      {
         stream->writeNormalAsAngles(mEnergyVector, 8);
         stream->writeUnitFloat(clampLevel(getEnergyValue(), 1), 5);
      }
      if (stream->writeBit((mask & InvincibleBit) != 0))
      {
         stream->write(mInvincibleTime);
         stream->write(mInvincibleSpeed);
      }
      if (stream->writeBit((mask & SkinBit) != 0))
         connection->packTaggedStringHandle(*stream, mSkinNameHandle);
   }
   // Two bits lead this part: whether there is mount news, and whether the object is mounted. A
   // new ghost of an unmounted object gets only the first, false, as it has no mount to leave.
   if (!(mask & MountBit))
      stream->writeBit(false);
   else if (mMountObject)
   {
      // The client knows the mount only by its ghost index on this connection, so the mount must
      // be ghosted there first.
      const S32 index = connection->findGhostIndex(mMountObject);
      if (stream->writeBit(index != -1))
      {
         stream->writeBit(true);
         stream->writeUInt(U32(index), NetConnection::GhostIndexBitSize);
         stream->writeUInt(U32(mMountNode), 5);
      }
      else
         left |= MountBit;   // sent once its mount has a ghost there
   }
   else if (stream->writeBit(!(mask & InitialUpdateMask)))
      stream->writeBit(false);
   return left;
}

void ShapeBase::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   mLastUpdateFrame = S32(getGameFrameCount());
   // An error raised by the parent ends the reading here, as the position in the stream can no
   // longer be relied on.
   if (NetConnection::getPacketError()[0] || !stream->readBit())
      return;
   if (stream->readBit())
   {
      ShapeBaseData *data = getShapeDataBlock();
      const F32 level = stream->readUnitFloat(6);
      const DamageState state = DamageState(stream->readUInt(2));
      Point3F direction;
      stream->readNormalAsAngles(&direction, 8);
      // Two bits can hold a value that is no state, so it is checked before any member changes.
      if (U32(state) >= U32(NumDamageStates))
      {
         connection->setPacketError("Invalid packet from server.");
         return;
      }
      // Without a datablock the maximum is taken as 1, and the damage is then the share itself.
      const F32 maxDamage = data ? data->maxDamage : 1.0f;
      mDamage = clampLevel(level * maxDamage, maxDamage);
      const DamageState previous = mDamageState;
      mDamageState = state;
      mDamageDir = direction;
      // Only a change seen by a registered ghost explodes; one that arrives already destroyed does
      // not. Damage direction is stored first because explode uses and then resets it.
      if (previous != Destroyed && state == Destroyed && isProperlyAdded())
         explode();
      if (state != Enabled)
      {
         mRepairReserve = 0;
         mEnergy = 0;
      }
      updateDamageLevel();
      updateDamageState();
   }
   // The fields that follow can be read only if the thread data was read whole, so a failure ends
   // the update.
   if (!unpackThreads(connection, stream))
      return;
   unpackSounds(stream);
   if (!unpackImages(connection, stream))
      return;
   if (stream->readBit())
   {
      if (stream->readBit())
      {
         setCloakedState(stream->readBit());
         stream->readBit();   // controlled by a client
         if (stream->readBit())
         {
            mFading = true;
            mFadeOut = stream->readBit();
            mFadeVal = mFadeOut ? 1.0f : 0.0f;
            F32 fadeTime = 0;
            stream->read(&fadeTime);
            // A NaN, infinite or negative time becomes 0, which makes advanceTime finish the fade
            // on its next call.
            mFadeTime = std::isfinite(fadeTime) && fadeTime > 0 ? fadeTime : 0;
            mFadeDelay = 0;
            mFadeElapsed = 0;
         }
         else
         {
            mFading = false;
            mFadeVal = stream->readBit() ? 1.0f : 0.0f;
         }
      }
      if (stream->readBit())
         mShapeNameHandle = connection->unpackTaggedStringHandle(*stream);
      if (stream->readBit())
      {
         Point3F vector;
         stream->readNormalAsAngles(&vector, 8);
         // Read and dropped: the bits must be consumed to keep the fields after them in step with
         // packUpdate.
         stream->readUnitFloat(5);
      }
      if (stream->readBit())
      {
         F32 time = 0, speed = 0;
         stream->read(&time);
         stream->read(&speed);
         // Both values are read before this test, so bad numbers skip the effect without upsetting
         // the rest of the stream.
         if (std::isfinite(time) && std::isfinite(speed))
            setInvincibleMode(time, speed);
      }
      if (stream->readBit())
      {
         const TaggedStringHandle skin = connection->unpackTaggedStringHandle(*stream);
         // Applies the skin only when the handle changes.
         if (skin != mSkinNameHandle)
         {
            mSkinNameHandle = skin;
            if (mShapeInstance)
               mShapeInstance->applySkin(skin.getId());
            const char *name = skin.getText();
            if (name && name[0])
               mSkinHash = StringTable::hashText(name);
         }
      }
   }
   if (stream->readBit())
   {
      if (stream->readBit())
      {
         const S32 index = S32(stream->readUInt(NetConnection::GhostIndexBitSize));
         const U32 node = stream->readUInt(5);
         ShapeBase *mount = dynamic_cast<ShapeBase *>(connection->ghostForIndex(index));
         // The server sends a mount only when it has a ghost on this connection, so an object that
         // is missing or refuses the mount means a bad packet.
         if (!mount || !mount->mountObject(this, node))
         {
            connection->setPacketError("Invalid packet from server.");
            return;
         }
      }
      else
         unmount();
   }
}

// Sends full-precision energy and recharge rate, unlike the 5-bit share in packUpdate. For an
// inheriting object the level is its mount's, and readPacketData hands it back to the mount
// through setEnergyLevel.
void ShapeBase::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   stream->write(getEnergyLevel());
   stream->write(mRechargeRate);
}

void ShapeBase::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   F32 energy = 0, recharge = 0;
   stream->read(&energy);
   stream->read(&recharge);
   if (!std::isfinite(energy) || !std::isfinite(recharge))
   {
      // An already invalid stream gets no second error here; either way the bad values are not
      // stored.
      if (stream->isValid())
         connection->setPacketError("Invalid packet.");
      return;
   }
   setEnergyLevel(energy);
   mRechargeRate = recharge;
}

// Runs the same writes as writePacketData and sums the bytes, so two sides with equal state get
// equal checksums. Anything added to writePacketData is covered automatically.
U32 ShapeBase::getPacketDataChecksum(GameConnection *connection)
{
   // One shared buffer, cleared after each use, so that the bits past
   // what was written are always 0.
   static U8 buffer[1500];
   BitStream stream(buffer, sizeof(buffer));
   writePacketData(connection, &stream);
   // Rounds bits up to whole bytes: 13 bits give 2.
   const U32 bytes = (U32(stream.getBitPosition()) + 7) >> 3;
   const U32 crc = crc32OfBuffer(buffer, bytes, 0xFFFFFFFF);
   memset(buffer, 0, bytes);
   return crc;
}

//-----------------------------------------------------------------------------
// The control chain and the camera

void ShapeBase::setControlObject(ShapeBase *object)
{
   // Keeps the links one to one: an object controls at most one other and has at most one
   // controller.
   if (object == mControlObject)
      return;
   // Follows the chain below the new object. If the first object controls the second, the second
   // cannot take the first, and an object cannot take itself.
   for (ShapeBase *below = object; below; below = below->mControlObject)
      if (below == this)
         return;   // a cycle
   if (mControlObject)
      mControlObject->setControllingObject(nullptr);
   // Must come before the new link is made, because the old controller's release clears the
   // object's controlling pointer.
   if (object && object->mControllingObject)
      object->mControllingObject->setControlObject(nullptr);
   mControlObject = object;
   if (object)
      object->setControllingObject(this);
}

// Only setControlObject should call this, since it changes one end of the link. A controlled
// object stops ticking by itself and is ordered after its controller.
void ShapeBase::setControllingObject(ShapeBase *object)
{
   if (object)
   {
      mTickEnabled = false;
      setProcessAfter(object);
   }
   else
   {
      // The old order is cleared before the rider is placed after this object, so the two are not
      // left waiting on each other.
      mTickEnabled = true;
      clearProcessAfter();
      // A controller riding on this object ticks after it again.
      if (mControllingObject && mControllingObject->mMountObject == this)
         mControllingObject->setProcessAfter(this);
   }
   // Assigned last, because the release above still needs the old controller.
   mControllingObject = object;
}

F32 ShapeBase::computeUpdatePriority(CameraScopeQuery *query, U32 updateMask, S32 updateSkips)
{
   // The camera object, and the mount it rides on, get a fixed priority instead of the parent's
   // estimate.
   if (query->camera == this)
      return 10.0f;
   if (ShapeBase *camera = dynamic_cast<ShapeBase *>(query->camera))
      if (camera->mMountObject == this)
         return 10.0f;
   return Parent::computeUpdatePriority(query, updateMask, updateSkips);
}

namespace
{
   /// The instance's transform of node, or null for none.
   const MatrixF *shapeNode(TSShapeInstance *instance, S32 node)
   {
      // An index of -1 or past the end gives null, and callers then fall back to the object's
      // transform. The result points into the instance, so it must not be kept once the instance
      // is replaced.
      if (!instance || node < 0 || U32(node) >= instance->nodeTransforms.size())
         return nullptr;
      return &instance->nodeTransforms[U32(node)];
   }
}

void ShapeBase::getEyeTransform(MatrixF *transform)
{
   *transform = getTransform();
   ShapeBaseData *data = getShapeDataBlock();
   if (const MatrixF *eye = shapeNode(mShapeInstance, data ? data->eyeNode : -1))
      transform->postMultiply(*eye);
}

// As getEyeTransform, but starting from the render transform, so that the view follows what is
// drawn.
void ShapeBase::getRenderEyeTransform(MatrixF *transform)
{
   *transform = getRenderTransform();
   ShapeBaseData *data = getShapeDataBlock();
   if (const MatrixF *eye = shapeNode(mShapeInstance, data ? data->eyeNode : -1))
      transform->postMultiply(*eye);
}

void ShapeBase::getCameraParameters(F32 *minDist, F32 *maxDist, Point3F *offset, MatrixF *rotation)
{
   ShapeBaseData *data = getShapeDataBlock();
   *minDist = data ? data->cameraMinDist : 0.2f;
   *maxDist = data ? data->cameraMaxDist : 0.0f;
   offset->set(0, 0, 0);
   rotation->identity();
}

// Places the camera at the eye for position 0, or behind the shape for larger values, pulled in
// where something blocks the view.
void ShapeBase::getCameraTransform(F32 *pos, MatrixF *transform)
{
   // The server brings the node transforms up to date here before they are read below.
   if (isServerObject() && mShapeInstance)
      mShapeInstance->animateSubtrees(false);
   // No position given is position 0: the eye.
   const F32 position = pos ? *pos : 0.0f;
   if (!position)
   {
      getRenderEyeTransform(transform);
      return;
   }
   F32 minDist, maxDist;
   Point3F offset;
   MatrixF rotation;
   getCameraParameters(&minDist, &maxDist, &offset, &rotation);

   MatrixF eye;
   getRenderEyeTransform(&eye);
   eye.postMultiply(rotation);

   Point3F start = getRenderTransform().getPosition();
   ShapeBaseData *data = getShapeDataBlock();
   if (const MatrixF *camera = shapeNode(mShapeInstance, data ? data->cameraNode : -1))
   {
      const Point3F &scale = getScale();
      const Point3F local = camera->getPosition();
      // The node's position is in unscaled shape space, so scale is applied by hand before the
      // move to world space.
      start = Point3F(local.x * scale.x, local.y * scale.y, local.z * scale.z);
      getRenderTransform().transformPoint(start);
   }
   start = start.plus(offset);
   // Goes backwards along the eye's forward axis. With distances 0.2 and 3.2, position 0.5 pulls
   // back 1.5.
   const Point3F vector = eye.getColumn(1).times(-(maxDist - minDist) * position);
   const Point3F end = start.plus(vector);

   // Keeps the ray from stopping on this object or its mount. Each suspend needs its resume, so do
   // not return between here and the last one.
   suspendCollision();
   if (mMountObject)
      mMountObject->suspendCollision();
   Point3F place = end;
   RayHit hit;
   // Everything but game objects and water stops the camera.
   const U32 blocking = ~U32(GameBaseObjectType | WaterObjectType);
   Container &container = isClientObject() ? gClientContainer : gServerContainer;
   if (container.castRay(start, end, blocking, &hit))
   {
      const F32 length = vector.length();
      // The cosine of the angle of impact times 0.1, as a share of the ray. A head-on hit at 0.5
      // moves the camera to 0.4, while a grazing hit hardly changes it.
      const F32 adjustment = length > 0 ? (-mathDot(vector, hit.normal) / length) * 0.1f : 0.0f;
      const F32 t = hit.t - adjustment;
      // If the obstacle is too close to leave room, the camera goes to the eye.
      place = t <= 0 ? eye.getPosition() : start.plus(vector.times(t));
   }
   if (mMountObject)
      mMountObject->resumeCollision();
   resumeCollision();
   *transform = eye;
   transform->setPosition(place);
}

// The server always answers true. On a client it takes the object its connection controls, with
// that connection in first person.
bool ShapeBase::isFirstPerson() const
{
   if (isServerObject())
      return true;
   GameConnection *connection = getControllingClient();
   return connection && connection->getControlObject() == this && connection->isFirstPerson();
}

void ShapeBase::clampFovLimits(F32 *minFov, F32 *maxFov) const
{
   // Built once, to supply limits while an object has no datablock.
   static const ShapeBaseData defaults;
   ShapeBaseData *data = getShapeDataBlock();
   const ShapeBaseData *limits = data ? data : &defaults;
   *minFov = limits->cameraMinFov;
   *maxFov = limits->cameraMaxFov;
}

F32 ShapeBase::getDefaultCameraFov() const
{
   ShapeBaseData *data = getShapeDataBlock();
   return data ? data->cameraDefaultFov : 90.0f;
}

void ShapeBase::setCameraFov(F32 fov)
{
   F32 minFov, maxFov;
   clampFovLimits(&minFov, &maxFov);
   // NaN would pass both comparisons below and be stored, so it is refused here and the old value
   // stays.
   if (!std::isfinite(fov))
      return;
   mCameraFov = fov < minFov ? minFov : (fov > maxFov ? maxFov : fov);
}

bool ShapeBase::isValidCameraFov(F32 fov) const
{
   F32 minFov, maxFov;
   clampFovLimits(&minFov, &maxFov);
   // NaN fails both comparisons and so counts as invalid.
   return fov >= minFov && fov <= maxFov;
}

// Fills in the view used to decide what the connection is told about, then marks the objects in
// scope.
void ShapeBase::queryCameraScope(NetConnection *connection, CameraScopeQuery *query)
{
   MatrixF eye;
   getEyeTransform(&eye);
   query->camera = this;
   query->pos = eye.getPosition();
   query->orientation = eye.getColumn(1);
   F32 fov = 0;
   GameConnection *game = dynamic_cast<GameConnection *>(connection);
   if (game && game->getControlCameraFov(&fov))
   {
      // Turns a full angle in degrees into half of it in radians: 90 becomes about 0.785. When the
      // connection gives no angle, the query keeps the values it came with.
      query->fov = F32(fov * 3.14159265358979323846 / 360.0);
      query->sinFov = std::sin(query->fov);
      query->cosFov = std::cos(query->fov);
   }
   query->visibleDistance =
      gServerSceneGraph && gServerSceneGraph->getCurrentSky() ? gServerSceneGraph->getVisibleDistance() : 1000.0f;
   // Marked directly, so the camera object stays in scope whatever the scene search finds.
   connection->markInScope(this);
   if (SceneGraph *graph = getSceneGraph())
   {
      graph->scopeScene(query->pos, query->visibleDistance, connection);
      return;
   }
   // Without a scene graph there is no visibility to go by, so each ghostable object that is not
   // scope-always is marked.
   gServerContainer.forEachObject(
      [](SceneObject *object, void *key) {
         if (object->isGhostable() && !object->isScopeAlways())
            static_cast<NetConnection *>(key)->markInScope(object);
      },
      connection);
}
