/*
 * Draws the world for an editor view and turns mouse events into rays through it. The camera query
 * stores the position in statics, from which the mouse handlers build each ray before calling the
 * matching 3D hook. Scene drawing runs in a fixed order: the world, the mission area, the
 * onEditorRender callbacks of the mission's objects, then the editor's own scene. The script shape
 * methods draw while that callback pass is open and otherwise return 0, since they rely on the
 * matrices and depth state it sets up.
 */
#include "editor/editTSCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "dgl/dgl.h"
#include "game/gameConnection.h"
#include "game/missionArea.h"
#include "game/sphere.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiControlProfile.h"
#include "math/mathQuaternion.h"
#include "math/mathRoutineTable.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/platformGL.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneGraph.h"
#include "terrain/terrData.h"

#include <algorithm>
#include <cmath>
#include <vector>

ImplementConsoleClass(EditTSCtrl);

// These statics are shared by all views: the camera set last is the one that rays and sphere
// sorting use.
MatrixF EditTSCtrl::sCameraMatrix;
Point3F EditTSCtrl::sCameraPosition;
F32 EditTSCtrl::smVisibleDistance = 2100.0f;

// Script shapes start switched off; renderScene turns them on just for its callback pass.
EditTSCtrl::EditTSCtrl()
   : mRenderMissionArea(true), mMissionAreaFillColor(255, 0, 0, 20), mMissionAreaFrameColor(255, 0, 0, 128),
     mConsoleFrameColor(255, 0, 0, 255), mConsoleFillColor(255, 0, 0, 120), mConsoleSphereLevel(1),
     mConsoleCircleSegments(32), mConsoleLineWidth(1), mConsoleRendering(false), mRightMouseLook(true)
{
}

void EditTSCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Mission Area");
   addField("renderMissionArea", TypeBool, FieldOffset(mRenderMissionArea, EditTSCtrl));
   addField("missionAreaFillColor", TypeColorI, FieldOffset(mMissionAreaFillColor, EditTSCtrl));
   addField("missionAreaFrameColor", TypeColorI, FieldOffset(mMissionAreaFrameColor, EditTSCtrl));
   endFieldGroup("Mission Area");
   beginFieldGroup("Misc");
   addField("consoleFrameColor", TypeColorI, FieldOffset(mConsoleFrameColor, EditTSCtrl));
   addField("consoleFillColor", TypeColorI, FieldOffset(mConsoleFillColor, EditTSCtrl));
   addField("consoleSphereLevel", TypeS32, FieldOffset(mConsoleSphereLevel, EditTSCtrl));
   addField("consoleCircleSegments", TypeS32, FieldOffset(mConsoleCircleSegments, EditTSCtrl));
   addField("consoleLineWidth", TypeS32, FieldOffset(mConsoleLineWidth, EditTSCtrl));
   endFieldGroup("Misc");
   // The script variable is tied to the static itself, so a change applies to all views the next
   // time a camera is set.
   Con::bindVariable("pref::Editor::visibleDistance", TypeF32, &smVisibleDistance);
}

//------------------------------------------------------------------------------
// Mouse

void EditTSCtrl::make3DEvent(Gui3DEventInfo &out, const GuiEventInfo &event) const
{
   // The assignment fills the plain event part; the ray is added below.
   static_cast<GuiEventInfo &>(out) = event;
   Point3F farPoint;
   // Depth 1 is the far end of the view, so the ray runs from the eye through the pixel. It uses
   // the camera stored last and so needs a camera set beforehand to be meaningful.
   unproject(Point3F(F32(event.mousePoint.x), F32(event.mousePoint.y), 1.0f), farPoint);
   out.pos = sCameraPosition;
   out.vec = farPoint.minus(sCameraPosition);
   mathNormalize3F(out.vec);
}

void EditTSCtrl::get3DCursor(GuiCursor *&cursor, bool &showCursor, const Gui3DEventInfo &)
{
   cursor = nullptr;
   showCursor = true;
}

void EditTSCtrl::cursorFor(GuiCursor *&cursor, bool &showCursor, const GuiEventInfo &event)
{
   // The event is kept in mLastEvent, as in the mouse handlers, so it holds the ray of the latest
   // mouse event handled.
   make3DEvent(mLastEvent, event);
   get3DCursor(cursor, showCursor, mLastEvent);
}

bool EditTSCtrl::onInputEvent(const InputEvent &event)
{
   // This undoes the window lock and hidden cursor that onRightMouseDown set. The result is false
   // either way, so the release is not reported as handled.
   if (mRightMouseLook && event.deviceType == MouseDeviceType && event.objInst == KEY_BUTTON1 &&
       event.action == InputBreak)
   {
      Platform::setWindowLocked(false);
      if (GuiCanvas *canvas = getRootCanvas())
         canvas->setCursorON(true);
   }
   return false;
}

void EditTSCtrl::onMouseUp(const GuiEventInfo &event)
{
   make3DEvent(mLastEvent, event);
   on3DMouseUp(mLastEvent);
}

void EditTSCtrl::onMouseDown(const GuiEventInfo &event)
{
   make3DEvent(mLastEvent, event);
   on3DMouseDown(mLastEvent);
}

void EditTSCtrl::onMouseMove(const GuiEventInfo &event)
{
   make3DEvent(mLastEvent, event);
   on3DMouseMove(mLastEvent);
}

void EditTSCtrl::onMouseDragged(const GuiEventInfo &event)
{
   make3DEvent(mLastEvent, event);
   on3DMouseDragged(mLastEvent);
}

void EditTSCtrl::onMouseEnter(const GuiEventInfo &event)
{
   make3DEvent(mLastEvent, event);
   on3DMouseEnter(mLastEvent);
}

void EditTSCtrl::onMouseLeave(const GuiEventInfo &event)
{
   make3DEvent(mLastEvent, event);
   on3DMouseLeave(mLastEvent);
}

void EditTSCtrl::onRightMouseDown(const GuiEventInfo &event)
{
   make3DEvent(mLastEvent, event);
   on3DRightMouseDown(mLastEvent);
   // The hook above has already run. Mouse look begins only if the profile lets this control take
   // the keyboard focus, which it claims at the end.
   if (!mRightMouseLook || !mProfile || !mProfile->mCanKeyFocus)
      return;
   Platform::setWindowLocked(true);
   if (GuiCanvas *canvas = getRootCanvas())
      canvas->setCursorON(false);
   setFirstResponder();
}

void EditTSCtrl::onRightMouseUp(const GuiEventInfo &event)
{
   // The cursor and the window lock are not restored here but in onInputEvent.
   make3DEvent(mLastEvent, event);
   on3DRightMouseUp(mLastEvent);
}

void EditTSCtrl::onRightMouseDragged(const GuiEventInfo &event)
{
   make3DEvent(mLastEvent, event);
   on3DRightMouseDragged(mLastEvent);
}

//------------------------------------------------------------------------------
// Camera and scene

void EditTSCtrl::render(Point2I offset, const RectI &updateRect)
{
   updateGuiInfo();
   Parent::render(offset, updateRect);
   // With the filter setting off, the children are drawn here, after the scene, and so lie on top
   // of it.
   if (!mApplyFilterToChildren)
      drawChildren(offset, updateRect);
}

bool EditTSCtrl::queryCamera(CameraView &camera)
{
   // On failure the camera and the statics are left as they were, so rays go on using the previous
   // view.
   GameConnection *connection = GameConnection::getServerConnection();
   MatrixF transform;
   if (!connection || !connection->getControlCameraTransform(0.032f, &transform))
      return false;
   setEditorCamera(camera, transform);
   return true;
}

void EditTSCtrl::setEditorCamera(CameraView &camera, const MatrixF &transform)
{
   camera.nearPlane = 0.1f;
   // The view distance has a floor: a setting of 20 becomes 50, while 2100 is used as it is.
   camera.farPlane = smVisibleDistance > 50.0f ? smVisibleDistance : 50.0f;
   camera.fov = 1.57075f;
   camera.ortho = false;
   camera.cameraMatrix = transform;
   sCameraMatrix = transform;
   sCameraPosition = transform.getPosition();
}

void EditTSCtrl::renderScene(const RectI &updateRect)
{
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);
   // The depth buffer is cleared so that nothing drawn before this view can hide the scene.
   glClear(GL_DEPTH_BUFFER_BIT);
   glDisable(GL_CULL_FACE);
   glMatrixMode(GL_PROJECTION);
   // Both matrix stacks are pushed here and popped in popSceneState. A new way out of this
   // function must call it too, or the stacks stay unbalanced.
   glPushMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();

   dgl::ResetGLState();
   if (gClientSceneGraph)
      gClientSceneGraph->renderScene(0xFFFFFFFF);
   if (mRenderMissionArea)
      drawMissionArea();
   glDisable(GL_DEPTH_TEST);

   if (SimSet *mission = dynamic_cast<SimSet *>(Sim::findObject("MissionGroup")))
   {
      // Opens the shape methods to script for the length of this pass.
      mConsoleRendering = true;
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      // The callbacks may change the mission: the objects are gathered first.
      std::vector<SimObjectId> ids;
      for (SimSetIterator it(mission); it.current(); it.advance())
         ids.push_back(it.current()->getId());
      // The id is copied to a local because a callback may delete this view, after which its
      // members cannot be read.
      const SimObjectId self = getId();
      char editor[16];
      strFormat(editor, sizeof(editor), "%u", self);
      for (SimObjectId id : ids)
      {
         // Each object is looked up again by id, since an earlier callback may have deleted it.
         SimObject *object = Sim::findObject(id);
         if (!object || !object->isMethod("onEditorRender"))
            continue;
         // The 4 counts the method name and its three arguments: the view's id, then the selected
         // and expanded states as text.
         Con::callMethod(object, 4, "onEditorRender", editor, object->isSelected() ? "true" : "false",
                         object->isExpanded() ? "true" : "false");
         // A callback that deleted the view ends the pass; only the GL
         // state is put back.
         if (Sim::findObject(self) != this)
         {
            // This exit does not reset mConsoleRendering, as the object that held it is gone.
            glDisable(GL_DEPTH_TEST);
            popSceneState(updateRect);
            return;
         }
      }
      // The editor's own scene starts with depth testing off and the shape methods closed again,
      // but with the scene's matrices still in place.
      glDisable(GL_DEPTH_TEST);
      mConsoleRendering = false;
   }

   renderEditorScene(updateRect);
   popSceneState(updateRect);
}

void EditTSCtrl::popSceneState(const RectI &updateRect)
{
   // Keep this free of member fields: renderScene also calls it after a callback has deleted the
   // view.
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   dgl::SetClipRect(updateRect);
}

bool EditTSCtrl::drawMissionArea()
{
   MissionArea *area = dynamic_cast<MissionArea *>(Sim::findObject("MissionArea"));
   TerrainBlock *terrain = dynamic_cast<TerrainBlock *>(Sim::findObject("Terrain"));
   if (!area || !terrain)
   {
      // When either object is missing the option turns itself off, so later frames skip the lookup
      // until the field is set again.
      mRenderMissionArea = false;
      return false;
   }
   const RectI &rect = area->getArea();
   const F32 x = F32(rect.point.x), y = F32(rect.point.y);
   const F32 w = F32(rect.extent.x), h = F32(rect.extent.y);
   // The walls rise 10 above the highest terrain. The height is divided by 32 first, so a stored
   // 3200 gives 100 + 10 = 110.
   const F32 top = F32(terrain->getHighHeight()) / 32.0f + 10.0f;
   // Corners go round each wall in order, so the same four points serve both as a closed outline
   // and as a quad.
   const Point3F walls[4][4] = {
      {{x, y, 0}, {x + w, y, 0}, {x + w, y, top}, {x, y, top}},
      {{x, y + h, 0}, {x + w, y + h, 0}, {x + w, y + h, top}, {x, y + h, top}},
      {{x, y, 0}, {x, y + h, 0}, {x, y + h, top}, {x, y, top}},
      {{x + w, y, 0}, {x + w, y + h, 0}, {x + w, y + h, top}, {x + w, y, top}},
   };
   // Culling is off so that the walls show from inside and outside the area.
   glDisable(GL_CULL_FACE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // The first pass draws the outlines, the second the translucent fill.
   for (S32 pass = 0; pass < 2; pass++)
   {
      const ColorI &color = pass == 0 ? mMissionAreaFrameColor : mMissionAreaFillColor;
      glColor4ub(color.red, color.green, color.blue, color.alpha);
      for (const auto &wall : walls)
      {
         glBegin(pass == 0 ? GL_LINE_LOOP : GL_QUADS);
         for (const Point3F &corner : wall)
            glVertex3f(corner.x, corner.y, corner.z);
         glEnd();
      }
   }
   glDisable(GL_BLEND);
   return true;
}

//------------------------------------------------------------------------------
// Script render methods

void EditTSCtrl::beginShape() const
{
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void EditTSCtrl::endShape() const
{
   glDisable(GL_BLEND);
}

U32 EditTSCtrl::renderSphere(const Point3F &pos, S32 radius, S32 level)
{
   // The result counts filled triangles, so a sphere drawn as a frame alone also returns 0.
   if (!mConsoleRendering || (!drawsFrame() && !drawsFill()))
      return 0;
   // One sphere object is made on the first call that gets this far and is then shared by all
   // views.
   static Sphere sphere(20);
   const Sphere::TriangleMesh *mesh = sphere.getMesh(U32(level));

   // Faces turned away from the camera first.
   Point3F view = sCameraPosition.minus(pos);
   // The direction runs from the centre toward the camera. A face normal pointing straight at the
   // camera gives a dot product near 1, one pointing away near -1, so the ascending sort puts far
   // faces first. Blending needs that order for near faces to be laid over far ones.
   mathNormalize3F(view);
   // Indices are sorted, not the triangles, because the mesh is shared.
   std::vector<std::pair<F32, U32>> order(mesh->numPoly);
   for (U32 i = 0; i < mesh->numPoly; i++)
      order[i] = std::make_pair(mathDot(mesh->poly[i].normal, view), i);
   std::sort(order.begin(), order.end(),
             [](const std::pair<F32, U32> &a, const std::pair<F32, U32> &b) { return a.first < b.first; });

   const F32 scale = F32(radius);
   // Both the frame and the fill use this; it scales each corner by the radius, moves it to the
   // position and sends the corners in the order c, b, a.
   auto emit = [&]() {
      glBegin(GL_TRIANGLES);
      for (const auto &entry : order)
      {
         const Sphere::Triangle &t = mesh->poly[entry.second];
         for (const Point3F *corner : {&t.c, &t.b, &t.a})
         {
            const Point3F p = pos.plus(corner->times(scale));
            glVertex3f(p.x, p.y, p.z);
         }
      }
      glEnd();
   };
   beginShape();
   if (drawsFrame())
   {
      glLineWidth(F32(mConsoleLineWidth));
      glColor4ub(mConsoleFrameColor.red, mConsoleFrameColor.green, mConsoleFrameColor.blue, mConsoleFrameColor.alpha);
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      emit();
      // The fill below uses the same triangles, so the polygon mode must be back to filled by
      // then.
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      glLineWidth(1.0f);
   }
   U32 filled = 0;
   if (drawsFill())
   {
      glColor4ub(mConsoleFillColor.red, mConsoleFillColor.green, mConsoleFillColor.blue, mConsoleFillColor.alpha);
      emit();
      filled = mesh->numPoly;
   }
   endShape();
   return filled;
}

U32 EditTSCtrl::renderCircle(const Point3F &pos, const Point3F &normal, S32 radius, S32 segments)
{
   // No segment count, no circle.
   if (!mConsoleRendering || (!drawsFrame() && !drawsFill()) || segments < 1)
      return 0;
   Point3F n = normal;
   // The z of the normal is used as a cosine below, which holds only for unit length.
   mathNormalize3F(n);
   Point3F axis = mathCross(n, Point3F(0, 0, 1));
   // A normal along z gives a cross product of nearly zero, which must not be normalised; the
   // cases below choose an axis for it.
   if (axis.length() > 0.0001f)
      mathNormalize3F(axis);
   // Rounding can push z slightly past 1, where acos gives no number, hence the clamp. Normal (1,
   // 0, 0) gives a quarter turn about (0, -1, 0), and (0, 0, 2) becomes (0, 0, 1) with angle 0.
   const F32 angle = std::acos(std::min(std::max(n.z, -1.0f), 1.0f));
   if (angle == 0.0f)
      axis.set(0, 0, 1);
   // Straight down the cross product vanishes: turn half way about x.
   else if (axis.length() <= 0.0001f)
      axis.set(1, 0, 0);
   MatrixF rotation;
   AngAxisF(axis, angle).toMatrix(rotation);

   std::vector<Point3F> points(static_cast<size_t>(segments));
   // The points are laid out around a flat circle and then rotated: 4 segments place them at 0,
   // 90, 180 and 270 degrees, and 32 segments are 11.25 degrees apart.
   const F32 step = 2.0f * F32(M_PI) / F32(segments);
   for (S32 k = 0; k < segments; k++)
   {
      Point3F p(std::cos(F32(k) * step), std::sin(F32(k) * step), 0.0f);
      rotation.transformVector(p);
      points[U32(k)] = pos.plus(p.times(F32(radius)));
   }
   beginShape();
   if (drawsFrame())
   {
      glLineWidth(F32(mConsoleLineWidth));
      glColor4ub(mConsoleFrameColor.red, mConsoleFrameColor.green, mConsoleFrameColor.blue, mConsoleFrameColor.alpha);
      glBegin(GL_LINE_LOOP);
      for (const Point3F &p : points)
         glVertex3f(p.x, p.y, p.z);
      glEnd();
      glLineWidth(1.0f);
   }
   U32 filled = 0;
   if (drawsFill())
   {
      glColor4ub(mConsoleFillColor.red, mConsoleFillColor.green, mConsoleFillColor.blue, mConsoleFillColor.alpha);
      glBegin(GL_TRIANGLES);
      for (S32 k = 0; k < segments; k++)
      {
         const Point3F &a = points[U32(k)];
         // The remainder closes the ring: with 4 segments the last triangle joins point 3 to point
         // 0. Each triangle has the centre as its third corner.
         const Point3F &b = points[U32((k + 1) % segments)];
         glVertex3f(a.x, a.y, a.z);
         glVertex3f(b.x, b.y, b.z);
         glVertex3f(pos.x, pos.y, pos.z);
      }
      glEnd();
      filled = U32(segments);
   }
   endShape();
   return filled;
}

U32 EditTSCtrl::renderTriangle(const Point3F &a, const Point3F &b, const Point3F &c)
{
   // This follows the same pattern as the circle: frame first, then fill, with 1 returned only if
   // the fill was drawn.
   if (!mConsoleRendering || (!drawsFrame() && !drawsFill()))
      return 0;
   beginShape();
   if (drawsFrame())
   {
      glLineWidth(F32(mConsoleLineWidth));
      glColor4ub(mConsoleFrameColor.red, mConsoleFrameColor.green, mConsoleFrameColor.blue, mConsoleFrameColor.alpha);
      glBegin(GL_LINE_LOOP);
      for (const Point3F *p : {&a, &b, &c})
         glVertex3f(p->x, p->y, p->z);
      glEnd();
      glLineWidth(1.0f);
   }
   U32 filled = 0;
   if (drawsFill())
   {
      glColor4ub(mConsoleFillColor.red, mConsoleFillColor.green, mConsoleFillColor.blue, mConsoleFillColor.alpha);
      glBegin(GL_TRIANGLES);
      for (const Point3F *p : {&a, &b, &c})
         glVertex3f(p->x, p->y, p->z);
      glEnd();
      filled = 1;
   }
   endShape();
   return filled;
}

U32 EditTSCtrl::renderLine(const Point3F &start, const Point3F &end, S32 width)
{
   // A line has no inside, so the fill setting is not consulted. The width comes from the caller,
   // and the return value is 1 for a drawn line.
   if (!mConsoleRendering || !drawsFrame())
      return 0;
   beginShape();
   glLineWidth(F32(width));
   glColor4ub(mConsoleFrameColor.red, mConsoleFrameColor.green, mConsoleFrameColor.blue, mConsoleFrameColor.alpha);
   glBegin(GL_LINES);
   glVertex3f(start.x, start.y, start.z);
   glVertex3f(end.x, end.y, end.z);
   glEnd();
   // Line width is global GL state, so it goes back to 1 for whatever is drawn next.
   glLineWidth(1.0f);
   endShape();
   return 1;
}

namespace
{
Point3F scanPoint(const char *text)
{
   // Points arrive from script as text: "10 0 5" gives x 10, y 0 and z 5.
   Point3F p;
   strScan(text, "%g %g %g", &p.x, &p.y, &p.z);
   return p;
}
} // namespace

ConsoleMethod(EditTSCtrl, renderSphere, void, 4, 5, "(Point3F pos, float radius, int subdivisions=NULL)")
{
   // The argument count includes the method name and the object, so 5 means that script gave a
   // level; otherwise the control's own setting is used. The circle and line methods treat their
   // optional last argument in the same way.
   object->renderSphere(scanPoint(argv[2]), strToInt(argv[3]),
                        argc == 5 ? strToInt(argv[4]) : object->getSphereLevel());
}

ConsoleMethod(EditTSCtrl, renderCircle, void, 5, 6, "(Point3F pos, Point3F normal, float radius, int segments=NULL)")
{
   object->renderCircle(scanPoint(argv[2]), scanPoint(argv[3]), strToInt(argv[4]),
                        argc == 6 ? strToInt(argv[5]) : object->getCircleSegments());
}

ConsoleMethod(EditTSCtrl, renderTriangle, void, 5, 5, "(Point3F a, Point3F b, Point3F c)")
{
   object->renderTriangle(scanPoint(argv[2]), scanPoint(argv[3]), scanPoint(argv[4]));
}

ConsoleMethod(EditTSCtrl, renderLine, void, 4, 5, "(Point3F start, Point3F end, int width)")
{
   object->renderLine(scanPoint(argv[2]), scanPoint(argv[3]), argc == 5 ? strToInt(argv[4]) : object->getLineWidth());
}
