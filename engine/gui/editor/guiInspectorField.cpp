/*
 * Joins one field of a target object to an editor control and carries text both ways between them.
 * Registering a row runs onAdd, which has the virtual buildEditor make the control, then places it
 * and fills it through readValue and showValue, so target, group and field must be bound before
 * that. The way back runs through script commands stored on the editor, which either call apply on
 * the row or assign the field directly. Dynamic and datablock rows replace single steps of this
 * path.
 */
#include "gui/editor/guiInspectorField.h"

#include "console/console.h"
#include "console/escapeSequences.h"
#include "console/simBase.h"
#include "console/simDatablock.h"
#include "console/simDynamicFieldTable.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiPopUpMenuCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiControlRender.h"
#include "gui/editor/guiInspector.h"
#include "gui/editor/guiInspectorGroup.h"
#include "gui/editor/guiInspectorUtility.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdio>
#include <string>

ImplementConsoleClass(GuiInspectorField);
ImplementConsoleClass(GuiInspectorDynamicField);

using namespace inspector;

//------------------------------------------------------------------------------
// Plain rows

GuiInspectorField::GuiInspectorField()
   : mCaption(StringTable->insert("")), mGroup(nullptr), mField(nullptr), mFieldArrayIndex(nullptr)
{
   mBounds.extent.set(100, 20);
   mCanSave = false;
}

GuiInspectorField::GuiInspectorField(GuiInspectorGroup *group, SimObject *target, const Field *field)
   : GuiInspectorField()
{
   mGroup = group;
   mTarget = target;
   mField = field;
   if (field)
      mCaption = field->fieldName;
}

void GuiInspectorField::bindField(const Field *field, const char *arrayIndex)
{
   // A null field unbinds the row: readValue then yields "" and applyValue does nothing.
   mField = field;
   if (!field)
      return;
   if (arrayIndex)
   {
      // For an element of an array field the index joins the caption: "texture" with index "2"
      // shows as "texture2".
      mFieldArrayIndex = StringTable->insert(arrayIndex);
      mCaption = StringTable->insert(format("%s%s", field->fieldName, arrayIndex).c_str());
   }
   else
      mCaption = field->fieldName;
}

const char *GuiInspectorField::fieldLabel()
{
   if (!mField)
      return "";
   if (!mFieldArrayIndex)
      return mField->fieldName;
   // Interned because the formatted string dies at the end of this statement, while the caller
   // goes on using the pointer.
   return StringTable->insert(format("%s%s", mField->fieldName, mFieldArrayIndex).c_str());
}

bool GuiInspectorField::onAdd()
{
   if (!Parent::onAdd() || !mTarget)
      return false;
   // Built only after the parent's onAdd, since the commands made along the way contain this row's
   // own id.
   GuiControl *editor = buildEditor();
   if (!editor)
      return false;
   mEditor = editor;
   addObject(editor);
   placeEditor();
   GuiControlProfile *profile = nullptr;
   if (Sim::findObject("GuiInspectorFieldProfile", profile))
      setProfile(profile);
   showValue(readValue());
   return true;
}

void GuiInspectorField::registerEditor(SimObject *editor)
{
   // A text edit for target 1234 becomes "IE_GuiTextEditCtrl_1234_Field". Rows of one target with
   // the same editor class yield the same name, so the commands address editors by id instead.
   editor->registerObjectWithName(format("IE_%s_%d_Field", editor->getClassName(), targetId()).c_str());
}

S32 GuiInspectorField::inspectorId() const
{
   GuiInspector *inspector = mGroup ? mGroup->getInspector() : nullptr;
   return inspector ? S32(inspector->getId()) : 0;
}

GuiTextEditCtrl *GuiInspectorField::makeTextEdit(const char *command)
{
   GuiTextEditCtrl *edit = new GuiTextEditCtrl;
   setProfileIfFound(edit, "GuiInspectorTextEditProfile");
   // Registration comes before the command is formatted, because the command contains the edit's
   // id: row 2001 with edit 2002 gives "2001.apply(2002.getText());".
   registerEditor(edit);
   const std::string apply = command ? std::string(command) : format("%d.apply(%d.getText());", S32(getId()), S32(edit->getId()));
   setField(edit, "AltCommand", apply.c_str());
   setField(edit, "Validate", apply.c_str());
   return edit;
}

GuiControl *GuiInspectorField::buildEditor() { return makeTextEdit(); }

void GuiInspectorField::placeEditor()
{
   if (!mEditor)
      return;
   // A row 200 wide has a label of 70, so the editor starts at 71 and is 200 - 70 - 5 = 125 wide,
   // ending 4 pixels short of the row's right edge.
   const S32 width = getExtent().x, height = getExtent().y, label = labelWidth();
   mEditor->resize(Point2I(label + 1, 0), Point2I(width - label - 5, height));
}

void GuiInspectorField::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   Parent::resize(newPosition, newExtent);
   // The editor's place depends on the row's extent, so it is worked out again after each resize,
   // once the parent has stored the new size.
   placeEditor();
}

void GuiInspectorField::showValue(const char *text)
{
   if (GuiTextEditCtrl *edit = dynamic_cast<GuiTextEditCtrl *>(mEditor.get()))
      edit->setText(text);
}

const char *GuiInspectorField::readValue()
{
   SimObject *target = mTarget;
   if (!mField || !target)
      return "";
   return target->getDataField(mField->fieldName, mFieldArrayIndex);
}

void GuiInspectorField::applyValue(const char *text)
{
   SimObject *target = mTarget;
   if (!mField || !target)
      return;
   // An interned copy stays valid through the calls below, whatever they do with the buffer that
   // text points into.
   InternedString value = StringTable->insert(text, true);
   target->inspectPreApply();
   target->setDataField(mField->fieldName, mFieldArrayIndex, value);
   showValue(value);
   // Asks the tracked reference again instead of using the raw pointer, because writing a field
   // can run code that deletes the target.
   if (mTarget)
      mTarget->inspectPostApply();
}

void GuiInspectorField::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const S32 width = getExtent().x, height = getExtent().y, label = labelWidth();
   const RectI labelRect(offset.x, offset.y, label, height);
   DrawFilledBorder(labelRect, mProfile->mBorderColor, mProfile->mFillColor);
   DrawFilledBorder(RectI(offset.x + label + 1, offset.y, width - label - 5, height), mProfile->mBorderColor,
                    mProfile->mFillColor);
   GFont *font = mProfile->mFont.operator->();
   const RectI clip = dgl::GetClipRect();
   // Narrowing the clip to the label column keeps a long caption from running into the editor. If
   // nothing of the label is visible, the text is skipped.
   RectI captionClip = labelRect;
   if (font && captionClip.intersect(clip))
   {
      const ColorF tint = dgl::GetBitmapTintF();
      dgl::SetClipRect(captionClip);
      dgl::SetBitmapTint(mProfile->mFontColor.toColorF());
      // The caption is centred vertically: a row 20 high with a font 14 high starts the text 3
      // pixels down.
      dgl::DrawString(font, Point2I(offset.x + 6, offset.y + (height - S32(font->getHeight())) / 2), mCaption);
      // Tint and clip are put back before the children draw, or the editor would be cut to the
      // label column and tinted with the caption's colour.
      dgl::SetBitmapTint(tint);
      dgl::SetClipRect(clip);
   }
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiInspectorField, apply, void, 3, 3, "apply(newValue);") { object->applyValue(argv[2]); }

//------------------------------------------------------------------------------
// Dynamic field rows

GuiInspectorDynamicField::GuiInspectorDynamicField(GuiInspectorGroup *group, SimObject *target,
                                                   InternedString fieldName)
   : GuiInspectorField(group, target, nullptr), mFieldName(fieldName)
{
   // The base row was given a null field, so its persistent field access stays idle; this class
   // reads and writes by mFieldName instead.
   if (fieldName)
      mCaption = fieldName;
}

// Accepts a letter or underscore followed by letters, digits or underscores: "speed2" and "_tmp"
// pass, while "2speed", "my field", "" and null do not. The casts to U8 matter because the
// character tests are undefined for negative char values.
bool GuiInspectorDynamicField::isFieldIdentifier(const char *name)
{
   if (!name || !(std::isalpha(U8(*name)) || *name == '_'))
      return false;
   for (const char *c = name + 1; *c; c++)
      if (!(std::isalnum(U8(*c)) || *c == '_'))
         return false;
   return true;
}

const char *GuiInspectorDynamicField::fieldLabel() { return mFieldName ? mFieldName : ""; }

const char *GuiInspectorDynamicField::readValue()
{
   SimObject *target = mTarget;
   SimDynamicFieldTable *table = target ? target->getDynamicFields() : nullptr;
   // A missing target, table, name or entry all end up as "", so the caller never receives null.
   const char *value = table && mFieldName ? table->getFieldValue(mFieldName) : nullptr;
   return value ? value : "";
}

bool GuiInspectorDynamicField::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Runs after the parent's onAdd because it may have to disable the value editor, which exists
   // only from then on.
   buildNameEditor();
   return true;
}

GuiControl *GuiInspectorDynamicField::buildNameEditor()
{
   SimObject *target = mTarget;
   if (!target)
      return nullptr;
   // The name is pasted into script text below, so this test decides whether the row gets rename
   // commands and a delete button or is locked.
   const bool scriptable = isFieldIdentifier(mFieldName);
   GuiTextEditCtrl *edit = new GuiTextEditCtrl;
   setProfileIfFound(edit, "GuiInspectorTextEditProfile");
   edit->registerObjectWithName(
      format("IE_%s_%d_%s_Rename", edit->getClassName(), targetId(), scriptable ? mFieldName : "field").c_str());
   edit->setText(fieldLabel());
   if (scriptable)
   {
      // The script tests for an empty name itself, so clearing the name edit and leaving it does
      // not call renameField and draws no warning.
      const std::string rename = format("if( %d.getText() !$= \"\" ) %d.renameField(%d.getText());", S32(edit->getId()),
                                        S32(getId()), S32(edit->getId()));
      setField(edit, "AltCommand", rename.c_str());
      setField(edit, "Validate", rename.c_str());
   }
   else
   {
      // A name that cannot stand in script (a field loaded from a file) is
      // shown, never pasted into a command: the row is read-only.
      edit->setActive(false);
      if (mEditor)
      {
         // The value edit is locked as well, and its commands are emptied so that neither Return
         // nor a loss of focus can write the field.
         mEditor->setActive(false);
         setField(mEditor, "AltCommand", "");
         setField(mEditor, "Validate", "");
      }
   }
   addObject(edit);
   mNameEditor = edit;

   if (scriptable)
   {
      GuiBitmapButtonCtrl *button = new GuiBitmapButtonCtrl;
      setField(button, "Bitmap", "common/ui/inspector_delete");
      setField(button, "Text", "X");
      // Assigning the empty string is how script removes a dynamic field; the second statement
      // then inspects the target again so that the rows follow.
      setField(button, "Command",
               format("%d.%s = \"\";%d.inspect(%d);", targetId(), mFieldName, inspectorId(), targetId()).c_str());
      if (button->registerObject())
      {
         mDeleteButton = button;
         addObject(button);
      }
      else
         delete button;
   }
   // The earlier layout during onAdd ran before the name edit and the button existed, so they are
   // placed now.
   placeEditor();
   return edit;
}

void GuiInspectorDynamicField::placeEditor()
{
   Parent::placeEditor();
   // For a row at x 0 that is 200 wide, the button takes pixels 0 to 15 and the name edit the
   // remaining 54 of the 70 pixel label column.
   const S32 height = getExtent().y, label = labelWidth(), x = getPosition().x;
   if (mNameEditor)
      mNameEditor->resize(Point2I(x + 16, 0), Point2I(label - 16, height));
   if (mDeleteButton)
      mDeleteButton->resize(Point2I(x, 2), Point2I(16, height - 4));
}

void GuiInspectorDynamicField::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const S32 width = getExtent().x, height = getExtent().y, label = labelWidth();
   // No caption is drawn here, as the name edit lies over the label column and shows the name
   // itself.
   DrawFilledBorder(RectI(offset.x, offset.y, label, height), mProfile->mBorderColor, mProfile->mFillColor);
   DrawFilledBorder(RectI(offset.x + label + 1, offset.y, width - label - 5, height), mProfile->mBorderColor,
                    mProfile->mFillColor);
   drawChildren(offset, updateRect);
}

void GuiInspectorDynamicField::applyValue(const char *text)
{
   SimObject *target = mTarget;
   if (!target || !mFieldName)
      return;
   // While the row has a text edit, the value comes from that edit and the argument serves only
   // for display. The value goes straight into the dynamic field table, without the pre and post
   // apply calls a plain row makes.
   GuiTextEditCtrl *edit = dynamic_cast<GuiTextEditCtrl *>(mEditor.get());
   // The edit's own text, escapes collapsed, in a copy of any length.
   std::string value = edit ? edit->getText() : text;
   // The added terminator makes the buffer end inside the string's own size while it is collapsed
   // in place. Typing a, backslash, n, b gives 4 characters plus the terminator; collapsing leaves
   // 3, and the resize cuts the string to that length.
   value.push_back('\0');
   Con::collapseEscapeSequences(&value[0]);
   value.resize(std::strlen(value.c_str()));
   if (SimDynamicFieldTable *table = target->getDynamicFields())
      table->setFieldValue(mFieldName, value.c_str());
   // Shows the text as passed in, escapes still written out, so the edit does not display the
   // collapsed form.
   showValue(text);
}

void GuiInspectorDynamicField::renameField(const char *newName)
{
   SimObject *target = mTarget;
   if (!target || !mFieldName || !mGroup || !mEditor)
   {
      Con::printWarning("GuiInspectorDynamicField::renameField - No target object or dynamic field data found!");
      return;
   }
   // The name is pasted into the value edit's commands: only a script
   // identifier is taken.
   if (!newName || !*newName || !isFieldIdentifier(newName))
   {
      Con::printWarning("GuiInspectorDynamicField::renameField - Invalid field name specified!");
      return;
   }
   // A change of case alone counts as the same name. Going on would write the value and then clear
   // it again if both spellings reach one field.
   if (strCompareNoCase(newName, fieldLabel()) == 0)
      return;
   GuiInspectorDynamicGroup *group = dynamic_cast<GuiInspectorDynamicGroup *>(mGroup);
   if (!group)
   {
      Con::printWarning("GuiInspectorDynamicField::renameField - Unable to locate GuiInspectorDynamicGroup parent!");
      return;
   }
   // Copied into a string because readValue may return a pointer into the table that the next call
   // changes.
   const std::string value = readValue();
   // The new field is written and found before the old one is cleared, so a failed lookup leaves
   // the old field with its value. A dynamic field that already has the new name loses its former
   // value.
   target->setDataField(StringTable->insert(newName), nullptr, value.c_str());
   InternedString entry = group->dynamicEntry(newName);
   if (!entry)
   {
      Con::printWarning("GuiInspectorDynamicField::renameField - Unable to find new field!");
      return;
   }
   target->setDataField(mFieldName, nullptr, "");
   mFieldName = entry;
   mCaption = entry;
   // From here on the value edit assigns the field directly instead of calling apply, for example
   // "1234.velocity = 2002.getText();". The old command is replaced only after the rename has
   // succeeded.
   const std::string assign = format("%d.%s = %d.getText();", targetId(), entry, S32(mEditor->getId()));
   setField(mEditor, "AltCommand", assign.c_str());
   setField(mEditor, "Validate", assign.c_str());
}

ConsoleMethod(GuiInspectorDynamicField, renameField, void, 3, 3, "field.renameField(newDynamicFieldName);")
{
   object->renameField(argv[2]);
}

//------------------------------------------------------------------------------
// Datablock rows

GuiInspectorDatablockField::GuiInspectorDatablockField(const char *className) : mDesiredClass(nullptr)
{
   setClassName(className);
}

void GuiInspectorDatablockField::setClassName(const char *className)
{
   // Reset first, so an unknown or null class name leaves no class selected; buildEditor then
   // offers an empty menu.
   mDesiredClass = nullptr;
   for (AbstractClassRep *rep = AbstractClassRep::getClassList(); rep; rep = rep->getNextClass())
      if (className && strCompareNoCase(rep->getClassName(), className) == 0)
      {
         mDesiredClass = rep;
         return;
      }
   Con::printWarning("GuiInspectorDatablockField::setClassName - no class '%s' found!", className ? className : "");
}

GuiControl *GuiInspectorDatablockField::buildEditor()
{
   GuiPopUpMenuCtrl *menu = new GuiPopUpMenuCtrl;
   setProfileIfFound(menu, "InspectorTypeEnumProfile");
   // The current value has to be set here, because showValue only reaches text edits and does
   // nothing for a menu.
   setField(menu, "text", readValue());
   registerEditor(menu);
   // The choice is assigned by script and the target inspected again. The menu must already be
   // registered, as its id is part of the command.
   if (mField)
      setField(menu, "Command",
               format("%d.%s = %d.getText();%d.inspect(%d);", targetId(), mField->fieldName, S32(menu->getId()),
                      inspectorId(), targetId())
                  .c_str());
   // Unnamed datablocks have no text to choose by: they are left out.
   Vector<const char *> names;
   if (mDesiredClass)
      if (SimSet *datablocks = Sim::getDataBlockGroup())
         for (SimObject *object : *datablocks)
         {
            AbstractClassRep *rep = object->getClassRep();
            // Testing with isClass rather than comparing class pointers also admits datablocks of
            // derived classes.
            if (rep && rep->isClass(mDesiredClass) && object->getName() && *object->getName())
               names.pushBack(object->getName());
         }
   sortDescending(names);
   // Entries can all share id 0, since the command reads the chosen text and not the id.
   for (const char *name : names)
      menu->addEntry(name, 0, 0);
   return menu;
}
