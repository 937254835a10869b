/*
 * Shared steps for drawing a lens flare. The line of sight gives a visibility that fxFlareFade
 * turns into a gradual change, while the begin and end calls bracket the blending and the square
 * with a camera-facing view. The viewport is saved in a single file-level variable, so one bracket
 * must be closed before another is opened.
 */
#include "game/fx/fxFlare.h"

#include "collision/collision.h"
#include "console/console.h"
#include "dgl/dgl.h"
#include "game/gameConnection.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

bool fxFlareLineOfSight(const Point3F &target, bool flareTP, U32 mask, SceneObject *flare, SceneObject *attached)
{
   GameConnection *connection = GameConnection::getServerConnection();
   if (!connection)
      return false;
   GameBase *control = connection->getControlObject();
   if (!control || !(control->getTypeMask() & FlareViewerTypes))
      return false;
   const bool firstPerson = connection->isFirstPerson();
   if (!firstPerson && !flareTP)
      return false;
   MatrixF eye;
   if (!connection->getControlCameraTransform(0.0f, &eye))
      return false;

   // In first person the ray starts at the control object's own eye, so its collision could block
   // the view. Nothing returns between here and the matching resume calls, which keeps the pairs
   // balanced.
   if (firstPerson)
      control->suspendCollision();
   if (attached)
      attached->suspendCollision();
   const Box3F box = flare->getObjBox();
   flare->setObjBox(Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
   RayHit hit;
   const bool blocked = gClientContainer.castRay(eye.getPosition(), target, mask, &hit);
   // Put back straight after the cast, whatever its result, so the temporary box never outlasts
   // the test.
   flare->setObjBox(box);
   if (attached)
      attached->resumeCollision();
   if (firstPerson)
      control->resumeCollision();
   return !blocked;
}

namespace
{
   RectI savedViewport;
}

bool fxFlareBeginView(SceneState *state, const MatrixF &transform, const Point3F &position)
{
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   savedViewport = dgl::GetViewport();
   state->loadBaseProjection();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::LoadMatrix(state->getModelview());

   // Camera space keeps the world's axes (x right, y forward, z up); the
   // projection turns them for GL.
   Point3F inCamera = position;
   state->getModelview().transformPoint(inCamera);
   Point3F screen;
   const RectI &viewport = dgl::GetViewport();
   // The depth test comes first because a point behind the camera can also project to coordinates
   // inside the viewport.
   const bool onScreen = inCamera.y > 0.0f && dgl::ProjectToScreen(position, screen) &&
                         screen.x >= F32(viewport.point.x) && screen.x <= F32(viewport.point.x + viewport.extent.x) &&
                         screen.y >= F32(viewport.point.y) && screen.y <= F32(viewport.point.y + viewport.extent.y);

   MatrixF place = transform;
   place.setPosition(position);
   dgl::MultMatrix(place);
   GLfloat modelview[16];
   glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
   // GL stores the matrix by columns, so entries 12 to 14 hold the translation. Resetting only the
   // upper 3 x 3 part drops rotation and scale but keeps the square at its position.
   for (U32 column = 0; column < 3; column++)
      for (U32 row = 0; row < 3; row++)
         modelview[column * 4 + row] = column == row ? 1.0f : 0.0f;
   glLoadMatrixf(modelview);
   return onScreen;
}

void fxFlareEndView()
{
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   // Leaves the modelview stack selected, since the pop above switched to the projection.
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(savedViewport);
}

void fxFlareSetBlend(S32 mode, const char *owner)
{
   switch (mode)
   {
   case 0:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
   case 1:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
   case 2:
      glBlendFunc(GL_ONE, GL_ONE);
      break;
   default:
      Con::printNormal("%s: Invalid Blend Mode Selected!", owner);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
   }
}

void fxFlareDrawQuad(F32 size, F32 rotation)
{
   // The square lies in the x-z plane, so turning about y spins it in place without tilting it
   // from the viewer.
   if (rotation != 0.0f)
      glRotatef(rotation, 0.0f, 1.0f, 0.0f);
   glBegin(GL_QUADS);
   glTexCoord2f(0, 0);
   glVertex3f(-size, 0, size);
   glTexCoord2f(1, 0);
   glVertex3f(size, 0, size);
   glTexCoord2f(1, 1);
   glVertex3f(size, 0, -size);
   glTexCoord2f(0, 1);
   glVertex3f(-size, 0, -size);
   glEnd();
}

F32 fxFlareFade(F32 fade, bool visible, F32 dt, F32 fadeTime)
{
   // The step is clamped at the limit: fade 0.9 with dt 0.1 and fadeTime 0.5 would reach 1.1 and
   // gives 1.
   if (visible && fade < 1.0f)
      return fadeTime > 0.0f ? (fade + dt / fadeTime < 1.0f ? fade + dt / fadeTime : 1.0f) : 1.0f;
   if (!visible && fade > 0.0f)
      return fadeTime > 0.0f ? (fade - dt / fadeTime > 0.0f ? fade - dt / fadeTime : 0.0f) : 0.0f;
   return fade;
}

F32 fxFlareLuminance(const ColorF &colour)
{
   // The weights add up to 1, so white gives 1 and pure green about 0.715.
   return 0.212671f * colour.red + 0.71516f * colour.green + 0.072169f * colour.blue;
}
