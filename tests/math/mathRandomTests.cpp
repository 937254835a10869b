/*
 * Checks the two generators, the float conversion they inherit and the seeding used by script.
 * MRandomLCG keeps its last output as its whole state, so getSeed after a draw is enough to resume
 * the sequence; MRandomR250 fills a 250-word state from an MRandomLCG. The last tests change
 * process-wide state: the shared generator and the filter on its seed.
 */
#include "math/mathRandom.h"
#include <gtest/gtest.h>

TEST(MRandomLCG, MinimalStandardSequenceFromOne)
{
   MRandomLCG random(1);
   const U32 expected[] = {16807, 282475249, 1622650073, 984943658};
   for (U32 value : expected)
      EXPECT_EQ(random.nextInt(), value);
}

TEST(MRandomLCG, NegativeSeedWrapsTheProduct)
{
   // The seed is -559038737. The expected value is the low 31 bits of its product with 16807, not
   // the remainder modulo 2^31 - 1 that the states from 1 follow.
   MRandomLCG random(S32(0xDEADBEEF));
   EXPECT_EQ(random.nextInt(), 1624390889u);
}

// The step only multiplies, so 0 can never be left.
TEST(MRandomLCG, ZeroStaysZero)
{
   MRandomLCG random(0);
   EXPECT_EQ(random.nextInt(), 0u);
   EXPECT_EQ(random.nextInt(), 0u);
}

TEST(MRandomLCG, SeedIsTheCurrentState)
{
   MRandomLCG random(1234);
   U32 first = random.nextInt();
   EXPECT_EQ(random.getSeed(), S32(first));
   MRandomLCG resumed(random.getSeed());
   EXPECT_EQ(resumed.nextInt(), random.nextInt());
}

TEST(MRandomLCG, DefaultSeedsFollowOneSequence)
{
   // Each seed of the sequence is made from the one before it alone.
   MRandomLCG first;
   // Declaration order matters: both classes draw default seeds from one sequence. The start
   // depends on earlier default constructions, so the expected seeds are worked out from first.
   MRandomR250 second;
   MRandomLCG third;
   const U32 expectedSecond = ((U32(first.getSeed()) * 22695477u + 1u) >> 16) & 0x7FFF;
   EXPECT_EQ(second.getSeed(), S32(expectedSecond));
   EXPECT_EQ(third.getSeed(), S32(((expectedSecond * 22695477u + 1u) >> 16) & 0x7FFF));
   EXPECT_LE(first.getSeed(), 0x7FFF);
   EXPECT_GE(first.getSeed(), 0);
}

TEST(MRandomGenerator, NextFloatReachesOne)
{
   // A state just below 2^31 - 1 whose next value rounds to 1.0.
   class Fixed : public MRandomGenerator
   {
   public:
      U32 value = 0;
      void reseed(S32) override {}
      U32 nextInt() override { return value; }
   } fixed;
   fixed.value = 0x7FFFFFC0;
   EXPECT_EQ(fixed.nextFloat(), 1.0f);
   fixed.value = 0x40000000;
   EXPECT_EQ(fixed.nextFloat(), 0.5f);
   fixed.value = 0;
   EXPECT_EQ(fixed.nextFloatInRange(2.0f, 4.0f), 2.0f);
}

TEST(MRandomR250, SameSeedSameSequence)
{
   MRandomR250 a(42), b(42), c(43);
   bool differs = false;
   // 600 draws run past the 250 words of state twice, so reused words are compared too.
   for (S32 i = 0; i < 600; i++)
   {
      U32 value = a.nextInt();
      EXPECT_EQ(value, b.nextInt());
      EXPECT_LT(value, 0x80000000u);
      differs |= value != c.nextInt();
   }
   EXPECT_TRUE(differs);
}

TEST(MRandomR250, FirstValueIsTheXorOfItsTaps)
{
   // Rebuild the state by the seeding rule and check the first two draws.
   MRandomLCG lcg(7);
   U32 x[250];
   for (U32 &word : x)
      word = lcg.nextInt();
   // The draws have 31 bits, so a second round of 250 draws decides the top bit of each word.
   for (U32 &word : x)
      if (lcg.nextInt() > 0x40000000u)
         word |= 0x80000000u;
   // Word 3 + 7k gets bit 31 - k set and the bits above it cleared, up to word 220. These 32 words
   // are linearly independent, so no bit column can be a combination of others.
   for (S32 k = 0; k < 32; k++)
      x[3 + 7 * k] = (x[3 + 7 * k] & (0xFFFFFFFFu >> k)) | (0x80000000u >> k);

   MRandomR250 random(7);
   EXPECT_EQ(random.nextInt(), (x[0] ^ x[103]) >> 1);
   EXPECT_EQ(random.nextInt(), (x[1] ^ x[104]) >> 1);
}

TEST(MathRandomSeed, ScriptSeedReseedsTheSharedGenerator)
{
   mathSetRandomSeed(1234);
   EXPECT_EQ(mathGetScriptRandomSeed(), 1234);
   EXPECT_EQ(sharedRandom.getSeed(), 1234);
   U32 drawn = sharedRandom.nextInt();
   EXPECT_EQ(sharedRandom.getSeed(), S32(drawn));
}

TEST(MathRandomSeed, JournalFilterReplacesTheSeed)
{
   mathSetRandomSeedJournalFilter([](S32) { return S32(99); });
   mathSetRandomSeed(5);
   EXPECT_EQ(mathGetScriptRandomSeed(), 99);
   EXPECT_EQ(sharedRandom.getSeed(), 99);
   // The filter outlives the test; left in place it would turn every later seed into 99.
   mathSetRandomSeedJournalFilter(nullptr);
   mathSetRandomSeed(5);
   EXPECT_EQ(sharedRandom.getSeed(), 5);
}
