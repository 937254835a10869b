// The keyboard on X11: evdev key codes (X key code - 8) to scan codes, X
// keysyms to characters, and the character table from the server's layout.
#include "platformLinux/linuxWindow.h"
#include "platform/keyCodes.h"
#include "platform/platformInput.h"

#include "platformLinux/x11.h"

namespace
{
   // evdev numbers the main block like scan codes 1..88; the extended keys
   // have numbers of their own.
   const U32 DirectEvdevCodes = 89;

   struct EvdevPair
   {
      U16 evdev;
      U8 scanCode;
   };

   const EvdevPair ExtendedKeys[] = {
      {96, 0x9C},  // keypad enter
      {97, 0x9D},  // right ctrl
      {98, 0xB5},  // keypad divide
      {99, 0xB7},  // print / sysrq
      {100, 0xB8}, // right alt
      {102, 0xC7}, // home
      {103, 0xC8}, // up
      {104, 0xC9}, // page up
      {105, 0xCB}, // left
      {106, 0xCD}, // right
      {107, 0xCF}, // end
      {108, 0xD0}, // down
      {109, 0xD1}, // page down
      {110, 0xD2}, // insert
      {111, 0xD3}, // delete
      {119, 0xC5}, // pause
      {121, 0xB3}, // keypad separator
      {125, 0xDB}, // left meta
      {126, 0xDC}, // right meta
      {127, 0xDD}, // menu
      {183, 0x64}, // f13
      {184, 0x65}, // f14
      {185, 0x66}, // f15
   };

   // The spacing form of each dead key's accent.
   struct DeadKey
   {
      KeySym keysym;
      U16 character;
   };

   const DeadKey DeadKeys[] = {
      {XK_dead_grave, 0x60},      {XK_dead_acute, 0xB4},     {XK_dead_circumflex, 0x5E},
      {XK_dead_tilde, 0x7E},      {XK_dead_macron, 0xAF},    {XK_dead_breve, 0x2D8},
      {XK_dead_abovedot, 0x2D9},  {XK_dead_diaeresis, 0xA8}, {XK_dead_abovering, 0xB0},
      {XK_dead_doubleacute, 0x2DD}, {XK_dead_caron, 0x2C7}, {XK_dead_cedilla, 0xB8},
      {XK_dead_ogonek, 0x2DB},
   };

   // Keysyms of control keys that type a character.
   struct ControlKey
   {
      KeySym keysym;
      U16 character;
   };

   const ControlKey ControlKeys[] = {
      {XK_BackSpace, 8}, {XK_Tab, 9},        {XK_Return, 13},      {XK_Escape, 27},     {XK_Delete, 127},
      {XK_KP_Enter, 13}, {XK_KP_Multiply, '*'}, {XK_KP_Add, '+'},  {XK_KP_Subtract, '-'},
      {XK_KP_Decimal, '.'}, {XK_KP_Divide, '/'}, {XK_KP_Separator, ','}, {XK_KP_Space, ' '},
   };
}

U32 LinuxWindow::evdevToScanCode(U32 evdevCode)
{
   if (evdevCode < DirectEvdevCodes)
      return evdevCode;
   for (const EvdevPair &pair : ExtendedKeys)
      if (pair.evdev == evdevCode)
         return pair.scanCode;
   return 0;
}

U32 LinuxWindow::scanCodeToEvdev(U32 scanCode)
{
   if (scanCode < DirectEvdevCodes)
      return scanCode;
   for (const EvdevPair &pair : ExtendedKeys)
      if (pair.scanCode == scanCode)
         return pair.evdev;
   return 0;
}

U16 LinuxWindow::keysymToCharacter(unsigned long keysym, bool *dead)
{
   *dead = false;
   if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
      return U16(keysym);
   // Keysyms 0x01000000 + n stand for the character n.
   if (keysym >= 0x01000100 && keysym <= 0x0100FFFF)
      return U16(keysym - 0x01000000);
   if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
      return U16('0' + (keysym - XK_KP_0));
   for (const ControlKey &key : ControlKeys)
      if (key.keysym == keysym)
         return key.character;
   for (const DeadKey &key : DeadKeys)
      if (key.keysym == keysym)
      {
         *dead = true;
         return key.character;
      }
   return 0;
}

void Input::buildAsciiTable()
{
   clearAsciiTable();
   Display *display = LinuxWindow::getDisplay();
   if (!display)
      return;
   // The layout's levels: 0 plain, 1 with shift, 2 the AltGr layer. Levels
   // are read from the keymap directly, so no translation leaves a pending
   // accent behind.
   const struct
   {
      AsciiState state;
      int level;
   } columns[3] = {{UpperState, 1}, {LowerState, 0}, {GoofyState, 2}};
   for (U32 code = 9; code <= KEY_OEM_102; code++)
   {
      U32 scanCode = DInputDevice::keyCodeToScanCode(code);
      if (!scanCode)
         continue;
      U32 evdev = LinuxWindow::scanCodeToEvdev(scanCode);
      if (!evdev || evdev + 8 > 255)
         continue;
      for (const auto &column : columns)
      {
         KeySym keysym = XkbKeycodeToKeysym(display, XKeyCode(evdev + 8), 0, column.level);
         bool dead = false;
         U16 character = LinuxWindow::keysymToCharacter(keysym, &dead);
         if (character)
            setAsciiEntry(code, column.state, {character, dead});
      }
   }
}
