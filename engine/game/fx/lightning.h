// Lightning: a storm a mission places. The server strikes at random points
// of its box (the scale around its position, by default 512 x 512 x 300) at
// strikesPerMinute; a strike may hit the highest player, vehicle or
// damageable item near its point under open sky, whose damage the
// datablock's script method "applyDamage" decides. Every client hears of
// each strike through a LightningStrikeEvent and draws three branching
// bolts from the top of the box to the ground or the target, plays the
// strike sound there and thunder after the time sound takes to reach the
// camera (330 units a second).
//
// Invariants a caller must know:
// - Strikes and thunder exist on clients only; the server keeps its strike
//   timer and holds no strike records.
// - strikesPerMinute of 0 or less makes no strikes (the server's interval
//   is 60000 / strikesPerMinute ms, truncated).
// - A Player (PlayerObjectType) with no controlling client is never hit.
//
// Object update (packUpdate / unpackUpdate, after GameBase's part):
//   1 bit       InitialUpdateMask or ExtendedInfoMask; then
//     F32 x 3   position
//     F32 x 3   scale
//     F32 x 4   strikeWidth, chanceToHitTarget, strikeRadius, boltStartRadius
//     F32 x 3   color red, green, blue
//     F32 x 3   fadeColor red, green, blue (alphas are not sent; clients keep 1)
//     U8        useFog (0 or 1)
//     S32       strikesPerMinute
// A position, scale or field that is not a finite number is an invalid
// packet ("Invalid packet Lightning::unpackUpdate()").
#pragma once
#include "game/fx/boltStrand.h"
#include "game/gameBase.h"
#include "math/mathColor.h"

#include <list>

class LightningData;
class LightningStrikeEvent;

/// One strike as a client shows it: three bolts from the cloud to its point.
struct LightningStrike
{
   enum
   {
      BoltCount = 3,
   };

   F32 groundX = 0.0f;
   F32 groundY = 0.0f;
   F32 lifeSpan = 1.6f;
   F32 age = 0.0f;
   BoltStrand bolts[BoltCount];
};

class Lightning : public GameBase
{
   DeclareConsoleClass(Lightning, GameBase);

public:
   /// What the server strikes and what a strike's ground ray stops at.
   enum
   {
      StaticObjectType = 0x1,
      EnvironmentObjectType = 0x2,
      InteriorObjectType = 0x8,
      WaterObjectType = 0x10,
      VehicleObjectType = 0x10000,
      DamagableItemObjectType = 0x8000000,
      TargetTypes = PlayerObjectType | VehicleObjectType | DamagableItemObjectType,
      GroundTypes = StaticObjectType | TerrainObjectType | InteriorObjectType | WaterObjectType,
   };
   /// Units a second thunder travels.
   static constexpr F32 SpeedOfSound = 330.0f;

   Lightning();
   ~Lightning() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void advanceTime(F32 seconds) override;

   /// Server: the strike interval in ms, 0 when strikesPerMinute makes no
   /// strikes.
   U32 strikeInterval() const;
   /// Server: one strike now, at a random point, perhaps with a target.
   void strikeRandomPoint();
   /// Server: every client shows a strike without target or damage.
   void warningFlashes();
   /// Server: the datablock's "applyDamage" (lightning, target, position,
   /// normal).
   void applyDamage(const Point3F &position, const VectorF &normal, SceneObject *target);
   /// Server: the highest target under open sky near the point (null for
   /// none).
   SceneObject *findTarget(const Point3F &strikePoint);

   /// Client: a strike's bolts, sound and thunder.
   void receiveStrike(const LightningStrikeEvent *event);
   /// Client: thunder for the strike, now or after its delay.
   void queueThunder(const LightningStrike &strike);
   /// Client: the terrain's height at the point, 0 off the terrain.
   F32 getGroundHeight(const Point3F &point) const;

   /// An object's world centre: the centre of its object box, scaled,
   /// through its transform.
   static Point3F worldCentre(const SceneObject *object);

   U32 getStrikeTimer() const { return mStrikeTimer; }
   LightningData *getLightningData() const { return mLightningData; }
   const std::list<LightningStrike> &getStrikes() const { return mStrikes; }
   /// Seconds left of each waiting thunder, newest first.
   const std::list<F32> &getThunders() const { return mThunders; }

   S32 strikesPerMinute;
   F32 strikeWidth;
   F32 chanceToHitTarget;
   F32 strikeRadius;
   F32 boltStartRadius;
   ColorF color;
   ColorF fadeColor;
   bool useFog;

private:
   /// Queues an event for every client connection.
   void sendStrike(F32 x, F32 y, SceneObject *target);
   void playThunder();

   LightningData *mLightningData;
   U32 mStrikeTimer;
   std::list<LightningStrike> mStrikes;
   std::list<F32> mThunders;
};
