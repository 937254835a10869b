// The inspector's groups: a collapsible box with a caption header and a
// stack of rows, one per field of the inspected object that belongs to the
// group. GuiInspectorGroup shows a class field group ("General" holds the
// fields outside every group); GuiInspectorDynamicGroup shows the dynamic
// fields, with an "Add Field" strip down its left column.
//
// Invariants a caller must know:
// - A group slides open or shut on the 32 ms ticks: half the distance a
//   tick, then the last step, then one more tick ends the slide; clicks on
//   the header are ignored while it slides.
// - fillGroup refreshes rows that exist (by label) and adds missing ones;
//   the dynamic group rebuilds all its rows.
// - The target and the inspector are tracked references: a group whose
//   target went fills nothing.
#pragma once
#include "console/consoleObject.h"
#include "core/tVector.h"
#include "gui/utility/guiTickCtrl.h"

class GuiInspector;
class GuiInspectorField;
class GuiInspectorDynamicField;
class GuiStackControl;
class SimDynamicFieldTable;

class GuiInspectorGroup : public GuiTickCtrl
{
   DeclareConsoleClass(GuiInspectorGroup, GuiTickCtrl);

public:
   GuiInspectorGroup();
   GuiInspectorGroup(SimObject *target, const char *caption, GuiInspector *inspector);
   static void declareFields();

   bool onAdd() override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void processTick() override;
   void onDeleteNotify(SimObject *object) override;

   // The operations a group adds.
   virtual S32 openHeight();
   /// A new row for a console type that has an editor of its own, or null.
   virtual GuiInspectorField *editorForType(S32 type);
   virtual GuiInspectorField *fieldByName(const char *label);
   virtual bool fillGroup();

   void slideToHeight(S32 height);

   InternedString getCaption() const { return mCaption; }
   bool isExpanded() const { return mExpanded; }
   bool isAnimating() const { return mAnimating; }
   GuiStackControl *getStack() const { return mStack; }
   const Vector<GuiInspectorField *> &getFields() const { return mFields; }
   GuiInspector *getInspector() const { return mParentInspector; }
   SimObject *getTarget() const { return mTarget; }
   S32 getHeaderHeight() const { return mHeaderHeight; }
   S32 getIndent() const { return mIndent; }

protected:
   /// Registers the row, appends it and adds it to the stack; false (the
   /// row deleted) when it refuses to register.
   bool addRow(GuiInspectorField *row);
   /// The height the group takes after a fill.
   void fitHeight();

   InternedString mCaption;
   S32 mIndent;
   S32 mHeaderHeight;
   bool mExpanded;
   bool mAnimating;
   bool mCollapsing;
   S32 mAnimateDestHeight;
   S32 mAnimateStep;
   SimObjectRef<SimObject> mTarget;
   SimObjectRef<GuiInspector> mParentInspector;
   Vector<GuiInspectorField *> mFields;
   SimObjectRef<GuiStackControl> mStack;   // the only child
};

class GuiInspectorDynamicGroup : public GuiInspectorGroup
{
   DeclareConsoleClass(GuiInspectorDynamicGroup, GuiInspectorGroup);

public:
   GuiInspectorDynamicGroup() {}
   GuiInspectorDynamicGroup(SimObject *target, const char *caption, GuiInspector *inspector)
      : GuiInspectorGroup(target, caption, inspector)
   {
   }
   static void declareFields() { Parent::declareFields(); }

   void render(Point2I offset, const RectI &updateRect) override;
   void onMouseDown(const GuiEventInfo &event) override;
   S32 openHeight() override;
   bool fillGroup() override;

   /// The name of the target's dynamic field of that name (any case), or
   /// null when it has none.
   InternedString dynamicEntry(const char *name);
   GuiInspectorDynamicField *dynamicEditor(const char *name);
   void addDynamicField();
};
