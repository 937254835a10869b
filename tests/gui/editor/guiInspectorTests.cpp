// The object inspector and its type editors on a canvas without a window:
// the groups an object's fields fall into, array rows, the row layouts, a
// group's slide, dynamic fields added and renamed, datablock and profile
// pop-ups, and the commands the editors carry.
#include "gui/guiTestSupport.h"

#include "audio/audioDataBlock.h"
#include "console/consoleTypes.h"
#include "gui/containers/guiStackControl.h"
#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiPopUpMenuCtrl.h"
#include "gui/editor/guiInspector.h"
#include "gui/editor/guiInspectorGroup.h"
#include "gui/editor/guiInspectorTypes.h"
#include "testing/printCapture.h"

#include <cctype>
#include <string>
#include <vector>

// An object with a field of every kind the inspector tells apart.
class InspectorTestObject : public SimObject
{
   DeclareConsoleClass(InspectorTestObject, SimObject);

public:
   // Fields declared outside a group land in "General", those between beginFieldGroup and
   // endFieldGroup under that caption. The order here is the order of the rows the tests expect.
   // The enum tables are static because addFieldArray is given their address and the field is used
   // long after this function returns.
   static void declareFields()
   {
      static const EnumTable::Enums modes[] = {{0, "First"}, {1, "Second"}, {2, "Third"}};
      static const EnumTable modeTable(3, modes);
      Parent::declareFields();
      addField("plain", TypeString, FieldOffset(plain, InspectorTestObject));
      // Four elements give four rows, count0 to count3, while the one-element "mode" below keeps
      // its plain name.
      addFieldArray("count", TypeS32, FieldOffset(counts, InspectorTestObject), 4);
      addField("sound", TypeAudioDescriptionPtr, FieldOffset(sound, InspectorTestObject));
      beginFieldGroup("Looks");
      addField("flag", TypeBool, FieldOffset(flag, InspectorTestObject));
      addFieldArray("mode", TypeEnum, FieldOffset(mode, InspectorTestObject), 1, &modeTable);
      addField("colour", TypeColorI, FieldOffset(colour, InspectorTestObject));
      addField("file", TypeFilename, FieldOffset(file, InspectorTestObject));
      endFieldGroup("Looks");
   }
   // The two counters let a test prove that one edit is bracketed by exactly one call before and
   // one after.
   void inspectPreApply() override { preApplies++; }
   void inspectPostApply() override { postApplies++; }

   InternedString plain = nullptr;
   S32 counts[4] = {0, 0, 0, 0};
   void *sound = nullptr;
   bool flag = false;
   S32 mode = 0;
   // Four different components, so a swapped or dropped one shows when the colour is passed on as
   // text.
   ColorI colour = ColorI(1, 2, 3, 4);
   InternedString file = nullptr;
   S32 preApplies = 0, postApplies = 0;
};
ImplementConsoleClass(InspectorTestObject);

// Fields only inside a group: no "General" group.
class InspectorGroupedObject : public SimObject
{
   DeclareConsoleClass(InspectorGroupedObject, SimObject);

public:
   // Parent::declareFields is not called here, so the "SimBase" group that InspectorTestObject
   // shows is absent as well.
   static void declareFields()
   {
      beginFieldGroup("Only");
      addField("value", TypeS32, FieldOffset(value, InspectorGroupedObject));
      endFieldGroup("Only");
   }
   S32 value = 0;
};
ImplementConsoleClass(InspectorGroupedObject);

// Holds an inspector 300 wide on a test canvas and an object named Thing to inspect. The helpers
// turn groups, rows and menus into strings and vectors, so a mismatch prints readable text. Row
// and group pointers they return last only as long as the inspector keeps those controls.
class GuiInspectorTest : public GuiTest
{
protected:
   // The base set-up runs first, and the default profile is created before the controls that
   // follow it. The pointers are looked up last, once the script has made the objects.
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true; };"
           "new GuiControl(Top) { Extent = \"640 480\";"
           "   new GuiInspector(Insp) { Extent = \"300 100\"; };"
           "};"
           "new InspectorTestObject(Thing) { plain = \"hello\"; };");
      ASSERT_NE(openTestCanvas(find<GuiControl>("Top")), nullptr);
      mInspector = find<GuiInspector>("Insp");
      mThing = find<InspectorTestObject>("Thing");
      ASSERT_TRUE(mInspector && mThing);
   }

   // The canvas is closed before the base fixture takes its own state down, the reverse of SetUp.
   void TearDown() override
   {
      closeTestCanvas();
      GuiTest::TearDown();
   }

   // The caption must match exactly, case included; null when no group has it.
   GuiInspectorGroup *group(const char *caption) const
   {
      for (GuiInspectorGroup *g : mInspector->getGroups())
         if (std::string(g->getCaption()) == caption)
            return g;
      return nullptr;
   }
   std::vector<std::string> captions() const
   {
      std::vector<std::string> names;
      for (GuiInspectorGroup *g : mInspector->getGroups())
         names.push_back(g->getCaption());
      return names;
   }
   // Gives the labels in row order and in lower case. A missing group gives an empty list, so the
   // comparison fails without a null being followed.
   std::vector<std::string> labels(const char *caption) const
   {
      std::vector<std::string> names;
      if (GuiInspectorGroup *g = group(caption))
         for (GuiInspectorField *row : g->getFields())
         {
            // Labels are interned without case: another "File" may spell it.
            std::string label = row->fieldLabel();
            // The cast keeps a negative char out of tolower, which is defined only for unsigned
            // char values and EOF.
            for (char &c : label)
               c = char(std::tolower(U8(c)));
            names.push_back(label);
         }
      return names;
   }
   // Null when either the group or the field is missing, so tests that expect a row check it or
   // cast it first.
   GuiInspectorField *row(const char *caption, const char *label) const
   {
      GuiInspectorGroup *g = group(caption);
      return g ? g->fieldByName(label) : nullptr;
   }
   // Position and extent as "x y width height", relative to the parent control.
   static std::string bounds(GuiControl *control)
   {
      const RectI &b = control->getBounds();
      return std::to_string(b.point.x) + " " + std::to_string(b.point.y) + " " + std::to_string(b.extent.x) + " " +
             std::to_string(b.extent.y);
   }
   // Entry texts in menu order. A control that is not a pop-up gives an empty list.
   static std::vector<std::string> entries(GuiControl *control)
   {
      std::vector<std::string> texts;
      if (GuiPopUpMenuCtrl *menu = dynamic_cast<GuiPopUpMenuCtrl *>(control))
         for (U32 i = 0; i < menu->getEntryCount(); i++)
            texts.push_back(menu->getEntry(i).text);
      return texts;
   }

   GuiInspector *mInspector = nullptr;
   InspectorTestObject *mThing = nullptr;
};

TEST_F(GuiInspectorTest, FieldsFallIntoGeneralTheirClassGroupsAndDynamicFields)
{
   // The dynamic field is set before inspecting, so its row is there when the groups are built.
   eval("Thing.extra = 5; Insp.inspect(Thing);");
   // "SimBase" comes from the fields SimObject declares itself, and the dynamic group comes last.
   EXPECT_EQ(captions(), (std::vector<std::string>{"General", "SimBase", "Looks", "Dynamic Fields"}));
   EXPECT_EQ(labels("General"),
             (std::vector<std::string>{"plain", "count0", "count1", "count2", "count3", "sound"}));
   EXPECT_EQ(labels("Looks"), (std::vector<std::string>{"flag", "mode", "colour", "file"}));
   EXPECT_EQ(labels("Dynamic Fields"), (std::vector<std::string>{"extra"}));
   EXPECT_EQ(Con::evaluateText("return Insp.getInspectObject();"), std::to_string(mThing->getId()));

   // Each field got its editor class.
   EXPECT_NE(dynamic_cast<GuiInspectorTypeCheckBox *>(row("Looks", "flag")), nullptr);
   EXPECT_NE(dynamic_cast<GuiInspectorTypeEnum *>(row("Looks", "mode")), nullptr);
   EXPECT_NE(dynamic_cast<GuiInspectorTypeColorI *>(row("Looks", "colour")), nullptr);
   EXPECT_NE(dynamic_cast<GuiInspectorTypeFileName *>(row("Looks", "file")), nullptr);
   EXPECT_NE(dynamic_cast<GuiInspectorDatablockField *>(row("General", "sound")), nullptr);
   EXPECT_EQ(std::string(row("General", "plain")->getEditor()->getClassName()), "GuiTextEditCtrl");
   EXPECT_EQ(std::string(row("General", "plain")->getEditor()->getName()),
             "IE_GuiTextEditCtrl_" + std::to_string(mThing->getId()) + "_Field");

   eval("new InspectorGroupedObject(Grouped); Insp.inspect(Grouped);");
   // "Dynamic Fields" appears even though this object has none.
   EXPECT_EQ(captions(), (std::vector<std::string>{"Only", "Dynamic Fields"}));
}

TEST_F(GuiInspectorTest, AnArrayElementsRowWritesItsOwnElement)
{
   eval("Insp.inspect(Thing);");
   GuiInspectorField *third = row("General", "count2");
   ASSERT_NE(third, nullptr);
   // Applies through the row's id from script, as an editor's command would. Element 2 must
   // change, its neighbour must not, and each hook must run once.
   Con::evaluateText(("" + std::to_string(third->getId()) + ".apply(42);").c_str());
   EXPECT_EQ(mThing->counts[2], 42);
   EXPECT_EQ(mThing->counts[1], 0);
   EXPECT_EQ(mThing->preApplies, 1);
   EXPECT_EQ(mThing->postApplies, 1);
   EXPECT_STREQ(static_cast<GuiTextEditCtrl *>(third->getEditor())->getText(), "42");
}

TEST_F(GuiInspectorTest, RowLayoutsPlaceTheirEditorsByTheLabelColumn)
{
   eval("Insp.inspect(Thing);");
   // Out of the stack, which would give them its width.
   GuiInspectorField *plain = row("General", "plain");
   // The test owns the row once it has left its parent, hence the deleteObject calls at the end.
   plain->getParent()->removeObject(plain);
   plain->resize(plain->getPosition(), Point2I(100, 20));
   EXPECT_EQ(plain->labelWidth(), 35);
   // In a row 100 wide the label takes 35, the edit starts one pixel later and ends at 36 + 60 =
   // 96.
   EXPECT_EQ(bounds(plain->getEditor()), "36 0 60 20");

   GuiInspectorTypeFileName *file = dynamic_cast<GuiInspectorTypeFileName *>(row("Looks", "file"));
   ASSERT_NE(file, nullptr);
   file->getParent()->removeObject(file);
   file->resize(file->getPosition(), Point2I(100, 20));
   EXPECT_EQ(bounds(file->getEditor()), "34 0 42 20");
   // The edit ends at 34 + 42 = 76, so the button from 74 to 94 overlaps its last two pixels.
   // Being 16 high at y 2, it leaves two pixels above and below in the row of 20.
   EXPECT_EQ(bounds(file->getButton()), "74 2 20 16");
   plain->deleteObject();
   file->deleteObject();
}

TEST_F(GuiInspectorTest, ReinspectingKeepsRowsRebuildsDynamicOnesAndTellsTheObject)
{
   eval("Thing.extra = 5; Insp.inspect(Thing);");
   GuiInspectorField *plain = row("General", "plain");
   GuiInspectorField *extra = row("Dynamic Fields", "extra");
   // The id is kept because the second inspect deletes this row; the old pointer must not be used
   // after that.
   SimObjectId extraId = extra->getId();
   eval("Thing.plain = \"changed\"; Insp.inspect(Thing);");
   // The same pointer means the row was kept and only its text refreshed.
   EXPECT_EQ(row("General", "plain"), plain);
   EXPECT_STREQ(static_cast<GuiTextEditCtrl *>(plain->getEditor())->getText(), "changed");
   EXPECT_EQ(Sim::findObject(extraId), nullptr);
   EXPECT_NE(row("Dynamic Fields", "extra"), nullptr);
   // The first inspect calls neither hook; inspecting the same object again calls each once, with
   // no editor involved.
   EXPECT_EQ(mThing->preApplies, 1);
   EXPECT_EQ(mThing->postApplies, 1);
}

TEST_F(GuiInspectorTest, CollapsingFrom118PassesThrough68AndTheThirdTickEnds)
{
   eval("Insp.inspect(Thing);");
   GuiInspectorGroup *looks = group("Looks");
   // A fixed starting height makes the steps exact: 118 - 18 = 100, covered in two ticks of 50.
   looks->resize(looks->getPosition(), Point2I(looks->getExtent().x, 118));
   looks->slideToHeight(18);
   ASSERT_TRUE(looks->isAnimating());
   looks->processTick();
   EXPECT_EQ(looks->getExtent().y, 68);
   looks->processTick();
   EXPECT_EQ(looks->getExtent().y, 18);
   // Reaching the target does not end the slide; the next tick finds nothing left to move and
   // stops it.
   EXPECT_TRUE(looks->isAnimating());
   looks->processTick();
   EXPECT_FALSE(looks->isAnimating());
   EXPECT_FALSE(looks->isExpanded());
}

TEST_F(GuiInspectorTest, DynamicFieldsAreAddedOnceAndRenamedOnlyToNewIdentifiers)
{
   eval("Insp.inspect(Thing);");
   GuiInspectorDynamicGroup *dynamic = dynamic_cast<GuiInspectorDynamicGroup *>(group("Dynamic Fields"));
   ASSERT_NE(dynamic, nullptr);
   // The capture gathers output for the whole test, so the check that nothing was printed has to
   // come before the second add.
   PrintCapture capture;
   dynamic->addDynamicField();
   EXPECT_EQ(Con::evaluateText("return Thing.NewDynamicField;"), std::string("Default Value"));
   EXPECT_FALSE(capture.has("already exists"));
   Con::evaluateText(("" + std::to_string(dynamic->getId()) + ".addDynamicField();").c_str());
   EXPECT_TRUE(capture.has(
      "GuiInspectorDynamicGroup::addDynamicField - Dynamic Field already exists with name (NewDynamicField)"));

   GuiInspectorDynamicField *field = dynamic->dynamicEditor("NewDynamicField");
   ASSERT_NE(field, nullptr);
   // Field names ignore case, so this is the same name and the label keeps its spelling.
   field->renameField("NEWDYNAMICFIELD");
   EXPECT_STREQ(field->fieldLabel(), "NewDynamicField");
   // A name with spaces, quotes and a semicolon is no identifier. It is refused with a message,
   // and the field keeps its old name and value.
   field->renameField("bad name\"; quit(); \"");
   EXPECT_TRUE(capture.has("GuiInspectorDynamicField::renameField - Invalid field name specified!"));
   EXPECT_EQ(Con::evaluateText("return Thing.NewDynamicField;"), std::string("Default Value"));

   field->renameField("speed");
   EXPECT_EQ(Con::evaluateText("return Thing.speed;"), std::string("Default Value"));
   // The value has moved to the new name, and the old field reads as empty.
   EXPECT_EQ(Con::evaluateText("return Thing.NewDynamicField;"), std::string(""));
   EXPECT_STREQ(field->fieldLabel(), "speed");
   // The editor's command names the field it writes, so it has to be rebuilt on a rename;
   // otherwise the next edit would bring the old field back.
   EXPECT_EQ(Con::evaluateText(("return " + std::to_string(field->getEditor()->getId()) + ".AltCommand;").c_str()),
             std::to_string(mThing->getId()) + ".speed = " + std::to_string(field->getEditor()->getId()) +
                ".getText();");
}

TEST_F(GuiInspectorTest, ADynamicValueOfAnyLengthHasItsEscapesCollapsed)
{
   eval("Thing.long = 1; Insp.inspect(Thing);");
   GuiInspectorDynamicField *field =
      dynamic_cast<GuiInspectorDynamicGroup *>(group("Dynamic Fields"))->dynamicEditor("long");
   ASSERT_NE(field, nullptr);
   // The text ends in a backslash and a t, two characters that must become one tab. The 900
   // letters before them would expose a short fixed buffer.
   const std::string value = std::string(900, 'a') + "\\tend";
   static_cast<GuiTextEditCtrl *>(field->getEditor())->setText(value.c_str());
   field->applyValue(value.c_str());
   EXPECT_EQ(Con::evaluateText("return Thing.long;"), std::string(900, 'a') + "\tend");
}

TEST_F(GuiInspectorTest, ALoadedFieldWhoseNameIsNoIdentifierIsShownReadOnly)
{
   // Set directly, since script's dot syntax cannot spell a name with a space in it.
   mThing->setDataField(StringTable->insert("odd name"), nullptr, "v");
   eval("Insp.inspect(Thing);");
   GuiInspectorDynamicField *field =
      dynamic_cast<GuiInspectorDynamicGroup *>(group("Dynamic Fields"))->dynamicEditor("odd name");
   ASSERT_NE(field, nullptr);
   EXPECT_FALSE(field->getEditor()->isActive());
   EXPECT_FALSE(field->getNameEditor()->isActive());
   // Walks the row's child controls: a field that cannot be edited must not offer a delete button
   // either.
   for (SimObject *child : *field)
      EXPECT_EQ(dynamic_cast<GuiBitmapButtonCtrl *>(child), nullptr) << "a delete button";
}

TEST_F(GuiInspectorTest, AnUnknownIdWarnsAndDropsTheGroups)
{
   // Fills the inspector first, so there are groups for the failed call to drop.
   eval("Insp.inspect(Thing);");
   PrintCapture capture;
   eval("Insp.inspect(999999);");
   EXPECT_TRUE(capture.has("::inspect(): invalid object: 999999"));
   EXPECT_TRUE(mInspector->getGroups().empty());
   // The groups are gone, yet the target still points at the last object that was found.
   EXPECT_EQ(mInspector->getTarget(), mThing);
   PrintCapture quiet;
   // A name that finds nothing passes without the message that an unknown number gets.
   eval("Insp.inspect(nothingByThisName);");
   EXPECT_FALSE(quiet.has("invalid object"));
}

TEST_F(GuiInspectorTest, DatablockAndProfilePopUpsListNamesZBeforeA)
{
   eval("datablock AudioDescription(Alpha) { volume = 1; };"
        "datablock AudioDescription(zed) { volume = 1; };"
        "datablock AudioDescription(Mid) { volume = 1; };"
        "Insp.inspect(Thing);");
   // Descending order. These three would sort the same with or without regard to case; the
   // profiles below tell the two apart.
   EXPECT_EQ(entries(row("General", "sound")->getEditor()), (std::vector<std::string>{"zed", "Mid", "Alpha"}));

   eval("new GuiControlProfile(Alpha2);"
        "new GuiControlProfile(beta2);"
        "new GuiControlProfile(Gamma2);"
        "new GuiControl(Target);"
        "Insp.inspect(Target);");
   // The loop looks through every group, so the test does not depend on which one holds "Profile".
   GuiInspectorField *profile = nullptr;
   for (GuiInspectorGroup *g : mInspector->getGroups())
      if (GuiInspectorField *r = g->fieldByName("Profile"))
         profile = r;
   ASSERT_NE(dynamic_cast<GuiInspectorTypeGuiProfile *>(profile), nullptr);
   std::vector<std::string> ours;
   // The menu lists other profiles too, such as the default one, so only names ending in 2 are
   // compared.
   for (const std::string &name : entries(profile->getEditor()))
      if (name.size() > 1 && name.back() == '2')
         ours.push_back(name);
   // Sorting by character code would put the lower-case "beta2" first, so this order shows that
   // case is ignored.
   EXPECT_EQ(ours, (std::vector<std::string>{"Gamma2", "beta2", "Alpha2"}));
}

TEST_F(GuiInspectorTest, AnEnumChoiceWritesTheFieldAndReinspectsEveryRow)
{
   eval("Insp.inspect(Thing);");
   GuiPopUpMenuCtrl *menu = dynamic_cast<GuiPopUpMenuCtrl *>(row("Looks", "mode")->getEditor());
   ASSERT_NE(menu, nullptr);
   EXPECT_EQ(entries(menu), (std::vector<std::string>{"First", "Second", "Third"}));
   // Another field changes behind the inspector's back; the choice shows it.
   mThing->plain = StringTable->insert("behind");
   // Makes the choice without a mouse: set the text, name the menu in $ThisControl, which its
   // command may read, then run that command.
   menu->setText("Third");
   Con::setVariableString("$ThisControl", menu->getIdText());
   Con::evaluateText(menu->mConsoleCommand);
   EXPECT_EQ(mThing->mode, 2);
   // Nothing told the inspector about the direct write, so the new text can only come from the
   // refresh the choice set off.
   EXPECT_STREQ(static_cast<GuiTextEditCtrl *>(row("General", "plain")->getEditor())->getText(), "behind");
}

TEST_F(GuiInspectorTest, ACheckBoxClickAppliesItsState)
{
   eval("Insp.inspect(Thing);");
   GuiControl *box = row("Looks", "flag")->getEditor();
   ASSERT_STREQ(box->getClassName(), "GuiCheckBoxCtrl");
   // Stands in for a click. The flag starts false, so one action turns it on and applies it once.
   box->onAction();
   EXPECT_TRUE(mThing->flag);
   EXPECT_EQ(mThing->postApplies, 1);
}

TEST_F(GuiInspectorTest, AFileNameWithAQuoteReachesTheBrowserIntactAndRunsNothing)
{
   eval("function getLoadFilename(%filter, %callback, %current) { $got = %current; $callback = %callback; }"
        "$pwned = \"\";");
   // The quote would end a string literal if the name were pasted into a command unescaped, and
   // the assignment after it would run. The ending is a backslash and an n, which must not arrive
   // as a line break.
   mThing->file = StringTable->insert("a\"; $pwned = 1; \"b\\n");
   eval("Insp.inspect(Thing);");
   GuiInspectorTypeFileName *file = dynamic_cast<GuiInspectorTypeFileName *>(row("Looks", "file"));
   ASSERT_NE(file, nullptr);
   file->getButton()->onAction();
   EXPECT_EQ(Con::getVariableString("$got"), std::string(mThing->file));
   EXPECT_EQ(Con::getVariableString("$pwned"), std::string(""));
   // The browser gets the row's own apply as its callback, so a chosen file returns through the
   // same path as a typed one.
   EXPECT_EQ(Con::getVariableString("$callback"), std::to_string(file->getId()) + ".apply");

   // The same kind of stub for the colour picker; all four components must arrive in order, alpha
   // last.
   eval("function getColorI(%current, %callback) { $colour = %current; }");
   dynamic_cast<GuiInspectorTypeColorI *>(row("Looks", "colour"))->getButton()->onAction();
   EXPECT_EQ(Con::getVariableString("$colour"), std::string("1 2 3 4"));
}
