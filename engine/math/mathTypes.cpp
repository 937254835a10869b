// Text forms of the math value types.
#include "math/mathTypes.h"
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathQuaternion.h"
#include "math/mathRect.h"
#include "math/mathRoutineTable.h"
#include "platform/platformString.h"

namespace
{

// Six %g numbers, the longest text built here, need fewer than 100 characters, so no text is cut.
const U32 TextSize = 256;

char *textBuffer()
{
   return Con::allocReturnBuffer(TextSize);
}

} // namespace

ConsoleType(TypePoint2I, sizeof(Point2I), "Point2I")

ConsoleGetType(TypePoint2I)
{
   const Point2I *p = static_cast<const Point2I *>(data);
   char *text = textBuffer();
   strFormat(text, TextSize, "%d %d", p->x, p->y);
   return text;
}

// One argument is a whole text to scan, two are separate components. Any other count prints the
// expected form and leaves the point unchanged.
ConsoleSetType(TypePoint2I)
{
   Point2I *p = static_cast<Point2I *>(data);
   if (argc == 1)
      strScan(argv[0], "%d %d", &p->x, &p->y);
   else if (argc == 2)
      p->set(strToInt(argv[0]), strToInt(argv[1]));
   else
      Con::printNormal("Point2I must be set as { x, y } or \"x y\"");
}

ConsoleType(TypePoint2F, sizeof(Point2F), "Point2F")

ConsoleGetType(TypePoint2F)
{
   const Point2F *p = static_cast<const Point2F *>(data);
   char *text = textBuffer();
   // %g writes six significant digits, so a value read back can differ from the one stored:
   // 1234.5678 becomes 1234.57.
   strFormat(text, TextSize, "%g %g", p->x, p->y);
   return text;
}

ConsoleSetType(TypePoint2F)
{
   Point2F *p = static_cast<Point2F *>(data);
   if (argc == 1)
      strScan(argv[0], "%g %g", &p->x, &p->y);
   else if (argc == 2)
      p->set(strToFloat(argv[0]), strToFloat(argv[1]));
   else
      Con::printNormal("Point2F must be set as { x, y } or \"x y\"");
}

ConsoleType(TypePoint3F, sizeof(Point3F), "Point3F")

ConsoleGetType(TypePoint3F)
{
   const Point3F *p = static_cast<const Point3F *>(data);
   char *text = textBuffer();
   strFormat(text, TextSize, "%g %g %g", p->x, p->y, p->z);
   return text;
}

// Separate arguments must number exactly three: two are refused, whereas the single text "4 5"
// sets x and y and leaves z alone.
ConsoleSetType(TypePoint3F)
{
   Point3F *p = static_cast<Point3F *>(data);
   if (argc == 1)
      strScan(argv[0], "%g %g %g", &p->x, &p->y, &p->z);
   else if (argc == 3)
      p->set(strToFloat(argv[0]), strToFloat(argv[1]), strToFloat(argv[2]));
   else
      Con::printNormal("Point3F must be set as { x, y, z } or \"x y z\"");
}

ConsoleType(TypePoint4F, sizeof(Point4F), "Point4F")

ConsoleGetType(TypePoint4F)
{
   const Point4F *p = static_cast<const Point4F *>(data);
   char *text = textBuffer();
   strFormat(text, TextSize, "%g %g %g %g", p->x, p->y, p->z, p->w);
   return text;
}

ConsoleSetType(TypePoint4F)
{
   Point4F *p = static_cast<Point4F *>(data);
   if (argc == 1)
      strScan(argv[0], "%g %g %g %g", &p->x, &p->y, &p->z, &p->w);
   else if (argc == 4)
      p->set(strToFloat(argv[0]), strToFloat(argv[1]), strToFloat(argv[2]), strToFloat(argv[3]));
   else
      Con::printNormal("Point4F must be set as { x, y, z, w } or \"x y z w\"");
}

ConsoleType(TypeRectI, sizeof(RectI), "RectI")

ConsoleGetType(TypeRectI)
{
   const RectI *r = static_cast<const RectI *>(data);
   char *text = textBuffer();
   // The last two numbers are width and height, not the opposite corner: "10 20 30 40" is 30 wide
   // and spans x from 10 to 40.
   strFormat(text, TextSize, "%d %d %d %d", r->point.x, r->point.y, r->extent.x, r->extent.y);
   return text;
}

ConsoleSetType(TypeRectI)
{
   RectI *r = static_cast<RectI *>(data);
   if (argc == 1)
      strScan(argv[0], "%d %d %d %d", &r->point.x, &r->point.y, &r->extent.x, &r->extent.y);
   else if (argc == 4)
      r->set(strToInt(argv[0]), strToInt(argv[1]), strToInt(argv[2]), strToInt(argv[3]));
   else
      Con::printNormal("RectI must be set as { x, y, w, h } or \"x y w h\"");
}

ConsoleType(TypeRectF, sizeof(RectF), "RectF")

ConsoleGetType(TypeRectF)
{
   const RectF *r = static_cast<const RectF *>(data);
   char *text = textBuffer();
   strFormat(text, TextSize, "%g %g %g %g", r->point.x, r->point.y, r->extent.x, r->extent.y);
   return text;
}

// A scanned text goes straight into the members, with no check on the sign of width and height.
ConsoleSetType(TypeRectF)
{
   RectF *r = static_cast<RectF *>(data);
   if (argc == 1)
      strScan(argv[0], "%g %g %g %g", &r->point.x, &r->point.y, &r->extent.x, &r->extent.y);
   else if (argc == 4)
      r->set(strToFloat(argv[0]), strToFloat(argv[1]), strToFloat(argv[2]), strToFloat(argv[3]));
   else
      Con::printNormal("RectF must be set as { x, y, w, h } or \"x y w h\"");
}

// One float of element size: the field names a whole MatrixF, of which this
// type touches the translation column and element 15.
ConsoleType(TypeMatrixPosition, sizeof(F32), "MatrixPosition")

ConsoleGetType(TypeMatrixPosition)
{
   const F32 *m = static_cast<const MatrixF *>(data)->m;
   char *text = textBuffer();
   // The matrix is stored row by row, so 3, 7 and 11 end its first three rows. Element 15 is
   // written only when it is not 1: a plain translation reads "1 2 3", another one "1 2 3 2".
   if (m[15] != 1.0f)
      strFormat(text, TextSize, "%g %g %g %g", m[3], m[7], m[11], m[15]);
   else
      strFormat(text, TextSize, "%g %g %g", m[3], m[7], m[11]);
   return text;
}

ConsoleSetType(TypeMatrixPosition)
{
   F32 *m = static_cast<MatrixF *>(data)->m;
   if (argc == 1)
   {
      // A single text starts from a zero translation and a 1 in element 15, so "4 5" gives (4, 5,
      // 0) whatever the matrix held. Without this reset a text of three numbers would keep an old
      // element 15.
      m[3] = m[7] = m[11] = 0.0f;
      m[15] = 1.0f;
      strScan(argv[0], "%g %g %g %g", &m[3], &m[7], &m[11], &m[15]);
   }
   else if (argc >= 2 && argc <= 4)
   {
      // Argument i goes to the end of row i, that is to index 3, 7, 11 or 15. Unlike the text
      // form, elements without an argument stay as they were, so three arguments do not reset
      // element 15.
      for (S32 i = 0; i < argc; i++)
         m[4 * i + 3] = strToFloat(argv[i]);
   }
   else if (argc > 4)
   {
      Con::printNormal("Matrix position must be set as { x, y, z, w } or \"x y z w\"");
   }
}

ConsoleType(TypeMatrixRotation, sizeof(MatrixF), "MatrixRotation")

ConsoleGetType(TypeMatrixRotation)
{
   // The matrix becomes an axis and an angle in radians; the axis is then made unit length and the
   // angle turned into degrees, the unit the setter expects.
   AngAxisF rotation;
   rotation.setFromMatrix(*static_cast<const MatrixF *>(data));
   mathNormalize3F(rotation.axis);
   char *text = textBuffer();
   strFormat(text, TextSize, "%g %g %g %g", rotation.axis.x, rotation.axis.y, rotation.axis.z,
             mathRadiansToDegrees(rotation.angle));
   return text;
}

ConsoleSetType(TypeMatrixRotation)
{
   // The angle starts at zero, so a text that gives only an axis, such as "0 0 1", yields no
   // rotation.
   AngAxisF rotation(Point3F(0.0f, 0.0f, 0.0f), 0.0f);
   if (argc == 1)
      strScan(argv[0], "%g %g %g %g", &rotation.axis.x, &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   else if (argc == 4)
      rotation.set(Point3F(strToFloat(argv[0]), strToFloat(argv[1]), strToFloat(argv[2])), strToFloat(argv[3]));
   else
      Con::printNormal("Matrix rotation must be set as { x, y, z, angle } or \"x y z angle\"");
   rotation.angle = F32(mathDegreesToRadians(rotation.angle));

   // A wrong count goes on with the zero rotation: the 3x3 becomes the identity.
   MatrixF turned;
   rotation.toMatrix(turned);
   F32 *m = static_cast<MatrixF *>(data)->m;
   // Copying only the 3x3 keeps the translation and element 15 that TypeMatrixPosition handles, so
   // the two types can be set in either order.
   for (S32 row = 0; row < 3; row++)
      for (S32 column = 0; column < 3; column++)
         m[4 * row + column] = turned.m[4 * row + column];
}

ConsoleType(TypeBox3F, sizeof(Box3F), "Box3F")

ConsoleGetType(TypeBox3F)
{
   const Box3F *b = static_cast<const Box3F *>(data);
   char *text = textBuffer();
   strFormat(text, TextSize, "%g %g %g %g %g %g", b->min.x, b->min.y, b->min.z, b->max.x, b->max.y, b->max.z);
   return text;
}

// Only a single text is accepted; six separate arguments are refused. The corners are stored as
// given, without checking that min lies below max.
ConsoleSetType(TypeBox3F)
{
   Box3F *b = static_cast<Box3F *>(data);
   if (argc == 1)
      strScan(argv[0], "%g %g %g %g %g %g", &b->min.x, &b->min.y, &b->min.z, &b->max.x, &b->max.y, &b->max.z);
   else
      Con::printNormal("Box3F must be set as \"xMin yMin zMin xMax yMax zMax\"");
}
