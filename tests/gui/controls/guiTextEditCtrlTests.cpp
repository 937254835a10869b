// The text editor driven through its handlers under a canvas without a
// window: the history, numbers-only input, maxLength, overwrite, paste,
// undo (also during a mouse drag), selection keys and mouse, password mode
// and the cuts that must never split a character.
#include "gui/guiTestSupport.h"

#include "audio/audio.h"
#include "testing/fakeOpenAL.h"
#include "audio/audioDataBlock.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

#include <string>

namespace
{
   // Feeds key and mouse events straight into a text editor's handlers and checks its text,
   // cursor, selection, history and script callbacks. SetUp puts a fake sound library in place
   // first, so that refused input can be counted by the sounds played. Each test makes its editor
   // through editor(), which names it Edit and gives it the focus, and then types with type() or
   // enter(). The real canvas supplies focus and mouse coordinates, but nothing is drawn, so
   // frame-by-frame work is run by calling beforeRender.
   class TextEditTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         sound = new FakeOpenAL::Scope;
         defaultProfile();
         eval("new GuiControlProfile(EditProfile) { canKeyFocus = true; };");
         // The denied sound is the one sound set up here, which is why deniedCount can simply
         // count whatever was played.
         eval("datablock AudioDescription(DeniedDescription) { volume = 1; };"
              "datablock AudioProfile(InputDeniedSound) { filename = \"" + denied.path +
              "\"; description = DeniedDescription; };");
         eval("new GuiControl(EditRoot) { Extent = \"640 480\"; };");
         root = find<GuiControl>("EditRoot");
         canvas = openTestCanvas(root);
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         closeTestCanvas();
         // The fake sound library is removed only after the canvas and its controls are closed, as
         // it was put in place before them.
         delete sound;
         GuiTest::TearDown();
      }

      GuiTextEditCtrl *editor(const std::string &fields = "", const char *className = "GuiTextEditCtrl")
      {
         // The caller's fields come after the defaults. The name Edit is what the scripts and the
         // Edit:: callbacks refer to.
         eval(std::string("EditRoot.add(new ") + className + "(Edit) { Profile = \"EditProfile\"; Position = \"10 10\";"
              " Extent = \"200 24\"; " + fields + " });");
         GuiTextEditCtrl *edit = find<GuiTextEditCtrl>("Edit");
         // A failed creation leaves edit null. The caller's ASSERT_NE then reports it instead of a
         // crash here.
         if (edit)
            edit->setFirstResponder();
         return edit;
      }

      static GuiEventInfo key(U8 keyCode, U8 modifier = 0, U16 ascii = 0)
      {
         GuiEventInfo event;
         event.keyCode = keyCode;
         event.modifier = modifier;
         event.ascii = ascii;
         return event;
      }

      static void type(GuiTextEditCtrl *edit, const std::string &text)
      {
         // Each character is sent with the same key code because the ascii value decides what is
         // inserted. Pass plain ASCII only: where char is signed, a byte above 127 would be
         // sign-extended by the cast.
         for (char c : text)
            edit->onKeyDown(key(KEY_A, 0, U16(c)));
      }

      static void enter(GuiTextEditCtrl *edit, const std::string &line)
      {
         type(edit, line);
         edit->onKeyDown(key(KEY_RETURN));
      }

      static std::string text(GuiTextEditCtrl *edit) { return edit->getValue(); }
      // Counts since SetUp and is not reset within a test, so expected numbers add up.
      static size_t deniedCount() { return FakeOpenAL::state().played.size(); }

      FakeOpenAL::ToneFile denied{"denied"};
      FakeOpenAL::Scope *sound = nullptr;

      GuiControl *root = nullptr;
      GuiCanvas *canvas = nullptr;
   };
}

TEST_F(TextEditTest, TheHistoryKeepsTheNewestLinesAndIsBrowsedWithUpAndDown)
{
   GuiTextEditCtrl *edit = editor("historySize = 3;");
   ASSERT_NE(edit, nullptr);
   for (const char *line : {"L1", "L2", "L3", "L4"})
   {
      enter(edit, line);
      // Return leaves the line in the editor, so it has to be emptied before the next one is
      // typed.
      edit->setText("");
   }
   // With room for three lines, the fourth pushes out the oldest, "L1".
   EXPECT_EQ(edit->historyLines(), (std::vector<std::string>{"L2", "L3", "L4"}));
   // The fourth Up is already at the oldest line and stays there.
   const char *ups[] = {"L4", "L3", "L2", "L2"};
   for (const char *expected : ups)
   {
      edit->onKeyDown(key(KEY_UP));
      EXPECT_EQ(text(edit), expected);
   }
   // One Down past the newest line empties the editor.
   for (const char *expected : {"L3", "L4", ""})
   {
      edit->onKeyDown(key(KEY_DOWN));
      EXPECT_EQ(text(edit), expected);
   }

   // Return twice on the same text stores it once.
   enter(edit, "L5");
   edit->onKeyDown(key(KEY_RETURN));
   EXPECT_EQ(edit->historyLines(), (std::vector<std::string>{"L3", "L4", "L5"}));

   // An old line that was edited is stored before browsing on.
   edit->onKeyDown(key(KEY_UP));
   // Up has recalled "L5" with the cursor at its end, so this makes "L5x". The next Up stores that
   // as a new line, leaves "L5" itself unchanged and drops "L3" to keep to three lines.
   type(edit, "x");
   edit->onKeyDown(key(KEY_UP));
   EXPECT_EQ(edit->historyLines(), (std::vector<std::string>{"L4", "L5", "L5x"}));
}

TEST_F(TextEditTest, ANegativeHistorySizeAndAPasswordKeepNoHistory)
{
   // A negative size must behave like 0 and not turn into a huge count.
   GuiTextEditCtrl *edit = editor("historySize = -5;");
   ASSERT_NE(edit, nullptr);
   enter(edit, "one");
   EXPECT_TRUE(edit->historyLines().empty());
   // Frees the name Edit for the next editor.
   edit->deleteObject();

   edit = editor("historySize = 4; password = true;");
   enter(edit, "secret");
   // Scripts still read the password.
   eval("$got = Edit.getText();");
   EXPECT_STREQ(Con::getVariableString("$got"), "secret");
   // Losing the focus must not store the password either, and Up afterwards finds nothing to
   // recall.
   edit->focusLost();
   EXPECT_TRUE(edit->historyLines().empty());
   edit->setText("");
   edit->onKeyDown(key(KEY_UP));
   EXPECT_EQ(text(edit), "");
}

TEST_F(TextEditTest, NumbersOnlyTakesDigitsAndOneLeadingMinus)
{
   // The setting belongs to the profile and not to the control.
   eval("EditProfile.numbersOnly = true;");
   GuiTextEditCtrl *edit = editor();
   ASSERT_NE(edit, nullptr);
   type(edit, "-12");
   EXPECT_EQ(text(edit), "-12");
   EXPECT_EQ(deniedCount(), 0u);

   type(edit, "-a");   // a minus after a digit, a letter
   EXPECT_EQ(text(edit), "-12");
   EXPECT_EQ(deniedCount(), 2u);

   // A minus at position 0 is normally accepted, but here it would give "--12". This is the third
   // refusal.
   edit->setCursorPos(0);
   type(edit, "-");   // the text starts with one already
   EXPECT_EQ(text(edit), "-12");
   // Insert switches to overwriting. The new minus takes the place of the old one, so the result
   // is valid and the count stays at 3.
   edit->onKeyDown(key(KEY_INSERT));
   type(edit, "-");   // overwrite: replaces it
   EXPECT_EQ(text(edit), "-12");
   EXPECT_EQ(deniedCount(), 3u);
}

TEST_F(TextEditTest, MaxLengthRefusesWithTheDeniedSoundAndStillRunsTheCommand)
{
   GuiTextEditCtrl *edit = editor("maxLength = 3; Command = \"$commands++;\";");
   ASSERT_NE(edit, nullptr);
   Con::setVariableInt("$commands", 0);
   type(edit, "abcd");
   EXPECT_EQ(text(edit), "abc");
   EXPECT_EQ(deniedCount(), 1u);
   // Four keys ran Command four times, including the refused "d".
   EXPECT_EQ(Con::getVariableInt("$commands"), 4);

   // Overwriting keeps the length at 3, so a full editor still accepts the key.
   edit->onKeyDown(key(KEY_INSERT));
   edit->setCursorPos(0);
   type(edit, "X");
   EXPECT_EQ(text(edit), "Xbc");
   EXPECT_EQ(deniedCount(), 1u);
}

TEST_F(TextEditTest, UndoSwapsBackAndForthAlsoDuringAMouseDrag)
{
   GuiTextEditCtrl *edit = editor();
   ASSERT_NE(edit, nullptr);
   edit->setText("ab");
   type(edit, "c");
   // Undo keeps a single earlier state and swaps it with the current one, so a second Ctrl+Z works
   // as redo.
   edit->onKeyDown(key(KEY_Z, ModifierLeftCtrl));
   EXPECT_EQ(text(edit), "ab");
   edit->onKeyDown(key(KEY_Z, ModifierLeftCtrl));
   EXPECT_EQ(text(edit), "abc");

   GuiEventInfo press;
   press.mousePoint = Point2I(15, 20);
   press.mouseClickCount = 1;
   // The button stays down during the next key: undo has to work while the mouse is captured.
   edit->onMouseDown(press);
   edit->onKeyDown(key(KEY_Z, ModifierLeftCtrl));
   EXPECT_EQ(text(edit), "ab");
   edit->onMouseUp(press);
}

TEST_F(TextEditTest, SelectionKeysCopyCutAndTheDoubleClick)
{
   GuiTextEditCtrl *edit = editor();
   ASSERT_NE(edit, nullptr);
   edit->setText("hello");
   edit->setCursorPos(3);
   // Selecting backwards from 3 leaves the cursor at 0, while the block is still given with its
   // smaller end first.
   edit->onKeyDown(key(KEY_HOME, ModifierLeftShift));
   EXPECT_EQ(edit->getBlockStart(), 0);
   EXPECT_EQ(edit->getBlockEnd(), 3);
   EXPECT_EQ(edit->getCursorPos(), 0);

   edit->onKeyDown(key(KEY_C, ModifierLeftCtrl));   // copy drops the selection
   EXPECT_EQ(edit->getBlockEnd(), 0);

   // The cursor is still at 0 after the copy, so Shift+End takes in the whole text and Backspace
   // empties it.
   edit->onKeyDown(key(KEY_END, ModifierLeftShift));
   edit->onKeyDown(key(KEY_BACKSPACE));
   EXPECT_EQ(text(edit), "");

   edit->setText("word");
   GuiEventInfo click;
   click.mousePoint = Point2I(20, 20);
   // A click count of 2 selects the whole word under the pointer.
   click.mouseClickCount = 2;
   edit->onMouseDown(click);
   edit->onMouseUp(click);
   EXPECT_EQ(edit->getBlockStart(), 0);
   EXPECT_EQ(edit->getBlockEnd(), 4);
}

TEST_F(TextEditTest, DraggingLeftOfTheControlScrollsOneCharacterPerFrame)
{
   GuiTextEditCtrl *edit = editor();
   ASSERT_NE(edit, nullptr);
   edit->setText("abcdef");
   GuiEventInfo event;
   // Far to the right of the short text, so the cursor lands behind the last character.
   event.mousePoint = Point2I(200, 20);
   event.mouseClickCount = 1;
   edit->onMouseDown(event);
   EXPECT_EQ(edit->getCursorPos(), 6);
   event.mousePoint = Point2I(2, 20);
   edit->onMouseDragged(event);
   // The pointer rests left of the control, which starts at x 10. The drag event itself does not
   // move the cursor; each frame moves it by one, so four frames take it from 6 to 2.
   for (S32 frame = 0; frame < 4; frame++)
      edit->beforeRender();
   EXPECT_EQ(edit->getCursorPos(), 2);
   edit->onMouseUp(event);
}

TEST_F(TextEditTest, EmptyTextsEmptyTheBufferAndTheDisplayText)
{
   GuiTextEditCtrl *edit = editor("text = \"start\";");
   ASSERT_NE(edit, nullptr);
   EXPECT_EQ(text(edit), "start");
   // Emptying is tried through the field and then through the script method. The buffer behind
   // getValue and the display text behind getText must both end up empty.
   eval("Edit.text = \"\";");
   EXPECT_EQ(text(edit), "");
   EXPECT_STREQ(edit->getText(), "");
   edit->setText("again");
   eval("Edit.setText(\"\");");
   EXPECT_EQ(text(edit), "");
   // The "x" shows that the assignment ran, since a variable that was never set would also read as
   // empty.
   eval("$got = \"x\" @ Edit.getText();");
   EXPECT_STREQ(Con::getVariableString("$got"), "x");
}

TEST_F(TextEditTest, GetTextAndTheHistoryNeverEndInsideACharacter)
{
   GuiTextEditCtrl *edit = editor("historySize = 2;");
   ASSERT_NE(edit, nullptr);
   // 1023 ASCII bytes then a three-byte character: getText's 1024 bytes
   // hold the 1023 and the terminator, never a part of the character.
   std::string line(1023, 'a');
   line += "\xE2\x82\xAC";
   edit->setText(line.c_str());
   eval("$got = Edit.getText();");
   EXPECT_EQ(std::string(Con::getVariableString("$got")).size(), 1023u);

   // A whole 1024-unit line is kept; a pair that would cross it is dropped.
   std::string units(1024, 'b');
   edit->setValue(units.c_str());
   edit->onKeyDown(key(KEY_RETURN));
   // Stops here if nothing was stored, because the next line indexes the history.
   ASSERT_EQ(edit->historyLines().size(), 1u);
   EXPECT_EQ(edit->historyLines()[0].size(), 1024u);
   std::vector<UTF16> pair(1023, UTF16('c'));
   pair.insert(pair.end(), {0xD83D, 0xDE00, 0});   // a surrogate pair at units 1023 and 1024
   edit->setTextUTF16(pair.data());
   edit->onKeyDown(key(KEY_RETURN));
   // The first half of the pair would be unit 1024 and the second unit 1025. Keeping only the
   // first would leave half a character, so both go.
   EXPECT_EQ(edit->historyLines()[1], std::string(1023, 'c'));
}

TEST_F(TextEditTest, ReturnRunsAltCommandAndOnReturnAndEscapeItsCommand)
{
   // onReturn gets the control alone: a second parameter stays empty.
   eval("function Edit::onReturn(%this, %extra) { $returned = %this.getText(); $extra = \"[\" @ %extra @ \"]\"; }");
   GuiTextEditCtrl *edit = editor("AltCommand = \"$alt = $ThisControl;\"; escapeCommand = \"$escaped = 1;\";");
   ASSERT_NE(edit, nullptr);
   type(edit, "go");
   // One Return runs both AltCommand and the onReturn callback.
   edit->onKeyDown(key(KEY_RETURN));
   EXPECT_EQ(Con::getVariableInt("$alt"), S32(edit->getId()));
   EXPECT_STREQ(Con::getVariableString("$returned"), "go");
   EXPECT_STREQ(Con::getVariableString("$extra"), "[]");
   edit->onKeyDown(key(KEY_ESCAPE));
   EXPECT_EQ(Con::getVariableInt("$escaped"), 1);
}

TEST_F(TextEditTest, ACommandThatDeletesTheEditorEndsTheKey)
{
   // The editor is deleted from inside its own key handler. The variable keeps its old value, so
   // nothing is written to it after Command has deleted the control.
   GuiTextEditCtrl *edit = editor("Command = \"Edit.delete();\"; Variable = \"$edited\";");
   ASSERT_NE(edit, nullptr);
   Con::setVariableString("$edited", "untouched");
   // Only one character may be typed: type would send a second one through a dangling pointer.
   type(edit, "a");
   EXPECT_EQ(find<GuiTextEditCtrl>("Edit"), nullptr);
   EXPECT_STREQ(Con::getVariableString("$edited"), "untouched");
}

TEST_F(TextEditTest, ALongerPasswordMaskIsHitTestedAsItIsDrawn)
{
   GuiTextEditCtrl *edit = editor("password = true; passwordMask = \"##\";");
   ASSERT_NE(edit, nullptr);
   edit->setText("abcd");
   GFont *font = edit->getProfile()->mFont.operator->();
   ASSERT_NE(font, nullptr);
   // Each hidden character is drawn as the whole mask, so one step is the width of "##" and not of
   // a single sign or the real letter.
   const S32 mask = font->measure("##");
   // The text starts at the margin (3) right of the control's left (10).
   GuiEventInfo click;
   click.mouseClickCount = 1;
   // Aims at the middle of the third mask. With a mask 16 wide, x is 10 + 3 + 32 + 8 = 53, and the
   // cursor goes before the third character.
   click.mousePoint = Point2I(10 + 3 + mask * 2 + mask / 2, 20);
   edit->onMouseDown(click);
   edit->onMouseUp(click);
   EXPECT_EQ(edit->getCursorPos(), 2);
}
