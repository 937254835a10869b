// The X11 side of the window layer: the one display connection, shared by
// the main window, the clipboard and the GL display devices, and the window
// state that the platform's window files share.
//
// The connection opens on first use from $DISPLAY and stays open until the
// platform shuts down; without a display server every window call fails
// cleanly and the engine runs headless. X headers stay out of this header:
// the display is an opaque pointer and windows are XIDs (WindowHandle).
#pragma once
#include "core/tVector.h"
#include "platform/platformWindow.h"
#include "platform/types.h"

typedef struct _XDisplay Display;
struct _XIC;
struct _XIM;

namespace LinuxWindow
{
   /// The display connection, or null when no display server is reachable.
   Display *getDisplay();
   /// The connection if it is open (never opens it).
   Display *openedDisplay();
   /// Closes the connection (platform shut-down); the next getDisplay opens
   /// a new one.
   void closeDisplay();
   /// Forgets a failed attempt to reach the display server, so that the
   /// next getDisplay looks again (platform start-up: a server may have come
   /// up since something looked for one and found none).
   void forgetMissingDisplay();

   /// Keeps the current connection open past closeDisplay, for as long as
   /// the process lives (a GL driver that used it stays loaded).
   void keepDisplayOpen();

   /// The visual and depth the next createWindow uses (a GL device sets the
   /// one of its framebuffer configuration); null for the screen's default.
   void setWindowVisual(void *visual, S32 depth);

   /// Maps the window (raised); with focus, waits until it shows and gives
   /// it the keyboard focus.
   void showWindow(WindowHandle window, bool focus);
   /// Moves and sizes a window (a fixed size the window manager keeps).
   void placeWindow(WindowHandle window, S32 x, S32 y, S32 width, S32 height);
   void showCursor(bool show);
   /// Asks the window manager to show the window full screen or framed.
   void setFullScreenStyle(WindowHandle window, bool fullScreen);

   /// One window message: the X event reduced to what its handler needs.
   struct Message
   {
      enum Kind : U8
      {
         KeyDown,
         KeyUp,
         MouseMove,
         ButtonDown,
         ButtonUp,
         Wheel,
         InputMethodChar,
      };
      Kind kind;
      bool repeat;       ///< key: the key was already down
      U16 character;     ///< key: the character it types; input method: the character
      U32 scanCode;      ///< key: the keyboard scan code
      S32 x, y;          ///< mouse move: client position; wheel: x holds the delta
      U32 button;        ///< button: 0 left, 1 right, 2 middle
   };

   /// Window state shared by the window files.
   struct State
   {
      WindowHandle mainWindow = 0;
      S32 windowWidth = 0, windowHeight = 0;   ///< the size the display device stored
      S32 clientWidth = 0, clientHeight = 0;   ///< the main window's size on the server
      bool windowReady = false;
      bool windowActive = true;
      bool backgrounded = false;
      U8 modifierKeys = 0;
      bool capsLock = false;
      bool keyDown[256] = {};      ///< by scan code
      bool buttonDown[3] = {};
      S32 wheelSum = 0;
      bool inputMethodEnabled = true;
      _XIM *inputMethod = nullptr;
      _XIC *inputContext = nullptr;
      unsigned long invisibleCursor = 0;
      bool cursorHidden = false;
      bool pointerGrabbed = false;
      bool quitRequested = false;
      char title[260] = "Vantrell Window";
      Vector<Message> queue;       ///< in arrival order
   };
   State &state();

   /// Handles one X event (the window procedure); input is queued.
   void windowProc(void *xEvent);
   /// Handles the queued messages in the order they arrived.
   void processQueuedMessages();
   /// Handles one key message (make when down).
   void processKeyMessage(const Message &message);

   /// The scan code of an evdev key code (X key code - 8); 0 when none.
   U32 evdevToScanCode(U32 evdevCode);
   U32 scanCodeToEvdev(U32 scanCode);
   /// The character of an X keysym (UTF-16, 0 when none) and whether it is a
   /// dead key (then the character is the accent's spacing form).
   U16 keysymToCharacter(unsigned long keysym, bool *dead);

   /// The clipboard's side of the pump: answers other programs' requests.
   bool handleClipboardEvent(void *xEvent);
   void releaseClipboard();
}
