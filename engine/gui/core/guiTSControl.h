// GuiTSCtrl: the control through which the 3D world is seen. Each frame it
// asks its subclass for a camera, applies the forced field of view and the
// turn about the camera's z axis, loads a projection covering exactly the
// part of the control being redrawn and the inverse camera transform, keeps
// those matrices and the viewport for project and unproject, lets the
// subclass draw the world (renderScene), then draws its children on top.
//
// Invariants a caller must know:
// - Until a subclass has once answered queryCamera, the view draws no scene
//   (its children still draw); afterwards a failed query reuses the last
//   camera.
// - A view of width or height 0 draws nothing.
// - project and unproject use the matrices of the last frame drawn.
// - Main thread only.
#pragma once
#include "gui/core/guiControl.h"
#include "math/mathMatrix.h"

class SceneObject;

/// The camera a view's subclass supplies.
struct CameraView
{
   SceneObject *cameraObject = nullptr;
   F32 nearPlane = 0.1f;
   F32 farPlane = 1000.0f;
   F32 fov = 1.5707963f;   ///< radians
   MatrixF cameraMatrix;   ///< camera to world
   F32 orthoWidth = 1.0f;    ///< half width
   F32 orthoHeight = 1.0f;   ///< half height
   bool ortho = false;
};

class GuiTSCtrl : public GuiControl
{
   DeclareConsoleClass(GuiTSCtrl, GuiControl);

public:
   GuiTSCtrl();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   // The view repaints every frame.
   void beforeRender() override;

   // The subclass fills in the camera; false leaves the last one in use.
   virtual bool queryCamera(CameraView &camera);
   // The subclass draws the world with the camera loaded.
   virtual void renderScene(const RectI &updateRect);

   // World point to canvas pixels (y down) and depth; false when the
   // projection fails or the depth lies outside 0..1 (behind the camera).
   bool project(const Point3F &world, Point3F &screen) const;
   // Canvas pixels and depth back to the world; false when it fails.
   bool unproject(const Point3F &screen, Point3F &world) const;

   // The camera and frustum bounds (left, right, bottom, top) of the last
   // frame drawn with a scene.
   const CameraView &getLastCamera() const { return mLastCamera; }
   const F64 *getLastFrustum() const { return mLastFrustum; }
   // The modelview (column-major, as GL keeps it) of the last frame drawn.
   const F64 *getSavedModelview() const { return mSavedModelview; }

   /// "$TSControl::frameCount": views rendered.
   static S32 smFrameCount;

protected:
   bool mApplyFilterToChildren;
   F32 mCameraZRot;
   F32 mForceFOV;

private:
   F64 mSavedModelview[16];
   F64 mSavedProjection[16];
   S32 mSavedViewport[4];
   CameraView mLastCamera;
   bool mHaveCamera;
   F64 mLastFrustum[4];
};
