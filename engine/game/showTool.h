// The shape viewer's state: one for the program. Script loads shapes
// (showShapeLoad) into the client scene as ShowTSShapes, plays threads on the
// current one (the last added), and looks at them through a ShowTSCtrl with
// a camera that orbits the current shape or flies freely, under a light it
// can point along the camera. The tool's GUI is script-built; the tool finds
// its controls by name ("threadList", "sequenceList", "threadPosition",
// "transitionPosition", "transitionSignal", "showDetailSlider",
// "showDetailInfoText1", "showDetailInfoText2", "showScaleValue",
// "emapAlpha", "ambR", "ambG", "ambB", "diffR", "diffG", "diffB") and skips
// those that do not exist.
//
// Invariants a caller must know:
// - The orbit distance never falls below the orbited shape's radius.
// - The current shape and the orbit target are cleared when their shape
//   goes.
// - The lists may carry commands that call showUpdateThreadControl or
//   showSelectSequence: those do nothing while the lists are being rebuilt.
// - advance runs once a client frame (clientProcess); main thread only.
#pragma once
#include "math/mathColor.h"
#include "math/mathMatrix.h"

class ShowTSShape;
class SimObject;

class ShowTool
{
public:
   /// The per-frame step for dt milliseconds: threads, thread position,
   /// colour controls, camera.
   void advance(U32 dt);

   /// The camera orbits the shape (its centre), at the distance ahead of
   /// the camera unless keepDistance; null flies freely.
   void orbit(ShowTSShape *shape, bool keepDistance = false);
   void shapeAdded(ShowTSShape *shape);
   void shapeRemoved(ShowTSShape *shape);

   /// Rebuilds "threadList" and "sequenceList" for the current shape.
   void updateThreadControls();
   /// "showDetailSlider"'s range, ticks and value for the current shape.
   void updateDetailSlider();
   /// The sequence selected in "sequenceList" on the thread selected in
   /// "threadList", set or blended as "$showTransition" says.
   void selectSequence();

   /// The camera matrix of the yaw and pitch at the camera position.
   MatrixF cameraMatrix() const;

   ShowTSShape *currentShape = nullptr;
   ShowTSShape *orbitShape = nullptr;
   Point3F cameraPosition = Point3F(10, 10, 10);
   F32 orbitDistance = 10.0f;
   F32 minOrbitDistance = 1.0f;
   F32 maxOrbitTurn = 0.2f;
   F32 loadDistance = 20.0f;
   F32 lightDirection[4] = {0.57f, 0.57f, -0.57f, 0.0f};
   ColorF ambient = ColorF(0.7f, 0.7f, 0.7f, 1.0f);
   ColorF diffuse = ColorF(0.9f, 0.9f, 0.9f, 1.0f);
   F32 emapAlpha = 0.0f;
   F32 turnLeft = 0.0f;
   F32 turnRight = 0.0f;
   bool keyboardMovesShape = false;

   // The console variables "showForwardAction" ... "showYaw".
   F32 forwardAction = 0, backwardAction = 0, upAction = 0, downAction = 0, leftAction = 0, rightAction = 0;
   F32 movementSpeed = 1.0f;
   F32 pitch = 0.0f;
   F32 yaw = 0.0f;

private:
   /// Orbit and keyboard movement; true when it placed the camera.
   bool orbitStep(F32 speed);
   void updateThreadPosition();
   void exchangeColours();

   bool mColoursFilled = false;
   /// Set while the lists are rebuilt: the selections made then run the
   /// lists' commands, which must not rebuild or reselect again.
   bool mUpdatingControls = false;
};

extern ShowTool gShowTool;

/// Sets a registered field of the object by its console type, as one
/// element; false for an empty name, a missing text, an object without a
/// class or a name that is no field of it.
bool setFieldValue(SimObject *object, const char *name, const char *text);
