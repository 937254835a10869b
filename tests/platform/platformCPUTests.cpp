/*
 * Checks how a processor is named from its CPUID vendor string, signature and feature bits, and
 * how a timed clock speed is rounded. Most cases feed made-up values to processorIdentify and
 * processorRoundSpeed, so they run the same on any machine. The last test queries the real
 * processor and asserts only what holds for x86-64 in general.
 */
#include "platform/platformCPU.h"
#include <gtest/gtest.h>
#include <cstring>

namespace
{

// These are bit positions in the feature word that CPUID returns; bit 31 is used here only for its
// effect on AMD processors.
const U32 FeatureFPU = 1u << 0;
const U32 FeatureCycleCounter = 1u << 4;
const U32 FeatureMMX = 1u << 23;
const U32 FeatureSSE = 1u << 25;
const U32 FeatureExtended31 = 1u << 31;

ProcessorInfo freshInfo()
{
   // processorIdentify changes this record in place, and the type and name set here are what an
   // unknown vendor must still show afterwards.
   return ProcessorInfo{ProcessorUnknown, "Unknown x86 Compatible", 0, ProcessorPropertyC};
}

} // namespace

TEST(ProcessorIdentify, TypesAndNamesByVendorFamilyAndModel)
{
   struct Case
   {
      const char *vendor;
      U32 signature;
      S32 type;
      const char *name;
   };
   // The signature holds the family in bits 8 to 11 and the model in bits 4 to 7, so 0x6B0 is
   // family 6, model 11. The lowercase vendor row shows that case is ignored, and rows such as
   // 0x6C0 cover a known family with an unlisted model.
   const Case cases[] = {
      {"GenuineIntel", 0x430, ProcessorIntel486, "Intel 486 class"},
      {"GenuineIntel", 0x520, ProcessorIntelPentium, "Intel Pentium"},
      {"GenuineIntel", 0x500, ProcessorIntelPentium, "Intel (unknown, Pentium family)"},
      {"GenuineIntel", 0x540, ProcessorIntelPentiumMMX, "Intel Pentium MMX"},
      {"GenuineIntel", 0x610, ProcessorIntelPentiumPro, "Intel Pentium Pro"},
      {"GenuineIntel", 0x6C0, ProcessorIntelPentiumPro, "Intel (unknown, Pentium Pro/II/III family)"},
      {"GenuineIntel", 0x650, ProcessorIntelPentiumII, "Intel Pentium II"},
      {"GenuineIntel", 0x660, ProcessorIntelCeleron, "Intel Pentium Celeron"},
      {"GenuineIntel", 0x6B0, ProcessorIntelPentiumIII, "Intel Pentium III"},
      {"GenuineIntel", 0xF20, ProcessorIntelPentium4, "Intel Pentium 4"},
      {"GenuineIntel", 0x300, ProcessorIntelUnknown, "Intel (unknown)"},
      {"genuineintel", 0x430, ProcessorIntel486, "Intel 486 class"},
      {"AuthenticAMD", 0x500, ProcessorAMDK5, "AMD K5"},
      {"AuthenticAMD", 0x560, ProcessorAMDK6, "AMD K6"},
      {"AuthenticAMD", 0x580, ProcessorAMDK6_2, "AMD K6-2"},
      {"AuthenticAMD", 0x590, ProcessorAMDK6_3, "AMD K6-3"},
      {"AuthenticAMD", 0x620, ProcessorAMDAthlon, "AMD Athlon"},
      {"AuthenticAMD", 0xF00, ProcessorAMDUnknown, "AMD (unknown)"},
      {"CyrixInstead", 0x520, ProcessorCyrix6x86, "Cyrix 6x86"},
      {"CyrixInstead", 0x440, ProcessorCyrixMediaGX, "Cyrix Media GX"},
      {"CyrixInstead", 0x600, ProcessorCyrix6x86MX, "Cyrix 6x86mx/MII"},
      {"CyrixInstead", 0x540, ProcessorCyrixGXm, "Cyrix GXm"},
      {"CyrixInstead", 0x550, ProcessorCyrixUnknown, "Cyrix (unknown)"},
      {"SomeoneElse!", 0x620, ProcessorUnknown, "Unknown x86 Compatible"},
      {"", 0, ProcessorUnknown, "Unknown x86 Compatible"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.vendor);
      SCOPED_TRACE(c.signature);
      ProcessorInfo info = freshInfo();
      processorIdentify(info, c.vendor, c.signature, 0);
      EXPECT_EQ(info.type, c.type);
      EXPECT_STREQ(info.name, c.name);
   }
}

TEST(ProcessorIdentify, ExtensionFlagsByVendor)
{
   const U32 everything = FeatureFPU | FeatureCycleCounter | FeatureMMX | FeatureSSE | FeatureExtended31;
   struct Case
   {
      const char *vendor;
      U32 features;
      U32 properties;
   };
   // With no features only 1 remains, and the FPU adds 2. The same full set of bits gives 8 to AMD
   // alone and 16 to AMD and Intel, so these two depend on the vendor as well as on the feature.
   const Case cases[] = {
      {"AuthenticAMD", everything, 1 | 2 | 4 | 8 | 16 | 32},
      {"GenuineIntel", everything, 1 | 2 | 4 | 16 | 32},
      {"CyrixInstead", everything, 1 | 2 | 4 | 32},
      {"SomeoneElse!", everything, 1 | 2 | 4 | 32},
      {"GenuineIntel", FeatureFPU, 1 | 2},
      {"", 0, 1},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.vendor);
      ProcessorInfo info = freshInfo();
      processorIdentify(info, c.vendor, 0x620, c.features);
      EXPECT_EQ(info.properties, c.properties);
   }
}

TEST(ProcessorSpeed, RoundsToTheNearerGrid)
{
   struct Case { U32 timed; U32 rounded; };
   // Values already on a grid stay, such as 733 and 450, while near misses move to it: 666 to 667
   // and 2997 to 3000. Zero must stay zero.
   const Case cases[] = {
      {733, 733}, {667, 667}, {666, 667}, {450, 450}, {499, 500}, {1001, 1000}, {2997, 3000}, {0, 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(processorRoundSpeed(c.timed), c.rounded) << c.timed;
}

TEST(ProcessorQuery, ThisMachineIdentifiesItself)
{
   // The vendor has 12 characters; the thirteenth byte is the terminator that strlen relies on.
   char vendor[13] = {0};
   U32 signature = 0, features = 0;
   processorQueryCpuid(vendor, signature, features);
#if defined(__x86_64__)
   EXPECT_EQ(std::strlen(vendor), 12u);
   // Every x86-64 processor has the FPU, the cycle counter, MMX and SSE.
   EXPECT_EQ(features & (FeatureFPU | FeatureCycleCounter | FeatureMMX | FeatureSSE),
             FeatureFPU | FeatureCycleCounter | FeatureMMX | FeatureSSE);
   // Only the family and model bits may be set, so a signature can be compared with the table
   // values above without masking.
   EXPECT_EQ(signature & ~0xFF0u, 0u);
   EXPECT_GT(processorMeasureSpeed(), 100u);
#endif
}
