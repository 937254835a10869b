// The rich text editor without a window: typing over a selection, maxChars
// counted in UTF-16 units with its terminator, pastes cut at whole
// characters without NUL, the keys that must do nothing at the ends, Up and
// Down keeping their column, Escape with and without a command (one that
// deletes the control), and the control growing to its parent's height.
#include "gui/guiTestSupport.h"

#include "audio/audio.h"
#include "testing/fakeOpenAL.h"
#include "audio/audioDataBlock.h"
#include "gui/controls/guiMLTextEditCtrl.h"
#include "platform/event.h"

#include <string>

namespace
{
   typedef GuiMLTextEditCtrl Edit;

   GuiEventInfo key(U8 code, U16 ascii = 0, U8 modifier = 0)
   {
      GuiEventInfo event;
      event.keyCode = code;
      event.ascii = ascii;
      event.modifier = modifier;
      return event;
   }

   class MLTextEditTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         sound = new FakeOpenAL::Scope;
         eval("datablock AudioDescription(DeniedDescription) { volume = 1; };"
              "datablock AudioProfile(InputDeniedSound) { filename = \"" + denied.path +
              "\"; description = DeniedDescription; };");
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
              " canKeyFocus = true; modal = true; };");
         canvas = openRootCanvas();
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         closeTestCanvas();
         delete sound;
         GuiTest::TearDown();
      }

      Edit *make(const std::string &text, const std::string &fields = "")
      {
         eval("Root.add(new GuiControl(Holder) { Position = \"10 10\"; Extent = \"300 200\";"
              " new GuiMLTextEditCtrl(Notes) { Position = \"0 0\"; Extent = \"300 16\"; " + fields + " }; });");
         Edit *edit = find<Edit>("Notes");
         if (edit)
         {
            edit->setText(text.c_str(), U32(text.size()));
            edit->reflow();
         }
         return edit;
      }

      static std::string text(Edit *edit)
      {
         UTF8 *copy = edit->getTextBuffer().copyRangeToNewUTF8(0, edit->getTextLength());
         std::string out(reinterpret_cast<const char *>(copy));
         memoryFree(copy);
         return out;
      }

      static void type(Edit *edit, const std::string &characters)
      {
         for (char c : characters)
            edit->onKeyDown(key(KEY_A, U16(U8(c))));
      }

      GuiCanvas *canvas = nullptr;
      FakeOpenAL::ToneFile denied{"denied"};
      FakeOpenAL::Scope *sound = nullptr;
   };
}

TEST_F(MLTextEditTest, ATypedCharacterReplacesTheSelectionAndReturnAndTabInsert)
{
   Edit *edit = make("abcdef");
   ASSERT_NE(edit, nullptr);
   edit->selectRange(1, 4);   // "bcd"
   type(edit, "X");
   EXPECT_EQ(text(edit), "aXef");
   EXPECT_EQ(edit->getCursorPosition(), 2u);
   EXPECT_FALSE(edit->isSelectionActive());
   edit->onKeyDown(key(KEY_RETURN));
   edit->onKeyDown(key(KEY_TAB));
   EXPECT_EQ(text(edit), "aX\n\tef");
   EXPECT_EQ(edit->getCursorPosition(), 4u);

   // Deleting a range moves a cursor after it back and one inside to its start.
   edit->deleteRange(0, 2);
   EXPECT_EQ(text(edit), "\n\tef");
   EXPECT_EQ(edit->getCursorPosition(), 2u);
   edit->selectRange(0, 4);
   edit->onKeyDown(key(KEY_DELETE));
   EXPECT_EQ(text(edit), "");
}

TEST_F(MLTextEditTest, MaxCharsCountsUnitsWithTheTerminatorAndCutsPastesAtWholeCharacters)
{
   Edit *edit = make("", "maxChars = 5;");
   ASSERT_NE(edit, nullptr);
   type(edit, "abcd");
   EXPECT_EQ(text(edit), "abcd");
   EXPECT_EQ(FakeOpenAL::state().played.size(), 0u);
   type(edit, "e");   // the fifth is refused, with the denied sound
   EXPECT_EQ(text(edit), "abcd");
   EXPECT_EQ(FakeOpenAL::state().played.size(), 1u);
   EXPECT_FALSE(edit->insertText("z", 1, 0));
   EXPECT_EQ(FakeOpenAL::state().played.size(), 2u);

   Edit *wide = nullptr;
   eval("Notes.delete();");
   wide = make("", "maxChars = 4;");
   // Three units of room: two-byte and three-byte characters go in whole,
   // counted as one unit each; a byte count ending inside one cuts before it.
   EXPECT_TRUE(wide->insertText("\xc3\xa9\xe2\x82\xac\xc3\xa9\xc3\xa9", 9, 0));
   EXPECT_EQ(text(wide), "\xc3\xa9\xe2\x82\xac\xc3\xa9");
   eval("Notes.delete();");
   wide = make("");
   EXPECT_TRUE(wide->insertText("ab\xe2\x82\xac", 4, 0));   // the euro sign's last byte is not given
   EXPECT_EQ(text(wide), "ab");
   const char withNul[] = {'x', '\0', 'y'};
   EXPECT_TRUE(wide->insertText(withNul, 3, 2));
   EXPECT_EQ(text(wide), "abxy");
}

TEST_F(MLTextEditTest, KeysAtTheEndsDoNothingAndUpDownKeepTheColumn)
{
   Edit *edit = make("aaaaaaaaaa\naaa\naaaaaaaaaa");
   ASSERT_NE(edit, nullptr);
   const std::string original = text(edit);
   edit->setCursorPosition(0);
   edit->onKeyDown(key(KEY_BACKSPACE));
   edit->onKeyDown(key(KEY_UP));
   EXPECT_EQ(edit->getCursorPosition(), 0u);
   edit->setCursorPosition(S32(original.size()));
   edit->onKeyDown(key(KEY_DELETE));
   edit->onKeyDown(key(KEY_DOWN));
   EXPECT_EQ(text(edit), original);
   EXPECT_EQ(edit->getCursorPosition(), U32(original.size()));

   // From column 8 of line 1, Down twice passes the short line and comes
   // back to column 8 of line 3; Up twice returns to line 1's column 8.
   edit->setCursorPosition(8);
   edit->onKeyDown(key(KEY_DOWN));
   EXPECT_EQ(edit->getCursorPosition(), 14u);   // the end of the short line
   edit->onKeyDown(key(KEY_DOWN));
   EXPECT_EQ(edit->getCursorPosition(), 15u + 8u);
   edit->onKeyDown(key(KEY_UP));
   edit->onKeyDown(key(KEY_UP));
   EXPECT_EQ(edit->getCursorPosition(), 8u);

   edit->onKeyDown(key(KEY_HOME));
   EXPECT_EQ(edit->getCursorPosition(), 0u);
   edit->onKeyDown(key(KEY_END));
   EXPECT_EQ(edit->getCursorPosition(), 10u);
   edit->onKeyDown(key(KEY_BACKSPACE));
   EXPECT_EQ(text(edit), "aaaaaaaaa\naaa\naaaaaaaaaa");
}

TEST_F(MLTextEditTest, EscapePassesOnWithoutACommandAndACommandMayDeleteTheControl)
{
   Edit *edit = make("abc");
   ASSERT_NE(edit, nullptr);
   EXPECT_FALSE(edit->onKeyDown(key(KEY_ESCAPE)));   // to the parent, which does not want it
   eval("Notes.escapeCommand = \"$escaped = 1; Notes.delete();\";");
   EXPECT_TRUE(edit->onKeyDown(key(KEY_ESCAPE)));
   EXPECT_EQ(std::string(Con::getVariableString("$escaped")), "1");
   EXPECT_EQ(find<Edit>("Notes"), nullptr);
}

TEST_F(MLTextEditTest, TheControlGrowsToItsParentsHeight)
{
   Edit *edit = make("short");
   ASSERT_NE(edit, nullptr);
   EXPECT_EQ(edit->getExtent().y, 200);
}
