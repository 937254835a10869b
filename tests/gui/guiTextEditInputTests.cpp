// The text editor on the canvas in the engine's window on a private Xvfb:
// paste through the desktop clipboard cut at maxLength, and the text that
// scrolls by a quarter of the field when the caret steps past its right
// edge, read back from the drawn frames.
#include "guiCanvasInputTestSupport.h"

#include "gui/controls/guiTextEditCtrl.h"
#include "platform/platformClipboard.h"
#include "platformLinux/linuxWindow.h"
#include "platformLinux/x11.h"

#include <string>

namespace
{
   const S32 Left = 100, Top = 100, Width = 200, Height = 24;
}

class TextEditInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans Mono\"; fontSize = 14;"
           "   opaque = true; canKeyFocus = true; modal = true; fontColor = \"255 255 255 255\";"
           "   fillColor = \"0 0 0 255\"; cursorColor = \"0 0 0 255\"; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiTextEditCtrl(Edit) { Position = \"" + std::to_string(Left) + " " + std::to_string(Top) +
           "\"; Extent = \"" + std::to_string(Width) + " " + std::to_string(Height) + "\"; });");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mEdit = find<GuiTextEditCtrl>("Edit");
      ASSERT_NE(mEdit, nullptr);
      mEdit->setFirstResponder();
   }

   static GuiEventInfo key(U8 keyCode, U8 modifier = 0)
   {
      GuiEventInfo event;
      event.keyCode = keyCode;
      event.modifier = modifier;
      return event;
   }

   // The lit columns of the field's text band, one flag per column.
   std::vector<bool> litColumns() const
   {
      std::vector<bool> lit(size_t(Width), false);
      for (S32 x = 0; x < Width; x++)
         for (S32 y = Top + 4; y < Top + Height - 4; y++)
            if ((at(Left + x, y) >> 8 & 0xFF) > 128)
               lit[size_t(x)] = true;
      return lit;
   }

   GuiTextEditCtrl *mEdit = nullptr;
};

TEST_F(TextEditInputTest, FivePastedIntoTwoWithMaxLengthFourInsertsTwo)
{
   eval("Edit.maxLength = 4;");
   mEdit->setText("ab");
   mEdit->setCursorPos(1);
   ASSERT_TRUE(Platform::setClipboard("12345"));
   EXPECT_STREQ(Platform::getClipboard(), "12345");
   mEdit->onKeyDown(key(KEY_V, ModifierLeftCtrl));
   EXPECT_EQ(std::string(mEdit->getValue()), "a12b");
   EXPECT_EQ(mEdit->getCursorPos(), 3);
   // Full: another paste adds nothing.
   mEdit->onKeyDown(key(KEY_V, ModifierLeftCtrl));
   EXPECT_EQ(std::string(mEdit->getValue()), "a12b");
}

TEST_F(TextEditInputTest, TheCaretSteppingPastTheRightEdgeScrollsTheTextByAQuarterOfTheField)
{
   // "0123456789" four times: far wider than the field, and every column
   // pattern differs from its neighbours'.
   std::string text;
   for (int i = 0; i < 4; i++)
      text += "0123456789";
   mEdit->setText(text.c_str());
   mEdit->setCursorPos(0);
   draw();
   std::vector<bool> before = litColumns();

   // Step right until the drawn text moves; it moves once, by Width / 4.
   S32 steps = 0;
   std::vector<bool> after;
   for (; steps < 40; steps++)
   {
      mEdit->onKeyDown(key(KEY_RIGHT));
      draw();
      after = litColumns();
      if (after != before)
         break;
   }
   ASSERT_LT(steps, 40) << "the text never scrolled";
   const S32 quarter = Width / 4;
   S32 matches = 0, compared = 0;
   for (S32 x = 10; x + quarter < Width - 10; x++, compared++)
      matches += after[size_t(x)] == before[size_t(x + quarter)];
   EXPECT_EQ(matches, compared) << "the text moved by other than a quarter of the field";
   // The caret had reached the right edge when it moved.
   GFont *font = mEdit->getProfile()->mFont.operator->();
   ASSERT_NE(font, nullptr);
   const S32 advance = font->getCharInfo('0').xIncrement;
   EXPECT_GE(3 + (mEdit->getCursorPos() + 1) * advance, Width - 3);
}

TEST_F(TextEditInputTest, ACharacterAboveFFFFTypedIsOneCharacterOfTwoUnits)
{
   mEdit->setText("a");
   mEdit->setCursorPos(1);
   // U+1F600 on a spare key of the layout, typed through the window: its
   // two UTF-16 units arrive apart.
   Display *display = LinuxWindow::getDisplay();
   int first = 0, last = 0;
   XDisplayKeycodes(display, &first, &last);
   KeySym emoji = 0x0101F600, none = NoSymbol;
   XChangeKeyboardMapping(display, last, 1, &emoji, 1);
   XSync(display, False);
   xdotool("key --delay 50 U1F600");
   pump(4);
   XChangeKeyboardMapping(display, last, 1, &none, 1);
   XSync(display, False);
   EXPECT_EQ(mEdit->getCursorPos(), 3);
   // The engine's texts hold characters up to U+FFFF: the pair reads back
   // as one replacement character.
   EXPECT_EQ(std::string(mEdit->getValue()), "a\xEF\xBF\xBD");
   // One Backspace takes the whole character.
   mEdit->onKeyDown(key(KEY_BACKSPACE));
   EXPECT_EQ(std::string(mEdit->getValue()), "a");
   EXPECT_EQ(mEdit->getCursorPos(), 1);
}

TEST_F(TextEditInputTest, ALowSurrogateAloneOrAHighOneFollowedByALetterTypesOnlyTheLetter)
{
   mEdit->setText("");
   GuiEventInfo low = key(KEY_NULL);
   low.ascii = 0xDE00;
   mEdit->onKeyDown(low);
   GuiEventInfo high = key(KEY_NULL);
   high.ascii = 0xD83D;
   mEdit->onKeyDown(high);
   GuiEventInfo letter = key(KEY_B);
   letter.ascii = 'b';
   mEdit->onKeyDown(letter);
   EXPECT_EQ(std::string(mEdit->getValue()), "b");
   EXPECT_EQ(mEdit->getCursorPos(), 1);
}
