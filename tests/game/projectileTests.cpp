// Projectiles: their source, their flight (arming, passing through,
// bouncing, the lifetime), the server's impact callbacks and the ghost
// update a client reads (speed cap, source look-up, explosion, bounce).
#include "game/projectile.h"

#include "collision/collision.h"
#include "core/bitStream.h"
#include "game/fx/explosion.h"
#include "game/fx/particlePool.h"
#include "ghostSlots.h"
#include "sim/decalData.h"
#include "sim/decalManager.h"
#include "testing/clientScene.h"
#include "shapeBaseTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

namespace
{
   /// A box that stops container rays (a wall or floor of the given kind).
   class Block : public SceneObject
   {
   public:
      // No transform is set, so the box given in object space is also where the block stands in
      // the world.
      Block(U32 type, const Box3F &box)
      {
         mTypeMask = type;
         mObjBox = box;
      }
      // The scene is entered only after the base class has accepted the object. The "|| true"
      // drops enterScene's result, so the return value depends on the base class alone.
      bool onAdd() override { return SceneObject::onAdd() && (enterScene() || true); }
      // Undoes onAdd in reverse: out of the scene first, then the base class's removal.
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         return castRayVisual(start, end, hit);
      }
   };

   /// A client copy of a projectile.
   class ProjectileGhost : public Projectile
   {
   public:
      // Set in the constructor, so the object already counts as a ghost when it is registered or
      // when an update is read into it.
      ProjectileGhost() { mNetFlags |= IsGhost; }
   };

   // Shots are fired on the server side with fire(), stepped by calling processTick by hand, and
   // passed to a ghost with send(). What the script callbacks were told is read back from the $hit
   // and $exploded variables.
   class ProjectileTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         // The callbacks store their arguments as text for the tests to compare. Both variables
         // are emptied, so an empty string later means that the callback wasn't called.
         ShapeBaseTestBase::SetUp();
         eval("function ProjectileData::onCollision(%db, %p, %hit, %fade, %pos, %normal)"
              " { $hit = %hit SPC %fade SPC %pos SPC %normal; }"
              "function ProjectileData::onExplode(%db, %p, %pos, %fade) { $exploded = %pos SPC %fade; }"
              "$hit = \"\"; $exploded = \"\";");
      }

      static ProjectileData *data(const char *name, const std::string &fields)
      {
         eval(std::string("datablock ProjectileData(") + name + ") { " + fields + " };");
         ProjectileData *made = nullptr;
         Sim::findObject(name, made);
         return made;
      }

      /// A server projectile at position with velocity, added.
      static Projectile *fire(ProjectileData *block, const Point3F &position, const Point3F &velocity,
                              S32 source = -1)
      {
         // The datablock and the three fields must be set before registerObject, because the
         // source is looked up when the projectile is added. The default source of -1 means none
         // and brings no complaint.
         Projectile *shot = new Projectile;
         shot->setDataBlock(block);
         shot->setDataField(StringTable->insert("initialPosition"), nullptr, text(position).c_str());
         shot->setDataField(StringTable->insert("initialVelocity"), nullptr, text(velocity).c_str());
         shot->setDataField(StringTable->insert("sourceObject"), nullptr, std::to_string(source).c_str());
         EXPECT_TRUE(shot->registerObject());
         Sim::getRootGroup()->addObject(shot);
         return shot;
      }

      // %g keeps six significant digits, enough for the short coordinates and speeds used here to
      // come through the script fields unchanged.
      static std::string text(const Point3F &p)
      {
         char buffer[96];
         snprintf(buffer, sizeof(buffer), "%g %g %g", p.x, p.y, p.z);
         return buffer;
      }

      static Block *wall(U32 type, const Box3F &box)
      {
         Block *block = new Block(type, box);
         EXPECT_TRUE(block->registerObject());
         Sim::getRootGroup()->addObject(block);
         return block;
      }

      /// The projectile's update under mask read into a fresh ghost on
      /// the connection given (a plain one when null).
      static void send(Projectile *shot, U32 mask, Projectile &ghost, NetConnection *connection, U32 *left = nullptr)
      {
         U8 buffer[512] = {};
         BitStream out(buffer, sizeof(buffer));
         // packUpdate returns the mask bits that still have to be sent; left hands them to tests
         // that expect a resend.
         const U32 kept = shot->packUpdate(connection, mask, &out);
         if (left)
            *left = kept;
         BitStream in(buffer, sizeof(buffer));
         // Cleared before reading, so the check at the end sees only an error raised by this
         // update.
         NetConnection::clearPacketError();
         ghost.unpackUpdate(connection, &in);
         EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
         EXPECT_STREQ(NetConnection::getPacketError(), "");
      }
   };
}

TEST_F(ProjectileTest, SourceIsLookedUpOnAdd)
{
   // 20000 ms are 625 ticks, so the shots here don't expire during the eight ticks that are run.
   ProjectileData *block = data("Shot", "lifetime = 20000;");
   ASSERT_TRUE(block);
   ShapeBase *shooter = serverObject(dataBlock("Shooter", "shapeFile = \"" + putShape("shooter") + "\";"));
   {
      PrintCapture console;
      Projectile *none = fire(block, Point3F(0, 0, 0), Point3F(0, 10, 0));
      EXPECT_EQ(none->getSourceObject(), nullptr);
      EXPECT_FALSE(console.has("mSourceObjectId"));
   }
   {
      PrintCapture console;
      // The datablock's id belongs to a live object, but one that can't be a source, so the
      // look-up is reported and the source stays null.
      Projectile *bad = fire(block, Point3F(0, 0, 0), Point3F(0, 10, 0), S32(block->getId()));
      EXPECT_EQ(bad->getSourceObject(), nullptr);
      EXPECT_TRUE(console.has("Projectile::onAdd: mSourceObjectId is invalid"));
   }
   Projectile *owned = fire(block, Point3F(0, 0, 0), Point3F(0, 10, 0), S32(shooter->getId()));
   EXPECT_EQ(owned->getSourceObject(), shooter);
   // The projectile is ordered behind its shooter, so the shooter is processed first in a tick.
   EXPECT_EQ(owned->getProcessAfter(), shooter);
   // From the eighth tick on the shooter can be hit.
   for (int i = 0; i < 7; i++)
      owned->processTick(nullptr);
   EXPECT_EQ(owned->getSourceObject(), shooter);
   owned->processTick(nullptr);
   EXPECT_EQ(owned->getSourceObject(), nullptr);
   // Once the shooter is released the id becomes 0, not the -1 of a shot fired without a source.
   EXPECT_EQ(owned->getSourceObjectId(), 0);
}

TEST_F(ProjectileTest, StraightFlightAndLifetime)
{
   ProjectileData *block = data("Short", "lifetime = 160;");   // 5 ticks
   ASSERT_TRUE(block);
   Projectile *shot = fire(block, Point3F(1, 2, 3), Point3F(0, 100, 0));
   // Kept because the last tick deletes the shot; from then on only a look-up by id is possible,
   // not the pointer.
   const SimObjectId id = shot->getId();
   shot->processTick(nullptr);
   // One tick is 0.032 s, so a speed of 100 covers 3.2.
   EXPECT_NEAR(shot->getPosition().y, 2 + 3.2f, 1e-4f);
   EXPECT_NEAR(shot->getCurrentPosition().y, 2 + 3.2f, 1e-4f);
   for (int i = 0; i < 3; i++)
      shot->processTick(nullptr);
   ASSERT_TRUE(Sim::findObject(id));
   // The fifth tick reaches the lifetime of 160 / 32 = 5 and removes the shot; after four it was
   // still there.
   shot->processTick(nullptr);
   EXPECT_FALSE(Sim::findObject(id));
}

TEST_F(ProjectileTest, ArmedShotExplodesAtTheFirstHit)
{
   ProjectileData *block = data("Armed", "armingDelay = 0;");
   Block *target = wall(GameBase::TerrainObjectType, Box3F(-5, 4, -5, 5, 6, 5));
   ASSERT_TRUE(block && target);
   // At 200 the first tick covers 200 x 0.032 = 6.4, so the path crosses the wall's near face at y
   // = 4.
   Projectile *shot = fire(block, Point3F(0, 0, 0), Point3F(0, 200, 0));
   // Registering may leave mask bits set; clearing them makes the bits checked below the work of
   // this tick.
   shot->clearDirtyMask();
   shot->processTick(nullptr);
   EXPECT_TRUE(shot->isHidden());
   EXPECT_EQ(shot->getVelocity().length(), 0.0f);
   // The hit object, a fade of 1, the point on the near face and the normal, which faces back
   // towards the shooter.
   EXPECT_EQ(Con::getVariableString("hit"), std::to_string(target->getId()) + " 1 0 4 0 0 -1 0");
   // The server sends the explosion a hundredth off the surface.
   EXPECT_EQ(Con::getVariableString("exploded"), std::string("0 4 0 1"));
   EXPECT_TRUE(shot->getDirtyMask() & Projectile::ExplosionMask);
   EXPECT_FALSE(shot->getDirtyMask() & Projectile::BounceMask);   // terrain moves nobody
   // A second explode does nothing.
   Con::setVariableString("exploded", "");
   // The shot has already exploded, so the call must return before the script callback; the
   // variable emptied above stays empty.
   shot->explode(Point3F(0, 0, 0), Point3F(0, 0, 1), 0);
   EXPECT_STREQ(Con::getVariableString("exploded"), "");

   // The explosion arrives on a client.
   ProjectileGhost ghost;
   // Only the explosion bit is sent, and that is enough to hide a ghost that was never registered.
   send(shot, Projectile::ExplosionMask, ghost, nullptr);
   EXPECT_TRUE(ghost.isHidden());
}

TEST_F(ProjectileTest, UnarmedStraightShotPassesThrough)
{
   ProjectileData *block = data("Late", "armingDelay = 320;");   // 10 ticks
   wall(GameBase::TerrainObjectType, Box3F(-5, 4, -5, 5, 6, 5));
   ASSERT_TRUE(block);
   Projectile *shot = fire(block, Point3F(0, 0, 0), Point3F(0, 200, 0));
   shot->processTick(nullptr);
   EXPECT_FALSE(shot->isHidden());
   // 6.4 lies beyond the wall's far face at 6: the shot went right through in one tick, and the
   // empty $hit shows that onCollision wasn't called.
   EXPECT_NEAR(shot->getPosition().y, 6.4f, 1e-4f);
   EXPECT_STREQ(Con::getVariableString("hit"), "");
}

TEST_F(ProjectileTest, BallisticBounceOffAPlayerIsResent)
{
   // 3200 ms are 100 ticks, so the shot is still unarmed and bounces instead of exploding. Without
   // gravity or friction only the elasticity counts, turning 200 into -100.
   ProjectileData *block =
      data("Grenade", "armingDelay = 3200; isBallistic = true; gravityMod = 0; bounceElasticity = 0.5;"
                      " bounceFriction = 0;");
   wall(GameBase::PlayerObjectType, Box3F(-5, 4, -5, 5, 6, 5));
   ASSERT_TRUE(block);
   Projectile *shot = fire(block, Point3F(0, 0, 0), Point3F(0, 200, 0));
   shot->clearDirtyMask();
   shot->processTick(nullptr);
   // A bounce off a player is marked for sending, as a client can't be relied on to have the
   // player in the same place.
   EXPECT_TRUE(shot->getDirtyMask() & Projectile::BounceMask);
   EXPECT_NEAR(shot->getVelocity().y, -100.0f, 1e-3f);
   // Off the face at 4, f = 4 / 6.4: back by 100 x (1 - f) x 0.032.
   EXPECT_NEAR(shot->getPosition().y, 4 - 0.05f - 100 * (1 - 4 / 6.4f) * 0.032f, 1e-3f);

   ProjectileGhost ghost;
   // The bounce update carries both position and velocity, so the ghost matches the server without
   // an initial update.
   send(shot, Projectile::BounceMask, ghost, nullptr);
   EXPECT_NEAR(ghost.getVelocity().y, -100.0f, 1e-3f);
   EXPECT_NEAR(ghost.getCurrentPosition().y, shot->getCurrentPosition().y, 1e-4f);
}

TEST_F(ProjectileTest, InitialUpdateCapsTheSpeed)
{
   ProjectileData *block = data("Fast", "lifetime = 20000;");
   ASSERT_TRUE(block);
   struct Case
   {
      F32 speed;
      F32 arrives;
   } cases[] = {{300, Projectile::MaxSentSpeed}, {40, 40}, {0.01f, 0}};
   for (const Case &c : cases)
   {
      Projectile *shot = fire(block, Point3F(10, 20, 30), Point3F(0, 0, c.speed));
      // Three ticks are run first, so the tick count and a position away from the start have to be
      // sent too. At speed 300 the shot has climbed 28.8, which the capped velocity must not
      // distort.
      for (int i = 0; i < 3; i++)
         shot->processTick(nullptr);
      ProjectileGhost ghost;
      send(shot, GameBase::InitialUpdateMask, ghost, nullptr);
      EXPECT_NEAR(ghost.getVelocity().length(), c.arrives, 0.02f) << c.speed;
      EXPECT_EQ(ghost.getTickCount(), 3u);
      EXPECT_NEAR(ghost.getCurrentPosition().x, shot->getCurrentPosition().x, 0.01f);
      EXPECT_NEAR(ghost.getCurrentPosition().z, shot->getCurrentPosition().z, 0.01f);
      EXPECT_EQ(ghost.getSourceObjectId(), -1);
   }
}

TEST_F(ProjectileTest, UnghostedSourceResendsTheInitialUpdate)
{
   ProjectileData *block = data("Owned", "lifetime = 20000;");
   ShapeBase *shooter = serverObject(dataBlock("Shooter", "shapeFile = \"" + putShape("shooter") + "\";"));
   ASSERT_TRUE(block && shooter);
   Projectile *shot = fire(block, Point3F(0, 0, 0), Point3F(0, 10, 0), S32(shooter->getId()));
   U32 left = 0;
   ProjectileGhost ghost;
   // The shooter has no ghost on this connection, so its index can't be sent. The initial bit
   // stays in the returned mask, to be tried again later, and the ghost has no source for now.
   send(shot, GameBase::InitialUpdateMask, ghost, connection(), &left);
   EXPECT_TRUE(left & GameBase::InitialUpdateMask);
   EXPECT_EQ(ghost.getSourceObject(), nullptr);

   Projectile *sourceless = fire(block, Point3F(0, 0, 0), Point3F(0, 10, 0));
   // With no source there is nothing to wait for, so the initial bit is done after one update.
   send(sourceless, GameBase::InitialUpdateMask, ghost, connection(), &left);
   EXPECT_FALSE(left & GameBase::InitialUpdateMask);
}

TEST_F(ProjectileTest, ClientFindsItsSourceAmongShapeGhosts)
{
   ProjectileData *block = data("Aimed", "lifetime = 20000;");
   ShapeBase *shooter = serverObject(dataBlock("Shooter", "shapeFile = \"" + putShape("shooter") + "\";"));
   ASSERT_TRUE(block && shooter);
   GhostSlots *client = new GhostSlots;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   TestGhost *shapeGhost = ghostOf(shooter);
   // Index 5 holds the shooter's ghost, 6 an object of another class and 7 nothing, which gives
   // one good look-up and two different ways to miss.
   client->place(5, shapeGhost);
   client->place(6, wall(GameBase::TerrainObjectType, Box3F(50, 50, 50, 51, 51, 51)));   // not a shape

   for (const U32 index : {5u, 6u, 7u})
   {
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      Projectile *shot = fire(block, Point3F(0, 0, 0), Point3F(0, 10, 0));
      // Packed without a source, so the source flag is a single false bit with no index after it,
      // and the end of the update can be rewritten.
      shot->packUpdate(nullptr, GameBase::InitialUpdateMask, &out);
      // Rewrite the source flag (the update's last bits before the two
      // clear block flags) with the index and slot 2.
      out.setBitPosition(out.getBitPosition() - 3);
      out.writeBit(true);
      // The index takes 13 bits and the slot 2. These widths have to match what unpackUpdate
      // reads, or the two flags after them would be misread.
      out.writeUInt(index, 13);
      out.writeUInt(2, 2);
      out.writeBit(false);
      out.writeBit(false);
      BitStream in(buffer, sizeof(buffer));
      ProjectileGhost ghost;
      ghost.unpackUpdate(client, &in);
      // The index and slot are kept even when the look-up fails; only the object pointer depends
      // on finding a shape.
      EXPECT_EQ(ghost.getSourceObjectId(), S32(index));
      EXPECT_EQ(ghost.getSourceSlot(), 2);
      EXPECT_EQ(ghost.getSourceObject(), index == 5 ? shapeGhost : nullptr) << index;
   }
}

TEST_F(ProjectileTest, CalculateImpactIsNeverUsed)
{
   Projectile shot;
   PrintCapture console;
   // Point and time start away from zero, so the checks below prove that the call resets both
   // besides returning false.
   Point3F point(1, 2, 3);
   F32 time = 5;
   EXPECT_FALSE(shot.calculateImpact(0, point, time));
   EXPECT_EQ(time, 0.0f);
   EXPECT_EQ(point.length(), 0.0f);
   EXPECT_TRUE(console.has("Projectile::calculateImpact: Should never be called"));
}

namespace
{
   /// A client with its scene, particles and decal manager.
   class ProjectileClientTest : public ProjectileTest
   {
   protected:
      // The scene, particle pool, server connection and decal manager are set up before a test
      // creates a client projectile, as its explosion draws on client-side state.
      void SetUp() override
      {
         ProjectileTest::SetUp();
         openClientScene();
         ParticlePool::init();
         NetConnection::setServerConnection(connection());
         gDecalManager = new DecalManager;
      }
      void TearDown() override
      {
         // The connection is cleared first. The base class's teardown then runs while the decal
         // manager, scene and particle pool still exist, and these go only afterwards.
         NetConnection::setServerConnection(nullptr);
         ProjectileTest::TearDown();
         delete gDecalManager;
         gDecalManager = nullptr;
         closeClientScene();
         ParticlePool::destroy();
      }
   };
}

TEST_F(ProjectileClientTest, ExplosionLeavesADecalOnlyOnTerrainAndInteriors)
{
   eval("datablock ExplosionData(ShotBoom) { lifetimeMS = 1000; };");
   ExplosionData *boom = nullptr;
   ASSERT_TRUE(Sim::findObject("ShotBoom", boom));
   DecalData *mark = new DecalData;
   mark->assignId();
   ASSERT_TRUE(mark->registerObject());

   // The client's copy of the datablock, its decal in the last place.
   ProjectileData *block = new ProjectileData;
   // The pointers are set directly instead of through ids. preload then packs the decal from slot
   // 5 to the front, where the explosion can pick it.
   block->explosion = boom;
   block->decals[5] = mark;
   block->assignId();
   ASSERT_TRUE(block->registerObject());
   char error[256] = "";
   ASSERT_TRUE(block->preload(false, error, sizeof(error))) << error;

   struct Case
   {
      U32 type;
      U32 decals;
   } cases[] = {{GameBase::TerrainObjectType, 1}, {Projectile::InteriorObjectType, 1}, {GameBase::PlayerObjectType, 0}};
   for (const Case &c : cases)
   {
      // Removes the mark left by the previous case, so the count below belongs to this explosion
      // alone.
      gDecalManager->removeDataDecals(mark);
      ProjectileGhost *ghost = new ProjectileGhost;
      ghost->setDataBlock(block);
      ASSERT_TRUE(ghost->registerObject());
      // The last argument is the type of the object hit, and it alone changes from case to case.
      // The ghost hides each time, but a player gets no decal.
      ghost->explode(Point3F(1, 2, 0), Point3F(0, 0, 1), c.type);
      EXPECT_TRUE(ghost->isHidden());
      EXPECT_EQ(gDecalManager->getDecalCount(), c.decals) << c.type;
      if (c.decals)
      {
         const DecalRecord *decal = gDecalManager->getDecal(0);
         // Corners 0 and 2 lie opposite each other, so their midpoint is the decal's centre, which
         // must be the point of the explosion, 1 2.
         const Point3F centre = decal->corners[0].plus(decal->corners[2]).times(0.5f);
         EXPECT_NEAR(centre.x, 1.0f, 1e-4f);
         EXPECT_NEAR(centre.y, 2.0f, 1e-4f);
      }
      ghost->deleteObject();
   }
}
