// The state of one rigid body and the operations that move it.
//
// A plain record embedded by value in every vehicle and rigid shape. The owner
// clears the forces, adds its own, calls integrate once per step, resolves its
// contacts and then reads the transform back into its scene object. Vectors
// are in world space; the velocities are derived from the momenta, so an owner
// that writes momenta directly calls updateVelocity afterwards. Nothing here
// allocates.
#pragma once
#include "math/mathMatrix.h"
#include "math/mathQuaternion.h"

class RigidBody
{
public:
   Point3F force;
   Point3F turningMoment;
   Point3F linearVelocity;
   Point3F position;
   Point3F linearMomentum;
   Point3F angularVelocity;
   QuaternionF orientation;
   Point3F angularMomentum;
   MatrixF objectInertia;
   MatrixF inverseObjectInertia;
   MatrixF inverseWorldInertia;
   Point3F localMassCentre;
   Point3F worldMassCentre;
   F32 mass = 1.0f;
   F32 inverseMass = 1.0f;
   F32 restitution = 0.3f;
   F32 friction = 0.5f;
   bool atRest = false;

   RigidBody() = default;

   void clearForces();
   void updateVelocity();
   void updateMassCentre();
   void updateInertialTensor();
   // Inverts objectInertia into inverseObjectInertia; a singular tensor is
   // copied unchanged.
   void invertObjectInertia();
   void setBoxInertia(const Point3F &size);
   void setSphereInertia();
   void setMassCentre(const Point3F &local);

   // Lever arm r of a world point: the point minus the world mass centre.
   void getOriginVector(const Point3F &worldPoint, Point3F &out) const;
   // Velocity of the body's point at lever arm r.
   void getVelocity(const Point3F &r, Point3F &out) const;
   void getTransform(MatrixF &out) const;
   // Orientation and position from the matrix; momenta untouched.
   void setTransform(const MatrixF &matrix);

   void applyImpulse(const Point3F &r, const Point3F &impulse);
   // Impulse per unit of velocity change along the normal at lever arm r.
   F32 getZeroImpulse(const Point3F &r, const Point3F &normal) const;
   F32 getKineticEnergy() const;
   // Stops the body; force and turning moment stay until clearForces.
   void setAtRest();
   // Impulse response at one contact, normal pointing away from the obstacle.
   bool resolveCollision(const Point3F &worldPoint, const Point3F &normal);
   void integrate(F32 dt);
};
