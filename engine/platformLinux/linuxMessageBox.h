// A message box of the engine's own on the X display: a small window with
// the title, the text and a row of buttons, answered with the mouse or the
// keyboard while the caller waits.
//
// Keys: Return, keypad Enter or space press the focused button (the first
// at the start), Tab and the arrow keys move the focus, Escape and closing
// the window answer Cancel (OK in a box without Cancel), and a button's
// first letter presses it. Buttons sit at the bottom right, ButtonWidth by
// ButtonHeight, ButtonGap apart and Margin from the window's edges; a test
// clicks them there.
//
// The box opens a display connection of its own, so it needs nothing of the
// engine's window. Text is drawn in the server's "fixed" font: characters
// outside Latin-1 show as '?'.
#pragma once

class LinuxMessageBox
{
public:
   enum Buttons
   {
      OKOnly,
      RetryCancel,
   };

   enum Answer
   {
      NoDisplay,   // no X display to show it on; nothing was shown
      OK,
      Retry,
      Cancel,
   };

   enum
   {
      ButtonWidth = 80,
      ButtonHeight = 26,
      ButtonGap = 10,
      Margin = 12,
   };

   // Shows the box and waits for its answer.
   static Answer show(const char *title, const char *message, Buttons buttons);
};
