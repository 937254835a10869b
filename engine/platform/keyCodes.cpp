/*
 * Translates scan codes and virtual keys into KeyCode values and keeps a table of the character
 * each key gives in each modifier state. The two maps are built from constant pair lists on first
 * use and do not change afterwards, so a lookup is a plain array read. The character table is
 * filled at run time through clearAsciiTable and setAsciiEntry, and getKeyCode searches it in the
 * opposite direction, from character to key. Input without an entry gives KEY_NULL or 0 rather
 * than an error.
 */
#include "platform/keyCodes.h"
#include "platform/platformInput.h"

namespace
{
   // Each code and each key should appear in one pair only, since ScanCodeMap lets the last pair
   // win. Extended keys have their own codes: 0x1C is KEY_RETURN and 0x9C, which is 0x1C + 0x80,
   // is KEY_NUMPADENTER.
   struct ScanPair
   {
      U8 scanCode;
      KeyCode key;
   };

   // The 109 scan codes that have a key.
   const ScanPair ScanPairs[] = {
      {0x01, KEY_ESCAPE},    {0x02, KEY_1},          {0x03, KEY_2},          {0x04, KEY_3},
      {0x05, KEY_4},         {0x06, KEY_5},          {0x07, KEY_6},          {0x08, KEY_7},
      {0x09, KEY_8},         {0x0A, KEY_9},          {0x0B, KEY_0},          {0x0C, KEY_MINUS},
      {0x0D, KEY_EQUALS},    {0x0E, KEY_BACKSPACE},  {0x0F, KEY_TAB},        {0x10, KEY_Q},
      {0x11, KEY_W},         {0x12, KEY_E},          {0x13, KEY_R},          {0x14, KEY_T},
      {0x15, KEY_Y},         {0x16, KEY_U},          {0x17, KEY_I},          {0x18, KEY_O},
      {0x19, KEY_P},         {0x1A, KEY_LBRACKET},   {0x1B, KEY_RBRACKET},   {0x1C, KEY_RETURN},
      {0x1D, KEY_LCONTROL},  {0x1E, KEY_A},          {0x1F, KEY_S},          {0x20, KEY_D},
      {0x21, KEY_F},         {0x22, KEY_G},          {0x23, KEY_H},          {0x24, KEY_J},
      {0x25, KEY_K},         {0x26, KEY_L},          {0x27, KEY_SEMICOLON},  {0x28, KEY_APOSTROPHE},
      {0x29, KEY_TILDE},     {0x2A, KEY_LSHIFT},     {0x2B, KEY_BACKSLASH},  {0x2C, KEY_Z},
      {0x2D, KEY_X},         {0x2E, KEY_C},          {0x2F, KEY_V},          {0x30, KEY_B},
      {0x31, KEY_N},         {0x32, KEY_M},          {0x33, KEY_COMMA},      {0x34, KEY_PERIOD},
      {0x35, KEY_SLASH},     {0x36, KEY_RSHIFT},     {0x37, KEY_MULTIPLY},   {0x38, KEY_LALT},
      {0x39, KEY_SPACE},     {0x3A, KEY_CAPSLOCK},   {0x3B, KEY_F1},         {0x3C, KEY_F2},
      {0x3D, KEY_F3},        {0x3E, KEY_F4},         {0x3F, KEY_F5},         {0x40, KEY_F6},
      {0x41, KEY_F7},        {0x42, KEY_F8},         {0x43, KEY_F9},         {0x44, KEY_F10},
      {0x45, KEY_NUMLOCK},   {0x46, KEY_SCROLLLOCK}, {0x47, KEY_NUMPAD7},    {0x48, KEY_NUMPAD8},
      {0x49, KEY_NUMPAD9},   {0x4A, KEY_SUBTRACT},   {0x4B, KEY_NUMPAD4},    {0x4C, KEY_NUMPAD5},
      {0x4D, KEY_NUMPAD6},   {0x4E, KEY_ADD},        {0x4F, KEY_NUMPAD1},    {0x50, KEY_NUMPAD2},
      {0x51, KEY_NUMPAD3},   {0x52, KEY_NUMPAD0},    {0x53, KEY_DECIMAL},    {0x56, KEY_OEM_102},
      {0x57, KEY_F11},       {0x58, KEY_F12},        {0x64, KEY_F13},        {0x65, KEY_F14},
      {0x66, KEY_F15},       {0x9C, KEY_NUMPADENTER},{0x9D, KEY_RCONTROL},   {0xB3, KEY_SEPARATOR},
      {0xB5, KEY_DIVIDE},    {0xB7, KEY_PRINT},      {0xB8, KEY_RALT},       {0xC5, KEY_PAUSE},
      {0xC7, KEY_HOME},      {0xC8, KEY_UP},         {0xC9, KEY_PAGE_UP},    {0xCB, KEY_LEFT},
      {0xCD, KEY_RIGHT},     {0xCF, KEY_END},        {0xD0, KEY_DOWN},       {0xD1, KEY_PAGE_DOWN},
      {0xD2, KEY_INSERT},    {0xD3, KEY_DELETE},     {0xDB, KEY_WIN_LWINDOW},{0xDC, KEY_WIN_RWINDOW},
      {0xDD, KEY_WIN_APPS},
   };
   // Adding or dropping a pair means changing this count with it.
   static_assert(sizeof(ScanPairs) / sizeof(ScanPairs[0]) == 109, "scan-code pairs");

   // Virtual keys include the side-neutral KEY_SHIFT, KEY_CONTROL and KEY_ALT (0x10 to 0x12)
   // besides the left and right ones (0xA0 to 0xA5); the scan pairs know only the latter.
   struct VirtualPair
   {
      U8 virtualKey;
      KeyCode key;
   };

   // Single keys of the virtual-key map; the runs of digits, letters,
   // numpad digits and function keys are added by VirtualKeyMap below.
   const VirtualPair VirtualPairs[] = {
      {0x08, KEY_BACKSPACE},  {0x09, KEY_TAB},         {0x0D, KEY_RETURN},      {0x10, KEY_SHIFT},
      {0x11, KEY_CONTROL},    {0x12, KEY_ALT},         {0x13, KEY_PAUSE},       {0x14, KEY_CAPSLOCK},
      {0x1B, KEY_ESCAPE},     {0x20, KEY_SPACE},       {0x21, KEY_PAGE_UP},     {0x22, KEY_PAGE_DOWN},
      {0x23, KEY_END},        {0x24, KEY_HOME},        {0x25, KEY_LEFT},        {0x26, KEY_UP},
      {0x27, KEY_RIGHT},      {0x28, KEY_DOWN},        {0x2A, KEY_PRINT},       {0x2D, KEY_INSERT},
      {0x2E, KEY_DELETE},     {0x2F, KEY_HELP},        {0x5B, KEY_WIN_LWINDOW}, {0x5C, KEY_WIN_RWINDOW},
      {0x5D, KEY_WIN_APPS},   {0x6A, KEY_MULTIPLY},    {0x6B, KEY_ADD},         {0x6C, KEY_SEPARATOR},
      {0x6D, KEY_SUBTRACT},   {0x6E, KEY_DECIMAL},     {0x6F, KEY_DIVIDE},      {0x90, KEY_NUMLOCK},
      {0x91, KEY_SCROLLLOCK}, {0xA0, KEY_LSHIFT},      {0xA1, KEY_RSHIFT},      {0xA2, KEY_LCONTROL},
      {0xA3, KEY_RCONTROL},   {0xA4, KEY_LALT},        {0xA5, KEY_RALT},        {0xBA, KEY_SEMICOLON},
      {0xBB, KEY_EQUALS},     {0xBC, KEY_COMMA},       {0xBD, KEY_MINUS},       {0xBE, KEY_PERIOD},
      {0xBF, KEY_SLASH},      {0xC0, KEY_TILDE},       {0xDB, KEY_LBRACKET},    {0xDC, KEY_BACKSLASH},
      {0xDD, KEY_RBRACKET},   {0xDE, KEY_APOSTROPHE},  {0xE2, KEY_OEM_102},
   };

   struct ScanCodeMap
   {
      KeyCode toKey[256];
      // Indexed by KeyCode, 0 to 128. KEY_OEM_102 is the highest key in ScanPairs; a pair with a
      // higher one would write past the end, so the size must grow with it.
      U8 toScan[KEY_OEM_102 + 1];

      // Zeroing both arrays first makes unlisted scan codes read as KEY_NULL and unlisted keys as
      // scan code 0.
      ScanCodeMap() : toKey{}, toScan{}
      {
         for (const ScanPair &pair : ScanPairs)
         {
            toKey[pair.scanCode] = pair.key;
            toScan[pair.key] = pair.scanCode;
         }
      }
   };

   struct VirtualKeyMap
   {
      KeyCode toKey[256];

      VirtualKeyMap() : toKey{}
      {
         for (const VirtualPair &pair : VirtualPairs)
            toKey[pair.virtualKey] = pair.key;
         // The runs rely on consecutive enum values with the zero first: 0x35 gives 23 + 5 = 28,
         // KEY_5, and 0x65 gives 70 + 5 = 75, KEY_NUMPAD5.
         for (U32 i = 0; i < 10; i++)
         {
            toKey[0x30 + i] = KeyCode(KEY_0 + i);
            toKey[0x60 + i] = KeyCode(KEY_NUMPAD0 + i);
         }
         for (U32 i = 0; i < 26; i++)
            toKey[0x41 + i] = KeyCode(KEY_A + i);
         // The last step maps 0x87 to 87 + 23 = 110, KEY_F24, just below KEY_NUMLOCK at 111.
         for (U32 i = 0; i < 24; i++)
            toKey[0x70 + i] = KeyCode(KEY_F1 + i);
      }
   };

   // A local static is built on the first call, so the map is ready even when another file's
   // static constructor asks for it.
   const ScanCodeMap &scanCodeMap()
   {
      static const ScanCodeMap map;
      return map;
   }

   const VirtualKeyMap &virtualKeyMap()
   {
      static const VirtualKeyMap map;
      return map;
   }

   // One row for each code from 0 to 128. KEY_OPT (144), the mouse buttons (from 256) and the axes
   // lie above and have no characters.
   const U32 AsciiTableKeys = KEY_OEM_102 + 1;
   const U32 AsciiStates = 3;
   Input::KeyCharacter asciiTable[AsciiTableKeys][AsciiStates];
}

KeyCode DInputDevice::scanCodeToKeyCode(U32 scanCode)
{
   // Only the low byte counts, which keeps the index inside the 256 entries: 0x11C is looked up as
   // 0x1C.
   return scanCodeMap().toKey[scanCode & 0xFF];
}

U32 DInputDevice::keyCodeToScanCode(U32 keyCode)
{
   // sizeof equals the number of entries because toScan holds single bytes. KEY_SHIFT is in range
   // but in no scan pair, so it gives 0.
   return keyCode < sizeof(ScanCodeMap::toScan) ? scanCodeMap().toScan[keyCode] : 0;
}

KeyCode Input::virtualKeyToKeyCode(U32 virtualKey)
{
   return virtualKeyMap().toKey[virtualKey & 0xFF];
}

void Input::clearAsciiTable()
{
   for (auto &entry : asciiTable)
      for (KeyCharacter &pair : entry)
         pair = {0, false};
}

void Input::setAsciiEntry(U32 keyCode, AsciiState state, KeyCharacter entry)
{
   // An entry out of range is dropped silently. The cast turns a negative state into a large
   // number, so one comparison covers both ends.
   if (keyCode < AsciiTableKeys && U32(state) < AsciiStates)
      asciiTable[keyCode][state] = entry;
}

Input::KeyCharacter Input::getAsciiEntry(U32 keyCode, AsciiState state)
{
   if (keyCode < AsciiTableKeys && U32(state) < AsciiStates)
      return asciiTable[keyCode][state];
   return {0, false};
}

U16 Input::getAscii(U32 keyCode, U32 state)
{
   if (keyCode >= AsciiTableKeys || state >= AsciiStates)
      return 0;
   return asciiTable[keyCode][state].character;
}

KeyCode Input::getKeyCode(U16 character)
{
   // Unused entries hold 0, so a search for 0 would return the first key without a character.
   if (!character)
      return KEY_NULL;
   // The state is the outer loop, so a key that gives the character unshifted wins over a key with
   // a lower code that needs shift.
   const U32 searchOrder[AsciiStates] = {LowerState, UpperState, GoofyState};
   // The search starts at KEY_ESCAPE (9), so codes 1 to 8, KEY_BACKSPACE to KEY_CAPSLOCK, are not
   // found. If KEY_7 (30) and KEY_NUMPAD7 (77) both carry the same lower character, KEY_7 is
   // returned.
   for (U32 state : searchOrder)
      for (U32 code = 9; code < AsciiTableKeys; code++)
         if (asciiTable[code][state].character == character)
            return KeyCode(code);
   return KEY_NULL;
}
