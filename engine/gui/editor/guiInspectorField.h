// The inspector's rows: one field of the inspected object as a label column
// and an editor control.
//
// GuiInspectorField is a persistent field's row with a text edit; its
// editor's commands call "apply" on the row, so that edits stay scriptable.
// GuiInspectorDynamicField is a dynamic field's row, with a name edit that
// renames the field and a button that removes it. GuiInspectorDatablockField
// chooses a datablock of one class from a pop-up.
//
// Invariants a caller must know:
// - A row holds a tracked reference to its target: once the target goes the
//   row neither reads nor writes.
// - Layout of a row of width w and height h: the label column is
//   w * 35 / 100 pixels wide; the editor lies at x = label + 1, width
//   w - label - 5, the full height.
// - A dynamic row names its field by name, never by a table entry, so a row
//   stays sound while the target's fields change.
// - Editors are registered as "IE_<class>_<target id>_Field".
#pragma once
#include "console/consoleObject.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiControl.h"

class GuiInspectorGroup;

class GuiInspectorField : public GuiControl
{
   DeclareConsoleClass(GuiInspectorField, GuiControl);

public:
   typedef AbstractClassRep::FieldInfo Field;

   GuiInspectorField();
   GuiInspectorField(GuiInspectorGroup *group, SimObject *target, const Field *field);
   static void declareFields() { Parent::declareFields(); }

   bool onAdd() override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void render(Point2I offset, const RectI &updateRect) override;

   // The operations a row adds.
   virtual void bindObject(SimObject *target) { mTarget = target; }
   virtual void bindGroup(GuiInspectorGroup *group) { mGroup = group; }
   /// The field and, for an element of an array field, its index as text.
   virtual void bindField(const Field *field, const char *arrayIndex);
   /// The editor control, registered; null fails the row.
   virtual GuiControl *buildEditor();
   /// Puts the text into the editor (a text edit's text; others keep theirs).
   virtual void showValue(const char *text);
   virtual const char *fieldLabel();
   /// Writes the text to the target's field.
   virtual void applyValue(const char *text);
   /// The target's field as text ("" without field or target).
   virtual const char *readValue();
   /// Places the editor (and any buttons) by the row's layout.
   virtual void placeEditor();

   S32 labelWidth() const { return (getExtent().x * 35) / 100; }
   GuiControl *getEditor() const { return mEditor; }
   GuiInspectorGroup *getInspectorGroup() const { return mGroup; }
   SimObject *getTarget() const { return mTarget; }
   InternedString getCaption() const { return mCaption; }

protected:
   /// A text edit in the inspector's text profile whose Return and focus
   /// loss run the command, registered under the editor name.
   GuiTextEditCtrl *makeTextEdit(const char *command = nullptr);
   /// The editor's name for a control of this class: "IE_<class>_<id>_Field".
   void registerEditor(SimObject *editor);
   /// The id of the inspector that holds the row's group, or 0.
   S32 inspectorId() const;
   S32 targetId() const { return mTarget ? S32(mTarget->getId()) : 0; }

   InternedString mCaption;
   GuiInspectorGroup *mGroup;
   SimObjectRef<SimObject> mTarget;
   const Field *mField;
   InternedString mFieldArrayIndex;
   SimObjectRef<GuiControl> mEditor;   // a child; forgotten if a script deletes it
};

/// A dynamic field's row: the name edit over the label column (with a
/// delete button left of it) and the value edit.
class GuiInspectorDynamicField : public GuiInspectorField
{
   DeclareConsoleClass(GuiInspectorDynamicField, GuiInspectorField);

public:
   GuiInspectorDynamicField() : GuiInspectorDynamicField(nullptr, nullptr, nullptr) {}
   GuiInspectorDynamicField(GuiInspectorGroup *group, SimObject *target, InternedString fieldName);
   static void declareFields() { Parent::declareFields(); }

   bool onAdd() override;
   void render(Point2I offset, const RectI &updateRect) override;
   const char *fieldLabel() override;
   void applyValue(const char *text) override;
   const char *readValue() override;
   void placeEditor() override;

   /// Renames the field, keeping its value; warnings name what failed.
   void renameField(const char *newName);
   GuiControl *buildNameEditor();

   InternedString getFieldName() const { return mFieldName; }
   GuiTextEditCtrl *getNameEditor() const { return mNameEditor; }
   /// Whether the name can stand in script text (a field whose name cannot
   /// is shown read-only, without a delete button).
   static bool isFieldIdentifier(const char *name);

private:
   InternedString mFieldName;
   SimObjectRef<GuiTextEditCtrl> mNameEditor;
   SimObjectRef<GuiControl> mDeleteButton;
};

/// A datablock pointer field's row: a pop-up of every datablock of the
/// wanted class (or a class derived from it), Z before A.
class GuiInspectorDatablockField : public GuiInspectorField
{
   typedef GuiInspectorField Parent;

public:
   explicit GuiInspectorDatablockField(const char *className);

   GuiControl *buildEditor() override;
   void setClassName(const char *className);
   AbstractClassRep *getDesiredClass() const { return mDesiredClass; }

private:
   AbstractClassRep *mDesiredClass;
};
