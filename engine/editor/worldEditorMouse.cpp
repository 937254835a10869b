// The world editor's mouse: the mode from the modifier keys, picking, the
// axis gizmo's hit test, click and rubber-band selection, and the move,
// rotate and scale drags.
#include "editor/worldEditor.h"

#include "console/console.h"
#include "console/simManager.h"
#include "editor/worldEditorSelection.h"
#include "game/gameConnection.h"
#include "gui/core/guiCanvas.h"
#include "math/mathRoutineTable.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <cmath>

namespace
{
// Each mask covers two bits and none overlap, so testing one with & succeeds when either of its
// bits is set.
const U32 ShiftKeys = 0x03;
const U32 CtrlKeys = 0x0C;
const U32 AltKeys = 0x30;
const F32 Pi = 3.1415927f;

// Returns a reference, so callers can assign through it, as the drags do to change one axis. An
// index other than 0 or 1 gives z.
F32 &component(Point3F &p, S32 i)
{
   return i == 0 ? p.x : (i == 1 ? p.y : p.z);
}

F32 component(const Point3F &p, S32 i)
{
   return i == 0 ? p.x : (i == 1 ? p.y : p.z);
}

/// Where the segment start..end meets the plane through point with the
/// normal; false when it runs parallel or meets it outside the segment.
bool segmentPlane(const Point3F &start, const Point3F &end, const Point3F &point, const Point3F &normal,
                  Point3F &hit)
{
   const Point3F direction = end.minus(start);
   const F32 denominator = mathDot(direction, normal);
   if (denominator == 0.0f)
      return false;
   // The fraction of the way from start to end. From z = 10 to z = -10 against the plane z = 0
   // with normal +z, this is (-10) / (-20) = 0.5. The normal's length cancels out, so it need not
   // be a unit vector.
   const F32 t = mathDot(point.minus(start), normal) / denominator;
   // Written as a negated range so that a NaN also fails. On every false return hit keeps its old
   // value.
   if (!(t >= 0.0f && t <= 1.0f))
      return false;
   hit = start.plus(direction.times(t));
   return true;
}

/// The face of a vector's largest component: 0/1 for -x/+x, 2/3 for -y/+y,
/// 4/5 for -z/+z; y wins ties over x and z over y.
S32 dominantFace(const Point3F &v)
{
   // The vector need not be normalised. (0.2, -0.9, 0.3) picks axis 1 with a negative sign and
   // gives 2; a zero vector falls through the ties to z and gives 4.
   S32 axis = 0;
   F32 largest = std::fabs(v.x);
   if (std::fabs(v.y) >= largest)
   {
      axis = 1;
      largest = std::fabs(v.y);
   }
   if (std::fabs(v.z) >= largest)
      axis = 2;
   return axis * 2 + (component(v, axis) > 0.0f ? 1 : 0);
}

/// The rotation part of a transform (no translation).
MatrixF rotationOf(const MatrixF &transform)
{
   // Works on a copy. With the translation gone, dragScaleFace can transpose the result to invert
   // the rotation.
   MatrixF rotation = transform;
   rotation.setPosition(Point3F(0, 0, 0));
   return rotation;
}
} // namespace

//------------------------------------------------------------------------------
// Picking and the gizmo

bool WorldEditor::collide(const Gui3DEventInfo &event, RayHit &hit)
{
   // The control object is taken out of collision for the cast, so the ray cannot stop on it.
   // Suspend and resume must stay paired around the cast, with no return between them.
   SceneObject *control = getControlObject();
   if (control)
      control->suspendCollision();
   const Point3F end = event.pos.plus(event.vec.times(mProjectDistance));
   const bool found = mBoundingBoxCollision ? gServerContainer.castRayVisual(event.pos, end, 0xFFFFFFFF, &hit)
                                            : gServerContainer.castRay(event.pos, end, 0xFFFFFFFF, &hit);
   if (control)
      control->resumeCollision();
   // A hit on something that is not a SceneObject counts as a miss, which is why callers may
   // static_cast hit.object after a true result. On false, hit may still have been written to and
   // must not be used.
   return found && dynamic_cast<SceneObject *>(hit.object);
}

// Recomputes the gizmo's centre, axes and length from the current selection. Both the hit test and
// renderAxisGizmo call it, so what is picked and what is drawn come from the same state. An empty
// selection leaves the old values.
void WorldEditor::updateAxisGizmo()
{
   if (mSelection->empty())
      return;
   // The members may have moved since the centroid was last worked out, so it is dropped before
   // the centre is read.
   mSelection->invalidateCentroid();
   mAxisGizmoCenter = selectionCenter();
   // A single member lends its own axes. Several members have no common frame, so they use the
   // world's; holding Shift in move mode asks for the world's axes too. renderAxisGizmo repeats
   // this condition in reverse for its cones and must agree with it.
   const bool worldAxes = mSelection->size() > 1 || ((mLastHandled.modifier & ShiftKeys) && mMode == MoveMode);
   for (S32 i = 0; i < 3; i++)
   {
      if (worldAxes)
      {
         mAxisGizmoAxes[i].set(i == 0, i == 1, i == 2);
         continue;
      }
      mAxisGizmoAxes[i] = (*mSelection)[0]->getTransform().getColumn(i);
      // A column with almost no length has no direction to normalise and is left as it is.
      if (mAxisGizmoAxes[i].length() > 0.0001f)
         mathNormalize3F(mAxisGizmoAxes[i]);
   }
   // Length grows with distance so the gizmo keeps about the same size on screen. At distance 20,
   // with 100 pixels allowed in a view 800 wide, an arm is 20 * 100 / 800 = 2.5 units long; the
   // tangent of 45 degrees is a factor of 1.
   if (SceneObject *control = getControlObject())
      mAxisGizmoLength = mAxisGizmoCenter.minus(control->getPosition()).length() *
                         (F32(mAxisGizmoMaxScreenLen) / F32(getExtent().x)) * std::tan(Pi / 4.0f);
}

// Tests the view ray against a thin rectangle around each arm and leaves the arm's index in
// mSelectedAxis, which the drags and the drawing read. It also refreshes the gizmo's geometry, so
// even a miss changes state.
bool WorldEditor::collideAxisGizmo(const Gui3DEventInfo &event)
{
   if (!mAxisGizmoActive || mSelection->empty())
      return false;
   GameConnection *connection = GameConnection::getServerConnection();
   MatrixF camera;
   if (!connection || !connection->getControlCameraTransform(0.0f, &camera))
      return false;
   // The gizmo as the next frame draws it.
   updateAxisGizmo();
   const Point3F eye = camera.getPosition();
   Point3F towards = mAxisGizmoCenter.minus(eye);
   const F32 distance = towards.length();
   mathNormalize3F(towards);
   const F32 length = distance * F32(mAxisGizmoMaxScreenLen) / F32(getExtent().x) * std::tan(Pi / 4.0f);
   mAxisGizmoLength = length;
   // Cleared before the arms are tried, so a miss also removes the highlight from the arm picked
   // before.
   mSelectedAxis = -1;
   const Point3F end = eye.plus(event.vec.times(mProjectDistance));
   for (S32 i = 0; i < 3; i++)
   {
      // The rectangle holds the arm and the direction across it as seen from the eye, so it is
      // turned towards the camera as far as the arm allows. The vector across is not normalised:
      // its length is the sine of the angle between sight line and arm, which narrows the
      // rectangle as the arm turns towards the viewer.
      const Point3F &axis = mAxisGizmoAxes[i];
      const Point3F across = mathCross(towards, axis);
      const Point3F normal = mathCross(across, axis);
      // An arm pointing at the camera has no face to hit.
      if (normal.isNearlyZero())
         return false;
      // Corners run round the rectangle: base, tip, tip, base. The order matters because the
      // inside test walks the edges from each corner to the next.
      Point3F quad[4];
      quad[0] = mAxisGizmoCenter.plus(across.times(0.1f * length));
      quad[1] = quad[0].plus(axis.times(length));
      quad[3] = mAxisGizmoCenter.minus(across.times(0.1f * length));
      quad[2] = quad[3].plus(axis.times(length));
      Point3F hit;
      if (!segmentPlane(eye, end, mAxisGizmoCenter, normal, hit))
         continue;
      bool inside = true;
      for (S32 k = 0; k < 4 && inside; k++)
      {
         const Point3F &from = quad[k], &to = quad[(k + 1) % 4];
         // Positive means the hit lies beyond the end of this edge. Opposite edges run in opposite
         // directions, so the four tests bound both length and width. On an arm from 0 to 10, a
         // hit at 12 gives (12 - 10) * 10 = 20 and is outside.
         inside = mathDot(hit.minus(to), to.minus(from)) <= 0.0f;
      }
      if (inside)
      {
         // The first arm hit wins, so where arms overlap on screen x goes before y and y before z.
         mSelectedAxis = i;
         return true;
      }
   }
   return false;
}

// Alt with Ctrl scales, Alt alone rotates, anything else moves. Ctrl without Alt stays in move
// mode, where the press records it for vertical movement. The move and press handlers call this
// but the drag handler does not, so letting go of Alt in mid-drag keeps the mode.
void WorldEditor::setModeFromModifiers(U32 modifiers)
{
   if (!(modifiers & AltKeys))
      mMode = MoveMode;
   else
      mMode = (modifiers & CtrlKeys) ? ScaleMode : RotateMode;
}

// Picks again from nothing at each call. The gizmo is tried before the scene, so an arm takes the
// mouse even when an object lies under it.
void WorldEditor::chooseHoverCursor(const Gui3DEventInfo &event)
{
   setCursor(ArrowCursor);
   mHoverObject = nullptr;
   mGizmoHit = false;
   if (collideAxisGizmo(event))
   {
      setCursor(HandCursor);
      mGizmoHit = true;
      // The same starting values that a press on the gizmo stores.
      mMouseDownPoint = event.mousePoint;
      mSavedCentroid = mSelection->getCentroid();
      mSavedRotation = (*mSelection)[0]->getTransform().toEulerAngles();
   }
   else
   {
      RayHit hit;
      SceneObject *object = collide(event, hit) ? static_cast<SceneObject *>(hit.object) : nullptr;
      if (object && !objClassIgnored(object))
      {
         setCursor(HandCursor);
         mHoverObject = object;
         mHoverPoint = hit.point;
         mHoverNormal = hit.normal;
      }
   }
   // Null after a gizmo hit or a miss, since the hover object was cleared at the start.
   mHitObject = mHoverObject.get();
}

//------------------------------------------------------------------------------
// The four mouse events

void WorldEditor::on3DMouseMove(const Gui3DEventInfo &event)
{
   // The mode has to be set first: the gizmo test below chooses its axes by it.
   setModeFromModifiers(event.modifier);
   chooseHoverCursor(event);
   mLastHandled = event;
}

// Decides what the coming drag will do: an arm of the gizmo, a picked object, or a rubber band
// from empty space. The flags and start values stored here are what on3DMouseDragged and the drag
// methods work from.
void WorldEditor::on3DMouseDown(const Gui3DEventInfo &event)
{
   // dragRotate turns by the difference from this angle, so each drag has to start at zero.
   mRotationApplied = 0.0f;
   mMouseDown = true;
   mDragged = false;
   // Locked until on3DMouseUp unlocks it, so the drag goes on when the mouse leaves the control.
   if (GuiCanvas *canvas = getRootCanvas())
      canvas->mouseLock(this);
   mMouseDownCtrl = (event.modifier & CtrlKeys) != 0;
   setModeFromModifiers(event.modifier);
   mGizmoHit = false;
   mSelectionChangedByClick = false;
   // Stored before the gizmo test, because updateAxisGizmo reads the Shift state from it.
   mLastHandled = event;

   if (collideAxisGizmo(event))
   {
      mGizmoHit = true;
      mMouseDownPoint = event.mousePoint;
      mSavedCentroid = mSelection->getCentroid();
      mSavedRotation = (*mSelection)[0]->getTransform().toEulerAngles();
      // A gizmo drag acts on the selection, but the popup text and the highlight need one object
      // to describe, so the first member stands in.
      mHitObject = (*mSelection)[0];
      return;
   }

   RayHit hit;
   SceneObject *object = collide(event, hit) ? static_cast<SceneObject *>(hit.object) : nullptr;
   if (object && !objClassIgnored(object))
   {
      // Kept because the script callbacks below can delete the object; afterwards the id can be
      // looked up, while the pointer alone tells nothing.
      const SimObjectId id = object->getId();
      if (!mSelectionLocked)
      {
         if (event.modifier & ShiftKeys)
         {
            // Makes on3DMouseDragged ignore the rest of this press, so a click that changes the
            // selection cannot also move it. A second press on the selected object can drag.
            mSelectionChangedByClick = true;
            if (mSelection->objInSet(object))
            {
               mSelection->removeObject(object);
               callbackWithId(this, "onUnSelect", id);
            }
            else
            {
               callbackWithId(this, "onSelect", id);
               mSelection->addObject(object);
            }
         }
         else if (!mSelection->objInSet(object))
         {
            mSelectionChangedByClick = true;
            // Ids are collected before the first callback, since a script may change the selection
            // or delete members while the loop runs.
            std::vector<SimObjectId> members;
            for (SceneObject *member : mSelection->members())
               members.push_back(member->getId());
            for (SimObjectId member : members)
               callbackWithId(this, "onUnSelect", member);
            mSelection->clear();
            mSelection->addObject(object);
            callbackWithId(this, "onSelect", id);
         }
      }
      callbackWithId(callbackTarget(), event.mouseClickCount > 1 ? "onDblClick" : "onClick", id);
      // The callbacks may have deleted it.
      if (Sim::findObject(id) != object)
         return;
      mHoverObject = object;
      mHoverPoint = hit.point;
      mHoverNormal = hit.normal;
      mHitObject = object;
      // Where the object was grabbed, relative to the centroid. The free moves subtract it so that
      // the grabbed point, not the centre, stays under the mouse.
      mHitOffset = hit.point.minus(mSelection->getCentroid());
      mSavedRotation = object->getTransform().toEulerAngles();
      mMouseDownPoint = event.mousePoint;
      mSavedCentroid = mSelection->getCentroid();
      return;
   }

   // From here on nothing usable was hit. A locked selection neither clears nor starts a rubber
   // band.
   if (mSelectionLocked)
      return;
   if (!(event.modifier & ShiftKeys))
      mSelection->clear();
   mDragSelect = true;
   mDragSelection->clear();
   // Starts with no extent, so it contains no point until the first drag event stretches it.
   mDragRect = RectI(event.mousePoint, Point2I(0, 0));
   mDragStart = event.mousePoint;
}

void WorldEditor::on3DMouseDragged(const Gui3DEventInfo &event)
{
   if (!mMouseDown || mSelectionChangedByClick)
      return;
   SceneObject *hitObject = mHitObject.get();
   // Setup for the first drag event of a press. It waits until here so that a plain click leaves
   // no undo entry.
   if (!mDragged)
   {
      if (!mGizmoHit && hitObject && !mSelection->objInSet(hitObject))
      {
         if (!mSelectionLocked)
            mSelection->addObject(hitObject);
         // Adding a member may have moved the centroid, so the grab offset is taken afresh.
         mHitOffset = mHoverPoint.minus(mSelection->getCentroid());
      }
      if (!mDragSelect)
      {
         // Recorded before the first change and once per drag, so one undo takes back the whole
         // gesture. A rubber band changes no object and records nothing.
         addUndo(mUndoList, createUndo(*mSelection));
         clearRedo();
      }
      mDragged = true;
   }

   if (mDragSelect)
   {
      const Point2I &a = mDragStart, &b = event.mousePoint;
      // The smaller coordinate becomes the corner, so dragging in any direction gives a
      // non-negative extent. From (50, 80) to (20, 100) the corner is (20, 80) and the extent (30,
      // 20).
      mDragRect.point.set(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
      mDragRect.extent.set(std::abs(a.x - b.x), std::abs(a.y - b.y));
      return;
   }

   // One locked member blocks the drag for the whole selection.
   if ((mGizmoHit || (hitObject && mSelection->objInSet(hitObject))) && !anyMemberLocked())
   {
      if (mMode == MoveMode)
      {
         setCursor(MoveCursor);
         dragMove(event);
         return;   // the move stores the event itself
      }
      if (mMode == RotateMode)
      {
         setCursor(RotateCursor);
         dragRotate(event);
      }
      else
      {
         setCursor(ScaleCursor);
         dragScale(event);
      }
   }
   // Has to come after the drag call: dragScale measures the mouse's travel from the event stored
   // before this one.
   mLastHandled = event;
}

// Ends the gesture. After a rubber band it turns the gathered objects into the selection;
// otherwise it reports the drag's end and picks again under the mouse.
void WorldEditor::on3DMouseUp(const Gui3DEventInfo &event)
{
   mMouseDown = false;
   mGizmoHit = false;
   if (mDragSelect)
   {
      mDragSelect = false;
      clearSelection();
      // The ids are copied and the drag selection emptied before any script runs. Each id is then
      // looked up again after its callback, so an object deleted by onSelect is not added.
      std::vector<SimObjectId> members;
      for (SceneObject *member : mDragSelection->members())
         members.push_back(member->getId());
      mDragSelection->clear();
      for (SimObjectId id : members)
      {
         callbackWithId(this, "onSelect", id);
         if (SceneObject *object = dynamic_cast<SceneObject *>(Sim::findObject(id)))
            mSelection->addObject(object);
      }
      if (!mSelection->empty())
         callbackWithId(callbackTarget(), "onClick", (*mSelection)[0]->getId());
   }
   else
   {
      if (mDragged && !mSelection->empty() && isMethod("onEndDrag"))
         callbackWithId(callbackTarget(), "onEndDrag", (*mSelection)[0]->getId());
      if (SceneObject *hover = mHoverObject.get())
      {
         // Runs once at the end of the press, whether or not the object was dragged.
         hover->applyEditedFields();
         mHoverObject = nullptr;
      }
      chooseHoverCursor(event);
   }
   mLastHandled = event;
   if (GuiCanvas *canvas = getRootCanvas())
      canvas->mouseUnlock(this);
}

void WorldEditor::on3DMouseLeave(const Gui3DEventInfo &)
{
   setCursor(DefaultCursor);
}

void WorldEditor::get3DCursor(GuiCursor *&cursor, bool &showCursor, const Gui3DEventInfo &)
{
   cursor = mCurrentCursor.get();
   showCursor = true;
}

//------------------------------------------------------------------------------
// Drags

void WorldEditor::dragMove(const Gui3DEventInfo &event)
{
   // Each branch works out where the selection should go and stores the difference from the
   // current centroid, so the one call to offset at the end serves them all.
   const Point3F centroid = mSelection->getCentroid();
   Point3F offset;
   if (mGizmoHit && mSelectedAxis >= 0)
   {
      const S32 i = mSelectedAxis;
      // Starts from the centroid at the press and adds the total mouse travel, so rounding does
      // not build up from event to event.
      Point3F t = mSavedCentroid;
      F32 amount;
      // Screen y grows downwards, hence the minus: from y = 300 to 280 at a scale of 0.05 the
      // selection rises by 1 unit.
      if (i == 2)
         amount = -F32(event.mousePoint.y - mMouseDownPoint.y) * mMouseMoveScale;
      else
      {
         amount = F32(event.mousePoint.x - mMouseDownPoint.x) * mMouseMoveScale;
         const Point3F local = (*mSelection)[0]->getTransform().getColumn(i);
         // Keeps the object following the mouse from either side. With the camera column along +y,
         // an arm along +x crosses to +z and keeps the sign, while one along -x is flipped.
         if (mathCross(local, sCameraMatrix.getColumn(1)).z < 0.0f)
            amount = -amount;
      }
      component(t, i) += amount;
      Point3F target;
      if (mSelection->size() == 1 && !(event.modifier & ShiftKeys))
      {
         // Along the member's own axis.
         Point3F along = t.minus(mSavedCentroid);
         (*mSelection)[0]->getTransform().transformVector(along);
         target = mSavedCentroid.plus(along);
      }
      else
      {
         // Snaps just the dragged axis; the other two keep the position they had at the press.
         component(t, i) = component(snapPoint(t), i);
         target = t;
      }
      offset = target.minus(centroid);
   }
   else if (mMouseDownCtrl && mPlanarMovement)
   {
      // Up and down through the picked point.
      Point3F facing = mHoverPoint.minus(event.pos);
      // Flattened to a horizontal unit direction, which makes the plane through the picked point
      // vertical.
      facing.z = 0.0f;
      mathNormalize3F(facing);
      const F32 g = mathDot(event.vec, facing);
      // A ray with no part along that direction never reaches the plane, so this event moves
      // nothing.
      if (g == 0.0f)
         return;
      const F32 dx = mHoverPoint.x - event.pos.x, dy = mHoverPoint.y - event.pos.y;
      const F32 reach = std::sqrt(dx * dx + dy * dy);
      // Follows the ray until it is as far away horizontally as the picked point. With reach 20
      // and a ray of 0.8 along and 0.6 down, it runs 25 units and drops 15. Only the height is
      // used.
      const Point3F p = event.pos.plus(event.vec.times(reach / g));
      const Point3F target(mHoverPoint.x, mHoverPoint.y, p.z);
      offset = target.minus(centroid).minus(mHitOffset);
   }
   else if (mMouseDownCtrl)
   {
      // Measured from the last stored event, not from the press, and mouse movement to the left
      // raises the selection.
      const F32 amount = F32(mLastHandled.mousePoint.x - event.mousePoint.x) * mMouseMoveScale;
      const Point3F q = centroid.plus(Point3F(0, 0, amount));
      offset.set(0, 0, snapPoint(q).z - centroid.z);
   }
   else if (mPlanarMovement)
   {
      // Across the horizontal plane at the picked height.
      const F32 g = mathDot(event.vec, Point3F(0, 0, -1));
      if (g != 0.0f)
      {
         // The height above the picked point divided by the ray's downward part gives the distance
         // along the ray: 10 units up with g = 0.5 is 20 times the vector. Snapping then applies
         // to x and y, while z stays as computed.
         const Point3F p = event.pos.plus(event.vec.times((event.pos.z - mHoverPoint.z) / g)).minus(mHitOffset);
         const Point3F s = snapPoint(p);
         offset = Point3F(s.x, s.y, p.z).minus(centroid);
      }
   }
   else
   {
      // Along the surfaces under the mouse.
      mSelection->disableCollision();
      RayHit hit;
      if (collide(event, hit))
         offset = hit.point.minus(centroid).minus(mHitOffset);
      mSelection->enableCollision();
   }
   mSelection->offset(offset);
   updateClientObjects(*mSelection);
   mLastHandled = event;
}

// Works with the total angle since the press and applies just the part not yet applied. Without a
// gizmo arm it turns about z.
void WorldEditor::dragRotate(const Gui3DEventInfo &event)
{
   const S32 i = mGizmoHit && mSelectedAxis >= 0 ? mSelectedAxis : 2;
   F32 a = F32(event.mousePoint.x - mMouseDownPoint.x) * mMouseRotateScale;
   if (mSnapRotations)
   {
      // Snapped in degrees, the unit of mRotationSnap, then turned back into radians.
      a = snapFloat(a * 180.0f / Pi, mRotationSnap) * Pi / 180.0f;
      // One member: the snapped angle replaces its own.
      if (mSelection->size() == 1)
         a -= component(mSavedRotation, i);
   }
   Point3F turn(0, 0, 0);
   // If 30 degrees are already applied and the total is now 35, this event turns by 5.
   component(turn, i) = a - mRotationApplied;
   mSelection->rotate(turn, selectionCenter());
   updateClientObjects(*mSelection);
   mRotationApplied = a;
}

// Acts on a single member. A gizmo arm scales along its axis; without one, the face under the
// mouse is dragged.
void WorldEditor::dragScale(const Gui3DEventInfo &event)
{
   if (mSelection->size() != 1)
      return;
   SceneObject *member = (*mSelection)[0];
   if (!mGizmoHit || mSelectedAxis < 0)
   {
      dragScaleFace(event, member);
      return;
   }
   const Point3F &scale = member->getScale();
   Point3F factors(1, 1, 1);
   // A factor for this event alone, so successive events multiply. No movement gives exactly 1,
   // and movement to the left enlarges.
   component(factors, mSelectedAxis) =
      F32(mLastHandled.mousePoint.x - event.mousePoint.x) * mMouseScaleScale + 1.0f;
   for (S32 k = 0; k < 3; k++)
   {
      F32 &f = component(factors, k);
      const F32 s = component(scale, k);
      if (s == 0.0f)
         continue;
      // f * s is the scale the member would end with, so the limit is divided by s to get the
      // factor that lands on it: a scale of 4 and a limit of 10 cut a factor of 3 down to 2.5. A
      // zero scale is passed over above because it would divide by zero.
      if (f * s < mMinScaleFactor)
         f = mMinScaleFactor / s;
      else if (f * s > mMaxScaleFactor)
         f = mMaxScaleFactor / s;
   }
   mSelection->scale(factors);
   updateClientObjects(*mSelection);
}

// Moves the face under the mouse along its normal while the opposite face stays put, which takes
// both a new scale and a shift of the selection.
void WorldEditor::dragScaleFace(const Gui3DEventInfo &event, SceneObject *member)
{
   if (!mBoundingBoxCollision)
   {
      // Borrows the other ray cast to find the face, then puts the flag back before any return.
      // The drag stops here if the ray no longer hits the object grabbed at the press.
      mBoundingBoxCollision = true;
      RayHit hit;
      const bool found = collide(event, hit);
      mBoundingBoxCollision = false;
      if (!found || hit.object != static_cast<CollisionObject *>(mHitObject.get()))
         return;
      mHoverObject = mHitObject.get();
      mHoverPoint = hit.point;
      mHoverNormal = hit.normal;
   }
   const Point3F &n = mHoverNormal;
   // The double cross product is perpendicular to n and lies in the plane of n and the view ray. A
   // plane with this normal contains the drag direction and meets the ray as squarely as possible.
   Point3F q = mathCross(n, mathCross(n, event.vec));
   mathNormalize3F(q);
   Point3F h;
   if (!segmentPlane(event.pos, event.pos.plus(event.vec.times(mProjectDistance)), mHoverPoint, q, h))
      return;

   const MatrixF &transform = member->getTransform();
   Point3F local = n;
   member->getWorldTransform().transformVector(local);
   const S32 face = dominantFace(local);
   // The face number holds two facts: halved it is the axis, and its low bit is the side. Face 3
   // is axis 1 on the positive side.
   const S32 k = face / 2;
   const bool positive = (face & 1) != 0;

   const Box3F &box = member->getObjBox();
   const Point3F scale = member->getScale();
   const Point3F extent = box.max.minus(box.min);
   // The box is in unscaled object space, so scale comes first and the transform after it.
   Point3F wmin(box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z);
   Point3F wmax(box.max.x * scale.x, box.max.y * scale.y, box.max.z * scale.z);
   transform.transformPoint(wmin);
   transform.transformPoint(wmax);
   const Point3F &moving = positive ? wmax : wmin;
   const Point3F &fixed = positive ? wmin : wmax;
   MatrixF inverse = rotationOf(transform);
   mathMatrixTranspose(inverse);
   // The centroid as seen from the fixed corner, turned into the object's own axes so that the
   // dragged axis is a single component.
   Point3F o = mSelection->getCentroid().minus(fixed);
   inverse.transformVector(o);

   const F32 distance = mathDot(h.minus(moving), n);
   Point3F newScale = scale;
   Point3F shift(0, 0, 0);
   // An axis without extent cannot be scaled by dragging its face.
   if (component(extent, k) != 0.0f && component(scale, k) != 0.0f)
   {
      // Current size plus the mouse's distance from the face, divided by the unscaled extent.
      // Extent 2 at scale 1.5 is 3 units; pulled out by 1 it becomes 4, so s = 2.
      F32 s = (distance + component(scale, k) * component(extent, k)) / component(extent, k);
      s = mathClampF(s, mMinScaleFactor, mMaxScaleFactor);
      // The centroid's distance from the fixed corner grows in the same ratio. In that case 1.5
      // becomes 2, a shift of 0.5, half of the growth. It uses the clamped s, so a drag stopped by
      // the limit does not push the object along.
      component(shift, k) = (s / component(scale, k)) * component(o, k) - component(o, k);
      component(newScale, k) = s;
   }
   transform.transformVector(shift);
   mSelection->offset(shift);
   member->setScale(newScale);
   updateClientObjects(*mSelection);
}
