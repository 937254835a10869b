/*
 * Draws pairs of points as lines in an object's space, and makes such pairs for a box. The list
 * appendBoxLines fills can go straight to drawEditorLines.
 */
#include "game/editorLines.h"

#include "dgl/dgl.h"
#include "math/mathBox.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"

#include <cmath>

void drawEditorLines(SceneState *state, SceneObject *object, F32 red, F32 green, F32 blue,
                     const Vector<Point3F> &lines)
{
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   // The matrix stacks do not hold the viewport, so it is kept by hand.
   const RectI viewport = dgl::GetViewport();
   state->loadObjectProjection(object);
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::MultMatrix(object->getTransform());
   const Point3F &scale = object->getScale();
   glScalef(scale.x, scale.y, scale.z);
   const GLenum plainOff[] = {GL_TEXTURE_2D, GL_LIGHTING, GL_FOG, GL_BLEND};
   GLboolean wasOn[4];
   for (U32 i = 0; i < 4; i++)
   {
      // Read before switching off, so that only what was on is switched on again.
      wasOn[i] = glIsEnabled(plainOff[i]);
      glDisable(plainOff[i]);
   }
   glColor3f(red, green, blue);
   glBegin(GL_LINES);
   // An odd last point is dropped, and an empty list draws nothing.
   for (U32 i = 0; i + 1 < lines.size(); i += 2)
   {
      glVertex3f(lines[i].x, lines[i].y, lines[i].z);
      glVertex3f(lines[i + 1].x, lines[i + 1].y, lines[i + 1].z);
   }
   glEnd();
   for (U32 i = 0; i < 4; i++)
      if (wasOn[i])
         glEnable(plainOff[i]);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}

void appendBoxLines(const Box3F &b, Vector<Point3F> &lines)
{
   // Bits 0, 1 and 2 of corner pick max on x, y and z. An edge is added only from the end whose
   // bit is clear, so each comes once: corner 1 gives edges to 3 and 5.
   for (U32 corner = 0; corner < 8; corner++)
      for (U32 axis = 0; axis < 3; axis++)
         if (!(corner & (1u << axis)))
         {
            const U32 other = corner | (1u << axis);
            lines.pushBack(Point3F(corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                                   corner & 4 ? b.max.z : b.min.z));
            lines.pushBack(Point3F(other & 1 ? b.max.x : b.min.x, other & 2 ? b.max.y : b.min.y,
                                   other & 4 ? b.max.z : b.min.z));
         }
}

