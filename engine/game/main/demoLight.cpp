/*
 * Turns script-set fields into a light record that is rebuilt and handed to the light manager on
 * each registerLights call. Registration with the simulation puts the object in the light set when
 * that set exists, and removal takes it out before the parent's clean-up.
 */
#include "game/main/demoLight.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "lightingSystem/lightManager.h"
#include "math/mathTypes.h"

ImplementConsoleClass(DemoLight);

DemoLight::DemoLight()
   : mSun(false), mColour(1, 1, 1, 1), mAmbient(0, 0, 0, 1), mPosition(0, 0, 0), mDirection(0.3f, 0.2f, -0.9f),
     mRadius(10.0f), mLightingModel(nullptr)
{
}

void DemoLight::declareFields()
{
   Parent::declareFields();
   addField("sun", TypeBool, FieldOffset(mSun, DemoLight));
   addField("color", TypeColorF, FieldOffset(mColour, DemoLight));
   addField("ambient", TypeColorF, FieldOffset(mAmbient, DemoLight));
   addField("position", TypePoint3F, FieldOffset(mPosition, DemoLight));
   addField("direction", TypePoint3F, FieldOffset(mDirection, DemoLight));
   addField("radius", TypeF32, FieldOffset(mRadius, DemoLight));
   addField("lightingModel", TypeString, FieldOffset(mLightingModel, DemoLight));
}

bool DemoLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (Sim::gLightSet)
      Sim::gLightSet->addObject(this);
   return true;
}

void DemoLight::onRemove()
{
   if (Sim::gLightSet)
      Sim::gLightSet->removeObject(this);
   Parent::onRemove();
}

void DemoLight::registerLights(LightManager *manager, bool relight)
{
   // The manager receives this member's address, so the record must outlive the call. The filter
   // changes the record's colours, not the fields, so its effect does not build up from one call
   // to the next.
   qnLightRecord &light = mFrameRecord;
   light.type = mSun ? qnLightRecord::Directional : qnLightRecord::Point;
   light.position = mPosition;
   light.direction = mDirection;
   light.direction.normalizeIfNonZero();
   light.colour = mColour;
   light.ambient = mSun ? mAmbient : ColorF(0, 0, 0, 1);
   light.radius = mRadius;
   light.lightingModelName = mLightingModel;
   LightManager::applyMissionLightingFilter(light.colour, light.ambient, 0);
   // Until the sun exists the demonstration's sun also lights moving
   // objects directly, as one of the frame's lights.
   if (mSun && !relight)
      manager->setSpecialLight(&light);
   // A relight pass skips the special slot but still adds the light here.
   manager->addLight(&light);
}
