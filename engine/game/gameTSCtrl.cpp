/*
 * Draws the client's 3D view from the world, the full-screen tints and the child controls.
 * GameTSCtrl::render decides from the connection's flash values whether the world is drawn, then
 * asks gameCameraQuery for the camera again and hands it to gameRenderFilters. Apart from drawing,
 * onMouseMove keeps one shared mouse ray, which snapToggle can freeze. The camera query, the
 * overlays and render each fetch the connection anew and allow for there being none.
 */
#include "game/gameTSCtrl.h"

#include "console/console.h"
#include "core/scratchArena.h"
#include "dgl/dgl.h"
#include "game/collisionTest.h"
#include "game/debugView.h"
#include "game/gameCamera.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "game/lavaOverlay.h"
#include "game/shapeBase.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "terrain/waterBlock.h"

#include <algorithm>

namespace
{
   const F64 Pi = 3.14159265358979323846;
}

ImplementConsoleClass(GameTSCtrl);

// Fills camera only once the transform and the field of view have both been obtained, so a false
// return leaves the caller's view as it was.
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
   // The far plane follows the scene's visible distance only while there is a current sky;
   // otherwise it is a fixed 1000 units.
   camera.farPlane =
      gClientSceneGraph && gClientSceneGraph->getCurrentSky() ? gClientSceneGraph->getVisibleDistance() : 1000.0f;
   camera.cameraMatrix = transform;
   // The connection gives degrees and CameraView takes radians: 90 becomes about 1.571.
   camera.fov = F32(fov * Pi / 180.0);
   camera.ortho = false;
   return true;
}

void GameRenderWorld()
{
   PROFILE_SCOPE(GameRenderWorld);
   // The arena is emptied both before and after the world is drawn, so nothing placed in it may be
   // expected to outlive this call.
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
   gCollisionTest.render();
   DebugView::renderWorldLines();
   if (ScratchArena::isInitialized())
      ScratchArena::setFillLevel(0);
}

void drawWireCube(F32 halfSize, F32 x, F32 y, F32 z)
{
   // Corner i has x from bit 2 (slowest), y from bit 1, z from bit 0.
   static const F32 colours[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                     {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
   // Neighbouring corners in a row differ in one bit, so each loop follows cube edges and never a
   // diagonal. Corner 5 (binary 101) lies at +x, -y, +z and is coloured (1, 0, 1).
   static const U8 faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
   const GLboolean culling = glIsEnabled(GL_CULL_FACE);
   glDisable(GL_CULL_FACE);
   for (const U8 *face : faces)
   {
      glBegin(GL_LINE_LOOP);
      for (U32 k = 0; k < 4; k++)
      {
         const U32 i = face[k];
         glColor3f(colours[i][0], colours[i][1], colours[i][2]);
         glVertex3f(x + (i & 4 ? halfSize : -halfSize), y + (i & 2 ? halfSize : -halfSize),
                    z + (i & 1 ? halfSize : -halfSize));
      }
      glEnd();
   }
   if (culling)
      glEnable(GL_CULL_FACE);
}

namespace
{
   /// One quad over the whole view in colour (r, g, b) at alpha a.
   void drawOverlay(F32 r, F32 g, F32 b, F32 a)
   {
      // With both matrices at identity, corners from -1 to 1 span the whole viewport whatever
      // camera is loaded; the pushes let that camera come back at the end.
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
   // This frame's report of the camera under a liquid goes either way.
   U32 liquid = 0;
   const bool underLiquid = WaterBlock::takeCameraUnderLiquid(&liquid);
   ShapeBase *shape = dynamic_cast<ShapeBase *>(camera.cameraObject);
   if (!shape)
      return;
   GameConnection *connection = GameConnection::getServerConnection();
   const F32 flash = connection ? connection->getDamageFlash() : 0.0f;
   const F32 whiteOut = connection ? connection->getWhiteOut() : 0.0f;
   const F32 blackOut = connection ? connection->getBlackOut() : 0.0f;
   // The red stops at 0.76, so a flash of 0.9 still lets 24 percent of the picture through. The
   // overlays blend in this order, each over the earlier ones.
   if (flash > 0)
      drawOverlay(1, 0, 0, std::min(flash, 0.76f));
   if (whiteOut > 0)
      drawOverlay(1, 1, 0.92f, std::min(whiteOut, 1.0f));
   if (blackOut > 0)
      drawOverlay(0, 0, 0, std::min(blackOut, 1.0f));
   if (shape->getInvincibleEffect() > 0)
      drawOverlay(0, 0, 1, std::min(shape->getInvincibleEffect(), 1.0f));
   // Water tints the view, lava wobbles it; quicksand has no overlay.
   if (underLiquid && WaterBlock::isWaterLiquid(liquid))
      drawOverlay(0.2f, 0.6f, 0.6f, 0.3f);
   else if (underLiquid && WaterBlock::isLavaLiquid(liquid))
      drawLavaOverlay();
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
   // Starting from the last camera keeps the fields that gameCameraQuery does not set. The
   // overlays are drawn even when the world was skipped, which is how a full white-out or
   // black-out shows.
   CameraView camera = getLastCamera();
   if (gameCameraQuery(camera))
      gameRenderFilters(camera);
   // Children drawn here land on top of the tints; with mApplyFilterToChildren set they are left
   // to Parent::render, which runs before the overlays.
   if (drawWorld && !mApplyFilterToChildren)
      drawChildren(offset, updateRect);
}

GameMouseRay &gameMouseRay()
{
   static GameMouseRay ray;
   return ray;
}

void GameTSCtrl::onMouseMove(const GuiEventInfo &event)
{
   GameMouseRay &ray = gameMouseRay();
   MatrixF camera;
   Point3F velocity;
   if (ray.frozen || !getControlCameraState(&camera, &velocity))
      return;
   // A point on the pointer's line of sight just in front of the camera
   // (depth -1 lies between the camera and the near plane).
   const Point3F eye = camera.getPosition();
   Point3F world;
   if (!unproject(Point3F(F32(event.mousePoint.x), F32(event.mousePoint.y), -1.0f), world))
      return;
   Point3F direction = world.minus(eye);
   // Normalising first makes the ray 1000 units long however close the unprojected point is: from
   // eye (0, 0, 2), an offset of (0, 0.05, 0) ends the ray at (0, 1000, 2).
   direction.normalizeIfNonZero();
   ray.start = eye;
   ray.end = eye.plus(direction.times(1000.0f));
}

ConsoleFunction(snapToggle, void, 1, 1, "()")
{
   gameMouseRay().frozen = !gameMouseRay().frozen;
}
