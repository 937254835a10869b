// Debris on a client: flight, bounces off the floor (and water unless it is
// ignored), the last bounce's behaviours, the speed limit, fading, the
// radius-mass scaling, the datablock's checks and its network form.
#include "game/fx/debris.h"

#include "collision/collision.h"
#include "game/fx/explosion.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particlePool.h"
#include "gameTestObjects.h"
#include "shapeBaseTestSupport.h"
#include "game/shapeImage.h"
#include "testing/clientScene.h"
#include "ts/tsPartInstance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
   /// A client box of the given kind that stops container rays.
   class Floor : public SceneObject
   {
   public:
      // The ghost flag makes this a client object, so that debris, which flies on the client, can
      // meet it. The type mask decides which rays notice it: 0x4 for ground in these tests,
      // WaterType for water.
      Floor(U32 type, const Box3F &box)
      {
         mNetFlags |= IsGhost;
         mTypeMask = type;
         mObjBox = box;
      }
      // The scene is entered only if the base class accepted the object. The "|| true" discards
      // what enterScene() returns, so registration depends on the base class alone.
      bool onAdd() override { return SceneObject::onAdd() && (enterScene() || true); }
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

   class DebrisTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         // The scene and the particle pool must exist before any piece or emitter is made. Making
         // mConnection the server connection is what puts pieces and explosions in its group,
         // where the tests look for them.
         ShapeBaseTestBase::SetUp();
         openClientScene();
         ParticlePool::init();
         mConnection = makeConnection();
         NetConnection::setServerConnection(mConnection);
      }

      void TearDown() override
      {
         // The base teardown runs while the client scene and the particle pool still exist, so
         // objects that use them can go first.
         NetConnection::setServerConnection(nullptr);
         ShapeBaseTestBase::TearDown();
         closeClientScene();
         ParticlePool::destroy();
      }

      static DebrisData *data(const char *name, const std::string &fields)
      {
         // Goes through script so that the datablock's own checks in onAdd run. The result stays
         // null if the declaration failed, which callers assert on. Some tests declare one name
         // twice and rely on the lookup giving the latest fields.
         eval(std::string("datablock DebrisData(") + name + ") { " + fields + " };");
         DebrisData *made = nullptr;
         Sim::findObject(name, made);
         return made;
      }

      /// A floor of the kind under z = 0 (its top at 0).
      static void floor(U32 type)
      {
         // A fatal assertion here returns only from this helper; the calling test goes on without
         // a floor.
         Floor *made = new Floor(type, Box3F(-50, -50, -1, 50, 50, 0));
         ASSERT_TRUE(made->registerObject());
         Sim::getRootGroup()->addObject(made);
      }

      static Debris *piece(DebrisData *db, const Point3F &position, const Point3F &velocity,
                           TSPartInstance *part = nullptr)
      {
         // The datablock, the optional part and the start of the flight are all set before
         // registration, which needs them. On success the sim holds the piece; on failure it is
         // deleted here and the caller gets null.
         Debris *made = new Debris;
         made->setDataBlock(db);
         if (part)
            made->setPartInstance(part);
         made->init(position, velocity);
         if (made->registerObject())
            return made;
         delete made;
         return nullptr;
      }

      U32 explosionCount() const
      {
         // Counts only what is in the connection's group, so an explosion placed elsewhere would
         // be missed.
         U32 count = 0;
         for (SimObject *object : *mConnection)
            count += dynamic_cast<Explosion *>(object) != nullptr;
         return count;
      }

      GameConnection *mConnection = nullptr;
   };
}

TEST_F(DebrisTest, APieceFallsAndComesToRestOnTheFloorNeverBelowIt)
{
   floor(0x4);
   Debris *debris = piece(data("Rock", "numBounces = 3; staticOnMaxBounce = true; elasticity = 0.5; lifetime = 10;"),
                          Point3F(0, 0, 5), Point3F(1, 0, 0));
   ASSERT_TRUE(debris);
   EXPECT_EQ(debris->getGroup(), mConnection);
   EXPECT_TRUE(debris->getTypeMask() & Debris::DebrisObjectType);
   // At most 300 frames of 16 ms make 4.8 s, well under the 10 s lifetime, so only resting can end
   // the flight early. The lowest height is taken after each frame to catch a brief dip through
   // the floor.
   F32 lowest = 5.0f;
   for (U32 frame = 0; frame < 300 && !debris->isStatic(); frame++)
   {
      debris->advanceTime(0.016f);
      lowest = std::min(lowest, debris->getRenderedPosition().z);
   }
   EXPECT_TRUE(debris->isStatic()) << "three bounces, then it rests";
   EXPECT_GE(lowest, 0.0f);
   const Point3F rest = debris->getRenderedPosition();
   debris->advanceTime(0.5f);
   EXPECT_EQ(debris->getRenderedPosition().z, rest.z) << "a static piece does not move";
}

TEST_F(DebrisTest, NoBouncesWithExplodeOnMaxBounceExplodesAtTheFirstHit)
{
   floor(0x4);
   eval("datablock ExplosionData(Pop) { lifetimeMS = 200; };");
   // At 10 units a second the piece covers about 1 unit in the 0.1 s step, from z = 0.5 through
   // the floor at 0. With no bounces allowed, that first hit is already the last.
   Debris *debris = piece(data("Bomb", "numBounces = 0; explodeOnMaxBounce = true; explosion = Pop;"),
                          Point3F(0, 0, 0.5f), Point3F(0, 0, -10));
   ASSERT_TRUE(debris);
   // The id is kept because the tick below deletes the piece, after which the pointer may no
   // longer be used. The hit itself only sets the lifetime to 0.
   const SimObjectId id = debris->getId();
   debris->advanceTime(0.1f);
   EXPECT_EQ(debris->getLifetime(), 0.0f);
   EXPECT_EQ(explosionCount(), 1u);
   debris->processTick(nullptr);
   EXPECT_EQ(Sim::findObject(id), nullptr) << "deleted at the next tick";
}

TEST_F(DebrisTest, ATerminalVelocityKeepsTheSpeedWithoutGravityThatFrame)
{
   // The start speed is sqrt(9 + 64), about 8.54, above the limit of 5. Scaled down, the piece
   // falls 5 * 8 / 8.54 * 0.1, about 0.47, in the step. Gravity would have changed the ratio of y
   // to z.
   Debris *debris = piece(data("Fast", "terminalVelocity = 5; lifetime = 10;"), Point3F(0, 0, 100), Point3F(0, 3, -8));
   ASSERT_TRUE(debris);
   debris->advanceTime(0.1f);
   EXPECT_NEAR(debris->getVelocity().length(), 5.0f, 1e-5f);
   EXPECT_NEAR(debris->getVelocity().y / debris->getVelocity().z, 3.0f / -8.0f, 1e-5f) << "its direction stays";
   EXPECT_NEAR(debris->getRenderedPosition().z, 100.0f - 0.5f * 8.0f / std::sqrt(73.0f), 1e-4f);
}

TEST_F(DebrisTest, WaterStopsAPieceOnlyWhenItDoesNotIgnoreWater)
{
   floor(Debris::WaterType);
   const struct
   {
      const char *ignoreWater;
      bool bounces;
   } cases[] = {{"false", true}, {"true", false}};
   for (const auto &c : cases)
   {
      // The step carries the piece through the water's top at z = 0. A bounce turns its z velocity
      // upward and uses up one of the five; a piece that ignores water keeps all five and goes on
      // falling.
      Debris *debris = piece(data("Wet", std::string("numBounces = 5; ignoreWater = ") + c.ignoreWater + ";"),
                             Point3F(0, 0, 0.5f), Point3F(0, 0, -10));
      ASSERT_TRUE(debris);
      debris->advanceTime(0.1f);
      EXPECT_EQ(debris->getVelocity().z > 0.0f, c.bounces) << c.ignoreWater;
      EXPECT_EQ(debris->getBounces(), c.bounces ? 4 : 5) << c.ignoreWater;
      debris->deleteObject();
   }
}

TEST_F(DebrisTest, WithFadeTheLastSecondSetsTheAlpha)
{
   const struct
   {
      const char *fade;
      F32 alpha;
   } cases[] = {{"true", 0.25f}, {"false", 1.0f}};
   for (const auto &c : cases)
   {
      // After 1 s of 1.25 s, 0.25 s remain. Within the last second the remaining time is the alpha
      // itself, hence 0.25; without fade it stays at 1.
      Debris *debris = piece(data("Fading", std::string("lifetime = 1.25; fade = ") + c.fade + ";"),
                             Point3F(0, 0, 100), Point3F(0, 0, 0));
      ASSERT_TRUE(debris);
      debris->advanceTime(1.0f);
      EXPECT_NEAR(debris->currentAlpha(), c.alpha, 1e-5f) << c.fade;
      debris->deleteObject();
   }
}

TEST_F(DebrisTest, RadiusMassScalesBounceAndSpinByTheBaseRadiusOverThePieces)
{
   // A part of the viewer shape: its piece radius is half the part's.
   const std::string path = putShape("broken");
   ShapeBaseData *shapeData = dataBlock("Broken", "shapeFile = \"" + path + "\";");
   ASSERT_TRUE(shapeData && shapeData->shapeResource);
   // On the heap because the last piece made from it deletes it; a local instance would be
   // destroyed twice.
   TSShapeInstance *source = new TSShapeInstance(shapeData->shapeResource, false);
   TSPartInstance *part = new TSPartInstance(source, 0);
   part->computeBounds();
   ASSERT_GT(part->getRadius(), 0.0f);
   const F32 pieceRadius = part->getRadius() * 0.5f;
   // The base radius is half the piece's: everything halves.
   char fields[256];
   // The scale is base radius over piece radius, here 0.5: elasticity 0.4 becomes 0.2, friction
   // 0.6 becomes 0.3 and spin 100 becomes 50. Equal spin limits take out the random choice. %g
   // keeps six significant digits, so the results are compared with a tolerance.
   std::snprintf(fields, sizeof(fields),
                 "useRadiusMass = true; baseRadius = %g; elasticity = 0.4; friction = 0.6;"
                 " minSpinSpeed = 100; maxSpinSpeed = 100;",
                 pieceRadius * 0.5f);
   Debris *debris = piece(data("Heavy", fields), Point3F(0, 0, 10), Point3F(0, 0, 0), part);
   ASSERT_TRUE(debris);
   EXPECT_NEAR(debris->getRadius(), pieceRadius, 1e-5f);
   EXPECT_NEAR(debris->getElasticity(), 0.2f, 1e-5f);
   EXPECT_NEAR(debris->getFriction(), 0.3f, 1e-5f);
   EXPECT_NEAR(debris->getSpinSpeeds()[0], 50.0f, 1e-3f);
   EXPECT_EQ(source->getDebrisRefCount(), 1);
   // The last piece of a broken shape frees its source.
   debris->deleteObject();
}

TEST_F(DebrisTest, EmittersGetSizesFromThePiecesSizeTheFourthRepeatingTheThird)
{
   eval("datablock ParticleData(Smoke) { lifetimeMS = 500; };"
        "datablock ParticleEmitterData(Trail) { particles = \"Smoke\"; };");
   Debris *debris = piece(data("Smoking", "emitters[0] = Trail; emitters[1] = Trail;"), Point3F(0, 0, 10),
                          Point3F(1, 0, 0));
   ASSERT_TRUE(debris && debris->getEmitter(0) && debris->getEmitter(1));
   // The second emitter's sizes run one below the first's: 0, 1, 2 against 1, 2, 3.
   const F32 first[4] = {1, 2, 3, 3};
   const F32 second[4] = {0, 1, 2, 2};
   for (U32 i = 0; i < 4; i++)
   {
      EXPECT_EQ(debris->getEmitter(0)->getSizes()[i], first[i]) << i;
      EXPECT_EQ(debris->getEmitter(1)->getSizes()[i], second[i]) << i;
   }
   debris->advanceTime(0.2f);
   EXPECT_GT(debris->getEmitter(0)->getParticleCount(), 0u) << "it trails particles along its flight";
}

TEST_F(DebrisTest, BadFieldsAreResetWithTheirWarnings)
{
   PrintCapture console;
   // Out-of-range fields do not stop registration. A velocity variance of 2 above the velocity of
   // 1 is cut to that velocity, but a lifetime variance of 5 above the lifetime of 2 becomes 0. A
   // minimum spin of 5 above the maximum of 1 also becomes 0, and the others fall back to fixed
   // values.
   DebrisData *db = data("Odd", "velocity = 1; velocityVariance = 2; friction = 20; elasticity = -20; lifetime = 2;"
                                " lifetimeVariance = 5; numBounces = -1; minSpinSpeed = 5; maxSpinSpeed = 1;");
   ASSERT_TRUE(db);
   EXPECT_EQ(db->velocityVariance, 1.0f);
   EXPECT_EQ(db->friction, 0.2f);
   EXPECT_EQ(db->elasticity, 0.2f);
   EXPECT_EQ(db->lifetimeVariance, 0.0f);
   EXPECT_EQ(db->numBounces, 3);
   EXPECT_EQ(db->minSpinSpeed, 0.0f);
   for (const char *text : {"DebrisData(Odd)::onAdd: velocityVariance invalid", "DebrisData(Odd)::onAdd: friction invalid",
                            "DebrisData(Odd)::onAdd: elasticity invalid", "DebrisData(Odd)::onAdd: lifetimeVariance invalid",
                            "DebrisData(Odd)::onAdd: numBounces invalid", "DebrisData(Odd)::onAdd: minSpinSpeed invalid"})
      EXPECT_TRUE(console.has(text)) << text;
}

TEST_F(DebrisTest, TheNetworkFormRoundTripsAndRefusesANonNumber)
{
   DebrisData *sent = data("Sent", "elasticity = 0.7; numBounces = 4; render2D = true; lifetime = 2;"
                                   " gravModifier = 0.5; ignoreWater = false; texture = \"a/b\"; maxSpinSpeed = 30;");
   ASSERT_TRUE(sent);
   U8 buffer[1024] = {};
   BitStream out(buffer, sizeof(buffer));
   sent->packData(&out);
   // The reader must stop at this same bit: a field packed but not read, or read at another width,
   // would shift whatever follows in the stream.
   const S32 bits = out.getBitPosition();
   DebrisData received;
   BitStream in(buffer, sizeof(buffer));
   received.unpackData(&in);
   ASSERT_TRUE(in.isValid());
   EXPECT_EQ(in.getBitPosition(), bits);
   EXPECT_EQ(received.elasticity, 0.7f);
   EXPECT_EQ(received.numBounces, 4);
   EXPECT_TRUE(received.render2D);
   EXPECT_EQ(received.gravModifier, 0.5f);
   EXPECT_FALSE(received.ignoreWater);
   EXPECT_STREQ(received.textureName, "a/b");
   EXPECT_EQ(received.maxSpinSpeed, 30.0f);

   // The first raw float (elasticity) made not a number.
   sent->elasticity = NAN;
   // The value was changed after registration, so the checks in onAdd did not replace it and it
   // reaches the stream as it is.
   U8 broken[1024] = {};
   BitStream write(broken, sizeof(broken));
   sent->packData(&write);
   DebrisData refused;
   BitStream read(broken, sizeof(broken));
   refused.unpackData(&read);
   EXPECT_FALSE(read.isValid());
}

TEST_F(DebrisTest, TheScriptInitPlacesThePiece)
{
   Debris *debris = piece(data("Thrown", "lifetime = 3;"), Point3F(0, 0, 0), Point3F(0, 0, 0));
   ASSERT_TRUE(debris);
   EXPECT_EQ(method(debris, "init", {"1 2 3", "4 5 6"}), "1");
   EXPECT_EQ(debris->getPosition().y, 2.0f);
   EXPECT_EQ(debris->getVelocity().z, 6.0f);
   // A refused call returns 0 and must leave the piece untouched, so x is still the 1 from the
   // call before.
   EXPECT_EQ(method(debris, "init", {"nan 0 0", "0 0 0"}), "0");
   EXPECT_EQ(debris->getPosition().x, 1.0f);
}

TEST_F(DebrisTest, AnImageStateThatEjectsShellsThrowsItsCasingFromTheClientsCopy)
{
   putGunShape();
   ShapeBaseData *carrier = dataBlock("Carrier", "shapeFile = \"" + putShape("carrier") + "\";");
   ASSERT_TRUE(carrier);
   data("Shell", "lifetime = 2;");
   // Names Shell, which therefore has to be declared first. With no variance, the casing must
   // leave along (0, 0, 1) at exactly speed 4. State 0 ejects as soon as it is entered, so
   // mounting is enough and no time has to pass.
   eval("datablock ShapeBaseImageData(Ejector) { shapeFile = \"game/shapes/gun.dts\"; casing = Shell;"
        " shellExitDir = \"0 0 1\"; shellExitVariance = 0; shellVelocity = 4;"
        " stateName[0] = \"Ready\"; stateEjectShell[0] = true; };");
   ShapeBaseImageData *image = nullptr;
   ASSERT_TRUE(Sim::findObject("Ejector", image));
   const struct
   {
      bool client;
      U32 casings;
   } cases[] = {{true, 1}, {false, 0}};
   for (const auto &c : cases)
   {
      // The same mount on a client ghost and on a server object: only the ghost may throw a
      // casing.
      ShapeBase *object = c.client ? new TestGhost : new ShapeBase;
      ASSERT_TRUE(object->setDataBlock(carrier));
      ASSERT_TRUE(object->registerObject());
      Sim::getRootGroup()->addObject(object);
      ASSERT_TRUE(object->mountImage(image, 0, true, TaggedStringHandle()));
      U32 casings = 0;
      for (SimObject *member : *mConnection)
         if (Debris *piece = dynamic_cast<Debris *>(member))
         {
            casings++;
            // Both names come from the string table, which keeps one copy of each, so comparing
            // the pointers compares the names.
            EXPECT_EQ(piece->getDebrisData()->getName(), StringTable->insert("Shell"));
            EXPECT_NEAR(piece->getVelocity().length(), 4.0f, 1e-4f);
            EXPECT_NEAR(piece->getVelocity().z, 4.0f, 1e-4f) << "straight along the exit direction";
            piece->deleteObject();
         }
      EXPECT_EQ(casings, c.casings) << (c.client ? "client" : "server");
      object->deleteObject();
   }
}

TEST_F(DebrisTest, SnappingStandsThePieceUprightEvenWhenItsAxisPointsStraightUp)
{
   floor(0x4);
   DebrisData *db = data("Snapper", "numBounces = 0; snapOnMaxBounce = true; lifetime = 5;");
   const struct
   {
      Point3F yAxis;
   } cases[] = {{Point3F(0, 0, 1)}, {Point3F(0.6f, 0, 0.8f)}};
   for (const auto &c : cases)
   {
      Debris *debris = new Debris;
      debris->setDataBlock(db);
      MatrixF tilted;
      // Builds a right-angled frame around the given y axis. For (0.6, 0, 0.8) the x axis is
      // (-0.8, 0, 0.6) and the z axis (0, 1, 0). In both cases the piece's z axis starts out
      // level, so its z component has to go from 0 to 1.
      Point3F x = mathCross(c.yAxis, Point3F(0, 1, 0));
      if (x.lengthSquared() < 1e-6f)
         x.set(1, 0, 0);
      x.normalizeIfNonZero();
      tilted.setColumn(0, x);
      tilted.setColumn(1, c.yAxis);
      tilted.setColumn(2, mathCross(x, c.yAxis));
      tilted.setPosition(Point3F(0, 0, 0.5f));
      // The tilt must be in place before init() starts the flight, which is why piece() is not
      // used here: it has no way to pass one.
      debris->setTransform(tilted);
      debris->init(Point3F(0, 0, 0.5f), Point3F(0, 0, -10));
      ASSERT_TRUE(debris->registerObject());
      debris->advanceTime(0.1f);
      const MatrixF &upright = debris->getRenderTransform();
      // A y axis pointing straight up has no level part left to normalise when the piece is stood
      // up, which could fill the matrix with non-numbers. Those are ruled out before the axes are
      // compared.
      for (F32 value : upright.m)
         ASSERT_TRUE(std::isfinite(value));
      EXPECT_NEAR(upright.getColumn(2).z, 1.0f, 1e-4f) << "standing upright";
      EXPECT_NEAR(upright.getColumn(1).length(), 1.0f, 1e-4f);
      debris->deleteObject();
   }
}

TEST_F(DebrisTest, AGhostDestroyedThrowsItsDebrisShapesPartsAndItsExplosion)
{
   // A shape whose debris shape breaks into parts: one piece each, thrown
   // from the box centre within 50 degrees of the damage direction, with the
   // default debris when the datablock names none; the explosion too.
   const std::string whole = putShape("whole");
   const std::string broken = putShape("broken");
   eval("datablock ExplosionData(Blast) { lifetimeMS = 500; };");
   ShapeBaseData *shapeData = dataBlock("Breakable", "shapeFile = \"" + whole + "\"; debrisShapeName = \"" +
                                                        broken + "\"; explosion = Blast;");
   ASSERT_TRUE(shapeData);
   char error[256] = "";
   // The client's preload is what loads the debris shape and resolves the explosion, both needed
   // at the moment of destruction.
   ASSERT_TRUE(shapeData->preload(false, error, sizeof(error))) << error << " (the client's load)";
   ASSERT_TRUE(shapeData->debrisShapeResource && shapeData->explosion);
   ASSERT_FALSE(shapeData->debris);
   // Breaking the same shape once by hand gives the number of pieces to expect. No debris takes
   // these parts over, so the test deletes them, and the instance can be a local.
   TSShapeInstance reference(shapeData->debrisShapeResource, false);
   Vector<TSPartInstance *> expected;
   TSPartInstance::breakShape(&reference, 0, expected, nullptr, nullptr, 0);
   ASSERT_GT(expected.size(), 0u);
   const U32 partCount = expected.size();
   for (TSPartInstance *part : expected)
      delete part;

   ShapeBase *object = serverObject(shapeData);
   TestGhost *ghost = ghostOf(object);
   // Destruction happens on the server object; the ghost learns of it through an update with every
   // mask bit set, and throws its debris while reading it.
   object->setDamageState(ShapeBase::Destroyed);
   feed(object, ghost, 0xFFFFFFFF);

   EXPECT_EQ(explosionCount(), 1u);
   ASSERT_TRUE(shapeData->debris) << "the default debris is kept in the datablock";
   // Adding the position alone gives the world centre only because the ghost is neither rotated
   // nor scaled.
   const Point3F center = ghost->getObjBox().getCenter().plus(ghost->getPosition());
   std::vector<Debris *> pieces;
   for (SimObject *simObject : *mConnection)
      if (Debris *debris = dynamic_cast<Debris *>(simObject))
         pieces.push_back(debris);
   ASSERT_EQ(pieces.size(), partCount);
   for (Debris *debris : pieces)
   {
      EXPECT_EQ(debris->getDebrisData(), shapeData->debris);
      EXPECT_NEAR(debris->getPosition().minus(center).length(), 0.0f, 1e-4f);
      const Point3F velocity = debris->getVelocity();
      // With a speed of 1, the z component is the cosine of the angle from straight up. It must be
      // at least cos(50 degrees), about 0.643.
      EXPECT_NEAR(velocity.length(), 1.0f, 1e-4f);
      EXPECT_GE(velocity.z, std::cos(50.0f * 3.14159265f / 180.0f) - 1e-4f) << "within 50 degrees of straight up";
   }
   // The pieces share the broken instance, which the last one frees.
   for (Debris *debris : pieces)
      debris->deleteObject();
}
