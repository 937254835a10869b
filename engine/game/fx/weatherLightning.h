// WeatherLightning: flashes of distant lightning within the object's box
// (its scale around its position), with no targets and no damage. The
// server keeps the rate and sends each strike's point; every client draws a
// straight textured bolt from the top of the box to the ground, a fuzzy
// glow around it and a flash at its top, each with its own brightness over
// the first 0.35 s, plays the strike sound at the ground and thunder from
// the point of the bolt nearest the listener after the time sound takes to
// get there (330 units a second).
//
// Invariants a caller must know:
// - Bolts and thunder exist on clients only; strikesPerMinute of 0 or less
//   makes no strikes; boltDeathAge is each client's own (never sent).
// - A datablock with no loaded texture of a kind draws that part with
//   texture name 0; with no set thunder sound a strike makes no thunder.
// - Every weather lightning draws from one random generator of its own.
//
// Object update (packUpdate / unpackUpdate, after GameBase's part):
//   1 bit       InitialUpdateMask or ExtendedInfoMask; then
//     F32 x 3   position
//     F32 x 3   scale
// A position or scale that is not a finite number is an invalid packet
// ("Invalid packet WeatherLightning::unpackUpdate()").
#pragma once
#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "math/mathMatrix.h"

#include <vector>

class WeatherLightningData;
class WeatherLightningStrikeEvent;

/// One bolt as a client draws it.
class WeatherLightningBolt
{
public:
   /// The corners of the three fans in drawing order.
   struct Quads
   {
      Point3F bolt[4];
      Point3F glow[4];
      Point3F flash[4];
   };

   /// The bolt's brightness at t of a span s: rising as the cube root over
   /// the first third, full over the second, falling linearly over the last.
   static F32 boltBrightness(F32 t, F32 s);
   /// The glow's: rising over the first half, falling to 0 at 2s / 3.
   static F32 glowBrightness(F32 t, F32 s);

   /// The fans' corners seen from the camera: the bolt (top.z - bottom.z) /
   /// 8 to each side of its line, the glow four times that, the flash a
   /// square as wide as the glow around the top.
   void computeQuads(const Point3F &cameraPosition, Quads *out) const;
   /// Draws the three fans (GL; the caller has set blending).
   void render(const Point3F &cameraPosition) const;

   Point3F top;
   Point3F bottom;
   F32 age = 0.0f;
   F32 lifeSpan = 1.0f;
   F32 flashSpan = 0.35f;
   TextureRef strikeTexture;
   TextureRef flashTexture;
   TextureRef fuzzyTexture;
};

/// Thunder waiting on a client.
struct WeatherThunder
{
   S32 sound = -1;
   MatrixF transform;
   /// Hundredths of a second.
   U32 delay = 0;
};

class WeatherLightning : public GameBase
{
   DeclareConsoleClass(WeatherLightning, GameBase);

public:
   enum
   {
      StaticObjectType = 0x1,
      EnvironmentObjectType = 0x2,
      InteriorObjectType = 0x8,
      WaterObjectType = 0x10,
      GroundTypes = StaticObjectType | TerrainObjectType | InteriorObjectType | WaterObjectType,
   };
   static constexpr F32 SpeedOfSound = 330.0f;

   WeatherLightning();
   ~WeatherLightning() override;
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

   /// Server: the strike interval in ms (strikesPerMinute above 0).
   U32 strikeInterval() const;
   /// Server: every client sees a strike at a random point.
   void strike();
   /// Client: a bolt, its strike sound and its thunder.
   void receiveStrike(const WeatherLightningStrikeEvent *event);

   /// The pick of a list of count entries for a draw r (0 < r < 1):
   /// ceiling(count x r) - 1, -1 for an empty list.
   static S32 pickIndex(U32 count, F32 r);
   /// The point of the segment bottom..top nearest to point.
   static Point3F nearestOnBolt(const Point3F &bottom, const Point3F &top, const Point3F &point);
   /// The shared generator, for tests that seed it.
   static void reseed(S32 seed);

   U32 getStrikeTimer() const { return mStrikeTimer; }
   WeatherLightningData *getWeatherData() const { return mWeatherData; }
   const std::vector<WeatherLightningBolt *> &getBolts() const { return mBolts; }
   const std::vector<WeatherThunder> &getThunders() const { return mThunders; }

   S32 strikesPerMinute;
   F32 boltDeathAge;

private:
   void playThunder(const WeatherThunder &thunder);
   void freeBolts();

   WeatherLightningData *mWeatherData;
   U32 mStrikeTimer;
   std::vector<WeatherLightningBolt *> mBolts;
   std::vector<WeatherThunder> mThunders;
};
