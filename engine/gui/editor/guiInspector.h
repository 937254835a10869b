// GuiInspector: every persistent and dynamic field of one object as rows of
// label and editor, in collapsible groups stacked top to bottom: "General"
// for the fields outside any field group (left out when there are none),
// one group per field group of the object's class, and "Dynamic Fields".
// Edits flow through script ("apply" on a row), so that edits and
// re-inspection stay scriptable.
//
// Invariants a caller must know:
// - Inspecting the object already shown refreshes the rows in place (they
//   keep their focus); another object replaces every group.
// - The target is a tracked reference: an inspected object that goes leaves
//   the groups inert until the next inspect.
// - Nothing happens without a root canvas.
#pragma once
#include "core/tVector.h"
#include "gui/containers/guiStackControl.h"

class GuiInspectorGroup;

class GuiInspector : public GuiStackControl
{
   DeclareConsoleClass(GuiInspector, GuiStackControl);

public:
   GuiInspector();
   static void declareFields() { Parent::declareFields(); }

   void onParentResized(const Point2I &oldParentExtent, const Point2I &newParentExtent) override;
   void onDeleteNotify(SimObject *object) override;

   void showObject(SimObject *object);
   void dropGroups();
   void clearTarget() { mTarget = nullptr; }
   void setTargetName(const char *name);

   SimObject *getTarget() const { return mTarget; }
   const Vector<GuiInspectorGroup *> &getGroups() const { return mGroups; }

private:
   /// Registers the group, appends it and adds it as a child.
   void addGroup(GuiInspectorGroup *group);

   Vector<GuiInspectorGroup *> mGroups;
   SimObjectRef<SimObject> mTarget;
};
