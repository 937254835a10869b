// The clipboard on X11: the CLIPBOARD selection, as UTF-8 text.
//
// Setting the clipboard keeps a copy of the text and makes the engine the
// selection's owner; the message pump then answers other programs' requests
// from that copy. Reading asks the owner to convert the selection into a
// property of a small hidden window and waits for the answer (at most a
// second). Without a display server the clipboard does not open: reading
// gives "" and setting fails.
#include "platform/platformClipboard.h"
#include "console/console.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "platformLinux/linuxWindow.h"

#include "platformLinux/x11.h"
#include <poll.h>
#include <time.h>

namespace
{
   // Limits only text read from other programs, and longer text is cut there; the engine's own
   // copy is returned whole.
   const U32 MaxClipboardBytes = 1 << 20;
   const int AnswerTimeoutMs = 1000;

   // The text other programs are given while the engine owns the selection; null makes
   // answerRequest refuse.
   char *ownedText = nullptr;
   Window helperWindow = 0;

   Atom atom(Display *display, const char *name)
   {
      return XInternAtom(display, name, False);
   }

   Window clipboardWindow(Display *display)
   {
      // Made on first use and then kept, since the same window owns the selection and receives
      // converted text. InputOnly suffices because it is never drawn, yet it can still hold
      // properties.
      if (!helperWindow)
      {
         XSetWindowAttributes attributes = {};
         attributes.event_mask = PropertyChangeMask;
         helperWindow = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
                                      InputOnly, CopyFromParent, CWEventMask, &attributes);
      }
      return helperWindow;
   }

   void forgetOwnedText()
   {
      if (ownedText)
         memoryFree(ownedText);
      ownedText = nullptr;
   }

   /// Answers one request for the selection from the kept copy.
   void answerRequest(Display *display, XSelectionRequestEvent &request)
   {
      XSelectionEvent answer = {};
      answer.type = SelectionNotify;
      answer.display = display;
      answer.requestor = request.requestor;
      answer.selection = request.selection;
      answer.target = request.target;
      answer.time = request.time;
      // None tells the requestor that it was refused, and it stays so unless a branch below has
      // stored data.
      answer.property = None;
      // Old clients name no property: the target's name is the property.
      Atom property = request.property != None ? request.property : request.target;

      Atom utf8 = atom(display, "UTF8_STRING");
      Atom targets = atom(display, "TARGETS");
      if (ownedText && request.target == targets)
      {
         // Xlib takes format 32 data as an array of longs, which is what Atom is, so the array
         // passes unchanged even where a long has 64 bits.
         Atom offered[4] = {targets, utf8, XA_STRING, atom(display, "TEXT")};
         XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<unsigned char *>(offered), 4);
         answer.property = property;
      }
      else if (ownedText && (request.target == utf8 || request.target == XA_STRING ||
                             request.target == atom(display, "TEXT")))
      {
         // A TEXT request leaves the choice of encoding to the owner, so it is answered as
         // UTF8_STRING. The length sent excludes the terminator.
         Atom type = request.target == XA_STRING ? XA_STRING : utf8;
         XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                         reinterpret_cast<unsigned char *>(ownedText), int(strLength(ownedText)));
         answer.property = property;
      }
      // Sent after the property is written, because the requestor reads the property as soon as it
      // is notified. An event mask of 0 delivers the event to the client that created the window.
      XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent *>(&answer));
      XFlush(display);
   }

   U32 elapsedMs(const timespec &start)
   {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      // The nanosecond part may be negative and still sums correctly: from 1.9 s to 2.1 s gives
      // 1000 - 800 = 200 ms.
      return U32((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
   }

   /// Waits for the owner's answer; other events meanwhile go to the
   /// window procedure as the pump would hand them.
   bool waitForAnswer(Display *display, Window window, XEvent &answer)
   {
      timespec start;
      clock_gettime(CLOCK_MONOTONIC, &start);
      for (;;)
      {
         // The queue is drained before polling, since Xlib may already have read events off the
         // socket and poll would not see those.
         while (XPending(display))
         {
            XNextEvent(display, &answer);
            if (answer.type == SelectionNotify && answer.xselection.requestor == window)
               return true;
            LinuxWindow::windowProc(&answer);
         }
         U32 waited = elapsedMs(start);
         if (waited >= U32(AnswerTimeoutMs))
            return false;
         pollfd p = {ConnectionNumber(display), POLLIN, 0};
         // Sleeps only for the time left, for example 700 ms after 300. The result is not needed:
         // after data, a timeout or a signal, the loop checks the queue and the clock again.
         poll(&p, 1, int(AnswerTimeoutMs - waited));
      }
   }
}

bool LinuxWindow::handleClipboardEvent(void *xEvent)
{
   XEvent &event = *static_cast<XEvent *>(xEvent);
   if (event.type == SelectionRequest)
   {
      answerRequest(event.xselectionrequest.display, event.xselectionrequest);
      return true;
   }
   // Another program has taken the selection, so the kept copy will not be asked for again. Events
   // for other windows are left to the caller.
   if (event.type == SelectionClear && event.xselectionclear.window == helperWindow)
   {
      forgetOwnedText();
      return true;
   }
   return false;
}

void LinuxWindow::releaseClipboard()
{
   forgetOwnedText();
   Display *display = openedDisplay();
   if (display && helperWindow)
      XDestroyWindow(display, helperWindow);
   // Zero makes clipboardWindow build a new window if the clipboard is used again.
   helperWindow = 0;
}

const char *Platform::getClipboard()
{
   Display *display = LinuxWindow::getDisplay();
   if (!display)
      return "";
   Window window = clipboardWindow(display);
   Atom clipboard = atom(display, "CLIPBOARD");
   Window owner = XGetSelectionOwner(display, clipboard);
   if (owner == None)
      return "";
   // The engine's own text is copied directly, with no conversion through the server. The caller
   // gets a separate buffer because ownedText is freed by the next setClipboard or SelectionClear.
   if (owner == window)
   {
      U32 length = strLength(ownedText ? ownedText : "");
      char *result = Con::allocReturnBuffer(length + 1);
      memCopy(result, ownedText ? ownedText : "", length + 1);
      return result;
   }

   Atom property = atom(display, "CRELIX_CLIPBOARD");
   XConvertSelection(display, clipboard, atom(display, "UTF8_STRING"), property, window, CurrentTime);
   XFlush(display);
   XEvent answer;
   // A property of None means the owner could not convert the selection to UTF-8.
   if (!waitForAnswer(display, window, answer) || answer.xselection.property == None)
      return "";

   Atom type = None;
   int format = 0;
   unsigned long items = 0, remaining = 0;
   unsigned char *data = nullptr;
   const char *result = "";
   // The length is counted in 32-bit units, hence the division: 1048576 bytes are 262144 units.
   // Any type is accepted here and then checked; INCR announces a transfer in pieces, which is not
   // followed, so the result stays "".
   if (XGetWindowProperty(display, window, property, 0, MaxClipboardBytes / 4, True, AnyPropertyType, &type,
                          &format, &items, &remaining, &data) == Success &&
       data && format == 8 && type != atom(display, "INCR"))
   {
      char *text = Con::allocReturnBuffer(U32(items) + 1);
      memCopy(text, data, U32(items));
      // With format 8, items is the number of bytes and includes no terminator, so one is added.
      text[items] = 0;
      result = text;
   }
   // Xlib may have allocated data even when the checks above rejected it.
   if (data)
      XFree(data);
   return result;
}

bool Platform::setClipboard(const char *text)
{
   Display *display = LinuxWindow::getDisplay();
   if (!text || !display)
      return false;
   Window window = clipboardWindow(display);
   // Copied before the old text is freed, so the caller may pass a pointer into the old copy.
   char *copy = strDuplicate(text);
   forgetOwnedText();
   ownedText = copy;
   Atom clipboard = atom(display, "CLIPBOARD");
   XSetSelectionOwner(display, clipboard, window, CurrentTime);
   // XSetSelectionOwner returns no verdict, so the server is asked who owns the selection now. If
   // it is not this window, the copy is dropped, as no request for it would arrive.
   bool owned = XGetSelectionOwner(display, clipboard) == window;
   if (!owned)
      forgetOwnedText();
   XFlush(display);
   return owned;
}
