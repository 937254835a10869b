/*
 * Checks the lookups between keyboard scan codes, virtual-key numbers, characters and KeyCode
 * values. The scan code and virtual-key tests call static lookups and need no setup. The character
 * test fills the ASCII table behind Input, which outlives the test, so it clears that table both
 * before and after use.
 */
#include "platform/keyCodes.h"
#include "platform/platformInput.h"

#include <gtest/gtest.h>

TEST(KeyCodes, ScanCodesMapBothWays)
{
   const struct
   {
      U32 scanCode;
      KeyCode key;
   } cases[] = {
      {0x01, KEY_ESCAPE}, {0x0B, KEY_0},          {0x1E, KEY_A},         {0x36, KEY_RSHIFT},
      {0x2A, KEY_LSHIFT}, {0x9C, KEY_NUMPADENTER}, {0xB8, KEY_RALT},     {0xDD, KEY_WIN_APPS},
      {0x56, KEY_OEM_102}, {0x66, KEY_F15},       {0xC5, KEY_PAUSE},     {0x136, KEY_RSHIFT},
   };
   for (const auto &c : cases)
   {
      EXPECT_EQ(DInputDevice::scanCodeToKeyCode(c.scanCode), c.key) << c.scanCode;
      // Only the low byte survives the way back: 0x136 gives KEY_RSHIFT, and KEY_RSHIFT gives
      // 0x136 & 0xFF = 0x36, the code of the plain 0x36 row.
      EXPECT_EQ(DInputDevice::keyCodeToScanCode(c.key), c.scanCode & 0xFF) << c.key;
   }
   EXPECT_EQ(DInputDevice::scanCodeToKeyCode(0x54), KEY_NULL);
   EXPECT_EQ(DInputDevice::keyCodeToScanCode(KEY_HELP), 0u);
   EXPECT_EQ(DInputDevice::keyCodeToScanCode(KEY_BUTTON0), 0u);
}

TEST(KeyCodes, ScanCodeMapHasExactly109KeysAndIsItsOwnInverse)
{
   int keys = 0;
   for (U32 scan = 0; scan < 256; scan++)
   {
      KeyCode key = DInputDevice::scanCodeToKeyCode(scan);
      if (key == KEY_NULL)
         continue;
      keys++;
      // The round trip fails if two scan codes share one key, since the reverse lookup can return
      // just one of them.
      EXPECT_EQ(DInputDevice::keyCodeToScanCode(key), scan);
   }
   EXPECT_EQ(keys, 109);
}

TEST(KeyCodes, VirtualKeysMapToTheirKeys)
{
   EXPECT_EQ(Input::virtualKeyToKeyCode(0x10), KEY_SHIFT);
   EXPECT_EQ(Input::virtualKeyToKeyCode(0x41), KEY_A);
   EXPECT_EQ(Input::virtualKeyToKeyCode(0x5A), KEY_Z);
   EXPECT_EQ(Input::virtualKeyToKeyCode(0x69), KEY_NUMPAD9);
   EXPECT_EQ(Input::virtualKeyToKeyCode(0x87), KEY_F24);
   EXPECT_EQ(Input::virtualKeyToKeyCode(0xE2), KEY_OEM_102);
   EXPECT_EQ(Input::virtualKeyToKeyCode(0x1A5), KEY_RALT);   // low 8 bits
   EXPECT_EQ(Input::virtualKeyToKeyCode(0x07), KEY_NULL);
}

TEST(KeyCodes, CharacterLookupsSearchLowerThenUpperThenGoofy)
{
   Input::clearAsciiTable();
   Input::setAsciiEntry(KEY_A, Input::LowerState, {'a', false});
   Input::setAsciiEntry(KEY_A, Input::UpperState, {'A', false});
   Input::setAsciiEntry(KEY_Q, Input::GoofyState, {'@', false});
   Input::setAsciiEntry(KEY_2, Input::UpperState, {'@', false});
   EXPECT_EQ(Input::getAscii(KEY_A, 0), 'a');
   EXPECT_EQ(Input::getAscii(KEY_A, 1), 'A');
   // Nothing was stored for KEY_A beyond the lower and upper states, so 3 gives 0 rather than
   // falling back to 'a'.
   EXPECT_EQ(Input::getAscii(KEY_A, 3), 0);
   EXPECT_EQ(Input::getAscii(KEY_BUTTON0, 0), 0);
   EXPECT_EQ(Input::getKeyCode('A'), KEY_A);
   EXPECT_EQ(Input::getKeyCode('@'), KEY_2);   // upper before goofy
   EXPECT_EQ(Input::getKeyCode('#'), KEY_NULL);
   EXPECT_EQ(Input::getKeyCode(0), KEY_NULL);
   Input::clearAsciiTable();
}
