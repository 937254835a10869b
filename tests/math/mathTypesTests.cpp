/*
 * Checks the console types for points, rectangles, boxes and matrix parts by setting raw storage
 * from texts and reading it back as text. The fixture starts the console before each test and
 * wraps the set and get calls. The tests cover one text holding all the numbers, one text for each
 * number, texts that are too short or too long, and wrong counts. A capture object collects the
 * printed messages where a test needs them.
 */
#include "console/consoleTestEnvironment.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathRect.h"
#include "math/mathTypes.h"
#include "mathTestHelpers.h"

namespace
{

class MathTypes : public ::testing::Test
{
protected:
   void SetUp() override { consoleTest::start(); }

   // Sets through the console type with the given texts.
   void set(S32 type, void *storage, std::vector<const char *> texts)
   {
      // The number of texts matters as much as their content: a single text is split into
      // components, while several texts give one component each.
      Con::setData(type, storage, 0, S32(texts.size()), texts.data());
   }
   std::string get(S32 type, void *storage) { return Con::getData(type, storage, 0); }
};

} // namespace

TEST_F(MathTypes, PointsFromOneTextOrSeparateTexts)
{
   Point3F p(7, 8, 9);
   set(TypePoint3F, &p, {"1 2 3"});
   EXPECT_EQ(get(TypePoint3F, &p), "1 2 3");
   set(TypePoint3F, &p, {"4", "5.5", "x"});
   // "x" is no number and reads as 0. It still counts as a given component, so the 3 set before
   // does not survive.
   EXPECT_EQ(get(TypePoint3F, &p), "4 5.5 0");

   Point2I i;
   set(TypePoint2I, &i, {"-3 12"});
   EXPECT_EQ(get(TypePoint2I, &i), "-3 12");
   Point2F f;
   set(TypePoint2F, &f, {"0.25", "2"});
   EXPECT_EQ(get(TypePoint2F, &f), "0.25 2");
   Point4F q;
   set(TypePoint4F, &q, {"1 2 3 4"});
   EXPECT_EQ(get(TypePoint4F, &q), "1 2 3 4");
}

TEST_F(MathTypes, ShortTextKeepsTheMissingComponents)
{
   Point3F p(7, 8, 9);
   set(TypePoint3F, &p, {"1 2"});
   // Only x and y are in the text, so z keeps the 9 from the constructor. In the next set the
   // fourth number is ignored.
   EXPECT_EQ(get(TypePoint3F, &p), "1 2 9");
   set(TypePoint3F, &p, {"5 6 7 8"});
   EXPECT_EQ(get(TypePoint3F, &p), "5 6 7");
}

TEST_F(MathTypes, WrongCountsPrintTheirMessageAndKeepTheValue)
{
   struct Case
   {
      S32 type;
      std::vector<const char *> texts;
      const char *message;
   };
   // Each row has a count its type refuses. Box3F refuses even six separate texts, one for each
   // number, because it takes a single text only.
   const Case cases[] = {
      {TypePoint2I, {"1", "2", "3"}, "Point2I must be set as { x, y } or \"x y\""},
      {TypePoint2F, {"1", "2", "3"}, "Point2F must be set as { x, y } or \"x y\""},
      {TypePoint3F, {"1", "2"}, "Point3F must be set as { x, y, z } or \"x y z\""},
      {TypePoint4F, {"1", "2"}, "Point4F must be set as { x, y, z, w } or \"x y z w\""},
      {TypeRectI, {"1", "2"}, "RectI must be set as { x, y, w, h } or \"x y w h\""},
      {TypeRectF, {}, "RectF must be set as { x, y, w, h } or \"x y w h\""},
      {TypeBox3F, {"1", "2", "3", "4", "5", "6"}, "Box3F must be set as \"xMin yMin zMin xMax yMax zMax\""},
      {TypeMatrixPosition, {"1", "2", "3", "4", "5"}, "Matrix position must be set as { x, y, z, w } or \"x y z w\""},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.message);
      // Room for any of the types, filled with a recognisable value.
      MatrixF storage;
      storage.multiplyElements(3.0f);
      MatrixF before = storage;
      // Has to exist before the set call whose message it is to catch.
      consoleTest::Capture capture;
      set(c.type, &storage, c.texts);
      EXPECT_TRUE(capture.contains(c.message));
      // All 16 floats are compared with no tolerance, so a setter that stores some components
      // before refusing the rest would fail here.
      expectMatrixNear(storage, before, 0.0f);
   }
}

TEST_F(MathTypes, RectanglesAndBoxes)
{
   RectI r;
   set(TypeRectI, &r, {"1 2 30 40"});
   EXPECT_EQ(r.extent.x, 30);
   EXPECT_EQ(get(TypeRectI, &r), "1 2 30 40");
   RectF rf;
   set(TypeRectF, &rf, {"0.5", "1", "2", "3"});
   EXPECT_EQ(get(TypeRectF, &rf), "0.5 1 2 3");
   Box3F b;
   set(TypeBox3F, &b, {"-1 -2 -3 4 5 6.5"});
   EXPECT_EQ(get(TypeBox3F, &b), "-1 -2 -3 4 5 6.5");
}

TEST_F(MathTypes, MatrixPositionFromOneText)
{
   MatrixF m;
   m.m[3] = 9.0f;
   // Starts m[15] at a value other than 1, so the check below shows that a text of three numbers
   // resets it to 1.
   m.m[15] = 3.0f;
   set(TypeMatrixPosition, &m, {"4 5 6"});
   expectPointNear(m.getPosition(), Point3F(4, 5, 6), 0.0f);
   EXPECT_EQ(m.m[15], 1.0f);
   EXPECT_EQ(get(TypeMatrixPosition, &m), "4 5 6");

   set(TypeMatrixPosition, &m, {"4 5 6 2"});
   EXPECT_EQ(m.m[15], 2.0f);
   // The fourth number appears in the text only now that m[15] is 2; with m[15] at 1 the getter
   // gave three numbers.
   EXPECT_EQ(get(TypeMatrixPosition, &m), "4 5 6 2");

   // A text of one number clears the rest of the translation.
   set(TypeMatrixPosition, &m, {"7"});
   EXPECT_EQ(get(TypeMatrixPosition, &m), "7 0 0");
}

TEST_F(MathTypes, MatrixPositionFromSeparateTextsKeepsTheRest)
{
   MatrixF m;
   m.setPosition(Point3F(1, 1, 8));
   set(TypeMatrixPosition, &m, {"1.5", "2.5"});
   // With separate texts the missing z keeps its 8, unlike the single text "7" in the test above,
   // which cleared y and z.
   expectPointNear(m.getPosition(), Point3F(1.5f, 2.5f, 8), 0.0f);

   consoleTest::Capture capture;
   set(TypeMatrixPosition, &m, {});
   expectPointNear(m.getPosition(), Point3F(1.5f, 2.5f, 8), 0.0f);
   // No texts at all is accepted silently here, whereas RectF reports its message for an empty
   // list.
   EXPECT_TRUE(capture.printed().empty());
}

TEST_F(MathTypes, MatrixRotationRoundTripKeepsTheTranslation)
{
   MatrixF m;
   m.setPosition(Point3F(1, 2, 3));
   set(TypeMatrixRotation, &m, {"0 0 1 90"});
   expectPointNear(m.getPosition(), Point3F(1, 2, 3), 0.0f);
   Point3F x(1, 0, 0);
   m.transformVector(x);
   // Fixes the turning direction: 90 degrees about +z takes (1, 0, 0) to (0, -1, 0), not to (0, 1,
   // 0).
   expectPointNear(x, Point3F(0, -1, 0), 1e-6f);

   F32 axisX, axisY, axisZ, degrees;
   // The numbers are parsed because the angle has passed through the matrix and may come back
   // slightly off 90, which a text comparison would not forgive.
   ASSERT_EQ(sscanf(get(TypeMatrixRotation, &m).c_str(), "%g %g %g %g", &axisX, &axisY, &axisZ, &degrees), 4);
   EXPECT_NEAR(axisZ, 1.0f, 1e-6f);
   EXPECT_NEAR(degrees, 90.0f, 1e-3f);

   set(TypeMatrixRotation, &m, {"1", "0", "0", "45"});
   Point3F y(0, 1, 0);
   m.transformVector(y);
   // Separate texts turn the same way: 45 degrees about +x takes (0, 1, 0) towards -z, with both
   // parts about 0.707.
   expectPointNear(y, Point3F(0, std::sqrt(0.5f), -std::sqrt(0.5f)), 1e-6f);
}

TEST_F(MathTypes, MatrixRotationDoesNotNormaliseWhenSetting)
{
   MatrixF m;
   set(TypeMatrixRotation, &m, {"0 0 2 90"});
   // Axis (0, 0, 2) scales the quaternion: the 3x3 is no pure rotation.
   EXPECT_GT(std::fabs(mathDot(m.getColumn(0), m.getColumn(0)) - 1.0f), 0.5f);
}

TEST_F(MathTypes, MatrixRotationWithAWrongCountBecomesTheIdentity)
{
   MatrixF m;
   m.setPosition(Point3F(5, 5, 5));
   set(TypeMatrixRotation, &m, {"0 0 1 90"});
   // The matrix holds a real rotation by now, so an identity afterwards can only come from the
   // refused call. The point, rectangle and box types keep their old value instead.
   consoleTest::Capture capture;
   set(TypeMatrixRotation, &m, {"0", "0"});
   EXPECT_TRUE(capture.contains("Matrix rotation must be set as { x, y, z, angle } or \"x y z angle\""));
   MatrixF expected;
   expected.setPosition(Point3F(5, 5, 5));
   expectMatrixNear(m, expected, 0.0f);
}

TEST_F(MathTypes, TypesRegisterInOrderWithTheirElementSizes)
{
   // Fields declared as arrays step by the element size; the matrix position
   // counts one float although its field names a whole matrix.
   struct Case
   {
      S32 type;
      const char *className;
      S32 elementSize;
   };
   const Case cases[] = {
      {TypePoint2I, "Point2I", 8},
      {TypePoint2F, "Point2F", 8},
      {TypePoint3F, "Point3F", 12},
      {TypePoint4F, "Point4F", 16},
      {TypeRectI, "RectI", 16},
      {TypeRectF, "RectF", 16},
      {TypeMatrixPosition, "MatrixPosition", 4},
      {TypeMatrixRotation, "MatrixRotation", 64},
      {TypeBox3F, "Box3F", 24},
   };
   // Below any valid id, so the first type passes the order check even if its id is 0.
   S32 previous = -1;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.className);
      ConsoleBaseType *type = ConsoleBaseType::findType(c.type);
      // Fatal, because the checks below dereference the type.
      ASSERT_NE(type, nullptr);
      EXPECT_STREQ(type->getTypeClassName(), c.className);
      EXPECT_EQ(type->getElementSize(), c.elementSize);
      EXPECT_FALSE(type->isDatablock());
      // Ids must rise strictly from row to row, so the order of the table is part of the test.
      EXPECT_GT(c.type, previous);
      previous = c.type;
   }
}
