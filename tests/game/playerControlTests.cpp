// The player's control chain, its body regions, its corpse, the mission
// area and regions, and the dismount check.
#include "playerTestSupport.h"

#include "collision/abstractPolyList.h"
#include "console/simManager.h"
#include "game/gameConnection.h"
#include "game/missionArea.h"
#include "sim/container.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
   /// A wall that rays and poly lists meet (the plain test block only gives
   /// convexes).
   class SolidBlock : public TestBlock
   {
   public:
      using TestBlock::TestBlock;

      // The dismount check has to find the wall standing between two points, so casts against this
      // block are answered by castRayVisual.
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         return castRayVisual(start, end, hit);
      }

      bool collectPolys(AbstractPolyList *list, const Box3F &, const SphereF &) override
      {
         // The transform is set before the box is added, because mObjBox is in the object's own
         // space and the list places it in the world. The query's box and sphere are ignored, so
         // the whole box is given to the list whatever was asked for.
         list->setTransform(&getTransform(), getScale());
         list->currentObject = this;
         list->addBox(mObjBox);
         return true;
      }
   };

   void countFound(CollisionObject *, void *user)
   {
      // The user pointer has to be the address of an int, as countIn passes; the cast cannot check
      // it.
      ++*static_cast<int *>(user);
   }

   std::string run(const std::string &text)
   {
      // The result is copied into a std::string, so it can be kept while later scripts run. A
      // script has to use return for its value to arrive here.
      return Con::evaluateText(text.c_str(), false, nullptr);
   }

   class PlayerControlTest : public PlayerTestBase
   {
   protected:
      void SetUp() override
      {
         PlayerTestBase::SetUp();
         // With maxDamage at 100, a damage level of 100 disables the player and 40 leaves it
         // enabled, which the tests on death and repair count on.
         data = playerData("Walker", "maxDamage = 100;");
         ASSERT_NE(data, nullptr);
      }

      TestPlayer *named(const char *name, const Point3F &position = Point3F(0, 0, 0))
      {
         TestPlayer *player = serverPlayer(data, position);
         // The name is what lets the script text in the tests reach this player.
         player->assignName(name);
         return player;
      }

      static SolidBlock *solid(const Box3F &box)
      {
         // The block is not turned, so the box's coordinates are also world coordinates.
         SolidBlock *object = new SolidBlock(box, MatrixF());
         // EXPECT and not ASSERT, because gtest's ASSERT macros return nothing and cannot be used
         // in a function that returns a value.
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      static int countIn(U32 mask)
      {
         int found = 0;
         // The search covers 10 units each way from the origin, so a test that counts has to keep
         // its players there. The mask picks objects by their type bits.
         gServerContainer.findObjectsInBox(Box3F(-10, -10, -10, 10, 10, 10), mask, countFound, &found);
         return found;
      }

      PlayerData *data = nullptr;
   };
}

TEST_F(PlayerControlTest, StateNamesForTheDeadAndTheMounted)
{
   TestPlayer *player = named("Actor");
   ShapeBase *horse = serverObject(dataBlock("Horse", "shapeFile = \"game/shapes/player.dts\";"));
   horse->assignName("Horse");
   EXPECT_EQ(run("return Actor.getState();"), "Move");
   ASSERT_EQ(run("return Horse.mountObject(Actor, 0);"), "1");
   EXPECT_EQ(run("return Actor.getState();"), "Mounted");
   // The player is still mounted when it dies, so both states apply and the result shows which one
   // is named first.
   player->setDamageLevel(100);
   EXPECT_EQ(run("return Actor.getState();"), "Dead") << "dead before mounted";
}

TEST_F(PlayerControlTest, DamageLocationsByHeightAndSideInTheBodysOwnAxes)
{
   // The box is 1 x 1 x 2.3: legs to 0.55 of the height, the torso to 0.85.
   const F32 h = 2.3f;
   // With the height of 2.3 the legs end at 1.265 and the torso at 1.955. The z values 0.1 and 1.0
   // are legs, 1.38 is torso and 2.07 is head. The head has a middle on both axes, while legs and
   // torso know just front or back and left or right.
   struct Case
   {
      F32 yaw;
      Point3F point;   // world, the player standing at (10, 0, 0)
      const char *expected;
   } cases[] = {
      {0, Point3F(9.8f, 0.2f, 0.1f), "legs front_left"},
      {0, Point3F(10.2f, 0.2f, 0.1f), "legs front_right"},
      {0, Point3F(9.8f, -0.2f, 0.1f), "legs back_left"},
      {0, Point3F(10.2f, -0.2f, 1.0f), "legs back_right"},
      {0, Point3F(10.2f, 0.3f, 0.6f * h), "torso front_right"},
      {0, Point3F(10.0f, 0.0f, 0.9f * h), "head middle_middle"},
      {0, Point3F(10.0f, 0.7f, 0.9f * h), "head middle_front"},
      {0, Point3F(9.3f, -0.7f, 0.9f * h), "head left_back"},
      // Turned a quarter: the body faces +x, its left is the world's +y.
      {F32(M_PI / 2), Point3F(9.7f, 0.2f, 0.1f), "legs back_left"},
      {F32(M_PI / 2), Point3F(10.3f, -0.2f, 0.1f), "legs front_right"},
   };
   TestPlayer *player = named("Target");
   for (const Case &c : cases)
   {
      // The hit point is judged in the body's own axes. With a quarter turn, (9.7, 0.2) is (-0.3,
      // 0.2) from the player: 0.3 behind it, as it faces +x, and 0.2 to its left, hence back_left.
      MatrixF at = Player::rotationAboutZ(c.yaw);
      at.setPosition(Point3F(10, 0, 0));
      player->setTransform(at);
      char text[160];
      // %g prints 9.8f as 9.8, so the script gets short numbers, given as one quoted string of
      // three words.
      snprintf(text, sizeof(text), "return Target.getDamageLocation(\"%g %g %g\");", c.point.x, c.point.y, c.point.z);
      EXPECT_EQ(run(text), c.expected) << c.point.x << " " << c.point.y << " " << c.point.z << " yaw " << c.yaw;
   }
}

TEST_F(PlayerControlTest, AnUnknownActionNameIsRefusedAndChangesNothing)
{
   TestPlayer *player = named("Actor");
   // Read beforehand, so the test need not assume which action a new player starts with.
   const U32 before = player->getActionAnimation().action;
   EXPECT_EQ(run("return Actor.setActionThread(\"noSuchAction\", true, false);"), "0");
   EXPECT_EQ(player->getActionAnimation().action, before);
}

TEST_F(PlayerControlTest, TheControlObjectTakesThePlayersClientAndAMissingNameClearsIt)
{
   TestPlayer *player = named("Driver");
   ShapeBaseData *turretData = dataBlock("Turret", "shapeFile = \"game/shapes/player.dts\";");
   ShapeBase *turret = serverObject(turretData);
   turret->assignName("Gun");
   // The player needs a client first, since the turret gets its client through the player.
   connection()->setControlObject(player);
   ASSERT_EQ(player->getControllingClient(), connection());

   EXPECT_EQ(run("return Driver.setControlObject(Gun);"), "1");
   // The script gets the object's id as text, and 0 when there is none.
   EXPECT_EQ(run("return Driver.getControlObject();"), std::to_string(turret->getId()));
   EXPECT_EQ(turret->getControllingObject(), player);
   EXPECT_EQ(turret->getControllingClient(), connection()) << "the driver's client drives the gun";

   // A name that finds nothing returns 0 but still releases the gun. The link is cleared on both
   // ends, and the client the gun had through the driver goes with it.
   EXPECT_EQ(run("return Driver.setControlObject(NoSuchObject);"), "0");
   EXPECT_EQ(player->getControlObject(), nullptr);
   EXPECT_EQ(run("return Driver.getControlObject();"), "0");
   EXPECT_EQ(turret->getControllingObject(), nullptr);
   EXPECT_EQ(turret->getControllingClient(), nullptr);

   // An object a client controls leaves that client for the player.
   GameConnection *other = new GameConnection;
   ASSERT_TRUE(other->registerObject());
   Sim::getRootGroup()->addObject(other);
   // A second client takes the turret directly, so that the player's claim has something to
   // displace.
   other->setControlObject(turret);
   ASSERT_EQ(turret->getControllingClient(), other);
   player->setControlObject(turret);
   // Both sides of the old link change: the other client no longer controls anything, and the
   // turret now answers to the player's client.
   EXPECT_EQ(other->getControlObject(), nullptr);
   EXPECT_EQ(turret->getControllingClient(), connection());
   run("Driver.clearControlObject();");
   EXPECT_EQ(player->getControlObject(), nullptr);

   // A new client of the player reaches its control object too; deleting
   // the control object clears it.
   player->setControlObject(turret);
   // The call concerns the player's client, yet the turret loses its client too, because it
   // follows whatever client the player has.
   connection()->setControlObject(nullptr);
   EXPECT_EQ(turret->getControllingClient(), nullptr);
   // Deleting the turret resets the player's pointer to null, so it is not left pointing at a
   // deleted object.
   turret->deleteObject();
   EXPECT_EQ(player->getControlObject(), nullptr);
}

TEST_F(PlayerControlTest, ADisabledPlayerIsACorpseUntilItIsRepaired)
{
   TestPlayer *player = named("Body");
   // Counting both types after each change shows that a player is found as one or the other and
   // not as both.
   EXPECT_EQ(countIn(Player::CorpseObjectType), 0);
   EXPECT_EQ(countIn(GameBase::PlayerObjectType), 1);
   player->setDamageLevel(100);
   EXPECT_EQ(player->getDamageState(), ShapeBase::Disabled);
   EXPECT_EQ(countIn(Player::CorpseObjectType), 1);
   EXPECT_EQ(countIn(GameBase::PlayerObjectType), 0);
   // Falling back under the limit enables the player again and restores its type, so a corpse is
   // not a final state.
   player->setDamageLevel(40);
   EXPECT_EQ(player->getDamageState(), ShapeBase::Enabled);
   EXPECT_EQ(countIn(GameBase::PlayerObjectType), 1);
   EXPECT_EQ(countIn(Player::CorpseObjectType), 0);

   // Destroyed comes from script and stays, whatever the damage.
   EXPECT_EQ(run("return Body.setDamageState(\"Destroyed\");"), "1");
   EXPECT_EQ(player->getDamageState(), ShapeBase::Destroyed);
   // This level gave Disabled above. From Destroyed it changes nothing, and the body still counts
   // as a corpse.
   player->setDamageLevel(100);
   EXPECT_EQ(player->getDamageState(), ShapeBase::Destroyed);
   EXPECT_EQ(countIn(Player::CorpseObjectType), 1);
}

TEST_F(PlayerControlTest, TheMissionAreasEdgeCountsAsInside)
{
   // The area is given as x, y, width and height, so it covers -20 to 20 on both axes. Both
   // callbacks append to one log, which keeps their order.
   eval("function Walker::onLeaveMissionArea(%db, %obj) { $log = $log @ \"leave;\"; }"
        "function Walker::onEnterMissionArea(%db, %obj) { $log = $log @ \"enter;\"; }"
        "new MissionArea(MissionArea) { area = \"-20 -20 40 40\"; };");
   TestPlayer *player = named("Runner");
   // The log is not cleared between steps, so each text holds all calls so far. At (25, 5) it is
   // still "leave;", as moving about outside calls nothing more.
   struct Step
   {
      Point3F position;
      const char *log;
   } steps[] = {
      {Point3F(20, 0, 0), ""},
      {Point3F(-20, -20, 0), ""},
      {Point3F(20.01f, 0, 0), "leave;"},
      {Point3F(25, 5, 0), "leave;"},
      {Point3F(0, 20, 0), "leave;enter;"},
   };
   for (const Step &s : steps)
   {
      MatrixF at;
      // The last step lands exactly on y = 20, so the edge counts as inside on the way in as well
      // as on the way out.
      at.setPosition(s.position);
      player->setTransform(at);
      player->updateMissionArea();
      EXPECT_EQ(log(), s.log) << s.position.x << " " << s.position.y;
   }
   EXPECT_TRUE(player->isInMissionArea());
}

TEST_F(PlayerControlTest, AStillPlayerInTwoOverlappingRegionsStaysInTheFirstWithNoCalls)
{
   // West covers x from -10 to 2 and East from 0 to 10, so they overlap between 0 and 2. The
   // mission area is far larger, which keeps its edge out of this test.
   eval("function Walker::onLeaveMissionRegion(%db, %obj, %id) { $log = $log @ \"leave \" @ %id @ \";\"; }"
        "function Walker::onEnterMissionRegion(%db, %obj, %id) { $log = $log @ \"enter \" @ %id @ \";\"; }"
        "new MissionArea(MissionArea) { area = \"-100 -100 200 200\"; };"
        "new SimGroup(MissionRegions) {"
        "   new MissionRegion(West) { area = \"-10 -10 12 20\"; };"
        "   new MissionRegion(East) { area = \"0 -10 10 20\"; }; };");
   // Ids are given out at run time, so the expected logs are built from those read here.
   const std::string west = run("return West.getId();"), east = run("return East.getId();");
   TestPlayer *player = named("Runner", Point3F(1, 0, 0));
   // At x = 1 both regions hold the player. The first update enters West, and the other two must
   // add nothing, neither a repeat nor a switch to East.
   for (int tick = 0; tick < 3; tick++)
      player->updateMissionArea();
   // Id 0 stands for no region, so even the first entry is preceded by a leave.
   EXPECT_EQ(log(), "leave 0;enter " + west + ";");
   EXPECT_EQ(run("return Runner.getId();"), std::to_string(player->getId()));

   Con::setVariableString("log", "");
   MatrixF at;
   // At x = 5 the player is past West's end at 2 and in East alone. The second update shows again
   // that staying put is silent.
   at.setPosition(Point3F(5, 0, 0));
   player->setTransform(at);
   player->updateMissionArea();
   player->updateMissionArea();
   EXPECT_EQ(log(), "leave " + west + ";enter " + east + ";");
   // Outside both regions the player goes back to id 0, which is reported as an enter like any
   // other.
   at.setPosition(Point3F(50, 0, 0));
   player->setTransform(at);
   player->updateMissionArea();
   EXPECT_EQ(log(), "leave " + west + ";enter " + east + ";leave " + east + ";enter 0;");
   EXPECT_EQ(player->getMissionRegion(), 0);
}

TEST_F(PlayerControlTest, ADismountPointBehindAWallOrInsideABlockIsRefused)
{
   floor();
   solid(Box3F(2, -5, 0, 2.5f, 5, 3));     // a wall across x = 2
   solid(Box3F(-6, -1, 1, -3, 1, 3));      // a shelf over the line to x = -3
   TestPlayer *rider = named("Rider", Point3F(0, 0, 0.1f));
   // The cases part the line from the box. At x = 4 the box would start at 3.5, clear of the wall,
   // so the line alone refuses it. At -3 the line passes under the shelf, but the box spans -3.5
   // to -2.5 and reaches into it. At -2 the box ends at -2.5, half a unit short of the shelf.
   struct Case
   {
      const char *to;
      const char *expected;
   } cases[] = {
      {"0 3 0.1", "1"},    // open ground
      {"4 0 0.1", "0"},    // through the wall
      {"-3 0 0.1", "0"},   // the box there reaches into the shelf
      {"-2 0 0.1", "1"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(run(std::string("return Rider.checkDismountPoint(\"0 0 0.1\", \"") + c.to + "\");"), c.expected)
         << c.to;
   // Four checks have run by now, two of them refused, so neither outcome may leave the player out
   // of searches.
   EXPECT_EQ(countIn(GameBase::PlayerObjectType), 1) << "the player's own collision is back";
   (void)rider;
}
