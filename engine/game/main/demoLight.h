// DemoLight: a light the demonstration game places in the client's world
// until light objects and the sun exist: either the sun (sun = true), which
// fills the light manager's special slot with a directional light of
// "color" and "ambient" travelling along "direction", or a point light of
// "color" at "position" reaching "radius" through the lighting model named
// "lightingModel" (empty: the default model).
//
// A light joins "LightSet" when registered and, once a frame, registers a
// copy of its record with the mission lighting filter applied (zone 0), so
// a filter tints it as it would tint the sun. Until the sun exists, the
// demonstration's sun is also one of the frame's lights, so that moving
// objects are sunlit.
#pragma once
#include "console/simObject.h"
#include "lightingSystem/qnLightRecord.h"

class DemoLight : public SimObject
{
   DeclareConsoleClass(DemoLight, SimObject);

public:
   DemoLight();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void registerLights(LightManager *manager, bool relight) override;

   /// The record registered for the current frame.
   const qnLightRecord &getFrameRecord() const { return mFrameRecord; }

private:
   bool mSun;
   ColorF mColour;
   ColorF mAmbient;
   Point3F mPosition;
   Point3F mDirection;
   F32 mRadius;
   InternedString mLightingModel;
   qnLightRecord mFrameRecord;
};
