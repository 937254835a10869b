// The image state machine on the demonstration's gun: zero timeouts pass
// through in one call with their entry actions, a ring that never waits is
// stopped, a self-timeout only resets and calls its script, the fire count
// wraps at 8 and only the server's count puts a client in the fire state, a
// new skin on the mounted image cancels the pending one, the image's mass
// rides on its carrier, a mount point of -1, and the image lights (their
// intensities, and the light set their carriers join on both sides), and a
// state that starts an emitter already running extends it, never shortens it.
#include "shapeBaseTestSupport.h"

#include "console/simSet.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particlePool.h"
#include "game/shapeImage.h"
#include "testing/clientScene.h"
#include "testing/printCapture.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <gtest/gtest.h>

namespace
{
   // The tests build image datablocks from script text, mount them on a server object and compare
   // the script calls collected in $log. Where the client's side matters, a ghost of that object
   // is fed or ticked by hand.
   class ImageStateTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         // Comes before any image() call, because the datablocks made there name
         // game/shapes/gun.dts.
         putGunShape();
         carrierData = dataBlock("CarrierData", "shapeFile = \"" + putShape("carrier") + "\"; mass = 10;");
         ASSERT_NE(carrierData, nullptr);
         // Appends to one string and ignores %obj, so a test reads the order of the calls as well
         // as their number. onFire called for slot 0 adds "onFire 0;".
         eval("function logState(%name, %obj, %slot) { $log = $log @ %name @ \" \" @ %slot @ \";\"; }");
      }

      // The fields are spliced into the datablock as script, so each needs its own semicolon. The
      // datablock is then looked up by name, and the result stays null when there is none, which
      // is why callers assert on it.
      static ShapeBaseImageData *image(const char *name, const std::string &fields)
      {
         eval(std::string("datablock ShapeBaseImageData(") + name + ") { shapeFile = \"game/shapes/gun.dts\"; " +
              fields + " };");
         ShapeBaseImageData *data = nullptr;
         Sim::findObject(name, data);
         return data;
      }

      /// Script methods name (of image) that log "name slot;".
      static void logged(const char *image, std::initializer_list<const char *> names)
      {
         // Has to run before the image is mounted, since mounting already runs the entry script of
         // the first state.
         for (const char *name : names)
            eval(std::string("function ") + image + "::" + name + "(%db, %obj, %slot) { logState(\"" + name +
                 "\", %obj, %slot); }");
      }

      /// A gun that waits in "Ready", fires on the trigger for 0.064 s and
      /// goes back to "Ready" once the trigger is up.
      ShapeBaseImageData *gun()
      {
         // "After" has no timeout and leaves only when the trigger is up, so holding the trigger
         // down gives one shot and not a stream of them.
         return image("Gun", "stateName[0] = \"Ready\"; stateTransitionOnTriggerDown[0] = \"Fire\";"
                             "stateName[1] = \"Fire\"; stateFire[1] = true; stateScript[1] = \"onFire\";"
                             "stateSequence[1] = \"fire\"; stateTimeoutValue[1] = 0.064;"
                             "stateTransitionOnTimeout[1] = \"After\";"
                             "stateName[2] = \"After\"; stateTransitionOnTriggerUp[2] = \"Ready\";");
      }

      // One complete shot. A tick is 0.032 s, so three ticks make 0.096 s, past the 0.064 s that
      // "Fire" lasts. The machine is therefore waiting in "After" when the trigger is released,
      // and can get back to "Ready" for the next call.
      void shoot(ShapeBase *object)
      {
         object->setImageTriggerState(0, true);
         for (int tick = 0; tick < 3; tick++)
            object->processTick(nullptr);
         object->setImageTriggerState(0, false);
         object->processTick(nullptr);
      }

      // Its mass of 10 is the base that the mass test adds the images to.
      ShapeBaseData *carrierData = nullptr;
   };
}

TEST_F(ImageStateTest, AZeroTimeoutPassesThroughInOneCallWithItsEntryActions)
{
   // "Start" and "Pass" set no timeout value, so both are left at once; "Wait" has a whole second
   // and is where the chain comes to rest.
   ShapeBaseImageData *data =
      image("PassImage", "stateName[0] = \"Start\"; stateTransitionOnTimeout[0] = \"Pass\"; stateScript[0] = \"onStart\";"
                         "stateName[1] = \"Pass\"; stateTransitionOnTimeout[1] = \"Wait\"; stateScript[1] = \"onPass\";"
                         "stateLoadedFlag[1] = \"Loaded\";"
                         "stateName[2] = \"Wait\"; stateTimeoutValue[2] = 1; stateScript[2] = \"onWait\";");
   ASSERT_NE(data, nullptr);
   logged("PassImage", {"onStart", "onPass", "onWait", "onMount"});
   ShapeBase *object = serverObject(carrierData);
   // The image is mounted as not loaded, so the loaded state found below can only come from the
   // flag of "Pass".
   ASSERT_TRUE(object->mountImage(data, 2, false, TaggedStringHandle()));
   // onMount comes last: the whole chain runs inside the mount, before the mount's own script is
   // called.
   EXPECT_EQ(log(), "onStart 2;onPass 2;onWait 2;onMount 2;");
   EXPECT_STREQ(object->getImageState(2), "Wait");
   EXPECT_TRUE(object->getImageLoadedState(2)) << "Pass's loaded flag ran";
   // No tick has passed, so the full second is still left.
   EXPECT_FLOAT_EQ(object->getImageSlot(2)->delayTime, 1.0f);
}

TEST_F(ImageStateTest, ARingThatNeverWaitsStopsWithAnErrorNamingTheImage)
{
   // "A" leaves on its zero timeout and "B" because the image is mounted as loaded, so neither
   // state ever holds the machine.
   ShapeBaseImageData *data =
      image("RingImage", "stateName[0] = \"A\"; stateTransitionOnTimeout[0] = \"B\"; stateScript[0] = \"onA\";"
                         "stateName[1] = \"B\"; stateTransitionOnLoaded[1] = \"A\";");
   ASSERT_NE(data, nullptr);
   logged("RingImage", {"onA"});
   ShapeBase *object = serverObject(carrierData);
   // Has to exist before the mount, because the error is printed during that call.
   PrintCapture capture;
   ASSERT_TRUE(object->mountImage(data, 0, true, TaggedStringHandle()));
   EXPECT_TRUE(capture.hasError("RingImage")) << "it returns, and says which image";
   std::string calls = log();
   size_t count = 0;
   // Each search starts one character after the last hit, so every call is counted once.
   for (size_t at = calls.find("onA"); at != std::string::npos; at = calls.find("onA", at + 1))
      count++;
   // The mount enters "A" first, so entries 1, 3, 5 and so on up to 61 are the ones that log. The
   // number follows the machine's own limit and changes with it.
   EXPECT_EQ(count, 31u) << "62 entries, every other one into A";
}

TEST_F(ImageStateTest, ASelfTimeoutOnlyResetsAndCallsItsScript)
{
   // The only state times out into itself. Its script runs once on mounting and once for each
   // timeout after that.
   ShapeBaseImageData *data = image("IdleImage", "stateName[0] = \"Idle\"; stateTimeoutValue[0] = 0.1;"
                                                 "stateTransitionOnTimeout[0] = \"Idle\"; stateScript[0] = \"onIdle\";"
                                                 "stateSequence[0] = \"fire\"; stateSequenceRandomFlash[0] = true;");
   ASSERT_NE(data, nullptr);
   logged("IdleImage", {"onIdle"});
   ShapeBase *object = serverObject(carrierData);
   ASSERT_TRUE(object->mountImage(data, 0, true, TaggedStringHandle()));
   EXPECT_EQ(log(), "onIdle 0;");
   // Three ticks reach 0.096 s, just short of the 0.1 s timeout, and the fourth passes it at 0.128
   // s.
   for (int tick = 0; tick < 4; tick++)
      object->processTick(nullptr);
   EXPECT_EQ(log(), "onIdle 0;onIdle 0;") << "0.128 s: one timeout";
   // The delay starts again at its full length; the 0.028 s by which the last tick overshot is not
   // taken off.
   EXPECT_FLOAT_EQ(object->getImageSlot(0)->delayTime, 0.1f);

   // On a client the flash state puts its flash back at the start.
   TestGhost *ghost = ghostOf(object);
   // Points into the ghost's own slot, so the checks after the ticks see the changed state without
   // fetching it again.
   const ShapeBase::MountedImage *slot = ghost->getImageSlot(0);
   ASSERT_NE(slot->flashThread, nullptr);
   ASSERT_NE(slot->animThread, nullptr);
   // A time scale of zero keeps the animation thread from moving on with time, so a randomly
   // placed sequence stays where it was put.
   EXPECT_EQ(slot->animThread->timeScale, 0.0f);
   // Moves the flash off its start first. Otherwise finding it at zero after the timeout would
   // prove nothing.
   ghost->animateImage(0, 0.1f);
   EXPECT_GT(slot->flashThread->getPos(), 0.0f);
   // The same four ticks as on the server, 0.128 s, so the ghost's 0.1 s timeout passes once as
   // well.
   for (int tick = 0; tick < 4; tick++)
      ghost->processTick(nullptr);
   EXPECT_EQ(slot->flashThread->getPos(), 0.0f) << "the timeout re-placed the flash";
   EXPECT_EQ(log(), "onIdle 0;onIdle 0;") << "clients call no script";
}

TEST_F(ImageStateTest, TheFireCountWrapsAtEightAndOnlyTheServersCountFiresAClient)
{
   ASSERT_NE(gun(), nullptr);
   logged("Gun", {"onFire"});
   ShapeBase *object = serverObject(carrierData);
   ASSERT_TRUE(object->mountImage(gun(), 0, true, TaggedStringHandle()));
   TestGhost *ghost = ghostOf(object);
   EXPECT_STREQ(ghost->getImageState(0), "Ready");

   // The ghost gets no update during these shots, as if all eight had been lost on the way.
   for (int shot = 0; shot < 8; shot++)
      shoot(object);
   // Each shot raises the count by one, and the eighth takes it from 7 back to 0.
   EXPECT_EQ(object->getImageSlot(0)->fireCount, 0u);
   EXPECT_EQ(log(), "onFire 0;onFire 0;onFire 0;onFire 0;onFire 0;onFire 0;onFire 0;onFire 0;");
   // The ghost compares the count that arrives with the one it holds. Both are 0 here, so it has
   // no reason to fire.
   feed(object, ghost, ShapeBase::ImageBit);
   EXPECT_STREQ(ghost->getImageState(0), "Ready") << "eight missed shots look like none";

   object->setImageTriggerState(0, true);
   EXPECT_STREQ(object->getImageState(0), "Fire") << "the trigger runs the server's machine at once";
   // Now the count that arrives is 1 and the ghost still holds 0. That difference, not the
   // trigger, is what sends it into "Fire".
   feed(object, ghost, ShapeBase::ImageBit);
   EXPECT_STREQ(ghost->getImageState(0), "Fire");
   EXPECT_EQ(ghost->getImageSlot(0)->fireCount, 1u);
   EXPECT_FALSE(ghost->getImageTriggerState(0)) << "clients never report the trigger";

   // A client's own transitions never lead into the fire state.
   TestGhost *other = new TestGhost;
   // This ghost gets its image directly, with the trigger passed as down, and no count from a
   // server. On a server the same trigger would lead from "Ready" to "Fire" at once.
   other->setImage(0, gun(), TaggedStringHandle(), true, false, true, false);
   EXPECT_STREQ(other->getImageState(0), "Ready");
   other->tickImageState(0, 0.032f);
   EXPECT_STREQ(other->getImageState(0), "Ready");
   // It was never registered with the simulation, so it is deleted directly and not through
   // deleteObject().
   delete other;
}

TEST_F(ImageStateTest, ANewSkinOnTheMountedImageReskinsAndCancelsThePendingImage)
{
   // "Busy" forbids a change of image and has no transition out, so an image that is waiting
   // behind it would wait for good.
   ShapeBaseImageData *held = image("HeldImage", "stateName[0] = \"Busy\"; stateAllowImageChange[0] = false;");
   ShapeBaseImageData *next = image("NextImage", "stateName[0] = \"Ready\";");
   ASSERT_NE(held, nullptr);
   ShapeBase *object = serverObject(carrierData);
   ASSERT_TRUE(object->mountImage(held, 1, true, TaggedStringHandle()));
   // Drops the bit that the first mount set, so the masks read below show only what the later
   // calls did.
   object->clearDirtyMask();
   ASSERT_TRUE(object->mountImage(next, 1, true, TaggedStringHandle()));
   EXPECT_EQ(object->getMountedImage(1), held) << "the change waits";
   EXPECT_EQ(object->getPendingImage(1), next);
   // Each slot has its own bit, ImageBit shifted by the slot number. A pending image sets none, as
   // what is mounted has not changed yet.
   EXPECT_EQ(object->getDirtyMask() & (ShapeBase::ImageBit << 1), 0u);

   const TaggedStringHandle skin = TaggedStringHandle::fromText("blue");
   // Names the image that is already mounted, which counts as the latest wish for this slot and so
   // replaces the waiting one.
   object->setImage(1, held, skin, true, false, false, false);
   EXPECT_EQ(object->getPendingImage(1), nullptr);
   EXPECT_EQ(object->getImageSkinTag(1), skin.getId());
   EXPECT_NE(object->getDirtyMask() & (ShapeBase::ImageBit << 1), 0u);
   EXPECT_STREQ(object->getImageState(1), "Busy") << "only the skin changed";
}

TEST_F(ImageStateTest, ImagesAddTheirMassToTheCarrier)
{
   ShapeBaseImageData *heavy = image("HeavyImage", "mass = 2.5;");
   ASSERT_NE(heavy, nullptr);
   ShapeBase *object = serverObject(carrierData);
   EXPECT_FLOAT_EQ(object->getMass(), 10);
   // The same datablock goes into two slots and counts once for each: 10 + 2.5 + 2.5 = 15.
   // Emptying slot 0 takes one share away and leaves 12.5.
   object->mountImage(heavy, 0, true, TaggedStringHandle());
   object->mountImage(heavy, 3, true, TaggedStringHandle());
   EXPECT_FLOAT_EQ(object->getMass(), 15);
   EXPECT_FLOAT_EQ(object->getInverseMass(), 1 / 15.0f);
   object->unmountImage(0);
   EXPECT_FLOAT_EQ(object->getMass(), 12.5f);

   // With neither a mass of its own nor an image, the total is zero, and the inverse has to be
   // given as 0 instead of dividing by it.
   ShapeBase *weightless = serverObject(dataBlock("Weightless", "shapeFile = \"game/shapes/carrier.dts\"; mass = 0;"));
   EXPECT_EQ(weightless->getMass(), 0.0f);
   EXPECT_EQ(weightless->getInverseMass(), 0.0f) << "no mass, no quotient";
}

TEST_F(ImageStateTest, ImageLightIntensities)
{
   // All cases use a light time of 1000 ms. The pulse starts halfway between 0.15 and 1, at 0.575,
   // peaks at 500 ms and is lowest at 1500 ms, so a full wave takes twice the light time. The
   // weapon fire light falls in a straight line, 1 - 250 / 1000 = 0.75, and is out once the time
   // has passed.
   const struct
   {
      S32 type;
      U32 elapsed;
      bool lit;
      F32 intensity;
   } cases[] = {
      {ShapeBaseImageData::ConstantLight, 12345, true, 1.0f},
      {ShapeBaseImageData::PulsingLight, 0, true, 0.575f},
      {ShapeBaseImageData::PulsingLight, 500, true, 1.0f},
      {ShapeBaseImageData::PulsingLight, 1500, true, 0.15f},
      {ShapeBaseImageData::WeaponFireLight, 0, true, 1.0f},
      {ShapeBaseImageData::WeaponFireLight, 250, true, 0.75f},
      {ShapeBaseImageData::WeaponFireLight, 1001, false, 0.0f},
      {ShapeBaseImageData::NoLight, 0, false, 0.0f},
   };
   for (const auto &c : cases)
   {
      // Starts outside the range of real intensities, so a lit case that leaves it unwritten
      // fails.
      F32 intensity = -1;
      EXPECT_EQ(ShapeBase::MountedImage::lightIntensity(c.type, c.elapsed, 1000, &intensity), c.lit)
         << c.type << " " << c.elapsed;
      // For an unlit case only the return value counts; the intensity in the table is just a
      // filler.
      if (c.lit)
      {
         EXPECT_NEAR(intensity, c.intensity, 1e-5f) << c.type << " " << c.elapsed;
      }
   }
}

TEST_F(ImageStateTest, AMountPointOfMinusOneSitsOnTheObjectAsOneOf32Does)
{
   ShapeBase *object = serverObject(carrierData);
   MatrixF place;
   place.setPosition(Point3F(10, 20, 30));
   object->setTransform(place);
   // Node 0 lies one unit ahead of the object's origin, so y is 20 + 1 = 21. 32 is the first
   // number past the valid nodes, and -1 becomes the largest U32. Both fall back to the object's
   // own position.
   const struct
   {
      U32 node;
      F32 y;
   } cases[] = {{0, 21}, {32, 20}, {U32(-1), 20}};
   for (const auto &c : cases)
   {
      MatrixF mount;
      object->getMountTransform(c.node, &mount);
      EXPECT_EQ(mount.getPosition().y, c.y) << c.node;
      EXPECT_EQ(mount.getPosition().x, 10.0f) << c.node;
   }
   ShapeBaseImageData *data = image("LooseImage", "mountPoint = -1;");
   ASSERT_NE(data, nullptr);
   object->mountImage(data, 0, true, TaggedStringHandle());
   MatrixF transform, muzzle;
   object->getImageTransform(0, &transform);
   // With no node in between, the image's place is the object's transform multiplied by the
   // image's mount transform alone.
   MatrixF expected = place;
   expected.postMultiply(data->mountTransform);
   EXPECT_EQ(transform.getPosition().y, expected.getPosition().y);
   EXPECT_EQ(transform.getPosition().z, expected.getPosition().z);
   object->getMuzzleTransform(0, &muzzle);
   // Reuses transform, whose earlier value has already been checked.
   object->getImageNamedNodeTransform(0, "muzzlePoint", &transform);
   EXPECT_EQ(muzzle.getPosition().y, transform.getPosition().y) << "the muzzle is the named node";
}

TEST_F(ImageStateTest, ALitImageKeepsItsCarrierInTheLightSetOnBothSides)
{
   ShapeBaseImageData *lamp = image("LampImage", "lightType = \"PulsingLight\"; lightTime = 1000; lightRadius = 4;");
   ASSERT_NE(lamp, nullptr);
   ASSERT_NE(Sim::gLightSet, nullptr);
   ShapeBase *object = serverObject(carrierData);
   object->mountImage(lamp, 1, true, TaggedStringHandle());
   EXPECT_GE(S32(Sim::gLightSet->size()), 1);
   TestGhost *ghost = ghostOf(object);
   // Looks for one particular object, since the size of the set alone would not tell which side
   // had joined.
   const auto member = [](SimObject *who) {
      for (U32 i = 0; i < Sim::gLightSet->size(); i++)
         if (Sim::gLightSet->at(i) == who)
            return true;
      return false;
   };
   EXPECT_TRUE(member(object));
   // Server object and ghost live in one process here, so both sides are found in the same set.
   EXPECT_TRUE(member(ghost)) << "the ghost's image lights its frames";
   object->unmountImage(1);
   // Sends slot 1's bit, so the ghost learns that its image is gone and leaves the set as well.
   feed(object, ghost, ShapeBase::ImageBit << 1);
   EXPECT_FALSE(member(object));
   EXPECT_FALSE(member(ghost));
}

namespace
{
   // Image emitters run on clients, in the client's scene and particle pool.
   class ImageEmitterTest : public ImageStateTest
   {
   protected:
      // The scene and the pool are opened before any image is mounted, because entering a state
      // with an emitter starts it at once.
      void SetUp() override
      {
         ImageStateTest::SetUp();
         openClientScene();
         ParticlePool::init();
         // Both emitters use the same particle, so running() can tell them apart only by their
         // datablock.
         eval("datablock ParticleData(PuffBit) { lifetimeMS = 100; };"
              "datablock ParticleEmitterData(Puff) { particles = \"PuffBit\"; };"
              "datablock ParticleEmitterData(Spark) { particles = \"PuffBit\"; };");
      }

      // The base goes first, so that whatever it ends still finds the client's scene and the
      // particle pool.
      void TearDown() override
      {
         ImageStateTest::TearDown();
         closeClientScene();
         ParticlePool::destroy();
      }

      /// The slot's record running the emitter datablock, or null.
      static const ShapeBase::MountedImage::ImageEmitter *running(ShapeBase *object, const char *name)
      {
         ParticleEmitterData *data = nullptr;
         Sim::findObject(name, data);
         // A record without an emitter is free and is skipped. The pointer returned leads into the
         // slot itself, so the caller can watch the record's time change.
         for (const ShapeBase::MountedImage::ImageEmitter &record : object->getImageSlot(0)->emitter)
            if (record.emitter && record.emitter->getEmitterData() == data)
               return &record;
         return nullptr;
      }
   };
}

TEST_F(ImageEmitterTest, AStateStartingARunningEmitterExtendsItAndNeverShortensIt)
{
   // Each state lasts 0.1 s and every step below is 0.125 s, so one tickImageState() call makes
   // exactly one transition. "Long" and "Short" share Puff with different times, and "Other"
   // brings in a second emitter.
   ShapeBaseImageData *data = image(
      "SmokerImage",
      "stateName[0] = \"Long\"; stateEmitter[0] = Puff; stateEmitterTime[0] = 0.5; stateTimeoutValue[0] = 0.1;"
      "stateTransitionOnTimeout[0] = \"Short\";"
      "stateName[1] = \"Short\"; stateEmitter[1] = Puff; stateEmitterTime[1] = 0.2; stateTimeoutValue[1] = 0.1;"
      "stateTransitionOnTimeout[1] = \"Other\";"
      "stateName[2] = \"Other\"; stateEmitter[2] = Spark; stateEmitterTime[2] = 0.3; stateTimeoutValue[2] = 0.1;"
      "stateTransitionOnTimeout[2] = \"Long\";");
   ASSERT_NE(data, nullptr);
   TestGhost *ghost = new TestGhost;
   ghost->setImage(0, data, TaggedStringHandle(), true, false, true, false);
   ASSERT_STREQ(ghost->getImageState(0), "Long");
   const ShapeBase::MountedImage::ImageEmitter *puff = running(ghost, "Puff");
   ASSERT_TRUE(puff);
   // Kept to show later that the emitter was extended in place and not replaced by a new one.
   ParticleEmitter *const first = puff->emitter;
   EXPECT_FLOAT_EQ(puff->time, 0.5f);

   // animateImage() takes time off the emitters and tickImageState() moves the machine. Ageing
   // comes first, so "Short" finds 0.5 - 0.125 = 0.375 s left and its own 0.2 s changes nothing.
   ghost->animateImage(0, 0.125f);
   ghost->tickImageState(0, 0.125f);
   ASSERT_STREQ(ghost->getImageState(0), "Short");
   EXPECT_EQ(running(ghost, "Puff"), puff) << "the same record";
   EXPECT_EQ(puff->emitter, first) << "and the same emitter";
   EXPECT_FLOAT_EQ(puff->time, 0.375f) << "0.2 s would shorten it: kept";

   // There is no animateImage() call before this one, so Puff keeps its 0.375 s while the machine
   // moves on.
   ghost->tickImageState(0, 0.125f);
   ASSERT_STREQ(ghost->getImageState(0), "Other");
   const ShapeBase::MountedImage::ImageEmitter *spark = running(ghost, "Spark");
   ASSERT_TRUE(spark) << "another emitter takes another record";
   EXPECT_NE(spark, puff);
   EXPECT_FLOAT_EQ(spark->time, 0.3f);

   // Takes 0.125 s off both records: Puff falls from 0.375 to 0.25 s and Spark from 0.3 to 0.175
   // s. Going back into "Long" then raises Puff alone.
   ghost->animateImage(0, 0.125f);
   ghost->tickImageState(0, 0.125f);
   ASSERT_STREQ(ghost->getImageState(0), "Long");
   EXPECT_EQ(puff->emitter, first);
   EXPECT_FLOAT_EQ(puff->time, 0.5f) << "0.25 s left: extended to the state's 0.5";
   EXPECT_FLOAT_EQ(spark->time, 0.175f);
   delete ghost;
}
