// The X11 main window: the display connection, creating, showing and
// destroying windows, the title, the sizes, the cursor and the input method.
#include "platformLinux/linuxWindow.h"
#include "platformLinux/linuxScreenSaver.h"
#include "platform/keyCodes.h"
#include "platform/platformInput.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"

#include "platformLinux/x11.h"
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
   Display *display = nullptr;
   // Keeps a failed open from being repeated on every getDisplay call; closeDisplay and
   // forgetMissingDisplay allow a new try.
   bool displayTried = false;
   bool keepConnection = false;
   /// Connections a GL driver used stay open for the process's life: the
   /// driver is unloaded when its last display closes, which loses track of
   /// what it still holds.
   Vector<Display *> keptConnections;
   // Null stands for the screen's default visual and depth. The two belong together: X refuses a
   // window whose depth doesn't fit its visual.
   Visual *nextVisual = nullptr;
   int nextDepth = 0;

   // X errors of a window call (a window that went away, a refused grab)
   // are the call's failure, never the end of the process.
   int onXError(Display *, XErrorEvent *)
   {
      return 0;
   }

   // The connection itself is lost (the server ended): no call on the display
   // can go on, and Xlib's own handler would call exit in the middle of a
   // frame, running the destructors of static objects (class records, the
   // containers) while the game's objects still use them. The process ends
   // here instead, with what it printed flushed.
   int onXIOError(Display *lost)
   {
      std::fprintf(stderr, "The connection to the X server %s was lost; the engine ends.\n", DisplayString(lost));
      std::fflush(nullptr);
      _exit(1);
   }

   /// Keyboard text comes through the input method in UTF-8 so that every
   /// layout's characters reach the engine; only character classification
   /// changes, never number formats.
   void useUtf8Characters()
   {
      // The empty string takes the locale from the environment. If its name shows neither spelling
      // of UTF-8, as with plain "C", the character type switches to C.UTF-8.
      const char *current = setlocale(LC_CTYPE, "");
      if (!current || (!strstr(current, "UTF-8") && !strstr(current, "utf8")))
         setlocale(LC_CTYPE, "C.UTF-8");
      // Reads the input method named in XMODIFIERS; it has to follow setlocale and come before
      // XOpenIM, which uses both.
      XSetLocaleModifiers("");
   }

   void openInputMethod()
   {
      LinuxWindow::State &s = LinuxWindow::state();
      useUtf8Characters();
      // May be null when no input method answers; createInputContext then makes no context, and
      // the code that uses one tests for it.
      s.inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
   }

   void createInputContext(Window window)
   {
      LinuxWindow::State &s = LinuxWindow::state();
      if (!s.inputMethod)
         return;
      // A context is tied to one client window, so the old one goes before another is made for the
      // new window.
      if (s.inputContext)
         XDestroyIC(s.inputContext);
      s.inputContext = XCreateIC(s.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                                 XNClientWindow, window, XNFocusWindow, window, nullptr);
   }

   Cursor invisibleCursor()
   {
      LinuxWindow::State &s = LinuxWindow::state();
      if (!s.invisibleCursor)
      {
         char empty[8] = {};
         // The same 64 zero bits serve as shape and mask. A zero mask bit leaves its pixel
         // undrawn, so nothing shows whatever the colour.
         Pixmap blank = XCreateBitmapFromData(display, DefaultRootWindow(display), empty, 8, 8);
         XColor black = {};
         s.invisibleCursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
         // The cursor doesn't need the pixmap once it is created. The cursor itself is kept in the
         // state and freed by closeDisplay.
         XFreePixmap(display, blank);
      }
      return s.invisibleCursor;
   }

   void showCursor(bool show)
   {
      LinuxWindow::State &s = LinuxWindow::state();
      // Does nothing when the cursor is already as wanted; showing equals hidden == false.
      if (!display || !s.mainWindow || s.cursorHidden == !show)
         return;
      if (show)
         XUndefineCursor(display, s.mainWindow);
      else
         XDefineCursor(display, s.mainWindow, invisibleCursor());
      s.cursorHidden = !show;
   }

   void setClassHint(Window window, const char *name)
   {
      XClassHint hint;
      hint.res_name = const_cast<char *>(name);
      hint.res_class = const_cast<char *>(name);
      XSetClassHint(display, window, &hint);
   }

   Window makeWindow(S32 width, S32 height, bool overrideRedirect, unsigned long background)
   {
      int screen = DefaultScreen(display);
      Window root = RootWindow(display, screen);
      Visual *visual = nextVisual ? nextVisual : DefaultVisual(display, screen);
      int depth = nextVisual ? nextDepth : DefaultDepth(display, screen);

      XSetWindowAttributes attributes = {};
      // Colormap and border pixel are given explicitly because their defaults come from the
      // parent: with a visual or depth unlike the root's, the server would refuse the window with
      // BadMatch.
      unsigned long mask = CWBackPixel | CWBorderPixel | CWColormap | CWEventMask;
      attributes.background_pixel = background;
      attributes.border_pixel = 0;
      attributes.colormap = XCreateColormap(display, root, visual, AllocNone);
      attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | FocusChangeMask | StructureNotifyMask | ExposureMask;
      if (overrideRedirect)
      {
         attributes.override_redirect = True;
         mask |= CWOverrideRedirect;
      }
      // X refuses a window of zero width or height, and a negative size would turn into a huge
      // unsigned one; 0 x -5 becomes 1 x 1.
      if (width < 1)
         width = 1;
      if (height < 1)
         height = 1;
      return XCreateWindow(display, root, 0, 0, unsigned(width), unsigned(height), 0, depth, InputOutput, visual,
                           mask, &attributes);
   }
}

LinuxWindow::State &LinuxWindow::state()
{
   // Built on first use, so it is ready however early another file asks for it.
   static State windowState;
   return windowState;
}

Display *LinuxWindow::getDisplay()
{
   if (!display && !displayTried)
   {
      displayTried = true;
      // An unset or empty DISPLAY counts as a failed try, and callers get null.
      const char *name = getenv("DISPLAY");
      if (name && *name)
         display = XOpenDisplay(name);
      if (display)
      {
         XSetErrorHandler(onXError);
         XSetIOErrorHandler(onXIOError);
         Bool supported = False;
         // Held keys repeat as presses only, without releases between them.
         XkbSetDetectableAutoRepeat(display, True, &supported);
         openInputMethod();
      }
   }
   return display;
}

Display *LinuxWindow::openedDisplay()
{
   // Unlike getDisplay this never opens a connection, so null here may just mean that nobody has
   // asked for one yet.
   return display;
}

void LinuxWindow::closeDisplay()
{
   State &s = state();
   // Called while the connection and the main window still exist; both are gone further down.
   releaseClipboard();
   if (display)
   {
      // The context goes before the input method it was made from, and everything made on the
      // connection before the connection itself.
      if (s.inputContext)
         XDestroyIC(s.inputContext);
      if (s.inputMethod)
         XCloseIM(s.inputMethod);
      if (s.invisibleCursor)
         XFreeCursor(display, s.invisibleCursor);
      if (s.mainWindow)
         XDestroyWindow(display, s.mainWindow);
      if (keepConnection)
      {
         // A kept connection gets no XCloseDisplay to flush it, so the sync makes sure the server
         // has carried out the destroy requests above.
         XSync(display, False);
         keptConnections.pushBack(display);
      }
      else
         XCloseDisplay(display);
   }
   // The request to keep a connection holds for one close only; the next connection needs
   // keepDisplayOpen again. The title isn't reset, so a later window takes it up.
   keepConnection = false;
   display = nullptr;
   displayTried = false;
   LinuxScreenSaver::forget();
   s.inputContext = nullptr;
   s.inputMethod = nullptr;
   s.invisibleCursor = 0;
   s.cursorHidden = false;
   s.pointerGrabbed = false;
   s.mainWindow = 0;
   // The sizes end with the window: a canvas made after the platform shut
   // down keeps its own size rather than an old window's.
   s.windowWidth = s.windowHeight = 0;
   s.clientWidth = s.clientHeight = 0;
   s.queue.clear();
   s.queue.compact();
}

void LinuxWindow::forgetMissingDisplay()
{
   // Forgets only a failed try: an open connection stays in use, and the next getDisplay reads
   // DISPLAY again.
   if (!display)
      displayTried = false;
}

void LinuxWindow::keepDisplayOpen()
{
   keepConnection = true;
}

void LinuxWindow::setWindowVisual(void *visual, S32 depth)
{
   // Affects windows made afterwards, not existing ones. A null visual returns to the screen's
   // defaults, and depth is then ignored.
   nextVisual = static_cast<Visual *>(visual);
   nextDepth = depth;
}

WindowHandle Platform::createWindow(S32 width, S32 height, bool fullScreen)
{
   if (!LinuxWindow::getDisplay())
      return 0;
   LinuxWindow::State &s = LinuxWindow::state();
   Window window = makeWindow(width, height, false, BlackPixel(display, DefaultScreen(display)));
   if (!window)
      return 0;
   setClassHint(window, "Vantrell Window Class");
   Xutf8SetWMProperties(display, window, s.title, s.title, nullptr, 0, nullptr, nullptr, nullptr);
   // With this protocol announced, the window manager sends a message when the user closes the
   // window instead of cutting the client's connection.
   Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
   XSetWMProtocols(display, window, &deleteWindow, 1);

   // A fixed client size: the display device decides the mode.
   XSizeHints *hints = XAllocSizeHints();
   hints->flags = PMinSize | PMaxSize | PPosition;
   // Equal minimum and maximum tell the window manager that the user may not resize the window.
   hints->min_width = hints->max_width = width;
   hints->min_height = hints->max_height = height;
   XSetWMNormalHints(display, window, hints);
   XFree(hints);
   if (fullScreen)
   {
      // The window isn't mapped yet, so the state is written as a property for the window manager
      // to read when showWindow maps it. Once mapped, a change has to go through
      // setFullScreenStyle's message.
      Atom wmState = XInternAtom(display, "_NET_WM_STATE", False);
      Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
      XChangeProperty(display, window, wmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&full), 1);
   }

   // Set before the calls below. The new window has no cursor defined and no grab, so both flags
   // start false whatever an earlier window left behind.
   s.mainWindow = window;
   s.clientWidth = width;
   s.clientHeight = height;
   s.cursorHidden = false;
   s.pointerGrabbed = false;
   createInputContext(window);
   Platform::initKeyboardState();
   Input::buildAsciiTable();
   // The window starts out active, as a new window is activated when it
   // opens: the input devices that script enabled are acquired now.
   if (s.windowActive)
      Input::activate();
   XFlush(display);
   return window;
}

WindowHandle Platform::createCurtain(S32 width, S32 height)
{
   if (!LinuxWindow::getDisplay())
      return 0;
   // The curtain is made with the default visual, since the one set for the main window is put
   // aside during makeWindow. It is restored before the result is tested, so a failure can't lose
   // it.
   Visual *savedVisual = nextVisual;
   nextVisual = nullptr;
   // Used directly as a pixel value, which is a middle grey where each colour channel has 8 bits.
   unsigned long grey = 0x808080;
   // The true argument sets override-redirect: the window manager neither places nor frames the
   // curtain, so it appears at 0, 0 in exactly this size.
   Window curtain = makeWindow(width, height, true, grey);
   nextVisual = savedVisual;
   if (!curtain)
      return 0;
   setClassHint(curtain, "Curtain");
   XMapRaised(display, curtain);
   XFlush(display);
   return curtain;
}

void Platform::destroyWindow(WindowHandle window)
{
   if (!display || !window)
      return;
   LinuxWindow::State &s = LinuxWindow::state();
   // Only the main window has an input context, a grab and a screen saver suspension tied to it; a
   // curtain skips this and is just destroyed.
   if (window == s.mainWindow)
   {
      // The connection stays open after the window is gone, so the suspension wouldn't end by
      // itself here.
      LinuxScreenSaver::setSuspended(display, false);
      if (s.inputContext)
         XDestroyIC(s.inputContext);
      s.inputContext = nullptr;
      if (s.pointerGrabbed)
         XUngrabPointer(display, CurrentTime);
      s.pointerGrabbed = false;
      s.mainWindow = 0;
   }
   XDestroyWindow(display, Window(window));
   XFlush(display);
}

WindowHandle Platform::getMainWindow()
{
   return LinuxWindow::state().mainWindow;
}

void LinuxWindow::showWindow(WindowHandle window, bool focus)
{
   if (!display || !window)
      return;
   XMapRaised(display, Window(window));
   XSync(display, False);
   if (!focus)
      return;
   // Focus can be given only once the server shows the window.
   for (int tries = 0; tries < 200; tries++)
   {
      // Focusing a window that isn't viewable is a BadMatch error, so its state is asked of the
      // server on each pass. With 200 passes and 5 ms between them the wait is about one second;
      // after that the window stays shown without the focus being set.
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, Window(window), &attributes) && attributes.map_state == IsViewable)
      {
         XSetInputFocus(display, Window(window), RevertToParent, CurrentTime);
         XSync(display, False);
         return;
      }
      usleep(5000);
   }
}

void LinuxWindow::placeWindow(WindowHandle window, S32 x, S32 y, S32 width, S32 height)
{
   if (!display || !window)
      return;
   // The size limits move to the new size before the resize; under the old equal minimum and
   // maximum a window manager could hold the window at its former size.
   XSizeHints *hints = XAllocSizeHints();
   hints->flags = PMinSize | PMaxSize | PPosition;
   hints->min_width = hints->max_width = width;
   hints->min_height = hints->max_height = height;
   XSetWMNormalHints(display, Window(window), hints);
   XFree(hints);
   XMoveResizeWindow(display, Window(window), x, y, unsigned(width), unsigned(height));
   XFlush(display);
}

void LinuxWindow::setFullScreenStyle(WindowHandle window, bool fullScreen)
{
   if (!display || !window)
      return;
   // _NET_WM_STATE: remove 0, add 1, for a mapped window through the root.
   XEvent event = {};
   event.xclient.type = ClientMessage;
   event.xclient.window = Window(window);
   event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
   event.xclient.format = 32;
   event.xclient.data.l[0] = fullScreen ? 1 : 0;
   event.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
   // In this message l[2], left 0, means no second state to change, and 1 in l[3] marks the
   // request as coming from a normal application.
   event.xclient.data.l[3] = 1;
   // The mask addresses the window manager, the client that listens for redirected requests on the
   // root window.
   XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
   XFlush(display);
}

void Platform::getDesktopResolution(S32 &width, S32 &height, S32 &bitDepth)
{
   // The values stay 0 when there is no display, which is how callers can tell.
   width = height = bitDepth = 0;
   if (!LinuxWindow::getDisplay())
      return;
   int screen = DefaultScreen(display);
   width = DisplayWidth(display, screen);
   height = DisplayHeight(display, screen);
   // The bits each pixel takes in memory: a 24-bit visual is a 32-bit mode.
   int depth = DefaultDepth(display, screen);
   // Stands if no format matches. With depth 24 and a listed format of 24 at 32 bits per pixel,
   // the result becomes 32.
   bitDepth = depth;
   int formats = 0;
   XPixmapFormatValues *list = XListPixmapFormats(display, &formats);
   for (int i = 0; i < formats; i++)
      if (list[i].depth == depth)
         bitDepth = list[i].bits_per_pixel;
   if (list)
      XFree(list);
}

void Platform::getWindowSize(S32 &width, S32 &height)
{
   width = LinuxWindow::state().windowWidth;
   height = LinuxWindow::state().windowHeight;
}

void Platform::setWindowSize(S32 width, S32 height)
{
   // Only records the size for getWindowSize; nothing is sent to the server, and the client size
   // is a separate pair. placeWindow does the actual resizing.
   LinuxWindow::state().windowWidth = width;
   LinuxWindow::state().windowHeight = height;
}

void Platform::setWindowTitle(const char *title)
{
   if (!title || !*title)
      return;
   LinuxWindow::State &s = LinuxWindow::state();
   // Stored even without a window, because createWindow applies the stored title. A null or empty
   // title has already returned and leaves the old one.
   strFormat(s.title, sizeof(s.title), "%s", title);
   if (display && s.mainWindow)
   {
      Xutf8SetWMProperties(display, s.mainWindow, s.title, s.title, nullptr, 0, nullptr, nullptr, nullptr);
      XFlush(display);
   }
}

const char *Platform::getWindowTitle()
{
   return LinuxWindow::state().title;
}

void Platform::minimizeWindow()
{
   LinuxWindow::State &s = LinuxWindow::state();
   if (display && s.mainWindow)
   {
      XIconifyWindow(display, s.mainWindow, DefaultScreen(display));
      XFlush(display);
   }
}

bool Platform::isWindowReady()
{
   return LinuxWindow::state().windowReady;
}

bool Platform::isWindowActive()
{
   return LinuxWindow::state().windowActive;
}

bool Platform::isWindowBackgrounded()
{
   return LinuxWindow::state().backgrounded;
}

void Platform::setModifierKeys(U8 bits)
{
   LinuxWindow::state().modifierKeys = bits;
}

U8 Platform::getModifierKeys()
{
   return LinuxWindow::state().modifierKeys;
}

void Platform::initKeyboardState()
{
   LinuxWindow::State &s = LinuxWindow::state();
   // Every key and button counts as up from here on, but Caps Lock is a lasting state and is read
   // from the keyboard. If that fails or there is no display, it counts as off.
   memset(s.keyDown, 0, sizeof(s.keyDown));
   memset(s.buttonDown, 0, sizeof(s.buttonDown));
   s.capsLock = false;
   if (display)
   {
      unsigned int indicators = 0;
      if (XkbGetIndicatorState(display, XkbUseCoreKbd, &indicators) == Success)
         s.capsLock = (indicators & 1) != 0;
   }
}

void Platform::setCursorPos(S32 x, S32 y)
{
   LinuxWindow::State &s = LinuxWindow::state();
   if (display && s.mainWindow)
   {
      // With no source window given, the pointer moves wherever it was; x and y count from the
      // main window's top left corner.
      XWarpPointer(display, None, s.mainWindow, 0, 0, 0, 0, x, y);
      XFlush(display);
   }
}

void Platform::setMouseClipping()
{
   LinuxWindow::State &s = LinuxWindow::state();
   if (!display || !s.mainWindow)
      return;
   // The old grab is dropped first and the state worked out anew, so this can be called after any
   // change of focus or window lock. An inactive window ends up with the cursor shown and no grab.
   if (s.pointerGrabbed)
   {
      XUngrabPointer(display, CurrentTime);
      s.pointerGrabbed = false;
   }
   if (s.windowActive)
   {
      showCursor(false);
      if (Platform::isWindowLocked())
      {
         unsigned int events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
         // Naming the main window as the confining one keeps the pointer inside it. The grab can
         // fail, for instance while another client holds the pointer; the flag then stays false
         // and no later code tries to release it.
         s.pointerGrabbed = XGrabPointer(display, s.mainWindow, True, events, GrabModeAsync, GrabModeAsync,
                                         s.mainWindow, None, CurrentTime) == GrabSuccess;
         // Starts the pointer in the middle of the client area, 400, 300 for 800 x 600, unless the
         // window is in the background.
         if (!s.backgrounded)
            Platform::setCursorPos(s.clientWidth / 2, s.clientHeight / 2);
      }
   }
   else
      showCursor(true);
   XFlush(display);
}

// The leading :: picks the file's own helper; without it the method would call itself without end.
void LinuxWindow::showCursor(bool show)
{
   ::showCursor(show);
}

void Platform::enableInputMethod()
{
   LinuxWindow::State &s = LinuxWindow::state();
   // The flag is kept even when there is no context whose focus could be set.
   s.inputMethodEnabled = true;
   if (s.inputContext)
      XSetICFocus(s.inputContext);
}

void Platform::disableInputMethod()
{
   LinuxWindow::State &s = LinuxWindow::state();
   s.inputMethodEnabled = false;
   if (s.inputContext)
      XUnsetICFocus(s.inputContext);
}
