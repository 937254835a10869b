/*
 * Shows the client scene through the show tool's camera: render blacks out the update area with
 * depth testing off, and renderScene turns it on just for the scene.
 */
#include "game/showTSCtrl.h"

#include "dgl/dgl.h"
#include "game/showTool.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"

ImplementConsoleClass(ShowTSCtrl);

bool ShowTSCtrl::queryCamera(CameraView &camera)
{
   camera.cameraMatrix = gShowTool.cameraMatrix();
   camera.nearPlane = 0.1f;
   camera.farPlane = 2100.0f;
   camera.fov = 1.57075f;
   camera.ortho = false;
   return true;
}

void ShowTSCtrl::render(Point2I offset, const RectI &updateRect)
{
   glDisable(GL_DEPTH_TEST);
   dgl::FillRect(updateRect, ColorI(0, 0, 0, 255));
   Parent::render(offset, updateRect);
   dgl::SetClipRect(updateRect);
}

void ShowTSCtrl::renderScene(const RectI &)
{
   // Clears depth alone, so old depth values cannot hide the scene and colour already drawn stays
   // behind it.
   glClear(GL_DEPTH_BUFFER_BIT);
   glDisable(GL_CULL_FACE);
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);
   dgl::ResetGLState();
   if (gClientSceneGraph)
      gClientSceneGraph->renderScene(0xFFFFFFFF);
   dgl::ResetGLState();
   glDisable(GL_DEPTH_TEST);
}
