// The window procedure and the message pump: X events of the main window
// become window messages, which are handled in the order they arrived and
// posted to the game as InputEvents and MouseMoveEvents.
#include "platformLinux/linuxScreenSaver.h"
#include "platformLinux/linuxWindow.h"
#include "console/console.h"
#include "platform/event.h"
#include "platform/gameInterface.h"
#include "platform/keyCodes.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platform/platformVideo.h"
#include "platformLinux/linuxPlatform.h"

#include "platformLinux/x11.h"
#include <cwchar>

namespace
{
   const S32 WheelStep = 120;

   void post(const GameEvent &event)
   {
      if (Game)
         Game->postEvent(event);
   }

   void queue(const LinuxWindow::Message &message)
   {
      // Input counts only once the platform is up.
      if (Platform::isInitialized())
         LinuxWindow::state().queue.pushBack(message);
   }

   LinuxWindow::Message makeMessage(LinuxWindow::Message::Kind kind)
   {
      LinuxWindow::Message message = {};
      message.kind = kind;
      return message;
   }

   void postButton(U8 action, U32 button)
   {
      InputEvent event;
      event.deviceType = MouseDeviceType;
      event.objType = ButtonObjectType;
      event.objInst = U16(KEY_BUTTON0 + button);
      event.action = action;
      event.fValue = action == InputMake ? 1.0f : 0.0f;
      event.modifier = Platform::getModifierKeys();
      post(event);
   }

   void processMouseButton(U8 action, U32 button)
   {
      Platform::processLockedMouse();
      LinuxWindow::state().buttonDown[button] = action == InputMake;
      postButton(action, button);
   }

   /// WM_ACTIVATE: the window gained or lost the keyboard focus.
   void activate(bool active)
   {
      LinuxWindow::State &s = LinuxWindow::state();
      // No screen saver or monitor power saving over the game in front (the
      // window starts out active, so its first focus is no change).
      LinuxScreenSaver::setSuspended(LinuxWindow::openedDisplay(), active);
      if (s.windowActive == active)
         return;
      s.windowActive = active;
      if (Game && Game->isRunning() && Con::isFunction("windowFocusChanged"))
         Con::callFunction(2, "windowFocusChanged", active ? "1" : "0");
      Platform::setMouseClipping();
      if (active)
      {
         s.backgrounded = false;
         // Keys let go in another window never told this one: start afresh.
         Platform::initKeyboardState();
         s.modifierKeys = 0;
         if (s.inputContext && s.inputMethodEnabled)
            XSetICFocus(s.inputContext);
         if (Game)
            Game->refreshWindow();
         Input::activate();
         // The application came back: a full-screen display returns.
         Video::reactivate();
      }
      else
      {
         s.backgrounded = true;
         if (s.inputContext)
            XUnsetICFocus(s.inputContext);
         // A button held while the focus goes would stay down for good.
         if (!Input::ownsMouse())
            for (U32 button = 0; button < 3; button++)
               if (s.buttonDown[button])
               {
                  s.buttonDown[button] = false;
                  postButton(InputBreak, button);
               }
         Input::deactivate();
         Video::deactivate();
      }
   }

   /// The character the keyboard layout gives the key (none for a dead key),
   /// as a code point: keysyms 0x01000000 + n above U+FFFF are n too.
   U32 layoutCharacter(XKeyEvent &key)
   {
      char ignored[16];
      KeySym keysym = NoSymbol;
      XLookupString(&key, ignored, sizeof(ignored), &keysym, nullptr);
      if (keysym >= 0x01010000 && keysym <= 0x0110FFFF)
         return U32(keysym - 0x01000000);
      bool dead = false;
      U16 character = LinuxWindow::keysymToCharacter(keysym, &dead);
      return dead ? 0 : character;
   }

   /// Queues an input-method character: a character above U+FFFF as its
   /// two UTF-16 units, high surrogate first.
   void queueInputMethodCharacter(U32 character)
   {
      const bool pair = character > 0xFFFF;
      const U16 units[2] = {U16(pair ? 0xD800 + ((character - 0x10000) >> 10) : character),
                            U16(0xDC00 + ((character - 0x10000) & 0x3FF))};
      for (U32 i = 0; i < (pair ? 2u : 1u); i++)
      {
         LinuxWindow::Message message = makeMessage(LinuxWindow::Message::InputMethodChar);
         message.character = units[i];
         queue(message);
      }
   }

   /// The character (code point) a key press types through the input method
   /// or, without one, through the keyboard layout; input-method results
   /// that belong to no key (a finished composition) are queued as
   /// input-method characters.
   U32 pressCharacter(XKeyEvent &key, bool *composed)
   {
      LinuxWindow::State &s = LinuxWindow::state();
      *composed = false;
      if (s.inputContext && s.inputMethodEnabled)
      {
         wchar_t text[16];
         KeySym keysym = NoSymbol;
         Status status = 0;
         int count = XwcLookupString(s.inputContext, &key, text, 16, &keysym, &status);
         if (status != XLookupChars && status != XLookupBoth)
            count = 0;
         if (key.keycode == 0)
         {
            *composed = true;
            for (int i = 0; i < count; i++)
               if (U32(text[i]) <= 0x10FFFF)
                  queueInputMethodCharacter(U32(text[i]));
            return 0;
         }
         // A character above U+FFFF that the locale's wide characters cannot
         // hold comes as its keysym alone.
         if (count == 0 && keysym >= 0x01010000 && keysym <= 0x0110FFFF)
            return U32(keysym - 0x01000000);
         // Two characters: the second one, as the layout's translation gives.
         wchar_t chosen = count == 1 ? text[0] : count == 2 ? text[1] : 0;
         return U32(chosen) <= 0x10FFFF ? U32(chosen) : 0;
      }
      return layoutCharacter(key);
   }

   void keyEvent(XEvent &event)
   {
      LinuxWindow::State &s = LinuxWindow::state();
      XKeyEvent &key = event.xkey;
      Display *display = key.display;
      bool press = event.type == KeyPress;

      // Without detectable auto-repeat a held key sends a release and a press
      // at the same time: the pair is one repeat.
      if (!press && XEventsQueued(display, QueuedAfterReading))
      {
         XEvent next;
         XPeekEvent(display, &next);
         if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time)
            return;
      }

      bool filtered = XFilterEvent(&event, None);
      U32 scanCode = key.keycode >= 8 ? LinuxWindow::evdevToScanCode(key.keycode - 8) : 0;
      LinuxWindow::Message message = makeMessage(press ? LinuxWindow::Message::KeyDown : LinuxWindow::Message::KeyUp);
      message.scanCode = scanCode;
      // A character above U+FFFF types its high surrogate with the key and
      // its low one as an input-method character right after.
      U32 character = 0;
      if (press)
      {
         bool composed = false;
         character = filtered ? 0 : pressCharacter(key, &composed);
         if (composed)
            return;
         message.repeat = s.keyDown[scanCode & 0xFF];
      }
      else
         character = layoutCharacter(key);
      message.character = U16(character > 0xFFFF ? 0xD800 + ((character - 0x10000) >> 10) : character);
      if (key.keycode == 0)
         return;
      queue(message);
      if (press && character > 0xFFFF)
      {
         LinuxWindow::Message low = makeMessage(LinuxWindow::Message::InputMethodChar);
         low.character = U16(0xDC00 + ((character - 0x10000) & 0x3FF));
         queue(low);
      }
   }

   bool isWheelButton(unsigned int button)
   {
      return button == Button4 || button == Button5;
   }

   void buttonEvent(XEvent &event)
   {
      XButtonEvent &button = event.xbutton;
      if (isWheelButton(button.button))
      {
         if (event.type != ButtonPress)
            return;
         // Wheel clicks already waiting in the same direction are one turn of
         // the wheel, as a fast wheel reports it.
         S32 delta = button.button == Button4 ? WheelStep : -WheelStep;
         while (XEventsQueued(button.display, QueuedAfterReading))
         {
            XEvent next;
            XPeekEvent(button.display, &next);
            bool sameButton = (next.type == ButtonPress || next.type == ButtonRelease) &&
                              next.xbutton.button == button.button && next.xbutton.window == button.window;
            if (!sameButton)
               break;
            XNextEvent(button.display, &next);
            if (next.type == ButtonPress)
               delta += button.button == Button4 ? WheelStep : -WheelStep;
         }
         LinuxWindow::Message message = makeMessage(LinuxWindow::Message::Wheel);
         message.x = delta;
         queue(message);
         return;
      }
      // X numbers the buttons left, middle, right; the engine left, right, middle.
      U32 engineButton;
      switch (button.button)
      {
      case Button1: engineButton = 0; break;
      case Button2: engineButton = 2; break;
      case Button3: engineButton = 1; break;
      default: return;
      }
      LinuxWindow::Message message =
         makeMessage(event.type == ButtonPress ? LinuxWindow::Message::ButtonDown : LinuxWindow::Message::ButtonUp);
      message.button = engineButton;
      queue(message);
   }
}

void LinuxWindow::windowProc(void *xEvent)
{
   XEvent &event = *static_cast<XEvent *>(xEvent);
   if (handleClipboardEvent(&event))
      return;
   State &s = state();
   if (event.type == MappingNotify)
   {
      XRefreshKeyboardMapping(&event.xmapping);
      Input::buildAsciiTable();
      return;
   }
   if (!s.mainWindow || event.xany.window != s.mainWindow)
   {
      // The input method may own events of its own windows.
      XFilterEvent(&event, None);
      return;
   }

   switch (event.type)
   {
   case FocusIn:
   case FocusOut:
      // Focus moving for a grab, or inside the window, changes nothing.
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
          event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer)
         break;
      activate(event.type == FocusIn);
      break;
   case ClientMessage:
      if (Atom(event.xclient.data.l[0]) == XInternAtom(event.xany.display, "WM_DELETE_WINDOW", False))
         Platform::postQuitMessage(0);
      break;
   case DestroyNotify:
      // Destroyed from outside (another program, a window manager's kill):
      // the engine ends as if the window were closed, and never touches the
      // window again.
      if (event.xdestroywindow.window == s.mainWindow)
      {
         s.mainWindow = 0;
         s.inputContext = nullptr;
         s.pointerGrabbed = false;
         Platform::postQuitMessage(0);
      }
      break;
   case ConfigureNotify:
      s.clientWidth = event.xconfigure.width;
      s.clientHeight = event.xconfigure.height;
      // A window resized from outside (a window manager, a person dragging
      // its edge) is the size the canvas and 2D drawing must follow.
      if (event.xconfigure.window == s.mainWindow)
      {
         s.windowWidth = event.xconfigure.width;
         s.windowHeight = event.xconfigure.height;
      }
      if (Game)
         Game->refreshWindow();
      break;
   case Expose:
      if (event.xexpose.count == 0 && Game)
         Game->refreshWindow();
      break;
   case KeyPress:
   case KeyRelease:
      keyEvent(event);
      break;
   case ButtonPress:
   case ButtonRelease:
      buttonEvent(event);
      break;
   case MotionNotify:
   {
      Message message = makeMessage(Message::MouseMove);
      message.x = event.xmotion.x;
      message.y = event.xmotion.y;
      queue(message);
      break;
   }
   default:
      break;
   }
}

void LinuxWindow::processQueuedMessages()
{
   State &s = state();
   // Handlers post events and never queue messages, so the walk is stable.
   for (U32 i = 0; i < s.queue.size(); i++)
   {
      const Message &message = s.queue[i];
      switch (message.kind)
      {
      case Message::KeyDown:
      case Message::KeyUp:
         processKeyMessage(message);
         break;
      case Message::MouseMove:
         if (!Input::ownsMouse())
         {
            showCursor(false);
            if (!Platform::isWindowLocked())
            {
               MouseMoveEvent event;
               event.xPos = message.x;
               event.yPos = message.y;
               event.modifier = s.modifierKeys;
               post(event);
            }
         }
         break;
      case Message::ButtonDown:
      case Message::ButtonUp:
         if (!Input::ownsMouse())
            processMouseButton(message.kind == Message::ButtonDown ? InputMake : InputBreak, message.button);
         break;
      case Message::Wheel:
         if (!Input::ownsMouse())
            Platform::processMouseWheel(message.x);
         break;
      case Message::InputMethodChar:
         if (!Input::ownsMouse())
            Platform::processInputMethodChar(message.character);
         break;
      }
   }
   s.queue.clear();
}

void LinuxWindow::processKeyMessage(const Message &message)
{
   State &s = state();
   KeyCode code = DInputDevice::scanCodeToKeyCode(message.scanCode);
   bool make = message.kind == Message::KeyDown;

   U8 modifier = s.modifierKeys;
   U8 bit = 0;
   switch (code)
   {
   case KEY_LCONTROL: bit = ModifierLeftCtrl; break;
   case KEY_RCONTROL: bit = ModifierRightCtrl; break;
   case KEY_LALT: bit = ModifierLeftAlt; break;
   case KEY_RALT: bit = ModifierRightAlt; break;
   case KEY_LSHIFT: bit = ModifierLeftShift; break;
   case KEY_RSHIFT: bit = ModifierRightShift; break;
   default: break;
   }
   if (bit)
   {
      // A modifier key's own event carries no modifiers.
      modifier = 0;
      if (make)
         s.modifierKeys |= bit;
      else
         s.modifierKeys &= U8(~bit);
   }
   if (make && code == KEY_CAPSLOCK && !message.repeat)
      s.capsLock = !s.capsLock;
   s.keyDown[message.scanCode & 0xFF] = make;

   InputEvent event;
   event.deviceType = KeyboardDeviceType;
   event.objType = KeyObjectType;
   event.ascii = message.character;
   event.objInst = code;
   event.action = make ? (message.repeat ? InputRepeat : InputMake) : InputBreak;
   event.fValue = make ? 1.0f : 0.0f;
   event.modifier = modifier;
   post(event);
}

void Platform::processMouseWheel(S32 delta)
{
   LinuxWindow::State &s = LinuxWindow::state();
   s.wheelSum += delta;
   if (delta >= WheelStep || delta <= -WheelStep)
   {
      s.wheelSum = 0;
      InputEvent event;
      event.deviceType = MouseDeviceType;
      event.objType = SI_ZAXIS;
      event.fValue = F32(delta);
      event.action = InputMove;
      event.modifier = s.modifierKeys;
      post(event);
   }
}

void Platform::processLockedMouse()
{
   LinuxWindow::State &s = LinuxWindow::state();
   Display *display = LinuxWindow::getDisplay();
   if (!Platform::isWindowLocked() || !s.windowActive || !display || !s.mainWindow)
      return;
   Window root, child;
   int rootX, rootY, x, y;
   unsigned int mask;
   if (!XQueryPointer(display, s.mainWindow, &root, &child, &rootX, &rootY, &x, &y, &mask))
      return;
   S32 centreX = s.clientWidth >> 1;
   S32 centreY = s.clientHeight >> 1;
   if (x == centreX && y == centreY)
      return;
   const struct
   {
      S32 offset;
      U16 axis;
   } moves[2] = {{x - centreX, SI_XAXIS}, {y - centreY, SI_YAXIS}};
   for (const auto &move : moves)
      if (move.offset != 0)
      {
         InputEvent event;
         event.deviceType = MouseDeviceType;
         event.objType = move.axis;
         event.fValue = F32(move.offset);
         event.action = InputMove;
         event.modifier = s.modifierKeys;
         post(event);
      }
   Platform::setCursorPos(centreX, centreY);
}

void Platform::processInputMethodChar(U16 character)
{
   InputEvent event;
   event.deviceType = KeyboardDeviceType;
   event.objType = KeyObjectType;
   event.ascii = character;
   event.objInst = character == 8 ? KEY_BACKSPACE : KEY_NULL;
   event.action = InputMake;
   event.fValue = 1.0f;
   event.modifier = LinuxWindow::state().modifierKeys;
   post(event);
   event.action = InputBreak;
   event.fValue = 0.0f;
   post(event);
}

bool Platform::pumpMessages()
{
   // Pumping never opens the connection: a headless run has none.
   Display *display = LinuxWindow::openedDisplay();
   if (display)
   {
      while (XPending(display))
      {
         XEvent event;
         XNextEvent(display, &event);
         LinuxWindow::windowProc(&event);
         LinuxWindow::processQueuedMessages();
      }
   }
   return !LinuxPlatform::takeQuitRequest();
}
