// The mission area editor's drawing: the map, the footprints, the area with
// its handles, the camera wedge and the mirror line and arrow.
#include "editor/missionAreaEditor.h"

#include "dgl/dgl.h"
#include "game/gameConnection.h"
#include "game/missionArea.h"
#include "platform/platformGL.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "terrain/terrData.h"

#include <cmath>
#include <vector>

namespace
{
// Draws one frame of the overhead map in immediate-mode OpenGL. render runs first: it refreshes
// the map transform, narrows the rectangle if the map must be square, sets the clip, then paints
// in layers from the height image up to the mirror arrow, so later passes cover earlier ones.
// World positions become screen points through that transform, which is why it is updated before
// any pass runs. The footprint pass gathers its quads through a container callback into shared
// buffers and submits them in one draw call.
void setColour(const ColorI &colour, U8 alpha)
{
   glColor4ub(colour.red, colour.green, colour.blue, alpha);
}

// The footprint pass's state, handed through the container's callback: the
// quads' corners on the map and their colours, drawn in one array.
struct FootprintPass
{
   const MissionAreaEditor *editor;
   ColorI defaultColour;
   ColorI waterColour;
   // References to buffers owned by renderFootprints, so the pass must not outlive that call. Each
   // vertex adds two floats here and four bytes to colours, and the two must stay in step.
   std::vector<F32> &points;
   std::vector<U8> &colours;
};

// The faces of an object box that look up in the world, as quads on the map.
void drawFootprint(SceneObject *object, void *key)
{
   FootprintPass &pass = *static_cast<FootprintPass *>(key);
   const ColorI &colour = (object->getTypeMask() & MissionAreaEditor::WaterType) ? pass.waterColour : pass.defaultColour;
   const MatrixF &transform = object->getTransform();
   const Point3F &scale = object->getScale();
   const Box3F &box = object->getObjBox();
   // Scale is applied here, before the transform. A negative scale makes a low exceed its high,
   // which the signed test below allows for.
   const F32 lows[3] = {box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z};
   const F32 highs[3] = {box.max.x * scale.x, box.max.y * scale.y, box.max.z * scale.z};
   const F32 scales[3] = {scale.x, scale.y, scale.z};
   for (S32 axis = 0; axis < 3; axis++)
   {
      // A face plane's normal goes to the world by the inverse transpose:
      // its z is the rotation's (2, axis) over the scale, signed by the side.
      const F32 up = transform(2, axis) / (scales[axis] != 0.0f ? scales[axis] : 1.0f);
      // A face seen edge-on covers no area on the map. An unrotated box therefore yields only its
      // z face, while a tilted one can yield three.
      if (up == 0.0f)
         continue;
      const S32 u = (axis + 1) % 3, v = (axis + 2) % 3;
      const F32 us[4] = {lows[u], highs[u], highs[u], lows[u]};
      const F32 vs[4] = {lows[v], lows[v], highs[v], highs[v]};
      // With z from -1 to 2 and a z scale of -1, lows is 1, highs is -2 and up is negative, so the
      // face at 1 is taken, which is indeed the upper one.
      const F32 at = up > 0.0f ? highs[axis] : lows[axis];
      // The corners run around the face's edge, the order GL_QUADS needs; a zigzag order would
      // draw a crossed quad.
      for (S32 k = 0; k < 4; k++)
      {
         F32 corner[3];
         corner[axis] = at;
         corner[u] = us[k];
         corner[v] = vs[k];
         // x and y of the corner in the world, then on the map.
         const F32 x = transform(0, 0) * corner[0] + transform(0, 1) * corner[1] + transform(0, 2) * corner[2] +
                       transform(0, 3);
         const F32 y = transform(1, 0) * corner[0] + transform(1, 1) * corner[1] + transform(1, 2) * corner[2] +
                       transform(1, 3);
         const Point2F screen = pass.editor->worldToScreen(Point2F(x, y));
         pass.points.push_back(screen.x);
         pass.points.push_back(screen.y);
         pass.colours.insert(pass.colours.end(), {colour.red, colour.green, colour.blue, colour.alpha});
      }
   }
}
} // namespace

void MissionAreaEditor::beforeRender()
{
   // The camera and the objects move under the map: every frame is drawn.
   invalidate();
   Parent::beforeRender();
}

void MissionAreaEditor::render(Point2I offset, const RectI &updateRect)
{
   RectI rect(offset, mBounds.extent);
   if (!mMissionArea.get() || !mTerrain.get())
   {
      renderCross(rect);
      return;
   }
   // The transform takes the control's current screen position, so it must be set before
   // worldToScreen serves the passes below.
   updateMapTransform(rect.point);
   if (mSquareBitmap)
   {
      // A 300 by 200 control gives a 200 by 200 map that keeps its top left corner.
      const S32 smaller = rect.extent.x < rect.extent.y ? rect.extent.x : rect.extent.y;
      rect.extent.set(smaller, smaller);
   }
   // Only the copy is cut down to the update region; the image and mirror line still need the full
   // rectangle for their proportions.
   RectI clip = rect;
   if (clip.intersect(updateRect))
      dgl::SetClipRect(clip);
   if (mTextureHandle)
   {
      dgl::ClearBitmapTint();
      dgl::DrawBitmapStretched(mTextureHandle, rect);
   }
   renderFootprints();
   renderArea();
   if (mEnableEditing && !mEnableMirroring)
      renderHandles();
   if (mRenderCamera)
      renderCamera();
   if (mEnableMirroring)
      renderMirror(rect);
   // renderMirror leaves blending on, so it is switched off before the children draw.
   glDisable(GL_BLEND);
   drawChildren(offset, updateRect);
}

void MissionAreaEditor::renderCross(const RectI &rect) const
{
   const ColorI black(0, 0, 0, 255);
   const S32 x = rect.point.x, y = rect.point.y, w = rect.extent.x, h = rect.extent.y;
   dgl::DrawLineXY(x, y, x + w, y + h, black);
   dgl::DrawLineXY(x, y + h, x + w, y, black);
}

void MissionAreaEditor::renderFootprints() const
{
   // The area, camera and mirror passes draw plain coloured vertices and do not turn texturing off
   // themselves.
   glDisable(GL_TEXTURE_2D);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // Kept between frames: the map redraws every frame.
   static std::vector<F32> points;
   static std::vector<U8> colours;
   // Clearing keeps the capacity, so later frames seldom allocate. The buffers are shared by every
   // editor, which holds only while drawing stays on one thread.
   points.clear();
   colours.clear();
   FootprintPass pass{this, mDefaultObjectColor, mWaterObjectColor, points, colours};
   const Box3F everywhere(Point3F(-1e30f, -1e30f, -1e30f), Point3F(1e30f, 1e30f, 1e30f));
   gServerContainer.forEachObjectInBox(everywhere, FootprintTypes, drawFootprint, &pass);
   if (!points.empty())
   {
      glEnableClientState(GL_VERTEX_ARRAY);
      glEnableClientState(GL_COLOR_ARRAY);
      glVertexPointer(2, GL_FLOAT, 0, points.data());
      glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
      // Two floats make a vertex, so one face's eight floats count as four vertices.
      glDrawArrays(GL_QUADS, 0, GLsizei(points.size() / 2));
      glDisableClientState(GL_COLOR_ARRAY);
      glDisableClientState(GL_VERTEX_ARRAY);
   }
   glDisable(GL_BLEND);
}

void MissionAreaEditor::renderArea() const
{
   F32 x, y, w, h;
   getScreenArea(x, y, w, h);
   setColour(mMissionBoundsColor, mMissionBoundsColor.alpha);
   glBegin(GL_LINE_LOOP);
   glVertex2f(x, y);
   glVertex2f(x + w, y);
   glVertex2f(x + w, y + h);
   glVertex2f(x, y + h);
   glEnd();
}

void MissionAreaEditor::renderHandles() const
{
   const RectI area = getScreenArea();
   const S32 x = area.point.x, y = area.point.y;
   // The last pixel inside the area: x 10 with width 100 gives 109.
   const S32 r = x + area.extent.x - 1, b = y + area.extent.y - 1;
   const Point2I handles[8] = {
      Point2I(x, y),           Point2I(r, y),           Point2I(x, b),           Point2I(r, b),
      Point2I(x, (y + b) / 2), Point2I(r, (y + b) / 2), Point2I((x + r) / 2, y), Point2I((x + r) / 2, b),
   };
   for (const Point2I &handle : handles)
   {
      // Three pixels either side of the centre make the seven of HandleSize; the fill is inset by
      // one to leave the frame visible.
      dgl::DrawRect(RectI(handle.x - 3, handle.y - 3, HandleSize, HandleSize), mHandleFrameColor);
      dgl::FillRect(RectI(handle.x - 2, handle.y - 2, HandleSize - 2, HandleSize - 2), mHandleFillColor);
   }
}

void MissionAreaEditor::renderCamera() const
{
   // The view's transform alone: the wedge needs no field of view. Without
   // a camera (no connection or control object) no wedge is drawn.
   GameConnection *connection = GameConnection::getServerConnection();
   MatrixF m;
   if (!connection || !connection->getControlCameraTransform(0.032f, &m))
      return;
   const Point3F c = m.getPosition();
   Point3F left, right;
   // Both sides are 500 units long, 30 degrees either side of the local y axis (250 is 500 sin 30,
   // 433.0127 is 500 cos 30), a 60 degree wedge. Only x and y reach the map, so pitching the
   // camera shortens them.
   m.transformVectorTo(Point3F(-250.0f, 433.0127f, 0.0f), left);
   m.transformVectorTo(Point3F(250.0f, 433.0127f, 0.0f), right);
   const Point2F eye = worldToScreen(Point2F(c.x, c.y));
   const Point2F a = worldToScreen(Point2F(c.x + left.x, c.y + left.y));
   const Point2F b = worldToScreen(Point2F(c.x + right.x, c.y + right.y));
   setColour(mCameraColor, mCameraColor.alpha);
   glBegin(GL_LINES);
   glVertex2f(eye.x, eye.y);
   glVertex2f(a.x, a.y);
   glVertex2f(eye.x, eye.y);
   glVertex2f(b.x, b.y);
   glEnd();
}

void MissionAreaEditor::renderMirror(const RectI &rect) const
{
   static const F32 square[8][2] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}, {1.0f, 1.0f},
                                    {0.5f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.5f}, {0.0f, 0.0f}};
   static const F32 arrow[8][2] = {{-0.375f, 0.0f},  {0.0f, -0.375f},   {0.375f, 0.0f},   {0.125f, 0.0f},
                                   {0.125f, 0.375f}, {-0.125f, 0.375f}, {-0.125f, 0.0f}, {-0.375f, 0.0f}};
   // The second addition keeps negative indices in range: -7 gives -1, then 7. Index 0 gives 6, a
   // horizontal line from the left middle to the right middle; index 2 gives 0, a vertical one.
   const S32 k = ((mMirrorIndex + 6) % 8 + 8) % 8;
   const F32 x = F32(rect.point.x), y = F32(rect.point.y), w = F32(rect.extent.x), h = F32(rect.extent.y);

   // Four steps around the eight points is the opposite point, so indices four apart share a line
   // but reverse the arrow.
   const S32 to = (k + 4) % 8;
   setColour(mMirrorLineColor, mMirrorLineColor.alpha);
   glBegin(GL_LINES);
   glVertex2f(x + square[k][0] * w, y + square[k][1] * h);
   glVertex2f(x + square[to][0] * w, y + square[to][1] * h);
   glEnd();

   const F32 theta = -F32(k) * F32(M_PI) / 4.0f;
   const F32 sine = std::sin(theta), cosine = std::cos(theta);
   const S32 halfW = rect.extent.x / 2, halfH = rect.extent.y / 2;
   Point2F points[8];
   for (S32 i = 0; i < 8; i++)
   {
      const F32 ax = arrow[i][0], ay = arrow[i][1];
      // For index 0 the sine is 1 and the cosine 0, leaving the arrow pointing up; for index 2
      // they are 0 and 1, turning it right. The turn happens in unit space, so the arrow then
      // stretches with the rectangle.
      const F32 rx = sine * ax - cosine * ay, ry = sine * ay + cosine * ax;
      points[i].set(x + F32(halfW) + rx * w, y + F32(halfH) + ry * h);
   }
   // The arrow is concave, so it is cut by hand: three triangles for the head, two for the shaft.
   // Point 7 repeats point 0 and serves only to close the outline strip.
   static const S32 triangles[5][3] = {{0, 1, 6}, {6, 1, 3}, {3, 1, 2}, {6, 3, 5}, {3, 4, 5}};
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   setColour(mMirrorArrowColor, mMirrorArrowColor.alpha);
   glBegin(GL_TRIANGLES);
   for (const auto &triangle : triangles)
      for (S32 corner : triangle)
         glVertex2f(points[corner].x, points[corner].y);
   glEnd();
   setColour(mMirrorArrowColor, 255);
   glBegin(GL_LINE_STRIP);
   for (const Point2F &point : points)
      glVertex2f(point.x, point.y);
   glEnd();
}
