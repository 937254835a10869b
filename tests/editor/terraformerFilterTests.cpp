// Terraformer operations from register to register: scaling, smoothing,
// curves, blends, turbulence, erosion and masks.
#include "terraformerTestSupport.h"

namespace
{
// The modulo covers y * 5 and not the sum, so x climbs by 3 per column while y adds a jagged 0 to
// 6: cell (2, 3) gives 6 + 15 % 7 = 7. The lowest value in a register is 0, at (0, 0).
F32 ramp(S32 x, S32 y)
{
   return F32(x * 3 + y * 5 % 7);
}
} // namespace

TEST_F(TerraformerTest, SmoothWithoutEffectCopiesAndFactorIsClampedToOne)
{
   fill(1, ramp);
   // Factor 0 with four passes and factor 0.7 with no passes are two separate ways to do nothing,
   // and both must still write a full copy to the target.
   eval("TF.smooth(1, 2, 0, 4); TF.smooth(1, 3, 0.7, 0);");
   EXPECT_EQ(maxDifference(reg(1), reg(2)), 0.0f);
   EXPECT_EQ(maxDifference(reg(1), reg(3)), 0.0f);
   // Factor 2 has to behave exactly like factor 1. The comparison of registers 1 and 5 below
   // proves that smoothing took place, since two untouched copies would also be equal to each
   // other.
   eval("TF.smooth(1, 4, 2, 3); TF.smooth(1, 5, 1, 3);");
   EXPECT_EQ(maxDifference(reg(4), reg(5)), 0.0f);
   EXPECT_GT(maxDifference(reg(1), reg(5)), 0.0f);
}

// One pass over a single spike in the corner shows the weights and the wrap.
TEST_F(TerraformerTest, SmoothWeighsEdgesBySixthsAndCornersByTwelfthsAcrossTheWrap)
{
   // The four edge neighbours get 12 / 6 = 2 each and the four corner neighbours 12 / 12 = 1 each,
   // which adds up to the full 12, so the spike itself ends at 0. Source and target are the same
   // register, so the pass must work from the old heights and not from cells it has already
   // written.
   reg(1).at(0, 0) = 12.0f;
   EXPECT_EQ(eval("return TF.smooth(1, 1, 1, 1);"), "1");
   const TerraformRegister &r = reg(1);
   EXPECT_FLOAT_EQ(r.at(0, 0), 0.0f);
   EXPECT_FLOAT_EQ(r.at(1, 0), 2.0f);
   // Column Side - 1 is the left neighbour of column 0, so the spike spreads over the border as if
   // the register were a torus.
   EXPECT_FLOAT_EQ(r.at(Side - 1, 0), 2.0f);
   EXPECT_FLOAT_EQ(r.at(0, Side - 1), 2.0f);
   EXPECT_FLOAT_EQ(r.at(Side - 1, Side - 1), 1.0f);
   EXPECT_FLOAT_EQ(r.at(1, 1), 1.0f);
   EXPECT_FLOAT_EQ(r.at(2, 0), 0.0f);
   EXPECT_NEAR(sum(r), 12.0f, 1e-4f);
}

TEST_F(TerraformerTest, SmoothWaterLeavesCellsAboveTheWaterLine)
{
   // The water level of 0.5 is a share of the register's own range. The fill below spans 0 to 11,
   // which puts the water line at 5.5, the limit that the loop uses.
   ASSERT_TRUE(mTerraformer->setTerrainInfo(Side, 8.0f, 0.0f, 300.0f, 0.5f));
   fill(1, [](S32 x, S32) { return x < Side / 2 ? F32(x % 2) : 10.0f + F32(x % 2); });
   eval("TF.smoothWater(1, 2, 1, 1);");
   for (S32 x = 0; x < Side; x++)
   {
      const bool dry = reg(1).at(x, 3) > 5.5f;
      if (dry)
      {
         EXPECT_EQ(reg(2).at(x, 3), reg(1).at(x, 3)) << x;
      }
      else if (x > 0 && x < Side / 2 - 1)
      {
         EXPECT_NE(reg(2).at(x, 3), reg(1).at(x, 3)) << x;
      }
   }
}

TEST_F(TerraformerTest, SmoothRidgesLeavesFlatGroundAndEvenSlopes)
{
   // Register 1 is level and register 2 climbs by 1 per column, so away from the seam each cell
   // already equals the mean of its left and right neighbours and has no ridge to remove.
   fill(1, [](S32, S32) { return 4.0f; });
   fill(2, [](S32 x, S32) { return F32(x); });
   eval("TF.smoothRidges(1, 3, 1, 2); TF.smoothRidges(2, 4, 1, 1);");
   EXPECT_EQ(maxDifference(reg(1), reg(3)), 0.0f);
   // The slope wraps from Side - 1 back to 0: only the columns beside the
   // seam form a ridge.
   for (S32 x = 1; x < Side - 1; x++)
      EXPECT_EQ(reg(4).at(x, 7), F32(x)) << x;
   EXPECT_NE(reg(4).at(0, 7), 0.0f);
}

TEST_F(TerraformerTest, ScaleMapsTheRangeAndAConstantRegisterToTheLowBound)
{
   fill(1, [](S32 x, S32) { return F32(x); });
   // Column 0 holds the lowest height and column 31 the highest, so they must land on the two ends
   // of the new range.
   eval("TF.scale(1, 2, -1, 1);");
   EXPECT_FLOAT_EQ(reg(2).at(0, 0), -1.0f);
   EXPECT_FLOAT_EQ(reg(2).at(Side - 1, 0), 1.0f);
   fill(3, [](S32, S32) { return 7.0f; });
   // Register 3 is scaled onto itself with a range of zero, and the result has to be the low bound
   // 2 and not a quotient of 0 / 0.
   eval("TF.scale(3, 3, 2, 5);");
   EXPECT_EQ(reg(3).at(4, 4), 2.0f);
}

// A constant register divides by a zero range: every operation gives the
// low end of its output and no cell is left not a number.
TEST_F(TerraformerTest, ConstantRegistersGiveTheLowEndEverywhere)
{
   // The expected value depends on the kind of operation. Filter and erosion stay in the units of
   // the source and give back 7, while blend and the masks normalise their input and give 0.
   struct Case
   {
      const char *script;
      F32 expected;
   } cases[] = {
      {"TF.filter(1, 2, \"0.5 1\");", 7.0f},
      {"TF.blend(1, 1, 2, 0.5, add);", 0.0f},
      {"TF.maskHeight(1, 2, \"0 1\", 0, 0);", 0.0f},
      {"TF.maskSlope(1, 2, \"0 1\", 0, 0);", 0.0f},
      {"TF.erodeHydraulic(1, 2, 3, \"0 1\");", 7.0f},
      {"TF.erodeThermal(1, 2, 30, 50, 3);", 7.0f},
   };
   for (const Case &c : cases)
   {
      fill(1, [](S32, S32) { return 7.0f; });
      // The target starts at a value that no case expects, so a script that fails to run or writes
      // only part of the register is caught by the minimum or maximum.
      fill(2, [](S32, S32) { return -99.0f; });
      eval(c.script);
      F32 min, max;
      reg(2).getMinMax(&min, &max);
      EXPECT_EQ(min, c.expected) << c.script;
      EXPECT_EQ(max, c.expected) << c.script;
   }
}

TEST_F(TerraformerTest, FilterWithTheIdentityCurveKeepsTheSource)
{
   // The filter maps heights through the curve and back onto the source's own range. The identity
   // curve therefore returns the source up to rounding, and the curve "0 0" flattens it to the
   // minimum: cell (9, 9) falls from 27 + 45 % 7 = 30 to 0.
   fill(1, ramp);
   eval("TF.filter(1, 2, \"0 1\");");
   EXPECT_LT(maxDifference(reg(1), reg(2)), 1e-4f);
   eval("TF.filter(1, 3, \"0 0\");");
   F32 min, max;
   reg(1).getMinMax(&min, &max);
   EXPECT_EQ(reg(3).at(9, 9), min);
}

TEST_F(TerraformerTest, BlendScalesEachSourceToTheBlockSizeAndAppliesTheOperation)
{
   // The sources span 0 to 31 and -21 to 10, and each is stretched to 0 to 32 before mixing.
   // Factor 1 gives the second source no weight, so column 3 becomes 3 * 32 / 31, about 3.097, in
   // any row.
   fill(1, [](S32 x, S32) { return F32(x); });
   fill(2, [](S32, S32 y) { return 10.0f - F32(y); });
   eval("TF.blend(1, 2, 3, 1, add);");
   for (S32 x : {0, 3, Side - 1})
      EXPECT_NEAR(reg(3).at(x, 5), F32(x) * Side / F32(Side - 1), 1e-3f) << x;

   // Operation names ignore case, and a name that is not known falls back to add.
   const char *addNames[] = {"ADD", "sum", "anything"};
   eval("TF.blend(1, 2, 4, 0.3, add);");
   for (const char *name : addNames)
   {
      eval(std::string("TF.blend(1, 2, 5, 0.3, \"") + name + "\");");
      EXPECT_EQ(maxDifference(reg(4), reg(5)), 0.0f) << name;
   }

   eval("TF.blend(1, 2, 6, 0.5, MIN); TF.blend(1, 2, 7, 0.5, max); TF.blend(1, 2, 8, 0.5, subtract);"
        "TF.blend(1, 2, 9, 0.5, multiply);");
   // With factor 0.5 both sources weigh half. Column 7 gives a = 7 * 32 / 31 * 0.5, about 3.61,
   // and row 12 holds -2, which is 19 above the low of -21, so b is about 9.81. Subtract is first
   // minus second, so the expected -6.19 also fixes the operand order.
   const F32 a = 7.0f * Side / F32(Side - 1) * 0.5f;
   const F32 b = (10.0f - 12.0f - (10.0f - F32(Side - 1))) * Side / F32(Side - 1) * 0.5f;
   EXPECT_NEAR(reg(6).at(7, 12), std::fmin(a, b), 1e-3f);
   EXPECT_NEAR(reg(7).at(7, 12), std::fmax(a, b), 1e-3f);
   EXPECT_NEAR(reg(8).at(7, 12), a - b, 1e-3f);
   EXPECT_NEAR(reg(9).at(7, 12), a * b, 1e-2f);
}

TEST_F(TerraformerTest, TurbulenceMovesCellsAndRadiusZeroCopies)
{
   fill(1, ramp);
   eval("TF.turbulence(1, 2, 0.5, 0); TF.turbulence(1, 3, 0, 4);");
   EXPECT_EQ(maxDifference(reg(1), reg(2)), 0.0f);
   EXPECT_EQ(maxDifference(reg(1), reg(3)), 0.0f);
   // Each cell stores its own index, x + 32 * y, so after the pass the value in a cell tells which
   // cell it was read from.
   fill(1, [](S32 x, S32 y) { return F32(x + y * Side); });
   // The pass runs in place. If it read cells it had already overwritten, displacements could add
   // up to more than the radius of 3.
   eval("TF.turbulence(1, 1, 0.5, 3);");
   S32 moved = 0;
   for (S32 y = 0; y < Side; y++)
      for (S32 x = 0; x < Side; x++)
      {
         // Every cell comes from a cell within the radius (wrapped).
         const S32 from = S32(reg(1).at(x, y));
         // This is the shorter way round the wrap: a value from column 31 found in column 1 gives
         // (31 - 1 + 32 + 16) % 32 - 16 = -2, a distance of 2 and not 30.
         const S32 dx = std::abs(((from % Side) - x + Side + Side / 2) % Side - Side / 2);
         const S32 dy = std::abs(((from / Side) - y + Side + Side / 2) % Side - Side / 2);
         EXPECT_LE(dx, 3);
         EXPECT_LE(dy, 3);
         moved += dx + dy > 0;
      }
   EXPECT_GT(moved, Side * Side / 2);
   // A huge radius still reads inside the register.
   eval("TF.turbulence(1, 2, 1, 1e30);");
}

TEST_F(TerraformerTest, HydraulicErosionMovesMaterialDownTheSteepestDiagonal)
{
   reg(1).at(5, 5) = 10.0f;
   // The taller spike sets the register's range to 0 to 20, which puts the cell of 10 at h = 0.5.
   // Alone, that cell would be the maximum and sit at h = 1.
   reg(1).at(20, 20) = 20.0f;
   eval("TF.erodeHydraulic(1, 2, 1, \"0 1\");");
   // h = 0.5 at the peak: a twentieth of the drop moves to the first of the
   // equal diagonals (up and left).
   EXPECT_FLOAT_EQ(reg(2).at(5, 5), 9.5f);
   EXPECT_FLOAT_EQ(reg(2).at(4, 4), 0.5f);
   EXPECT_EQ(reg(2).at(6, 6), 0.0f);
   EXPECT_EQ(reg(2).at(5, 4), 0.0f);
   EXPECT_EQ(reg(2).at(4, 5), 0.0f);
}

TEST_F(TerraformerTest, HydraulicErosionNeverRaisesACellAboveItsDonorAndKeepsMaterial)
{
   eval("TF.fBm(1, 4, 0.6, High, 21);");
   F32 min, max, newMin, newMax;
   reg(1).getMinMax(&min, &max);
   for (S32 iterations : {1, 5, 40})
   {
      // Erosion only shifts material between cells, so however many passes run, the heights must
      // stay within the original range and the sum must hold up to rounding.
      mTerraformer->erodeHydraulic(1, 2, iterations);
      reg(2).getMinMax(&newMin, &newMax);
      EXPECT_LE(newMax, max) << iterations;
      EXPECT_GE(newMin, min) << iterations;
      EXPECT_NEAR(sum(reg(2)), sum(reg(1)), 1e-2f) << iterations;
   }
   eval("TF.erodeHydraulic(1, 3, 0, \"\");");
   EXPECT_EQ(maxDifference(reg(1), reg(3)), 0.0f);
}

TEST_F(TerraformerTest, ThermalErosionMovesOnlyStepsAboveTheTalus)
{
   reg(1).at(5, 5) = 100.0f;
   reg(1).at(20, 20) = -100.0f;
   // Slope 89 is a talus far above any step here: nothing moves.
   eval("TF.erodeThermal(1, 2, 89, 0, 5);");
   EXPECT_LT(maxDifference(reg(1), reg(2)), 1e-3f);
   // Material loss 0 keeps the total; 100 only takes from higher cells.
   eval("TF.erodeThermal(1, 3, 10, 0, 3);");
   EXPECT_NEAR(sum(reg(3)), sum(reg(1)), 1e-2f);
   EXPECT_LT(reg(3).at(5, 5), 100.0f);
   EXPECT_GT(reg(3).at(4, 4), 0.0f);
   // Material moves along diagonals, which keeps x + y even when it starts from (5, 5) or (20,
   // 20). Cell (5, 4) has an odd sum and stays at 0 even after three passes.
   EXPECT_EQ(reg(3).at(5, 4), 0.0f);
   // With a loss of 100 the peak sinks but its diagonal neighbours gain nothing, so the total
   // drops below that of the source.
   eval("TF.erodeThermal(1, 4, 10, 100, 1);");
   EXPECT_LT(reg(4).at(5, 5), 100.0f);
   EXPECT_EQ(reg(4).at(4, 4), 0.0f);
   EXPECT_EQ(reg(4).at(6, 6), 0.0f);
   EXPECT_LT(sum(reg(4)), sum(reg(1)));
   eval("TF.erodeThermal(1, 5, 10, 50, 0);");
   EXPECT_EQ(maxDifference(reg(1), reg(5)), 0.0f);
}

TEST_F(TerraformerTest, MergeMasksClearsCopiesOrMultiplies)
{
   fill(3, [](S32 x, S32) { return F32(x) / Side; });
   fill(4, [](S32, S32 y) { return F32(y) / Side; });
   fill(9, [](S32, S32) { return 5.0f; });
   eval("TF.mergeMasks(\"\", 9);");
   EXPECT_EQ(sum(reg(9)), 0.0f);
   eval("TF.mergeMasks(\"3\", 9);");
   EXPECT_EQ(maxDifference(reg(3), reg(9)), 0.0f);
   // Register 3 is both a source and the target, and the list has stray spaces. Cell (8, 16) must
   // be 8 / 32 * 16 / 32 = 0.125.
   eval("TF.mergeMasks(\"  3   4 \", 3);");
   EXPECT_FLOAT_EQ(reg(3).at(8, 16), 0.25f * 0.5f);
   // A list of any length is read whole.
   std::string longList;
   // Register 4 holds ones, so the 400 leading entries change nothing and only the last entry,
   // register 0, brings the product to zero. A list cut short would leave a sum of 1024.
   for (S32 i = 0; i < 400; i++)
      longList += "4 ";
   longList += "0";
   fill(0, [](S32, S32) { return 0.0f; });
   fill(4, [](S32, S32) { return 1.0f; });
   eval("TF.mergeMasks(\"" + longList + "\", 9);");
   EXPECT_EQ(sum(reg(9)), 0.0f);
}

TEST_F(TerraformerTest, WaterMaskAtLevelZeroMarksOnlyTheLowestCells)
{
   // The two cells at -2 are the minimum, and everything else is 0 or higher. At level 0 a cell
   // exactly at the minimum still counts as water, while (0, 0) with height 0 does not.
   fill(1, [](S32 x, S32 y) { return (x == 3 && y == 4) || (x == 9 && y == 1) ? -2.0f : F32(x + y); });
   eval("TF.maskWater(1, 2, false, 0);");
   EXPECT_EQ(sum(reg(2)), 2.0f);
   EXPECT_EQ(reg(2).at(3, 4), 1.0f);
   EXPECT_EQ(reg(2).at(9, 1), 1.0f);
}

TEST_F(TerraformerTest, MasksMapThroughTheCurveAndTheDistortRegister)
{
   fill(1, [](S32 x, S32) { return F32(x); });
   fill(5, [](S32, S32) { return 0.5f; });
   // The fourth argument switches the distort register on. With false, register 5 is ignored and
   // the top stays at 1; with "TRUE", read without regard to case, the curve value 1 at column 0
   // becomes 1 * 0.5.
   eval("TF.maskHeight(1, 2, \"0 1\", false, 5); TF.maskHeight(1, 3, \"1 0\", \"TRUE\", 5);");
   EXPECT_NEAR(reg(2).at(Side - 1, 0), 1.0f, 1e-5f);
   EXPECT_NEAR(reg(3).at(0, 0), 0.5f, 1e-5f);
   EXPECT_NEAR(reg(3).at(Side - 1, 0), 0.0f, 1e-5f);

   // The noise is stretched before it goes through the curve, so the mask reaches both 0 and 1.
   eval("TF.maskFBm(4, 4, 0.5, 3, \"0 1\", 0, 0);");
   F32 min, max;
   reg(4).getMinMax(&min, &max);
   EXPECT_NEAR(min, 0.0f, 1e-5f);
   EXPECT_NEAR(max, 1.0f, 1e-5f);
}

TEST_F(TerraformerTest, SlopeMaskIsTheAngleOfTheSteepestStep)
{
   // One step of 1 register unit in a register of range 1: 300 world units
   // over a tile of 8.
   fill(1, [](S32 x, S32) { return x >= 10 && x < 20 ? 1.0f : 0.0f; });
   eval("TF.maskSlope(1, 2, \"0 1\", 0, 0);");
   // The angle is taken as a share of 90 degrees: atan(300 / 8) is about 88.5 degrees, or 0.983,
   // and to the power 1.5 that is about 0.975. Columns 9 and 10 both expect it, because the step
   // counts from its lower side as well as from its upper side.
   const F32 angle = std::atan2(300.0f, 8.0f) * 2.0f / F32(M_PI);
   EXPECT_NEAR(reg(2).at(10, 5), std::pow(angle, 1.5f), 1e-3f);
   EXPECT_NEAR(reg(2).at(9, 5), std::pow(angle, 1.5f), 1e-3f);
   EXPECT_EQ(reg(2).at(15, 5), 0.0f);
   EXPECT_EQ(reg(2).at(2, 5), 0.0f);
}
