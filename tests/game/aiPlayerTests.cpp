// The AI player: the move it makes toward its aim point and destination,
// the reach and stuck callbacks, the line of sight to its aim object, its
// script methods, and walking on the floor by its own moves.
#include "collision/collision.h"
#include "game/aiConnection.h"
#include "game/aiPlayer.h"
#include "game/gameProcess.h"
#include "gameTestObjects.h"
#include "playerTestSupport.h"

#include <cmath>
#include <string>

namespace
{
   class TestAIPlayer : public AIPlayer
   {
   public:
      // Sets the head's pitch directly, so a test can show that the pitch in a move is a change
      // from the present one and not an absolute angle.
      void setHeadPitch(F32 pitch) { mHead.x = pitch; }
   };

   /// A static box that rays meet.
   class SightWall : public TestBlock
   {
   public:
      // The transform is the identity, so the object box is also the world box. castRay relies on
      // this when it tests the ray against mObjBox without converting it.
      explicit SightWall(const Box3F &box) : TestBlock(box, MatrixF()) {}
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         F32 fraction = 0;
         Point3F normal;
         if (!mObjBox.intersectSegment(start, end, fraction, normal))
            return false;
         // t is the fraction of the way from start to end. A level ray from y 0 to y 20 meets a
         // face at y 9 at t = 0.45, and the point below is computed from that.
         hit->t = fraction;
         hit->normal = normal;
         hit->point = start.plus(end.minus(start).times(fraction));
         hit->object = this;
         return true;
      }
   };

   class AIPlayerTest : public PlayerTestBase
   {
   protected:
      void SetUp() override
      {
         PlayerTestBase::SetUp();
         // Gives the player something to stand on; the tests that run ticks need it.
         floor();
         data = playerData("BotData");
         ASSERT_TRUE(data);
         // The callbacks only count or append, so tests can check how often and in what order they
         // ran. With $DeleteOnReach set, the player is deleted from inside its own callback, the
         // hardest moment for the code that called it.
         eval("function BotData::onReachDestination(%this, %obj) { $Reached++; if ($DeleteOnReach) %obj.delete(); }"
              "function BotData::onMoveStuck(%this, %obj) { $Stuck++; }"
              "function BotData::onTargetEnterLOS(%this, %obj) { $Sight = $Sight @ \"+\"; }"
              "function BotData::onTargetExitLOS(%this, %obj) { $Sight = $Sight @ \"-\"; }");
         // Script globals outlive a test, so counts from the one before would carry over.
         for (const char *name : {"Reached", "Stuck", "Sight", "DeleteOnReach"})
            Con::setVariableString(name, "");
      }

      /// A registered AI player standing at the origin, facing +y turned by
      /// yaw, named Bot.
      TestAIPlayer *bot(F32 yaw = 0)
      {
         // Data block, name and transform are set before registration, so the player enters the
         // scene complete and at its starting place.
         TestAIPlayer *player = new TestAIPlayer;
         player->setDataBlock(data);
         player->assignName("Bot");
         player->setTransform(Player::rotationAboutZ(yaw));
         EXPECT_TRUE(player->registerObject());
         Sim::getRootGroup()->addObject(player);
         return player;
      }

      // Tests place aim points and destinations relative to the eye, since the moves are worked
      // out from there. An offset of (0, 10, 0) is then exactly level and straight ahead.
      static Point3F eyeOf(AIPlayer *player)
      {
         MatrixF eye;
         player->getEyeTransform(&eye);
         return eye.getPosition();
      }

      // This is more than a query: getAIMove may run callbacks, stop the player and update what it
      // knows of its target's sight, so the number of calls matters. The head and body do not
      // turn, because the move is returned without being applied.
      static Move moveOf(AIPlayer *player)
      {
         Move move;
         EXPECT_TRUE(player->getAIMove(&move));
         return move;
      }

      static S32 count(const char *name) { return Con::getVariableInt(name); }

      PlayerData *data = nullptr;
   };
}

TEST_F(AIPlayerTest, ScriptClampsTheSpeedAndReadsBackItsPoints)
{
   AIPlayer *player = bot();
   EXPECT_NE(player->getTypeMask() & AIPlayer::AIObjectType, 0u);
   struct Case
   {
      const char *speed;
      F32 stored;
   };
   // Speed is a share of full speed, held to 0..1.
   for (const Case &c : {Case{"2", 1}, Case{"-1", 0}, Case{"0.4", 0.4f}})
   {
      eval(std::string("Bot.setMoveSpeed(") + c.speed + ");");
      EXPECT_FLOAT_EQ(player->getMoveSpeed(), c.stored) << c.speed;
   }
   EXPECT_STREQ(Con::evaluateText("return Bot.getAimObject();"), "-1");
   // Only two numbers are given, so z becomes 0.
   eval("Bot.setMoveDestination(\"10 20\");");
   EXPECT_STREQ(Con::evaluateText("return Bot.getMoveDestination();"), "10 20 0");
   EXPECT_EQ(player->getMoveState(), AIPlayer::Moving);
   // stop() leaves the aim alone; a location may be set while the player stands.
   eval("Bot.stop(); Bot.setAimLocation(\"1.5 -2 3\");");
   EXPECT_EQ(player->getMoveState(), AIPlayer::Stopped);
   EXPECT_STREQ(Con::evaluateText("return Bot.getAimLocation();"), "1.5 -2 3");

   // Only game objects are aimed at; the offset goes with the object.
   eval("new ScriptObject(NotAGameObject);");
   // An object that cannot be aimed at leaves no aim object, instead of being taken for a game
   // object.
   eval("Bot.setAimObject(NotAGameObject, \"1 2 3\");");
   EXPECT_STREQ(Con::evaluateText("return Bot.getAimObject();"), "-1");
   RecordingObject *target = makeObject(makeDataBlock());
   eval("Bot.setAimObject(" + std::to_string(target->getId()) + ", \"0 0 2\");");
   EXPECT_EQ(player->getAimObject(), target);
   target->deleteObject();
   EXPECT_STREQ(Con::evaluateText("return Bot.getAimObject();"), "-1") << "a deleted aim object is none";
}

TEST_F(AIPlayerTest, TheWalkGoesTheDestinationsWayAlongTheLongerAxisInProportion)
{
   AIPlayer *player = bot();
   const Point3F eye = eyeOf(player);
   // Aiming straight ahead, far off: no turn, so the walk is in world axes.
   player->setAimLocation(eye.plus(Point3F(0, 100, 0)));
   struct Case
   {
      F32 dx, dy;
      F32 x, y;
   };
   // The longer axis gets the full 1 and the other its share of it: (8, 4) gives 1 and 4 / 8 =
   // 0.5, and (-2, -8) gives -0.25 and -1. These destinations are at least 8 away, so slowing down
   // does not come into it.
   const Case cases[] = {
      {0, 8, 0, 1}, {0, -8, 0, -1}, {8, 0, 1, 0}, {-8, 0, -1, 0}, {8, 4, 1, 0.5f}, {-2, -8, -0.25f, -1},
   };
   for (const Case &c : cases)
   {
      player->setMoveDestination(eye.plus(Point3F(c.dx, c.dy, 0)), true);
      const Move move = moveOf(player);
      EXPECT_NEAR(move.yaw, 0, 1e-6f);
      EXPECT_NEAR(move.x, c.x, 1e-5f) << c.dx << " " << c.dy;
      EXPECT_NEAR(move.y, c.y, 1e-5f) << c.dx << " " << c.dy;
   }
}

TEST_F(AIPlayerTest, NearTheDestinationTheWalkSlowsInProportion)
{
   AIPlayer *player = bot();
   const Point3F eye = eyeOf(player);
   struct Case
   {
      F32 distance, speed;
      bool slowdown;
      F32 walk;
   };
   // Within 5 of the destination the walk is speed * distance / 5: at 2.5 it is 0.5, and at half
   // speed 0.25. From 5 outward it is the plain speed, as it is at any distance when slowdown is
   // off.
   const Case cases[] = {
      {2.5f, 1, true, 0.5f}, {5, 1, true, 1}, {20, 1, true, 1}, {2.5f, 1, false, 1}, {2.5f, 0.5f, true, 0.25f},
   };
   for (const Case &c : cases)
   {
      player->setMoveSpeed(c.speed);
      player->setMoveDestination(eye.plus(Point3F(0, c.distance, 0)), c.slowdown);
      const Move move = moveOf(player);
      EXPECT_NEAR(move.y, c.walk, 1e-5f) << c.distance << " " << c.speed << " " << c.slowdown;
      EXPECT_NEAR(move.x, 0, 1e-5f);
   }
}

TEST_F(AIPlayerTest, ItTurnsTheShortWayAndPitchesTowardTheAimPoint)
{
   TestAIPlayer *player = bot();
   player->setHeadPitch(0.3f);
   const Point3F eye = eyeOf(player);
   const F32 pi = F32(M_PI);
   struct Case
   {
      const char *name;
      Point3F aim;   ///< from the eye
      F32 yaw, pitch;
   };
   // Yaw is taken from +y toward +x, and the turn is brought into the half circle on either side.
   // Pitch is negative upward and is the wanted angle less the head's present one, so 45 degrees
   // up gives -pi / 4 - 0.3. Straight above there is no direction to turn to, so both stay 0.
   const Case cases[] = {
      {"level, 10 ahead: no pitch, not the head's", Point3F(0, 10, 0), 0, 0},
      {"a yaw of 3 pi / 2 turns as -pi / 2", Point3F(-10, 0, 0), -pi / 2, 0},
      {"behind", Point3F(0, -10, 0), pi, 0},
      {"straight above: neither", Point3F(0, 0, 10), 0, 0},
      {"up at 45 degrees", Point3F(10, 0, 10), pi / 2, -pi / 4 - 0.3f},
   };
   for (const Case &c : cases)
   {
      player->setAimLocation(eye.plus(c.aim));
      const Move move = moveOf(player);
      EXPECT_NEAR(move.yaw, c.yaw, 1e-5f) << c.name;
      EXPECT_NEAR(move.pitch, c.pitch, 1e-5f) << c.name;
   }
   // Without an aim point the head levels, walking or not.
   player->clearAim();
   // -0.3 is exactly what takes the head from 0.3 back to level.
   EXPECT_NEAR(moveOf(player).pitch, -0.3f, 1e-6f);
   player->setMoveDestination(eye.plus(Point3F(10, 0, 0)), true);
   const Move walking = moveOf(player);
   EXPECT_NEAR(walking.pitch, -0.3f, 1e-6f);
   EXPECT_NEAR(walking.yaw, pi / 2, 1e-5f) << "it turns toward the destination";
   // The destination lies along +x, but the walk is expressed in the facing after the quarter
   // turn, where it is straight ahead: all of it goes into y.
   EXPECT_NEAR(walking.y, 1, 1e-5f) << "and walks forward after the turn";
}

TEST_F(AIPlayerTest, ReachingTheDestinationTellsScriptOnceAndStops)
{
   AIPlayer *player = bot();
   // About 0.28 from the eye, which is near enough to count as arrived.
   player->setMoveDestination(eyeOf(player).plus(Point3F(0.2f, 0.2f, 0)), true);
   Move move = moveOf(player);
   EXPECT_EQ(count("Reached"), 1);
   // The call that found the destination reached also stopped the player and left its walk at
   // zero. Being stopped is what keeps the second call from telling script again.
   EXPECT_EQ(player->getMoveState(), AIPlayer::Stopped);
   EXPECT_EQ(move.x, 0.0f);
   EXPECT_EQ(move.y, 0.0f);
   move = moveOf(player);
   EXPECT_EQ(count("Reached"), 1);
}

TEST_F(AIPlayerTest, APlayerThatStaysStillIsStuckButNotOnItsFirstMoveFromRest)
{
   AIPlayer *player = bot();
   // Standing until it has settled on the floor; at speed 0 the walk then
   // goes nowhere.
   for (int i = 0; i < 30; i++)
      player->processTick(nullptr);
   // Speed 0 makes a player that is in the moving state but cannot change its position, which is
   // just what the stuck test looks for.
   player->setMoveSpeed(0);
   player->setMoveDestination(Point3F(0, 30, 0), true);   // ahead: no turn
   player->processTick(nullptr);
   // A player starting from rest has not moved since its last tick either. Without the exception
   // for the first move, every walk would end as stuck on its first tick.
   EXPECT_EQ(count("Stuck"), 0) << "the first move from rest";
   player->processTick(nullptr);
   EXPECT_EQ(count("Stuck"), 1);
   EXPECT_EQ(player->getMoveState(), AIPlayer::Stopped);

   // A walking player is not stuck.
   player->setMoveSpeed(1);
   // Off to the side and 30 away, so the player has to turn as well, and 30 ticks are too few to
   // get there: it must still be moving at the end.
   player->setMoveDestination(Point3F(30, 0, 0), true);
   for (int i = 0; i < 30; i++)
      player->processTick(nullptr);
   EXPECT_EQ(count("Stuck"), 1);
   EXPECT_EQ(player->getMoveState(), AIPlayer::Moving);
}

TEST_F(AIPlayerTest, ItWalksToItsDestinationOnTheFloorAndMayBeDeletedThere)
{
   // Starts turned by 1 radian, away from the destination, so the walk has to correct its facing
   // on the way.
   AIPlayer *player = bot(1.0f);
   Con::setVariableString("DeleteOnReach", "1");
   // The reference becomes null when the player is deleted. The loop can then test it and stop,
   // where the plain pointer would be left dangling.
   SimObjectRef<AIPlayer> alive = player;
   player->setMoveDestination(Point3F(-4, 6, 0), true);
   // 600 ticks of 32 ms are 19.2 seconds, a bound that ends the loop if the player never arrives.
   for (int i = 0; i < 600 && alive; i++)
      serverProcessList.advanceServerTime(32);
   EXPECT_EQ(count("Reached"), 1);
   EXPECT_EQ(count("Stuck"), 0);
   EXPECT_FALSE(alive) << "deleted by its callback, after its tick";
}

TEST_F(AIPlayerTest, TheTargetComingIntoAndOutOfSightIsToldOnce)
{
   AIPlayer *player = bot();
   RecordingObject *target = makeObject(makeDataBlock());
   target->setObjBox(Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
   MatrixF place;
   place.setPosition(Point3F(0, 20, 1));
   target->setTransform(place);
   player->setAimObject(target, Point3F(0, 0, 0));
   // The first call finds the target in sight and tells script; the second finds no change and
   // adds nothing.
   moveOf(player);
   moveOf(player);
   EXPECT_STREQ(Con::getVariableString("Sight"), "+");
   // Stands across the line of sight at y 9 to 10, between the player at y 0 and the target at y
   // 20, and is wide and high enough that the ray cannot pass it.
   SightWall *wall = new SightWall(Box3F(-10, 9, -1, 10, 10, 10));
   ASSERT_TRUE(wall->registerObject());
   Sim::getRootGroup()->addObject(wall);
   moveOf(player);
   moveOf(player);
   EXPECT_STREQ(Con::getVariableString("Sight"), "+-");
   wall->deleteObject();
   moveOf(player);
   EXPECT_STREQ(Con::getVariableString("Sight"), "+-+");
   // Aiming again re-arms the test.
   player->setAimObject(target, Point3F(0, 0, 0));
   moveOf(player);
   EXPECT_STREQ(Con::getVariableString("Sight"), "+-++");
}

TEST_F(AIPlayerTest, AConnectionsMovesDriveItInsteadOfItsOwn)
{
   AIPlayer *player = bot();
   // The player has a destination of its own, so it would walk toward +y if its own moves were
   // used.
   player->setMoveDestination(Point3F(0, 30, 0), true);
   Con::evaluateText("function AIConnection::onConnect(%this) { $Driver = %this; }");
   Con::evaluateText("aiConnect(\"driver\");");
   AIConnection *driver = dynamic_cast<AIConnection *>(Sim::findObject(Con::getVariableString("Driver")));
   ASSERT_TRUE(driver);
   driver->setControlObject(player);
   const Point3F start = player->getPosition();
   for (int i = 0; i < 30; i++)
      serverProcessList.advanceServerTime(32);
   EXPECT_NEAR(player->getPosition().y, start.y, 1e-3f) << "the connection's move stands still";
   // The destination is kept while the connection drives: it is neither reached nor given up as
   // stuck.
   EXPECT_EQ(player->getMoveState(), AIPlayer::Moving);
   driver->setMoveField("y", 1);
   for (int i = 0; i < 30; i++)
      serverProcessList.advanceServerTime(32);
   // Only a clear advance is asked for, since the player's acceleration decides the exact
   // distance.
   EXPECT_GT(player->getPosition().y, start.y + 1);
}
