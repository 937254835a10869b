/*
 * Loads a keyboard layout into a virtual X server with setxkbmap, builds the engine's character
 * table from it and looks keys up in both directions. The layout has to be set before
 * buildAsciiTable() runs. Each test has its own server, and teardown clears the table and closes
 * the display connection before the server object is destroyed.
 */
#include "platform/keyCodes.h"
#include "platform/platformProcess.h"
#include "platformLinux/linuxWindow.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

class KeyboardLayoutTest : public ::testing::Test
{
protected:
   void SetUp() override { ASSERT_TRUE(xvfb.start()); }
   void TearDown() override
   {
      Input::clearAsciiTable();
      LinuxWindow::closeDisplay();
   }
   XvfbDisplay xvfb;
};

TEST_F(KeyboardLayoutTest, AUsLayoutGivesLowerAndUpperCharacters)
{
   ASSERT_EQ(xvfb.run("setxkbmap us"), 0);
   Input::buildAsciiTable();
   EXPECT_EQ(Input::getAscii(KEY_A, Input::LowerState), 'a');
   EXPECT_EQ(Input::getAscii(KEY_A, Input::UpperState), 'A');
   EXPECT_EQ(Input::getAscii(KEY_1, Input::UpperState), '!');
   EXPECT_EQ(Input::getAscii(KEY_SPACE, Input::LowerState), ' ');
   // The reverse lookup gives only the key, not the shift state: 'A' and '?' are both shifted
   // characters on this layout.
   EXPECT_EQ(Input::getKeyCode('A'), KEY_A);
   EXPECT_EQ(Input::getKeyCode('?'), KEY_SLASH);
}

TEST_F(KeyboardLayoutTest, ADeadKeyIsMarkedAndLeavesNoAccentBehind)
{
   // On a French layout the key right of P is the circumflex dead key.
   ASSERT_EQ(xvfb.run("setxkbmap fr"), 0);
   Input::buildAsciiTable();
   Input::KeyCharacter circumflex = Input::getAsciiEntry(KEY_LBRACKET, Input::LowerState);
   EXPECT_EQ(circumflex.character, '^');
   EXPECT_TRUE(circumflex.dead);
   // The key after it still types its own character.
   Input::KeyCharacter next = Input::getAsciiEntry(KEY_RBRACKET, Input::LowerState);
   EXPECT_EQ(next.character, '$');
   EXPECT_FALSE(next.dead);
   EXPECT_EQ(Input::getAscii(KEY_Q, Input::LowerState), 'a');   // AZERTY
}
