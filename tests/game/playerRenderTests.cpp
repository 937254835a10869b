// Drawing the player: one's own body left out in first person by either
// switch, a dead body laid along the ground under it (leaning a bounded
// step each frame, sinking on a slope, plain above a drop), and a weapon
// sunk into a wall drawn pulled back by as much.
#include "playerTestSupport.h"

#include "collision/collision.h"
#include "game/gameConnection.h"
#include "game/shapeImage.h"
#include "sim/container.h"
#include "ts/tsThread.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   /// A block that rays meet (the box's faces, normals in object space).
   class RayBlock : public TestBlock
   {
   public:
      using TestBlock::TestBlock;

      // Delegates to the box test of TestBlock's scene object and fills in what the ray code under
      // test reads from a hit: an object-space normal and the object that was struck.
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         // A miss returns here, so the normal is turned and the object set only for a real hit.
         if (!castRayVisual(start, end, hit))
            return false;
         // The box test answers a world normal; a ray hit's is the object's.
         getWorldTransform().transformVector(hit->normal);
         hit->object = this;
         return true;
      }
   };

   class PlayerRenderTest : public PlayerTestBase
   {
   protected:
      void TearDown() override
      {
         // One test makes the fixture's connection the global server connection, so the pointer is
         // cleared before the base class tears down what it points to.
         NetConnection::setServerConnection(nullptr);
         PlayerTestBase::TearDown();
      }

      static RayBlock *rayBlock(const Box3F &box, const MatrixF &transform = MatrixF())
      {
         // Registration comes before joining the root group. The caller only borrows the pointer
         // and doesn't delete the block.
         RayBlock *object = new RayBlock(box, transform);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      /// A player playing its death animation at position.
      TestPlayer *corpse(const Point3F &position)
      {
         // Each call evaluates the datablock declaration again and makes a new player, so a corpse
         // starts with a fresh death state.
         TestPlayer *player = serverPlayer(playerData("Dying"), position);
         EXPECT_TRUE(player->setActionThread("death1", true, true, false));
         EXPECT_TRUE(player->inDeathAnim());
         return player;
      }
   };
}

TEST_F(PlayerRenderTest, OwnBodyInFirstPersonIsLeftOutByEitherSwitch)
{
   // The body is left out only when the player is one's own, the view is first person and at least
   // one switch is off. The last two rows turn both switches off but break one of the other
   // conditions, so the body is still drawn.
   struct Case
   {
      bool renderFirstPerson, renderMyPlayer, firstPerson, own;
      bool drawn;
   } cases[] = {
      {true, true, true, true, true},   {false, true, true, true, false}, {true, false, true, true, false},
      {false, false, false, true, true}, {false, false, true, false, true},
   };
   PlayerData *seen = playerData("Seen", "renderFirstPerson = true;");
   PlayerData *unseen = playerData("Unseen", "renderFirstPerson = false;");
   TestPlayer *server = serverPlayer(seen);
   TestPlayer *ghost = ghostOfPlayer(server);
   NetConnection::setServerConnection(connection());
   for (const Case &c : cases)
   {
      ghost->setDataBlock(c.renderFirstPerson ? seen : unseen);
      Player::sRenderMyPlayer = c.renderMyPlayer;
      // When the ghost is not the controlled object, the server player is, so the connection has a
      // control object in every row.
      connection()->setControlObject(c.own ? static_cast<GameBase *>(ghost) : server);
      connection()->setFirstPerson(c.firstPerson);
      MatrixF view;
      // The matrix itself is not used. The camera is queried before the assertion, which then
      // makes sure the connection is in the mode the row asks for.
      connection()->getControlCameraTransform(1, &view);
      ASSERT_EQ(connection()->isFirstPerson(), c.firstPerson);
      EXPECT_EQ(ghost->isOwnBodyDrawn(), c.drawn) << c.renderFirstPerson << c.renderMyPlayer << c.firstPerson << c.own;
   }
   // The switch is static and outlives this fixture, so it is put back for later tests.
   Player::sRenderMyPlayer = true;
}

TEST_F(PlayerRenderTest, ACorpseOnAThirtyDegreeSlopeLeansAStepAFrameAndSinksByRTanThirty)
{
   const F32 angle = F32(M_PI / 6);
   MatrixF tilt;
   mathEulerToMatrix(Point3F(angle, 0, 0), tilt);   // the ground's up leans toward +y
   // The slab's top is z = 0 in its own space and the turn is about the origin, so the slope still
   // passes through the corpse's position.
   rayBlock(Box3F(-20, -20, -2, 20, 20, 0), tilt);
   TestPlayer *player = corpse(Point3F(0, 0, 0));
   // The turned box's up axis, about (0, 0.5, 0.866) for thirty degrees.
   const Point3F target = tilt.getColumn(2);
   ASSERT_NEAR(target.y, std::sin(angle), 1e-6f);
   const F32 step = 1 * Player::TickSec;   // a whole tick a frame
   const F32 r = 0.5f;                     // half the box's x
   Point3F before = player->getDeathState().curNormal;
   F32 sinkBefore = 0;
   // The lean's y has to go from 0 to 0.5 in steps of at most 0.25 x TickSec, which takes 2 /
   // TickSec frames. The loop must run longer than that for the settled values below to hold.
   for (int frame = 0; frame < 400; frame++)
   {
      player->setRenderPosition(Point3F(0, 0, 0), Point3F(0, 0, 0), 1);
      const Player::DeathState &d = player->getDeathState();
      // The limit holds for each component separately, not for the length of the change. The 1e-6
      // only absorbs float rounding.
      ASSERT_LE(std::fabs(d.curNormal.x - before.x), step * 0.25f + 1e-6f);
      ASSERT_LE(std::fabs(d.curNormal.y - before.y), step * 0.25f + 1e-6f);
      ASSERT_LE(std::fabs(d.curNormal.z - before.z), step * 0.25f + 1e-6f);
      // Only growth of the sink is bounded here; there is no absolute value as for the normal.
      ASSERT_LE(d.curSink - sinkBefore, step * 0.15f + 1e-6f);
      if (frame == 0)
      {
         EXPECT_NEAR(d.curNormal.y, step * 0.25f, 1e-6f) << "the first frame moves a whole step";
         EXPECT_NEAR(d.curSink, step * 0.15f, 1e-6f);
      }
      before = d.curNormal;
      sinkBefore = d.curSink;
   }
   const Player::DeathState &d = player->getDeathState();
   EXPECT_NEAR(d.curNormal.y, target.y, 1e-4f);
   EXPECT_NEAR(d.curNormal.z, target.z, 1e-4f);
   // The sink settles at 0.5 x tan 30, about 0.289.
   EXPECT_NEAR(d.curSink, r * std::tan(angle), 1e-4f);
   const MatrixF &drawn = player->getRenderTransform();
   EXPECT_NEAR(drawn.getColumn(2).y, d.curNormal.y, 1e-5f) << "the body's up is the lean";
   // The body was placed at z = 0, so the drawn height is the sink alone, negated.
   EXPECT_NEAR(drawn.getPosition().z, -r * std::tan(angle), 1e-4f);

   // Living again, it stands up straight at once.
   player->setActionThread(PlayerData::RootAnim, true, false, false, false, true);
   // A single frame is enough: the death state is reset at once and not eased back, which is why
   // the next checks compare exactly.
   player->setRenderPosition(Point3F(0, 0, 0), Point3F(0, 0, 0), 1);
   EXPECT_TRUE(samePoint(player->getDeathState().curNormal, Point3F(0, 0, 1)));
   EXPECT_EQ(player->getDeathState().curSink, 0);
}

TEST_F(PlayerRenderTest, ACorpseHighAboveTheGroundOrOverNothingKeepsItsPlainTransform)
{
   MatrixF tilt;
   mathEulerToMatrix(Point3F(F32(M_PI / 6), 0, 0), tilt);
   rayBlock(Box3F(-20, -20, -2, 20, 20, 0), tilt);
   // The slope passes through the origin, so the height is also the distance straight down to the
   // ground. The first two rows bracket the limit: 2.1 is still posed, 2.2 is not.
   struct Case
   {
      F32 height;
      bool posed;
   } cases[] = {{2.1f, true}, {2.2f, false}, {3.5f, false}, {5, false}};
   for (const Case &c : cases)
   {
      TestPlayer *player = corpse(Point3F(0, 0, c.height));
      MatrixF pose;
      EXPECT_EQ(player->deathPose(1, Point3F(0, 0, c.height), 0, 0.5f, &pose), c.posed) << c.height;
      player->setRenderPosition(Point3F(0, 0, c.height), Point3F(0, 0, 0), 1);
      // The ground tilts only toward y, so a nonzero y in the body's up axis means that it was
      // leaned, and exactly zero means the plain transform.
      EXPECT_EQ(player->getRenderTransform().getColumn(2).y == 0, !c.posed) << c.height;
      player->deleteObject();
   }
}

TEST_F(PlayerRenderTest, OnFlatGroundThreeRaysUnderTheCornersGiveTheLean)
{
   // A floor whose +x half is a step 0.2 lower: the corner rays see a tilt
   // the centre's ray (flat) does not.
   rayBlock(Box3F(-20, -20, -1, 0.2f, 20, 0));
   // The step begins at x = 0.2, between the centre at 0 and the +x corners at 0.5, so only those
   // corners land on the lower half.
   rayBlock(Box3F(0.2f, -20, -1, 20, 20, -0.2f));
   TestPlayer *player = corpse(Point3F(0, 0, 0));
   MatrixF pose;
   // The lean approaches its target by bounded steps, so the same pose is asked for until it has
   // settled.
   for (int frame = 0; frame < 200; frame++)
      ASSERT_TRUE(player->deathPose(1, Point3F(0, 0, 0), 0, 0.5f, &pose));
   const Point3F lean = player->getDeathState().curNormal;
   // Corners (-0.5, -0.5, 0), (0.5, -0.5, -0.2), (-0.5, 0.5, 0).
   Point3F expected = mathCross(Point3F(1, 0, -0.2f), Point3F(0, 1, 0));
   // The cross product is (0.2, 0, 1), which normalises to about (0.196, 0, 0.981).
   mathNormalize3F(expected);
   EXPECT_NEAR(lean.x, expected.x, 1e-4f);
   EXPECT_NEAR(lean.z, expected.z, 1e-4f);
   // Horizontal part over z is the slope, 0.2. Times the 0.5 radius that gives 0.1, and the final
   // half leaves a sink of 0.05.
   const F32 wanted = std::sqrt(expected.x * expected.x) * 0.5f / expected.z * 0.5f;
   EXPECT_NEAR(player->getDeathState().curSink, wanted, 1e-4f) << "halved when three rays decide";
}

TEST_F(PlayerRenderTest, AWeaponThirtyPercentIntoAWallIsDrawnThirtyPercentBack)
{
   putGunShape();
   eval("datablock ShapeBaseImageData(Rifle) { shapeFile = \"game/shapes/gun.dts\"; };");
   ShapeBaseImageData *rifle = nullptr;
   ASSERT_TRUE(Sim::findObject("Rifle", rifle));
   TestPlayer *player = serverPlayer(playerData("Gunner"));
   ASSERT_TRUE(player->mountImage(rifle, 0, true, TaggedStringHandle()));
   // The render transforms read below start from the render matrix, so it is first brought in line
   // with the player's own transform.
   player->setRenderMatrix(player->getTransform());

   MatrixF image, muzzle;
   player->getRenderImageTransform(0, &image);
   player->getRenderRetractionTransform(0, &muzzle);
   const Point3F from = image.getPosition(), to = muzzle.getPosition();
   // The wall's side is chosen from this line's direction, which would mean nothing if the two
   // points nearly met.
   ASSERT_GT(to.minus(from).length(), 0.1f);
   player->calcRenderData();
   EXPECT_EQ(player->getWeaponBackFraction(), 0) << "nothing in the way";

   // A wall across the line at 70% of the way to the muzzle.
   const Point3F at = from.plus(to.minus(from).times(0.7f));
   const Point3F along = to.minus(from);
   // The wall is axis-aligned, so it is set across whichever horizontal axis the weapon mostly
   // points along.
   const bool alongY = std::fabs(along.y) >= std::fabs(along.x);
   Box3F wall = alongY ? Box3F(at.x - 5, at.y, at.z - 5, at.x + 5, at.y + 3, at.z + 5)
                       : Box3F(at.x, at.y - 5, at.z - 5, at.x + 3, at.y + 5, at.z + 5);
   // When the weapon points the negative way, the box extends to the other side of the point, so
   // the face met first still passes through it.
   if ((alongY ? along.y : along.x) < 0)
      wall = alongY ? Box3F(at.x - 5, at.y - 3, at.z - 5, at.x + 5, at.y, at.z + 5)
                    : Box3F(at.x - 3, at.y - 5, at.z - 5, at.x, at.y + 5, at.z + 5);
   rayBlock(wall);
   player->calcRenderData();
   // The wall stands at 0.7 of the line, so the remaining 0.3 is inside it.
   EXPECT_NEAR(player->getWeaponBackFraction(), 0.3f, 1e-4f);

   MatrixF drawn, drawnMuzzle;
   player->getWeaponRenderTransform(0, &drawn);
   player->getRenderMuzzleTransform(0, &drawnMuzzle);
   // The image moves backward along its own line: with from at 0 and to at 1 it goes to -0.3,
   // which brings the muzzle to 0.7, the wall's face.
   const Point3F expected = from.plus(from.minus(to).times(0.3f));
   EXPECT_NEAR(drawn.getPosition().x, expected.x, 1e-4f);
   EXPECT_NEAR(drawn.getPosition().y, expected.y, 1e-4f);
   EXPECT_NEAR(drawn.getPosition().z, expected.z, 1e-4f);
   EXPECT_NEAR(drawnMuzzle.getPosition().minus(at).length(), 0, 1e-3f) << "the muzzle is where the wall is";

   // Full damage makes the player dead. The test does not call calcRenderData again, yet the
   // weapon must be back at its unretracted place.
   player->setDamageLevel(player->getPlayerData()->maxDamage);
   player->getWeaponRenderTransform(0, &drawn);
   EXPECT_TRUE(samePoint(drawn.getPosition(), from)) << "a dead player's weapon is not pulled back";
}
