// The storm without a window: the server's strike timer, the choice of a
// target and its "applyDamage", a client's strike and thunder, the ghost
// update, the strike event's bits and the datablock on the wire.
#include "game/fx/lightning.h"
#include "game/fx/lightningData.h"
#include "game/fx/lightningStrikeEvent.h"

#include "audio/audioDataBlock.h"
#include "collision/collision.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/player.h"
#include "gameTestObjects.h"
#include "ghostSlots.h"
#include "sim/container.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"
#include "testing/serverSceneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
   /// A box-shaped game object in its side's scene that rays hit.
   class BoxTarget : public GameBase
   {
   public:
      // The ghost flag is set in the constructor, so it is already there when registerObject runs
      // onAdd and the object enters a scene. The box reaches one unit to each side of the
      // position: a target at height 8 has its top at 9.
      BoxTarget(U32 types, const Point3F &at, bool ghost = false)
      {
         mTypeMask |= types;
         if (ghost)
            mNetFlags |= IsGhost;
         mObjBox = Box3F(-1, -1, -1, 1, 1, 1);
         MatrixF transform;
         transform.setPosition(at);
         setTransform(transform);
      }
      // The scene is entered only after the base class has accepted the object. onRemove undoes
      // the two steps in reverse order.
      bool onAdd() override { return GameBase::onAdd() && enterScene(); }
      void onRemove() override
      {
         leaveScene();
         GameBase::onRemove();
      }
      // Start and end are tested against mObjBox as they come, so they have to be in the object's
      // own space, where the box lies around the origin wherever the target stands.
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         F32 t = 0;
         Point3F normal;
         if (!mObjBox.intersectSegment(start, end, t, normal))
            return false;
         hit->t = t;
         hit->normal = normal;
         hit->object = this;
         return true;
      }
      // Writes the ghost index directly, so a test can choose the number that an event sends
      // without any ghosting taking place.
      void setIndex(S32 index) { mNetIndex = index; }
   };

   /// A client object for a ghost, and a server one that exposes its index.
   class TestLightning : public Lightning
   {
   public:
      explicit TestLightning(bool ghost) { if (ghost) mNetFlags |= IsGhost; }
      void setIndex(S32 index) { mNetIndex = index; }
   };

   class LightningTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         ServerSceneTest::SetUp();
         openClientScene();
         NetConnection::initVariables();
         GameConnection::consoleInit();
         // Each datablock comes after the one it names: description, profile, then storm. The
         // thunder sits in slot 2 with slots 0 and 1 empty, which lets the datablock test see it
         // move to the front. The script's applyDamage counts calls in $hits and leaves "lightning
         // target/position/normal" in $hit, the text the tests compare.
         Con::evaluateText("datablock AudioDescription(TestThunderDescription) { volume = 1; };"
                           "datablock AudioProfile(TestThunder) { description = TestThunderDescription; "
                           "filename = \"thunder.wav\"; };"
                           "datablock LightningData(TestStorm) { thunderSounds[2] = TestThunder; "
                           "strikeTextures[0] = \"bolt\"; };"
                           "function TestStorm::applyDamage(%this, %lightning, %target, %position, %normal)"
                           "{ $hits++; $hit = %lightning SPC %target @ \"/\" @ %position @ \"/\" @ %normal; }");
         Sim::findObject("TestStorm", data);
         ASSERT_TRUE(data);
         // The script only ever adds to $hits, so each test starts its count from zero here.
         Con::setVariableInt("$hits", 0);
      }

      // Calls SimTest's TearDown directly and takes the server scene apart by hand, with
      // closeClientScene in between. The server connection is cleared first, so that the static
      // does not point at a connection a test has made. The root leaves the graph before it is
      // deleted, then the graph goes, and both globals become null instead of dangling.
      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         SimTest::TearDown();
         closeClientScene();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
         ResourceManager::destroyGlobal();
         directory.reset();
      }

      /// A registered storm of scale (x, y, z) around position.
      TestLightning *storm(const Point3F &position, const Point3F &scale, bool ghost = false)
      {
         TestLightning *made = new TestLightning(ghost);
         made->setDataBlock(data);
         MatrixF transform;
         transform.setPosition(position);
         made->setTransform(transform);
         // The scale is the full size of the storm's box, centred on its position. With 512, the
         // strike fractions 0 and 1 land at -256 and +256 from the centre; with a height of 300
         // around z = 100 the top is at 250.
         made->setScale(scale);
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      BoxTarget *target(U32 types, const Point3F &at, bool ghost = false)
      {
         BoxTarget *made = new BoxTarget(types, at, ghost);
         // The first target creates the plain datablock and later targets of the same test share
         // it.
         made->setDataBlock(plain ? plain : (plain = makeDataBlock()));
         EXPECT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      LightningData *data = nullptr;
      GameBaseData *plain = nullptr;
   };

   /// A static slab over the server's ground that rays stop at.
   class Roof : public SceneObject
   {
   public:
      explicit Roof(const Box3F &box)
      {
         // Assigned, not added to the mask as in BoxTarget: the roof has the static type alone and
         // so cannot be taken for a target.
         mTypeMask = Lightning::StaticObjectType;
         mObjBox = box;
      }
      bool onAdd() override
      {
         if (!SceneObject::onAdd())
            return false;
         // No transform is ever set, so the box given to the constructor is already in world
         // coordinates. The world box must be worked out before the container receives the roof.
         // The roof goes straight into gServerContainer and does not pass through enterScene.
         recomputeWorldBox();
         gServerContainer.addObject(this);
         return true;
      }
      void onRemove() override
      {
         gServerContainer.removeObject(this);
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         F32 t = 0;
         Point3F normal;
         if (!mObjBox.intersectSegment(start, end, t, normal))
            return false;
         hit->t = t;
         hit->object = this;
         return true;
      }
   };
}

TEST_F(LightningTest, StrikesAtTheRateAndKeepsTheRest)
{
   const struct
   {
      // The interval is 60000 ms divided by the rate, cut to whole milliseconds: 60000 / 9 = 6666.
      // A tick lasts 32 ms and the strike falls on the first tick that reaches the interval: 5000
      // / 32 = 156.25, so tick 157, and 1000 / 32 = 31.25, so tick 32.
      S32 perMinute;
      U32 interval;
      int firstStrikeTick;
   } cases[] = {{12, 5000, 157}, {9, 6666, 209}, {60, 1000, 32}};
   for (const auto &c : cases)
   {
      TestLightning *lightning = storm(Point3F(0, 0, 100), Point3F(10, 10, 300));
      lightning->strikesPerMinute = c.perMinute;
      EXPECT_EQ(lightning->strikeInterval(), c.interval);
      // A target under every strike counts them through "applyDamage".
      lightning->strikeRadius = 100.0f;
      // Chance is taken out of the count: with a chance of 1 and a radius of 100 around a strike
      // point in a 10 x 10 box, the target at the centre is always within reach, so hits equal
      // strikes.
      lightning->chanceToHitTarget = 1.0f;
      BoxTarget *shape = target(Lightning::VehicleObjectType, Point3F(0, 0, 1));
      Con::setVariableInt("$hits", 0);
      for (int tick = 1; tick < c.firstStrikeTick; tick++)
         lightning->processTick(nullptr);
      EXPECT_EQ(Con::getVariableInt("$hits"), 0) << c.perMinute;
      lightning->processTick(nullptr);
      EXPECT_EQ(Con::getVariableInt("$hits"), 1) << c.perMinute;
      // The time beyond the interval stays in the timer instead of being dropped, which keeps the
      // average rate right. For 12 a minute, 157 * 32 = 5024 leaves 24 ms; for 9 a minute, 209 *
      // 32 = 6688 leaves 22 ms.
      EXPECT_EQ(lightning->getStrikeTimer(), U32(c.firstStrikeTick) * 32 - c.interval) << c.perMinute;
      // Both objects go before the next case, whose strikes must find only their own target.
      shape->deleteObject();
      lightning->deleteObject();
   }
}

TEST_F(LightningTest, NoneOrANegativeRateMakesNoStrikes)
{
   for (S32 perMinute : {0, -1, -100000})
   {
      TestLightning *lightning = storm(Point3F(0, 0, 100), Point3F(10, 10, 300));
      lightning->strikesPerMinute = perMinute;
      lightning->strikeRadius = 100.0f;
      lightning->chanceToHitTarget = 1.0f;
      BoxTarget *shape = target(Lightning::VehicleObjectType, Point3F(0, 0, 1));
      Con::setVariableInt("$hits", 0);
      // 400 ticks are 12.8 seconds, long enough for two strikes at 12 a minute, so a rate that was
      // wrongly taken as valid would have time to show.
      for (int tick = 0; tick < 400; tick++)
         lightning->processTick(nullptr);
      EXPECT_EQ(Con::getVariableInt("$hits"), 0) << perMinute;
      shape->deleteObject();
      lightning->deleteObject();
   }
}

TEST_F(LightningTest, TheHigherCandidateUnderOpenSkyIsHitAndDamagedByScript)
{
   TestLightning *lightning = storm(Point3F(0, 0, 100), Point3F(10, 10, 300));
   lightning->strikeRadius = 100.0f;
   lightning->chanceToHitTarget = 1.0f;
   BoxTarget *low = target(Lightning::VehicleObjectType, Point3F(-20, 5, 2));
   BoxTarget *high = target(Lightning::DamagableItemObjectType, Point3F(20, -5, 8));
   // The plain item is the highest of the three at 30 and would win if its type counted. It does
   // not, so the choice is between the two below it.
   BoxTarget *other = target(Lightning::ItemObjectType, Point3F(0, 0, 30));
   (void)low;
   (void)other;
   // Called directly, without the timer, so that one call is exactly one strike.
   lightning->strikeRandomPoint();
   EXPECT_EQ(Con::getVariableInt("$hits"), 1);
   // The position handed to the script is the centre of the target, 20 -5 8, and not the top of
   // its box at 9. The normal points straight up.
   EXPECT_EQ(std::string(Con::getVariableString("$hit")),
             std::to_string(lightning->getId()) + " " + std::to_string(high->getId()) + "/20 -5 8/0 0 1");

   // A roof over the higher one: the lower one is hit.
   Roof *roof = new Roof(Box3F(15, -10, 40, 25, 0, 41));
   ASSERT_TRUE(roof->registerObject());
   Sim::getRootGroup()->addObject(roof);
   lightning->strikeRandomPoint();
   EXPECT_EQ(Con::getVariableInt("$hits"), 2);
   EXPECT_EQ(std::string(Con::getVariableString("$hit")),
             std::to_string(lightning->getId()) + " " + std::to_string(low->getId()) + "/-20 5 2/0 0 1");
}

TEST_F(LightningTest, APlayerWithoutAClientIsNotHit)
{
   TestLightning *lightning = storm(Point3F(0, 0, 100), Point3F(10, 10, 300));
   lightning->strikeRadius = 100.0f;
   lightning->chanceToHitTarget = 1.0f;
   Con::evaluateText("datablock PlayerData(StormPlayer) { category = \"test\"; };"
                     "new Player(Struck) { dataBlock = StormPlayer; position = \"3 3 1\"; };");
   Player *player = nullptr;
   ASSERT_TRUE(Sim::findObject("Struck", player));
   // The strike point is random, so several strikes are made. The player is the only candidate and
   // within the radius each time, which leaves the missing client as the reason for no hits.
   for (int i = 0; i < 5; i++)
      lightning->strikeRandomPoint();
   EXPECT_EQ(Con::getVariableInt("$hits"), 0);

   // Once a client drives it, it is.
   GameConnection *client = makeConnection();
   // Taking control is what gives the player a controlling client, and it is the only thing that
   // changes before the next strike.
   client->setControlObject(player);
   ASSERT_EQ(player->getControllingClient(), client);
   lightning->strikeRandomPoint();
   EXPECT_EQ(Con::getVariableInt("$hits"), 1);
   // The space before and the slash after the id make it match as a whole: without them, 12 would
   // also be found in 112.
   EXPECT_NE(std::string(Con::getVariableString("$hit")).find(" " + std::to_string(player->getId()) + "/"),
             std::string::npos)
      << Con::getVariableString("$hit");
   // Control is released while player and connection both still exist, before TearDown starts to
   // delete objects.
   client->setControlObject(nullptr);
}

TEST_F(LightningTest, AStrikeFarFromTheCameraThundersAfterSoundTakesToArrive)
{
   TestLightning *lightning = storm(Point3F(0, 0, 100), Point3F(512, 512, 300), true);
   ASSERT_EQ(lightning->getLightningData()->thunderCount, 1u);
   GameConnection *connection = makeConnection();
   NetConnection::setServerConnection(connection);
   // A type mask of 0 adds no type, so the eye serves only as the place of the listener. It is 330
   // units away level with the ground; its height of 40 must not count, or the delay would be
   // about 1.007 s and not 1.
   BoxTarget *eye = target(0, Point3F(-330, 0, 40), true);
   connection->setControlObject(eye);

   // The strike lands at the box's centre (fractions 0.5): 330 units away.
   LightningStrikeEvent event(lightning, 0.5f, 0.5f, nullptr);
   lightning->receiveStrike(&event);
   ASSERT_EQ(lightning->getStrikes().size(), 1u);
   // This reference points into the storm's own list and is read again in the loop over the bolts,
   // so the advance that drops the strike has to come after that loop.
   const LightningStrike &strike = lightning->getStrikes().front();
   EXPECT_FLOAT_EQ(strike.groundX, 0.0f);
   EXPECT_FLOAT_EQ(strike.groundY, 0.0f);
   ASSERT_EQ(lightning->getThunders().size(), 1u);
   EXPECT_FLOAT_EQ(lightning->getThunders().front(), 1.0f);
   // After 0.98 s the thunder has 0.02 s left and must still be waiting. The next 0.03 s carry it
   // past its time, and it leaves the list.
   lightning->advanceTime(0.98f);
   EXPECT_EQ(lightning->getThunders().size(), 1u);
   lightning->advanceTime(0.03f);
   EXPECT_TRUE(lightning->getThunders().empty());

   // Its three bolts start within the start radius above the point, end at
   // the ground (no terrain: 0) and the strike goes after 1.6 s.
   for (const BoltStrand &bolt : strike.bolts)
   {
      // The bolts start at the top of the storm's box: centre 100 plus half of the height 300.
      EXPECT_EQ(bolt.fromPoint.z, 250.0f);
      EXPECT_LE(std::fabs(bolt.fromPoint.x), 20.0f);
      EXPECT_LE(std::fabs(bolt.fromPoint.y), 20.0f);
      EXPECT_EQ(bolt.toPoint.z, 0.0f);
      EXPECT_EQ(bolt.width, 2.5f);
      EXPECT_EQ(bolt.coarsePath.nodeCount, 10u);
      EXPECT_LT(bolt.showDelay, 0.25f);
   }
   // Together with the 0.98 and 0.03 before, this makes 1.61 s, just over the strike's life.
   lightning->advanceTime(0.6f);
   EXPECT_TRUE(lightning->getStrikes().empty());
   connection->setControlObject(nullptr);
}

TEST_F(LightningTest, AStrikeWithATargetEndsAtItsCentreAndNearThunderIsAtOnce)
{
   TestLightning *lightning = storm(Point3F(0, 0, 100), Point3F(512, 512, 300), true);
   GameConnection *connection = makeConnection();
   NetConnection::setServerConnection(connection);
   BoxTarget *eye = target(0, Point3F(40, 40, 3), true);
   connection->setControlObject(eye);
   BoxTarget *struck = target(Lightning::VehicleObjectType, Point3F(45, 44, 6), true);
   // Without a target these fractions would put the strike at (0.1 - 0.5) * 512 = -204.8 and
   // +204.8. Ending at 45 and 44 therefore shows that the target's centre replaces them.
   LightningStrikeEvent event(lightning, 0.1f, 0.9f, struck);
   lightning->receiveStrike(&event);
   const LightningStrike &strike = lightning->getStrikes().front();
   EXPECT_EQ(strike.groundX, 45.0f);
   EXPECT_EQ(strike.groundY, 44.0f);
   EXPECT_EQ(strike.bolts[0].toPoint.z, 6.0f);
   // 5 units away: 15 ms, played at once.
   EXPECT_TRUE(lightning->getThunders().empty());
   connection->setControlObject(nullptr);
}

TEST_F(LightningTest, ALateGhostGetsEveryFieldIncludingTheScale)
{
   TestLightning *lightning = storm(Point3F(5, 6, 70), Point3F(100, 200, 50));
   // Every field gets a value of its own, so that a field left out or read in the wrong order
   // shows up in the comparisons below.
   lightning->strikesPerMinute = 3;
   lightning->strikeWidth = 4.5f;
   lightning->chanceToHitTarget = 0.25f;
   lightning->strikeRadius = 7.0f;
   lightning->boltStartRadius = 11.0f;
   // The alphas 0.2 and 0.9 are there to be lost: a colour travels as red, green and blue, and the
   // ghost ends with an alpha of 1.
   lightning->color = ColorF(0.5f, 0.6f, 0.7f, 0.2f);
   lightning->fadeColor = ColorF(0.2f, 0.3f, 0.4f, 0.9f);
   lightning->useFog = false;

   GameConnection *connection = makeConnection();
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   lightning->packUpdate(connection, 0xFFFFFFFF, &out);
   TestLightning ghost(true);
   BitStream in(buffer, sizeof(buffer));
   // The error text is shared by all connections and stays until it is cleared, so an earlier one
   // would be mistaken for an error of this unpack.
   NetConnection::clearPacketError();
   ghost.unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // The reader has to use up exactly the bits that were written; otherwise whatever follows in
   // the same packet would be read from the wrong place.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_EQ(ghost.getPosition().x, 5.0f);
   EXPECT_EQ(ghost.getPosition().z, 70.0f);
   EXPECT_EQ(ghost.getScale().y, 200.0f);
   EXPECT_EQ(ghost.getScale().z, 50.0f);
   EXPECT_EQ(ghost.strikesPerMinute, 3);
   EXPECT_EQ(ghost.strikeWidth, 4.5f);
   EXPECT_EQ(ghost.chanceToHitTarget, 0.25f);
   EXPECT_EQ(ghost.strikeRadius, 7.0f);
   EXPECT_EQ(ghost.boltStartRadius, 11.0f);
   EXPECT_EQ(ghost.color.blue, 0.7f);
   EXPECT_EQ(ghost.color.alpha, 1.0f);
   EXPECT_EQ(ghost.fadeColor.red, 0.2f);
   EXPECT_EQ(ghost.fadeColor.alpha, 1.0f);
   EXPECT_FALSE(ghost.useFog);
   EXPECT_EQ(ghost.getLightningData(), data);

   // Without the initial or edited bit only the flag goes.
   U8 small[64] = {};
   BitStream none(small, sizeof(small));
   lightning->packUpdate(connection, 0x1, &none);
   U8 reference[64] = {};
   BitStream base(reference, sizeof(reference));
   // The qualified call bypasses Lightning's override and writes the base part alone. Its length
   // is the measure: the storm may add one bit to it, the flag that says nothing follows.
   lightning->GameBase::packUpdate(connection, 0x1, &base);
   EXPECT_EQ(none.getBitPosition(), base.getBitPosition() + 1);
}

TEST_F(LightningTest, AnUpdateWithANumberThatIsNoneIsRefused)
{
   TestLightning *lightning = storm(Point3F(5, 6, 70), Point3F(100, 200, 50));
   lightning->strikeRadius = std::nanf("");
   GameConnection *connection = makeConnection();
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   lightning->packUpdate(connection, 0xFFFFFFFF, &out);
   TestLightning ghost(true);
   BitStream in(buffer, sizeof(buffer));
   NetConnection::clearPacketError();
   ghost.unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet Lightning::unpackUpdate()");
   // The NaN does not reach the ghost, whose radius reads 20 after the refused update.
   EXPECT_EQ(ghost.strikeRadius, 20.0f);
}

TEST_F(LightningTest, TheEventCarriesItsLightningPointAndTarget)
{
   TestLightning *lightning = storm(Point3F(0, 0, 100), Point3F(512, 512, 300), true);
   BoxTarget *struck = target(Lightning::VehicleObjectType, Point3F(1, 2, 3), true);
   GhostSlots *connection = new GhostSlots;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   // The same connection serves as sender and receiver. pack takes the number from the object's
   // index and unpack looks that number up among the placed ghosts, so setIndex and place must
   // agree for each object.
   lightning->setIndex(4095);
   struck->setIndex(17);
   connection->place(4095, lightning);
   connection->place(17, struck);

   const struct
   {
      SceneObject *target;
      // The bits in order: a flag for the lightning, its 13-bit index, 10 bits each for x and y, a
      // flag for the target and its 13-bit index. That makes 48 with a target and 35 without.
      S32 bits;
   } cases[] = {{struck, 1 + 13 + 10 + 10 + 1 + 13}, {nullptr, 1 + 13 + 10 + 10 + 1}};
   for (const auto &c : cases)
   {
      U8 buffer[16] = {};
      BitStream out(buffer, sizeof(buffer));
      LightningStrikeEvent sent(lightning, 0.25f, 1.0f, c.target);
      sent.pack(connection, &out);
      EXPECT_EQ(out.getBitPosition(), c.bits);
      BitStream in(buffer, sizeof(buffer));
      LightningStrikeEvent received;
      received.unpack(connection, &in);
      EXPECT_EQ(in.getBitPosition(), c.bits);
      EXPECT_EQ(received.getLightning(), lightning);
      EXPECT_EQ(received.getTarget(), c.target);
      // Ten bits hold 0 to 1023 and the fraction is cut, not rounded: 0.25 * 1023 = 255.75 is sent
      // as 255 and comes back as about 0.2493. A value of 1 is sent as 1023 and returns exactly.
      EXPECT_FLOAT_EQ(received.getX(), 255.0f / 1023.0f);
      EXPECT_EQ(received.getY(), 1.0f);
   }

   // A lightning with no ghost there: the flag alone, and nothing happens.
   lightning->setIndex(-1);
   U8 buffer[16] = {};
   BitStream out(buffer, sizeof(buffer));
   LightningStrikeEvent unknown(lightning, 0.5f, 0.5f, nullptr);
   unknown.pack(connection, &out);
   EXPECT_EQ(out.getBitPosition(), 1);
   BitStream in(buffer, sizeof(buffer));
   LightningStrikeEvent received;
   received.unpack(connection, &in);
   // An event without a lightning must still be processed without harm, since this is what a
   // client receives when the storm is no ghost of its own.
   received.process(connection);
   EXPECT_EQ(received.getLightning(), nullptr);
   EXPECT_TRUE(lightning->getStrikes().empty());
}

TEST_F(LightningTest, AnUnresolvedTargetIsReportedAndTheStrikeGoesToItsPoint)
{
   TestLightning *lightning = storm(Point3F(0, 0, 100), Point3F(512, 512, 300), true);
   GhostSlots *connection = new GhostSlots;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   connection->place(9, lightning);
   U8 buffer[16] = {};
   BitStream out(buffer, sizeof(buffer));
   // The event is written by hand in the order unpack reads it, because it has to name a target
   // that does not exist at the receiver. 5000 fits into 13 bits, but no object was placed there.
   out.writeBit(true);
   out.writeUInt(9, 13);
   out.writeUnitFloat(1.0f, 10);
   out.writeUnitFloat(0.0f, 10);
   out.writeBit(true);
   out.writeUInt(5000, 13);
   BitStream in(buffer, sizeof(buffer));
   LightningStrikeEvent received;
   // The capture has to be in place before unpack, which is where the error is printed.
   PrintCapture capture;
   received.unpack(connection, &in);
   // A missing target does not spoil the stream: the event stays usable and falls back to its own
   // fractions, 1 giving +256 and 0 giving -256.
   EXPECT_TRUE(in.isValid());
   EXPECT_TRUE(capture.hasError("LightningStrikeEvent::unpack: could not resolve target ghost properly"));
   EXPECT_EQ(received.getTarget(), nullptr);
   received.process(connection);
   ASSERT_EQ(lightning->getStrikes().size(), 1u);
   EXPECT_EQ(lightning->getStrikes().front().groundX, 256.0f);
   EXPECT_EQ(lightning->getStrikes().front().groundY, -256.0f);
}

TEST_F(LightningTest, TheDatablockTravelsWithItsSoundsAndTextures)
{
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   data->packData(&out);
   // The copy is never registered, so it holds only ids. Turning ids into sound profiles is left
   // to onAdd, which the next test covers.
   LightningData copy;
   BitStream in(buffer, sizeof(buffer));
   copy.unpackData(&in);
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   // Sorted at the server's preload: the one thunder sound comes first.
   EXPECT_EQ(copy.thunderSoundIds[0], S32(data->thunderSounds[0]->getId()));
   // A slot without a sound travels as id 0 and a missing texture as an empty name. Slot 2, where
   // the script put the thunder, is empty after the sorting.
   EXPECT_EQ(copy.thunderSoundIds[2], 0);
   EXPECT_EQ(copy.strikeSoundId, 0);
   EXPECT_STREQ(copy.strikeTextures[0], "bolt");
   EXPECT_STREQ(copy.strikeTextures[1], "");
}

TEST_F(LightningTest, AReceivedSoundThatIsNoProfileIsReported)
{
   LightningData *received = new LightningData;
   received->thunderSoundIds[1] = S32(data->getId());   // a datablock, but no profile
   received->strikeSoundId = 1000;
   PrintCapture capture;
   received->assignId();
   // Bad sound ids do not keep the datablock from being registered. Each one is reported and its
   // pointer stays null, so code that plays these sounds has to expect null.
   EXPECT_TRUE(received->registerObject());
   EXPECT_TRUE(capture.hasError("LightningData::onAdd: Invalid packet, bad datablockId(sound: " +
                                std::to_string(data->getId())));
   EXPECT_TRUE(capture.hasError("LightningData::onAdd: Invalid packet, bad datablockId(sound: 1000"));
   EXPECT_EQ(received->thunderSounds[1], nullptr);
   EXPECT_EQ(received->strikeSound, nullptr);
   received->deleteObject();
}
