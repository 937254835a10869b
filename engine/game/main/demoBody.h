// DemoBody: the demonstration's and the tests' vehicle, a body that nobody
// drives. Its only force is gravity (20 units/s² down, times its mass); it
// collides with the terrain, buildings, scenery shapes, players, other
// vehicles and vehicle blockers, bounces, slides and comes to rest, and
// projectiles knock it on through applyImpulse. Its datablock is a plain
// VehicleData. Every client sees every body (scope always).
#pragma once
#include "game/vehicles/vehicle.h"

class DemoBody : public Vehicle
{
   DeclareConsoleClass(DemoBody, Vehicle);

public:
   static constexpr F32 Gravity = -20.0f;

   DemoBody();
   bool onAdd() override;
   void updateForces(F32 dt) override;
   U32 getCollisionMask() override;
};
