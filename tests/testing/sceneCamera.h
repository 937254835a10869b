// Test helper: the camera the scene drawing tests look through. sceneCamera
// places it at the eye with its columns right, forward and up;
// loadSceneCamera sets a width x height viewport, a projection 90 degrees
// wide (near 0.1, far 1000) and the view from the camera, ready for
// gClientSceneGraph->renderScene().
#pragma once
#include "dgl/dgl.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "platform/platformGL.h"

inline MatrixF sceneCamera(const Point3F &eye, const Point3F &forward, const Point3F &up)
{
   MatrixF camera;
   camera.setColumn(0, mathCross(forward, up));
   camera.setColumn(1, forward);
   camera.setColumn(2, up);
   camera.setPosition(eye);
   return camera;
}

inline void loadSceneCamera(const MatrixF &camera, S32 width, S32 height)
{
   dgl::SetViewport(RectI(0, 0, width, height));
   const F64 nearPlane = 0.1, halfWidth = nearPlane, halfHeight = halfWidth * height / width;
   glMatrixMode(GL_PROJECTION);
   glLoadIdentity();
   dgl::SetFrustum(-halfWidth, halfWidth, -halfHeight, halfHeight, nearPlane, 1000.0, false);
   glMatrixMode(GL_MODELVIEW);
   glLoadIdentity();
   MatrixF worldToCamera = camera;
   worldToCamera.fullInverse();
   dgl::MultMatrix(worldToCamera);
}
