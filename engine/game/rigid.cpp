// Rigid-body state, integration and impulse response.
#include "game/rigid.h"
#include "math/mathRoutineTable.h"
#include <algorithm>
#include <cmath>

void RigidBody::clearForces()
{
   force.set(0.0f, 0.0f, 0.0f);
   turningMoment.set(0.0f, 0.0f, 0.0f);
}

void RigidBody::updateVelocity()
{
   linearVelocity = linearMomentum.times(inverseMass);
   inverseWorldInertia.transformVectorTo(angularMomentum, angularVelocity);
}

void RigidBody::updateMassCentre()
{
   orientation.rotatePoint(localMassCentre, worldMassCentre);
   worldMassCentre.addInPlace(position);
}

void RigidBody::updateInertialTensor()
{
   // Forms R * inverseObjectInertia * transpose(R). The transpose is made in place, so it must
   // follow the first product, which needs R itself.
   MatrixF rotation;
   orientation.toMatrix(rotation);
   MatrixF turned;
   mathMatrixMultiply(rotation, inverseObjectInertia, turned);
   mathMatrixTranspose(rotation);
   mathMatrixMultiply(turned, rotation, inverseWorldInertia);
}

void RigidBody::invertObjectInertia()
{
   inverseObjectInertia = objectInertia;
   inverseObjectInertia.fullInverse();
}

void RigidBody::setBoxInertia(const Point3F &size)
{
   // Moments of a solid box with full edge lengths in size; mass must be set first. With mass 12
   // and size 1, 2, 3, k is 1 and the moments are 13, 10 and 5.
   F32 k = mass / 12.0f;
   objectInertia.identity();
   objectInertia(0, 0) = k * (size.z * size.z + size.y * size.y);
   objectInertia(1, 1) = k * (size.z * size.z + size.x * size.x);
   objectInertia(2, 2) = k * (size.y * size.y + size.x * size.x);
   invertObjectInertia();
   updateInertialTensor();
}

void RigidBody::setSphereInertia()
{
   objectInertia.identity();
   F32 moment = 0.4f * mass;
   objectInertia(0, 0) = moment;
   objectInertia(1, 1) = moment;
   objectInertia(2, 2) = moment;
   invertObjectInertia();
   updateInertialTensor();
}

void RigidBody::setMassCentre(const Point3F &local)
{
   localMassCentre = local;
   updateMassCentre();
}

void RigidBody::getOriginVector(const Point3F &worldPoint, Point3F &out) const
{
   out = worldPoint.minus(worldMassCentre);
}

void RigidBody::getVelocity(const Point3F &r, Point3F &out) const
{
   out = mathCross(angularVelocity, r).plus(linearVelocity);
}

void RigidBody::getTransform(MatrixF &out) const
{
   orientation.toMatrix(out);
   out.m[3] = position.x;
   out.m[7] = position.y;
   out.m[11] = position.z;
}

void RigidBody::setTransform(const MatrixF &matrix)
{
   orientation.setFromMatrix(matrix);
   position.set(matrix.m[3], matrix.m[7], matrix.m[11]);
   updateMassCentre();
}

void RigidBody::applyImpulse(const Point3F &r, const Point3F &impulse)
{
   atRest = false;
   linearMomentum.addInPlace(impulse);
   angularMomentum.addInPlace(mathCross(r, impulse));
   updateVelocity();
}

F32 RigidBody::getZeroImpulse(const Point3F &r, const Point3F &normal) const
{
   // The divisor is the speed gained along a unit normal per unit of impulse, turning included.
   // With r parallel to the normal the cross product vanishes and the result is the mass.
   Point3F turn;
   inverseWorldInertia.transformVectorTo(mathCross(r, normal), turn);
   return 1.0f / (inverseMass + mathDot(normal, mathCross(turn, r)));
}

F32 RigidBody::getKineticEnergy() const
{
   // Spin is taken into body space, where the box and sphere tensors are diagonal; dividing by an
   // inverse moment multiplies by the moment.
   QuaternionF inverse = orientation;
   inverse.invert();
   Point3F w;
   inverse.rotatePoint(angularVelocity, w);
   const F32 *inv = inverseObjectInertia.m;
   return 0.5f * (linearVelocity.lengthSquared() * mass + w.x * w.x / inv[0] + w.y * w.y / inv[5] +
                  w.z * w.z / inv[10]);
}

void RigidBody::setAtRest()
{
   atRest = true;
   // Momenta are cleared too, since updateVelocity would otherwise bring the motion back.
   linearVelocity.set(0.0f, 0.0f, 0.0f);
   linearMomentum.set(0.0f, 0.0f, 0.0f);
   angularVelocity.set(0.0f, 0.0f, 0.0f);
   angularMomentum.set(0.0f, 0.0f, 0.0f);
}

bool RigidBody::resolveCollision(const Point3F &worldPoint, const Point3F &normal)
{
   atRest = false;
   Point3F r, v;
   getOriginVector(worldPoint, r);
   getVelocity(r, v);
   F32 b = -mathDot(v, normal);
   if (b < 0.0f)
      return true;

   // A mass of 10 struck through its centre at speed 2 with restitution 0.3 gets 10 * 2 * 1.3 =
   // 26: 20 stops it, 6 sends it back.
   F32 j = getZeroImpulse(r, normal) * b * (restitution + 1.0f);
   Point3F impulse = normal.times(j);

   Point3F sliding = v.plus(normal.times(b));
   F32 g = sliding.length();
   if (g != 0.0f)
   {
      // Friction acts against the sliding direction and is capped at the impulse that would just
      // stop the slide, so it cannot reverse it.
      Point3F against = sliding.times(-1.0f / g);
      F32 stop = g * getZeroImpulse(r, against);
      impulse.addInPlace(against.times(std::min(j * friction, stop)));
   }
   applyImpulse(r, impulse);
   return true;
}

void RigidBody::integrate(F32 dt)
{
   Point3F w = angularVelocity;
   F32 a = w.length();
   if (a != 0.0f)
   {
      // The step quaternion needs half the turned angle; dividing the sine by a also normalises w.
      // A zero spin is skipped above because of that division.
      F32 h = a * dt * -0.5f;
      F32 s = std::sin(h) / a;
      QuaternionF step(w.x * s, w.y * s, w.z * s, std::cos(h));
      QuaternionF turned;
      turned.setProduct(orientation, step);
      orientation = turned;
      orientation.normalize();

      Point3F offset;
      // The body turns about its mass centre, so a position away from that centre has to swing
      // round it.
      step.rotatePoint(position.minus(worldMassCentre), offset);
      position = offset.plus(worldMassCentre);
   }

   angularMomentum.addInPlace(turningMoment.times(dt));
   position.addInPlace(linearVelocity.times(dt));
   linearMomentum.addInPlace(force.times(dt));
   linearVelocity = linearMomentum.times(inverseMass);

   // The tensor depends on the new orientation and the angular velocity on the new tensor, so this
   // order matters.
   updateInertialTensor();
   updateVelocity();
   updateMassCentre();
}
