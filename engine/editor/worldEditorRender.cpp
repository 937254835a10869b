// What the world editor draws over the 3D view: object and selection boxes,
// the gizmo, the movement plane, the paths of selected markers, and in 2D
// the handles, labels, rubber band and mouse popup.
#include "editor/worldEditor.h"

#include "console/console.h"
#include "console/simManager.h"
#include "console/namespace.h"
#include "console/simSet.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "editor/worldEditorSelection.h"
#include "game/cameraSpline.h"
#include "gui/core/guiControlProfile.h"
#include "gui/core/guiCursor.h"
#include "lightingSystem/lightManager.h"
#include "math/mathQuaternion.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/pathMarker.h"

#include <algorithm>
#include <cmath>

namespace
{
// The gizmo's arrow head: a cone along +x with its apex at vertex 13.
const F32 ConeVertices[14][3] = {
   {-0.00024f, -0.00024f, 0.00024f},  {-0.00024f, -0.11904f, 0.206008f}, {-0.00024f, -0.00024f, 0.23784f},
   {-0.00024f, -0.206008f, 0.11904f}, {-0.00024f, -0.23784f, 0.00024f},  {-0.00024f, -0.206008f, -0.11856f},
   {-0.00024f, -0.11904f, -0.205528f}, {-0.00024f, -0.00024f, -0.23736f}, {-0.00024f, 0.11856f, -0.205528f},
   {-0.00024f, 0.205528f, -0.11856f}, {-0.00024f, 0.23736f, 0.00024f},   {-0.00024f, 0.205528f, 0.11904f},
   {-0.00024f, 0.11856f, 0.206008f},  {1.43976f, -0.00024f, 0.00024f},
};
// The base fan and the sides (the mesh's twelve degenerate triangles are
// left out: they draw nothing).
const U8 ConeTriangles[][3] = {
   {0, 1, 2},   {0, 3, 1},   {0, 4, 3},   {0, 5, 4},   {0, 6, 5},   {0, 7, 6},    {0, 8, 7},    {0, 9, 8},
   {0, 10, 9},  {0, 11, 10}, {0, 12, 11}, {0, 2, 12},  {2, 1, 13},  {1, 3, 13},   {3, 4, 13},   {4, 5, 13},
   {5, 6, 13},  {6, 7, 13},  {7, 8, 13},  {8, 9, 13},  {9, 10, 13}, {10, 11, 13}, {11, 12, 13}, {12, 2, 13},
};
// Box faces as corner quadruples: -x, +x, -y, +y, -z, +z. Corner k takes x
// from the maximum when bit 2 is set, y from bit 1, z from bit 0.
const U8 BoxFaces[6][4] = {{0, 2, 3, 1}, {7, 6, 4, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 4, 6, 2}, {3, 7, 5, 1}};

// Indexed by axis number, like the labels below and mSelectedAxis.
const ColorI AxisColours[3] = {ColorI(255, 0, 0, 255), ColorI(0, 255, 0, 255), ColorI(0, 0, 255, 255)};
const ColorI SelectedAxisColour(255, 255, 0, 255);
const char *const AxisLabels[3] = {"x", "y", "z"};
const F32 Pi = 3.1415927f;

// BoxFaces relies on this numbering: corner 5 (binary 101) is maximum x, minimum y, maximum z.
// Changing the bits here means changing that table.
void boxCorners(const Box3F &box, Point3F corners[8])
{
   for (S32 k = 0; k < 8; k++)
      corners[k].set((k & 4) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                     (k & 1) ? box.max.z : box.min.z);
}

/// The object box's corners, scaled and in world space.
void worldCorners(SceneObject *object, Point3F corners[8])
{
   // The box is stored unscaled, so each corner is scaled first and then transformed; the other
   // order would stretch along the world's axes.
   boxCorners(object->getObjBox(), corners);
   const Point3F &scale = object->getScale();
   for (S32 k = 0; k < 8; k++)
   {
      corners[k].set(corners[k].x * scale.x, corners[k].y * scale.y, corners[k].z * scale.z);
      object->getTransform().transformPoint(corners[k]);
   }
}

// Sends one closed loop for each face. Two faces share each edge, so each edge is drawn twice, and
// with blending on a translucent colour comes out stronger than its alpha alone.
void drawFaceLoops(const Point3F corners[8], const ColorI &colour)
{
   glColor4ub(colour.red, colour.green, colour.blue, colour.alpha);
   for (const U8 *face : BoxFaces)
   {
      glBegin(GL_LINE_LOOP);
      for (S32 i = 0; i < 4; i++)
         glVertex3f(corners[face[i]].x, corners[face[i]].y, corners[face[i]].z);
      glEnd();
   }
}

// Callback for the container walk in renderEditorScene; key is the vector to fill. Objects without
// a type, or with collision disabled, get no handle and cannot be caught by the rubber band.
void collectEditable(SceneObject *object, void *key)
{
   if (object->getTypeMask() != 0 && object->getCollisionDisableCount() == 0)
      static_cast<std::vector<SceneObject *> *>(key)->push_back(object);
}

// The key handler that expandObjText gives to expandLabel. Keys match in any case, and an unknown
// or empty key adds nothing, so a misspelt one simply vanishes from the label.
void appendKey(const char *key, std::string &out, void *context)
{
   SimObject *object = static_cast<SimObject *>(context);
   if (strCompareNoCase(key, "id") == 0)
   {
      char text[16];
      strFormat(text, sizeof(text), "%d", S32(object->getId()));
      out += text;
   }
   else if (strCompareNoCase(key, "name") == 0)
   {
      // An unnamed object gives nothing.
      if (object->getName())
         out += object->getName();
   }
   else if (strCompareNoCase(key, "class") == 0)
      out += object->getClassName();
   else if (strCompareNoCase(key, "namespace") == 0)
   {
      if (object->getNamespace() && object->getNamespace()->mName)
         out += object->getNamespace()->mName;
   }
}
} // namespace

// Copies the format and hands each name between two dollar signs to the key handler, which appends
// to the same string. With id 12 and name tree, "$id$: $name$" gives "12: tree". A null format
// gives an empty string.
std::string expandLabel(const char *format, LabelKey key, void *context)
{
   std::string out, name;
   for (const char *c = format ? format : ""; *c && out.size() < WorldEditor::LabelChars; c++)
   {
      if (*c != '$')
      {
         out += *c;
         continue;
      }
      const char *close = std::strchr(c + 1, '$');
      // A dollar sign without a partner ends the label; the text after it is dropped.
      if (!close)
         break;
      name.assign(c + 1, close);
      key(name.c_str(), out, context);
      // Stops on the closing dollar sign, and the loop's own step moves past it.
      c = close;
   }
   // The loop checks the length between steps, but one key can append a long name at once, so the
   // excess is cut here.
   if (out.size() > WorldEditor::LabelChars)
      out.resize(WorldEditor::LabelChars);
   return out;
}

std::string WorldEditor::expandObjText(SimObject *object, const char *format)
{
   return expandLabel(format, appendKey, object);
}

//------------------------------------------------------------------------------
// Boxes

void WorldEditor::renderObjectBox(SceneObject *object, const ColorI &colour)
{
   glDisable(GL_CULL_FACE);
   Point3F corners[8];
   worldCorners(object, corners);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   drawFaceLoops(corners, colour);
   // Depth testing cannot be counted on after this reset, which is why renderEditorScene sets it
   // again once the boxes are drawn.
   dgl::ResetGLState();
}

// Fills the box face that looks most nearly along worldVector. The choice follows the same rule as
// dominantFace in the mouse code, ties included, so the highlighted face is the one a scale drag
// moves; the two must be changed together.
void WorldEditor::renderBoxFace(SceneObject *object, const Point3F &worldVector, const ColorI &colour)
{
   Point3F local = worldVector;
   // Brought into object space, where the faces line up with the axes even if the object is
   // rotated.
   object->getWorldTransform().transformVector(local);
   S32 axis = 0;
   F32 largest = std::fabs(local.x);
   if (std::fabs(local.y) >= largest)
   {
      axis = 1;
      largest = std::fabs(local.y);
   }
   if (std::fabs(local.z) >= largest)
      axis = 2;
   const F32 value = axis == 0 ? local.x : (axis == 1 ? local.y : local.z);
   // Two table rows per axis, negative side first: a local vector of (0, 0, -1) gives 2 * 2 + 0 =
   // 4, the -z face.
   const U8 *face = BoxFaces[axis * 2 + (value > 0.0f ? 1 : 0)];
   Point3F corners[8];
   worldCorners(object, corners);
   glDisable(GL_CULL_FACE);
   // Lets the highlight show through whatever stands in front. It is turned on again at the end
   // for the drawing that follows.
   glDisable(GL_DEPTH_TEST);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glColor4ub(colour.red, colour.green, colour.blue, colour.alpha);
   glBegin(GL_QUADS);
   for (S32 i = 0; i < 4; i++)
      glVertex3f(corners[face[i]].x, corners[face[i]].y, corners[face[i]].z);
   glEnd();
   glDisable(GL_BLEND);
   glEnable(GL_DEPTH_TEST);
}

void WorldEditor::renderSelectionBox()
{
   if (!mRenderSelectionBox || mSelection->empty())
      return;
   // Starting from a real member's box means no artificial limits are needed. The result is one
   // box along the world's axes around all members, unlike the per-object boxes, which turn with
   // their objects.
   Box3F box = (*mSelection)[0]->getWorldBox();
   for (SceneObject *member : mSelection->members())
   {
      box.min.componentMin(member->getWorldBox().min);
      box.max.componentMax(member->getWorldBox().max);
   }
   Point3F corners[8];
   boxCorners(box, corners);
   glDisable(GL_CULL_FACE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   drawFaceLoops(corners, mSelectionBoxColor);
   glDisable(GL_BLEND);
}

//------------------------------------------------------------------------------
// Gizmo

void WorldEditor::renderAxisGizmo()
{
   // Run again here since the members may have moved after the last mouse event.
   updateAxisGizmo();
   glDisable(GL_CULL_FACE);
   // The gizmo stays visible inside or behind objects, matching its hit test, which ignores the
   // scene.
   glDisable(GL_DEPTH_TEST);
   glBegin(GL_LINES);
   for (S32 i = 0; i < 3; i++)
   {
      const ColorI &colour = i == mSelectedAxis ? SelectedAxisColour : AxisColours[i];
      const Point3F tip = mAxisGizmoCenter.plus(mAxisGizmoAxes[i].times(mAxisGizmoLength));
      glColor4ub(colour.red, colour.green, colour.blue, colour.alpha);
      glVertex3f(mAxisGizmoCenter.x, mAxisGizmoCenter.y, mAxisGizmoCenter.z);
      glVertex3f(tip.x, tip.y, tip.z);
   }
   glEnd();

   const F32 coneSize = std::fabs(mAxisGizmoLength * 0.15f);
   // For a selection that is not empty this is the exact opposite of worldAxes in updateAxisGizmo,
   // with 0x03 as the Shift mask. If the two differ, the cones no longer point along their lines.
   const bool ownFrame = mSelection->size() == 1 && (!(mLastHandled.modifier & 0x03) || mMode != MoveMode);
   // With depth testing off, the far side of a cone could paint over its near side; culling
   // removes it.
   glEnable(GL_CULL_FACE);
   for (S32 i = 0; i < 3; i++)
   {
      const ColorI &colour = i == mSelectedAxis ? SelectedAxisColour : AxisColours[i];
      glPushMatrix();
      // The cone's base sits at 85% of the arm. The mesh is about 1.44 long and scaled by 0.15 of
      // the arm, so its apex ends near 0.85 + 0.216 = 1.066, just past the end of the line.
      const Point3F base = mAxisGizmoCenter.plus(mAxisGizmoAxes[i].times(mAxisGizmoLength * 0.85f));
      glTranslatef(base.x, base.y, base.z);
      if (ownFrame)
      {
         MatrixF rotation = (*mSelection)[0]->getTransform();
         rotation.setPosition(Point3F(0, 0, 0));
         dgl::MultMatrix(rotation);
      }
      // The mesh points along +x. A quarter turn about z brings it to +y, and a negative quarter
      // turn about y brings it to +z. It is the last transform issued, so it applies to the
      // vertices before the member's rotation and the translation.
      if (i == 1)
         glRotatef(90.0f, 0, 0, 1);
      else if (i == 2)
         glRotatef(-90.0f, 0, 1, 0);
      glColor4ub(colour.red, colour.green, colour.blue, colour.alpha);
      glBegin(GL_TRIANGLES);
      for (const U8 *triangle : ConeTriangles)
         for (S32 k = 0; k < 3; k++)
         {
            const F32 *v = ConeVertices[triangle[k]];
            glVertex3f(v[0] * coneSize, v[1] * coneSize, v[2] * coneSize);
         }
      glEnd();
      glPopMatrix();
   }
   glDisable(GL_CULL_FACE);
   glEnable(GL_DEPTH_TEST);
}

void WorldEditor::renderAxisGizmoText()
{
   if (!mProfile || !mProfile->mFont)
      return;
   GFont *font = &*mProfile->mFont;
   for (S32 i = 0; i < 3; i++)
   {
      Point3F screen;
      // An arm whose end cannot be projected gets no letter, and the others are still drawn.
      if (!project(mAxisGizmoCenter.plus(mAxisGizmoAxes[i].times(mAxisGizmoLength)), screen))
         continue;
      const S32 x = S32(screen.x), y = S32(screen.y);
      // The active arm's letter gets a filled, framed box and the highlight colour. The box is
      // drawn first so that the letter lies on top.
      if (i == mSelectedAxis)
      {
         const Point2I from(x - 3, y + 2), to(x + 8, y + S32(font->getHeight()) + 3);
         dgl::FillRectCorners(from, to, mProfile->mFillColor);
         dgl::DrawRectCorners(from, to, mProfile->mFontColorHL);
         dgl::SetBitmapTint(mProfile->mFontColorHL.toColorF());
      }
      else
         dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
      dgl::DrawString(font, Point2I(x, y), AxisLabels[i]);
   }
}

//------------------------------------------------------------------------------
// Plane and paths

void WorldEditor::renderPlane(const Point3F &centre)
{
   // Reset before the early return, so the counts are zero for a call that draws no lines.
   mPlaneLines[0] = mPlaneLines[1] = 0;
   if (!mRenderPlane && !mRenderPlaneHashes)
      return;
   glDisable(GL_CULL_FACE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glColor4ub(mGridColor.red, mGridColor.green, mGridColor.blue, mGridColor.alpha);
   const F32 d = mPlaneDim;
   // The centre is the middle of the square, so the corner lies half a side back on both axes.
   const F32 x0 = centre.x - d / 2.0f, y0 = centre.y - d / 2.0f;
   if (mRenderPlane)
   {
      glBegin(GL_QUADS);
      glVertex3f(x0, y0, centre.z);
      glVertex3f(x0, y0 + d, centre.z);
      glVertex3f(x0 + d, y0 + d, centre.z);
      glVertex3f(x0 + d, y0, centre.z);
      glEnd();
   }
   if (mRenderPlaneHashes)
   {
      // Raised slightly above the filled square; at the same height the two would compete in the
      // depth test and flicker.
      const F32 z = centre.z + 0.001f;
      glBegin(GL_LINES);
      for (S32 axis = 0; axis < 2; axis++)
      {
         const F32 size = axis == 0 ? mGridSize.x : mGridSize.y;
         const F32 low = axis == 0 ? x0 : y0;
         // Rules out a zero spacing before the division, and the negated form rejects NaN as well.
         // One bad axis does not stop the other.
         if (!(size > 0.0f) || !(d > 0.0f))
            continue;
         // A tiny spacing would draw without end: at most MaxPlaneLines.
         const F32 count = std::floor(d / size);
         // Compared as a float before the conversion, because a quotient too large for a U32 has
         // no defined result when converted.
         const U32 n = count > F32(MaxPlaneLines) ? U32(MaxPlaneLines) : U32(count);
         // Rounds up to a multiple of the spacing, so the lines stay on the world grid while the
         // selection moves. With low = -3.5, spacing 2 and side 9 there are 4 lines, at -2, 0, 2
         // and 4.
         const F32 start = std::ceil(low / size) * size;
         for (U32 i = 0; i < n; i++)
         {
            const F32 at = start + F32(i) * size;
            if (axis == 0)
            {
               glVertex3f(at, y0, z);
               glVertex3f(at, y0 + d, z);
            }
            else
            {
               glVertex3f(x0, at, z);
               glVertex3f(x0 + d, at, z);
            }
         }
         mPlaneLines[axis] = n;
      }
      glEnd();
   }
   glDisable(GL_BLEND);
}

void WorldEditor::renderPaths(SimObject *object)
{
   if (!object)
      return;
   std::vector<SimSet *> paths;
   // Accepts a path that is selected itself or has a selected member, so picking one marker shows
   // the whole curve. The search in the list keeps a path reached twice from being drawn twice.
   auto consider = [&](SimObject *candidate) {
      Path *path = dynamic_cast<Path *>(candidate);
      if (!path || std::find(paths.begin(), paths.end(), path) != paths.end())
         return;
      bool selected = path->isSelected();
      for (SimGroupIterator it(path); !selected && it.current(); it.advance())
         selected = it.current()->isSelected();
      if (selected)
         paths.push_back(path);
   };
   // The object passed in may itself be a path, so it is considered before the contents of the
   // set.
   consider(object);
   if (SimSet *set = dynamic_cast<SimSet *>(object))
      for (SimSetIterator it(set); it.current(); it.advance())
         consider(it.current());
   for (SimSet *path : paths)
      renderPath(path);
}

// Builds a temporary spline from the path's markers and places small arrows along it at even
// steps, showing both course and orientation.
void WorldEditor::renderPath(SimSet *path)
{
   std::vector<Marker *> markers;
   for (SimSet::iterator it = path->begin(); it != path->end(); it++)
      if (Marker *marker = dynamic_cast<Marker *>(*it))
         markers.push_back(marker);
   // Markers follow their sequence number, not their place in the set. The stable sort keeps equal
   // numbers in set order, so the curve does not change shape between frames.
   std::stable_sort(markers.begin(), markers.end(),
                    [](const Marker *a, const Marker *b) { return a->mSeqNum < b->mSeqNum; });
   if (markers.size() < 2)
      return;

   CameraSpline spline;
   for (Marker *marker : markers)
   {
      QuaternionF rotation;
      rotation.setFromMatrix(marker->getTransform());
      // Values 1 and 2 pass through and anything else becomes 0, so an odd value set on a marker
      // never reaches the spline.
      const S32 type = marker->mKnotType == 1 || marker->mKnotType == 2 ? marker->mKnotType : 0;
      const S32 smoothing = marker->mSmoothingType != 0 ? CameraSpline::Knot::Spline : CameraSpline::Knot::Linear;
      spline.push_back(new CameraSpline::Knot(marker->getPosition(), rotation, 1.0f, type, smoothing));
   }
   F32 t = 0.0f;
   if (strToBool(path->getDataField(StringTable->insert("isLooping"), nullptr)))
   {
      // Both knots are copied before either insertion, since adding at the back changes what
      // getBack returns.
      const CameraSpline::Knot first = *spline.front(), last = *spline.getBack();
      spline.push_back(new CameraSpline::Knot(first.position, first.rotation, first.speed, first.type, first.path));
      spline.push_front(new CameraSpline::Knot(last.position, last.rotation, last.speed, last.type, last.path));
      // Knots A, B, C have become C, A, B, C, A. Starting at 1 begins at the real A, and the end
      // at 4 is the added A, which closes the loop; the extra C in front gives the curve a
      // neighbour before A.
      t = 1.0f;
   }
   const F32 end = F32(spline.size()) - 1.0f;
   // A flat triangle half a unit long with its tip along +y, so each arrow points along the knot's
   // own y axis.
   const Point3F arrow[3] = {Point3F(-0.15f, -0.25f, 0), Point3F(0, 0.25f, 0), Point3F(0.15f, -0.25f, 0)};
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // A path whose knots all stand in one place does not advance: the walk
   // ends when a step gains nothing.
   while (t < end)
   {
      CameraSpline::Knot knot;
      spline.value(t, &knot);
      MatrixF rotation;
      knot.rotation.toMatrix(rotation);
      Point3F corners[3];
      for (S32 k = 0; k < 3; k++)
      {
         rotation.transformVectorTo(arrow[k], corners[k]);
         corners[k].addInPlace(knot.position);
      }
      // The outline comes first and the translucent fill second. The order matters: the second
      // pass leaves the polygon mode at fill, which later drawing relies on.
      for (S32 pass = 0; pass < 2; pass++)
      {
         if (pass == 0)
         {
            glColor4f(0, 1, 0, 1);
            glLineWidth(1.0f);
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
         }
         else
         {
            glColor4f(0, 2, 0, 0.2f);
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
         }
         glBegin(GL_TRIANGLES);
         for (const Point3F &corner : corners)
            glVertex3f(corner.x, corner.y, corner.z);
         glEnd();
      }
      const F32 next = spline.advanceDist(t, 2.0f);
      // Also ends the loop when next is NaN, for which a plain less-or-equal test would be false.
      if (!(next > t))
         break;
      t = next;
   }
   glDisable(GL_BLEND);
}

//------------------------------------------------------------------------------
// 2D: handles, labels, popup

struct WorldEditor::HandleBatch
{
   /// Top-left corners of the default, select and locked handles.
   std::vector<Point2I> corners[3];
   // The object pointer is not guarded; the batch lives within one call of renderEditorScene and
   // must not be kept longer.
   struct Label
   {
      SceneObject *object;
      Point2I at;
      bool centred;   ///< under a handle: centred on at
   };
   std::vector<Label> labels;
};

// Queues an object's handle and label without drawing them. Handles can then be drawn grouped by
// texture, and all labels come after all handles and so lie on top of them.
void WorldEditor::renderObjectHandle(SceneObject *object, const Point2I &point, HandleBatch &batch)
{
   if (object == getControlObject() || object->isHidden())
      return;
   const S32 x = point.x, y = point.y;
   bool handle = false;
   if (mRenderObjHandle)
   {
      // Locked takes precedence over selected. The number indexes batch.corners and must match the
      // order of the texture array in drawHandleBatch.
      const S32 kind = object->isLocked() ? 2 : (object->isSelected() ? 1 : 0);
      const TextureRef &texture = kind == 2 ? mLockedHandleTexture : (kind == 1 ? mSelectHandleTexture : mDefaultHandleTexture);
      if (texture)
      {
         // Moves from the projected point to the top-left corner: a texture 16 wide at x = 100
         // starts at 92.
         batch.corners[kind].push_back(Point2I(x - S32(texture.getWidth()) / 2, y - S32(texture.getHeight()) / 2));
         handle = true;
      }
   }
   if (mRenderObjText && mProfile && mProfile->mFont)
   {
      // A handle that is turned off or has no texture leaves the label at the point itself;
      // otherwise it starts 3 pixels lower.
      batch.labels.push_back(HandleBatch::Label{object, Point2I(x, handle ? y + 3 : y), handle});
   }
}

void WorldEditor::drawHandleBatch(HandleBatch &batch)
{
   const TextureRef *textures[3] = {&mDefaultHandleTexture, &mSelectHandleTexture, &mLockedHandleTexture};
   for (S32 kind = 0; kind < 3; kind++)
   {
      const TextureRef &texture = *textures[kind];
      // The texture sizes are divisors below, so a zero one skips the group.
      if (batch.corners[kind].empty() || !texture || !texture.getTextureWidth() || !texture.getTextureHeight())
         continue;
      const F32 w = F32(texture.getWidth()), h = F32(texture.getHeight());
      // The image may fill just part of its texture, so the coordinates stop at its edge: 48
      // pixels in a texture 64 wide give u = 0.75.
      const F32 u = w / F32(texture.getTextureWidth()), v = h / F32(texture.getTextureHeight());
      glDisable(GL_LIGHTING);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture.getGLTexture());
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Modulating with opaque white leaves the texture's colours as they are; a colour left from
      // earlier drawing would tint the handles.
      glColor4ub(255, 255, 255, 255);
      glBegin(GL_QUADS);
      for (const Point2I &corner : batch.corners[kind])
      {
         const F32 x = F32(corner.x), y = F32(corner.y);
         glTexCoord2f(0, 0);
         glVertex2f(x, y);
         glTexCoord2f(u, 0);
         glVertex2f(x + w, y);
         glTexCoord2f(u, v);
         glVertex2f(x + w, y + h);
         glTexCoord2f(0, v);
         glVertex2f(x, y + h);
      }
      glEnd();
      glDisable(GL_BLEND);
      glDisable(GL_TEXTURE_2D);
   }
   // renderObjectHandle queues a label only when the profile has a font, and the dereference below
   // depends on that.
   if (batch.labels.empty())
      return;
   // A label under a handle is centred below the point; one without starts
   // at the point.
   GFont *font = &*mProfile->mFont;
   dgl::SetBitmapTint(mObjectTextColor.toColorF());
   for (const HandleBatch::Label &label : batch.labels)
   {
      const std::string text = expandObjText(label.object, mObjTextFormat);
      Point2I at = label.at;
      if (label.centred)
         at.x -= font->measure(text.c_str()) / 2;
      dgl::DrawString(font, at, text.c_str());
   }
}

// Describes what the current mode changes, and returns an empty string when there is nothing to
// show, which renderMousePopupInfo takes as a reason to draw nothing.
std::string WorldEditor::mousePopupText()
{
   char text[160];
   text[0] = 0;
   SceneObject *hit = mHitObject.get();
   switch (mMode)
   {
   case MoveMode:
   {
      // A position is shown once a drag has begun, not on the press alone. The rotate and scale
      // texts appear from the press on, but need one selected object and a hit.
      if (!mDragged || mSelection->empty())
         return "";
      const Point3F c = selectionCenter();
      strFormat(text, sizeof(text), "x: %0.3f, y: %0.3f, z: %0.3f", c.x, c.y, c.z);
      break;
   }
   case RotateMode:
   {
      if (!hit || mSelection->size() != 1)
         return "";
      // The rotation is shown as one axis and one angle, with the angle converted to degrees.
      AngAxisF turn;
      turn.setFromMatrix(hit->getTransform());
      strFormat(text, sizeof(text), "x: %0.3f, y: %0.3f, z: %0.3f, a: %0.3f", turn.axis.x, turn.axis.y, turn.axis.z,
                turn.angle * 180.0f / Pi);
      break;
   }
   case ScaleMode:
   {
      if (!hit || mSelection->size() != 1)
         return "";
      const Box3F &box = hit->getObjBox();
      const Point3F &s = hit->getScale();
      // Sizes after scaling, along the object's own axes: a box 2 wide at scale 1.5 reads w:
      // 3.000.
      strFormat(text, sizeof(text), "w: %0.3f, h: %0.3f, d: %0.3f", (box.max.x - box.min.x) * s.x,
                (box.max.y - box.min.y) * s.y, (box.max.z - box.min.z) * s.z);
      break;
   }
   default:
      return "";
   }
   return text;
}

void WorldEditor::renderMousePopupInfo()
{
   if (!mProfile || !mProfile->mFont)
      return;
   const std::string text = mousePopupText();
   if (text.empty())
      return;
   GFont *font = &*mProfile->mFont;
   const S32 x = mLastHandled.mousePoint.x;
   S32 y = mLastHandled.mousePoint.y;
   // Puts the text below the cursor's image. With the mouse at y = 200, a cursor 32 high and its
   // hot spot at 4, the text starts at 228. Without a cursor it starts at the mouse.
   if (GuiCursor *cursor = mCurrentCursor.get())
      y += cursor->getExtent().y - cursor->getHotSpot().y;
   // Half the text width centres both text and background on the mouse; the background reaches 2
   // pixels further at the sides and 1 above and below.
   const S32 half = font->measure(text.c_str()) / 2;
   if (mRenderPopupBackground)
      dgl::FillRectCorners(Point2I(x - half - 2, y - 1), Point2I(x + half + 2, y + S32(font->getHeight()) + 1),
                           mPopupBackgroundColor);
   dgl::SetBitmapTint(mPopupTextColor.toColorF());
   dgl::DrawString(font, Point2I(x - half, y), text.c_str());
}

//------------------------------------------------------------------------------
// The frame

void WorldEditor::renderEditorScene(const RectI &updateRect)
{
   // Scene geometry is drawn first with depth testing on, and the screen-space items follow with
   // it off. Drawing them earlier would let the boxes and the plane cover them.
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);
   LightManager::renderRelightFilter(this);
   renderPaths(Sim::findObject("MissionGroup"));

   // The object under the mouse is left out of the loop and drawn after the others in its own
   // colour, which also says whether it is selected.
   SceneObject *hit = mHitObject.get();
   for (SceneObject *member : mSelection->members())
      if (member != hit)
         renderObjectBox(member, mObjSelectColor);
   // These are the objects the rubber band caught in the previous frame; the list is rebuilt
   // further down.
   for (SceneObject *member : mDragSelection->members())
      renderObjectBox(member, mObjSelectColor);
   if (hit)
   {
      renderObjectBox(hit, mSelection->objInSet(hit) ? mObjMouseOverSelectColor : mObjMouseOverColor);
      // The face is shown just when a drag would move it: one member, scale mode, and no gizmo arm
      // under the mouse.
      if (mMode == ScaleMode && !mGizmoHit && mSelection->size() == 1)
         renderBoxFace(hit, mHoverNormal, mFaceSelectColor);
   }
   // Set again because the box drawing above resets GL state.
   glEnable(GL_DEPTH_TEST);
   glDepthFunc(GL_LEQUAL);

   if (!mSelection->empty())
   {
      if (mAxisGizmoActive)
         renderAxisGizmo();
      renderSelectionBox();
      renderPlane(selectionCenter());
   }

   dgl::SetClipRect(updateRect);
   glDisable(GL_DEPTH_TEST);
   if (!mSelection->empty() && mAxisGizmoActive)
      renderAxisGizmoText();
   // Emptied and refilled each frame, so an object that falls outside a shrinking rectangle drops
   // out. on3DMouseUp selects what the last frame gathered here.
   if (mDragSelect)
      mDragSelection->clear();

   std::vector<SceneObject *> objects;
   // The walk just fills a list, so all drawing and selecting happens after it has ended.
   gServerContainer.forEachObject(collectEditable, &objects);
   HandleBatch batch;
   for (SceneObject *object : objects)
   {
      if (objClassIgnored(object))
         continue;
      // The same point places the handle and decides the rubber band, so an object is caught by
      // its handle's position, not by its outline.
      const Point3F p = mObjectsUseBoxCenter ? Selection::boxCentre(object) : object->getPosition();
      Point3F screen;
      if (!project(p, screen))
         continue;
      const Point2I point(S32(screen.x), S32(screen.y));
      // The left and top edges count as inside, the right and bottom do not: a corner at 20 with
      // extent 30 takes 20 to 49. With no extent nothing is caught. Objects already selected are
      // passed over.
      if (mDragSelect && !mSelection->objInSet(object) && point.x >= mDragRect.point.x &&
          point.x < mDragRect.point.x + mDragRect.extent.x && point.y >= mDragRect.point.y &&
          point.y < mDragRect.point.y + mDragRect.extent.y)
         mDragSelection->addObject(object);
      renderObjectHandle(object, point, batch);
   }
   // Drawn after the loop has queued everything, and before the popup and the rubber band, which
   // therefore lie on top.
   drawHandleBatch(batch);

   if (mShowMousePopupInfo && mMouseDown)
      renderMousePopupInfo();
   if (mDragSelect)
      dgl::DrawRect(mDragRect, mDragRectColor);
   // Text drawing leaves its tint set, so it is cleared before other controls draw.
   dgl::ClearBitmapTint();
}
