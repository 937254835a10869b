// A client vehicle's effects frame by frame: dust raised over terrain within
// its trigger height, damage smoke from each area once the damage reaches a
// tolerance, spray and the wake sound over water that stop the first frame
// no water lies below, emitters that outlive the vehicle until their
// particles die, and tire particles from slipping tires on terrain.
#include "shapeBaseTestSupport.h"

#include "audio/audio.h"
#include "audio/audioDevice.h"
#include "game/fx/particleEmitter.h"
#include "game/fx/particlePool.h"
#include "game/vehicles/wheeledVehicle.h"
#include "testing/soundWriter.h"
#include "testing/waveBackend.h"

#include <gtest/gtest.h>

namespace
{
   /// A client slab of the given type whose top face, at z = 0, stops
   /// rays coming down.
   class Slab : public SceneObject
   {
   public:
      Slab(U32 type, const Box3F &box)
      {
         // Marked as a ghost in the constructor, before registration, so the slab is already a
         // client object when onAdd puts it in the scene.
         mNetFlags |= IsGhost;
         // Assigned and not or-ed in, so the slab is of this type alone and terrain cannot also
         // count as water.
         mTypeMask = type;
         mObjBox = box;
         // castRay compares the ray with mObjBox directly, so the slab has to stay at this
         // transform; moved elsewhere, its box and the world would no longer share coordinates.
         SceneObject::setTransform(MatrixF());
      }
      bool onAdd() override
      {
         // The slab enters the scene only after the base class has accepted it.
         if (!SceneObject::onAdd())
            return false;
         enterScene();
         return true;
      }
      void onRemove() override
      {
         // The reverse of onAdd: out of the scene first, then the base class clean-up.
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         const F32 top = mObjBox.max.z;
         // Only a ray that starts on or above the top and ends strictly below it can hit. This
         // also keeps the divisor on the next step above zero.
         if (!(start.z >= top && end.z < top))
            return false;
         // The fraction of the ray used up at the top face. From z = 2 to z = -2 with the top at
         // 0, t is 2 / 4 = 0.5, the middle of the ray.
         const F32 t = (start.z - top) / (start.z - end.z);
         const Point3F at = start.plus(end.minus(start).times(t));
         // The crossing point must lie within the box's sides, edges included; past them the ray
         // goes by the slab.
         if (at.x < mObjBox.min.x || at.x > mObjBox.max.x || at.y < mObjBox.min.y || at.y > mObjBox.max.y)
            return false;
         hit->t = t;
         hit->point = at;
         hit->normal.set(0, 0, 1);
         hit->object = this;
         hit->material = 0;
         return true;
      }
   };

   class ClientVehicle : public WheeledVehicle
   {
   public:
      // Set before registration, so the vehicle is a client object from the start.
      ClientVehicle() { mNetFlags |= IsGhost; }
   };

   // A missing emitter counts as 0, the same as one that threw nothing. A test that expects 0
   // therefore needs its own check that the emitter exists.
   U32 count(ParticleEmitter *emitter) { return emitter ? emitter->getParticleCount() : 0; }

   class VehicleEffectsTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         // The pool has to be there before a vehicle can emit, and it is destroyed last in
         // TearDown.
         ParticlePool::init();
         waveBackend::outputFile();
         putGameShape("car");
         ASSERT_EQ(std::system("mkdir -p game/sounds"), 0);
         soundWriter::Tone tone;
         tone.seconds = 1;
         ASSERT_TRUE(soundWriter::writeTone("game/sounds/wake.wav", tone));
         // Grit lives 100 seconds, far longer than a test advances, so particle counts never fall
         // and equal counts mean nothing was thrown. A period of 10 ms gives about 10 particles
         // for each 0.1 s step. Dust and Smoke have no ejection speed, so their particles can be
         // checked where they were born.
         eval("datablock ParticleData(Grit) { lifetimeMS = 100000; };"
              "datablock ParticleEmitterData(Dust) { particles = \"Grit\"; ejectionPeriodMS = 10;"
              " ejectionVelocity = 0; velocityVariance = 0; };"
              "datablock ParticleEmitterData(Smoke) { particles = \"Grit\"; ejectionPeriodMS = 10;"
              " ejectionVelocity = 0; velocityVariance = 0; };"
              "datablock ParticleEmitterData(Bubbles) { particles = \"Grit\"; ejectionPeriodMS = 10; };"
              "datablock ParticleEmitterData(Spray) { particles = \"Grit\"; ejectionPeriodMS = 10; };"
              "datablock AudioDescription(Loop) { volume = 1; isLooping = true; is3D = false; };"
              "datablock AudioProfile(Wake) { filename = \"game/sounds/wake.wav\"; description = Loop; };"
              "datablock WheeledVehicleData(EffectCar) { shapeFile = \"game/shapes/car.dts\"; mass = 200;"
              " maxDamage = 100; dustEmitter = Dust; triggerDustHeight = 3; dustHeight = 0.5;"
              " damageEmitter[0] = Smoke; damageEmitter[1] = Smoke; damageEmitter[2] = Bubbles;"
              " damageEmitterOffset[0] = \"1 0 0\"; damageEmitterOffset[1] = \"-1 0 0\";"
              " damageLevelTolerance[0] = 0.6; damageLevelTolerance[1] = 0.3; numDmgEmitterAreas = 2;"
              " splashEmitter[0] = Spray; splashFreqMod = 300; splashVelEpsilon = 0.5; waterWakeSound = Wake;"
              " tireEmitter = Dust; };"
              "datablock WheeledVehicleTire(EffectTire) { radius = 0.5; };"
              "datablock WheeledVehicleSpring(EffectSpring) { length = 0.5; };");
         ASSERT_TRUE(Sim::findObject("EffectCar", data));
      }

      void TearDown() override
      {
         // The base class goes first, because objects it removes may still hold particles from the
         // pool.
         ShapeBaseTestBase::TearDown();
         ParticlePool::destroy();
      }

      static Slab *slab(U32 type, const Box3F &box)
      {
         Slab *object = new Slab(type, box);
         EXPECT_TRUE(object->registerObject());
         // The tests never delete a slab themselves; it stays in the root group.
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      ClientVehicle *vehicle(const Point3F &position)
      {
         ClientVehicle *object = new ClientVehicle;
         // The datablock and the transform are both set before registerObject, so onAdd finds the
         // vehicle complete and in place.
         object->setDataBlock(data);
         MatrixF placed;
         placed.setPosition(position);
         object->setTransform(placed);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      static void place(Vehicle *object, const Point3F &position)
      {
         // Replaces the whole transform, so any rotation the object had is lost with its old
         // position.
         MatrixF placed;
         placed.setPosition(position);
         object->setTransform(placed);
      }

      // Found by SetUp and handed to each car that vehicle() makes.
      WheeledVehicleData *data = nullptr;
   };
}

TEST_F(VehicleEffectsTest, DustRisesFromTerrainWithinTheTriggerHeightOnly)
{
   // The top face at z = 0 lies 2 below the car, inside triggerDustHeight 3.
   slab(GameBase::TerrainObjectType, Box3F(-50, -50, -1, 50, 50, 0));
   ClientVehicle *car = vehicle(Point3F(3, 4, 2));
   ASSERT_NE(car->getDustEmitter(), nullptr);
   car->advanceTime(0.1f);
   ParticleEmitter *dust = car->getDustEmitter();
   ASSERT_GE(count(dust), 5u) << "0.1 s at one particle each 10 ms";
   // Born at the ground below, raised by dustHeight.
   EXPECT_NEAR(dust->getParticles()->position.x, 3, 1e-4f);
   EXPECT_NEAR(dust->getParticles()->position.y, 4, 1e-4f);
   EXPECT_NEAR(dust->getParticles()->position.z, 0.5f, 1e-4f);

   // The car is only moved, not replaced, so the emitter keeps its earlier particles and the check
   // is that none are added.
   const U32 before = count(dust);
   place(car, Point3F(3, 4, 3.5f));
   car->advanceTime(0.1f);
   EXPECT_EQ(count(dust), before) << "3.5 above the ground, over triggerDustHeight";
}

TEST_F(VehicleEffectsTest, DamageSmokesFromEachAreaOnceEitherToleranceIsReached)
{
   // No water slab is placed in this test, which is why entry 2 must stay at 0 throughout.
   ClientVehicle *car = vehicle(Point3F(0, 0, 10));
   ParticleEmitter *smoke = car->getDamageEmitter(0);
   ASSERT_NE(smoke, nullptr);
   ASSERT_NE(smoke, car->getDamageEmitter(1)) << "one emitter an entry";
   // The areas have tolerances 0.6 and 0.3 and maxDamage is 100. Damage 29 gives 0.29 and reaches
   // neither; 30 reaches just the second, yet both areas must smoke; 80 is over both.
   const struct
   {
      F32 damage;
      bool smokes;
   } cases[] = {{29, false}, {30, true}, {80, true}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.damage);
      car->setDamageLevel(c.damage);
      // Counted anew for each case, as the particles of the earlier ones are still alive.
      const U32 first = count(car->getDamageEmitter(0)), second = count(car->getDamageEmitter(1));
      car->advanceTime(0.1f);
      EXPECT_EQ(count(car->getDamageEmitter(0)) > first, c.smokes);
      EXPECT_EQ(count(car->getDamageEmitter(1)) > second, c.smokes);
      EXPECT_EQ(count(car->getDamageEmitter(2)), 0u) << "bubbles only under water";
   }
   // Each area's smoke starts at its offset from the vehicle.
   EXPECT_NEAR(car->getDamageEmitter(0)->getParticles()->position.x, 1, 0.3f);
   // The offsets are 2 apart and the tolerance is 0.3, so swapped areas would fail.
   EXPECT_NEAR(car->getDamageEmitter(1)->getParticles()->position.x, -1, 0.3f);
}

TEST_F(VehicleEffectsTest, SprayAndWakeStopTheFirstFrameWithoutWater)
{
   // The wake handle is expected to be a real one, so the device has to be open before the first
   // frame.
   ASSERT_TRUE(alxOpenDevice());
   slab(GameBase::WaterObjectType, Box3F(-20, -20, -5, 20, 20, 0));
   ClientVehicle *car = vehicle(Point3F(0, 0, -0.2f));
   // 5 is well over splashVelEpsilon 0.5, and the car sits 0.2 under the surface.
   car->rigid.linearVelocity.set(0, 5, 0);
   car->advanceTime(0.1f);
   ParticleEmitter *spray = car->getSplashEmitter(0);
   ASSERT_NE(spray, nullptr);
   EXPECT_GT(count(spray), 0u);
   EXPECT_NEAR(spray->getParticles()->position.z, 0, 0.5f) << "from the surface";
   EXPECT_NE(car->getWaterWakeHandle(), NullAudioHandle);

   // Slower than splashVelEpsilon: the wake goes on, no spray.
   U32 before = count(spray);
   car->rigid.linearVelocity.set(0, 0.4f, 0);
   car->advanceTime(0.1f);
   EXPECT_EQ(count(spray), before);
   EXPECT_NE(car->getWaterWakeHandle(), NullAudioHandle);

   car->rigid.linearVelocity.set(0, 5, 0);
   // The water ends at x = 20. The height stays the same, so the missing water is the only thing
   // that changes.
   place(car, Point3F(30, 0, -0.2f));
   // Set again so the result does not hang on what the move did to the velocity. A slow car would
   // throw no spray for the other reason, and the check would prove nothing.
   car->rigid.linearVelocity.set(0, 5, 0);
   before = count(spray);
   car->advanceTime(0.1f);
   EXPECT_EQ(count(spray), before) << "no new spray the first frame off the water";
   EXPECT_EQ(car->getWaterWakeHandle(), NullAudioHandle);
   // The vehicle goes while the device is still open, so any sound it holds can be stopped first.
   car->deleteObject();
   alxCloseDevice();
}

TEST_F(VehicleEffectsTest, EmittersFadeOutAfterTheVehicleIsGone)
{
   slab(GameBase::TerrainObjectType, Box3F(-50, -50, -1, 50, 50, 0));
   ClientVehicle *car = vehicle(Point3F(0, 0, 2));
   // Gives the emitter particles to outlive the car with; without them there would be nothing to
   // keep it.
   car->advanceTime(0.1f);
   ParticleEmitter *dust = car->getDustEmitter();
   // Taken before the deletion, because dust may be read again only once a lookup by id has shown
   // that it still exists.
   const SimObjectId id = dust->getId();
   car->deleteObject();
   ASSERT_EQ(Sim::findObject(id), dust) << "still there with its particles";
   EXPECT_GT(count(dust), 0u);
}

TEST_F(VehicleEffectsTest, SlippingTiresOnTerrainThrowParticlesAndGrippingOnesDoNot)
{
   slab(GameBase::TerrainObjectType, Box3F(-50, -50, -1, 50, 50, 0));
   ClientVehicle *car = vehicle(Point3F(0, 0, 1.2f));
   for (S32 i = 0; i < 4; i++)
   {
      ASSERT_TRUE(car->setWheelTire(i, "EffectTire"));
      ASSERT_TRUE(car->setWheelSpring(i, "EffectSpring"));
      // Makes the zero counts further down mean that no particle was thrown, not that the wheel
      // has no emitter.
      ASSERT_NE(car->getWheel(i).emitter, nullptr);
   }
   car->rigid.linearVelocity.set(0, 10, 0);
   // Just this wheel is made to slip. The others travel at the same speed, so skid is what sets
   // them apart.
   car->getWheel(0).skid = 1;
   car->advanceTime(0.1f);
   // Tire particles need ground under the wheel, so a car placed too high should fail here and not
   // in the counts.
   ASSERT_TRUE(car->getWheel(0).surface.contact);
   // (10 / 40) x 100 ms x skid 1: 25 ms at one particle each 10 ms.
   EXPECT_GE(count(car->getWheel(0).emitter), 2u);
   EXPECT_NEAR(car->getWheel(0).emitter->getParticles()->position.z, 0, 0.3f) << "at the contact";
   for (S32 i = 1; i < 4; i++)
      EXPECT_EQ(count(car->getWheel(i).emitter), 0u) << "wheel " << i << " grips";

   // Slower than 1 unit a second nothing is thrown.
   const U32 before = count(car->getWheel(0).emitter);
   car->rigid.linearVelocity.set(0, 0.9f, 0);
   car->advanceTime(0.1f);
   EXPECT_EQ(count(car->getWheel(0).emitter), before);
}
