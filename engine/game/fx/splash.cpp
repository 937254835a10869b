/*
 * Throws rings of points out from one position, lets gravity pull them down and draws textured
 * bands between consecutive rings. The datablock brings the settings, and its preload bounds them
 * and resolves the ids received from the network before a splash uses them. onAdd picks the
 * lifetime and starts emitters and an explosion on ghosts. From then on processTick keeps the
 * clock and sets mDone, while advanceTime ages, moves and emits the rings that renderObject draws.
 * mRings stays ordered from oldest to newest, which the drawing depends on.
 */
#include "game/fx/splash.h"
#include "audio/audioDataBlock.h"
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
#include "game/gameProcess.h"
#include "math/mathFinite.h"
#include "math/mathQuaternion.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementDataBlockClass(SplashData);
ConsoleDatablockType(TypeSplashDataPtr, SplashData)
ImplementNetObjectClass(Splash);

namespace
{
   const F32 DegreesToRadians = 0.017453292f;
   const F32 TwoPi = 6.2831853f;
   const F32 Gravity = 9.8f;

   // Gives an empty string instead of null, so the result can go straight into a %s.
   const char *nameOf(const SimObject *object)
   {
      return object && object->getName() ? object->getName() : "";
   }

   // Reads one float; NaN or infinity sets the stream's error and becomes 0, so it cannot spread
   // into ring positions.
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
}

//-----------------------------------------------------------------------------
// SplashData

SplashData::SplashData()
   : soundProfile(nullptr), scale(1, 1, 1), delayMS(0), delayVariance(0), lifetimeMS(1000), lifetimeVariance(0),
     width(4.0f), numSegments(10), velocity(5.0f), height(0), acceleration(0), texWrap(1.0f), texFactor(3.0f),
     ejectionFreq(5.0f), ejectionAngle(45.0f), ringLifetime(1.0f), startRadius(0.5f), explosion(nullptr),
     explosionId(0)
{
   for (U32 i = 0; i < EmitterCount; i++)
   {
      emitterList[i] = nullptr;
      emitterIds[i] = 0;
   }
   // Key 0 sits at the start and the other keys at the end, so by default a ring blends from
   // colour 0 to colour 1 over its whole life.
   times[0] = 0.0f;
   for (U32 i = 1; i < KeyCount; i++)
      times[i] = 1.0f;
   for (U32 i = 0; i < KeyCount; i++)
      colors[i] = ColorF(1, 1, 1, 1);
   for (U32 i = 0; i < TextureCount; i++)
      textureName[i] = StringTable->insert("");
}

void SplashData::declareFields()
{
   Parent::declareFields();
   addField("soundProfile", TypeAudioProfilePtr, FieldOffset(soundProfile, SplashData));
   addField("scale", TypePoint3F, FieldOffset(scale, SplashData));
   addFieldArray("emitter", TypeParticleEmitterDataPtr, FieldOffset(emitterList, SplashData), EmitterCount);
   addField("delayMS", TypeS32, FieldOffset(delayMS, SplashData));
   addField("delayVariance", TypeS32, FieldOffset(delayVariance, SplashData));
   addField("lifetimeMS", TypeS32, FieldOffset(lifetimeMS, SplashData));
   addField("lifetimeVariance", TypeS32, FieldOffset(lifetimeVariance, SplashData));
   addField("width", TypeF32, FieldOffset(width, SplashData));
   addField("numSegments", TypeS32, FieldOffset(numSegments, SplashData));
   addField("velocity", TypeF32, FieldOffset(velocity, SplashData));
   addField("height", TypeF32, FieldOffset(height, SplashData));
   addField("acceleration", TypeF32, FieldOffset(acceleration, SplashData));
   addFieldArray("times", TypeF32, FieldOffset(times, SplashData), KeyCount);
   addFieldArray("colors", TypeColorF, FieldOffset(colors, SplashData), KeyCount);
   addFieldArray("texture", TypeFilename, FieldOffset(textureName, SplashData), TextureCount);
   addField("texWrap", TypeF32, FieldOffset(texWrap, SplashData));
   addField("texFactor", TypeF32, FieldOffset(texFactor, SplashData));
   addField("ejectionFreq", TypeF32, FieldOffset(ejectionFreq, SplashData));
   addField("ejectionAngle", TypeF32, FieldOffset(ejectionAngle, SplashData));
   addField("ringLifetime", TypeF32, FieldOffset(ringLifetime, SplashData));
   addField("startRadius", TypeF32, FieldOffset(startRadius, SplashData));
   addField("explosion", TypeExplosionDataPtr, FieldOffset(explosion, SplashData));
}

// Bounds the settings and turns ids into pointers. A bad number is corrected with a warning and an
// unknown id is only reported, so neither makes preload fail; only the parent can.
bool SplashData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   const char *name = nameOf(this);
   // Values from script or the wire that would divide by zero or allocate
   // without end.
   if (!(ejectionFreq > 0.0f))
   {
      // The negated test above also catches NaN. With the frequency at 0, emitRings returns early
      // and never divides by it.
      Con::printWarning("SplashData(%s) ejectionFreq <= 0, the splash makes no rings", name);
      ejectionFreq = 0.0f;
   }
   else if (ejectionFreq > MaxEjectionFreq)
   {
      Con::printWarning("SplashData(%s) ejectionFreq > 100", name);
      ejectionFreq = MaxEjectionFreq;
   }
   if (numSegments < 0 || numSegments > MaxSegments)
   {
      Con::printWarning("SplashData(%s) numSegments outside 0 to 360", name);
      // Each ring has numSegments + 1 points, so the upper limit bounds the memory of a ring, and
      // 0 still leaves one point.
      numSegments = numSegments < 0 ? 0 : S32(MaxSegments);
   }
   // Emitters and textures are needed only where the splash is shown, so a server skips them.
   if (!server)
   {
      for (U32 i = 0; i < EmitterCount; i++)
         if (!emitterList[i] && emitterIds[i] != 0 &&
             !Sim::findObject(SimObjectId(emitterIds[i]), emitterList[i]))
            Con::printError("SplashData::onAdd: Invalid packet, bad datablockId(particle emitter): 0x%x",
                            U32(emitterIds[i]));
      if (TextureManager::isActive())
         for (U32 i = 0; i < TextureCount; i++)
            if (textureName[i] && textureName[i][0])
               textures[i] = TextureRef(textureName[i], TextureKind::Mipped, false);
   }
   // Resolved on both sides, but only if script has not set the pointer already. After a failure
   // startEffects finds no explosion and skips it.
   if (!explosion && explosionId != 0 && !Sim::findObject(SimObjectId(explosionId), explosion))
      Con::printError("SplashData::preload: Invalid packet, bad datablockId(explosion): %d", explosionId);
   return true;
}

// Returns null for a null name as well as when the lookup finds nothing suitable.
SplashData *SplashData::findByName(const char *name)
{
   SplashData *data = nullptr;
   return name && Sim::findObject(name, data) ? data : nullptr;
}

// The order here is the wire format, and unpackData has to read exactly the same sequence.
void SplashData::packData(BitStream *stream)
{
   Parent::packData(stream);
   const bool packed = isPacked();
   stream->write(scale.x);
   stream->write(scale.y);
   stream->write(scale.z);
   stream->write(delayMS);
   stream->write(delayVariance);
   stream->write(lifetimeMS);
   stream->write(lifetimeVariance);
   stream->write(width);
   stream->write(numSegments);
   stream->write(velocity);
   stream->write(height);
   stream->write(acceleration);
   stream->write(texWrap);
   stream->write(texFactor);
   stream->write(ejectionFreq);
   stream->write(ejectionAngle);
   stream->write(ringLifetime);
   stream->write(startRadius);
   DataBlockIds::write(stream, DataBlockIds::sent(explosion, explosionId, packed));
   // The array lengths are fixed constants and are not sent, so both sides must be built with the
   // same counts.
   for (U32 i = 0; i < EmitterCount; i++)
      DataBlockIds::write(stream, DataBlockIds::sent(emitterList[i], emitterIds[i], packed));
   for (const ColorF &colour : colors)
      stream->writeColorF(colour);
   for (F32 time : times)
      stream->write(time);
   for (InternedString name : textureName)
      stream->writeText(name ? name : "");
}

// Floats go through readFinite, while the integers are stored as they come; numSegments is brought
// into range later, in preload.
void SplashData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   scale.x = readFinite(stream);
   scale.y = readFinite(stream);
   scale.z = readFinite(stream);
   stream->read(&delayMS);
   stream->read(&delayVariance);
   stream->read(&lifetimeMS);
   stream->read(&lifetimeVariance);
   width = readFinite(stream);
   stream->read(&numSegments);
   velocity = readFinite(stream);
   height = readFinite(stream);
   acceleration = readFinite(stream);
   texWrap = readFinite(stream);
   texFactor = readFinite(stream);
   ejectionFreq = readFinite(stream);
   ejectionAngle = readFinite(stream);
   ringLifetime = readFinite(stream);
   startRadius = readFinite(stream);
   // A leftover pointer would make preload skip the lookup of the new id, so it is cleared here,
   // as are the emitters below.
   explosion = nullptr;
   explosionId = DataBlockIds::read(stream);
   for (U32 i = 0; i < EmitterCount; i++)
   {
      emitterList[i] = nullptr;
      emitterIds[i] = DataBlockIds::read(stream);
   }
   for (ColorF &colour : colors)
      stream->readColorF(&colour);
   for (F32 &time : times)
      time = readFinite(stream);
   for (InternedString &name : textureName)
      name = stream->readInternedString(true);
}

//-----------------------------------------------------------------------------
// Splash

MRandomLCG &Splash::random()
{
   // One generator with a fixed seed serves all splashes, so the lifetimes follow from the order
   // in which splashes are added.
   static MRandomLCG generator(S32(0xDEADBEEF));
   return generator;
}

Splash::Splash()
   : mDataBlock(nullptr), mCurrentMS(0), mEndingMS(1000), mTimeSinceLastRing(0), mDone(false), mElapsedTime(0),
     mInitialPosition(0, 0, 0), mInitialNormal(0, 0, 1), mReplicated(false), mInClientWorld(false), mDrawnSegments(0),
     mLastState(nullptr), mLastStateKey(0)
{
   for (U32 i = 0; i < SplashData::EmitterCount; i++)
      mEmitterList[i] = nullptr;
}

Splash::~Splash() = default;

// Only records the starting values and does not move the object; the rings start from getPosition.
// The third argument is ignored.
void Splash::place(const Point3F &position, const Point3F &normal, F32)
{
   mInitialPosition = position;
   mInitialNormal = normal;
}

bool Splash::onNewDataBlock(GameBaseData *db)
{
   // A datablock of another type is refused before the parent sees it, and mDataBlock changes only
   // once both checks have passed.
   SplashData *data = dynamic_cast<SplashData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mDataBlock = data;
   scriptOnNewDataBlock();
   return true;
}

bool Splash::onAdd()
{
   // Without a connection to a server the splash cannot be added at all.
   if (!GameConnection::getServerConnection() || !Parent::onAdd())
      return false;
   const SplashData &data = *mDataBlock;
   S32 life = data.lifetimeMS;
   // Spreads the lifetime evenly to both sides: a variance of 100 takes a remainder from 0 to 200
   // and subtracts 100, giving -100 to 100.
   if (data.lifetimeVariance > 0)
      life += S32(random().nextInt() % U32(2 * data.lifetimeVariance + 1)) - data.lifetimeVariance;
   // A variance larger than the lifetime can make it negative; that becomes 0, and the splash is
   // done at its first tick.
   mEndingMS = life > 0 ? U32(life) : 0;
   // Starts with a full interval already waited, so the first advanceTime emits a ring at once: at
   // 5 rings a second this is 0.2 seconds.
   mTimeSinceLastRing = data.ejectionFreq > 0.0f ? 1.0f / data.ejectionFreq : 0.0f;
   if (isGhost())
      startEffects();

   mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
   recomputeWorldBox();
   // A server's splash is replicated to its clients and stays on the
   // server's side; every client copy, and a splash made on a client,
   // takes its place in the client's world.
   if (isGhost() || !mReplicated)
   {
      fxJoinClientWorld(this);
      // Remembered so that onRemove leaves the scene only if the splash joined it here.
      mInClientWorld = true;
   }
   return true;
}

// Creates one emitter for each one the datablock names, and its explosion. The emitters are kept
// for advanceTime to feed and onRemove to release, whereas no pointer to the explosion is kept.
void Splash::startEffects()
{
   const SplashData &data = *mDataBlock;
   for (U32 i = 0; i < SplashData::EmitterCount; i++)
   {
      if (!data.emitterList[i])
         continue;
      ParticleEmitter *emitter = new ParticleEmitter;
      emitter->setDataBlock(data.emitterList[i]);
      // Only a registered emitter enters the list. One that fails is deleted right here, and its
      // slot stays null, which the loops over the list allow for.
      if (emitter->registerObject())
         mEmitterList[i] = emitter;
      else
      {
         Con::printWarning("Could not register emitter for particle of class: %s", nameOf(mDataBlock));
         delete emitter;
      }
   }
   if (!data.explosion)
      return;
   // The datablock, transform and position are all set before registerObject, so the explosion is
   // complete by the time it is added.
   Explosion *explosion = new Explosion;
   explosion->setDataBlock(data.explosion);
   MatrixF place = getTransform();
   place.setPosition(getPosition());
   explosion->setTransform(place);
   explosion->place(getPosition(), Point3F(0, 0, 1), 1.0f);
   if (!explosion->registerObject())
      delete explosion;
}

void Splash::onRemove()
{
   for (ParticleEmitter *&emitter : mEmitterList)
   {
      // The emitter is told to delete itself once empty instead of being deleted here, so its
      // remaining particles can finish. The slot is cleared because the pointer may go stale at
      // any time after that.
      if (emitter)
         emitter->deleteWhenEmpty();
      emitter = nullptr;
   }
   mRings.clear();
   if (mInClientWorld)
      leaveScene();
   Parent::onRemove();
}

U32 Splash::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   // The flag bit is written even when no position follows, because unpackUpdate always reads it.
   if (stream->writeBit(mask & InitialPositionMask))
   {
      stream->write(mInitialPosition.x);
      stream->write(mInitialPosition.y);
      stream->write(mInitialPosition.z);
   }
   return result;
}

void Splash::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readBit())
      return;
   Point3F position;
   stream->read(&position.x);
   stream->read(&position.y);
   stream->read(&position.z);
   // All three numbers are checked before any is stored, so a bad packet leaves the splash where
   // it was.
   if (!isFinite(position))
   {
      connection->setPacketError("Invalid packet Splash::unpackUpdate()");
      return;
   }
   mInitialPosition = position;
   // Moves the object itself too, since createRing and the emitters work from getPosition.
   setPosition(position);
}

void Splash::processTick(const Move *move)
{
   Parent::processTick(move);
   mCurrentMS += ProcessList::TickMs;
   // Being done only stops new rings; those already in flight go on until their own lifetime ends.
   if (mCurrentMS >= mEndingMS)
      mDone = true;
   // Ghosts stop here; only a splash that is not a ghost deletes itself below.
   if (isGhost())
      return;
   // Waits one ring lifetime beyond the end, so the last rings can play out. With the default
   // values, 1000 ms plus 1 second, that is at 2000 ms.
   if (mDataBlock && F32(mCurrentMS) >= F32(mEndingMS) + mDataBlock->ringLifetime * 1000.0f)
      deleteObject();
}

// Opacity for a ring at share a of its life, for example 0.5 at a = 0.25 and 0.25 at a = 0.75.
// renderSegment uses it in place of the alpha of the colour keys.
F32 Splash::ringAlpha(F32 a)
{
   return a < 0.5f ? 2.0f * a : 1.0f - a;
}

// Builds a ring around the current position from one ejection direction, tilted away from vertical
// and then turned about z for each point. The ring is not yet in mRings; emitRings adds it.
SplashRing Splash::createRing() const
{
   const SplashData &data = *mDataBlock;
   SplashRing ring;
   const U32 count = U32(data.numSegments + 1);
   MatrixF tilt;
   // The angle is measured from straight up: 0 sends the points upwards and 90 sends them out
   // level.
   AngAxisF(Point3F(-1, 0, 0), data.ejectionAngle * DegreesToRadians).toMatrix(tilt);
   Point3F ejection(0, 0, 1);
   tilt.transformVector(ejection);
   const Point3F origin = getPosition();
   ring.points.reserve(count);
   for (U32 i = 0; i < count; i++)
   {
      MatrixF turn;
      // Dividing by the point count keeps the last point from falling on the first: the default 10
      // segments give 11 points about 32.7 degrees apart. renderSegment closes the gap by
      // repeating point 0.
      AngAxisF(Point3F(0, 0, 1), TwoPi * F32(i) / F32(count)).toMatrix(turn);
      Point3F direction = ejection;
      turn.transformVector(direction);
      Point3F outward(-1, 0, 0);
      turn.transformVector(outward);
      SplashRing::Point point;
      point.position = origin.plus(outward.times(data.startRadius));
      point.velocity = direction.times(data.velocity);
      ring.points.pushBack(point);
   }
   ring.color = data.colors[0];
   ring.lifetime = data.ringLifetime;
   ring.elapsed = 0.0f;
   // Takes the texture row from the time of emission, so neighbouring rings get different rows. At
   // 2.25 seconds with texFactor 3 it is 0.25 x 3 = 0.75.
   ring.v = std::fmod(mElapsedTime, 1.0f) * data.texFactor;
   return ring;
}

void Splash::moveRing(SplashRing &ring, F32 dt) const
{
   const F32 acceleration = mDataBlock->acceleration;
   for (SplashRing::Point &point : ring.points)
   {
      // The acceleration setting acts only after the splash is done, and along each point's own
      // direction of travel; a point at rest has no direction and gets none.
      if (mDone)
      {
         Point3F along = point.velocity;
         along.normalizeIfNonZero();
         point.velocity = point.velocity.plus(along.times(acceleration * dt));
      }
      // Velocity changes before position, so the step already uses the new speed. emitRings calls
      // this for part of a step too, so dt need not be a whole frame.
      point.velocity.z -= Gravity * dt;
      point.position = point.position.plus(point.velocity.times(dt));
   }
}

void Splash::updateColors()
{
   const SplashData &data = *mDataBlock;
   for (SplashRing &ring : mRings)
   {
      // A ring without a lifetime counts as being at its end, which avoids dividing by zero.
      const F32 t = ring.lifetime > 0.0f ? ring.elapsed / ring.lifetime : 1.0f;
      for (U32 i = 1; i < SplashData::KeyCount; i++)
      {
         // Stops at the first key at or after t and blends from the key before it, which assumes
         // ascending times. If t lies beyond every key, the ring keeps the colour it had.
         if (t > data.times[i])
            continue;
         const F32 span = data.times[i] - data.times[i - 1];
         // With keys at 0 and 0.5, t = 0.25 gives an even mix. Two keys at the same time have no
         // span, so the later one is taken whole.
         const F32 f = span > 0.0f ? (t - data.times[i - 1]) / span : 1.0f;
         const ColorF &a = data.colors[i - 1];
         const ColorF &b = data.colors[i];
         ring.color = ColorF(a.red + (b.red - a.red) * f, a.green + (b.green - a.green) * f,
                             a.blue + (b.blue - a.blue) * f, a.alpha + (b.alpha - a.alpha) * f);
         break;
      }
   }
}

void Splash::emitRings(F32 dt)
{
   const F32 frequency = mDataBlock->ejectionFreq;
   if (mDone || !(frequency > 0.0f))
      return;
   mTimeSinceLastRing += dt;
   // Whole rings that are due; the rest of the time is carried over. At 5 rings a second, 0.5
   // seconds waited gives 2 rings and leaves 0.1 seconds.
   const S32 count = S32(mTimeSinceLastRing * frequency);
   if (count <= 0)
      return;
   mTimeSinceLastRing -= F32(count) / frequency;
   // Rings due within one step are moved by the time since each should have appeared, so spacing
   // does not depend on the frame rate. With dt 0.4 and 0.1 left over, the first of two moves by
   // 0.3 and the second by 0.1. Counting down adds the oldest first and keeps mRings in order.
   for (S32 k = count - 1; k >= 0; k--)
   {
      SplashRing ring = createRing();
      moveRing(ring, dt * F32(k) / F32(count) + mTimeSinceLastRing);
      mRings.push_back(ring);
   }
}

void Splash::advanceTime(F32 dt)
{
   if (dt == 0.0f || !mDataBlock)
      return;
   mElapsedTime += dt;
   // Runs before the ages advance, so the colours match the ages at the start of this step.
   updateColors();
   const Point3F position = getPosition();
   // Both ends of the segment are the same point, as a splash stays in place. The step is passed
   // in whole milliseconds, with any fraction cut off.
   for (ParticleEmitter *emitter : mEmitterList)
      if (emitter)
         emitter->emitAlongSegment(position, position, mInitialNormal, Point3F(0, 0, 0), U32(dt * 1000.0f));
   for (auto ring = mRings.begin(); ring != mRings.end();)
   {
      ring->elapsed += dt;
      // erase returns the following ring, so the iterator is advanced by hand only when the ring
      // is kept.
      if (ring->elapsed >= ring->lifetime)
         ring = mRings.erase(ring);
      else
      {
         moveRing(*ring, dt);
         ++ring;
      }
   }
   // Comes last because emitRings has already moved its new rings; emitted before the loop, they
   // would be moved and aged a second time.
   emitRings(dt);
}

bool Splash::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // Allows one image for each state and key, however often the scene asks, so the splash is not
   // drawn twice in a pass.
   if (mLastState == state && mLastStateKey == stateKey)
      return false;
   mLastState = state;
   mLastStateKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortByPoint;
   // The datablock's id serves as the key, so splashes that share settings and texture also share
   // a sort key.
   image->sortKey = mDataBlock ? mDataBlock->getId() : 0;
   state->setImageSortPoint(this, image);
   state->addRenderImage(image);
   return false;
}

// Draws the band between two neighbouring rings as one closed quad strip, taking a point from each
// in turn. Each ring keeps its own colour, opacity and texture row, and GL blends them across the
// band.
void Splash::renderSegment(const SplashRing &a, const SplashRing &b)
{
   const SplashData &data = *mDataBlock;
   glBindTexture(GL_TEXTURE_2D, data.textures[0].getGLTexture());
   ColorF colourA = a.color;
   colourA.alpha = ringAlpha(a.lifetime > 0.0f ? a.elapsed / a.lifetime : 1.0f);
   ColorF colourB = b.color;
   colourB.alpha = ringAlpha(b.lifetime > 0.0f ? b.elapsed / b.lifetime : 1.0f);
   // The shorter ring sets the length, so neither array is read past its end. The test below also
   // protects the closing vertices, which read point 0.
   const U32 count = a.points.size() < b.points.size() ? a.points.size() : b.points.size();
   if (count == 0)
      return;
   glBegin(GL_QUAD_STRIP);
   for (U32 i = 0; i < count; i++)
   {
      // Stops short of the full wrap: with 11 points and texWrap 1 the last u is about 0.909, and
      // the closing pair supplies 1.
      const F32 u = data.texWrap * F32(i) / F32(a.points.size());
      glColor4f(colourA.red, colourA.green, colourA.blue, colourA.alpha);
      glTexCoord2f(u, a.v);
      glVertex3fv(&a.points[i].position.x);
      glColor4f(colourB.red, colourB.green, colourB.blue, colourB.alpha);
      glTexCoord2f(u, b.v);
      glVertex3fv(&b.points[i].position.x);
   }
   // Repeats point 0 of both rings with u at the full texWrap. Reusing the first pair's u of 0
   // would squeeze the whole texture backwards into the last segment.
   glColor4f(colourA.red, colourA.green, colourA.blue, colourA.alpha);
   glTexCoord2f(data.texWrap, a.v);
   glVertex3fv(&a.points[0].position.x);
   glColor4f(colourB.red, colourB.green, colourB.blue, colourB.alpha);
   glTexCoord2f(data.texWrap, b.v);
   glVertex3fv(&b.points[0].position.x);
   glEnd();
   mDrawnSegments++;
}

void Splash::renderObject(SceneState *state, SceneRenderImage *)
{
   mDrawnSegments = 0;
   // Saved before loadObjectProjection and restored at the end along with the projection matrix.
   GLint viewport[4];
   glGetIntegerv(GL_VIEWPORT, viewport);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   // The modelview matrix needs no saving, as the ring points are already in world coordinates and
   // nothing here changes it.
   glMatrixMode(GL_MODELVIEW);

   // The bands are seen from inside as well as outside, so both faces have to be drawn.
   glDisable(GL_CULL_FACE);
   glDepthMask(0);
   glEnable(GL_BLEND);
   // Additive blending: a band can only brighten what is behind it, and its alpha sets by how
   // much.
   glBlendFunc(GL_SRC_ALPHA, GL_ONE);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glEnable(GL_TEXTURE_2D);
   // Each pair of consecutive rings, older then newer.
   auto older = mRings.begin();
   // std::next must not be called on the end of an empty list. A single ring has no partner and
   // draws nothing.
   if (older != mRings.end())
      for (auto newer = std::next(older); newer != mRings.end(); ++older, ++newer)
         renderSegment(*older, *newer);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glDepthMask(1);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
