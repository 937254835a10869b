/*
 * Checks the shared clock that drives all tickables in steps of 32 milliseconds. Time advances in
 * three passes over the list: due ticks, then interpolation for those that process ticks, then
 * advanceTime for everyone. Ticks run ahead of the clock, and the interpolation value is the part
 * of a tick by which they lead. Recorders write to one common log, so the tests can compare the
 * order of calls across objects.
 */
#include "core/iTickable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
   /// Records every call it gets into a shared log.
   class Recorder : public ITickable
   {
   public:
      // The log is held by reference and must outlive the recorder; several recorders share one to
      // keep their calls in sequence.
      Recorder(const char *name, bool ticks, std::vector<std::string> &log)
         : mName(name), mLog(log)
      {
         setProcessTicks(ticks);
      }
      void interpolateTick(F32 delta) override { mLog.push_back(mName + " interpolate " + std::to_string(delta)); }
      void processTick() override { mLog.push_back(mName + " tick"); }
      void advanceTime(F32 seconds) override { mLog.push_back(mName + " advance " + std::to_string(seconds)); }

      std::string mName;
      std::vector<std::string> &mLog;
   };

   // The clock is shared by all tickables, so it is reset on both sides of a test to keep leftover
   // time from moving the tick boundaries.
   class TickableTest : public ::testing::Test
   {
   protected:
      void SetUp() override { ITickable::resetTime(); }
      void TearDown() override { ITickable::resetTime(); }
      std::vector<std::string> log;
   };

   std::string fraction(F32 value)
   {
      // Formats in the same way as the recorder, so that values compare equal as text.
      return std::to_string(value);
   }
}

TEST_F(TickableTest, OneMillisecondRunsOneTickAheadAndInterpolatesBack)
{
   Recorder a("a", true, log);
   // At 1 ms the tick to 32 has already run, leaving a lead of 31 / 32. Another 31 ms land exactly
   // on 32, so no tick is due, the lead is 0 and the result is false.
   EXPECT_TRUE(ITickable::advanceAll(1));
   EXPECT_EQ(log, (std::vector<std::string>{"a tick", "a interpolate " + fraction(31.0f / 32.0f),
                                            "a advance " + fraction(0.001f)}));
   log.clear();
   EXPECT_FALSE(ITickable::advanceAll(31));
   EXPECT_EQ(log, (std::vector<std::string>{"a interpolate " + fraction(0.0f), "a advance " + fraction(0.031f)}));
}

TEST_F(TickableTest, SixtyFourMillisecondsFromABoundaryRunTwoTicks)
{
   Recorder a("a", true, log);
   EXPECT_TRUE(ITickable::advanceAll(64));
   EXPECT_EQ(log, (std::vector<std::string>{"a tick", "a tick", "a interpolate " + fraction(0.0f),
                                            "a advance " + fraction(0.064f)}));
}

TEST_F(TickableTest, TickAfterAnInterpolatedFrameFirstResetsTheInterpolation)
{
   Recorder a("a", true, log);
   ITickable::advanceAll(10);   // tick to 32, lag 22
   log.clear();
   EXPECT_TRUE(ITickable::advanceAll(30));   // 40: tick to 64, lag 24
   // The first call left the object interpolated at 22 / 32. It is put back to 0 before the tick,
   // which must start from the true tick state.
   EXPECT_EQ(log, (std::vector<std::string>{"a interpolate " + fraction(0.0f), "a tick",
                                            "a interpolate " + fraction(24.0f / 32.0f),
                                            "a advance " + fraction(0.030f)}));
}

TEST_F(TickableTest, TickablesThatDoNotProcessTicksOnlyAdvance)
{
   Recorder idle("idle", false, log);
   Recorder busy("busy", true, log);
   ITickable::advanceAll(32);
   // The idle recorder was created first and still appears only in the last pass, ahead of the
   // busy one.
   EXPECT_EQ(log, (std::vector<std::string>{"busy tick", "busy interpolate " + fraction(0.0f),
                                            "idle advance " + fraction(0.032f), "busy advance " + fraction(0.032f)}));
}

TEST_F(TickableTest, DestroyingATickableKeepsTheOthersInOrder)
{
   Recorder a("a", false, log);
   Recorder *b = new Recorder("b", false, log);
   Recorder c("c", false, log);
   // Removal from the middle must close the gap rather than move the last entry into it, as the
   // others keep their creation order.
   delete b;
   ITickable::advanceAll(5);
   EXPECT_EQ(log, (std::vector<std::string>{"a advance " + fraction(0.005f), "c advance " + fraction(0.005f)}));
}

TEST_F(TickableTest, TickablesMayComeAndGoWhileTheListIsWalked)
{
   // The first tickable destroys the second and creates a third on its tick.
   struct Spawner : Recorder
   {
      Spawner(std::vector<std::string> &log)
         : Recorder("spawner", true, log)
      {
      }
      void processTick() override
      {
         Recorder::processTick();
         delete victim;
         // Clearing the pointer makes the delete harmless on a later tick.
         victim = nullptr;
         if (!child)
            child = new Recorder("child", true, mLog);
      }
      // The child stays in the shared list until it is destroyed, so leaving it alive would carry
      // it into later tests.
      ~Spawner() override { delete child; }
      Recorder *victim = nullptr;
      Recorder *child = nullptr;
   };
   Spawner spawner(log);
   spawner.victim = new Recorder("victim", true, log);
   ITickable::advanceAll(32);
   // The victim is gone before its turn and never logs. The child is created during the tick pass
   // and gets no tick in it, but takes part in the two passes that follow.
   EXPECT_EQ(log, (std::vector<std::string>{"spawner tick", "spawner interpolate " + fraction(0.0f),
                                            "child interpolate " + fraction(0.0f), "spawner advance " + fraction(0.032f),
                                            "child advance " + fraction(0.032f)}));
   EXPECT_EQ(ITickable::getList().size(), 2u);
}
