// Direction and box helpers.
#include "math/mathDirections.h"
#include "math/mathQuaternion.h"
#include "math/mathRandom.h"
#include "math/mathRoutineTable.h"

void mathYawPitchOfVector(const VectorF &v, F32 &yaw, F32 &pitch)
{
   yaw = std::atan2(v.x, v.y);
   // atan2 answers within -pi to pi, so a negative yaw moves up by one turn: (-1, 0, 0) goes from
   // -pi/2 to 3 pi/2.
   if (yaw < 0.0f)
      yaw += 6.2831855f;
   F32 horizontal = std::fabs(v.x) > std::fabs(v.y) ? std::fabs(v.x) : std::fabs(v.y);
   pitch = std::atan2(std::fabs(v.z), horizontal);
   if (v.z < 0.0f)
      pitch = -pitch;
}

void mathVectorOfYawPitch(VectorF &v, F32 yaw, F32 pitch)
{
   MatrixF rotation;
   v.set(0.0f, 1.0f, 0.0f);
   // Pitch has to come before yaw: it tilts +y about the x axis, and the yaw then swings the
   // tilted vector about z.
   mathEulerToMatrix(Point3F(-pitch, 0.0f, 0.0f), rotation);
   rotation.transformVector(v);
   mathEulerToMatrix(Point3F(0.0f, 0.0f, yaw), rotation);
   rotation.transformVector(v);
}

void mathBasisAlongDirection(MatrixF &out, const VectorF &d)
{
   Point3F x(d.y, -d.x, 0.0f);
   // For a vertical d the product d x up vanishes, so a fixed X stands in. With d = (0, 0, 1) this
   // makes Z (-1, 0, 0).
   if (x.lengthOrZero() == 0.0f)
      x.set(0.0f, -1.0f, 0.0f);
   x.normalizeIfNonZero();
   Point3F z = mathCross(x, d);
   out.identity();
   out.setColumn(0, x);
   out.setColumn(1, d);
   out.setColumn(2, z);
}

void mathRandomConeDirection(VectorF &out, const VectorF &axis, F32 thetaMin, F32 thetaMax, F32 phiMin, F32 phiMax)
{
   const F32 degreesToRadians = 0.017453292f;
   MatrixF basis;
   mathBasisAlongDirection(basis, axis);
   Point3F x = basis.getColumn(0);

   F32 u1 = F32(F64(coneDirectionRandom.nextInt()) * (1.0 / 2147483648.0));
   F32 u2 = F32(F64(coneDirectionRandom.nextInt()) * (1.0 / 2147483648.0));
   F32 theta = (thetaMin + (thetaMax - thetaMin) * u1) * degreesToRadians;
   F32 phi = (phiMin + (phiMax - phiMin) * u2) * degreesToRadians;

   MatrixF tilt, turn;
   AngAxisF(x, theta).toMatrix(tilt);
   AngAxisF(axis, phi).toMatrix(turn);
   out = axis;
   // The tilt about the perpendicular x comes first, since turning the axis about itself would
   // leave it where it is.
   tilt.transformVector(out);
   turn.transformVector(out);
}

void mathTransformBoxBounds(const Box3F &box, const MatrixF &m, Box3F &out)
{
   Point3F center = box.getCenter();
   m.transformPoint(center);
   // The transformed centre lies among the transformed corners, so it can start both bounds. out
   // must not be box, whose faces the loop still reads.
   out.min = center;
   out.max = center;
   for (S32 corner = 0; corner < 8; corner++)
   {
      Point3F p((corner & 1) ? box.max.x : box.min.x,
                (corner & 2) ? box.max.y : box.min.y,
                (corner & 4) ? box.max.z : box.min.z);
      m.transformPoint(p);
      out.min.componentMin(p);
      out.max.componentMax(p);
   }
}
