// Shape-based objects: damage and its states with their callbacks, repair
// from a reserve, energy, triggers, the cloak and the fade as clients get
// them, the invincible effect and the liquid and physical-zone state.
#include "shapeBaseTestSupport.h"

#include "game/moveManager.h"
#include "game/physicalZone.h"
#include "terrain/waterBlock.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <gtest/gtest.h>

namespace
{
   // The script callbacks append their name and argument to $log, so one string comparison checks
   // which of them ran, in what order and how often.
   class ShapeBaseTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         path = putShape("object");
         // The callbacks belong to the name TestData, so make has to give its datablock exactly
         // that name for them to be found.
         eval("function TestData::onDamage(%db, %obj, %delta) { $log = $log @ \"onDamage \" @ %delta @ \";\"; }"
              "function TestData::onEnabled(%db, %obj, %last) { $log = $log @ \"onEnabled \" @ %last @ \";\"; }"
              "function TestData::onDisabled(%db, %obj, %last) { $log = $log @ \"onDisabled \" @ %last @ \";\"; }"
              "function TestData::onDestroyed(%db, %obj, %last) { $log = $log @ \"onDestroyed \" @ %last @ \";\"; }"
              "function TestData::onTrigger(%db, %obj, %i, %on) { $log = $log @ \"onTrigger \" @ %i @ %on @ \";\"; }");
      }

      ShapeBase *make(const std::string &fields = "")
      {
         data = dataBlock("TestData", "shapeFile = \"" + path + "\"; " + fields);
         EXPECT_NE(data, nullptr);
         // A failed datablock gives null instead of an object without data; the tests assert on
         // it.
         return data ? serverObject(data) : nullptr;
      }

      std::string path;
      ShapeBaseData *data = nullptr;
   };
}

TEST_F(ShapeBaseTest, DamageIsClampedAndTheCallbackGetsWhatWasApplied)
{
   ShapeBase *object = make("maxDamage = 2;");
   ASSERT_NE(object, nullptr);
   ASSERT_NE(object->getShapeInstance(), nullptr);
   object->setDamageLevel(0.5f);
   // The 7 is cut to maxDamage 2, so the callback gets 2 - 0.5 = 1.5 and not the 6.5 asked for.
   object->setDamageLevel(2 + 5);
   EXPECT_EQ(object->getDamageLevel(), 2.0f);
   EXPECT_EQ(log(), "onDamage 0.5;onDamage 1.5;");
   // The 9 is also cut to 2, which equals the current level.
   object->setDamageLevel(9);
   EXPECT_EQ(log(), "onDamage 0.5;onDamage 1.5;") << "no change, no callback";
   EXPECT_EQ(method(object, "getDamagePercent"), "1");
   object->applyDamage(-1);
   EXPECT_EQ(object->getDamageLevel(), 2.0f) << "negative damage is ignored";
}

TEST_F(ShapeBaseTest, DamageStatesRunTheirCallbacksWithTheStateLeft)
{
   ShapeBase *object = make();
   ASSERT_NE(object, nullptr);
   // The step from Enabled to Destroyed passes Disabled, so both callbacks run, and both get the
   // state held before the call rather than the one in between.
   object->setDamageState(ShapeBase::Destroyed);
   EXPECT_EQ(log(), "onDisabled Enabled;onDestroyed Enabled;");
   Con::setVariableString("log", "");
   // Going back from Destroyed to Disabled is silent: onDisabled runs only on the way down.
   object->setDamageState(ShapeBase::Disabled);
   EXPECT_EQ(log(), "") << "Destroyed to Disabled";
   object->setDamageState(ShapeBase::Enabled);
   EXPECT_EQ(log(), "onEnabled Disabled;");
   // State names are matched without regard to case, and the getter returns the standard spelling.
   EXPECT_EQ(method(object, "setDamageState", {"disabled"}), "1");
   EXPECT_EQ(method(object, "getDamageState"), "Disabled");
   // An unknown name returns 0 and leaves the state as it was.
   EXPECT_EQ(method(object, "setDamageState", {"Broken"}), "0");
   EXPECT_EQ(method(object, "getDamageState"), "Disabled");
}

TEST_F(ShapeBaseTest, OutsideEnabledEnergyIsZeroAndFrozen)
{
   ShapeBase *object = make("maxEnergy = 100;");
   ASSERT_NE(object, nullptr);
   object->setEnergyLevel(150);
   EXPECT_EQ(object->getEnergyLevel(), 100.0f);
   object->setEnergyLevel(50);
   object->setRechargeRate(2);
   // One tick adds the recharge rate once: 50 + 2 = 52, or 0.52 of the maximum 100.
   object->processTick(nullptr);
   EXPECT_EQ(object->getEnergyLevel(), 52.0f);
   EXPECT_FLOAT_EQ(object->getEnergyValue(), 0.52f);
   object->setDamageState(ShapeBase::Disabled);
   EXPECT_EQ(object->getEnergyLevel(), 0.0f);
   // Neither setting a level nor the recharge rate of 2, still in force, may raise the energy of a
   // disabled object.
   object->setEnergyLevel(20);
   object->processTick(nullptr);
   EXPECT_EQ(object->getEnergyLevel(), 0.0f);
}

TEST_F(ShapeBaseTest, EnergyFractionsOverNothingAreZero)
{
   ShapeBase *plain = make();
   ASSERT_NE(plain, nullptr);
   // With a maximum of 0 the fraction would be 0 / 0, so it has to be caught and given as 0.
   plain->setEnergyLevel(5);
   EXPECT_EQ(plain->getEnergyValue(), 0.0f) << "maxEnergy 0";
   ShapeBaseData *inherits = dataBlock("Inherits", "shapeFile = \"" + path + "\"; inheritEnergyFromMount = true;"
                                                   "maxEnergy = 10;");
   ASSERT_NE(inherits, nullptr);
   ShapeBase *object = serverObject(inherits);
   // The object takes its energy from what it is mounted on. It has no mount, so its level reads 0
   // although its own maximum is 10.
   object->setEnergyLevel(5);
   EXPECT_EQ(object->getEnergyLevel(), 0.0f) << "no mount";
   EXPECT_EQ(object->getEnergyValue(), 0.0f);
   ShapeBaseData *zero = dataBlock("ZeroMax", "shapeFile = \"" + path + "\"; maxDamage = 0;");
   ShapeBase *fragile = serverObject(zero);
   // The same division for damage: the level is cut to the maximum 0, and the fraction must still
   // be a number.
   fragile->setDamageLevel(1);
   EXPECT_EQ(fragile->getDamageValue(), 0.0f);
}

TEST_F(ShapeBaseTest, RepairComesFromTheReserveAtTheDatablocksRate)
{
   ShapeBase *object = make("repairRate = 0.0033;");
   ASSERT_NE(object, nullptr);
   object->setDamageLevel(0.5f);
   object->applyRepair(0.01f);
   // Three ticks take 0.0033 each from the reserve of 0.01. The fourth takes the 0.0001 that is
   // left and stops at 0.49, and the fifth finds nothing.
   const F32 expected[] = {0.4967f, 0.4934f, 0.4901f, 0.49f, 0.49f};
   for (F32 level : expected)
   {
      object->processTick(nullptr);
      EXPECT_NEAR(object->getDamageLevel(), level, 1e-5f);
   }
   // The reserve is used up by now, so what is read below comes from the second applyRepair alone.
   object->setDamageLevel(0.005f);
   object->applyRepair(1);
   EXPECT_FLOAT_EQ(object->getRepairReserve(), 0.005f) << "the reserve is cut to the damage";
}

TEST_F(ShapeBaseTest, TriggersCallOncePerChange)
{
   ShapeBase *object = make();
   ASSERT_NE(object, nullptr);
   Move move = NullMove;
   move.trigger[0] = true;
   object->processTick(&move);
   // The second tick with the same move must add nothing to the log.
   object->processTick(&move);
   move.trigger[0] = false;
   // One tick can carry several changes; they are reported in order of the trigger's index, so the
   // release of 0 comes before the press of 5.
   move.trigger[5] = true;
   object->processTick(&move);
   // Index and state are written together: "01" is trigger 0 pressed, "00" is trigger 0 released
   // and "51" is trigger 5 pressed.
   EXPECT_EQ(log(), "onTrigger 01;onTrigger 00;onTrigger 51;");
}

TEST_F(ShapeBaseTest, TheDamageThreadFollowsTheLevel)
{
   ShapeBase *object = make("destroyedLevel = 0.8;");
   ASSERT_NE(object, nullptr);
   TSShapeInstance *instance = object->getShapeInstance();
   ASSERT_EQ(instance->getThreads().size(), 2u);
   // The thread's position is the damage over destroyedLevel: 0.4 / 0.8 = 0.5.
   object->setDamageLevel(0.4f);
   EXPECT_FLOAT_EQ(instance->getThreads()[0]->getPos(), 0.5f);
   // 0.9 / 0.8 is 1.125, which is cut to the end of the sequence.
   object->setDamageLevel(0.9f);
   EXPECT_FLOAT_EQ(instance->getThreads()[0]->getPos(), 1.0f);
   // A destroyed object goes back to the start of its damage sequence although the level is still
   // 0.9, and the second thread moves to its end.
   object->setDamageState(ShapeBase::Destroyed);
   EXPECT_FLOAT_EQ(instance->getThreads()[0]->getPos(), 0.0f);
   EXPECT_FLOAT_EQ(instance->getThreads()[1]->getPos(), 1.0f) << "the Visibility thread";
}

TEST_F(ShapeBaseTest, DamageAndStateReachTheGhost)
{
   ShapeBase *object = make("maxDamage = 2;");
   ASSERT_NE(object, nullptr);
   object->setDamageLevel(1);
   object->setDamageState(ShapeBase::Disabled);
   TestGhost *ghost = ghostOf(object);
   // The level travels as a fraction in 6 bits, so one step is 2 / 63, about 0.032. Half the
   // maximum falls between two steps, hence the tolerance.
   EXPECT_NEAR(ghost->getDamageLevel(), 1.0f, 2.0f / 63);
   EXPECT_EQ(ghost->getDamageState(), ShapeBase::Disabled);
   EXPECT_EQ(log(), "onDamage 1;onDisabled Enabled;") << "ghosts raise no callbacks";
}

TEST_F(ShapeBaseTest, AFadeDelayGoesOutWhenItHasPassed)
{
   ShapeBase *object = make();
   ASSERT_NE(object, nullptr);
   TestGhost *ghost = ghostOf(object);
   object->clearDirtyMask();
   // The fade lasts 1 s after a delay of 0.5 s and leads to invisible.
   object->startFade(1000 / 1000.0f, 500 / 1000.0f, true);
   EXPECT_NE(object->getDirtyMask() & ShapeBase::CloakBit, 0u);
   // An update sent during the delay must not start the fade on the client.
   feed(object, ghost, ShapeBase::CloakBit);
   EXPECT_FALSE(ghost->isFading()) << "still in its delay";
   EXPECT_EQ(ghost->getFadeVal(), 1.0f);
   object->clearDirtyMask();
   // A tick is 32 ms, so 15 ticks make 480 ms, just short of the delay, and the 16th reaches 512
   // ms. Only then is the cloak bit set again to send the fade.
   for (int tick = 1; tick <= 15; tick++)
      object->processTick(nullptr);
   EXPECT_EQ(object->getDirtyMask() & ShapeBase::CloakBit, 0u) << "0.48 s";
   object->processTick(nullptr);
   EXPECT_NE(object->getDirtyMask() & ShapeBase::CloakBit, 0u) << "0.512 s";
   feed(object, ghost, ShapeBase::CloakBit);
   EXPECT_TRUE(ghost->isFading());
   // A quarter of the 1 s fade has passed, so 0.75 is left; the client does not repeat the delay.
   ghost->advanceTime(0.25f);
   EXPECT_FLOAT_EQ(ghost->getFadeVal(), 0.75f) << "clients fade at once";
   ghost->advanceTime(1);
   EXPECT_FALSE(ghost->isFading());
   EXPECT_EQ(ghost->getFadeVal(), 0.0f);

   // A fade of no length ends at once.
   ghost->startFade(0, 0, false);
   // No time has passed over no length, and the fade must still finish at its end value instead of
   // dividing 0 by 0.
   ghost->advanceTime(0);
   EXPECT_FALSE(ghost->isFading());
   EXPECT_EQ(ghost->getFadeVal(), 1.0f);
}

TEST_F(ShapeBaseTest, ACloakSetBeforeTheAddStartsFullyCloaked)
{
   ShapeBase *object = make();
   ASSERT_NE(object, nullptr);
   EXPECT_EQ(method(object, "setCloaked", {"1"}), "");
   EXPECT_EQ(method(object, "isCloaked"), "1");
   // The ghost is left unregistered, so the update counts as its starting state and the cloak is
   // complete without any time passing.
   TestGhost *early = ghostOf(object, false);
   EXPECT_EQ(early->getCloakLevel(), 1.0f);
   // It was never registered, so it is deleted directly and not through deleteObject.
   delete early;

   ShapeBase *open = make();
   TestGhost *ghost = ghostOf(open);
   EXPECT_EQ(ghost->getCloakLevel(), 0.0f);
   open->setCloakedState(true);
   feed(open, ghost, ShapeBase::CloakBit);
   EXPECT_EQ(ghost->getCloakLevel(), 0.0f) << "an added ghost cloaks over time";
   // Half the cloak after 0.25 s means that the whole change takes 0.5 s; the further second
   // overshoots and is cut at 1.
   ghost->advanceTime(0.25f);
   EXPECT_FLOAT_EQ(ghost->getCloakLevel(), 0.5f);
   ghost->advanceTime(1);
   EXPECT_EQ(ghost->getCloakLevel(), 1.0f);
}

TEST_F(ShapeBaseTest, TheInvincibleEffectRunsOnClientsForItsTime)
{
   ShapeBase *object = make();
   ASSERT_NE(object, nullptr);
   TestGhost *ghost = ghostOf(object);
   method(object, "setInvincibleMode", {"1", "0.1"});
   EXPECT_EQ(object->getInvincibleEffect(), 0.0f) << "the server only sends it";
   feed(object, ghost, ShapeBase::InvincibleBit);
   F32 highest = 0;
   // The effect changes from frame to frame, so the highest value over 20 frames, 0.64 s, is kept
   // instead of one sample.
   for (int frame = 0; frame < 20; frame++)
   {
      ghost->advanceTime(0.032f);
      highest = std::max(highest, ghost->getInvincibleEffect());
   }
   EXPECT_GT(highest, 0.3f);
   // Forty more frames bring the total to 1.92 s, well past the 1 s asked for, and the effect has
   // to be back at exactly 0.
   for (int frame = 0; frame < 40; frame++)
      ghost->advanceTime(0.032f);
   EXPECT_EQ(ghost->getInvincibleEffect(), 0.0f);
}

TEST_F(ShapeBaseTest, EachObjectKeepsItsOwnLiquid)
{
   ShapeBase *wet = make("drag = 0.5; density = 2;");
   ShapeBase *dry = serverObject(data);
   ASSERT_NE(wet, nullptr);
   // The position is the block's low corner, so the water reaches from -50 to 50 across and from z
   // -20 up to its surface at 0.
   eval("new WaterBlock(Lake) { position = \"-50 -50 -20\"; scale = \"100 100 20\"; liquidType = \"RiverWater\";"
        " viscosity = 10; density = 3; };");
   ASSERT_NE(Sim::findObject("Lake"), nullptr);
   MatrixF place;
   place.setPosition(Point3F(0, 0, -10));
   // At z -10 the object's box spans -11 to -4 and is completely under the surface; the other
   // object, at x 200, is far outside.
   wet->setTransform(place);
   place.setPosition(Point3F(200, 0, 0));
   dry->setTransform(place);
   wet->updateLiquidState();
   // The dry object is updated after the wet one, so values kept in common would show up in it.
   dry->updateLiquidState();
   EXPECT_EQ(wet->getLiquidType(), 2u);
   EXPECT_EQ(wet->getLiquidHeight(), 0.0f);
   EXPECT_EQ(wet->getWaterCoverage(), 1.0f);
   // Coverage 1 times the datablock's drag 0.5 times the viscosity 10 gives 5. Buoyancy is
   // coverage times the water's density over the object's own, 3 / 2 = 1.5.
   EXPECT_FLOAT_EQ(wet->getDrag(), 1 * 0.5f * 10);
   EXPECT_FLOAT_EQ(wet->getBuoyancy(), 1 * 3 / 2.0f);
   EXPECT_EQ(dry->getLiquidType(), 0u) << "no water, not the other's";
   EXPECT_EQ(dry->getWaterCoverage(), 0.0f);
   EXPECT_EQ(dry->getDrag(), 0.5f);
   // The answer depends on the point given, not on where the object stands.
   EXPECT_TRUE(wet->isPointInWater(Point3F(10, 10, -1)));
   EXPECT_FALSE(wet->isPointInWater(Point3F(10, 10, 1)));

   // Partly out of the water: the box (-2, -4, -1)-(3, 2, 6) from z -5 to 2.
   place.setPosition(Point3F(0, 0, -4));
   wet->setTransform(place);
   wet->updateLiquidState();
   // Of the box's height of 7, the 5 from z -5 to 0 are under water, which gives about 0.714.
   EXPECT_NEAR(wet->getWaterCoverage(), 5 / 7.0f, 1e-5f);

   // Buoyancy divides by the object's density, so 0 needs its own answer even under water.
   ShapeBaseData *floating = dataBlock("Floating", "shapeFile = \"" + path + "\"; density = 0;");
   ShapeBase *cork = serverObject(floating);
   place.setPosition(Point3F(0, 0, -10));
   cork->setTransform(place);
   cork->updateLiquidState();
   EXPECT_EQ(cork->getBuoyancy(), 0.0f) << "density 0";
}

TEST_F(ShapeBaseTest, ActivePhysicalZonesScaleGravityAndPush)
{
   ShapeBase *object = make();
   ASSERT_NE(object, nullptr);
   // A polyhedron is a corner and three edges. Here it is a unit cube around the origin, scaled to
   // reach from -5 to 5, and the object at the origin is inside both zones.
   eval("new PhysicalZone(Low) { position = \"0 0 0\"; scale = \"10 10 10\"; gravityMod = 0.5;"
        " appliedForce = \"0 0 100\"; polyhedron = \"-0.5 -0.5 -0.5 1 0 0 0 1 0 0 0 1\"; };"
        "new PhysicalZone(Lower) { position = \"0 0 0\"; scale = \"10 10 10\"; gravityMod = 0.5;"
        " appliedForce = \"0 0 -30\"; polyhedron = \"-0.5 -0.5 -0.5 1 0 0 0 1 0 0 0 1\"; };"
        "new PhysicalZone(Empty) { position = \"0 0 0\"; scale = \"10 10 10\"; gravityMod = 0.5; };");
   object->updateLiquidState();
   // Gravity factors multiply, 0.5 * 0.5 = 0.25, and forces add, 100 - 30 = 70. The zone without a
   // polyhedron would make it 0.125 if it counted.
   EXPECT_FLOAT_EQ(object->getGravityMod(), 0.25f) << "the empty zone holds nothing";
   EXPECT_FLOAT_EQ(object->getAppliedForce().z, 70);
   method(Sim::findObject("Low"), "deactivate");
   // Each update works the totals out afresh, so the inactive zone's share disappears and only the
   // second zone's factor and force are left.
   object->updateLiquidState();
   EXPECT_FLOAT_EQ(object->getGravityMod(), 0.5f);
   EXPECT_FLOAT_EQ(object->getAppliedForce().z, -30);
}
