// CD audio: the layer over no drive at all (this platform installs none)
// and over a test device that keeps what it was told, through the ten
// script functions.
#include "console/simTestFixture.h"
#include "platform/redbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
   /// A CD drive of three tracks that plays nothing; its level is the
   /// 16-bit value a CD mixer would get.
   class TestRedBookDevice : public RedBookDevice
   {
   public:
      // The name is copied into an array of its own, so the caller's string need not outlive the
      // drive.
      explicit TestRedBookDevice(const char *name)
      {
         mDeviceName = new char[std::strlen(name) + 1];
         std::strcpy(mDeviceName, name);
      }
      bool open() override
      {
         if (mAcquired)
            return fail("Device is already open.");
         mAcquired = true;
         return succeed();
      }
      bool close() override
      {
         if (!mAcquired)
            return fail("Device has not been acquired");
         mAcquired = false;
         // Refused closes return before this, so the counter holds real closes only.
         closes++;
         return succeed();
      }
      bool play(U32 track) override
      {
         if (!mAcquired)
            return fail("Device has not been acquired");
         // Tracks count from zero: 0 to 2 are valid and 3, the track count itself, is the first
         // one refused. A refused call leaves playing unchanged.
         if (track >= 3)
            return fail("Track index is out of range");
         playing = S32(track);
         return succeed();
      }
      bool stop() override { return mAcquired ? succeed() : fail("Device has not been acquired"); }
      bool getTrackCount(U32 *count) override
      {
         if (!mAcquired)
            return fail("Device has not been acquired");
         *count = 3;
         return succeed();
      }
      // Dividing by 65535 makes the top level 0xFFFF read back as exactly 1.0.
      bool getVolume(F32 *volume) override
      {
         if (!mAcquired)
            return fail("Device has not been acquired");
         *volume = F32(level & 0xFFFF) / 65535.0f;
         return succeed();
      }
      bool setVolume(F32 volume) override
      {
         if (!mAcquired)
            return fail("Device has not been acquired");
         // Scaling by 65536 turns 0.5 into 0x8000 and 1.0 into 0x10000, which the next line caps
         // at 0xFFFF. A negative volume would wrap to a huge unsigned number here and end up at
         // full level, so the silence expected for -0.5 has to come from the layer above.
         const U64 wanted = U64(S64(volume * 65536.0f));
         level = U32(wanted > 0xFFFF ? 0xFFFF : wanted);
         return succeed();
      }

      U32 level = 0x1234;
      S32 playing = -1;
      int closes = 0;

   private:
      // Together with succeed() this keeps one rule: each bool call of the drive leaves its
      // outcome in the shared RedBook error text, a message on failure and an empty string on
      // success. The script function redbookGetLastError then shows it.
      bool fail(const char *text)
      {
         RedBook::setLastError(text);
         return false;
      }
      bool succeed()
      {
         RedBook::setLastError("");
         return true;
      }
   };

   class RedBookTest : public SimTest
   {
   protected:
      void TearDown() override
      {
         // Drives are held in RedBook's static state, not in the fixture. Without this they would
         // still be installed in the next test, and the one that expects a device count of 0 would
         // fail.
         RedBook::destroy();
         SimTest::TearDown();
      }
      // Wrapping the expression in a return statement hands back its value as text, which is why
      // the checks compare with strings such as "0" and "1".
      static std::string eval(const std::string &expression)
      {
         return Con::evaluateText(("return " + expression + ";").c_str());
      }
   };
}

TEST_F(RedBookTest, WithoutADriveNothingOpensAndTheErrorSaysSo)
{
   installRedBookDevices();
   EXPECT_EQ(eval("redbookGetDeviceCount()"), "0");
   EXPECT_EQ(eval("redbookOpen()"), "0");
   EXPECT_EQ(eval("redbookGetLastError()"), "Failed to find device");
   // The bad index replaces the error left by the failed open; only the latest message is kept.
   EXPECT_EQ(eval("redbookGetDeviceName(0)"), "");
   EXPECT_EQ(eval("redbookGetLastError()"), "Invalid device index");
   EXPECT_EQ(eval("redbookPlay(0)"), "0");
   EXPECT_EQ(eval("redbookGetLastError()"), "No device is currently open");
   EXPECT_EQ(eval("redbookGetTrackCount()"), "0");
   EXPECT_EQ(eval("redbookGetVolume()"), "0");
   EXPECT_EQ(eval("redbookClose()"), "0");
}

TEST_F(RedBookTest, ATestDevicePlaysItsTracksAndEverySuccessClearsTheError)
{
   auto *drive = new TestRedBookDevice("D:\\");
   RedBook::installDevice(drive);
   EXPECT_EQ(eval("redbookGetDeviceName(0)"), "D:\\");
   // Called without a name, redbookOpen picks the installed drive by itself.
   EXPECT_EQ(eval("redbookOpen()"), "1");
   EXPECT_EQ(eval("redbookGetLastError()"), "");
   EXPECT_EQ(eval("redbookGetTrackCount()"), "3");
   EXPECT_EQ(eval("redbookPlay(3)"), "0");
   EXPECT_EQ(eval("redbookGetLastError()"), "Track index is out of range");
   EXPECT_EQ(eval("redbookPlay(2)"), "1");
   EXPECT_EQ(drive->playing, 2);
   EXPECT_EQ(eval("redbookGetLastError()"), "");
   EXPECT_EQ(eval("redbookStop()"), "1");
   EXPECT_EQ(eval("redbookClose()"), "1");
   EXPECT_EQ(eval("redbookGetLastError()"), "");
   EXPECT_EQ(eval("redbookOpen(\"d:\\\\\")"), "1") << "names compare ignoring case";
}

TEST_F(RedBookTest, VolumesBecomeSixteenBitLevelsAndNegativeOnesAreSilent)
{
   auto *drive = new TestRedBookDevice("E:\\");
   RedBook::installDevice(drive);
   ASSERT_TRUE(RedBook::open("E:\\"));
   struct Case
   {
      const char *volume;
      U32 level;
   };
   for (const Case &c : {Case{"1.0", 0xFFFF}, Case{"0.5", 0x8000}, Case{"-0.5", 0}, Case{"7", 0xFFFF}})
   {
      EXPECT_EQ(eval(std::string("redbookSetVolume(") + c.volume + ")"), "1") << c.volume;
      EXPECT_EQ(drive->level, c.level) << c.volume;
   }
   // The last case, 7, left the level at 0xFFFF, and 65535 / 65535 prints as 1.
   EXPECT_EQ(eval("redbookGetVolume()"), "1");
}

TEST_F(RedBookTest, OpeningASecondDeviceClosesTheFirst)
{
   auto *first = new TestRedBookDevice("D:\\");
   auto *second = new TestRedBookDevice("E:\\");
   RedBook::installDevice(first);
   RedBook::installDevice(second);
   EXPECT_EQ(eval("redbookGetDeviceCount()"), "2");
   ASSERT_TRUE(RedBook::open("D:\\"));
   ASSERT_TRUE(RedBook::open("E:\\"));
   // Only one drive is open at a time, so opening the second must close the first exactly once.
   // Both pointers are still good here because the drives stay installed until TearDown.
   EXPECT_FALSE(first->mAcquired);
   EXPECT_EQ(first->closes, 1);
   EXPECT_TRUE(second->mAcquired);
   // A text of 1024 characters is too long for the error buffer. It is not cut: a fixed message
   // takes its place.
   RedBook::setLastError(std::string(1024, 'x').c_str());
   EXPECT_STREQ(RedBook::getLastError(), "Invalid error string passed");
   EXPECT_FALSE(RedBook::open(nullptr));
   EXPECT_STREQ(RedBook::getLastError(), "Invalid device name");
   EXPECT_FALSE(RedBook::openDevice(nullptr));
   EXPECT_STREQ(RedBook::getLastError(), "Invalid device passed");
}

TEST_F(RedBookTest, AFinishedTrackCallsTheScript)
{
   Con::evaluateText("function RedBookCallback(%type) { $redbookHeard = %type; }");
   // The event number reaches the script as a word, passed to the function RedBookCallback defined
   // above.
   RedBook::handleCallback(RedBook::PlayFinished);
   EXPECT_EQ(eval("$redbookHeard"), "PlayFinished");
   Con::evaluateText("$redbookHeard = \"\";");
   // 7 is not a known event, so the script must not be called. The variable was emptied first,
   // otherwise the earlier "PlayFinished" would hide the result.
   RedBook::handleCallback(7);
   EXPECT_EQ(eval("$redbookHeard"), "");
}
