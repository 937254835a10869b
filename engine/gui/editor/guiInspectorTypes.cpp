/*
 * Supplies the inspector's rows for enums, booleans, profiles, file names and colours. The
 * declareFields methods here name their class as the editor of one console type, which is how
 * editorForType in GuiInspectorGroup finds it. buildEditor then makes the control and gives it a
 * command text with object ids written out, so that a choice made later comes back to the row or
 * the target through script. Rows with a button share one build and one layout, and differ in the
 * command they pass.
 */
#include "gui/editor/guiInspectorTypes.h"

#include "console/consoleTypes.h"
#include "console/simBase.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiCheckBoxCtrl.h"
#include "gui/controls/guiPopUpMenuCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiControlProfile.h"
#include "gui/editor/guiInspectorUtility.h"

ImplementConsoleClass(GuiInspectorTypeEnum);
ImplementConsoleClass(GuiInspectorTypeCheckBox);
ImplementConsoleClass(GuiInspectorTypeGuiProfile);
ImplementConsoleClass(GuiInspectorTypeFileName);
ImplementConsoleClass(GuiInspectorTypeColor);
ImplementConsoleClass(GuiInspectorTypeColorI);
ImplementConsoleClass(GuiInspectorTypeColorF);

using namespace inspector;

namespace
{
   /// Names the row class as the console type's inspector editor.
   void registerEditorFor(S32 type, const char *className)
   {
      // A type that is not registered is skipped silently.
      if (ConsoleBaseType *consoleType = ConsoleBaseType::findType(type))
         consoleType->setInspectorFieldType(className);
   }
}

//------------------------------------------------------------------------------
// Enumerations

void GuiInspectorTypeEnum::declareFields()
{
   Parent::declareFields();
   registerEditorFor(TypeEnum, "GuiInspectorTypeEnum");
}

GuiControl *GuiInspectorTypeEnum::buildEditor()
{
   GuiPopUpMenuCtrl *menu = new GuiPopUpMenuCtrl;
   setProfileIfFound(menu, "InspectorTypeEnumProfile");
   setField(menu, "text", readValue());
   // Registered first, because the command below contains the menu's id.
   registerEditor(menu);
   if (mField)
   {
      // With target 1201, field align, menu 1350 and inspector 1100 this reads 1201.align =
      // 1350.getText();1100.inspect(1201); so a choice assigns the field and then inspects the
      // target again.
      setField(menu, "Command",
               format("%d.%s = %d.getText();%d.inspect(%d);", targetId(), mField->fieldName, S32(menu->getId()),
                      inspectorId(), targetId())
                  .c_str());
      // A field without a table leaves the menu empty.
      if (const EnumTable *table = mField->table)
         for (S32 i = 0; i < table->size; i++)
            menu->addEntry(table->table[i].label, table->table[i].index, 0);
   }
   return menu;
}

void GuiInspectorTypeEnum::showValue(const char *text)
{
   // The cast also yields null when there is no editor, so showing a value before one is built
   // does nothing.
   if (GuiPopUpMenuCtrl *menu = dynamic_cast<GuiPopUpMenuCtrl *>(mEditor.get()))
      menu->setText(text);
}

void GuiInspectorTypeEnum::applyValue(const char *text)
{
   SimObject *target = mTarget;
   if (!mField || !target)
      return;
   target->setDataField(mField->fieldName, nullptr, text);
   // Shows the text as given, without reading back what the target made of it.
   showValue(text);
}

const char *GuiInspectorTypeEnum::readValue()
{
   SimObject *target = mTarget;
   if (!mField || !target)
      return "";
   return target->getDataField(mField->fieldName, nullptr);
}

//------------------------------------------------------------------------------
// Booleans

void GuiInspectorTypeCheckBox::declareFields()
{
   Parent::declareFields();
   registerEditorFor(TypeBool, "GuiInspectorTypeCheckBox");
}

GuiControl *GuiInspectorTypeCheckBox::buildEditor()
{
   GuiCheckBoxCtrl *box = new GuiCheckBoxCtrl;
   setProfileIfFound(box, "InspectorTypeCheckboxProfile");
   setField(box, "text", "");
   box->setBoxIndent(4);
   registerEditor(box);
   // The value goes in before the command is set, so filling the box cannot run apply.
   box->setValue(readValue());
   setField(box, "Command", format("%d.apply(%d.getValue());", S32(getId()), S32(box->getId())).c_str());
   return box;
}

//------------------------------------------------------------------------------
// Profiles

void GuiInspectorTypeGuiProfile::declareFields()
{
   Parent::declareFields();
   registerEditorFor(TypeGuiProfile, "GuiInspectorTypeGuiProfile");
}

GuiControl *GuiInspectorTypeGuiProfile::buildEditor()
{
   GuiPopUpMenuCtrl *menu = new GuiPopUpMenuCtrl;
   setProfileIfFound(menu, "InspectorTypeEnumProfile");
   setField(menu, "text", readValue());
   registerEditor(menu);
   // Unlike the enum's command this one calls the row's own apply, as in
   // 1400.apply(1401.getText());
   setField(menu, "Command", format("%d.apply(%d.getText());", S32(getId()), S32(menu->getId())).c_str());
   // Unnamed profiles have no text to choose by: they are left out.
   Vector<const char *> names;
   if (Sim::gGuiDataGroup)
      for (SimObject *object : *Sim::gGuiDataGroup)
         if (dynamic_cast<GuiControlProfile *>(object) && object->getName() && *object->getName())
            names.pushBack(object->getName());
   sortDescending(names);
   // Each entry has id 0: the choice is read back as text, never by id.
   for (const char *name : names)
      menu->addEntry(name, 0, 0);
   return menu;
}

//------------------------------------------------------------------------------
// Rows with a button: file names and colours

GuiControl *GuiInspectorTypeButtonRow::buildEditorWithButton(const char *buttonCommand)
{
   GuiTextEditCtrl *edit = makeTextEdit();
   GuiButtonCtrl *button = new GuiButtonCtrl;
   setField(button, "Command", buttonCommand);
   setField(button, "text", "...");
   setProfileIfFound(button, "GuiInspectorTypeFileNameProfile");
   // The button is an extra: if it fails to register it is deleted, and the row is left with its
   // text edit alone.
   if (button->registerObject())
   {
      mButton = button;
      addObject(button);
      button->resize(Point2I(getPosition().x + getExtent().x - 26, getPosition().y + 2),
                     Point2I(20, getExtent().y - 4));
   }
   else
      delete button;
   return edit;
}

// For a row 200 wide and 18 high with a label of 80, the editor lies at x = 79 and is 200 - 80 -
// 23 = 97 wide; the button is 20 by 14.
void GuiInspectorTypeButtonRow::placeEditor()
{
   const S32 width = getExtent().x, height = getExtent().y, label = labelWidth();
   if (mEditor)
      mEditor->resize(Point2I(label - 1, 0), Point2I(width - label - 23, height));
   if (mButton)
      mButton->resize(Point2I(getPosition().x + width - 26, 2), Point2I(20, height - 4));
}

void GuiInspectorTypeFileName::declareFields()
{
   Parent::declareFields();
   registerEditorFor(TypeFilename, "GuiInspectorTypeFileName");
}

// For row 1500 and the value art/wood.png the command reads getLoadFilename("*.*", "1500.apply",
// "art/wood.png");
GuiControl *GuiInspectorTypeFileName::buildEditor()
{
   // The value lands inside a quoted literal: it is escaped, so a quote in
   // it stays text.
   const std::string command = format("getLoadFilename(\"*.*\", \"%d.apply\", \"%s\");", S32(getId()),
                                      escaped(readValue()).c_str());
   return buildEditorWithButton(command.c_str());
}

// For row 1500, the picker getColorI and the value 255 0 0 255 the command reads getColorI("255 0
// 0 255", "1500.apply"); here the value comes before the callback.
GuiControl *GuiInspectorTypeColor::buildEditor()
{
   // A row without a picker (the plain colour class) gets a button that
   // does nothing rather than a call without a name.
   const std::string command =
      mPickerFunction ? format("%s(\"%s\", \"%d.apply\");", mPickerFunction, escaped(readValue()).c_str(), S32(getId()))
                      : std::string();
   return buildEditorWithButton(command.c_str());
}

// The picker's name is all the shared buildEditor needs to serve both colour classes.
GuiInspectorTypeColorI::GuiInspectorTypeColorI() { mPickerFunction = StringTable->insert("getColorI"); }

void GuiInspectorTypeColorI::declareFields()
{
   Parent::declareFields();
   registerEditorFor(TypeColorI, "GuiInspectorTypeColorI");
}

GuiInspectorTypeColorF::GuiInspectorTypeColorF() { mPickerFunction = StringTable->insert("getColorF"); }

void GuiInspectorTypeColorF::declareFields()
{
   Parent::declareFields();
   registerEditorFor(TypeColorF, "GuiInspectorTypeColorF");
}
