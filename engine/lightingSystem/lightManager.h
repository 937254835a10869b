// The light manager of one scene graph: the dynamic lights registered for
// the frame being drawn. So far it keeps the frame's list; the objects
// that register lights (light objects, effects) fill it in as they are built.
//
// registerGlobalLights runs once per rendered frame, between building and
// drawing the scene tree, so renderers see this frame's lights only.
#pragma once
#include "core/tVector.h"
#include "lightingSystem/lightInfo.h"

class LightManager
{
public:
   LightManager() = default;

   // Clears the frame's lights and asks every light-registering object to
   // add its own (staticLighting: for a scene lighting run).
   void registerGlobalLights(bool staticLighting);
   void addLight(LightInfo *light) { mLights.pushBack(light); }
   const Vector<LightInfo *> &getLights() const { return mLights; }
   U32 getRegistrationCount() const { return mRegistrations; }

private:
   Vector<LightInfo *> mLights;
   U32 mRegistrations = 0;
};
