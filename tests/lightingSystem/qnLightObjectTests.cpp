// The light object without a window: what a client's light registers with
// the light manager (static against dynamic, relight against frames, spot
// records, colour from an emitter's particles), what it follows when
// attached, and its datablock and update on the wire.
#include "lightingSystem/qnLightObject.h"
#include "lightingSystem/qnLightObjectData.h"

#include "core/bitStream.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particlePool.h"
#include "lightingSystem/qnLightingModel.h"
#include "lightingTestSupport.h"
#include "platform/platformGL.h"
#include "sim/netConnection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
   /// A client's light whose links a test sets as resolved ghosts.
   class ClientLightObject : public qnLightObject
   {
   public:
      // Set in the constructor so that the object already counts as a client's ghost when it is
      // registered.
      ClientLightObject() { mNetFlags |= IsGhost; }
      void linkEmitter(ParticleEmitter *emitter)
      {
         // Index and pointer are set together: an index other than -1 says that there is a link,
         // the pointer that it has been resolved.
         mEmitterGhostIndex = 0;
         mEmitter = emitter;
      }
      void linkAttached(GameBase *object)
      {
         mAttachedGhostIndex = 0;
         mAttachedObject = object;
         mAttached = true;
      }
   };

   // The same class without the ghost flag, for the sending side of an update.
   typedef qnLightObject ServerLightObject;

   /// A plain GameBase to follow.
   class Marker : public GameBase
   {
   public:
      Marker()
      {
         // Marked as a ghost like the lights, so that light and target are on the same side.
         mNetFlags |= IsGhost;
         // The simulation frees the block when the test ends.
         GameBaseData *block = new GameBaseData;
         block->assignId();
         block->registerObject();
         setDataBlock(block);
      }
   };

   class LightObjectTest : public LightingTest
   {
   protected:
      void SetUp() override
      {
         LightingTest::SetUp();
         ParticlePool::init();
         // A fixed seed makes the particles the same in each run.
         ParticlePool::random().reseed(1);
      }

      void TearDown() override
      {
         // The base fixture goes first, so the particle pool still exists while its teardown runs.
         LightingTest::TearDown();
         ParticlePool::destroy();
      }

      // Makes a datablock from script text. LightOn is set ahead of the caller's fields, so a
      // later "LightOn = false" among them wins. The serial number gives each block its own name,
      // and findObject therefore returns the new one; the result is null if the script made
      // nothing.
      static qnLightObjectData *data(const std::string &fields)
      {
         static int serial = 0;
         const std::string name = "TestLightObject" + std::to_string(++serial);
         Con::evaluateText(("datablock qnLightObjectData(" + name + ") { LightOn = true; " + fields + " };").c_str());
         qnLightObjectData *made = nullptr;
         Sim::findObject(name.c_str(), made);
         return made;
      }

      // Datablock and transform are in place before registration, so the light is complete when it
      // enters the simulation.
      static ClientLightObject *light(qnLightObjectData *db, const MatrixF &transform = MatrixF())
      {
         ClientLightObject *made = new ClientLightObject;
         EXPECT_TRUE(made->setDataBlock(db));
         made->setTransform(transform);
         EXPECT_TRUE(made->registerObject());
         // The root group takes the light over, which is why the tests do not delete it.
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      /// Whether the light registers itself in one pass.
      bool registers(qnLightObject *subject, bool relight)
      {
         // Emptying the list first means that the count shows this pass alone. The record stays in
         // the manager afterwards, so tests can read it as getLights()[0] until the next call
         // clears it.
         mManager->clearLights();
         subject->registerLights(mManager, relight);
         return mManager->getLights().size() == 1;
      }
   };
}

TEST_F(LightObjectTest, StaticAndDynamicLightsRegisterInTheirPasses)
{
   const struct
   {
      const char *fields;
      bool inFrames;
      bool inRelight;
   } cases[] = {
      {"StaticLight = true; EffectsDTSObjects = true;", true, true},
      {"StaticLight = true; EffectsDTSObjects = false;", false, true},   // light maps only
      {"StaticLight = false;", true, false},                              // never while relighting
      {"StaticLight = false; EffectsDTSObjects = false;", true, false},
      {"StaticLight = true; LightOn = false;", false, false},
   };
   // Both passes run on the same light, frames first, so the relight result also shows that the
   // earlier pass left nothing behind that matters.
   for (const auto &c : cases)
   {
      ClientLightObject *subject = light(data(c.fields));
      EXPECT_EQ(registers(subject, false), c.inFrames) << c.fields;
      EXPECT_EQ(registers(subject, true), c.inRelight) << c.fields;
   }
}

TEST_F(LightObjectTest, KindsAndTheRecordsFieldsComeFromTheDatablock)
{
   // The row without fields shows the defaults: a point light with the advanced model. A model
   // named in the datablock is used instead of the advanced or stock one.
   const struct
   {
      const char *fields;
      qnLightRecord::Type type;
      const char *model;
   } cases[] = {
      {"", qnLightRecord::Point, "QN - Original Advanced (Lumagrid)"},
      {"SpotLight = true; AdvancedLightingModel = false;", qnLightRecord::Spot, "QN - Original Stock (Lumagrid)"},
      {"StaticLight = true; LightingModelName = \"QN - Near Linear (Lumagrid)\";", qnLightRecord::StaticPoint,
       "QN - Near Linear (Lumagrid)"},
      {"StaticLight = true; SpotLight = true;", qnLightRecord::StaticSpot, "QN - Original Advanced (Lumagrid)"},
   };
   for (const auto &c : cases)
   {
      ClientLightObject *subject =
         light(data(std::string(c.fields) + " CastsShadows = false; LocalAmbientAmount = 0.25; Radius = 7;"));
      // An assertion, not an expectation, since the next line reads the first record and would run
      // off an empty list.
      ASSERT_TRUE(registers(subject, false)) << c.fields;
      const qnLightRecord &record = *mManager->getLights()[0];
      EXPECT_EQ(record.type, c.type) << c.fields;
      // Compares the text, as the name need not be the same pointer as the literal.
      EXPECT_STREQ(record.lightingModelName, c.model) << c.fields;
      EXPECT_FALSE(record.castsShadows);
      EXPECT_FLOAT_EQ(record.localAmbientAmount, 0.25f);
      EXPECT_FLOAT_EQ(record.radius, 7.0f);
      EXPECT_TRUE(record.isLightObject);
      EXPECT_FALSE(record.attachedColour);
      EXPECT_EQ(record.ambient.alpha, 1.0f);
   }
}

namespace
{
   // Kept outside the test because the GL entry point is a plain function pointer and its
   // replacement can carry no state of its own.
   GLfloat spotDirection[4];
   void (*realLightfv)(GLenum, GLenum, const GLfloat *) = nullptr;
   // Stands in for glLightfv while the model sets up a light. It passes nothing on to GL and keeps
   // just the spot direction of light 0, which has three components.
   void recordingLightfv(GLenum light, GLenum name, const GLfloat *values)
   {
      if (light == GL_LIGHT0 && name == GL_SPOT_DIRECTION)
         for (int i = 0; i < 3; i++)
            spotDirection[i] = values[i];
   }
}

TEST_F(LightObjectTest, ASpotLightsRecordPointsBackAlongLocalZAndGLShinesAlongIt)
{
   // Turned a quarter about x: local z is world -y.
   MatrixF transform;
   // The third column (m[2], m[6], m[10]) is local z, here (0, -1, 0). The second becomes (0, 0,
   // 1), so the matrix remains a proper rotation.
   transform.m[5] = 0;
   transform.m[6] = -1;
   transform.m[9] = 1;
   transform.m[10] = 0;
   transform.setPosition(Point3F(3, 4, 5));
   ClientLightObject *subject = light(data("SpotLight = true; SpotAngle = 40;"), transform);
   ASSERT_TRUE(registers(subject, false));
   qnLightRecord &record = *mManager->getLights()[0];
   // The record holds the way back toward the light, the negated local z: -(0, -1, 0) = (0, 1, 0).
   EXPECT_NEAR(record.direction.x, 0.0f, 1e-6f);
   EXPECT_NEAR(record.direction.y, 1.0f, 1e-6f);
   EXPECT_NEAR(record.direction.z, 0.0f, 1e-6f);
   EXPECT_FLOAT_EQ(record.spotAngle, 40.0f);
   // The plane faces along the spot, through the light.
   EXPECT_NEAR(record.spotPlane.distanceTo(Point3F(3, 4, 5)), 0.0f, 1e-5f);
   // This point lies four units from the light along world -y, the way the spot shines, so it must
   // be on the plane's positive side.
   EXPECT_GT(record.spotPlane.distanceTo(Point3F(3, 0, 5)), 0.0f);
   // Its position stays in the record; its transform does not carry it.
   EXPECT_TRUE(record.position.equals(Point3F(3, 4, 5)));
   EXPECT_TRUE(record.transform.getPosition().equals(Point3F(0, 0, 0)));

   // The entry point is swapped only around the model's calls and put back before the checks, so
   // later tests get the real one.
   realLightfv = glLightfv;
   glLightfv = recordingLightfv;
   qnLightingModel *model = qnLightingModel::find(record.lightingModelName);
   // The model works on the record set here, so setLight comes before setupGLLight, and resetLight
   // ends its use of the record.
   model->setLight(&record);
   model->setupGLLight(GL_LIGHT0);
   model->resetLight();
   glLightfv = realLightfv;
   // GL wants the direction in which the light shines, so the sign is the opposite of the
   // record's.
   EXPECT_NEAR(spotDirection[0], 0.0f, 1e-6f);
   EXPECT_NEAR(spotDirection[1], -1.0f, 1e-6f);
   EXPECT_NEAR(spotDirection[2], 0.0f, 1e-6f);
}

TEST_F(LightObjectTest, ABlackLightIsNotRegistered)
{
   // Either a black colour or a brightness of 0 keeps the light out, and an alpha of 1 does not
   // count as light. A blue of 0.01 alone is enough to register.
   EXPECT_FALSE(registers(light(data("Colour = \"0 0 0 1\";")), false));
   EXPECT_FALSE(registers(light(data("Brightness = 0;")), false));
   EXPECT_TRUE(registers(light(data("Colour = \"0 0 0.01 1\";")), false));
}

TEST_F(LightObjectTest, RelightSeesTheLightWithoutAnimationAndHandsTheSwitchesBack)
{
   // Animated, the brightness sits at MinBrightness, 0; with the animation off, the plain
   // Brightness of 1 applies. The two passes must therefore disagree.
   qnLightObjectData *db = data("StaticLight = true; AnimBrightness = true; BrightnessKeys = \"A\";"
                                " MinBrightness = 0; Brightness = 1;");
   ClientLightObject *subject = light(db);
   EXPECT_FALSE(registers(subject, false));   // animated to brightness 0: black
   EXPECT_TRUE(registers(subject, true));     // still: brightness 1
   EXPECT_FLOAT_EQ(mManager->getLights()[0]->colour.red, 1.0f);
   // The switches belong to the datablock, which other lights can share. If relighting left them
   // off, the animation would stop in the frames that follow.
   EXPECT_TRUE(db->animBrightness);
}

TEST_F(LightObjectTest, AnEmitterGivesItsParticlesColourTimesTheAttenuation)
{
   // All four colour keys are equal, so the expected mean does not depend on the particles' ages.
   Con::evaluateText("datablock ParticleData(Glow) { lifetimeMS = 2000; colors[0] = \"0.2 0.6 0.8 0.5\";"
                     "colors[1] = \"0.2 0.6 0.8 0.5\"; colors[2] = \"0.2 0.6 0.8 0.5\"; colors[3] = \"0.2 0.6 0.8 0.5\"; };"
                     "datablock ParticleEmitterData(Glows) { particles = \"Glow\"; ejectionPeriodMS = 100; };");
   ParticleEmitterData *emitterData = nullptr;
   ASSERT_TRUE(Sim::findObject("Glows", emitterData));
   ParticleEmitter *emitter = new ParticleEmitter;
   emitter->setDataBlock(emitterData);
   ASSERT_TRUE(emitter->registerObject());

   // The datablock's colour is white, so a black result below can only come from the emitter.
   ClientLightObject *subject = light(data("Colour = \"1 1 1 1\";"));
   // The attenuation is a field of the light object, not of its datablock, and is set as text the
   // way a script does it.
   subject->setDataField(StringTable->insert("ParticleColorAttenuation"), nullptr, "1.5");
   subject->linkEmitter(emitter);
   // No live particle: 0 0 0 1, not registered.
   EXPECT_FALSE(registers(subject, false));
   // With no particles the light falls back to black with alpha 1, not to the datablock's white.
   EXPECT_EQ(subject->lightRecord().colour.red, 0.0f);
   EXPECT_EQ(subject->lightRecord().colour.alpha, 1.0f);

   // A segment of no length over 500 ms, at one particle each 100 ms, gives several particles in
   // one place.
   emitter->emitAlongSegment(Point3F(0, 0, 0), Point3F(0, 0, 0), Point3F(0, 0, 1), Point3F(0, 0, 0), 500);
   // A step of 50 ms is far below the lifetime of 2000 ms, so the particles are still alive when
   // their colour is averaged.
   emitter->advanceTime(0.05f);
   ASSERT_TRUE(registers(subject, false));
   const qnLightRecord &record = *mManager->getLights()[0];
   // Each channel is the particles' mean times 1.5: 0.2 gives 0.3, 0.6 gives 0.9, and alpha is
   // scaled too, from 0.5 to 0.75.
   EXPECT_FLOAT_EQ(record.colour.red, 0.3f);
   EXPECT_FLOAT_EQ(record.colour.green, 0.9f);
   EXPECT_FLOAT_EQ(record.colour.blue, 1.0f);   // 1.2, clamped
   EXPECT_FLOAT_EQ(record.colour.alpha, 0.75f);
   EXPECT_TRUE(record.attachedColour);
   emitter->deleteObject();
}

TEST_F(LightObjectTest, AnAttachedLightFollowsItsObjectWithTheMountOffset)
{
   Marker *marker = new Marker;
   MatrixF place;
   place.setPosition(Point3F(10, 20, 30));
   marker->setTransform(place);
   ASSERT_TRUE(marker->registerObject());
   // The offset of 2 along z would give a height of 32 if it were applied; for a plain GameBase
   // the expected height stays 30.
   ClientLightObject *subject = light(data("MountPosition = \"0 0 2\";"));
   subject->linkAttached(marker);
   ASSERT_TRUE(registers(subject, false));
   // A plain object lends only its position.
   EXPECT_TRUE(mManager->getLights()[0]->position.equals(Point3F(10, 20, 30)));
   EXPECT_EQ(subject->getAttachedObject(), marker);
   // Deleting the target must clear the light's pointer, or the next registration would follow a
   // freed object.
   marker->deleteObject();
   EXPECT_EQ(subject->getAttachedObject(), nullptr);
}

TEST_F(LightObjectTest, AttachingToADatablockOrAnUnknownNameChangesNothing)
{
   ClientLightObject *subject = light(data(""));
   // The name lets the script below call the light's own method.
   subject->assignName("Lamp");
   // A datablock can be found by name but is nothing to follow, and the second name finds no
   // object. Both calls must leave the light unattached.
   Con::evaluateText("datablock qnLightObjectData(NotAnObject) {}; Lamp.attachToObject(NotAnObject);"
                     "Lamp.attachToObject(NoSuchThing);");
   EXPECT_EQ(subject->getAttachedObject(), nullptr);
   Marker *marker = new Marker;
   ASSERT_TRUE(marker->registerObject());
   marker->assignName("Target");
   // The same call with a real object succeeds, which shows that the null above came from the
   // refusal and not from a call that never reached the light.
   Con::evaluateText("Lamp.attachToObject(Target);");
   EXPECT_EQ(subject->getAttachedObject(), marker);
   marker->deleteObject();
}

TEST_F(LightObjectTest, TheDatablockComesBackFromTheWire)
{
   qnLightObjectData *db = data("StaticLight = true; SpotLight = true; SpotAngle = 33; AdvancedLightingModel = false;"
                                " EffectsDTSObjects = false; CastsShadows = false; DiffuseRestrictZone = true;"
                                " AmbientRestrictZone = true; LocalAmbientAmount = 0.4; SmoothSpotLight = true;"
                                " DoubleSidedAmbient = true; LightingModelName = \"QN - Inverse Square (Lumagrid)\";"
                                " UseNormals = false; MountPoint = 3; MountPosition = \"1 2 3\";");
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   db->packData(&out);
   ASSERT_TRUE(out.isValid());
   BitStream in(buffer, sizeof(buffer));
   // A fresh block, so its values come only from its own defaults and from the stream.
   qnLightObjectData back;
   back.unpackData(&in);
   ASSERT_TRUE(in.isValid());
   // Reader and writer must use the same number of bits; one bit more or less would shift whatever
   // follows in a packet.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_TRUE(back.staticLight && back.spotLight && back.diffuseRestrictZone && back.ambientRestrictZone);
   EXPECT_TRUE(back.smoothSpotLight && back.doubleSidedAmbient);
   EXPECT_FALSE(back.advancedLightingModel || back.effectsDTSObjects || back.castsShadows || back.useNormals);
   EXPECT_FLOAT_EQ(back.spotAngle, 33.0f);
   EXPECT_FLOAT_EQ(back.localAmbientAmount, 0.4f);
   EXPECT_STREQ(back.lightingModelName, "QN - Inverse Square (Lumagrid)");
   EXPECT_EQ(back.mountPoint, 3);
   // The mount position arrives as part of a transform, so its z is checked there, with a small
   // tolerance.
   EXPECT_NEAR(back.mountTransform.getPosition().z, 3.0f, 1e-4f);
}

TEST_F(LightObjectTest, AnUpdateCarriesTheAttenuationAndEmptyLinksAndRefusesANonFiniteOne)
{
   qnLightObjectData *db = data("");
   ServerLightObject *server = new ServerLightObject;
   ASSERT_TRUE(server->setDataBlock(db));
   server->setDataField(StringTable->insert("ParticleColorAttenuation"), nullptr, "0.75");
   NetConnection connection;
   ClientLightObject *ghost = light(db);
   // Attached to itself merely to have a link that the update must remove; any GameBase would do.
   ghost->linkAttached(ghost);

   U8 buffer[512];
   BitStream out(buffer, sizeof(buffer));
   // With all mask bits set, no part of the update is left out for being unchanged.
   server->packUpdate(&connection, 0xFFFFFFFF, &out);
   BitStream in(buffer, sizeof(buffer));
   // The packet error is shared by all connections, so an old one is cleared before the check.
   NetConnection::clearPacketError();
   ghost->unpackUpdate(&connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   // An index of -1 means no link.
   EXPECT_EQ(ghost->getEmitterGhostIndex(), -1);
   // An object with no ghost yet is sent as none: the client lets go.
   EXPECT_EQ(ghost->getAttachedGhostIndex(), -1);
   EXPECT_FALSE(ghost->isAttached());
   EXPECT_EQ(ghost->getAttachedObject(), nullptr);
   const char *attenuation = ghost->getDataField(StringTable->insert("ParticleColorAttenuation"), nullptr);
   EXPECT_FLOAT_EQ(F32(std::atof(attenuation)), 0.75f);

   // The sending side takes the value and writes it out; the refusal happens when the client reads
   // it.
   server->setDataField(StringTable->insert("ParticleColorAttenuation"), nullptr, "nan");
   BitStream bad(buffer, sizeof(buffer));
   server->packUpdate(&connection, 0xFFFFFFFF, &bad);
   // The second update was written over the first in the same buffer, so this reads the new one
   // from the start.
   BitStream again(buffer, sizeof(buffer));
   ghost->unpackUpdate(&connection, &again);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet qnLightObject::unpackUpdate()");
   // Cleared again so that the expected error does not reach a later test.
   NetConnection::clearPacketError();
   // The server's light was never registered or put in a group, so the test frees it itself.
   delete server;
}
