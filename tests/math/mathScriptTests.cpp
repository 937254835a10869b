// The math types and functions seen from script: persistent fields of the
// math types on an object, and the script math functions called from text.
#include "console/codeBlock.h"
#include "console/consoleTypes.h"
#include "console/simTestFixture.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathTypes.h"
#include "mathTestHelpers.h"

namespace
{

// Carries one member for each kind of math field under test. The position and rotation fields both
// point at mTransform and differ only in their type, so each type may touch only its own part of
// the matrix.
class MathFieldObject : public SimObject
{
   DeclareConsoleClass(MathFieldObject, SimObject);

public:
   static void declareFields()
   {
      Parent::declareFields();
      addField("position", TypeMatrixPosition, FieldOffset(mTransform, MathFieldObject));
      addField("rotation", TypeMatrixRotation, FieldOffset(mTransform, MathFieldObject));
      addField("scale", TypePoint3F, FieldOffset(mScale, MathFieldObject));
      addField("bounds", TypeBox3F, FieldOffset(mBounds, MathFieldObject));
      addField("extent", TypePoint2I, FieldOffset(mExtent, MathFieldObject));
   }

   MatrixF mTransform;
   Point3F mScale = Point3F(1, 1, 1);
   Box3F mBounds;
   Point2I mExtent;
};
ImplementConsoleClass(MathFieldObject);

class MathScript : public SimTest
{
protected:
   // The capture starts once the base fixture is up and is deleted before the base is torn down,
   // the reverse order.
   void SetUp() override
   {
      SimTest::SetUp();
      mCapture = new consoleTest::Capture();
   }
   void TearDown() override
   {
      delete mCapture;
      SimTest::TearDown();
   }

   // Runs the text as script and returns the value of its return statement as a string, so results
   // are compared as text. Nothing passes from one call to the next except objects and global
   // state.
   std::string eval(const std::string &text)
   {
      CodeBlock *block = new CodeBlock();
      return block->compileExec(nullptr, text.c_str(), false, -1);
   }

   // Finds part anywhere within a single line printed since SetUp; text split over two lines is
   // not found.
   bool loggedPart(const std::string &part) const
   {
      for (const consoleTest::PrintedLine &line : mCapture->printed())
         if (line.text.find(part) != std::string::npos)
            return true;
      return false;
   }

   consoleTest::Capture *mCapture = nullptr;
};

} // namespace

TEST_F(MathScript, TransformFieldsShareOneMatrix)
{
   eval("new MathFieldObject(MathThing) { position = \"1 2 3\"; rotation = \"0 0 1 90\"; scale = \"2 2 2\"; };");
   MathFieldObject *object = dynamic_cast<MathFieldObject *>(Sim::findObject("MathThing"));
   // The cast gives null both when the name is unknown and when the object is of another class;
   // the test must stop before using it.
   ASSERT_NE(object, nullptr);
   // Rotation was assigned after position, so this also shows that setting the rotation keeps the
   // translation.
   expectPointNear(object->mTransform.getPosition(), Point3F(1, 2, 3), 0.0f);
   Point3F x(1, 0, 0);
   object->mTransform.transformVector(x);
   expectPointNear(x, Point3F(0, -1, 0), 1e-6f);
   expectPointNear(object->mScale, Point3F(2, 2, 2), 0.0f);

   EXPECT_EQ(eval("return MathThing.position;"), "1 2 3");
   EXPECT_EQ(eval("return getWord(MathThing.rotation, 2);"), "1");
   // Degrees turned into a matrix and back may come out slightly off 90, so the angle is rounded
   // to the nearest whole number first.
   EXPECT_EQ(eval("return mFloor(getWord(MathThing.rotation, 3) + 0.5);"), "90");
}

TEST_F(MathScript, FieldsSetFromScriptWithAWrongCountReport)
{
   eval("new MathFieldObject(MathOther);");
   eval("MathOther.bounds = \"0 0 0 1 1 1\";");
   EXPECT_EQ(eval("return MathOther.bounds;"), "0 0 0 1 1 1");
   eval("MathOther.extent = \"640 480\";");
   EXPECT_EQ(eval("return MathOther.extent;"), "640 480");
   // Only two numbers for three components: x and y are taken, and z reads 1, the value mScale
   // starts with.
   eval("MathOther.scale = \"5 6\";");
   EXPECT_EQ(eval("return MathOther.scale;"), "5 6 1");
}

TEST_F(MathScript, FunctionsCalledFromScript)
{
   EXPECT_EQ(eval("return VectorAdd(\"1 2 3\", \"4 5 6\");"), "5 7 9");
   EXPECT_EQ(eval("return VectorLen(VectorCross(\"1 0 0\", \"0 3 0\"));"), "3");
   // The first word is the number of real roots, then come the roots in rising order. The
   // polynomial is (x - 0.5)(x - 1)(x - 3)(x - 6).
   EXPECT_EQ(eval("return mSolveQuartic(1, -10.5, 32, -31.5, 9);"), "4 0.5 1 3 6");
   EXPECT_EQ(eval("return mFloatLength(3.14159, 2);"), "3.14");
   EXPECT_EQ(eval("return MatrixMulPoint(MatrixCreate(\"10 0 0\", \"0 0 1 0\"), \"1 2 3\");"), "11 2 3");
   // 16807 is the first MRandomLCG draw from seed 1 and, being below 100000, comes through
   // unchanged.
   EXPECT_EQ(eval("setRandomSeed(1); return getRandom(100000);"), "16807");
}

TEST_F(MathScript, WrongArgumentCountsDoNotRun)
{
   EXPECT_EQ(eval("return VectorAdd(\"1 2 3\");"), "");
   // The refusal shows in the log as two texts: the function's name with the reason, and its usage
   // string.
   EXPECT_TRUE(loggedPart("VectorAdd - wrong number of arguments."));
   EXPECT_TRUE(loggedPart("(Vector3F a, Vector3F b) Returns a+b."));
}
