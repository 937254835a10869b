// The light manager of one scene graph: the dynamic lights registered for
// the frame being drawn. So far it keeps the frame's list; the objects
// that register lights (light objects, effects) fill it in as they are built.
//
// registerGlobalLights runs once per rendered frame, between building and
// drawing the scene tree, so renderers see this frame's lights only.
#pragma once
#include "core/tVector.h"
#include "lightingSystem/lightInfo.h"
#include "math/mathColor.h"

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

   // What the light manager set up for the object about to be drawn: an
   // object colour in force (with the colour), and whether it lights
   // self-illuminating materials itself.
   struct ObjectLighting
   {
      bool useObjectColor = false;
      ColorF objectColor = ColorF(1, 1, 1, 1);
      bool handlesSelfIllumination = false;
   };
   static ObjectLighting smObjectLighting;

   // The current texture unit combines RGB = texture x previous at scale 2
   // and alpha = texture x previous; nothing without texture combining.
   static void setCombineModulate2x();
   // The current texture unit back to RGB scale 1 and replace mode.
   static void resetCombine();

private:
   Vector<LightInfo *> mLights;
   U32 mRegistrations = 0;
};
