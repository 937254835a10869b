#include "game/physicalZone.h"

#include "console/consoleTypes.h"
#include "math/mathTypes.h"

ImplementConsoleClass(PhysicalZone);

namespace
{
   F32 clampTo(F32 value, F32 most)
   {
      if (!(value > -most))   // NaN too
         return value < 0 ? -most : 0;
      return value < most ? value : most;
   }
}

PhysicalZone::PhysicalZone() : mActive(true), mVelocityMod(1), mGravityMod(1), mAppliedForce(0, 0, 0)
{
   mTypeMask |= PhysicalZoneObjectType;
   mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
}

void PhysicalZone::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("velocityMod", TypeF32, FieldOffset(mVelocityMod, PhysicalZone));
   addField("gravityMod", TypeF32, FieldOffset(mGravityMod, PhysicalZone));
   addField("appliedForce", TypePoint3F, FieldOffset(mAppliedForce, PhysicalZone));
   endFieldGroup("Misc");
}

bool PhysicalZone::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mVelocityMod = clampTo(mVelocityMod, 40);
   mGravityMod = clampTo(mGravityMod, 40);
   mAppliedForce.set(clampTo(mAppliedForce.x, 40000), clampTo(mAppliedForce.y, 40000),
                     clampTo(mAppliedForce.z, 40000));
   enterScene();
   return true;
}

void PhysicalZone::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

bool PhysicalZone::testObject(SceneObject *object) const
{
   const Point3F p = object->getPosition();
   const Box3F &box = getWorldBox();
   return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
          p.z <= box.max.z;
}

ConsoleMethod(PhysicalZone, activate, void, 2, 2, "Activate the physical zone's effects.")
{
   if (object->isServerObject())
      object->setActive(true);
}

ConsoleMethod(PhysicalZone, deactivate, void, 2, 2, "Deactivate the physical zone's effects.")
{
   if (object->isServerObject())
      object->setActive(false);
}
