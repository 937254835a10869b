// Script functions of the math library: vectors, transforms, boxes, random
// numbers, polynomial roots and the usual functions of a math library.
//
// A vector is the text "x y z"; a transform the text of seven numbers
// "px py pz ax ay az angle" (position, rotation axis, angle in radians); a
// box "xMin yMin zMin xMax yMax zMax". Missing numbers read as 0.
#include "console/console.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathQuaternion.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"
#include "math/mathSolvers.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"

namespace
{

// Room for the longest text built here: nine %g numbers of about a dozen characters each, with
// their separators, stay well below it.
const U32 ResultSize = 256;

// Reads up to three numbers into a fresh point, so a short text such as "1 2" leaves z at its
// starting value.
Point3F scanPoint(const char *text)
{
   Point3F p;
   strScan(text, "%g %g %g", &p.x, &p.y, &p.z);
   return p;
}

// An axis and an angle "x y z angle"; missing numbers read as 0.
AngAxisF scanAngAxis(const char *text)
{
   // Axis and angle start at zero explicitly because strScan fills only the numbers it finds. The
   // angle is kept as written; a caller that takes degrees converts it afterwards.
   AngAxisF rotation(Point3F(0.0f, 0.0f, 0.0f), 0.0f);
   strScan(text, "%g %g %g %g", &rotation.axis.x, &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   return rotation;
}

// The matrix a transform text stands for.
MatrixF scanTransform(const char *text)
{
   Point3F position;
   AngAxisF rotation(Point3F(0.0f, 0.0f, 0.0f), 0.0f);
   strScan(text, "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z,
           &rotation.axis.x, &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   MatrixF m;
   // The rotation is written first and the position after it, so the translation column holds the
   // scanned position whatever toMatrix puts there.
   rotation.toMatrix(m);
   m.setPosition(position);
   return m;
}

// Formats into a console return buffer, so the text outlives this call. %g keeps six significant
// digits: 1234567 comes out as 1.23457e+06, and a value passed through text repeatedly can lose
// precision.
const char *pointText(const Point3F &p)
{
   char *text = Con::allocReturnBuffer(ResultSize);
   strFormat(text, ResultSize, "%g %g %g", p.x, p.y, p.z);
   return text;
}

// Writes the seven numbers in the order scanTransform reads them; the two formats have to change
// together or results could not be fed back in as transforms.
const char *transformText(const Point3F &position, const AngAxisF &rotation)
{
   char *text = Con::allocReturnBuffer(ResultSize);
   strFormat(text, ResultSize, "%g %g %g %g %g %g %g", position.x, position.y, position.z,
             rotation.axis.x, rotation.axis.y, rotation.axis.z, rotation.angle);
   return text;
}

// A float result as an integer callback returns it: out-of-range values are
// clamped and a non-number gives 0, rather than an undefined conversion.
S32 toInteger(F64 value)
{
   // NaN is the one value unequal to itself. It must be caught here, because it would fail both
   // range tests below and reach the cast.
   if (!(value == value))
      return 0;
   if (value >= 2147483647.0)
      return S32_MAX;
   if (value <= -2147483648.0)
      return S32_MIN;
   return S32(value);
}

// nextInt modulo a count; a count of 0 stands for all 2^32 values, of which
// the value itself is the remainder.
U32 randomBelow(U32 count)
{
   // The draw happens before the count is looked at, so a call advances sharedRandom by one step
   // whatever the range.
   U32 value = sharedRandom.nextInt();
   return count == 0 ? value : value % count;
}

} // namespace

ConsoleFunctionGroupBegin(VectorMath, "Vector manipulation functions.");

// The two numbers after the return type bound argc, which includes the function's own name: 3, 3
// means exactly two arguments, found in argv[1] and argv[2].
ConsoleFunction(VectorAdd, const char *, 3, 3, "(Vector3F a, Vector3F b) Returns a+b.")
{
   return pointText(scanPoint(argv[1]).plus(scanPoint(argv[2])));
}

ConsoleFunction(VectorSub, const char *, 3, 3, "(Vector3F a, Vector3F b) Returns a-b.")
{
   return pointText(scanPoint(argv[1]).minus(scanPoint(argv[2])));
}

ConsoleFunction(VectorScale, const char *, 3, 3, "(Vector3F a, float scalar) Returns a scaled by scalar (ie, a*scalar).")
{
   return pointText(scanPoint(argv[1]).times(strToFloat(argv[2])));
}

ConsoleFunction(VectorNormalize, const char *, 2, 2, "(Vector3F a) Returns a scaled such that length(a) = 1.")
{
   Point3F v = scanPoint(argv[1]);
   F32 length = v.length();
   // A zero vector is returned unchanged as "0 0 0", which avoids dividing by zero.
   if (length != 0.0f)
      v.scaleInPlace(1.0f / length);
   return pointText(v);
}

ConsoleFunction(VectorDot, F32, 3, 3, "(Vector3F a, Vector3F b) Calculate the dot product of a and b.")
{
   return mathDot(scanPoint(argv[1]), scanPoint(argv[2]));
}

ConsoleFunction(VectorCross, const char *, 3, 3, "(Vector3F a, Vector3F b) Calculate the cross product of a and b.")
{
   return pointText(mathCross(scanPoint(argv[1]), scanPoint(argv[2])));
}

ConsoleFunction(VectorDist, F32, 3, 3, "(Vector3F a, Vector3F b) Calculate the distance between a and b.")
{
   return scanPoint(argv[1]).minus(scanPoint(argv[2])).length();
}

ConsoleFunction(VectorLen, F32, 2, 2, "(Vector3F v) Calculate the length of a vector.")
{
   return scanPoint(argv[1]).length();
}

ConsoleFunction(VectorOrthoBasis, const char *, 2, 2,
                "(AngAxisF aaf) Create an orthogonal basis from the given vector. Return a matrix.")
{
   MatrixF m;
   scanAngAxis(argv[1]).toMatrix(m);
   // The nine numbers are the x, y and z axes one after another, that is, the matrix column by
   // column and not in its row-major storage order.
   Point3F x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2);
   char *text = Con::allocReturnBuffer(ResultSize);
   strFormat(text, ResultSize, "%g %g %g %g %g %g %g %g %g", x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
   return text;
}

ConsoleFunctionGroupEnd(VectorMath);

ConsoleFunctionGroupBegin(MatrixMath, "Matrix manipulation functions.");

ConsoleFunction(MatrixCreate, const char *, 3, 3,
                "(Vector3F pos, Vector3F rot) Create a matrix representing the given translation and rotation.")
{
   Point3F position = scanPoint(argv[1]);
   AngAxisF rotation = scanAngAxis(argv[2]);
   // Here the angle is given in degrees, while a transform text holds radians: a rotation of "0 0
   // 1 90" ends in 1.5708. The axis passes through as given, without being normalised.
   rotation.angle = F32(mathDegreesToRadians(rotation.angle));
   return transformText(position, rotation);
}

ConsoleFunction(MatrixCreateFromEuler, const char *, 2, 2, "(Vector3F e) Create a matrix from the given rotations.")
{
   QuaternionF q;
   // The rotation goes through a quaternion to reach axis and angle form. The Euler angles are
   // passed on as written, with no conversion from degrees as in MatrixCreate.
   q.setFromEuler(scanPoint(argv[1]));
   AngAxisF rotation;
   rotation.setFromQuaternion(q);
   return transformText(Point3F(), rotation);
}

ConsoleFunction(MatrixMultiply, const char *, 3, 3, "(Matrix4F left, Matrix4F right) Multiply the two matrices.")
{
   MatrixF left = scanTransform(argv[1]);
   MatrixF right = scanTransform(argv[2]);
   MatrixF product;
   // right is applied first and left second, so swapping the arguments generally gives another
   // transform.
   mathMatrixMultiply(left, right, product);
   AngAxisF rotation;
   rotation.setFromMatrix(product);
   // The product's rotation is turned back into axis and angle, and the axis is normalised before
   // it is written out; the position is read from the product directly.
   mathNormalize3F(rotation.axis);
   return transformText(product.getPosition(), rotation);
}

ConsoleFunction(MatrixMulVector, const char *, 3, 3, "(MatrixF xfrm, Point3F vector) Multiply the vector by the transform.")
{
   MatrixF m = scanTransform(argv[1]);
   Point3F v = scanPoint(argv[2]);
   // Only the rotation acts on a direction. With the transform "10 0 0 0 0 1 0" the vector "1 2 3"
   // stays "1 2 3", whereas MatrixMulPoint gives "11 2 3".
   m.transformVector(v);
   return pointText(v);
}

ConsoleFunction(MatrixMulPoint, const char *, 3, 3, "(MatrixF xfrm, Point3F pnt) Multiply pnt by xfrm.")
{
   MatrixF m = scanTransform(argv[1]);
   Point3F p = scanPoint(argv[2]);
   m.transformPoint(p);
   return pointText(p);
}

ConsoleFunctionGroupEnd(MatrixMath);

ConsoleFunction(getBoxCenter, const char *, 2, 2, "(Box b) Get the center point of a box.")
{
   Box3F box;
   // The minimum corner comes first, then the maximum: "0 0 0 2 4 6" gives the centre "1 2 3".
   strScan(argv[1], "%g %g %g %g %g %g", &box.min.x, &box.min.y, &box.min.z, &box.max.x, &box.max.y, &box.max.z);
   return pointText(box.getCenter());
}

ConsoleFunctionGroupBegin(RandomNumbers, "Functions relating to the generation of random numbers.");

ConsoleFunction(setRandomSeed, void, 1, 2,
                "(int seed=-1) Set the current random seed. If no seed is provided, then the current time in ms is used.")
{
   // Only leaving the argument out selects the clock; an explicit -1 is passed on as the seed like
   // any other number.
   mathSetRandomSeed(argc > 1 ? strToInt(argv[1]) : S32(Platform::getRealMilliseconds()));
}

ConsoleFunction(getRandomSeed, S32, 1, 1, "Return the current random seed.")
{
   return sharedRandom.getSeed();
}

ConsoleFunction(getRandom, F32, 1, 3, "(int a=1, int b=0)Get a random number between a and b.")
{
   // The number of arguments picks the form: none gives nextFloat, one gives a whole number from 0
   // to a inclusive, and two give a whole number between them, both ends included.
   if (argc == 1)
      return sharedRandom.nextFloat();
   if (argc == 2)
   {
      // The count is one more than the upper end, so getRandom(9) draws from ten values, 0 to 9.
      // An argument of -1 becomes the largest U32, and adding one wraps the count to 0.
      U32 a = U32(strToInt(argv[1]));
      if (a + 1 == 0)
         Con::printError("getRandom: the range 0 to %d holds no count of values; drawing from every value", S32(a));
      return F32(randomBelow(a + 1));
   }
   S32 a = strToInt(argv[1]);
   S32 b = strToInt(argv[2]);
   // Ordering the ends lets scripts pass them either way round and keeps the count below from
   // being taken backwards.
   if (a > b)
   {
      S32 t = a;
      a = b;
      b = t;
   }
   // Unsigned arithmetic keeps wide ranges from overflowing: -2000000000 to 2000000000 counts
   // 4000000001 values, more than an S32 holds. Only the full 32-bit range wraps to 0.
   U32 count = U32(b) - U32(a) + 1;
   if (count == 0)
      Con::printError("getRandom: the range %d to %d holds every value; drawing from every value", a, b);
   // The offset is added unsigned and then read back as signed: for -3 to 2 the count is 6, and a
   // remainder of 4 gives 1. As an F32, a result beyond 2^24 in magnitude may be rounded.
   return F32(S32(U32(a) + randomBelow(count)));
}

ConsoleFunctionGroupEnd(RandomNumbers);

ConsoleFunctionGroupBegin(GeneralMath,
                          "General math functions. Use these whenever possible, as they'll run much faster than script equivalents.");

ConsoleFunction(mSolveQuadratic, const char *, 4, 4,
                "(float a, float b, float c)Solve a quadratic equation of form a*x^2 + b*x + c = 0.\n\n@returns A triple, contanining: sol x0 x1. sol is the number of solutions (being 0, 1, or 2), and x0 and x1 are the solutions, if any. Unused x's are undefined.")
{
   // Zeroed so that slots the solver leaves alone still print as a defined number; scripts should
   // read only as many roots as the leading count says. The cubic and quartic versions do the
   // same.
   F32 roots[2] = {0.0f, 0.0f};
   U32 count = mathSolveQuadratic(strToFloat(argv[1]), strToFloat(argv[2]), strToFloat(argv[3]), roots);
   char *text = Con::allocReturnBuffer(ResultSize);
   strFormat(text, ResultSize, "%d %g %g", S32(count), roots[0], roots[1]);
   return text;
}

ConsoleFunction(mSolveCubic, const char *, 5, 5,
                "(float a, float b, float c, float d)Solve a cubic equation of form a*x^3 + b*x^2 + c*x + d = 0.\n\n@returns A 4-tuple, contanining: sol x0 x1 x2. sol is the number of solutions (being 0, 1, 2, or 3), and x0, x1, x2 are the solutions, if any. Unused x's are undefined.")
{
   F32 roots[3] = {0.0f, 0.0f, 0.0f};
   U32 count = mathSolveCubic(strToFloat(argv[1]), strToFloat(argv[2]), strToFloat(argv[3]), strToFloat(argv[4]), roots);
   char *text = Con::allocReturnBuffer(ResultSize);
   strFormat(text, ResultSize, "%d %g %g %g", S32(count), roots[0], roots[1], roots[2]);
   return text;
}

ConsoleFunction(mSolveQuartic, const char *, 6, 6,
                "(float a, float b, float c, float d, float e)Solve a quartic equation of form a*x^4 + b*x^3 + c*x^2 + d*x + e = 0.\n\n@returns A 5-tuple, contanining: sol x0 x1 x2 x3. sol is the number of solutions (ranging from 0-4), and x0, x1, x2 and x3 are the solutions, if any. Unused x's are undefined.")
{
   F32 roots[4] = {0.0f, 0.0f, 0.0f, 0.0f};
   U32 count = mathSolveQuartic(strToFloat(argv[1]), strToFloat(argv[2]), strToFloat(argv[3]),
                                strToFloat(argv[4]), strToFloat(argv[5]), roots);
   char *text = Con::allocReturnBuffer(ResultSize);
   strFormat(text, ResultSize, "%d %g %g %g %g", S32(count), roots[0], roots[1], roots[2], roots[3]);
   return text;
}

ConsoleFunction(mFloor, S32, 2, 2, "(float v) Round v down to the nearest whole number.")
{
   // Floor moves toward negative infinity, so -1.5 gives -2, and toInteger then holds the result
   // within S32: 3e9 returns 2147483647.
   return toInteger(std::floor(F64(strToFloat(argv[1]))));
}

ConsoleFunction(mCeil, S32, 2, 2, "(float v) Round v up to the nearest whole number.")
{
   // Rounds toward positive infinity, so -1.5 gives -1 and 1.2 gives 2.
   return toInteger(std::ceil(strToFloat(argv[1])));
}

ConsoleFunction(mFloatLength, const char *, 3, 3,
                "(float v, int numDecimals)Return a string containing v formatted with the specified number of decimal places.")
{
   S32 decimals = strToInt(argv[2]);
   // The precision is patched in as a single digit, so anything outside 0 to 9, negatives
   // included, falls back to 9.
   if (decimals < 0 || decimals > 9)
      decimals = 9;
   char format[] = "%.0f";
   // Index 2 is the 0 in "%.0f"; 3 decimals turn it into "%.3f", and 3.14159 prints as 3.142. The
   // array is a local copy, so changing it does not affect later calls.
   format[2] = char('0' + decimals);
   char *text = Con::allocReturnBuffer(ResultSize);
   strFormat(text, ResultSize, format, F64(strToFloat(argv[1])));
   return text;
}

ConsoleFunction(mAbs, F32, 2, 2, "(float v) Returns the absolute value of the argument.")
{
   return std::fabs(strToFloat(argv[1]));
}

ConsoleFunction(mSqrt, F32, 2, 2, "(float v) Returns the square root of the argument.")
{
   // A negative argument gives NaN, which is returned to the script as it is.
   return std::sqrt(strToFloat(argv[1]));
}

ConsoleFunction(mPow, F32, 3, 3, "(float b, float p) Returns the b raised to the pth power.")
{
   return std::pow(strToFloat(argv[1]), strToFloat(argv[2]));
}

ConsoleFunction(mLog, F32, 2, 2, "(float v) Returns the natural logarithm of the argument.")
{
   // Zero gives negative infinity and a negative argument gives NaN; neither is filtered.
   return std::log(strToFloat(argv[1]));
}

ConsoleFunction(mSin, F32, 2, 2, "(float th) Returns the sine of th, which is in radians.")
{
   return std::sin(strToFloat(argv[1]));
}

ConsoleFunction(mCos, F32, 2, 2, "(float th) Returns the cosine of th, which is in radians.")
{
   return std::cos(strToFloat(argv[1]));
}

ConsoleFunction(mTan, F32, 2, 2, "(float th) Returns the tangent of th, which is in radians.")
{
   return std::tan(strToFloat(argv[1]));
}

ConsoleFunction(mAsin, F32, 2, 2, "(float th) Returns the arc-sine of th, which is in radians.")
{
   // The argument is a sine, from -1 to 1, and the result is the angle in radians, from -pi/2 to
   // pi/2. Outside that range the result is NaN.
   return std::asin(strToFloat(argv[1]));
}

ConsoleFunction(mAcos, F32, 2, 2, "(float th) Returns the arc-cosine of th, which is in radians.")
{
   return std::acos(strToFloat(argv[1]));
}

ConsoleFunction(mAtan, F32, 3, 3,
                "(float rise, float run) Returns the slope in radians (the arc-tangent) of a line with the given rise and run.")
{
   // Taking rise and run separately allows a run of 0 and keeps the quadrant: (1, 0) gives pi/2
   // and (1, -1) gives 3 pi/4, which a plain quotient could not tell from (-1, 1).
   return std::atan2(strToFloat(argv[1]), strToFloat(argv[2]));
}

ConsoleFunction(mRadToDeg, F32, 2, 2, "(float radians) Converts a measure in radians to degrees.")
{
   return F32(mathRadiansToDegrees(strToFloat(argv[1])));
}

ConsoleFunction(mDegToRad, F32, 2, 2, "(float degrees) Convert a measure in degrees to radians.")
{
   return F32(mathDegreesToRadians(strToFloat(argv[1])));
}

ConsoleFunctionGroupEnd(GeneralMath);
