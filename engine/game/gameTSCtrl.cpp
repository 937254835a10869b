#include "game/gameTSCtrl.h"

#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "game/gameCamera.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"

#include <algorithm>

namespace
{
   const F64 Pi = 3.14159265358979323846;
}

ImplementConsoleClass(GameTSCtrl);

bool gameCameraQuery(CameraView &camera)
{
   GameConnection *connection = GameConnection::getServerConnection();
   if (!connection)
      return false;
   MatrixF transform;
   if (!connection->getControlCameraTransform(0.032f, &transform))
      return false;
   F32 fov;
   if (!connection->getControlCameraFov(&fov))
      return false;
   camera.cameraObject = connection->getControlObject();
   camera.nearPlane = 0.1f;
   camera.farPlane =
      gClientSceneGraph && gClientSceneGraph->getCurrentSky() ? gClientSceneGraph->getVisibleDistance() : 1000.0f;
   camera.cameraMatrix = transform;
   camera.fov = F32(fov * Pi / 180.0);
   camera.ortho = false;
   return true;
}

void GameRenderWorld()
{
   PROFILE_SCOPE(GameRenderWorld);
   if (ScratchArena::isInitialized())
      ScratchArena::setFillLevel(0);
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);
   glClear(GL_DEPTH_BUFFER_BIT);
   glDisable(GL_CULL_FACE);
   glMatrixMode(GL_MODELVIEW);
   dgl::ResetGLState();
   if (gClientSceneGraph)
      gClientSceneGraph->renderScene();
   glDisable(GL_DEPTH_TEST);
   if (ScratchArena::isInitialized())
      ScratchArena::setFillLevel(0);
}

namespace
{
   /// One quad over the whole view in colour (r, g, b) at alpha a.
   void drawOverlay(F32 r, F32 g, F32 b, F32 a)
   {
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadIdentity();
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      glLoadIdentity();
      // The blending and depth writes as they were, to put back afterwards.
      const GLboolean blend = glIsEnabled(GL_BLEND), texture = glIsEnabled(GL_TEXTURE_2D);
      GLint source = 0, destination = 0, depthMask = 0;
      glGetIntegerv(GL_BLEND_SRC, &source);
      glGetIntegerv(GL_BLEND_DST, &destination);
      glGetIntegerv(GL_DEPTH_WRITEMASK, &depthMask);
      glDisable(GL_TEXTURE_2D);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(0);
      glColor4f(r, g, b, a);
      glBegin(GL_TRIANGLE_FAN);
      glVertex2f(-1, -1);
      glVertex2f(-1, 1);
      glVertex2f(1, 1);
      glVertex2f(1, -1);
      glEnd();
      glDepthMask(GLboolean(depthMask));
      glBlendFunc(GLenum(source), GLenum(destination));
      if (!blend)
         glDisable(GL_BLEND);
      if (texture)
         glEnable(GL_TEXTURE_2D);
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      glPopMatrix();
   }
}

void gameRenderFilters(const CameraView &camera)
{
   ShapeBase *shape = dynamic_cast<ShapeBase *>(camera.cameraObject);
   if (!shape)
      return;
   GameConnection *connection = GameConnection::getServerConnection();
   const F32 flash = connection ? connection->getDamageFlash() : 0.0f;
   const F32 whiteOut = connection ? connection->getWhiteOut() : 0.0f;
   const F32 blackOut = connection ? connection->getBlackOut() : 0.0f;
   if (flash > 0)
      drawOverlay(1, 0, 0, std::min(flash, 0.76f));
   if (whiteOut > 0)
      drawOverlay(1, 1, 0.92f, std::min(whiteOut, 1.0f));
   if (blackOut > 0)
      drawOverlay(0, 0, 0, std::min(blackOut, 1.0f));
   if (shape->getInvincibleEffect() > 0)
      drawOverlay(0, 0, 1, std::min(shape->getInvincibleEffect(), 1.0f));
}

bool GameTSCtrl::queryCamera(CameraView &camera)
{
   gameUpdateCameraFov();
   return gameCameraQuery(camera);
}

void GameTSCtrl::renderScene(const RectI &updateRect)
{
   GameRenderWorld();
   dgl::SetClipRect(updateRect);
}

void GameTSCtrl::render(Point2I offset, const RectI &updateRect)
{
   GameConnection *connection = GameConnection::getServerConnection();
   const bool drawWorld = connection && connection->getDamageFlash() < 1 && connection->getWhiteOut() < 1 &&
                          connection->getBlackOut() < 1;
   if (drawWorld)
      Parent::render(offset, updateRect);
   dgl::SetViewport(updateRect);
   CameraView camera = getLastCamera();
   if (gameCameraQuery(camera))
      gameRenderFilters(camera);
   if (drawWorld && !mApplyFilterToChildren)
      drawChildren(offset, updateRect);
}
