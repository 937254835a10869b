// Vector fields without GL: the grid, the strip indices, the flips, a user
// function, and the sizes that are refused (drawn fields are read back in
// the dynamic texture tests).
#include "textureTestSupport.h"

#include "dgl/vectorField.h"

#include <vector>

namespace
{
   // The field calls this for a point with out already holding its plain grid vector, so it adds
   // instead of assigning: 0 becomes 0.1 and 2 becomes 2.1.
   void shiftRight(S32, S32, const VectorField *, F32, F32, Point2F &out) { out.x += 0.1f; }

   // Reads one component of the vectors along a single row, left to right, with x choosing between
   // .x and .y. It goes through getVector, so flips show in the result.
   std::vector<F32> column(const VectorField &field, bool x, S32 row)
   {
      std::vector<F32> values;
      for (S32 i = 0; i < field.getWidth(); i++)
         values.push_back(x ? field.getVector(i, row).x : field.getVector(i, row).y);
      return values;
   }
}

TEST(VectorField, AThreeByTwoFieldHasARegularGridAndOneStripOfIndices)
{
   VectorField field(Point2I(3, 2), 2.0f, 1.0f);
   // Row by row. An extent of 2 over 3 columns gives steps of 2 / (3 - 1) = 1, and an extent of 1
   // over 2 rows steps of 1 / (2 - 1) = 1, so all values are exact floats and EXPECT_EQ is enough.
   const Point2F expected[6] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
   for (S32 k = 0; k < 6; k++)
   {
      EXPECT_EQ(field.getGridPoint(k % 3, k / 3).x, expected[k].x) << k;
      EXPECT_EQ(field.getGridPoint(k % 3, k / 3).y, expected[k].y) << k;
      EXPECT_EQ(field.getVector(k % 3, k / 3).x, expected[k].x) << "unwarped vectors are the grid";
      EXPECT_EQ(field.getVector(k % 3, k / 3).y, expected[k].y);
   }
   // A point's index is row * 3 + column. The strip alternates between the upper and the lower
   // row, column by column: 0 and 3, 1 and 4, 2 and 5.
   const U16 *strip = field.getStripIndices();
   EXPECT_EQ(std::vector<U16>(strip, strip + 6), (std::vector<U16>{0, 3, 1, 4, 2, 5}));
}

TEST(VectorField, FlipsMirrorTheVectorsButNotTheGrid)
{
   VectorField flipX(Point2I(3, 2), 2.0f, 1.0f, VectorField::FlipX);
   for (S32 row = 0; row < 2; row++)
   {
      EXPECT_EQ(column(flipX, true, row), (std::vector<F32>{2, 1, 0})) << row;
      EXPECT_EQ(column(flipX, false, row), (std::vector<F32>(3, F32(row)))) << "y unchanged";
   }
   // The grid says where a point is drawn and must not move with a flip; only the vector read
   // there is mirrored, while the unflipped one stays available.
   EXPECT_EQ(flipX.getGridPoint(0, 0).x, 0.0f);
   EXPECT_EQ(flipX.getUnflippedVector(0, 0).x, 0.0f);

   VectorField flipY(Point2I(3, 2), 2.0f, 1.0f, VectorField::FlipY);
   EXPECT_EQ(column(flipY, false, 0), (std::vector<F32>{1, 1, 1}));
   EXPECT_EQ(column(flipY, false, 1), (std::vector<F32>{0, 0, 0}));
   EXPECT_EQ(column(flipY, true, 0), (std::vector<F32>{0, 1, 2}));

   VectorField both(Point2I(3, 2), 2.0f, 1.0f, VectorField::FlipX | VectorField::FlipY);
   EXPECT_EQ(both.getVector(0, 0).x, 2.0f);
   EXPECT_EQ(both.getVector(0, 0).y, 1.0f);
}

TEST(VectorField, AUserFunctionShiftsTheVectorsAndTheUnflippedOnes)
{
   VectorField field(Point2I(3, 2), 2.0f, 1.0f, VectorField::FlipX, shiftRight);
   EXPECT_FLOAT_EQ(field.getUnflippedVector(0, 1).x, 0.1f);
   EXPECT_FLOAT_EQ(field.getUnflippedVector(2, 0).x, 2.1f);
   // The flip swaps whole columns: column 0 takes the shifted 2.1 of column 2. Subtracting from
   // the extent instead would give 2 - 0.1 = 1.9.
   EXPECT_FLOAT_EQ(field.getVector(0, 0).x, 2.1f) << "flipped after the shift";
   EXPECT_FLOAT_EQ(field.getVector(2, 1).x, 0.1f);
   EXPECT_EQ(field.getGridPoint(2, 1).x, 2.0f);
   EXPECT_EQ(field.getGridPoint(1, 0).x, 1.0f);

   // Refilled over another extent, without the function.
   field.fill(4.0f, 3.0f);
   // The flip is gone as well as the function: with FlipX still on, column 2 would read 0 here.
   EXPECT_EQ(field.getVector(2, 1).x, 4.0f);
   EXPECT_EQ(field.getVector(2, 1).y, 3.0f);
   EXPECT_EQ(field.getExtentX(), 4.0f);
}

TEST(VectorField, SizesThatDivideByZeroOrPassSixteenBitIndicesAreRefused)
{
   PrintCapture console;
   // A side of 1 would divide by width - 1 = 0. 256 x 256 is 65536 points, whose last index 65535
   // just fits a U16, while 257 x 256 is 65792. The product of the last pair wraps to 1 in 32
   // bits, so a check on a 32-bit product alone would let it through.
   const struct
   {
      S32 width, height;
      bool accepted;
   } cases[] = {{2, 2, true}, {256, 256, true}, {1, 5, false}, {5, 1, false}, {0, 0, false},
                {-3, 4, false}, {257, 256, false}, {70000, 2, false}, {0x7FFFFFFF, 0x7FFFFFFF, false}};
   for (const auto &c : cases)
   {
      VectorField field(Point2I(c.width, c.height), 1.0f, 1.0f, VectorField::FlipX);
      EXPECT_EQ(!field.isEmpty(), c.accepted) << c.width << " x " << c.height;
      EXPECT_EQ(field.getWidth(), c.accepted ? c.width : 0);
      // An empty field refills and draws nothing (no GL is loaded here).
      field.fill(1.0f, 1.0f, VectorField::FlipY, shiftRight);
      field.render(true);
      field.renderDebug(0.5f);
   }
   EXPECT_TRUE(console.hasError(
      "VectorField::allocate - a field of 1 x 5 points is refused (2 to 32768 points a side, at most 65536 in all)"));
}
