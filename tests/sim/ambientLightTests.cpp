// The ambient colour an object takes from the baked lighting below it: a
// flat terrain block with a small light map in the client container, and a
// ghost standing over it.
#include "dgl/gBitmap.h"
#include "platform/platformTime.h"
#include "sceneTestObjects.h"
#include "terrain/terrData.h"
#include "testing/clientScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Square size 8: texels are 4 units wide.
class CountingTerrain : public TerrainBlock
{
public:
   // The block must count as a client object, since the scene under test is the client's.
   CountingTerrain() { mNetFlags |= IsGhost; }
   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
   {
      // Counted before the cast, so rays that miss are included.
      rays++;
      return TerrainBlock::castRay(start, end, hit);
   }
   U32 rays = 0;
};

// A box one unit wide, centred on its position, that can be a ghost or a server object. It also
// opens up the light map switch for the tests.
class Mover : public SceneObject
{
public:
   explicit Mover(bool ghost)
   {
      if (ghost)
         mNetFlags |= IsGhost;
      setObjBox(Box3F(Point3F(-0.5f, -0.5f, -0.5f), Point3F(0.5f, 0.5f, 0.5f)));
   }
   void moveTo(F32 x, F32 y, F32 z)
   {
      MatrixF transform;
      transform.setPosition(Point3F(x, y, z));
      setTransform(transform);
   }
   void setReceiveLMLighting(bool on) { mReceiveLMLighting = on; }
   ColorF ask()
   {
      // Starts from a colour no light map can give, so a call that returns true without writing
      // the colour is noticed.
      ColorF colour(-1, -1, -1, -1);
      EXPECT_TRUE(getLightingAmbientColor(&colour));
      return colour;
   }
};

class AmbientLightTest : public SceneTest
{
protected:
   void SetUp() override
   {
      SceneTest::SetUp();
      openClientScene();
      gClientContainer.clearSearch();

      // An 8 x 8 light map: white, but black in the columns u >= 4.
      GBitmap *map = new GBitmap(8, 8);
      // With texels 4 units wide the ground is white for x below 16 and black from there to 32.
      // For example, x = 6 falls in column 1 and x = 22 in column 5.
      for (U32 v = 0; v < 8; v++)
         for (U32 u = 0; u < 8; u++)
            map->setColor(u, v, u < 4 ? ColorI(31, 31, 31) : ColorI(0, 0, 0));
      terrain.setLightMap(map);
      terrain.setTransform(MatrixF());
      ASSERT_TRUE(terrain.enterScene());
   }

   void TearDown() override
   {
      // The movers belong to the fixture. They leave and are deleted while the terrain and the
      // client scene still exist.
      for (Mover *mover : movers)
      {
         mover->leaveScene();
         delete mover;
      }
      terrain.leaveScene();
      closeClientScene();
      SceneTest::TearDown();
   }

   Mover *mover(bool ghost, F32 x, F32 y, F32 z)
   {
      Mover *object = new Mover(ghost);
      // Placed before it enters the scene, so it is never in the scene at the origin.
      object->moveTo(x, y, z);
      EXPECT_TRUE(object->enterScene());
      movers.push_back(object);
      return object;
   }

   static void expectColour(const ColorF &c, F32 r, F32 g, F32 b, F32 a = 1.0f, F32 tolerance = 1e-4f)
   {
      EXPECT_NEAR(c.red, r, tolerance);
      EXPECT_NEAR(c.green, g, tolerance);
      EXPECT_NEAR(c.blue, b, tolerance);
      EXPECT_NEAR(c.alpha, a, tolerance);
   }

   CountingTerrain terrain;
   std::vector<Mover *> movers;
};

TEST_F(AmbientLightTest, NothingBelowWithinOneHundredUnitsHandsOutGrey)
{
   // The ground is 150 units below, out of reach. The second mover is low enough but stands at x =
   // -50, beside the block. Grey is also what remains after 100 ms, so no fade starts without a
   // sample.
   Mover *high = mover(true, 6, 6, 150);
   expectColour(high->ask(), 0.5f, 0.5f, 0.5f);
   Platform::advanceTime(100);
   expectColour(high->ask(), 0.5f, 0.5f, 0.5f);
   Mover *beside = mover(true, -50, 6, 10);
   expectColour(beside->ask(), 0.5f, 0.5f, 0.5f);
}

TEST_F(AmbientLightTest, ServerObjectsStayGrey)
{
   Mover *server = mover(false, 6, 6, 10);
   expectColour(server->ask(), 0.5f, 0.5f, 0.5f);
   // The grey is given without looking for the ground at all.
   EXPECT_EQ(terrain.rays, 0u);
}

TEST_F(AmbientLightTest, TexelCornerGivesThatTexelWithRedAndBlueSwapped)
{
   GBitmap *map = new GBitmap(8, 8);
   // Texel (2, 3) starts at 2 * 4 = 8 and 3 * 4 = 12. Its red of 31 comes out as blue 1, its blue
   // of 0 as red, and green stays 15/31.
   map->setColor(2, 3, ColorI(31, 15, 0));
   terrain.setLightMap(map);
   // The mover's centre stands right over the corner of texel (2, 3).
   Mover *object = mover(true, 8, 12, 10);
   expectColour(object->ask(), 0.0f, 15.0f / 31.0f, 1.0f);
}

TEST_F(AmbientLightTest, LightMapsSmallerThan512WrapByTheirSize)
{
   GBitmap *map = new GBitmap(8, 8);
   map->setColor(2, 3, ColorI(0, 31, 0));
   terrain.setLightMap(map);
   // 40 / 4 = 10 and 76 / 4 = 19; modulo 8 these are 2 and 3.
   Mover *object = mover(true, 8 + 32, 12 + 64, 10); // texel (10, 19) wraps to (2, 3)
   expectColour(object->ask(), 0.0f, 1.0f, 0.0f);
}

TEST_F(AmbientLightTest, MovingOntoDarkFadesAtTwoThousandthsAMillisecond)
{
   Mover *object = mover(true, 6, 6, 10);
   // The first colour is taken at once. Fading applies to later changes.
   expectColour(object->ask(), 1, 1, 1);
   object->moveTo(22, 6, 10); // u = 5: black
   // Asked every 16 ms frame: each channel moves 0.002 per elapsed ms.
   for (U32 elapsed = 16; elapsed <= 240; elapsed += 16)
   {
      Platform::advanceTime(16);
      ColorF c = object->ask();
      EXPECT_NEAR(c.red, 1.0f - 0.002f * elapsed, 1e-4f) << elapsed;
   }
   // 240 ms have passed in frames, so 10 more make 250, and 1 - 0.002 * 250 = 0.5. The next 250 ms
   // reach black, and the second after that must not go below it.
   Platform::advanceTime(10);
   expectColour(object->ask(), 0.5f, 0.5f, 0.5f);
   Platform::advanceTime(250);
   expectColour(object->ask(), 0, 0, 0);
   Platform::advanceTime(1000);
   expectColour(object->ask(), 0, 0, 0);

   // Back onto white: 0 to 1 in 500 ms, never past it.
   object->moveTo(6, 6, 10);
   // 499 ms give 0.998, just short of white; one more millisecond completes the fade.
   Platform::advanceTime(499);
   ColorF c = object->ask();
   EXPECT_LT(c.red, 1.0f);
   Platform::advanceTime(1);
   expectColour(object->ask(), 1, 1, 1);
   Platform::advanceTime(300);
   expectColour(object->ask(), 1, 1, 1);
}

TEST_F(AmbientLightTest, WithoutLightMapLightingTheColourFadesToBlack)
{
   Mover *object = mover(true, 6, 6, 10);
   object->setReceiveLMLighting(false);
   // With the switch off the target is black, and as the first colour it applies without a fade.
   // Turning it on for 100 ms then adds 0.2, and 50 ms off again take away 0.1. Alpha stays at 1
   // throughout.
   expectColour(object->ask(), 0, 0, 0, 1);
   object->setReceiveLMLighting(true);
   Platform::advanceTime(100);
   expectColour(object->ask(), 0.2f, 0.2f, 0.2f, 1);
   object->setReceiveLMLighting(false);
   Platform::advanceTime(50);
   expectColour(object->ask(), 0.1f, 0.1f, 0.1f, 1);
}

TEST_F(AmbientLightTest, OneRayPerMoveNoneBetween)
{
   Mover *object = mover(true, 6, 6, 10);
   for (int i = 0; i < 10; i++)
      object->ask();
   // Ten questions from one place cost one ray, so the sample is kept until the object moves.
   EXPECT_EQ(terrain.rays, 1u);
   object->moveTo(7, 6, 10);
   for (int i = 0; i < 10; i++)
      object->ask();
   EXPECT_EQ(terrain.rays, 2u);
}

TEST_F(AmbientLightTest, UnusableTerrainGivesNoSample)
{
   struct Case
   {
      S32 squareSize;
      bool lightMap;
   } cases[] = {{0, true}, {-4, true}, {8, false}};
   for (const Case &c : cases)
   {
      // Each case starts from a usable size again, so the mover is created and enters the scene
      // over good terrain. The bad size is set just before the question.
      terrain.setSquareSize(8);
      terrain.setLightMap(c.lightMap ? new GBitmap(8, 8) : nullptr);
      Mover *object = mover(true, 6, 6, 10);
      terrain.setSquareSize(c.squareSize);
      expectColour(object->ask(), 0.5f, 0.5f, 0.5f);
      // The count must be back at zero even when sampling gives up early, or the object would stay
      // without collision.
      EXPECT_EQ(object->getCollisionDisableCount(), 0u) << "collision resumes";
   }
}

} // namespace
