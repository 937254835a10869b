// The engine's key codes and the keyboard tables that lead to them.
//
// Every keyboard, mouse-button, axis and hat event carries a KeyCode in the
// objInst field of its InputEvent, whatever device or system produced it.
// The scan-code map turns a keyboard scan code (the PC set-1 number, with
// 0x80 added for the extended keys) into a KeyCode and back; the
// virtual-key map does the same for the desktop's virtual keys. Codes that
// name no key map to 0 both ways.
#pragma once
#include "platform/types.h"

enum KeyCode : U16
{
   KEY_NULL = 0,
   KEY_BACKSPACE = 1, KEY_TAB, KEY_RETURN, KEY_CONTROL, KEY_ALT, KEY_SHIFT, KEY_PAUSE, KEY_CAPSLOCK, KEY_ESCAPE,
   KEY_SPACE,
   KEY_PAGE_DOWN = 11, KEY_PAGE_UP, KEY_END, KEY_HOME, KEY_LEFT, KEY_UP, KEY_RIGHT, KEY_DOWN, KEY_PRINT,
   KEY_INSERT, KEY_DELETE, KEY_HELP,
   KEY_0 = 23, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
   KEY_A = 33, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M, KEY_N,
   KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
   KEY_TILDE = 59, KEY_MINUS, KEY_EQUALS, KEY_LBRACKET, KEY_RBRACKET, KEY_BACKSLASH, KEY_SEMICOLON,
   KEY_APOSTROPHE, KEY_COMMA, KEY_PERIOD, KEY_SLASH,
   KEY_NUMPAD0 = 70, KEY_NUMPAD1, KEY_NUMPAD2, KEY_NUMPAD3, KEY_NUMPAD4, KEY_NUMPAD5, KEY_NUMPAD6, KEY_NUMPAD7,
   KEY_NUMPAD8, KEY_NUMPAD9,
   KEY_MULTIPLY = 80, KEY_ADD, KEY_SEPARATOR, KEY_SUBTRACT, KEY_DECIMAL, KEY_DIVIDE, KEY_NUMPADENTER,
   KEY_F1 = 87, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
   KEY_F13, KEY_F14, KEY_F15, KEY_F16, KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24,
   KEY_NUMLOCK = 111, KEY_SCROLLLOCK,
   KEY_LCONTROL = 113, KEY_RCONTROL, KEY_LALT, KEY_RALT, KEY_LSHIFT, KEY_RSHIFT,
   KEY_WIN_LWINDOW = 119, KEY_WIN_RWINDOW, KEY_WIN_APPS,
   KEY_OEM_102 = 128,
   KEY_OPT = 144, KEY_LOPT, KEY_ROPT,
   KEY_BUTTON0 = 256, KEY_BUTTON1, KEY_BUTTON2, KEY_BUTTON31 = 287,
   SI_XPOV = 516, SI_YPOV, SI_UPOV, SI_DPOV, SI_LPOV, SI_RPOV,
   SI_XAXIS = 523, SI_YAXIS, SI_ZAXIS, SI_RXAXIS, SI_RYAXIS, SI_RZAXIS, SI_SLIDER,
   SI_XPOV2 = 530, SI_YPOV2, SI_UPOV2, SI_DPOV2, SI_LPOV2, SI_RPOV2,
   KEY_ANYKEY = 0xFFFE,
};

// The scan-code map itself is DInputDevice::scanCodeToKeyCode and
// keyCodeToScanCode (platform/platformInput.h).

namespace Input
{
   /// The desktop virtual-key map (low 8 bits of the argument).
   KeyCode virtualKeyToKeyCode(U32 virtualKey);

   /// Character table states.
   enum AsciiState
   {
      LowerState = 0,   ///< no modifier
      UpperState = 1,   ///< shift
      GoofyState = 2,   ///< ctrl and alt (the AltGr layer)
   };

   /// One character of the table and whether its key is a dead key.
   struct KeyCharacter
   {
      U16 character;
      bool dead;
   };

   /// Fills the character table from the current keyboard layout (the
   /// platform's part; the table stays empty without a layout).
   void buildAsciiTable();
   /// Empties the table; setAsciiEntry fills one entry (codes 0..128).
   void clearAsciiTable();
   void setAsciiEntry(U32 keyCode, AsciiState state, KeyCharacter entry);
   KeyCharacter getAsciiEntry(U32 keyCode, AsciiState state);

   /// The character of a key in a state (0 above code 128 or another state).
   U16 getAscii(U32 keyCode, U32 state);
   /// The key producing a character: the lower characters first, then the
   /// upper, then the goofy ones, the first in code order; 0 when none.
   KeyCode getKeyCode(U16 character);
}
