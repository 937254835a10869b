/*
 * Derives an orbiting camera from the real-time clock and draws the client scene graph.
 * queryCamera turns the clock into an angle, and cameraAt builds the position and axes from the
 * orbit fields. No frame changes those fields, so the view depends only on them and the time.
 */
#include "game/main/demoView.h"

#include "console/consoleTypes.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"

#include <cmath>

ImplementConsoleClass(DemoView);

DemoView::DemoView()
   : mOrbitCenter(0, 0, 0), mOrbitRadius(20.0f), mOrbitHeight(3.0f), mOrbitSpeed(20.0f), mOrbitAngle(0.0f)
{
}

void DemoView::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("orbitCenter", TypePoint3F, FieldOffset(mOrbitCenter, DemoView));
   addField("orbitRadius", TypeF32, FieldOffset(mOrbitRadius, DemoView));
   addField("orbitHeight", TypeF32, FieldOffset(mOrbitHeight, DemoView));
   addField("orbitSpeed", TypeF32, FieldOffset(mOrbitSpeed, DemoView));
   addField("orbitAngle", TypeF32, FieldOffset(mOrbitAngle, DemoView));
   endFieldGroup("Misc");
}

CameraView DemoView::cameraAt(F32 degrees) const
{
   const F32 angle = degrees * 3.14159265f / 180.0f;
   // With the defaults, 0 degrees puts the eye at (0, -20, 3) and 90 degrees at (20, 0, 3).
   const Point3F eye = mOrbitCenter.plus(
      Point3F(std::sin(angle) * mOrbitRadius, -std::cos(angle) * mOrbitRadius, mOrbitHeight));
   // Camera axes: x right, y forward (toward the centre), z up.
   Point3F forward = mOrbitCenter.minus(eye);
   forward.normalizeIfNonZero();
   // The order of the operands fixes the handedness: forward (0, 1, 0) crossed with world up gives
   // right (1, 0, 0), and right crossed with forward gives up (0, 0, 1).
   Point3F right = mathCross(forward, Point3F(0, 0, 1));
   right.normalizeIfNonZero();
   const Point3F up = mathCross(right, forward);
   CameraView camera;
   camera.cameraMatrix.setColumn(0, right);
   camera.cameraMatrix.setColumn(1, forward);
   camera.cameraMatrix.setColumn(2, up);
   camera.cameraMatrix.setPosition(eye);
   camera.nearPlane = 0.1f;
   camera.farPlane = 1000.0f;
   // The field of view is in radians, here 90 degrees.
   camera.fov = 3.14159265f / 2.0f;
   return camera;
}

bool DemoView::queryCamera(CameraView &camera)
{
   // Wrapping each hour keeps the count below 2^24, where a float still holds whole milliseconds
   // exactly. At 20 degrees a second an hour is 200 full turns, so the wrap does not show.
   const F32 seconds = F32(Platform::getRealMilliseconds() % 3600000u) / 1000.0f;
   camera = cameraAt(mOrbitAngle + mOrbitSpeed * seconds);
   return true;
}

void DemoView::renderScene(const RectI &)
{
   // Objects that test depth (shapes) start each frame on a cleared buffer.
   glClear(GL_DEPTH_BUFFER_BIT);
   if (gClientSceneGraph)
      gClientSceneGraph->renderScene();
}
