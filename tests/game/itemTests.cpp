// Items: the datablock's values reach clients as the server uses them; the
// soft speed limit; rotation kept upright or none at all; rest and the
// 65-tick wake-up; bounces, three contacts in a tick, sticking; collision
// timeouts; the client's warp towards the server's position; the pulse of a
// glowing item from the time the client added it.
#include "shapeBaseTestSupport.h"
#include "sceneryShapes.h"

#include "collision/collision.h"
#include "game/item.h"
#include "math/mathQuaternion.h"
#include "game/tsStatic.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   using sceneryShapes::DetailBox;

   /// A client's item fed by hand.
   class ItemGhost : public Item
   {
   public:
      // The flag is set in the constructor so that it already holds when the first update is
      // unpacked and when the object is registered.
      ItemGhost() { mNetFlags |= IsGhost; }
   };

   /// Ground of terrain type that answers rays only: the plane z = 0.
   class FlatGround : public SceneObject
   {
   public:
      FlatGround()
      {
         // The type and the box are what a container query can select the ground by; castRay
         // itself ignores the box and treats the plane as endless.
         mTypeMask = GameBase::TerrainObjectType;
         mObjBox = Box3F(-100, -100, -1, 100, 100, 0);
      }
      bool onAdd() override
      {
         if (!SceneObject::onAdd())
            return false;
         gServerContainer.addObject(this);
         return true;
      }
      void onRemove() override
      {
         // The reverse of onAdd: out of the container first, while the object is still registered.
         gServerContainer.removeObject(this);
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         // The ray must go from on or above the plane to on or below it. A ray lying in the plane
         // passes the first two checks with both heights 0, and the third keeps it from dividing
         // by zero below.
         if (start.z < 0 || end.z > 0 || start.z == end.z)
            return false;
         // The fraction of the ray above the plane: from z 3 to z -1 it is 3 / 4.
         hit->t = start.z / (start.z - end.z);
         hit->normal.set(0, 0, 1);
         hit->point = start.plus(end.minus(start).times(hit->t));
         hit->object = this;
         return true;
      }
   };

   // Fixture for items on the server side. Tests make datablocks through script, place items with
   // item(), tick them by hand and, where the client matters, pass their updates to an ItemGhost.
   class ItemTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         Item::consoleInit();
         // The scene graph and its root must stand before a test registers an item or a piece of
         // scenery.
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
         sceneryShapes::put("pickup", {{"detail8", {-0.25f, -0.25f, 0, 0.25f, 0.25f, 0.5f}, 8}});
         // Set after the shape file is written, and again in block() for each file added there.
         // The temporary vector lives until the end of the statement, so its pointer is good for
         // this call only.
         ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
      }

      void TearDown() override
      {
         // The base is torn down while the scene graph still stands; the root then leaves the
         // graph before either is deleted.
         ShapeBaseTestBase::TearDown();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
         // These are static and outlive the fixture, so a value set by the warp test would
         // otherwise carry over into the next test.
         Item::sMaxWarpTicks = 3;
         Item::sMinWarpTicks = 0.5f;
      }

      // The fields are script text placed after shapeFile, so values pass through the same parsing
      // and checks as in a game script. Returns null when no datablock of that name exists
      // afterwards.
      static ItemData *itemData(const char *name, const std::string &fields)
      {
         eval(std::string("datablock ItemData(") + name + ") { shapeFile = \"game/shapes/pickup.dts\"; " + fields +
              " };");
         ItemData *data = nullptr;
         Sim::findObject(name, data);
         return data;
      }

      static Item *item(ItemData *data, const Point3F &at, bool rotate = false)
      {
         Item *object = new Item;
         object->setDataBlock(data);
         // Set before registration and before the first setTransform, because a rotating item
         // treats the transform it is given differently.
         if (rotate)
            object->setDataField(StringTable->insert("rotate"), nullptr, "1");
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         MatrixF place;
         place.setPosition(at);
         object->setTransform(place);
         return object;
      }

      /// A box of scenery with a collision detail and its sight detail over
      /// the corners.
      static TSStatic *block(const char *name, const float box[6])
      {
         DetailBox drawn = {"detail8", {box[0], box[1], box[2], box[3], box[4], box[5]}, 8};
         DetailBox solid = {"Collision-1", {box[0], box[1], box[2], box[3], box[4], box[5]}};
         DetailBox seen = {"LOS-10", {box[0], box[1], box[2], box[3], box[4], box[5]}};
         const std::string path = sceneryShapes::put(name, {drawn, solid, seen});
         ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
         TSStatic *object = new TSStatic;
         object->setDataField(StringTable->insert("shapeName"), nullptr, path.c_str());
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      static TSStatic *floor()
      {
         // The top is at z 0, which makes an item's height above the floor simply its z.
         const float box[6] = {-50, -50, -1, 50, 50, 0};
         return block("floor", box);
      }

      /// Ticks until the item rests (at most limit ticks); the ticks taken.
      static S32 settle(Item *object, S32 limit = 400)
      {
         for (S32 tick = 1; tick <= limit; tick++)
         {
            // There is no move to pass, as no client controls the item.
            object->processTick(nullptr);
            if (object->isAtRest())
               return tick;
         }
         // Not a possible tick count, so a test that expects one fails if the item never rests.
         return -1;
      }

      // The full update is unpacked before registration, so the ghost already has its state when
      // it is added. Later updates go through feed() with a narrower mask.
      ItemGhost *ghostOfItem(Item *object)
      {
         ItemGhost *ghost = new ItemGhost;
         feed(object, ghost, 0xFFFFFFFF);
         EXPECT_TRUE(ghost->registerObject());
         Sim::getRootGroup()->addObject(ghost);
         return ghost;
      }
   };
}

TEST_F(ItemTest, TheDataBlockReachesClientsAsTheServerUsesIt)
{
   // Expected values after the datablock's own checks. In the third case gravityMod 3 becomes 1,
   // friction 1.5 becomes 1 and elasticity -1 becomes 0; in the fifth a lightTime of 0 becomes 1.
   // Each case that has a value corrected expects a warning.
   struct Case
   {
      const char *fields;
      F32 friction, elasticity, gravityMod, maxVelocity;
      S32 lightType, lightTime;
      bool warned;
   } cases[] = {
      {"", 0, 0, 1, -1, 0, 1000, false},
      {"friction = 0.5; elasticity = 0.25; gravityMod = -0.5; maxVelocity = 7;", 0.5f, 0.25f, -0.5f, 7, 0, 1000, false},
      {"gravityMod = 3; friction = 1.5; elasticity = -1;", 1, 0, 1, -1, 0, 1000, true},
      {"gravityMod = -2;", 0, 0, -1, -1, 0, 1000, true},
      {"lightType = PulsingLight; lightTime = 0;", 0, 0, 1, -1, 2, 1, true},
      {"lightType = ConstantLight; lightTime = 250;", 0, 0, 1, -1, 1, 250, false},
   };
   S32 n = 0;
   for (const Case &c : cases)
   {
      // Must exist before the datablock is made, since the warning is printed while the script
      // runs. A new one for each case keeps earlier warnings out.
      PrintCapture printed;
      const std::string name = "Sent" + std::to_string(n++);
      ItemData *data = itemData(name.c_str(), c.fields);
      ASSERT_NE(data, nullptr) << c.fields;
      EXPECT_EQ(printed.has("ItemData(" + name + ")"), c.warned) << c.fields;
      EXPECT_EQ(data->gravityMod, c.gravityMod) << c.fields;
      EXPECT_EQ(data->lightTime, c.lightTime) << c.fields;

      U8 buffer[1024] = {};
      BitStream out(buffer, sizeof(buffer));
      data->packData(&out);
      ItemData copy;
      BitStream in(buffer, sizeof(buffer));
      copy.unpackData(&in);
      // Reading must end at the bit where writing ended; otherwise whatever follows in a real
      // packet would be read out of step.
      EXPECT_EQ(in.getBitPosition(), out.getBitPosition()) << c.fields;
      // Friction, elasticity and gravityMod are allowed a small error after the trip through the
      // stream, while maxVelocity and the light's values must come back exactly.
      EXPECT_NEAR(copy.friction, c.friction, 1e-3f) << c.fields;
      EXPECT_NEAR(copy.elasticity, c.elasticity, 1e-3f) << c.fields;
      EXPECT_NEAR(copy.gravityMod, c.gravityMod, 1e-3f) << c.fields;
      EXPECT_EQ(copy.maxVelocity, c.maxVelocity) << c.fields;
      EXPECT_EQ(copy.lightType, c.lightType) << c.fields;
      if (c.lightType)
      {
         EXPECT_EQ(copy.lightTime, c.lightTime) << c.fields;
      }
   }
}

TEST_F(ItemTest, TheSpeedLimitIsSoftAndOnlyAboveAFifthOverIt)
{
   // No gravity and no drag: only the limit changes the velocity.
   struct Case
   {
      // In the last case the excess is 20 * (1 - 10 / 20) = 10 and a tenth of it goes, leaving 19.
      // A speed of 10.4 is under 10 * 1.05 = 10.5 and stays.
      F32 maxVelocity, speed, after;
   } cases[] = {
      {-1, 50, 50},                               // no limit
      {0, 50, 50},                                // 0 is no limit either
      {10, 10.4f, 10.4f},                         // within 1.05 times
      {10, 20, 20 - 20 * (1 - 10.0f / 20) * 0.1f},   // 10% of the excess
   };
   S32 n = 0;
   for (const Case &c : cases)
   {
      const std::string name = "Limited" + std::to_string(n++);
      ItemData *data =
         itemData(name.c_str(), "gravityMod = 0; drag = 0; maxVelocity = " + std::to_string(c.maxVelocity) + ";");
      Item *object = item(data, Point3F(0, 0, 100));
      object->setVelocity(Point3F(c.speed, 0, 0));
      // A single tick, since each further one above the limit would take off another part.
      object->processTick(nullptr);
      EXPECT_NEAR(object->getVelocity().x, c.after, 1e-4f) << c.maxVelocity << " " << c.speed;
   }
}

TEST_F(ItemTest, ARotatingItemStaysUnturnedAndOthersKeepOnlyTheirTurnAboutZ)
{
   ItemData *data = itemData("Turned", "");
   MatrixF tilted;
   // One radian about the diagonal (1, 1, 1) / sqrt(3), which tilts all three axes and also
   // changes the heading.
   AngAxisF(Point3F(0.57735027f, 0.57735027f, 0.57735027f), 1.0f).toMatrix(tilted);
   tilted.setPosition(Point3F(1, 2, 3));

   Item *spinning = item(data, Point3F(0, 0, 0), true);
   spinning->setTransform(tilted);
   // In a rotation matrix a 1 at x of the first column and at z of the third leaves only the
   // identity, so these two entries prove that the turn was dropped. The position is still taken
   // over.
   EXPECT_EQ(spinning->getTransform().getColumn(0).x, 1.0f);
   EXPECT_EQ(spinning->getTransform().getColumn(2).z, 1.0f);
   EXPECT_EQ(spinning->getPosition().z, 3.0f);

   Item *plain = item(data, Point3F(0, 0, 0));
   plain->setTransform(tilted);
   EXPECT_NEAR(plain->getTransform().getColumn(2).z, 1.0f, 1e-6f) << "upright";
   // Column 1 is the forward axis. The same atan2 is taken of both, so only the direction in the
   // ground plane is compared and the lost tilt does not count.
   const Point3F tiltedForward = tilted.getColumn(1);
   const Point3F forward = plain->getTransform().getColumn(1);
   EXPECT_NEAR(std::atan2(-forward.x, forward.y), std::atan2(-tiltedForward.x, tiltedForward.y), 1e-5f)
      << "the heading stays";
   MatrixF turned;
   AngAxisF(Point3F(0, 0, 1), 0.7f).toMatrix(turned);
   plain->setTransform(turned);
   // All 16 entries are compared, so the position must also be taken over along with the turn.
   for (S32 i = 0; i < 16; i++)
      EXPECT_NEAR(plain->getTransform().m[i], turned.m[i], 1e-5f) << "a turn about z is kept as it is";
   // Back to the tilted placement, because the ghost below is compared with the forward axis read
   // from it.
   plain->setTransform(tilted);

   // A rotating item's rotation is never sent.
   ItemGhost *ghost = ghostOfItem(spinning);
   EXPECT_TRUE(ghost->isRotating());
   EXPECT_EQ(ghost->getTransform().getColumn(0).x, 1.0f);
   ItemGhost *other = ghostOfItem(plain);
   EXPECT_NEAR(other->getTransform().getColumn(1).x, forward.x, 1e-5f);
}

TEST_F(ItemTest, ARestingStickyItemNeverWakesAndOthersWakeEverySixtyFiveTicks)
{
   floor();
   struct Case
   {
      const char *fields;
      // The loop runs 3 * 65 = 195 ticks, so waking at 65, 130 and 195 gives 3.
      S32 wakeUps;
   } cases[] = {{"sticky = false;", 3}, {"sticky = true;", 0}};
   S32 n = 0;
   for (const Case &c : cases)
   {
      // Placed on the floor, it rests after its first tick.
      n++;
      // The items are 3 apart and 0.5 wide, so the second does not touch the first, which is still
      // there.
      Item *object = item(itemData(("Resting" + std::to_string(n)).c_str(), c.fields), Point3F(n * 3.0f, 0, 0));
      ASSERT_EQ(settle(object), 1) << c.fields;
      S32 wakeUps = 0;
      for (S32 tick = 1; tick <= 3 * 65; tick++)
      {
         // Cleared before each tick so that the bit seen afterwards was set by this tick. A
         // wake-up shows only there: the item is at rest again by the end of the same tick.
         object->clearDirtyMask();
         object->processTick(nullptr);
         if (object->getDirtyMask() & Item::PositionMask)
         {
            wakeUps++;
            EXPECT_EQ(tick % 65, 0) << c.fields << " woke at tick " << tick;
         }
         EXPECT_TRUE(object->isAtRest()) << "back at rest on the floor";
      }
      EXPECT_EQ(wakeUps, c.wakeUps) << c.fields;
      EXPECT_NEAR(object->getPosition().z, 0, 0.001f);
   }
}

TEST_F(ItemTest, AThrownItemFallsBouncesAndRestsSendingNoBounceThatDoesNotRest)
{
   floor();
   // Friction slows the slide and elasticity takes speed from each bounce, so the item is sure to
   // settle well within 600 ticks.
   Item *object = item(itemData("Bouncy", "elasticity = 0.25; friction = 0.2;"), Point3F(0, 0, 3));
   object->setVelocity(Point3F(2, 0, 0));
   S32 bounces = 0;
   F32 lastZ = 3;
   bool falling = true;
   S32 tick = 0;
   for (; tick < 600 && !object->isAtRest(); tick++)
   {
      object->clearDirtyMask();
      object->processTick(nullptr);
      const F32 z = object->getVelocity().z;
      // A bounce is a vertical speed that turns from zero or downwards to upwards between two
      // ticks.
      if (falling && z > 0)
      {
         bounces++;
         EXPECT_FALSE(object->getDirtyMask() & Item::PositionMask) << "a bounce off static ground is not sent";
      }
      falling = z <= 0;
      lastZ = object->getPosition().z;
   }
   EXPECT_TRUE(object->isAtRest());
   EXPECT_GE(bounces, 2);
   // The loop ends right after the tick that brought rest, and the mask was cleared before it, so
   // this bit belongs to that tick.
   EXPECT_TRUE(object->getDirtyMask() & Item::PositionMask) << "coming to rest is sent";
   EXPECT_GE(lastZ, 0.0f) << "on the floor, never in it";
   EXPECT_LT(lastZ, 0.15f) << "stopped within a tick's fall of it";
   EXPECT_GT(object->getPosition().x, 0.5f) << "it slid on";
   EXPECT_EQ(object->getVelocity().length(), 0.0f);
}

TEST_F(ItemTest, ThreeContactsInOneTickStopTheItem)
{
   // The item (0.5 wide) flies across a slot 0.6 wide between two walls,
   // 0.4 a tick: right, left and right again within one tick.
   const float left[6] = {-10, -5, -5, -0.3f, 5, 5};
   // The item reaches 0.25 to each side and the walls stand at 0.3, so it has 0.05 of room either
   // way from the middle.
   const float right[6] = {0.3f, -5, -5, 10, 5, 5};
   block("leftWall", left);
   block("rightWall", right);
   Item *object = item(itemData("Trapped", "gravityMod = 0; drag = 0; elasticity = 1;"), Point3F(0, 0, 0));
   // With ticks of 0.032 s this is 0.4 a tick. The contacts come after 0.05, 0.15 and 0.25 of
   // travel, all within that distance; elasticity 1 and no drag keep the speed up between them.
   object->setVelocity(Point3F(12.5f, 0, 0));
   object->processTick(nullptr);
   EXPECT_EQ(object->getVelocity().length(), 0.0f);
   // The room of 0.05 with a little slack for rounding.
   EXPECT_LE(std::fabs(object->getPosition().x), 0.051f) << "still between the walls";
}

TEST_F(ItemTest, AStickyItemStopsDeadOnTheGroundAndTellsScript)
{
   FlatGround *ground = new FlatGround;
   ASSERT_TRUE(ground->registerObject());
   Sim::getRootGroup()->addObject(ground);
   ItemData *data = itemData("Glue", "sticky = true;");
   // The callback writes the sticky position to $log, which shows both that it was called and that
   // the position was already stored by then.
   eval("function Glue::onStickyCollision(%db, %obj) { $log = $log @ \"stuck \" @ %obj.getLastStickyPos() @ \";\"; }");
   // At 4 downwards the item falls at least 0.128 in a tick, more than its height of 0.1, so the
   // first tick must reach the ground.
   Item *object = item(data, Point3F(1, 2, 0.1f));
   object->setVelocity(Point3F(3, 0, -4));
   object->processTick(nullptr);
   EXPECT_TRUE(object->isAtRest());
   EXPECT_EQ(object->getVelocity().length(), 0.0f);
   EXPECT_EQ(object->getLastStickyNormal().z, 1.0f);
   // The contact lies less than 0.1 along x from the start at 1, so the logged position begins
   // with 1.
   EXPECT_NE(log().find("stuck 1"), std::string::npos) << log();
}

TEST_F(ItemTest, ACollisionTimeoutLastsFifteenTicks)
{
   ItemData *data = itemData("Timed", "gravityMod = 0;");
   Item *object = item(data, Point3F(0, 0, 10));
   ShapeBase *thrower = serverObject(dataBlock("Thrower", "shapeFile = \"" + putShape("thrower") + "\";"));
   // An id 1000 above the item's stands for an object that does not exist; the call must return 0
   // for it and 1 for the real thrower.
   Con::evaluateFormatted("$r = %u.setCollisionTimeout(%u);", U32(object->getId()), U32(object->getId()) + 1000);
   EXPECT_EQ(Con::getVariableString("r"), std::string("0")) << "no such object";
   Con::evaluateFormatted("$r = %u.setCollisionTimeout(%u);", U32(object->getId()), U32(thrower->getId()));
   EXPECT_EQ(Con::getVariableString("r"), std::string("1"));
   for (S32 tick = 1; tick <= 14; tick++)
      object->processTick(nullptr);
   EXPECT_EQ(object->getCollisionObject(), thrower) << "after 14 ticks";
   // Checking both sides of the last tick fixes the length exactly: still set after 14, gone after
   // this one.
   object->processTick(nullptr);
   EXPECT_EQ(object->getCollisionObject(), nullptr) << "after 15";

   // A deleted collision object leaves the timeout at once.
   object->setCollisionTimeout(thrower);
   thrower->deleteObject();
   EXPECT_EQ(object->getCollisionObject(), nullptr);
   EXPECT_EQ(object->getCollisionTimeoutTicks(), 0u);
}

TEST_F(ItemTest, AClientOffByADistanceWarpsThereWithinTheMaximumTicks)
{
   struct Case
   {
      // Maxima of 0 and below still give one tick, so the client reaches the server's position
      // whatever the setting.
      S32 maxWarpTicks, expected;
   } cases[] = {{3, 3}, {10, 10}, {0, 1}, {-4, 1}};
   ItemData *data = itemData("Warped", "gravityMod = 0; drag = 0;");
   for (const Case &c : cases)
   {
      // Set before the feed below, where the number of warp ticks is decided.
      Item::sMaxWarpTicks = c.maxWarpTicks;
      Item *object = item(data, Point3F(0, 0, 10));
      object->setVelocity(Point3F(1, 0, 0));
      ItemGhost *ghost = ghostOfItem(object);
      // The server's item moved far away with a script.
      MatrixF moved;
      // At speed 1 an item covers 0.032 a tick, so 30 units would take over 900 ticks; in each
      // case the maximum decides.
      moved.setPosition(Point3F(30, 0, 10));
      object->setTransform(moved);
      object->setVelocity(Point3F(1, 0, 0));
      // Only PositionMask is passed, so the no-warp bit that setTransform marked is not part of
      // this update and the client warps.
      feed(object, ghost, Item::PositionMask);
      EXPECT_EQ(ghost->getWarpTicks(), c.expected) << c.maxWarpTicks;
      EXPECT_EQ(ghost->getPosition().x, 0.0f) << "the transform waits for the warp";
      // Exactly the announced number of ticks is run; after the last one the ghost must be there
      // and the count must be at 0.
      for (S32 tick = 0; tick < c.expected; tick++)
         ghost->processTick(nullptr);
      EXPECT_NEAR(ghost->getPosition().x, 30, 1e-3f) << c.maxWarpTicks;
      EXPECT_EQ(ghost->getWarpTicks(), 0);
   }
}

TEST_F(ItemTest, AnUpdateWithoutWarpPlacesTheClientAtOnce)
{
   Item *object = item(itemData("Placed", "gravityMod = 0;"), Point3F(0, 0, 10));
   ItemGhost *ghost = ghostOfItem(object);
   MatrixF moved;
   moved.setPosition(Point3F(5, 0, 10));
   object->setTransform(moved);   // marks the no-warp bit
   // This mask includes the no-warp bit, unlike the warp test's. The initial bit is left out so
   // that the ghost takes it as a later update and not as its first.
   feed(object, ghost, 0xFFFFFFFF & ~U32(GameBase::InitialUpdateMask));
   EXPECT_EQ(ghost->getWarpTicks(), 0);
   EXPECT_EQ(ghost->getPosition().x, 5.0f);
}

TEST_F(ItemTest, ATimeoutNamingNoShapeIsAnInvalidPacket)
{
   Item *object = item(itemData("Refused", ""), Point3F(0, 0, 0));
   ItemGhost ghost;
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection(), Item::PositionMask, &out);
   // Rewrite: the same update with a collision timeout naming ghost 5,
   // which this connection does not have.
   BitStream forged(buffer, sizeof(buffer));
   // The qualified call writes just the ShapeBase part of the update over the start of the same
   // buffer. The two flags and the 12-bit ghost index that follow take the place of the item's own
   // part.
   ShapeBase *plain = object;
   plain->ShapeBase::packUpdate(connection(), Item::PositionMask, &forged);
   forged.writeBit(false);
   forged.writeBit(true);
   forged.writeUInt(5, 12);
   BitStream in(buffer, sizeof(buffer));
   // The error is shared by all connections, so it is reset here to make sure that the one read
   // below comes from this packet.
   connection()->setPacketError("%s", "");
   ghost.unpackUpdate(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
}

TEST_F(ItemTest, AnImpulseNeedsMass)
{
   struct Case
   {
      // An impulse of 6 on mass 2 gives 6 / 2 = 3. A mass of zero or less leaves the velocity at
      // 0, so there is never a division by zero.
      F32 mass, expected;
   } cases[] = {{2, 3}, {0, 0}, {-1, 0}};
   S32 n = 0;
   for (const Case &c : cases)
   {
      Item *object = item(itemData(("Pushed" + std::to_string(n++)).c_str(), "mass = " + std::to_string(c.mass) + ";"),
                          Point3F(0, 0, 0));
      object->applyImpulse(Point3F(0, 0, 0), Point3F(6, 0, 0));
      EXPECT_EQ(object->getVelocity().x, c.expected) << c.mass;
   }
}

TEST_F(ItemTest, APulsingItemGlowsFromTheTimeTheClientAddedIt)
{
   ItemData *data = itemData("Glowing", "lightType = PulsingLight; lightTime = 1000; lightColor = \"1 0 0 1\";");
   Item *object = item(data, Point3F(0, 0, 0));
   struct Case
   {
      // The samples fit 0.575 + 0.425 * sin(pi * elapsed / 1000): the middle at 0, the peak at
      // 500, the lowest point at 1500 and the middle again at 2000.
      U32 elapsed;
      F32 intensity;
   } cases[] = {{0, 0.575f}, {500, 1.0f}, {1500, 0.15f}, {2000, 0.575f}};
   for (const Case &c : cases)
   {
      // A value outside the pulse's range, so a call that returns true without setting it still
      // fails.
      F32 intensity = -1;
      ASSERT_TRUE(object->lightIntensity(c.elapsed, &intensity));
      EXPECT_NEAR(intensity, c.intensity, 1e-4f) << c.elapsed;
   }

   // Moves the clock on before the ghost is added, so that clock time and time since adding
   // differ. Counted from 0, a clock time of 12845 would give about 0.77 in place of the peak.
   Sim::advanceTime(12345);
   ItemGhost *ghost = ghostOfItem(object);
   Sim::advanceTime(500);
   LightManager manager;
   ghost->registerLights(&manager, false);
   ASSERT_EQ(manager.getLights().size(), 1u);
   // The light's red is 1, so the colour registered equals the intensity.
   EXPECT_NEAR(manager.getLights()[0]->colour.red, 1.0f, 1e-4f) << "the peak, half a period after it was added";
   EXPECT_EQ(manager.getLights()[0]->radius, 10.0f);
}
