// The inspector's type editors: rows with a better editor than a text edit
// for six console types. Each class names itself as its console type's
// editor when the classes are initialised, and the inspector creates rows of
// it by class name.
//
//    TypeEnum        GuiInspectorTypeEnum        pop-up of the field's enum table
//    TypeBool        GuiInspectorTypeCheckBox    check box
//    TypeGuiProfile  GuiInspectorTypeGuiProfile  pop-up of the profiles, Z before A
//    TypeFilename    GuiInspectorTypeFileName    text edit and a browse button
//    TypeColorI      GuiInspectorTypeColorI      text edit and a picker button
//    TypeColorF      GuiInspectorTypeColorF      text edit and a picker button
//
// The buttons call script the editor's scripts supply ("getLoadFilename",
// "getColorI", "getColorF") with the value the row had when its editor was
// built, escaped as a literal, and the name of the row's "apply" method to
// call back with the choice.
#pragma once
#include "gui/editor/guiInspectorField.h"

class GuiInspectorTypeEnum : public GuiInspectorField
{
   DeclareConsoleClass(GuiInspectorTypeEnum, GuiInspectorField);

public:
   static void declareFields();

   GuiControl *buildEditor() override;
   void showValue(const char *text) override;
   void applyValue(const char *text) override;
   const char *readValue() override;
};

class GuiInspectorTypeCheckBox : public GuiInspectorField
{
   DeclareConsoleClass(GuiInspectorTypeCheckBox, GuiInspectorField);

public:
   static void declareFields();

   GuiControl *buildEditor() override;
};

class GuiInspectorTypeGuiProfile : public GuiInspectorTypeEnum
{
   DeclareConsoleClass(GuiInspectorTypeGuiProfile, GuiInspectorTypeEnum);

public:
   static void declareFields();

   GuiControl *buildEditor() override;
};

/// A text edit narrowed for a button at the row's right end.
class GuiInspectorTypeButtonRow : public GuiInspectorField
{
   typedef GuiInspectorField Parent;

public:
   GuiInspectorTypeButtonRow() : mButton(nullptr) {}

   void placeEditor() override;
   GuiControl *getButton() const { return mButton; }

protected:
   /// The text edit, and the button with its command, registered and added.
   GuiControl *buildEditorWithButton(const char *buttonCommand);

   SimObjectRef<GuiControl> mButton;
};

class GuiInspectorTypeFileName : public GuiInspectorTypeButtonRow
{
   DeclareConsoleClass(GuiInspectorTypeFileName, GuiInspectorField);

public:
   static void declareFields();

   GuiControl *buildEditor() override;
};

class GuiInspectorTypeColor : public GuiInspectorTypeButtonRow
{
   DeclareConsoleClass(GuiInspectorTypeColor, GuiInspectorField);

public:
   GuiInspectorTypeColor() : mPickerFunction(nullptr) {}
   static void declareFields() { GuiInspectorField::declareFields(); }

   GuiControl *buildEditor() override;

protected:
   InternedString mPickerFunction;
};

class GuiInspectorTypeColorI : public GuiInspectorTypeColor
{
   DeclareConsoleClass(GuiInspectorTypeColorI, GuiInspectorTypeColor);

public:
   GuiInspectorTypeColorI();
   static void declareFields();
};

class GuiInspectorTypeColorF : public GuiInspectorTypeColor
{
   DeclareConsoleClass(GuiInspectorTypeColorF, GuiInspectorTypeColor);

public:
   GuiInspectorTypeColorF();
   static void declareFields();
};
