// Terraformer registers, settings, seeds and the noise generators.
#include "terraformerTestSupport.h"

#include <cstdlib>

TEST_F(TerraformerTest, GeneratedSeedsStayWithin31Bits)
{
   // The inputs cover both ends of the unsigned range. The seed is signed, so a result with the
   // top bit set would show up as negative.
   for (U32 ms : {0u, 1u, 999u, 123456u, 0x7fffffffu, 0xffffffffu})
   {
      const S32 seed = Terraformer::generateSeed(ms);
      EXPECT_GE(seed, 0) << ms;
   }
   const S32 fromScript = std::atoi(eval("return TF.generateSeed();").c_str());
   EXPECT_GE(fromScript, 0);
   EXPECT_NE(Terraformer::generateSeed(1), Terraformer::generateSeed(2));
}

TEST_F(TerraformerTest, RegistersStartZeroAndBlockSizeRoundsUpToAPowerOfTwo)
{
   EXPECT_EQ(reg(7).getSide(), U32(Side));
   EXPECT_EQ(sum(reg(7)), 0.0f);
   // The fill makes leftovers visible: if the old cells survived the resize, register 7 would not
   // read 0 afterwards.
   fill(7, [](S32, S32) { return 5.0f; });
   eval("TF.setTerrainInfo(300, 8, 0, 300, 0);");
   EXPECT_EQ(mTerraformer->getBlockSize(), 512u);
   // A register made before the change is made again at the new size.
   EXPECT_EQ(reg(7).getSide(), 512u);
   EXPECT_EQ(reg(7).at(511, 511), 0.0f);
   EXPECT_EQ(reg(8).getSide(), 512u);
   // Scratch registers must follow the block size as well, since operations use them next to the
   // numbered ones.
   EXPECT_EQ(mTerraformer->getScratch(0)->getSide(), 512u);
}

TEST_F(TerraformerTest, BlockSizesOutsideTheRangeAreRefused)
{
   // The accepted sizes run from 2 to 4096. The limit applies to the size before it is rounded up,
   // and 4097 would round to 8192.
   for (S32 size : {1, 0, -5, 4097, 1 << 30})
   {
      PrintCapture capture;
      EXPECT_FALSE(mTerraformer->setTerrainInfo(size, 4.0f, 0.0f, 10.0f, 0.5f)) << size;
      EXPECT_TRUE(capture.hasError("block size")) << size;
      // A refused call must change nothing at all: the tile size stays 8 although the call passed
      // 4.
      EXPECT_EQ(mTerraformer->getBlockSize(), U32(Side));
      EXPECT_EQ(mTerraformer->getTileSize(), 8.0f);
   }
   EXPECT_TRUE(mTerraformer->setTerrainInfo(2, 4.0f, 0.0f, 10.0f, 0.5f));
   EXPECT_TRUE(mTerraformer->setTerrainInfo(4096, 4.0f, 0.0f, 10.0f, 0.5f));
}

TEST_F(TerraformerTest, FirstUseWithSeedZeroFindsBuiltTablesAndOneSeedDoesNotRebuild)
{
   TerraformNoise &noise = mTerraformer->getNoise();
   // The tables are already built once before any generator has run, and seed 0 uses them as they
   // are. A new seed costs one build, and repeating the seed costs none.
   const U32 builds = noise.getBuildCount();
   EXPECT_EQ(builds, 1u);
   eval("TF.fBm(1, 4, 0.5, \"Normal\", 0);");
   F32 min, max;
   mTerraformer->getMinMax(1, &min, &max);
   EXPECT_LT(min, max);
   EXPECT_EQ(noise.getBuildCount(), builds);

   eval("TF.fBm(2, 4, 0.5, \"Normal\", 77);");
   EXPECT_EQ(noise.getBuildCount(), builds + 1);
   eval("TF.fBm(3, 4, 0.5, \"Normal\", 77);");
   EXPECT_EQ(noise.getBuildCount(), builds + 1);
   EXPECT_EQ(maxDifference(reg(2), reg(3)), 0.0f);
   EXPECT_GT(maxDifference(reg(1), reg(2)), 0.0f);
}

TEST_F(TerraformerTest, FrequencyAndDetailAreClampedAsAFractalPassTakesThem)
{
   // Each pair must give identical registers: frequency 0 acts as 1 and 200 as 128, detail names
   // ignore case, and an unknown detail name means Normal.
   struct Case
   {
      const char *a;
      const char *b;
   } cases[] = {
      {"TF.fBm(1, 0, 0.4, Normal, 5);", "TF.fBm(2, 1, 0.4, Normal, 5);"},
      {"TF.fBm(1, 200, 0.4, Normal, 5);", "TF.fBm(2, 128, 0.4, Normal, 5);"},
      {"TF.fBm(1, 4, 0.4, \"normal\", 5);", "TF.fBm(2, 4, 0.4, \"NORMAL\", 5);"},
      {"TF.fBm(1, 4, 0.4, \"whatever\", 5);", "TF.fBm(2, 4, 0.4, \"Normal\", 5);"},
      {"TF.rigidMultiFractal(1, 0, 0.4, \"very high\", 5);", "TF.rigidMultiFractal(2, 1, 0.4, \"Very High\", 5);"},
   };
   for (const Case &c : cases)
   {
      eval(c.a);
      eval(c.b);
      EXPECT_EQ(maxDifference(reg(1), reg(2)), 0.0f) << c.a;
   }
   // At frequency 1 the fifth octave falls between lattice points.
   eval("TF.fBm(1, 1, 0.4, \"Very High\", 5); TF.fBm(2, 1, 0.4, \"Normal\", 5);");
   EXPECT_GT(maxDifference(reg(1), reg(2)), 0.0f);
   EXPECT_EQ(Terraformer::detailOctaves("Very Low"), 1.0f);
   EXPECT_EQ(Terraformer::detailOctaves("low"), 2.0f);
   EXPECT_EQ(Terraformer::detailOctaves("HIGH"), 4.0f);
}

TEST_F(TerraformerTest, RoughnessSetsTheOctaveWeights)
{
   // The weights run from index 0 up to and including the octave count, hence the one extra
   // element.
   F32 weights[TerraformNoise::MaxOctaves + 1];
   // The first argument is H, one minus the roughness. Full roughness gives H = 0 and equal
   // weights; roughness 0 gives H = 1 and weights that halve with each octave: 1, 0.5, 0.25 and so
   // on.
   TerraformNoise::octaveWeights(1.0f - 1.0f, 5.0f, weights);
   for (S32 i = 0; i <= 5; i++)
      EXPECT_FLOAT_EQ(weights[i], 1.0f) << i;
   TerraformNoise::octaveWeights(1.0f - 0.0f, 5.0f, weights);
   for (S32 i = 0; i <= 5; i++)
      EXPECT_FLOAT_EQ(weights[i], std::pow(2.0f, -F32(i))) << i;
   // H is clamped to 0..1.
   TerraformNoise::octaveWeights(3.0f, 2.0f, weights);
   // With H = 3 taken as 1 the second octave weighs 2^-2 = 0.25. Without the clamp it would be
   // 2^-6, about 0.016.
   EXPECT_FLOAT_EQ(weights[2], 0.25f);
}

// The step across the wrap (last column to the first) is no larger than the
// steps inside the register: the output tiles.
TEST_F(TerraformerTest, GeneratorsTileAcrossTheEdges)
{
   const char *passes[] = {
      "TF.fBm(1, 3, 0.3, High, 11);",
      "TF.rigidMultiFractal(1, 2, 0.3, Normal, 12);",
      "TF.canyon(1, 2, 0.2, 13);",
   };
   for (const char *pass : passes)
   {
      eval(pass);
      const TerraformRegister &r = reg(1);
      F32 inside = 0.0f, across = 0.0f;
      for (S32 y = 0; y < Side; y++)
      {
         // One loop measures both directions: the swapped indices in the second line compare
         // neighbours along y. The largest inner step then serves as the yardstick for the seam,
         // with 5 % to spare.
         for (S32 x = 0; x + 1 < Side; x++)
         {
            inside = std::fmax(inside, std::fabs(r.at(x + 1, y) - r.at(x, y)));
            inside = std::fmax(inside, std::fabs(r.at(y, x + 1) - r.at(y, x)));
         }
         across = std::fmax(across, std::fabs(r.at(0, y) - r.at(Side - 1, y)));
         across = std::fmax(across, std::fabs(r.at(y, 0) - r.at(y, Side - 1)));
      }
      EXPECT_GT(inside, 0.0f) << pass;
      EXPECT_LE(across, inside * 1.05f) << pass;
   }
}

TEST_F(TerraformerTest, NoiseRepeatsWithItsPeriodAndIsZeroOnTheLattice)
{
   mTerraformer->getNoise().setSeed(9);
   const TerraformNoise &noise = mTerraformer->getNoise();
   // The period is given in lattice cells and need not be a power of two, which is why 3 is among
   // the values. Both axes are checked, because each wraps by itself.
   for (S32 period : {3, 8, 32})
      for (F32 x : {0.25f, 1.5f, 2.75f})
      {
         EXPECT_NEAR(noise.noise(x, 0.4f, period), noise.noise(x + F32(period), 0.4f, period), 1e-5f);
         EXPECT_NEAR(noise.noise(0.6f, x, period), noise.noise(0.6f, x + F32(period), period), 1e-5f);
      }
   EXPECT_EQ(noise.noise(2.0f, 5.0f, 16), 0.0f);
}

TEST_F(TerraformerTest, SinusFollowsItsCurveAndSeed)
{
   // A curve of zeros gives every wave no amplitude, so the register must be flat at 0. With a
   // real curve the seed alone decides whether two registers match.
   eval("TF.sinus(1, \"0 0 0\", 3);");
   EXPECT_EQ(sum(reg(1)), 0.0f);
   eval("TF.sinus(1, \"1 0.5 0.2\", 3); TF.sinus(2, \"1 0.5 0.2\", 3); TF.sinus(3, \"1 0.5 0.2\", 4);");
   EXPECT_EQ(maxDifference(reg(1), reg(2)), 0.0f);
   EXPECT_GT(maxDifference(reg(1), reg(3)), 0.0f);
}

TEST_F(TerraformerTest, CanyonWithoutTurbulenceIsACosineAcrossX)
{
   EXPECT_EQ(eval("return TF.canyon(1, 2, 0, 5);"), "1");
   // Frequency 2 puts two full waves across the register: column 16 is back at cos(2 pi) = 1, and
   // column 5 gives cos(112.5 degrees), about -0.383. Without turbulence neither the row nor the
   // seed matters.
   for (S32 x : {0, 5, 16, 31})
      EXPECT_NEAR(reg(1).at(x, 9), std::cos(2.0f * F32(x) / Side * 2.0f * F32(M_PI)), 1e-5f) << x;
}

TEST_F(TerraformerTest, ClearRegisterZeroesEveryCell)
{
   eval("TF.fBm(4, 4, 0.5, Normal, 2); TF.clearRegister(4);");
   EXPECT_EQ(sum(reg(4)), 0.0f);
}

TEST_F(TerraformerTest, CameraHelpersWithoutACameraWarn)
{
   PrintCapture capture;
   // Without a camera the getter still returns a usable position, the origin, and the setter only
   // prints its warning.
   EXPECT_EQ(eval("return TF.getCameraPosition();"), "0 0 0");
   EXPECT_TRUE(capture.has("Terraformer::getCameraPosition: could not get camera."));
   eval("TF.setCameraPosition(1, 2);");
   EXPECT_TRUE(capture.has("Terraformer::setCameraPosition: could not get camera."));
}
