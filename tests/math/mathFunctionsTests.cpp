/*
 * Runs the math functions as scripts call them, by name with text arguments, and compares the text
 * or number that comes back. Random draws are checked against a known seed, and the installation
 * of math routines against the processor properties and the messages printed. The seed, the
 * routine table and the processor properties are shared by all these tests, so a test sets what it
 * depends on or puts back what it changed.
 */
#include "console/consoleTestEnvironment.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "platform/platformCPU.h"
#include <gtest/gtest.h>
#include <cstdlib>

namespace
{

class MathFunctions : public ::testing::Test
{
protected:
   void SetUp() override { consoleTest::start(); }

   // The first entry is the function's name and the rest its arguments, as in a console call; the
   // count includes the name.
   std::string call(std::vector<const char *> argv)
   {
      return Con::executeCommand(S32(argv.size()), argv.data());
   }
   // For results whose last printed digits may vary, so that a test can compare with a tolerance.
   F32 callFloat(std::vector<const char *> argv) { return F32(std::atof(call(argv).c_str())); }
};

struct TextCase
{
   std::vector<const char *> argv;
   const char *result;
};

} // namespace

TEST_F(MathFunctions, TextResults)
{
   // Numbers print with six significant digits, hence 1.5708 for a quarter turn. The solvers
   // return the count of roots first, then the roots in rising order, with zeros in unused places:
   // "1 2 0" is the single root 2. MatrixCreate takes degrees but returns radians. A digit count
   // of 12 or -1 makes mFloatLength print nine decimals, and mFloor stops at the largest 32-bit
   // integer.
   const TextCase cases[] = {
      {{"VectorAdd", "1 2 3", "4 5 6"}, "5 7 9"},
      {{"VectorSub", "1 2 3", "4 5 6"}, "-3 -3 -3"},
      {{"VectorScale", "1 2 3", "2"}, "2 4 6"},
      {{"VectorNormalize", "3 0 4"}, "0.6 0 0.8"},
      {{"VectorNormalize", "0 0 0"}, "0 0 0"},
      {{"VectorCross", "1 0 0", "0 1 0"}, "0 0 1"},
      {{"VectorDot", "1 2 3", "4 5 6"}, "32"},
      {{"VectorDist", "1 1 1", "4 5 1"}, "5"},
      {{"VectorLen", "2 3 6"}, "7"},
      {{"VectorAdd", "1", ""}, "1 0 0"},
      {{"VectorOrthoBasis", "0 0 1 0"}, "1 0 0 0 1 0 0 0 1"},
      {{"VectorOrthoBasis", "0 0 1"}, "1 0 0 0 1 0 0 0 1"},
      {{"MatrixCreate", "1 2 3", "0 0 1"}, "1 2 3 0 0 1 0"},
      {{"MatrixCreate", "1 2 3", "0 0 1 180"}, "1 2 3 0 0 1 3.14159"},
      {{"MatrixCreate", "0 0 0", "0 0 2 90"}, "0 0 0 0 0 2 1.5708"},
      {{"MatrixMulPoint", "10 0 0 0 0 1 0", "1 2 3"}, "11 2 3"},
      {{"MatrixMulVector", "10 0 0 0 0 1 0", "1 2 3"}, "1 2 3"},
      {{"getBoxCenter", "0 0 0 2 4 6"}, "1 2 3"},
      {{"mSolveQuadratic", "1", "-2", "1"}, "1 1 0"},
      {{"mSolveQuadratic", "1", "0", "-4"}, "2 -2 2"},
      {{"mSolveQuadratic", "0", "2", "-4"}, "1 2 0"},
      {{"mSolveQuadratic", "0", "0", "5"}, "0 0 0"},
      {{"mSolveCubic", "1", "-6", "11", "-6"}, "3 1 2 3"},
      {{"mSolveCubic", "1", "0", "0", "-8"}, "1 2 0 0"},
      {{"mSolveQuartic", "1", "-10.5", "32", "-31.5", "9"}, "4 0.5 1 3 6"},
      {{"mSolveQuartic", "1", "-10", "35", "-50", "24"}, "4 1 2 3 4"},
      {{"mFloatLength", "3.14159", "2"}, "3.14"},
      {{"mFloatLength", "3.14159", "0"}, "3"},
      {{"mFloatLength", "3.14159", "12"}, "3.141590118"},
      {{"mFloatLength", "3.14159", "-1"}, "3.141590118"},
      {{"mFloor", "-1.5"}, "-2"},
      {{"mFloor", "1e20"}, "2147483647"},
      {{"mCeil", "1.2"}, "2"},
      {{"mAbs", "-4.5"}, "4.5"},
      {{"mSqrt", "16"}, "4"},
      {{"mPow", "2", "10"}, "1024"},
      {{"mRadToDeg", "3.1415927"}, "180"},
      {{"mDegToRad", "180"}, "3.14159"},
      {{"mRadToDeg", "-1.5707964"}, "-90"},
      {{"mDegToRad", "90"}, "1.5708"},
   };
   for (const TextCase &c : cases)
   {
      SCOPED_TRACE(c.argv[0]);
      EXPECT_EQ(call(c.argv), c.result);
   }
}

TEST_F(MathFunctions, TrigonometryTakesRadians)
{
   // Two arguments give the angle in its full quadrant: for 1 and -1 it is three quarters of pi,
   // not minus one quarter.
   EXPECT_NEAR(callFloat({"mAtan", "1", "-1"}), 2.35619f, 1e-5f);
   EXPECT_NEAR(callFloat({"mSin", "1.5707964"}), 1.0f, 1e-5f);
   EXPECT_NEAR(callFloat({"mCos", "0"}), 1.0f, 1e-6f);
   EXPECT_NEAR(callFloat({"mTan", "0.7853982"}), 1.0f, 1e-5f);
   EXPECT_NEAR(callFloat({"mAsin", "1"}), 1.5707964f, 1e-5f);
   EXPECT_NEAR(callFloat({"mAcos", "-1"}), 3.1415927f, 1e-5f);
   EXPECT_NEAR(callFloat({"mLog", "2.7182817"}), 1.0f, 1e-5f);
}

TEST_F(MathFunctions, MatrixMultiplyComposesTransforms)
{
   // A quarter turn about z after a move of (1, 0, 0): the move turns too.
   std::string product = call({"MatrixMultiply", "0 0 0 0 0 1 1.5707964", "1 0 0 0 0 1 0"});
   F32 v[7];
   // A transform in text is seven numbers: the position, the axis and the angle in radians.
   ASSERT_EQ(sscanf(product.c_str(), "%g %g %g %g %g %g %g", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 7);
   EXPECT_NEAR(v[0], 0.0f, 1e-6f);
   // The move (1, 0, 0) ends at (0, -1, 0), which fixes the sense of a positive turn about z.
   EXPECT_NEAR(v[1], -1.0f, 1e-6f);
   EXPECT_NEAR(v[5], 1.0f, 1e-5f);
   EXPECT_NEAR(v[6], 1.5707964f, 1e-5f);
}

TEST_F(MathFunctions, MatrixCreateFromEulerGivesTheInverseRotation)
{
   std::string text = call({"MatrixCreateFromEuler", "0 0 0.5"});
   F32 v[7];
   ASSERT_EQ(sscanf(text.c_str(), "%g %g %g %g %g %g %g", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]), 7);
   EXPECT_EQ(v[0], 0.0f);
   // An angle of +0.5 comes back as 0.5 about -z, the opposite turn.
   EXPECT_NEAR(v[5], -1.0f, 1e-5f);
   EXPECT_NEAR(v[6], 0.5f, 1e-5f);
}

TEST_F(MathFunctions, RandomSeedRoundTrip)
{
   call({"setRandomSeed", "1234"});
   EXPECT_EQ(call({"getRandomSeed"}), "1234");
   std::string drawn = call({"getRandom", "1000"});
   std::string seed = call({"getRandomSeed"});
   // The drawn value is the new state modulo the count; the seed continues it.
   MRandomLCG replay(1234);
   // From seed 1234 the next state is 1234 * 16807 = 20739838. The argument 1000 is itself a
   // possible result, so the draw is taken modulo 1001, which gives 119.
   U32 next = replay.nextInt();
   EXPECT_EQ(seed, std::to_string(next));
   EXPECT_EQ(std::atoi(drawn.c_str()), S32(next % 1001u));
}

TEST_F(MathFunctions, GetRandomRanges)
{
   call({"setRandomSeed", "99"});
   for (S32 i = 0; i < 50; i++)
   {
      EXPECT_EQ(call({"getRandom", "0"}), "0");
      // The bounds are given in reverse, and the result must still lie between them.
      F32 between = callFloat({"getRandom", "5", "2"});
      EXPECT_GE(between, 2.0f);
      EXPECT_LE(between, 5.0f);
      // With bounds the result is a whole number; only the call without arguments gives a
      // fraction.
      EXPECT_EQ(between, F32(S32(between)));
      F32 unit = callFloat({"getRandom"});
      EXPECT_GE(unit, 0.0f);
      EXPECT_LE(unit, 1.0f);
      F32 negative = callFloat({"getRandom", "-3", "-1"});
      EXPECT_GE(negative, -3.0f);
      EXPECT_LE(negative, -1.0f);
   }
}

TEST_F(MathFunctions, GetRandomWithoutACountReportsAndStillDraws)
{
   call({"setRandomSeed", "1"});
   consoleTest::Capture capture;
   // A highest value of -1 leaves a count of 0, by which nothing can be divided. The raw draw is
   // returned instead, 16807 from seed 1, along with one message.
   EXPECT_EQ(call({"getRandom", "-1"}), "16807");
   ASSERT_EQ(capture.printed().size(), 1u);
   EXPECT_EQ(capture.printed()[0].level, 2);

   capture.clear();
   // This range holds 2^32 values, a count that wraps to 0 in 32 bits, so it takes the same path.
   // The seed has moved on, and the second draw is 16807 * 16807 = 282475249.
   std::string full = call({"getRandom", "-2147483648", "2147483647"});
   EXPECT_EQ(capture.printed().size(), 1u);
   // The raw draw offset by the lower bound (printed with six digits).
   EXPECT_NEAR(std::atof(full.c_str()), F64(S32(282475249u + 0x80000000u)), 1e4);
}

TEST_F(MathFunctions, SetRandomSeedDuringPlaybackUsesTheRecordedSeed)
{
   // The filter replaces the seed that was asked for. It is global, so it is removed right after
   // the call and later tests set their own seeds again.
   mathSetRandomSeedJournalFilter([](S32) { return S32(4321); });
   call({"setRandomSeed", "1"});
   mathSetRandomSeedJournalFilter(nullptr);
   EXPECT_EQ(call({"getRandomSeed"}), "4321");
}

TEST_F(MathFunctions, MathInitInstallsOnlyWhatTheProcessorAllows)
{
   consoleTest::Capture capture;
   call({"mathInit", "3DNOW"});
   // The routine table holds function pointers, so comparing addresses shows which product is
   // installed.
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiply_C);
   EXPECT_FALSE(capture.contains("   Installing 3DNow extensions"));

   capture.clear();
   call({"mathInit", "sse"});
   EXPECT_TRUE(capture.contains("   Installing Standard C extensions"));
   EXPECT_TRUE(capture.contains("   Installing Assembly extensions"));
   EXPECT_FALSE(capture.contains("   Installing SSE extensions"));
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiply_C);
   // The word is recognised although its routines are not installed: a missing processor property
   // is passed over without an error.
   EXPECT_FALSE(capture.contains("Error: MathInit(): ignoring unknown math extension 'sse'"));
}

TEST_F(MathFunctions, MathInitDetectEndsTheArguments)
{
   consoleTest::Capture capture;
   // Nothing after DETECT is read, so the unknown word behind it goes unreported.
   call({"mathInit", "DETECT", "bogus"});
   EXPECT_TRUE(capture.contains("Math Init:"));
   EXPECT_FALSE(capture.contains("Error: MathInit(): ignoring unknown math extension 'bogus'"));

   capture.clear();
   // An unknown word is reported and then skipped, and the C after it still takes effect.
   call({"mathInit", "bogus", "C"});
   EXPECT_TRUE(capture.contains("Error: MathInit(): ignoring unknown math extension 'bogus'"));
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiply_C);
}

TEST_F(MathFunctions, MathInitFollowsTheDetectedExtensions)
{
   // The detected properties are replaced for this test only and restored on its last line. The
   // checks between are all EXPECT, which carry on after a failure, so the restore is reached.
   ProcessorInfo saved = processorInfo;
   processorInfo.properties = ProcessorPropertyC | ProcessorPropertyFPU | ProcessorPropertyMMX |
                              ProcessorProperty3DNow | ProcessorPropertySSE | ProcessorPropertyCycleCounter;
   consoleTest::Capture capture;

   // Only the extensions named are installed, even though the processor now claims SSE as well.
   // Neither of these two changes the matrix product, which stays the portable one.
   call({"mathInit", "MMX", "3DNOW"});
   EXPECT_TRUE(capture.contains("   Installing MMX extensions"));
   EXPECT_TRUE(capture.contains("   Installing 3DNow extensions"));
   EXPECT_FALSE(capture.contains("   Installing SSE extensions"));
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiply_C);

   capture.clear();
   // Without arguments the choice follows the detected properties, so SSE is included and its
   // matrix product takes over.
   call({"mathInit"});
   EXPECT_TRUE(capture.contains("   Installing FPU extensions"));
   EXPECT_TRUE(capture.contains("   Installing SSE extensions"));
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiplySSE);

   // Re-installing with fewer extensions restores the portable product.
   call({"mathInit", "C"});
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiply_C);
   call({"mathInit", "sse"});
   EXPECT_EQ(mathRoutines.mathMatrixMultiply, &mathMatrixMultiplySSE);

   processorInfo = saved;
}
