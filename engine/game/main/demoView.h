// DemoView: the demonstration game's 3D view until the game's own view
// exists. Its camera circles "orbitCenter" at "orbitRadius", "orbitHeight"
// above it, looking at it, "orbitSpeed" degrees a second (0 holds still at
// "orbitAngle"); it draws the client scene graph.
#pragma once
#include "gui/core/guiTSControl.h"

class DemoView : public GuiTSCtrl
{
   DeclareConsoleClass(DemoView, GuiTSCtrl);

public:
   DemoView();
   static void declareFields();

   bool queryCamera(CameraView &camera) override;
   void renderScene(const RectI &updateRect) override;

   // The camera for an angle in degrees around the centre.
   CameraView cameraAt(F32 degrees) const;

private:
   Point3F mOrbitCenter;
   F32 mOrbitRadius;
   F32 mOrbitHeight;
   F32 mOrbitSpeed;
   F32 mOrbitAngle;
};
