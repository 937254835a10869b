// The processor clock as the kernel's /proc/cpuinfo gives it.
#include "platformLinux/linuxCPUInfo.h"

#include <gtest/gtest.h>

TEST(LinuxCPUInfoTest, TheFirstCpuMegahertzLineIsRead)
{
   struct Case
   {
      const char *text;
      F64 megahertz;
   };
   const Case cases[] = {
      {"processor\t: 0\nvendor_id\t: GenuineIntel\ncpu MHz\t\t: 2445.406\ncache size\t: 512 KB\n"
       "processor\t: 1\ncpu MHz\t\t: 1200.000\n",
       2445.406},
      {"cpu MHz : 3000\n", 3000.0},
      {"cpu MHz\t\t: 2445.406", 2445.406},        // no line end after it
      {"processor\t: 0\nflags\t\t: fpu vme\n", 0}, // no figure (some ARM kernels)
      {"cpu MHz\t\t: unknown\n", 0},
      {"cpu MHz\t\t: -5\n", 0},
      {"cpu MHz\ncpu MHz : 10\n", 0},              // the first line has no colon
      {"", 0},
   };
   for (const Case &c : cases)
      EXPECT_DOUBLE_EQ(LinuxCPUInfo::cpuinfoMegahertz(c.text), c.megahertz) << c.text;
   EXPECT_DOUBLE_EQ(LinuxCPUInfo::cpuinfoMegahertz(nullptr), 0.0);
}

TEST(LinuxCPUInfoTest, ThisMachinesKernelGivesAPlausibleClock)
{
   // Virtual machines and desktops alike give a figure; none runs at under
   // 100 MHz or above 10 GHz.
   const F64 megahertz = LinuxCPUInfo::kernelMegahertz();
   if (megahertz == 0)
      GTEST_SKIP() << "this kernel gives no clock figure";
   EXPECT_GT(megahertz, 100.0);
   EXPECT_LT(megahertz, 10000.0);
}
