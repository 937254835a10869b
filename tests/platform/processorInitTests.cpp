/*
 * Processor detection is checked through what it prints to the console and what it leaves in
 * ProcessorInfo. One test feeds made-up timings to the speed report; the other runs the real
 * initialisation on the host, so its stricter checks are compiled for x86-64 alone. The fixture
 * starts the console first because both tests capture its output.
 */
#include "console/consoleTestEnvironment.h"
#include "platform/platformCPU.h"
#include "platform/platformMipFilters.h"
#include <gtest/gtest.h>

namespace
{

class ProcessorReport : public ::testing::Test
{
protected:
   void SetUp() override { consoleTest::start(); }
};

} // namespace

TEST_F(ProcessorReport, SpeedLines)
{
   struct Case
   {
      U32 timed;
      U32 mhz;
      const char *first;
      const char *second;  // null: no second line
   };
   // A timing close to a standard speed is replaced by it, and a second line then gives the timed
   // value: 499 becomes 500. An exact match such as 733 prints one line. A timing of 0 prints as
   // unknown yet stores 200.
   const Case cases[] = {
      {733, 733, "   Chip, ~733 Mhz", nullptr},
      {667, 667, "   Chip, ~667 Mhz", nullptr},
      {450, 450, "   Chip, ~450 Mhz", nullptr},
      {499, 500, "   Chip, ~500 Mhz", "     (timed at roughly 499 Mhz)"},
      {1001, 1000, "   Chip, ~1.00 Ghz", "     (timed at roughly 1.00 Ghz)"},
      {0, 200, "   Chip, (Unknown) Mhz", nullptr},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.timed);
      ProcessorInfo info = {ProcessorUnknown, "Chip", 0, ProcessorPropertyC};
      consoleTest::Capture capture;
      processorReportSpeed(info, c.timed);
      EXPECT_EQ(info.mhz, c.mhz);
      ASSERT_EQ(capture.printed().size(), c.second ? 2u : 1u);
      EXPECT_EQ(capture.printed()[0].text, c.first);
      if (c.second)
      {
         EXPECT_EQ(capture.printed()[1].text, c.second);
      }
   }
}

TEST_F(ProcessorReport, InitIdentifiesThisMachineAndInstallsTheMipRoutines)
{
   consoleTest::Capture capture;
   processorInit();
   ASSERT_FALSE(capture.printed().empty());
   EXPECT_EQ(capture.printed()[0].text, "Processor Init:");
   EXPECT_EQ(capture.printed().back().text, " ");
   EXPECT_TRUE(processorInfo.properties & ProcessorPropertyC);
#if defined(__x86_64__)
   // This reads as an implication: if the SSE flag is set, its line must have been printed.
   EXPECT_TRUE(capture.contains("   SSE detected") || !(processorInfo.properties & ProcessorPropertySSE));
   EXPECT_TRUE(capture.contains("   MMX detected"));
   EXPECT_GT(processorInfo.mhz, 100u);
   EXPECT_EQ(mipFilterTable.filterRGB, &mipFilterRGBMMX);
#endif
}
