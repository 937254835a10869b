/*
 * Keeps a group of scene objects and edits them as one unit. addObject and removeObject keep three
 * things in step for a member: its place in the list, the delete notification and the selected
 * flag. The group edits write straight to the members and only mark the cached centroids stale, so
 * a run of edits costs one recomputation at the next read.
 */
#include "editor/worldEditorSelection.h"

#include "math/mathRoutineTable.h"
#include "sim/sceneObject.h"

#include <algorithm>

WorldEditor::Selection::Selection(bool autoSelect) : mCentroidValid(false), mAutoSelect(autoSelect)
{
   registerObject();
}

WorldEditor::Selection::~Selection()
{
   // The members' flags and notifications go with them.
   clear();
}

void WorldEditor::Selection::onDeleteNotify(SimObject *object)
{
   SceneObject *member = dynamic_cast<SceneObject *>(object);
   auto at = std::find(mMembers.begin(), mMembers.end(), member);
   if (at == mMembers.end())
      return;
   // The object is going away, so only the list entry is dropped; removeObject would also undo the
   // flag and the notification.
   mMembers.erase(at);
   mCentroidValid = false;
}

bool WorldEditor::Selection::objInSet(SceneObject *object) const
{
   return std::find(mMembers.begin(), mMembers.end(), object) != mMembers.end();
}

void WorldEditor::Selection::setSelectedFlag(SceneObject *object, bool selected)
{
   if (!mAutoSelect)
      return;
   object->setSelected(selected);
   if (SceneObject *copy = WorldEditor::getClientObject(object))
      copy->setSelected(selected);
}

bool WorldEditor::Selection::addObject(SceneObject *object)
{
   // Refusing duplicates lets one erase remove an object completely and gives it a single share in
   // the centroids.
   if (!object || objInSet(object))
      return false;
   mCentroidValid = false;
   mMembers.push_back(object);
   deleteNotify(object);
   setSelectedFlag(object, true);
   return true;
}

bool WorldEditor::Selection::removeObject(SceneObject *object)
{
   auto at = std::find(mMembers.begin(), mMembers.end(), object);
   if (at == mMembers.end())
      return false;
   mCentroidValid = false;
   mMembers.erase(at);
   clearNotify(object);
   setSelectedFlag(object, false);
   return true;
}

void WorldEditor::Selection::clear()
{
   // Goes through removeObject, since emptying the vector directly would leave flags and
   // notifications behind.
   while (!mMembers.empty())
      removeObject(mMembers.front());
}

Point3F WorldEditor::Selection::boxCentre(SceneObject *object)
{
   Point3F centre = object->getObjBox().getCenter();
   const Point3F &scale = object->getScale();
   // Scale is applied before the transform, in the object's own axes. Box centre (1,0,0) with
   // scale (2,1,1), unrotated at (10,0,0), gives (12,0,0).
   centre.set(centre.x * scale.x, centre.y * scale.y, centre.z * scale.z);
   object->getTransform().transformPoint(centre);
   return centre;
}

void WorldEditor::Selection::updateCentroids()
{
   if (mCentroidValid)
      return;
   mCentroid.set(0, 0, 0);
   mBoxCentroid.set(0, 0, 0);
   for (SceneObject *member : mMembers)
   {
      mCentroid.addInPlace(member->getPosition());
      mBoxCentroid.addInPlace(boxCentre(member));
   }
   if (!mMembers.empty())
   {
      mCentroid.divideInPlace(F32(mMembers.size()));
      mBoxCentroid.divideInPlace(F32(mMembers.size()));
   }
   mCentroidValid = true;
}

// The reference is to the cached field, so a centroid read after a later edit changes the value
// the caller holds.
const Point3F &WorldEditor::Selection::getCentroid()
{
   updateCentroids();
   return mCentroid;
}

const Point3F &WorldEditor::Selection::getBoxCentroid()
{
   updateCentroids();
   return mBoxCentroid;
}

void WorldEditor::Selection::offset(const Point3F &delta)
{
   for (SceneObject *member : mMembers)
   {
      MatrixF transform = member->getTransform();
      transform.setPosition(transform.getPosition().plus(delta));
      member->setTransform(transform);
   }
   mCentroidValid = false;
}

void WorldEditor::Selection::orient(const MatrixF &rotation)
{
   for (SceneObject *member : mMembers)
   {
      // Replaces each member's rotation outright and discards any translation in the argument, so
      // members turn in place.
      MatrixF transform = rotation;
      transform.setPosition(member->getPosition());
      member->setTransform(transform);
   }
   mCentroidValid = false;
}

void WorldEditor::Selection::rotate(const Point3F &euler, const Point3F &centre)
{
   MatrixF turn;
   mathEulerToMatrix(euler, turn);
   if (mMembers.size() == 1)
   {
      // In the member's own frame about the centre: M T(-o) R T(o).
      SceneObject *member = mMembers.front();
      const MatrixF &transform = member->getTransform();
      MatrixF inverse = transform;
      inverse.setPosition(Point3F(0, 0, 0));
      mathMatrixTranspose(inverse);
      // o is the offset from centre to member, taken into the member's frame. The centre sits at
      // -o there, which T(o) moves to the origin before the turn and T(-o) puts back, so it stays
      // fixed.
      Point3F o = member->getPosition().minus(centre);
      inverse.transformVector(o);
      MatrixF back, forth, step, result;
      back.setPosition(o.times(-1.0f));
      forth.setPosition(o);
      mathMatrixMultiply(transform, back, step);
      mathMatrixMultiply(step, turn, result);
      mathMatrixMultiply(result, forth, step);
      member->setTransform(step);
   }
   else
   {
      // A rigid turn of the group about the centre in world space.
      for (SceneObject *member : mMembers)
      {
         MatrixF rotation = member->getTransform();
         const Point3F position = rotation.getPosition();
         rotation.setPosition(Point3F(0, 0, 0));
         MatrixF turned;
         // With turn on the left the rotation is about world axes, unlike the single-member case.
         mathMatrixMultiply(turn, rotation, turned);
         // Keeps rounding errors from building up over repeated turns.
         mathMatrixNormalize(turned);
         Point3F arm = position.minus(centre);
         turn.transformVector(arm);
         // A half turn about z with centre (3,0,0) takes a member from (5,0,0) to (1,0,0).
         turned.setPosition(centre.plus(arm));
         member->setTransform(turned);
      }
   }
   mCentroidValid = false;
}

void WorldEditor::Selection::scale(const Point3F &factors)
{
   for (SceneObject *member : mMembers)
   {
      const Point3F &scale = member->getScale();
      member->setScale(Point3F(scale.x * factors.x, scale.y * factors.y, scale.z * factors.z));
   }
   // Positions do not move, but box centres shift with scale.
   mCentroidValid = false;
}

// enableCollision reaches only the members present when it is called, so the selection must not
// change between the two.
void WorldEditor::Selection::disableCollision()
{
   for (SceneObject *member : mMembers)
      member->suspendCollision();
}

void WorldEditor::Selection::enableCollision()
{
   for (SceneObject *member : mMembers)
      member->resumeCollision();
}
