// The main window: its creation for a display device, its size and title,
// and the input that reaches the engine through it.
//
// The window does not exist at start: script creates the canvas, which
// calls initWindow; the chosen display device then creates the window with
// createWindow. Input arrives as window messages that the platform step
// (Platform::process) turns into InputEvents and MouseMoveEvents, in the
// order they arrived. Window handles are opaque numbers (0 = none).
#pragma once
#include "platform/types.h"

typedef U64 WindowHandle;

namespace Platform
{
   /// The canvas's start: probes and installs the display devices, then
   /// sets the initial display mode from the video preferences.
   void initWindow(S32 width, S32 height, const char *title);
   void setInitialDisplayMode();
   /// Whether initWindow has run (the background rules apply only then).
   bool isWindowReady();

   /// The main window of the given client size; 0 on failure. Replaces
   /// the current main window handle.
   WindowHandle createWindow(S32 width, S32 height, bool fullScreen);
   /// A plain window covering the screen while a display mode changes.
   WindowHandle createCurtain(S32 width, S32 height);
   void destroyWindow(WindowHandle window);
   WindowHandle getMainWindow();

   /// The desktop's width, height and bits per pixel (0s without a display).
   void getDesktopResolution(S32 &width, S32 &height, S32 &bitDepth);
   void getWindowSize(S32 &width, S32 &height);
   void setWindowSize(S32 width, S32 height);
   /// Ignored for a null or empty title; at most 259 characters are kept.
   void setWindowTitle(const char *title);
   const char *getWindowTitle();
   void minimizeWindow();

   /// Re-reads the keyboard: clears the key and button states and takes
   /// the Caps Lock toggle from the display.
   void initKeyboardState();
   /// Replaces the modifier bits (InputModifier).
   void setModifierKeys(U8 bits);
   U8 getModifierKeys();
   /// Moves the cursor to a point of the window's client area.
   void setCursorPos(S32 x, S32 y);
   /// Frees or confines the cursor as the lock and the activation ask.
   void setMouseClipping();
   /// Attaches or detaches the input method (text-edit controls).
   void enableInputMethod();
   void disableInputMethod();

   /// The window's input handlers, as the window messages reach them.
   void processMouseWheel(S32 delta);
   void processLockedMouse();
   void processInputMethodChar(U16 character);
   /// Handles window messages until none waits; false when the window asked
   /// to quit (its close button).
   bool pumpMessages();

   /// Whether the main window has the user's focus.
   bool isWindowActive();
   bool isWindowBackgrounded();
}
