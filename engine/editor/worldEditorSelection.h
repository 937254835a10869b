// WorldEditor::Selection: an ordered set of scene objects that the world
// editor edits together, with their centroids and the group edits.
//
// Invariants a caller must know:
// - The selection registers itself when made (it watches its members'
//   deletion, which takes them out).
// - With auto-select on, members carry the Selected flag, and so do their
//   client copies.
// - Centroids are recomputed on the first read after any change; a change
//   of the members' transforms made elsewhere needs invalidateCentroid.
#pragma once
#include "editor/worldEditor.h"

class WorldEditor::Selection : public SimObject
{
public:
   explicit Selection(bool autoSelect);
   ~Selection() override;

   void onDeleteNotify(SimObject *object) override;

   U32 size() const { return U32(mMembers.size()); }
   bool empty() const { return mMembers.empty(); }
   SceneObject *operator[](U32 i) const { return mMembers[i]; }
   const std::vector<SceneObject *> &members() const { return mMembers; }

   bool objInSet(SceneObject *object) const;
   bool addObject(SceneObject *object);
   bool removeObject(SceneObject *object);
   void clear();

   /// Mean of the members' positions (zero when empty).
   const Point3F &getCentroid();
   /// Mean of the members' box centres (zero when empty).
   const Point3F &getBoxCentroid();
   void invalidateCentroid() { mCentroidValid = false; }

   void offset(const Point3F &delta);
   void orient(const MatrixF &rotation);
   void rotate(const Point3F &euler, const Point3F &centre);
   void scale(const Point3F &factors);
   void disableCollision();
   void enableCollision();

   /// The centre of the object's box, scaled and in world space.
   static Point3F boxCentre(SceneObject *object);

private:
   void setSelectedFlag(SceneObject *object, bool selected);
   void updateCentroids();

   std::vector<SceneObject *> mMembers;
   Point3F mCentroid;
   Point3F mBoxCentroid;
   bool mCentroidValid;
   bool mAutoSelect;
};
