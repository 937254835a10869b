/*
 * Draws a 3D view inside a control and remembers enough to map points between world and canvas
 * afterwards. render asks queryCamera for a camera, adjusts a local copy, loads the projection and
 * the inverse camera matrix, saves both with the viewport, and then calls renderScene and the
 * children. project and unproject work from those saved matrices alone, so they can be called
 * outside render.
 */
#include "gui/core/guiTSControl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "lightingSystem/sceneLighting.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"

#include <cmath>

ImplementConsoleClass(GuiTSCtrl);

S32 GuiTSCtrl::smFrameCount = 0;

namespace
{
   void setIdentity(F64 *m)
   {
      // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
      for (U32 i = 0; i < 16; i++)
         m[i] = (i % 5 == 0) ? 1.0 : 0.0;
   }

   const F64 Pi = 3.14159265358979323846;
}

// Identity matrices and a 2 by 2 viewport give project and unproject valid input before the first
// frame: x from -1 to 1 maps to 0 to 2.
GuiTSCtrl::GuiTSCtrl()
   : mApplyFilterToChildren(true), mCameraZRot(0.0f), mForceFOV(0.0f), mSavedViewport{0, 0, 2, 2},
     mHaveCamera(false), mLastFrustum{0, 0, 0, 0}
{
   setIdentity(mSavedModelview);
   setIdentity(mSavedProjection);
}

void GuiTSCtrl::declareFields()
{
   Parent::declareFields();
   addField("applyFilterToChildren", TypeBool, FieldOffset(mApplyFilterToChildren, GuiTSCtrl));
   addField("cameraZRot", TypeF32, FieldOffset(mCameraZRot, GuiTSCtrl));
   addField("forceFOV", TypeF32, FieldOffset(mForceFOV, GuiTSCtrl));
   Con::bindVariable("TSControl::frameCount", TypeS32, &smFrameCount);
}

bool GuiTSCtrl::queryCamera(CameraView &)
{
   return false;
}

void GuiTSCtrl::renderScene(const RectI &)
{
}

void GuiTSCtrl::beforeRender()
{
   invalidate();
}

void GuiTSCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (SceneLighting::isLighting())
      return;
   const S32 width = mBounds.extent.x, height = mBounds.extent.y;
   if (width <= 0 || height <= 0 || updateRect.extent.x <= 0 || updateRect.extent.y <= 0)
      return;

   // Starts from the last camera, so a field that the subclass leaves alone keeps its previous
   // value.
   CameraView camera = mLastCamera;
   if (queryCamera(camera))
   {
      // Stored before the field of view and the turn are applied; otherwise the turn would add up
      // from frame to frame whenever a query fails.
      mLastCamera = camera;
      mHaveCamera = true;
   }
   if (mHaveCamera)
   {
      // Reloaded because a failed query may have changed the local copy.
      camera = mLastCamera;
      // forceFOV is in degrees and 0 means not forced.
      if (mForceFOV != 0.0f)
         camera.fov = F32(mForceFOV * Pi / 180.0);
      if (mCameraZRot != 0.0f)
      {
         MatrixF turn;
         mathEulerToMatrix(Point3F(0.0f, 0.0f, F32(mCameraZRot * Pi / 180.0)), turn);
         camera.cameraMatrix.postMultiply(turn);
      }

      F64 left, right, bottom, top;
      if (camera.ortho)
      {
         left = -camera.orthoWidth;
         right = camera.orthoWidth;
         bottom = -camera.orthoHeight;
         top = camera.orthoHeight;
      }
      else
      {
         // The part of the control being redrawn, at the near plane.
         const F64 halfWidth = camera.nearPlane * std::tan(camera.fov / 2.0);
         // The field of view is horizontal and the height follows the control's shape: 800 by 600
         // at 90 degrees with a near plane of 0.1 gives half sizes of 0.1 and 0.075.
         const F64 halfHeight = F64(height) / F64(width) * halfWidth;
         const F64 horizontal = 2.0 * halfWidth / width;
         const F64 vertical = 2.0 * halfHeight / height;
         // In that example one pixel is 0.00025 wide, so a redraw starting 400 pixels into the
         // control has left = 0.
         left = (updateRect.point.x - offset.x) * horizontal - halfWidth;
         right = (updateRect.point.x + updateRect.extent.x - offset.x) * horizontal - halfWidth;
         // Canvas y grows downwards and frustum y upwards, hence the subtraction.
         top = halfHeight - (updateRect.point.y - offset.y) * vertical;
         bottom = halfHeight - (updateRect.point.y + updateRect.extent.y - offset.y) * vertical;
      }
      mLastFrustum[0] = left;
      mLastFrustum[1] = right;
      mLastFrustum[2] = bottom;
      mLastFrustum[3] = top;

      dgl::SetViewport(updateRect);
      // With a client scene graph its visible distance, scaled by the preference, replaces the
      // camera's own far plane.
      const F64 farPlane =
         gClientSceneGraph
            ? gClientSceneGraph->getVisibleDistance() * Con::getVariableFloat("$pref::visibleDistanceMod", 1.0f)
            : camera.farPlane;
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      dgl::SetFrustum(left, right, bottom, top, camera.nearPlane, farPlane, camera.ortho);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      MatrixF worldToCamera = camera.cameraMatrix;
      worldToCamera.fullInverse();
      dgl::MultMatrix(worldToCamera);

      // Read back before renderScene, which is free to change the GL matrices.
      glGetDoublev(GL_PROJECTION_MATRIX, mSavedProjection);
      glGetDoublev(GL_MODELVIEW_MATRIX, mSavedModelview);
      mSavedViewport[0] = updateRect.point.x;
      // The viewport starts at the lower edge with a negative height, which turns y downwards for
      // gluProject: y 50 and height 200 are stored as 250 and -200, so the top of the view comes
      // out as 250 - 200 = 50.
      mSavedViewport[1] = updateRect.point.y + updateRect.extent.y;
      mSavedViewport[2] = updateRect.extent.x;
      mSavedViewport[3] = -updateRect.extent.y;

      renderScene(updateRect);
      dgl::SetClipRect(updateRect);   // back to 2D for the children
   }

   if (mApplyFilterToChildren)
      drawChildren(offset, updateRect);
   // Draws that returned early are not counted, but one without a camera is.
   smFrameCount++;
}

bool GuiTSCtrl::project(const Point3F &world, Point3F &screen) const
{
   GLdouble x = 0, y = 0, z = 0;
   if (!gluProject(world.x, world.y, world.z, mSavedModelview, mSavedProjection, mSavedViewport, &x, &y, &z))
      return false;
   if (z < 0.0 || z > 1.0)
      return false;
   screen.set(F32(x), F32(y), F32(z));
   return true;
}

bool GuiTSCtrl::unproject(const Point3F &screen, Point3F &world) const
{
   GLdouble x = 0, y = 0, z = 0;
   // Fails when the combined matrix cannot be inverted; the output is then left as it was.
   if (!gluUnProject(screen.x, screen.y, screen.z, mSavedModelview, mSavedProjection, mSavedViewport, &x, &y, &z))
      return false;
   world.set(F32(x), F32(y), F32(z));
   return true;
}
