// Splashes: the short water effect where something hits a water surface.
// Rings of textured quads are thrown outwards and upwards from the point of
// impact and fall back under gravity, fading in and out; a replicated
// splash's client copy also runs up to three emitters and an explosion.
//
// A creator sets the SplashData and the transform, calls place and
// registers the splash: on a client it is a client-only effect; a server
// marks it replicated first, and its clients each get their own copy.
//
// Invariants a caller must know:
// - Rings are emitted from the first frame until the end time, at
//   ejectionFreq a second; after SplashData::preload 0 <= numSegments <= 360
//   and ejectionFreq <= 100, and a splash whose ejectionFreq is not above 0
//   makes no rings.
// - A splash made on a client, and a server's splash, delete themselves at
//   the end time plus the ring lifetime; a client copy of a replicated
//   splash goes when its server object goes.
//
// Datablock stream (packData / unpackData, after GameBaseData's part; raw =
// 32 bits):
//   3 x F32   scale
//   raw       delayMS, delayVariance, lifetimeMS, lifetimeVariance, width,
//             numSegments, velocity, height, acceleration, texWrap,
//             texFactor, ejectionFreq, ejectionAngle, ringLifetime, startRadius
//   1 bit     explosion set; then its id - 3 in 10 bits
//   3 x       emitter: 1 bit, then id - 3 in 10 bits
//   4 x 4     colours, a byte per channel (x 255)
//   4 x F32   times
//   2 x text  texture names (at most 255 characters each)
// A float that is not a number marks the stream invalid.
//
// Update (packUpdate / unpackUpdate, after GameBase's part):
//   1 bit     InitialUpdateMask; then the initial position (3 x F32)
#pragma once
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "math/mathColor.h"
#include "math/mathRandom.h"

#include <list>

class AudioProfile;
class ExplosionData;
class ParticleEmitter;
class ParticleEmitterData;

class SplashData : public GameBaseData
{
   DeclareConsoleClass(SplashData, GameBaseData);

public:
   enum
   {
      EmitterCount = 3,
      KeyCount = 4,
      TextureCount = 2,
      MaxSegments = 360,
   };
   static constexpr F32 MaxEjectionFreq = 100.0f;

   SplashData();
   static void declareFields();

   bool preload(bool server, char *errorText, U32 errorSize) override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   static SplashData *findByName(const char *name);

   AudioProfile *soundProfile;
   Point3F scale;
   ParticleEmitterData *emitterList[EmitterCount];
   S32 delayMS;
   S32 delayVariance;
   S32 lifetimeMS;
   S32 lifetimeVariance;
   F32 width;
   S32 numSegments;
   F32 velocity;
   F32 height;
   F32 acceleration;
   F32 times[KeyCount];
   ColorF colors[KeyCount];
   InternedString textureName[TextureCount];
   F32 texWrap;
   F32 texFactor;
   F32 ejectionFreq;
   F32 ejectionAngle;
   F32 ringLifetime;
   F32 startRadius;
   ExplosionData *explosion;

   S32 emitterIds[EmitterCount];
   S32 explosionId;
   TextureRef textures[TextureCount];
};

DeclareConsoleType(TypeSplashDataPtr)

/// One ring of a splash: its points (position and velocity), its colour and
/// where it is in its life.
struct SplashRing
{
   struct Point
   {
      Point3F position;
      Point3F velocity;
   };
   Vector<Point> points;
   ColorF color;
   F32 lifetime = 1.0f;
   F32 elapsed = 0.0f;
   F32 v = 0.0f;
};

class Splash : public GameBase
{
   DeclareConsoleClass(Splash, GameBase);

public:
   enum
   {
      InitialPositionMask = GameBase::InitialUpdateMask,
   };

   Splash();
   ~Splash() override;

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void advanceTime(F32 seconds) override;

   /// Stores the initial position and the normal; the fade has no effect.
   void place(const Point3F &position, const Point3F &normal, F32 fade);
   /// Before a server registers it: the splash goes to every client that
   /// scopes it, and stays out of the client's world on this side.
   void setReplicated() { mReplicated = true; }

   const std::list<SplashRing> &getRings() const { return mRings; }
   F32 getTimeSinceRing() const { return mTimeSinceLastRing; }
   bool isDone() const { return mDone; }
   U32 getEndTime() const { return mEndingMS; }
   ParticleEmitter *getEmitter(U32 index) const { return index < SplashData::EmitterCount ? mEmitterList[index] : nullptr; }
   /// How many ring segments (quad strips) the last renderObject drew.
   U32 getDrawnSegments() const { return mDrawnSegments; }

   /// The alpha a ring shows at a (elapsed / lifetime): 2a below a half,
   /// then 1 - a.
   static F32 ringAlpha(F32 a);
   /// The splash code's own generator (seeded with 0xDEADBEEF).
   static MRandomLCG &random();

private:
   void startEffects();
   SplashRing createRing() const;
   void moveRing(SplashRing &ring, F32 dt) const;
   void updateColors();
   void emitRings(F32 dt);
   void renderSegment(const SplashRing &a, const SplashRing &b);

   SplashData *mDataBlock;
   ParticleEmitter *mEmitterList[SplashData::EmitterCount];
   std::list<SplashRing> mRings;
   U32 mCurrentMS;
   U32 mEndingMS;
   F32 mTimeSinceLastRing;
   bool mDone;
   F32 mElapsedTime;
   Point3F mInitialPosition;
   Point3F mInitialNormal;
   bool mReplicated;
   bool mInClientWorld;
   U32 mDrawnSegments;
   SceneState *mLastState;
   U32 mLastStateKey;
};
