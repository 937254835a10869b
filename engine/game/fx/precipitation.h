// Precipitation: rain or snow that a mission places. The server keeps the
// settings (motion fields, drop count, percentage) and sends them to every
// client (scope always); each client ghost keeps its own drops, which fall
// through a box that travels with the camera, stop where a ray along their
// fall meets the world, and splash there. setPercentage changes the amount
// at once; modifyStorm fades it over a time on every client.
//
// Invariants a caller must know:
// - Drops, splashes, textures and the ambient sound exist on ghosts only.
// - The drop count is trunc(numDrops x percentage x
//   "$pref::precipitationDensity"), at most MaxDrops (with a warning), and 0
//   when boxWidth or boxHeight is not a positive number.
// - A drop's mass is at least MinMass, so wind and sway stay finite.
// - A fade never leaves the range between its start and end percentage; a
//   fade of 0 ms ends at once at its end percentage.
//
// Object update (packUpdate / unpackUpdate, after GameBase's part):
//   1 bit     MotionMask; then
//     S32       numDrops
//     F32 x 8   minSpeed, maxSpeed, boxWidth, boxHeight, minMass, maxMass,
//               maxTurbulence, turbulenceSpeed
//     3 bits    useTurbulence, rotateWithCamVel, doCollision
//   1 bit     AmountMask; then F32 percentage
//   1 bit     FadeMask and no bit outside the three; then
//     F32       end percentage
//     U32       duration in milliseconds
// A float that is not a finite number is an invalid packet
// ("Invalid packet Precipitation::unpackUpdate()").
#pragma once
#include "dgl/textureManager.h"
#include "game/gameBase.h"

class PrecipitationData;
class SceneState;

/// One drop of a client's precipitation.
struct PrecipDrop
{
   F32 fallSpeed = 0.0f;
   Point3F position = Point3F(0, 0, 0);
   Point3F drawPos = Point3F(0, 0, 0);
   F32 swayAngle = 0.0f;
   F32 mass = 1.0f;
   U32 frame = 0;
   bool shown = false;
   bool active = true;
   /// Where a ray along its fall meets the world; z = -1000 for nothing.
   Point3F groundPoint = Point3F(0, 0, 0);
   /// Where its splash plays: the ground point when it landed (a drop moves
   /// on and finds new ground while its splash still plays).
   Point3F splashPoint = Point3F(0, 0, 0);
   PrecipDrop *splashNext = nullptr;
   PrecipDrop *splashPrev = nullptr;
   U32 splashStart = 0;
   U32 splashFrame = 0;
   PrecipDrop *next = nullptr;
};

class Precipitation : public GameBase
{
   DeclareConsoleClass(Precipitation, GameBase);

public:
   enum
   {
      MotionMask = 0x20,
      AmountMask = 0x40,
      FadeMask = 0x80,
   };
   enum
   {
      InteriorObjectType = 0x8,
      WaterObjectType = 0x10,
      StaticShapeObjectType = 0x2000,
      StaticTSObjectType = 0x1000000,
      /// What stops a drop.
      CollisionTypes = TerrainObjectType | InteriorObjectType | WaterObjectType | StaticShapeObjectType |
                       StaticTSObjectType,
   };
   static constexpr S32 MaxDrops = 100000;
   static constexpr F32 MinMass = 0.01f;
   /// Quads one indexed draw holds with 16-bit indices.
   static constexpr U32 QuadsPerBatch = 16384;
   static constexpr F32 NoGround = -1000.0f;

   /// Four corners (u, v): (uA, vA), (uB, vA), (uB, vB), (uA, vB).
   struct FrameCoordinates
   {
      F32 u[4];
      F32 v[4];
   };

   Precipitation();
   ~Precipitation() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;

   /// Sets the percentage; on the server marks AmountMask.
   void setPercentage(F32 percentage);
   /// Starts a fade to percentage (clamped to 0..1) over ms milliseconds:
   /// on a ghost at once, on the server by marking FadeMask.
   void modifyStorm(F32 percentage, U32 ms);
   /// A ghost's fade one step on at now; false when none runs.
   bool advanceStorm(U32 now);
   /// The share of a fade at now: (1 - t) x start + t x end, end once t
   /// reaches 1 (at once for a duration of 0).
   static F32 stormPercentage(F32 start, F32 end, U32 startTime, U32 duration, U32 now, bool *ended);

   // The drops (precipitationDrops.cpp).
   /// The number of drops the settings ask for now (see the invariants).
   S32 targetDropCount() const;
   /// Cuts or extends the drop list to targetDropCount.
   void resizeDropList();
   void freeDrops();
   void spawnDrop(PrecipDrop *drop);
   void spawnDropWithHeight(PrecipDrop *drop);
   /// Wraps a drop that left the box; true when it wrapped or respawned.
   bool keepDropInBox(PrecipDrop *drop, const Box3F &box);
   void findDropCutoff(PrecipDrop *drop);
   void createSplash(PrecipDrop *drop);
   void destroySplash(PrecipDrop *drop);
   /// The box around the camera for its position and view direction.
   Box3F cameraBox(const Point3F &position, const VectorF &direction) const;
   /// Moves, wraps, collides and culls the drops and ages the splashes for a
   /// camera at position looking along direction (normalised) with fovDot;
   /// a drop that lands splashes when makeSplashes is set.
   void tickDrops(const Point3F &position, const VectorF &direction, F32 fovDot, U32 now, bool makeSplashes);
   /// The wind that moves drops: the current sky's wind negated when the
   /// sky lets it move precipitation, else none.
   static Point3F getPrecipWind();

   // Drawing (precipitationRender.cpp).
   /// The unnormalised fall direction of a motion-aligned drop seen from
   /// viewLength away by a camera moving at cameraVelocity.
   static VectorF alignedFallDirection(const Point3F &wind, F32 mass, F32 fallSpeed, const Point3F &cameraVelocity,
                                       F32 viewLength, bool rotateWithCamVel);
   /// The two half axes of a drop's quad (before dropSize).
   void dropAxes(const PrecipDrop &drop, const Point3F &cameraPosition, const MatrixF &worldToCamera,
                 const Point3F &cameraVelocity, const Point3F &wind, VectorF *a, VectorF *b) const;
   void renderPrecip(SceneState *state);
   void renderSplash(SceneState *state);
   /// Indexed draws of the last drop and splash passes together.
   U32 getLastBatchCount() const { return mLastBatches; }

   static const FrameCoordinates &dropCoordinates(U32 frame);
   static const FrameCoordinates &splashCoordinates(U32 frame);

   PrecipDrop *getDrops() const { return mDropHead; }
   PrecipDrop *getSplashes() const { return mSplashHead; }
   U32 getDropCount() const;
   U32 getSplashCount() const;
   PrecipitationData *getPrecipitationData() const { return mPrecipData; }
   F32 getPercentage() const { return mPercentage; }
   bool isStormActive() const { return mStormActive; }
   F32 getStormEnd() const { return mStormEndPercentage; }
   U32 getStormDuration() const { return mStormDuration; }
   bool makesSplashes() const;

   F32 minSpeed;
   F32 maxSpeed;
   F32 minMass;
   F32 maxMass;
   F32 maxTurbulence;
   F32 turbulenceSpeed;
   bool rotateWithCamVel;
   bool useTurbulence;
   S32 numDrops;
   F32 boxWidth;
   F32 boxHeight;
   bool doCollision;

private:
   void loadTextures();
   void startSound();

   PrecipitationData *mPrecipData;
   F32 mPercentage;
   bool mStormActive;
   U32 mStormStartTime;
   U32 mStormDuration;
   F32 mStormStartPercentage;
   F32 mStormEndPercentage;
   PrecipDrop *mDropHead;
   PrecipDrop *mSplashHead;
   U32 mAmbientHandle;
   TextureRef mDropTexture;
   TextureRef mSplashTexture;
   /// The wind of this tick, for findDropCutoff.
   Point3F mWind;
   U32 mLastBatches;
};
