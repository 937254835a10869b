/*
 * Flies short-lived client pieces that spin, fall, bounce, trail particles and fade. A DebrisData
 * block holds the settings: unpackData receives its references as ids, onAdd turns these into
 * pointers and corrects bad numbers, and preload loads the shape. A Debris is given its position,
 * heading and optional part before registration, because its onAdd works out lifetime, bounces,
 * spin and speed. From then on advanceTime moves the render transform, while processTick copies it
 * into the object transform and deletes the piece once its lifetime is used up.
 */
#include "game/fx/debris.h"
#include "collision/collision.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "game/dataBlockIds.h"
#include "game/fx/explosion.h"
#include "game/fx/fxClientWorld.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/gameConnection.h"
#include "game/shapeBaseData.h"
#include "lightingSystem/lightManager.h"
#include "math/mathDirections.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "ts/tsPartInstance.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdio>

ImplementDataBlockClass(DebrisData);
ConsoleDatablockType(TypeDebrisDataPtr, DebrisData)
ImplementConsoleClass(Debris);

namespace
{
   const F32 DegreesToRadians = 0.017453292f;
   const F32 Gravity = 9.81f;

   const char *nameOf(const SimObject *object)
   {
      return object && object->getName() ? object->getName() : "";
   }

   // Turns an infinity or NaN into 0 and flags the stream as bad, so that no such value reaches a
   // field through here.
   F32 readFinite(BitStream *stream)
   {
      F32 value = 0.0f;
      stream->read(&value);
      if (!std::isfinite(value))
      {
         stream->setError();
         return 0.0f;
      }
      return value;
   }

   // A flag takes a whole byte in the stream, and readBoolByte takes any non-zero byte as true;
   // the two must change together.
   void writeBoolByte(BitStream *stream, bool value)
   {
      stream->write(U8(value ? 1 : 0));
   }

   bool readBoolByte(BitStream *stream)
   {
      U8 value = 0;
      stream->read(&value);
      return value != 0;
   }

   /// 2r - 1 from the shared generator.
   F32 signedRandom()
   {
      return 2.0f * sharedRandom.nextFloat() - 1.0f;
   }
}

//-----------------------------------------------------------------------------
// DebrisData

DebrisData::DebrisData()
   : textureName(StringTable->insert("")), shapeName(StringTable->insert("")), render2D(false), explosion(nullptr),
     elasticity(0.3f), friction(0.2f), numBounces(0), bounceVariance(0), minSpinSpeed(0), maxSpinSpeed(0),
     gravModifier(1.0f), terminalVelocity(0), velocity(0), velocityVariance(0), lifetime(3.0f),
     lifetimeVariance(0), useRadiusMass(false), baseRadius(1.0f), explodeOnMaxBounce(false),
     staticOnMaxBounce(false), snapOnMaxBounce(false), fade(true), ignoreWater(true), explosionId(0)
{
   for (U32 i = 0; i < EmitterCount; i++)
   {
      emitterList[i] = nullptr;
      emitterIds[i] = 0;
   }
}

void DebrisData::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Display");
   addField("texture", TypeFilename, FieldOffset(textureName, DebrisData));
   addField("shapeFile", TypeFilename, FieldOffset(shapeName, DebrisData));
   addField("render2D", TypeBool, FieldOffset(render2D, DebrisData));
   endFieldGroup("Display");
   beginFieldGroup("Datablocks");
   addFieldArray("emitters", TypeParticleEmitterDataPtr, FieldOffset(emitterList, DebrisData), EmitterCount);
   addField("explosion", TypeExplosionDataPtr, FieldOffset(explosion, DebrisData));
   endFieldGroup("Datablocks");
   beginFieldGroup("Physical Properties");
   addField("elasticity", TypeF32, FieldOffset(elasticity, DebrisData));
   addField("friction", TypeF32, FieldOffset(friction, DebrisData));
   addField("numBounces", TypeS32, FieldOffset(numBounces, DebrisData));
   addField("bounceVariance", TypeS32, FieldOffset(bounceVariance, DebrisData));
   addField("minSpinSpeed", TypeF32, FieldOffset(minSpinSpeed, DebrisData));
   addField("maxSpinSpeed", TypeF32, FieldOffset(maxSpinSpeed, DebrisData));
   addField("gravModifier", TypeF32, FieldOffset(gravModifier, DebrisData));
   addField("terminalVelocity", TypeF32, FieldOffset(terminalVelocity, DebrisData));
   addField("velocity", TypeF32, FieldOffset(velocity, DebrisData));
   addField("velocityVariance", TypeF32, FieldOffset(velocityVariance, DebrisData));
   addField("lifetime", TypeF32, FieldOffset(lifetime, DebrisData));
   addField("lifetimeVariance", TypeF32, FieldOffset(lifetimeVariance, DebrisData));
   addField("useRadiusMass", TypeBool, FieldOffset(useRadiusMass, DebrisData));
   addField("baseRadius", TypeF32, FieldOffset(baseRadius, DebrisData));
   endFieldGroup("Physical Properties");
   beginFieldGroup("Behavior");
   addField("explodeOnMaxBounce", TypeBool, FieldOffset(explodeOnMaxBounce, DebrisData));
   addField("staticOnMaxBounce", TypeBool, FieldOffset(staticOnMaxBounce, DebrisData));
   addField("snapOnMaxBounce", TypeBool, FieldOffset(snapOnMaxBounce, DebrisData));
   addField("fade", TypeBool, FieldOffset(fade, DebrisData));
   addField("ignoreWater", TypeBool, FieldOffset(ignoreWater, DebrisData));
   endFieldGroup("Behavior");
}

bool DebrisData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // An id is looked up only where the pointer is still empty, so emitters set directly are kept.
   // Id 0 stands for no emitter and passes without a message.
   for (U32 i = 0; i < EmitterCount; i++)
      if (!emitterList[i] && emitterIds[i] != 0 && !Sim::findObject(SimObjectId(emitterIds[i]), emitterList[i]))
         Con::printError("DebrisData::onAdd: Invalid packet, bad datablockId(emitter): 0x%x", U32(emitterIds[i]));
   // A failed lookup gives no message here; with a null explosion, Debris::explode does nothing.
   if (!explosion && explosionId != 0)
      Sim::findObject(SimObjectId(explosionId), explosion);
   // Without an active texture manager the reference stays null, which renderObject tests before
   // it draws the billboard.
   if (textureName && textureName[0] && TextureManager::isActive())
      texture = TextureRef(textureName, TextureKind::Mipped, false);
   else
      texture = TextureRef();
   validate();
   return true;
}

// Replaces bad settings with usable ones and a warning instead of refusing the block. Most range
// tests are written as "not inside", so NaN, which fails every ordered comparison, counts as
// invalid too. Lifetime and bounce count are settled before the variances that are measured
// against them.
void DebrisData::validate()
{
   const char *name = nameOf(this);
   if (velocityVariance > velocity)
   {
      Con::printWarning("DebrisData(%s)::onAdd: velocityVariance invalid", name);
      velocityVariance = velocity;
   }
   if (!(friction >= -10.0f && friction <= 10.0f))
   {
      Con::printWarning("DebrisData(%s)::onAdd: friction invalid", name);
      friction = 0.2f;
   }
   if (!(elasticity >= -10.0f && elasticity <= 10.0f))
   {
      Con::printWarning("DebrisData(%s)::onAdd: elasticity invalid", name);
      elasticity = 0.2f;
   }
   if (!(lifetime >= 0.0f && lifetime <= 1000.0f))
   {
      Con::printWarning("DebrisData(%s)::onAdd: lifetime invalid", name);
      lifetime = 3.0f;
   }
   // A variance no larger than the lifetime keeps the roll in Debris::onAdd from going negative: 3
   // with a variance of 1 gives 2 to 4 seconds.
   if (!(lifetimeVariance >= 0.0f && lifetimeVariance <= lifetime))
   {
      Con::printWarning("DebrisData(%s)::onAdd: lifetimeVariance invalid", name);
      lifetimeVariance = 0.0f;
   }
   // The cast turns a negative count into a huge one (-1 becomes 4294967295), so a single
   // comparison rejects both ends of the range.
   if (U32(numBounces) > 10000u)
   {
      Con::printWarning("DebrisData(%s)::onAdd: numBounces invalid", name);
      numBounces = 3;
   }
   if (U32(bounceVariance) > U32(numBounces))
   {
      Con::printWarning("DebrisData(%s)::onAdd: bounceVariance invalid", name);
      bounceVariance = 0;
   }
   if (!(minSpinSpeed >= -10000.0f && minSpinSpeed <= 10000.0f) || minSpinSpeed > maxSpinSpeed)
   {
      Con::printWarning("DebrisData(%s)::onAdd: minSpinSpeed invalid", name);
      minSpinSpeed = maxSpinSpeed - 1.0f;
   }
   // This runs after the minimum was compared with the old maximum, hence the extra check below:
   // with 100 and 20000 the maximum becomes 0 and the minimum then -1. That check reaches down to
   // -10001 because a maximum of -10000 yields exactly that minimum.
   if (!(maxSpinSpeed >= -10000.0f && maxSpinSpeed <= 10000.0f))
   {
      Con::printWarning("DebrisData(%s)::onAdd: maxSpinSpeed invalid", name);
      maxSpinSpeed = 0.0f;
   }
   // A maximum reset above leaves the minimum out of range: it follows.
   if (!(minSpinSpeed >= -10001.0f && minSpinSpeed <= maxSpinSpeed))
      minSpinSpeed = maxSpinSpeed - 1.0f;
}

bool DebrisData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // A server stops before the shape is loaded; Debris::onAdd, which uses the shape, goes ahead
   // only with a connection to a server.
   if (server)
      return true;
   if (shapeName && shapeName[0] && !shape)
   {
      bool missingFiles = false;
      if (!ShapeBaseData::loadShape(shape, shapeName, false, server, &missingFiles))
      {
         strFormat(errorText, errorSize, "DebrisData::load: Couldn't load shape \"%s\"", shapeName);
         return false;
      }
      // This unnamed instance is destroyed at the end of the statement, so it is built only for
      // what its constructor does.
      if (TextureManager::isActive())
         TSShapeInstance(shape, true);
   }
   return true;
}

DebrisData *DebrisData::findById(SimObjectId id)
{
   DebrisData *data = nullptr;
   return Sim::findObject(id, data) ? data : nullptr;
}

DebrisData *DebrisData::findByName(const char *name)
{
   DebrisData *data = nullptr;
   return name && Sim::findObject(name, data) ? data : nullptr;
}

// The order and width of the fields are the stream format and must match unpackData step for step.
// The spin pair goes out twice and the reader takes in both copies, keeping the second; dropping
// one on a single side would shift every field after it.
void DebrisData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const bool packed = isPacked();
   stream->write(elasticity);
   stream->write(friction);
   stream->write(numBounces);
   stream->write(bounceVariance);
   stream->write(minSpinSpeed);
   stream->write(maxSpinSpeed);
   writeBoolByte(stream, render2D);
   writeBoolByte(stream, explodeOnMaxBounce);
   writeBoolByte(stream, staticOnMaxBounce);
   writeBoolByte(stream, snapOnMaxBounce);
   stream->write(lifetime);
   stream->write(lifetimeVariance);
   stream->write(minSpinSpeed);
   stream->write(maxSpinSpeed);
   stream->write(velocity);
   stream->write(velocityVariance);
   writeBoolByte(stream, fade);
   writeBoolByte(stream, useRadiusMass);
   stream->write(baseRadius);
   stream->write(gravModifier);
   stream->write(terminalVelocity);
   writeBoolByte(stream, ignoreWater);
   stream->writeText(textureName ? textureName : "");
   stream->writeText(shapeName ? shapeName : "");
   for (U32 i = 0; i < EmitterCount; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(emitterList[i], emitterIds[i], packed));
   DataBlockIds::write(stream, DataBlockIds::sent(explosion, explosionId, packed));
}

void DebrisData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   elasticity = readFinite(stream);
   friction = readFinite(stream);
   stream->read(&numBounces);
   stream->read(&bounceVariance);
   minSpinSpeed = readFinite(stream);
   maxSpinSpeed = readFinite(stream);
   render2D = readBoolByte(stream);
   explodeOnMaxBounce = readBoolByte(stream);
   staticOnMaxBounce = readBoolByte(stream);
   snapOnMaxBounce = readBoolByte(stream);
   lifetime = readFinite(stream);
   lifetimeVariance = readFinite(stream);
   minSpinSpeed = readFinite(stream);
   maxSpinSpeed = readFinite(stream);
   velocity = readFinite(stream);
   velocityVariance = readFinite(stream);
   fade = readBoolByte(stream);
   useRadiusMass = readBoolByte(stream);
   baseRadius = readFinite(stream);
   gravModifier = readFinite(stream);
   terminalVelocity = readFinite(stream);
   ignoreWater = readBoolByte(stream);
   textureName = stream->readInternedString(true);
   shapeName = stream->readInternedString(true);
   for (U32 i = 0; i < EmitterCount; i++)
   {
      // The old pointers have to be cleared, since onAdd resolves an id only where the pointer is
      // null.
      emitterList[i] = nullptr;
      emitterIds[i] = DataBlockIds::read(stream);
   }
   explosion = nullptr;
   explosionId = DataBlockIds::read(stream);
}

//-----------------------------------------------------------------------------
// Debris

Debris::Debris()
   : mDataBlock(nullptr), mNumBounces(0), mSize(2.0f), mLastPos(0, 0, 0), mVelocity(0, 0, 4), mLifetime(0),
     mShape(nullptr), mPart(nullptr), mRadius(0.2f), mStatic(false), mElasticity(0.3f), mFriction(0.2f),
     mLastState(nullptr), mLastStateKey(0)
{
   mTypeMask |= DebrisObjectType;
   mRotAngles[0] = mRotAngles[1] = mRotAngles[2] = 0.0f;
   for (U32 i = 0; i < DebrisData::EmitterCount; i++)
      mEmitterList[i] = nullptr;
}

// onRemove nulls mPart after deleting it, so the part is freed here only if the piece never went
// through removal. The shape instance is freed nowhere else.
Debris::~Debris()
{
   delete mShape;
   delete mPart;
}

void Debris::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("lifetime", TypeF32, FieldOffset(mLifetime, Debris));
   endFieldGroup("Misc");
}

// Call this before registration if the velocity is to give the heading: onAdd keeps its direction
// but replaces its length with the block's speed, unless that speed is 0.
void Debris::init(const Point3F &position, const Point3F &velocity)
{
   setPosition(position);
   mVelocity = velocity;
}

// The piece owns the part from here on and counts as one user of the part's source instance.
// onRemove gives that count back.
void Debris::setPartInstance(TSPartInstance *part)
{
   mPart = part;
   if (part && part->getSourceInstance())
      part->getSourceInstance()->addDebrisRef();
}

bool Debris::onNewDataBlock(GameBaseData *db)
{
   DebrisData *data = dynamic_cast<DebrisData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mDataBlock = data;
   scriptOnNewDataBlock();
   return true;
}

bool Debris::onAdd()
{
   // Without a server connection the piece is refused before the parent's onAdd runs, so nothing
   // has to be undone.
   if (!GameConnection::getServerConnection() || !Parent::onAdd())
      return false;
   const DebrisData &data = *mDataBlock;
   mLifetime = data.lifetime + data.lifetimeVariance * signedRandom();

   for (U32 i = 0; i < DebrisData::EmitterCount; i++)
   {
      if (!data.emitterList[i])
         continue;
      ParticleEmitter *emitter = new ParticleEmitter;
      emitter->setDataBlock(data.emitterList[i]);
      // An emitter that cannot be registered is dropped and its slot stays null, which emit and
      // onRemove both allow for.
      if (!emitter->registerObject())
      {
         Con::printWarning("Could not register emitter for particle of class: %s", nameOf(mDataBlock));
         delete emitter;
         continue;
      }
      // Only three sizes are given: the fourth repeats the third.
      const F32 sizes[2][4] = {{mSize * 0.5f, mSize, mSize * 1.5f, mSize * 1.5f},
                               {0.0f, mSize * 0.5f, mSize, mSize}};
      // With mSize 2 the rows are 1, 2, 3, 3 for the first emitter and 0, 1, 2, 2 for the second.
      // The table has two rows, so a larger EmitterCount would need more.
      emitter->setSizes(sizes[i]);
      mEmitterList[i] = emitter;
   }

   mNumBounces = data.numBounces;
   // Drawing from 2v + 1 values and shifting down by v includes both ends: 5 bounces with variance
   // 2 draw 0 to 4, less 2, which gives 3 to 7. As validate keeps v within the count, the result
   // is not negative.
   if (data.bounceVariance > 0)
      mNumBounces += S32(sharedRandom.nextInt() % U32(2 * data.bounceVariance + 1)) - data.bounceVariance;

   // Spin is in degrees per second, as step multiplies it by dt. The piece turns about X and Z
   // only, and the Z draw is cut to between 0.1 and 0.5 of its value.
   const F32 spinRange = data.maxSpinSpeed - data.minSpinSpeed;
   mRotAngles[0] = data.minSpinSpeed + sharedRandom.nextFloat() * spinRange;
   mRotAngles[1] = 0.0f;
   const F32 z = data.minSpinSpeed + sharedRandom.nextFloat() * spinRange;
   mRotAngles[2] = (0.1f + 0.4f * sharedRandom.nextFloat()) * z;

   mElasticity = data.elasticity;
   mFriction = data.friction;

   if (data.shape)
   {
      mObjBox = data.shape->bounds;
      mShape = new TSShapeInstance(data.shape, true);
   }
   else
      mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
   // A part overrides the shape's box and sets the radius to half its own. Without a part the
   // radius stays at the constructor's 0.2.
   if (mPart)
   {
      mRadius = mPart->getRadius() * 0.5f;
      mObjBox = mPart->getBounds();
   }
   recomputeWorldBox();

   // Speed 10 with variance 2 gives a length of 8 to 12 along the heading from init. A block speed
   // of 0 leaves the velocity as init set it.
   if (data.velocity != 0.0f)
   {
      Point3F direction = mVelocity;
      direction.normalizeIfNonZero();
      mVelocity = direction.times(data.velocity + data.velocityVariance * signedRandom());
   }
   // Larger pieces act heavier: radius 2 against a base of 1 gives the factor 0.5, which halves
   // elasticity, friction and spin. A smaller piece is first raised to the base radius, so its
   // factor is 1 and nothing is scaled.
   if (data.useRadiusMass)
   {
      if (mRadius < data.baseRadius)
         mRadius = data.baseRadius;
      const F32 factor = data.baseRadius / mRadius;
      mElasticity *= factor;
      mFriction *= factor;
      for (F32 &spin : mRotAngles)
         spin *= factor;
   }
   // step moves the render transform, so that one has to start out at the place where the piece
   // was set.
   setRenderMatrix(getTransform());
   mLastPos = getRenderedPosition();
   fxJoinClientWorld(this);
   return true;
}

void Debris::onRemove()
{
   for (ParticleEmitter *&emitter : mEmitterList)
   {
      if (emitter)
         emitter->deleteWhenEmpty();
      emitter = nullptr;
   }
   if (mPart)
   {
      // Several pieces may share one source instance, so it is deleted only by the piece that
      // brings the count to 0. Nulling mPart afterwards keeps the destructor from deleting the
      // part again.
      TSShapeInstance *source = mPart->getSourceInstance();
      if (source)
      {
         source->releaseDebrisRef();
         if (source->getDebrisRefCount() == 0)
            delete source;
      }
      delete mPart;
      mPart = nullptr;
   }
   leaveScene();
   Parent::onRemove();
}

// The tick does no moving of its own; it brings the object transform up to the place that
// advanceTime reached. The deletion happens here as well, as advanceTime only sets a spent
// lifetime to 0.
void Debris::processTick(const Move *move)
{
   Parent::processTick(move);
   setTransform(getRenderTransform());
   if (mLifetime <= 0.0f)
      deleteObject();
}

void Debris::advanceTime(F32 dt)
{
   mLifetime -= dt;
   if (mLifetime <= 0.0f)
   {
      mLifetime = 0.0f;
      return;
   }
   // Taken before the step, because emit spreads its particles from this point to the new one. A
   // static piece skips the step but still emits.
   mLastPos = getRenderedPosition();
   if (!mStatic)
      step(dt);
   emit(dt);
}

void Debris::step(F32 dt)
{
   const DebrisData &data = *mDataBlock;
   // Spin about the piece's own axes.
   MatrixF turned = getRenderTransform();
   const Point3F position = turned.getPosition();
   // The position is taken out for the multiplication and put back after it, so that the spin
   // changes the rotation alone.
   turned.setPosition(Point3F(0, 0, 0));
   MatrixF spin;
   mathEulerToMatrix(Point3F(mRotAngles[0], mRotAngles[1], mRotAngles[2]).times(dt * DegreesToRadians), spin);
   turned.postMultiply(spin);
   turned.setPosition(position);
   setRenderMatrix(turned);

   // A limit of 0.0001 or less means no limit. Gravity is added only in the other branch, so the
   // speed can pass the limit by one step's gain before the next step cuts it back.
   if (data.terminalVelocity > 0.0001f && mVelocity.length() > data.terminalVelocity)
   {
      mVelocity.normalizeIfNonZero();
      mVelocity = mVelocity.times(data.terminalVelocity);
   }
   else
      mVelocity.z -= Gravity * data.gravModifier * dt;
   const Point3F newPosition = position.plus(mVelocity.times(dt));

   // When bounce returns true it has already placed the piece, so the plain move must not follow.
   // A count of 0 or 1 ends at the first bounce, and as the count then stays below 1, each further
   // bounce runs afterLastBounce again.
   if (bounce(newPosition, dt))
   {
      if (--mNumBounces <= 0)
         afterLastBounce();
      return;
   }
   MatrixF moved = getRenderTransform();
   moved.setPosition(newPosition);
   setRenderMatrix(moved);
}

// Looks for a surface on the way to newPosition. On a hit it changes velocity, position and spin
// and returns true; otherwise it changes nothing and leaves the move to step.
bool Debris::bounce(const Point3F &newPosition, F32 dt)
{
   const Point3F position = getRenderedPosition();
   Point3F direction = newPosition.minus(position);
   const F32 length = direction.length();
   // A move of no length has no direction, and the division below would be by zero.
   if (length == 0.0f)
      return false;
   direction = direction.times(1.0f / length);
   // The ray is longer than the move by the radius, but the hit fraction is later applied to the
   // move alone. With length 1, radius 0.2 and hit.t 0.5 the surface is 0.6 away and the piece is
   // put at 0.5, short of it.
   const Point3F end = newPosition.plus(direction.times(mRadius));
   const U32 mask = BounceTypes | (mDataBlock->ignoreWater ? 0u : U32(WaterType));
   RayHit hit;
   Container *container = getContainer() ? getContainer() : &gClientContainer;
   const bool struck = container->castRay(position, end, mask, &hit);
   if (!struck)
      return false;

   const Point3F &n = hit.normal;
   // Mirrors the velocity at the surface, then friction takes its share of the part along the
   // surface and elasticity scales the whole. With normal (0, 0, 1), friction 0.2 and elasticity
   // 0.3, (3, 0, -4) becomes (3, 0, 4), then (2.4, 0, 4), then (0.72, 0, 1.2).
   mVelocity = mVelocity.minus(n.times(2.0f * mathDot(mVelocity, n)));
   const Point3F along = mVelocity.minus(n.times(mathDot(mVelocity, n)));
   mVelocity = mVelocity.minus(along.times(mFriction)).times(mElasticity);
   // Back along the move to the hit's share of it (the ray ran a radius
   // past the new position), never past the hit, then the bounce's step.
   const Point3F bounced = position.plus(direction.times(hit.t * length)).plus(mVelocity.times(dt));
   MatrixF moved = getRenderTransform();
   moved.setPosition(bounced);
   setRenderMatrix(moved);
   for (F32 &spin : mRotAngles)
      spin *= mElasticity;
   return true;
}

// The three reactions are independent flags and can combine, for instance snapping upright and
// then staying put.
void Debris::afterLastBounce()
{
   const DebrisData &data = *mDataBlock;
   if (data.explodeOnMaxBounce)
   {
      explode();
      // With no lifetime left, the next advanceTime returns before step, so the piece cannot
      // bounce and explode a second time.
      mLifetime = 0.0f;
   }
   if (data.snapOnMaxBounce)
   {
      // Column 1 is the piece's Y axis. Without its z it gives the level heading: (0.6, 0, 0.8)
      // becomes (0.6, 0, 0) and, made unit, (1, 0, 0).
      Point3F up = getRenderTransform().getColumn(1);
      up.z = 0.0f;
      // Made unit so that the piece keeps its size; a piece whose Y axis
      // stands straight up has no level direction of its own and takes the
      // world's.
      if (up.lengthSquared() < 1e-8f)
         up.set(0, 1, 0);
      up.normalizeIfNonZero();
      MatrixF upright;
      mathBasisAlongDirection(upright, up);
      upright.setPosition(getRenderedPosition().plus(Point3F(0, 0, 0.1f)));
      setRenderMatrix(upright);
   }
   // This stops spin and movement only; the lifetime runs on, so the piece still fades and is
   // deleted.
   if (data.staticOnMaxBounce)
      mStatic = true;
}

void Debris::explode()
{
   if (!mDataBlock->explosion)
      return;
   Explosion *explosion = new Explosion;
   explosion->setDataBlock(mDataBlock->explosion);
   MatrixF place;
   place.setPosition(getRenderedPosition());
   explosion->setTransform(place);
   explosion->place(getRenderedPosition(), Point3F(0, 0, 1), 1.0f);
   // An explosion that was not registered still belongs to this method and has to be freed here.
   if (!explosion->registerObject())
      delete explosion;
}

void Debris::emit(F32 dt)
{
   // Particles leave against the direction of travel. A piece at rest has no such direction and
   // sends them straight up.
   Point3F axis = mVelocity.times(-1.0f);
   if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
      axis.set(0, 0, 1);
   else
      axis.normalizeIfNonZero();
   const U32 ms = U32(dt * 1000.0f);
   for (ParticleEmitter *emitter : mEmitterList)
      if (emitter)
         emitter->emitAlongSegment(mLastPos, getRenderedPosition(), axis, mVelocity, ms);
}

// The last second of life doubles as the alpha: 0.25 seconds left gives 0.25. Without the fade
// flag the piece stays opaque until it is deleted.
F32 Debris::currentAlpha() const
{
   return mDataBlock && mDataBlock->fade && mLifetime < 1.0f ? mLifetime : 1.0f;
}

bool Debris::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // A second call with the same state and key adds nothing, so the piece is not queued twice. The
   // method returns false on each path; what gets the piece drawn is the image added to the state.
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   if (!state->isObjectVisible(this) || (!mShape && !mPart))
      return false;
   // Detail is chosen by distance over the largest scale, so a piece of scale 2 at distance 40
   // gets the detail of an unscaled one at 20. A negative detail means that nothing is drawn.
   const F32 distance = getRenderedPosition().minus(state->getCameraPosition()).length();
   F32 largest = mObjScale.x > mObjScale.y ? mObjScale.x : mObjScale.y;
   largest = largest > mObjScale.z ? largest : mObjScale.z;
   const F32 scaled = largest > 0.0f ? distance / largest : distance;
   if (mShape)
   {
      mShape->chooseDetail(scaled);
      if (mShape->getCurrentDetail() < 0)
         return false;
   }
   else
   {
      mPart->selectCurrentDetail(scaled);
      if (mPart->getCurrentDetail() < 0)
         return false;
   }
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortByPoint;
   state->setImageSortPoint(this, image);
   state->addRenderImage(image);
   return false;
}

void Debris::renderObject(SceneState *state, SceneRenderImage *)
{
   // The viewport and both matrices are saved and put back by the end. Each push needs its pop in
   // the right matrix mode, so the projection is popped only after switching back to it.
   GLint viewport[4];
   glGetIntegerv(GL_VIEWPORT, viewport);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);

   const F32 alpha = currentAlpha();
   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);
   // Between ticks the object transform lags behind the render transform, so it is brought up to
   // the drawn place before the lights are set up for this object.
   setTransform(getRenderTransform());
   mLightingCache.dirty = true;
   LightManager *lights = gClientSceneGraph ? &gClientSceneGraph->getLightManager() : nullptr;
   if (lights)
      lights->qnSetupLights(this);
   const Point3F position = getRenderedPosition();
   const Point3F camera = state->getCameraPosition();
   const F32 fog = state->getFogAmount(position.minus(camera).length(), position.z - camera.z);
   TSShapeInstance::prepareFogTexture(fog, &state->getFogColor());
   if (mShape)
   {
      mShape->setAlphaAlways(alpha);
      mShape->animate();
      mShape->render(&mObjScale);
      // The fade alpha is set for this one draw and put back to 1 afterwards.
      mShape->setAlphaAlways(1.0f);
   }
   else if (mPart && mPart->getCurrentDetail() >= 0)
      mPart->render(mPart->getCurrentDetail(), &mObjScale);
   if (lights)
      lights->resetGLLights();
   glPopMatrix();

   // The billboard is given a world position, so it must come after the pop of the object's
   // matrix; otherwise the piece's transform would be applied on top.
   if (mDataBlock->render2D && !mDataBlock->texture.isNull())
   {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, mDataBlock->texture.getGLTexture());
      glColor4f(1, 1, 1, 1);
      glDisable(GL_CULL_FACE);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      dgl::DrawBillboard(position, 0.1f);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_BLEND);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   }

   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
   dgl::ResetGLState();
}

ConsoleMethod(Debris, init, bool, 4, 4,
              "(Point3F position, Point3F velocity)Set this piece of debris at the given position with the given "
              "velocity.")
{
   // A number that sscanf cannot read keeps its 0, so "1 2" gives (1, 2, 0).
   Point3F position(0, 0, 0);
   Point3F velocity(0, 0, 0);
   std::sscanf(argv[2], "%g %g %g", &position.x, &position.y, &position.z);
   std::sscanf(argv[3], "%g %g %g", &velocity.x, &velocity.y, &velocity.z);
   // One infinity or NaN makes the whole sum infinite or NaN, so a single test covers three
   // components. On refusal the piece is left as it was.
   if (!std::isfinite(position.x + position.y + position.z) || !std::isfinite(velocity.x + velocity.y + velocity.z))
   {
      Con::printWarning("Debris::init: the position or velocity is not a number");
      return false;
   }
   object->init(position, velocity);
   return true;
}
