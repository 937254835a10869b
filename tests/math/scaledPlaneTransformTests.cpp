#include "math/scaledPlaneTransform.h"
#include "math/mathRoutineTable.h"
#include "mathTestHelpers.h"

TEST(ScaledPlaneTransform, DefaultIsTheIdentity)
{
   ScaledPlaneTransform transform;
   Plane3F out;
   transform.transformPlane(Plane3F(0, 1, 0, -3), out);
   expectPointNear(out.getNormal(), Point3F(0, 1, 0));
   EXPECT_NEAR(out.d, -3.0f, 1e-6f);
}

TEST(ScaledPlaneTransform, PlaneStillHoldsItsTransformedPoints)
{
   // A slanted plane of an object scaled unevenly, turned and moved: the
   // images of points on the plane lie on the image of the plane.
   MatrixF m = rotationMatrix(Point3F(0.6f, 0.0f, 0.8f), 0.9f, Point3F(3, -2, 1));
   Point3F scale(2.0f, 0.5f, 3.0f);
   ScaledPlaneTransform transform;
   transform.set(m, scale);

   Plane3F in;
   in.setFromPointNormal(Point3F(1, 1, 0), Point3F(1, 2, 3));
   Plane3F out;
   transform.transformPlane(in, out);
   EXPECT_NEAR(out.getNormal().length(), 1.0f, 1e-5f);

   const Point3F onPlane[] = {Point3F(1, 1, 0), Point3F(4, -0.5f, 0), Point3F(1, 4, -2)};
   for (const Point3F &p : onPlane)
   {
      ASSERT_NEAR(in.distanceTo(p), 0.0f, 1e-5f);
      Point3F image(p.x * scale.x, p.y * scale.y, p.z * scale.z);
      m.transformPoint(image);
      EXPECT_NEAR(out.distanceTo(image), 0.0f, 1e-4f);
   }

   // A point in front stays in front.
   Point3F front(1, 2, 3);
   Point3F image(front.x * scale.x, front.y * scale.y, front.z * scale.z);
   m.transformPoint(image);
   EXPECT_GT(out.distanceTo(image), 0.0f);
}
