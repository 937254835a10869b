// Player position and collision: contact surfaces, step-up, the crease
// slide, stuck ticks, landing impacts, rays and mounted players, against
// boxes of static geometry.
#include "playerTestSupport.h"

#include "collision/collision.h"
#include "console/simManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"
#include "testing/memoryTerrain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   // Single-precision pi, used both to turn degrees into radians and as the half turn given to
   // rotationAboutZ.
   const F32 Pi = 3.14159265358979f;

   /// A turn of degrees about the x axis: the y axis rises toward +z.
   MatrixF aboutX(F32 degrees)
   {
      // The turned y axis is (0, c, s) and the turned z axis is (0, -s, c), so a box's top face
      // gets a normal whose z is the cosine of the angle. At 90 degrees the y axis points straight
      // up.
      const F32 a = degrees * Pi / 180, c = std::cos(a), s = std::sin(a);
      MatrixF m;
      m(1, 1) = c;
      m(1, 2) = -s;
      m(2, 1) = s;
      m(2, 2) = c;
      return m;
   }
}

class PlayerCollisionTest : public PlayerTestBase
{
protected:
   void SetUp() override
   {
      PlayerTestBase::SetUp();
      data = playerData("Walker");
      // A fatal failure in SetUp makes gtest skip the test body, so the tests can use data without
      // checking it for null.
      ASSERT_NE(data, nullptr);
   }

   /// Full ticks of the move.
   static void run(Player *player, const Move &move, U32 ticks)
   {
      // Ticks this player directly and gives the same move to every tick. Other objects are not
      // ticked by this loop, which is why the test with two walking players has its own.
      for (U32 i = 0; i < ticks; i++)
         player->processTick(&move);
   }

   PlayerData *data = nullptr;
};

TEST_F(PlayerCollisionTest, MasksNameWhatThePlayerMeets)
{
   // Written as plain numbers, so that renumbering an object type shows up here. The server's
   // contact mask is the move mask plus the bits 0x00108020, while the client's contact mask
   // equals the move mask.
   EXPECT_EQ(Player::MoveCollisionMask, 0x0181601Cu);
   EXPECT_EQ(Player::ServerCollisionContactMask, 0x0191E03Cu);
   EXPECT_EQ(Player::ClientCollisionContactMask, 0x0181601Cu);
}

TEST_F(PlayerCollisionTest, SlopeDecidesRunAndJumpSurfaces)
{
   // The limits are 80 degrees for running and 78 for jumping. The 79 degree slope falls between
   // them and can be run on but not jumped from; 81 is past both.
   const struct
   {
      F32 degrees;
      bool run, jump;
   } cases[] = {{0, true, true}, {79, true, false}, {81, false, false}};
   for (const auto &c : cases)
   {
      // The box's top lies in the plane z = 0, which holds the turning axis, so the face passes
      // through the origin at every angle.
      TestBlock *slope = block(Box3F(-20, -20, -2, 20, 20, 0), aboutX(c.degrees));
      TestPlayer *player = serverPlayer(data);
      // No tick runs here, so the working set has to be filled by hand before findContact looks
      // for surfaces in it.
      player->updateWorkingCollisionSet();
      bool run = false, jump = false;
      VectorF normal;
      player->findContact(&run, &jump, &normal);
      EXPECT_EQ(run, c.run) << c.degrees;
      EXPECT_EQ(jump, c.jump) << c.degrees;
      // A face turned by 79 degrees has a normal with z = cos 79 = 0.19, just above the run
      // limit's cos 80 = 0.17 and below the jump limit's cos 78 = 0.21.
      EXPECT_NEAR(normal.z, std::cos(c.degrees * Pi / 180), 1e-4f) << c.degrees;
      EXPECT_TRUE(player->getContactInfo().hasNormal);
      // Both go before the next case, or the next player would also meet this slope.
      player->deleteObject();
      slope->deleteObject();
   }
}

TEST_F(PlayerCollisionTest, NothingUnderfootIsNoSurface)
{
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 5));
   floor();
   player->updateWorkingCollisionSet();
   // Both start as true, so the checks below show that findContact writes false and does not
   // merely leave them alone.
   bool run = true, jump = true;
   VectorF normal;
   player->findContact(&run, &jump, &normal);
   EXPECT_FALSE(run);
   EXPECT_FALSE(jump);
   EXPECT_FALSE(player->getContactInfo().hasNormal);
   // Without a contact the stored normal still points up, so hasNormal is what tells a real
   // surface from this default.
   EXPECT_EQ(player->getContactInfo().normal.z, 1);
}

TEST_F(PlayerCollisionTest, LowLedgesAreClimbedAndHighOnesStop)
{
   const struct
   {
      F32 height;
      bool climbed;
   } cases[] = {{0.5f, true}, {1.2f, false}};
   for (const auto &c : cases)
   {
      TestBlock *ground = floor();
      // The ledge's near face stands at y = 2, two units ahead of a player walking toward +y from
      // the origin.
      TestBlock *ledge = block(Box3F(-5, 2, 0, 5, 12, c.height));
      TestPlayer *player = serverPlayer(data);
      run(player, makeMove(0, 1), 40);
      const Point3F at = player->getPosition();
      if (c.climbed)
      {
         EXPECT_NEAR(at.z, c.height, 0.05f);
         // Past y = 3 the back of the box, half a unit behind the centre, is beyond y = 2.5 and so
         // wholly on the ledge.
         EXPECT_GT(at.y, 3);
      }
      else
      {
         EXPECT_NEAR(at.z, 0, 0.05f);
         // The box reaches half a unit ahead of its centre, so a face at y = 2 stops the centre
         // just short of 1.5.
         EXPECT_LT(at.y, 1.5f);
         EXPECT_GT(at.y, 1.4f);
      }
      player->deleteObject();
      ledge->deleteObject();
      ground->deleteObject();
   }
}

TEST_F(PlayerCollisionTest, WedgedInAnAcuteCreaseSlidesAlongItAtFullSpeed)
{
   // A trough along x whose sides rise at 70 degrees.
   block(Box3F(-20, 0, -2, 20, 20, 0), aboutX(70));
   // The two normals are (0, -0.94, 0.34) and (0, 0.94, 0.34). Their dot product is -0.77, so the
   // sides meet at 40 degrees, and sliding off one side leads into the other.
   block(Box3F(-20, -20, -2, 20, 0, 0), aboutX(-70));
   // At half the box's width, 0.5 from the crease, the sides are 0.5 * tan 70 = 1.37 high.
   // Starting at 1.5 leaves the box clear of both by a little.
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 1.5f));
   // Most of the speed points down into the crease and just 4 along it, so a final x above 4 has
   // to come from the redirected part.
   player->setVelocity(Point3F(4, 1, -20));
   player->updateWorkingCollisionSet();
   player->updatePos();
   const Point3F v = player->getVelocity();
   EXPECT_NEAR(v.y, 0, 1e-3f);
   EXPECT_NEAR(v.z, 0, 1e-3f);
   EXPECT_GT(v.x, 4) << "the speed into the sides runs along the crease";
}

TEST_F(PlayerCollisionTest, FiveFailedTriesLeaveThePlayerWhereItWas)
{
   // A closet that fits the player's box exactly: every way out ends at a
   // wall at once.
   const F32 gap = 0;
   block(Box3F(-2, -2, -1, 2, 2, 0));
   block(Box3F(-2, -2, 2.3f + gap, 2, 2, 3));
   block(Box3F(-2, -2, 0, -0.5f - gap, 2, 2.3f + gap));
   block(Box3F(0.5f + gap, -2, 0, 2, 2, 2.3f + gap));
   block(Box3F(-0.5f - gap, -2, 0, 0.5f + gap, -0.5f - gap, 2.3f + gap));
   block(Box3F(-0.5f - gap, 0.5f + gap, 0, 0.5f + gap, 2, 2.3f + gap));
   TestPlayer *player = serverPlayer(data, Point3F(0, 0, 0));
   // Each component heads for a different surface: the +x wall, the +y wall and the ceiling.
   player->setVelocity(Point3F(30, 40, 50));
   player->updateWorkingCollisionSet();
   // A stuck tick reports false and drops the whole velocity, here about 70.7, so that the player
   // does not carry it into the next tick.
   EXPECT_FALSE(player->updatePos());
   EXPECT_EQ(player->getVelocity().length(), 0);
   EXPECT_EQ(player->getPosition().z, 0);
   EXPECT_EQ(player->getPosition().x, 0);
}

TEST_F(PlayerCollisionTest, HardLandingsRecoverByTheirExcessSpeed)
{
   // The script callback leaves the reported speed in a global, which the loop reads back to see
   // whether it was called and with what value.
   eval("function PlayerData::onImpact(%data, %player, %object, %vector, %speed) { $impact = %speed; }");
   const struct
   {
      F32 speed;
      bool recovers;
      U32 ticks;
      bool impact;
   } cases[] = {{40, true, 21, true}, {50, true, 30, true}, {9, false, 0, false}};
   floor();
   // The players are not deleted between cases, so each one lands 5 further along x, at 5, 10 and
   // 15.
   F32 x = 0;
   for (const auto &c : cases)
   {
      // Reset for each landing, since the case without an impact would otherwise read the speed of
      // the case before.
      Con::setVariableString("impact", "");
      // One updatePos has to reach the floor even at the slowest speed, 9, so the start is just
      // 0.2 above it.
      TestPlayer *player = serverPlayer(data, Point3F(x += 5, 0, 0.2f));
      player->setVelocity(Point3F(0, 0, -c.speed));
      player->updateWorkingCollisionSet();
      player->updatePos();
      EXPECT_EQ(player->getState() == Player::RecoverState, c.recovers) << c.speed;
      if (c.recovers)
      {
         EXPECT_EQ(player->getRecoverTicks(), c.ticks) << c.speed;
      }
      EXPECT_EQ(Con::getVariableString("impact")[0] != 0, c.impact) << c.speed;
      if (c.impact)
      {
         EXPECT_EQ(strToFloat(Con::getVariableString("impact")), c.speed);
      }
      EXPECT_TRUE(player->getImpactSound()) << c.speed << " is above a third of minImpactSpeed";
      // Standing on the floor, pushed off it by the elasticity only.
      EXPECT_NEAR(player->getPosition().z, 0, 0.05f);
      EXPECT_NEAR(player->getVelocity().z, Player::NormalElasticity, 1e-4f);
   }
}

TEST_F(PlayerCollisionTest, RaysMissTheDeadAndHitFromInsideAtTheStart)
{
   TestPlayer *player = serverPlayer(data);
   RayHit hit;
   ASSERT_TRUE(player->castRay(Point3F(0, -5, 1), Point3F(0, 5, 1), &hit));
   // The ray is 10 long and meets the box's near side at y = -0.5, after 4.5 units: t = 4.5 / 10 =
   // 0.45.
   EXPECT_NEAR(hit.t, 0.45f, 1e-5f);
   EXPECT_NEAR(hit.normal.y, -1, 1e-5f);
   EXPECT_EQ(hit.object, player);
   ASSERT_TRUE(player->castRay(Point3F(0, 0, 1), Point3F(0, 0, 10), &hit));
   // A ray that starts inside the box hits at once, with t = 0, and not at the side where it
   // leaves.
   EXPECT_EQ(hit.t, 0);
   EXPECT_FALSE(player->castRay(Point3F(3, -5, 1), Point3F(3, 5, 1), &hit));
   player->setDamageState(ShapeBase::Destroyed);
   // The same ray hit at the top of this test, so the damage state alone makes it miss.
   EXPECT_FALSE(player->castRay(Point3F(0, -5, 1), Point3F(0, 5, 1), &hit));
}

TEST_F(PlayerCollisionTest, MountedPlayerKeepsTheMountsVelocity)
{
   TestPlayer *carrier = serverPlayer(data, Point3F(10, 10, 0));
   TestPlayer *rider = serverPlayer(data, Point3F(20, 20, 0));
   carrier->setVelocity(Point3F(3, 0, 1));
   ASSERT_TRUE(carrier->mountObject(rider, 0));
   EXPECT_TRUE(rider->updatePos());
   EXPECT_EQ(rider->getVelocity().x, 3);
   EXPECT_EQ(rider->getVelocity().z, 1);
   // The tolerance of 1 is loose but still tells the carrier's place at x = 10 from the rider's
   // own start at 20.
   EXPECT_NEAR(rider->getPosition().x, 10, 1.0f);
}

TEST_F(PlayerCollisionTest, SlidesDownASlopeTooSteepToRunOn)
{
   // A face rising at 82 degrees toward +y through the origin; the player
   // stands just clear of it on its low side.
   block(Box3F(-20, -20, -40, 20, 20, 0), aboutX(82));
   TestPlayer *player = serverPlayer(data, Point3F(0, -0.51f, 0));
   // The face's outward normal is (0, -s, c), about (0, -0.99, 0.14).
   const F32 s = std::sin(82 * Pi / 180), c = std::cos(82 * Pi / 180);
   for (U32 tick = 0; tick < 30; tick++)
   {
      player->processTick(&NullMove);
      // The check below is the signed distance of the corner at y + 0.5 from the face. At the
      // start it is 0.99 * 0.01 = 0.0099; below zero the corner is in the solid, and 0.02 of that
      // is allowed.
      const Point3F at = player->getPosition();
      // The box's corner nearest the face stays on its open side.
      EXPECT_GE(-s * (at.y + 0.5f) + c * at.z, -0.02f) << tick;
   }
   EXPECT_FALSE(player->getContactInfo().run);
   EXPECT_LT(player->getPosition().z, -3) << "down the face";
   // The face rises 7.12 per unit of y, so at z = -3 it lies at y = -0.42. The centre is half a
   // box further out, at about -0.92.
   EXPECT_LT(player->getPosition().y, -0.9f) << "and along it, away from the solid";
}

TEST_F(PlayerCollisionTest, RunsOverTerrainAtTheGroundsHeight)
{
   // The terrain block stands in the server's scene graph, which outlives
   // the objects deleted at the end.
   struct ServerScene
   {
      // Set up and torn down by a local object, so the globals are reset even when an ASSERT below
      // returns from the test early.
      ServerScene()
      {
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
      }
      ~ServerScene()
      {
         // The root leaves the graph before either is deleted, in the reverse of the order above.
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
      }
   } scene;
   // One unit up per 8-unit square eastward from world x 0.
   TerrainFile *file = new TerrainFile;
   // Heights are stored as 32 steps to the unit, and column 128 is world x 0. Column 130, at x =
   // 16, holds 64, which is 2 units. The columns to the west stay at 0, as a negative height would
   // wrap in a U16.
   for (S32 y = 0; y < 256; y++)
      for (S32 x = 0; x < 256; x++)
         file->heightMap[TerrainFile::indexOf(x, y)] = U16(32 * (x >= 128 ? x - 128 : 0));
   // Added under the name the terrain block is given below, so the map has to be in place before
   // the block registers.
   ResourceHandle<TerrainFile> handle = addMemoryTerrain("game/terrains/ramp.ter", file);
   ASSERT_TRUE(bool(handle));
   TerrainBlock *terrain = new TerrainBlock;
   terrain->setTerrainFileName("game/terrains/ramp.ter");
   ASSERT_TRUE(terrain->registerObject());
   Sim::getRootGroup()->addObject(terrain);

   TestPlayer *player = serverPlayer(data, Point3F(-4, 0, 0));
   // A quarter turn makes the player's forward, and so the forward move, point along +x. The
   // transform replaces the position too, so it is set again here.
   MatrixF east = Player::rotationAboutZ(Pi / 2);
   east.setPosition(Point3F(-4, 0, 0));
   player->setTransform(east);
   run(player, makeMove(0, 1), 90);
   const Point3F at = player->getPosition();
   // Starting at -4 on the flat part, the player has to cross onto the ramp and climb nearly 2
   // units to get this far.
   EXPECT_GT(at.x, 15);
   EXPECT_NEAR(at.z, at.x / 8, 0.1f) << "on the ramp, not in it or above it";
   EXPECT_TRUE(player->getContactInfo().run);
   // Gone before the scene graph they stand in.
   player->deleteObject();
   terrain->deleteObject();
}

TEST_F(PlayerCollisionTest, PlayersWalkingIntoEachOtherStopAtEachOther)
{
   floor();
   TestPlayer *north = serverPlayer(data, Point3F(0, 0, 0));
   TestPlayer *south = serverPlayer(data, Point3F(0, 4, 0));
   // Half a turn makes the second player face -y, so one and the same forward move brings the two
   // together.
   MatrixF facing = Player::rotationAboutZ(Pi);
   facing.setPosition(Point3F(0, 4, 0));
   south->setTransform(facing);
   const Move forward = makeMove(0, 1);
   // The ticks alternate. Running one player's 40 ticks first would let it walk up to a partner
   // that had not moved.
   for (U32 tick = 0; tick < 40; tick++)
   {
      north->processTick(&forward);
      south->processTick(&forward);
   }
   // Boxes one deep: their centres stay at least a box apart.
   EXPECT_GE(south->getPosition().y - north->getPosition().y, 0.99f);
   // The gap's middle is at y = 2. A player that had walked through the other would be past it.
   EXPECT_LT(north->getPosition().y, 2);
}
