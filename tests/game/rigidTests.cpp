// The rigid body: integration, impulses, inertia and rest, against values
// worked out by hand.
#include "game/rigid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

void expectNear(const Point3F &actual, const Point3F &expected, F32 tolerance, const char *what)
{
   EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
   EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
   EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

bool sameBits(const QuaternionF &a, const QuaternionF &b)
{
   return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// A body of the given mass with sphere inertia, its momenta set so that it
// moves at the given velocities.
RigidBody makeBody(F32 mass, const Point3F &velocity, const Point3F &angularVelocity = Point3F())
{
   RigidBody body;
   body.mass = mass;
   body.inverseMass = 1.0f / mass;
   body.setSphereInertia();
   body.linearMomentum = velocity.times(mass);
   body.angularMomentum = angularVelocity.times(0.4f * mass);
   body.updateVelocity();
   return body;
}

} // namespace

TEST(RigidBody, StartsWithTheDocumentedValues)
{
   RigidBody body;
   EXPECT_EQ(body.mass, 1.0f);
   EXPECT_EQ(body.inverseMass, 1.0f);
   EXPECT_EQ(body.restitution, 0.3f);
   EXPECT_EQ(body.friction, 0.5f);
   EXPECT_FALSE(body.atRest);
   EXPECT_TRUE(sameBits(body.orientation, QuaternionF(0, 0, 0, 1)));
   EXPECT_TRUE(body.worldMassCentre.equals(Point3F()));
}

TEST(RigidBody, LinearStepsUseTheVelocityOfTheStepStart)
{
   struct Case
   {
      F32 mass;
      Point3F velocity, force;
      F32 dt;
      Point3F position, velocityAfter;
   } cases[] = {
      // Position moves by the old velocity; momentum then takes the force.
      {2.0f, {2, 0, 0}, {0, 0, -40}, 0.5f, {1, 0, 0}, {2, 0, -10}},
      {1.0f, {0, 0, 0}, {0, 0, -20}, 0.032f, {0, 0, 0}, {0, 0, -0.64f}},
      {4.0f, {1, -2, 3}, {8, 8, 8}, 0.25f, {0.25f, -0.5f, 0.75f}, {1.5f, -1.5f, 3.5f}},
   };
   for (const Case &c : cases)
   {
      RigidBody body = makeBody(c.mass, c.velocity);
      // Not of unit length: a step without rotation must not renormalise it.
      body.orientation.set(0.1f, 0.2f, 0.3f, 0.8f);
      QuaternionF before = body.orientation;
      body.force = c.force;
      body.integrate(c.dt);
      expectNear(body.position, c.position, 1e-6f, "position");
      expectNear(body.linearVelocity, c.velocityAfter, 1e-6f, "velocity");
      expectNear(body.linearMomentum, c.velocityAfter.times(c.mass), 1e-5f, "momentum");
      EXPECT_TRUE(sameBits(body.orientation, before));
   }
}

TEST(RigidBody, TurnsRightHandedAboutItsMassCentre)
{
   // Mass centre one unit along x; a quarter turn about +z in half a second.
   const F32 pi = 3.14159265f;
   RigidBody body = makeBody(1.0f, Point3F(), Point3F(0, 0, pi));
   body.setMassCentre(Point3F(1, 0, 0));
   body.integrate(0.5f);

   expectNear(body.worldMassCentre, Point3F(1, 0, 0), 1e-5f, "mass centre");
   expectNear(body.position, Point3F(1, -1, 0), 1e-5f, "origin");
   MatrixF transform;
   body.getTransform(transform);
   Point3F tip;
   transform.transformPointTo(Point3F(2, 0, 0), tip);
   expectNear(tip, Point3F(1, 1, 0), 1e-5f, "object point beyond the mass centre");
   expectNear(body.angularVelocity, Point3F(0, 0, pi), 1e-5f, "angular velocity");
}

TEST(RigidBody, WorldInertiaFollowsTheOrientation)
{
   RigidBody body;
   body.mass = 12.0f;
   body.inverseMass = 1.0f / 12.0f;
   body.setBoxInertia(Point3F(1, 2, 3));
   EXPECT_FLOAT_EQ(body.objectInertia(0, 0), 13.0f);
   EXPECT_FLOAT_EQ(body.objectInertia(1, 1), 10.0f);
   EXPECT_FLOAT_EQ(body.objectInertia(2, 2), 5.0f);
   EXPECT_FLOAT_EQ(body.inverseObjectInertia(0, 0), 1.0f / 13.0f);

   // A quarter turn about z swaps the x and y moments in world axes.
   MatrixF turn;
   QuaternionF(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)).toMatrix(turn);
   body.setTransform(turn);
   body.updateInertialTensor();
   EXPECT_NEAR(body.inverseWorldInertia(0, 0), 0.1f, 1e-6f);
   EXPECT_NEAR(body.inverseWorldInertia(1, 1), 1.0f / 13.0f, 1e-6f);
   EXPECT_NEAR(body.inverseWorldInertia(2, 2), 0.2f, 1e-6f);
}

TEST(RigidBody, BoxWithTwoZeroEdgesKeepsTheUninvertedTensor)
{
   RigidBody body;
   body.mass = 12.0f;
   body.inverseMass = 1.0f / 12.0f;
   body.setBoxInertia(Point3F(2, 0, 0));
   EXPECT_EQ(body.objectInertia(0, 0), 0.0f);
   EXPECT_EQ(std::memcmp(&body.inverseObjectInertia, &body.objectInertia, sizeof(MatrixF)), 0);
}

TEST(RigidBody, KineticEnergyUsesTheAngularVelocityInObjectAxes)
{
   RigidBody body;
   body.mass = 12.0f;
   body.inverseMass = 1.0f / 12.0f;
   body.setBoxInertia(Point3F(1, 2, 3)); // moments 13, 10, 5
   // A third of a turn about (1, 1, 1) carries each object axis onto the next.
   F32 s = std::sin(3.14159265f / 3.0f) / std::sqrt(3.0f);
   MatrixF transform;
   QuaternionF(s, s, s, 0.5f).toMatrix(transform);
   body.setTransform(transform);
   body.updateInertialTensor();
   body.linearMomentum.set(24, 0, 0); // speed 2
   body.angularMomentum.set(0, 0, 0);
   body.updateVelocity();
   body.angularVelocity.set(1, 0, 0);

   // The world x axis in object axes, through the transform itself.
   Point3F objectAxis(transform.m[0], transform.m[1], transform.m[2]);
   F32 rotational = objectAxis.x * objectAxis.x * 13.0f + objectAxis.y * objectAxis.y * 10.0f +
                    objectAxis.z * objectAxis.z * 5.0f;
   EXPECT_NEAR(body.getKineticEnergy(), 0.5f * (4.0f * 12.0f + rotational), 1e-4f);
}

TEST(RigidBody, ContactResponse)
{
   struct Case
   {
      const char *what;
      F32 restitution, friction;
      Point3F velocity;
      Point3F velocityAfter; // of the body's point at the contact
      F32 tolerance;
   } cases[] = {
      // Head-on with the defaults: leaves at 0.3 of the speed.
      {"head-on", 0.3f, 0.5f, {0, 0, -3}, {0, 0, 0.9f}, 1e-6f},
      {"elastic", 1.0f, 0.5f, {0, 0, -3}, {0, 0, 3}, 1e-6f},
      // Friction stops the sliding exactly, never past it.
      {"sliding stops", 0.3f, 0.5f, {1, 0, -10}, {0, 0, 3}, 1e-5f},
      // Weak friction: 0.01 x 13 of impulse against a zero impulse of 1 / 3.5.
      {"sliding slows", 0.3f, 0.01f, {1, 0, -10}, {1.0f - 0.13f * 3.5f, 0, 3}, 1e-5f},
   };
   for (const Case &c : cases)
   {
      RigidBody body = makeBody(1.0f, c.velocity);
      body.restitution = c.restitution;
      body.friction = c.friction;
      body.atRest = true;
      Point3F contact(0, 0, -1);
      EXPECT_TRUE(body.resolveCollision(contact, Point3F(0, 0, 1))) << c.what;
      EXPECT_FALSE(body.atRest) << c.what;
      Point3F r, after;
      body.getOriginVector(contact, r);
      body.getVelocity(r, after);
      expectNear(after, c.velocityAfter, c.tolerance, c.what);
      EXPECT_GE(after.x, 0.0f) << c.what;
   }
}

TEST(RigidBody, NoTangentialVelocityGivesOnlyTheNormalImpulse)
{
   // Off-centre contact: the zero impulse takes the turning into account.
   RigidBody body = makeBody(2.0f, Point3F(0, 0, -3));
   Point3F contact(0.5f, 0, -1);
   Point3F r;
   body.getOriginVector(contact, r);
   F32 zero = body.getZeroImpulse(r, Point3F(0, 0, 1));
   // 1 / (1/2 + n . ((I^-1 (r x n)) x r)) with I^-1 = 1.25: r x n = (0, -0.5, 0).
   EXPECT_NEAR(zero, 1.0f / (0.5f + 1.25f * 0.25f), 1e-6f);
   body.resolveCollision(contact, Point3F(0, 0, 1));
   F32 j = zero * 3.0f * 1.3f;
   expectNear(body.linearMomentum, Point3F(0, 0, -6.0f + j), 1e-5f, "momentum");
   expectNear(body.angularMomentum, mathCross(r, Point3F(0, 0, j)), 1e-5f, "angular momentum");
}

TEST(RigidBody, SeparatingContactOnlyClearsRest)
{
   RigidBody body = makeBody(1.0f, Point3F(1, 0, 2));
   body.atRest = true;
   body.resolveCollision(Point3F(0, 0, -1), Point3F(0, 0, 1));
   EXPECT_FALSE(body.atRest);
   EXPECT_TRUE(body.linearMomentum.equals(Point3F(1, 0, 2)));
   EXPECT_TRUE(body.angularMomentum.equals(Point3F()));
}

TEST(RigidBody, ImpulseWakesAndTurns)
{
   RigidBody body = makeBody(2.0f, Point3F());
   body.atRest = true;
   body.applyImpulse(Point3F(0, 1, 0), Point3F(4, 0, 0));
   EXPECT_FALSE(body.atRest);
   expectNear(body.linearVelocity, Point3F(2, 0, 0), 0, "velocity");
   expectNear(body.angularMomentum, Point3F(0, 0, -4), 0, "angular momentum");
   expectNear(body.angularVelocity, Point3F(0, 0, -5), 1e-6f, "angular velocity");
}

TEST(RigidBody, RestStopsMotionButKeepsForceUntilCleared)
{
   RigidBody body = makeBody(1.0f, Point3F(3, 0, 0), Point3F(0, 1, 0));
   body.force.set(0, 0, -20);
   body.turningMoment.set(1, 2, 3);
   body.position.set(5, 6, 7);
   body.setAtRest();
   EXPECT_TRUE(body.atRest);
   EXPECT_TRUE(body.linearVelocity.equals(Point3F()));
   EXPECT_TRUE(body.angularMomentum.equals(Point3F()));
   EXPECT_TRUE(body.force.equals(Point3F(0, 0, -20)));
   EXPECT_TRUE(body.turningMoment.equals(Point3F(1, 2, 3)));
   EXPECT_TRUE(body.position.equals(Point3F(5, 6, 7)));
   body.clearForces();
   EXPECT_TRUE(body.force.equals(Point3F()));
   EXPECT_TRUE(body.turningMoment.equals(Point3F()));
}
