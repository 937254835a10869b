// The text control: the 1024-byte display text cut on a character boundary,
// autosizing, the variable at wake and frame by frame, language-table ids
// and the field "text".
#include "gui/guiTestSupport.h"

#include "gui/controls/guiTextCtrl.h"
#include "i18n/lang.h"

#include <string>

namespace
{
   // Checks the text a label shows after it is set directly, taken from a script variable, or
   // looked up in a language table. SetUp makes the parent TextRoot but leaves it asleep, so each
   // test decides when its label wakes, which is when the variable and the text id are read. Later
   // changes to the variable are picked up by beforeRender, which the tests call by hand in place
   // of a drawn frame. Results are read through getText and often through the script fields too,
   // since both must agree.
   class TextCtrlTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         defaultProfile();
         eval("new GuiControl(TextRoot) { Extent = \"640 480\"; };");
         root = find<GuiControl>("TextRoot");
      }

      GuiTextCtrl *label(const std::string &fields)
      {
         // While the parent sleeps the new label sleeps too, so a test can look at it before
         // waking it.
         eval("TextRoot.add(new GuiTextCtrl(Label) { " + fields + " });");
         return find<GuiTextCtrl>("Label");
      }

      GuiControl *root = nullptr;
   };
}

TEST_F(TextCtrlTest, ALongTextKeepsItsFirst1024BytesEndingOnACharacter)
{
   // Three bytes in UTF-8, so a cut can fall after its first or second byte.
   const std::string euro = "\xE2\x82\xAC";
   const struct
   {
      std::string text;
      // The number of leading bytes that must survive. 1021 letters and the three-byte sign make
      // exactly 1024, so there the sign stays and only the "f" is lost.
      size_t kept;
   } cases[] = {
      {std::string(2000, 'a'), 1024},
      {std::string(1024, 'b'), 1024},
      // The euro sign would end at byte 1025: it goes whole.
      {std::string(1022, 'c') + euro + "d", 1022},
      {std::string(1021, 'e') + euro + "f", 1024},
   };
   GuiTextCtrl *text = label("");
   ASSERT_NE(text, nullptr);
   root->awaken();
   for (const auto &c : cases)
   {
      text->setText(c.text.c_str());
      EXPECT_EQ(std::string(text->getText()), c.text.substr(0, c.kept));
      // The field must give the cut text as well, not the longer string that was passed in.
      EXPECT_EQ(std::string(text->getDataField(StringTable->insert("text"), nullptr)), c.text.substr(0, c.kept));
   }
   // A GUI file's text field is cut the same way when the control is added.
   eval("TextRoot.add(new GuiTextCtrl(FromFile) { text = \"" + std::string(1023, 'g') + euro + "\"; });");
   // The sign would end at byte 1026, so only the 1023 letters remain.
   EXPECT_EQ(std::string(find<GuiTextCtrl>("FromFile")->getText()), std::string(1023, 'g'));
}

TEST_F(TextCtrlTest, AutosizeGivesTheTextWidthByTheFontHeightPlusFourNeverBelowTheMinimum)
{
   eval("new GuiControlProfile(SizedText) { fontType = \"DejaVu Sans\"; fontSize = 14;"
        " autoSizeWidth = true; autoSizeHeight = true; };"
        "new GuiControlProfile(WidthOnly) { fontType = \"DejaVu Sans\"; fontSize = 14; autoSizeWidth = true; };");
   // The extent starts well away from the expected size, so the checks pass only if autosizing
   // really ran.
   GuiTextCtrl *text = label("Profile = \"SizedText\"; text = \"Hello there\"; MinExtent = \"20 10\";"
                             " Extent = \"300 50\";");
   root->awaken();
   GFont *font = text->getProfile()->mFont.operator->();
   ASSERT_NE(font, nullptr);
   EXPECT_EQ(text->getExtent().x, font->measure("Hello there"));
   EXPECT_EQ(text->getExtent().y, S32(font->getHeight()) + 4);
   // A single "i" is narrower than 20, so here MinExtent sets the width and not the font.
   text->setText("i");
   EXPECT_EQ(text->getExtent().x, 20) << "the minimum extent holds";

   // This label joins a parent that is already awake. Only its width may follow the text.
   eval("TextRoot.add(new GuiTextCtrl(Wide) { Profile = \"WidthOnly\"; Extent = \"300 50\"; });");
   GuiTextCtrl *wide = find<GuiTextCtrl>("Wide");
   wide->setText("Hello there");
   EXPECT_EQ(wide->getExtent().x, font->measure("Hello there"));
   EXPECT_EQ(wide->getExtent().y, 50) << "the height stays without autoSizeHeight";
}

TEST_F(TextCtrlTest, AtWakeAVariableLongerThanMaxLengthIsCutToIt)
{
   eval("$Label::value = \"abcdefghij\";");
   GuiTextCtrl *text = label("Variable = \"$Label::value\"; maxLength = 4;");
   // Before waking, the variable has not been read and the label is empty.
   EXPECT_EQ(std::string(text->getText()), "");
   root->awaken();
   EXPECT_EQ(std::string(text->getText()), "abcd");
   // The cut text is written back, so the variable and the label hold the same four letters.
   EXPECT_EQ(std::string(Con::getVariableString("$Label::value")), "abcd") << "setValue writes the variable";
}

TEST_F(TextCtrlTest, MaxLengthIsClampedToWhatTheTextHolds)
{
   // Stored lengths lie between 0 and 1024: negative values become 0 and larger ones the size of
   // the display text.
   const struct
   {
      const char *given;
      S32 stored;
   } cases[] = {{"-5", 0}, {"0", 0}, {"300", 300}, {"1024", 1024}, {"5000", 1024}};
   GuiTextCtrl *text = label("");
   for (const auto &c : cases)
   {
      text->setDataField(StringTable->insert("maxLength"), nullptr, c.given);
      EXPECT_EQ(text->getMaxLength(), c.stored) << c.given;
      // Reading the field back gives the clamped number and not the string that was written.
      EXPECT_EQ(std::string(text->getDataField(StringTable->insert("maxLength"), nullptr)),
                std::to_string(c.stored));
   }
}

TEST_F(TextCtrlTest, TheVariableIsFollowedUnlessItDiffersOnlyInCaseOrIsEmpty)
{
   eval("$Label::shown = \"Ready\";");
   GuiTextCtrl *text = label("Variable = \"$Label::shown\";");
   root->awaken();
   ASSERT_EQ(std::string(text->getText()), "Ready");
   // The steps build on each other, since each value is compared with the text left by the one
   // before. "READY" leaves "Ready" alone, and "GO" leaves "go".
   const struct
   {
      const char *value;
      const char *shown;
   } steps[] = {{"READY", "Ready"}, {"", "Ready"}, {"Steady", "Steady"}, {"go", "go"}, {"GO", "go"}};
   for (const auto &step : steps)
   {
      Con::setVariableString("$Label::shown", step.value);
      text->beforeRender();
      EXPECT_EQ(std::string(text->getText()), step.shown) << "after \"" << step.value << "\"";
   }
   eval("$readBack = Label.text;");
   EXPECT_EQ(std::string(Con::getVariableString("$readBack")), "go") << "the field reads the shown text";
}

TEST_F(TextCtrlTest, TextIdsComeFromTheLanguageTableAndAnUnsetVariableChangesNothing)
{
   // The label sets no table of its own. It finds one through its parent's langTableMod, whose
   // value "words" leads to the id in $I18N::words.
   eval("new LangTable(Words); $I18N::words = Words.getId(); TextRoot.langTableMod = \"words\";");
   LangFile *english = new LangFile("English");
   // Ids follow the order of adding: "zero" is 0 and "Start game" is 1, so the 7 used below names
   // nothing.
   english->addString("zero");
   english->addString("Start game");
   find<LangTable>("Words")->addLanguage(english);
   GuiTextCtrl *text = label("text = \"Before\";");
   root->awaken();

   // A variable that was never set must not be read as id 0, which would show "zero". The textID
   // field stays empty too.
   eval("Label.setTextID(\"$Words::unset\");");
   EXPECT_EQ(std::string(text->getText()), "Before");
   EXPECT_EQ(std::string(text->getDataField(StringTable->insert("textID"), nullptr)), "");
   eval("$Words::missing = 7; Label.setTextID(\"$Words::missing\");");
   EXPECT_EQ(std::string(text->getText()), "Before") << "an id the table lacks";

   eval("$Words::start = 1; Label.setTextID(\"$Words::start\");");
   EXPECT_EQ(std::string(text->getText()), "Start game");
   EXPECT_EQ(std::string(text->getDataField(StringTable->insert("textID"), nullptr)), "$Words::start");

   // Waking again resolves the id again.
   root->sleep();
   // Without another text in between, the last check would pass even if waking did nothing.
   text->setText("Changed");
   root->awaken();
   EXPECT_EQ(std::string(text->getText()), "Start game");
}

TEST_F(TextCtrlTest, SetTextWithoutAProfileIsIgnored)
{
   // This label has no parent and names no profile. Both the C++ call and the script method must
   // leave its text empty.
   eval("new GuiTextCtrl(Loose);");
   GuiTextCtrl *loose = find<GuiTextCtrl>("Loose");
   loose->setText("ignored");
   EXPECT_EQ(std::string(loose->getText()), "");
   eval("Loose.setText(\"still ignored\");");
   EXPECT_EQ(std::string(loose->getText()), "");
}

TEST_F(TextCtrlTest, AfterAnEditorChangeTheTextIdWinsOverTheTextField)
{
   eval("new LangTable(Edits); $I18N::edits = Edits.getId(); TextRoot.langTableMod = \"edits\";");
   LangFile *english = new LangFile("English");
   english->addString("From the table");
   find<LangTable>("Edits")->addLanguage(english);
   GuiTextCtrl *text = label("text = \"Typed\";");
   root->awaken();
   // Changes only what is shown. The "Typed" from the object block is kept apart and comes back
   // when the editor applies its fields.
   text->setText("Changed by script");
   // An editor wrote the fields: the stored "text" is shown again...
   text->inspectPreApply();
   text->inspectPostApply();
   EXPECT_EQ(std::string(text->getText()), "Typed");
   EXPECT_TRUE(text->isAwake());
   // ...unless a textID names a string.
   eval("$Edits::id = 0; Label.textID = \"$Edits::id\";");
   // Id 0 is a valid id here, the table's first string, and it wins although "Typed" is still
   // stored.
   text->inspectPreApply();
   text->inspectPostApply();
   EXPECT_EQ(std::string(text->getText()), "From the table");
}
