/*
 * Shows a message box drawn with plain Xlib on a connection of its own and blocks until the user
 * answers. Both texts are cut and decoded to code points, then turned into Latin-1 for drawing
 * and, for the title, UTF-8 for the window manager. BoxWindow measures its lines and buttons
 * before it creates the window, then run turns events into an answer. NoDisplay has two uses: the
 * result when no display opens, and "no answer yet" inside the event loop.
 */
#include "platformLinux/linuxMessageBox.h"
#include "platformLinux/x11.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
   // As the Windows call takes them: 511 title and 1023 text characters.
   const size_t MaxTitleCharacters = 511;
   const size_t MaxMessageCharacters = 1023;
   // Counts bytes, which are characters here because wrapping happens after the conversion to
   // Latin-1.
   const size_t WrapColumns = 72;
   const int MinimumWidth = 240;

   // The code points of UTF-8 text, at most limit of them; a malformed
   // sequence counts as one unknown character.
   std::vector<unsigned> decodeUtf8(const char *text, size_t limit)
   {
      std::vector<unsigned> out;
      const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
      while (*p && out.size() < limit)
      {
         unsigned c = *p++;
         // The number of continuation bytes the lead byte announces: 0xE2 gives 2. A continuation
         // byte with no lead is caught by the next test.
         int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
         if (c >= 0x80 && c < 0xC0)
            c = 0xFFFD;
         else if (extra)
         {
            // Keeps the lead byte's own bits, then adds six from each following byte. For E2 82 AC
            // the mask is 0x0F, and c goes 0x2, 0x82, 0x20AC.
            c &= 0x3F >> extra;
            // Stops at the first byte that is no continuation, the terminating 0 included, so a
            // sequence cut short does not run past the text. That byte is then decoded afresh.
            for (; extra && (*p & 0xC0) == 0x80; extra--)
               c = (c << 6) | (*p++ & 0x3F);
            if (extra)
               c = 0xFFFD;
         }
         out.push_back(c);
      }
      return out;
   }

   // Gives exactly one byte per code point, with '?' for those above 0xFF, so wrapLines can count
   // columns by size and cut at any index.
   std::string toLatin1(const std::vector<unsigned> &codes)
   {
      std::string out;
      for (unsigned c : codes)
         out += c < 0x100 ? char(c) : '?';
      return out;
   }

   // Encodes again from code points, so a title cut at the limit cannot end inside a sequence. For
   // example 0xE9 becomes C3 A9.
   std::string toUtf8(const std::vector<unsigned> &codes)
   {
      std::string out;
      for (unsigned c : codes)
      {
         if (c < 0x80)
            out += char(c);
         else if (c < 0x800)
         {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
         }
         else if (c < 0x10000)
         {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
         }
         else
         {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
         }
      }
      return out;
   }

   // The text's lines: its own line breaks, and long lines broken at the
   // last blank before the wrap column (or at the column).
   std::vector<std::string> wrapLines(const std::string &text)
   {
      std::vector<std::string> lines;
      size_t start = 0;
      // The test includes text.size(), so an empty text still yields one empty line and the box
      // has at least one line.
      while (start <= text.size())
      {
         size_t end = text.find('\n', start);
         std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
         if (!line.empty() && line.back() == '\r')
            line.pop_back();
         while (line.size() > WrapColumns)
         {
            // The search includes index 72 itself, so a blank right after 72 characters leaves a
            // full line of 72. A blank at index 0 is refused because it would put out an empty
            // line.
            size_t cut = line.rfind(' ', WrapColumns);
            if (cut == std::string::npos || cut == 0)
               cut = WrapColumns;
            lines.push_back(line.substr(0, cut));
            // The blank at the cut is dropped, as the line break replaces it; a cut inside a word
            // drops nothing.
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
         }
         lines.push_back(line);
         if (end == std::string::npos)
            break;
         start = end + 1;
      }
      // Trailing empty lines add nothing to read.
      while (lines.size() > 1 && lines.back().empty())
         lines.pop_back();
      return lines;
   }

   // One push button; x and y are its top left corner in the window and stay 0 until layOut sets
   // them.
   struct Button
   {
      const char *label;
      LinuxMessageBox::Answer answer;
      int x, y;
   };

   // Owns the font, window and graphics context but only borrows the display, which must stay open
   // until the destructor has run.
   class BoxWindow
   {
   public:
      BoxWindow(Display *display, const std::vector<unsigned> &title, const std::vector<unsigned> &message,
                LinuxMessageBox::Buttons buttons)
         : mDisplay(display), mLines(wrapLines(toLatin1(message)))
      {
         if (buttons == LinuxMessageBox::RetryCancel)
         {
            mButtons.push_back({"Retry", LinuxMessageBox::Retry, 0, 0});
            mButtons.push_back({"Cancel", LinuxMessageBox::Cancel, 0, 0});
         }
         else
            mButtons.push_back({"OK", LinuxMessageBox::OK, 0, 0});
         // May be null when the server lacks the font. Then textWidth assumes 6 pixels a
         // character, the default line height and ascent stay, and the graphics context keeps its
         // own font.
         mFont = XLoadQueryFont(display, "fixed");
         layOut();
         create(title);
      }

      ~BoxWindow()
      {
         if (mGC)
            XFreeGC(mDisplay, mGC);
         if (mWindow)
            XDestroyWindow(mDisplay, mWindow);
         if (mFont)
            XFreeFont(mDisplay, mFont);
      }

      LinuxMessageBox::Answer run()
      {
         XEvent event;
         for (;;)
         {
            XNextEvent(mDisplay, &event);
            if (event.xany.window != mWindow)
               continue;
            LinuxMessageBox::Answer answer = LinuxMessageBox::NoDisplay;
            switch (event.type)
            {
            case MapNotify:
               // Focus is requested only now because X reports an error for a window that is not
               // yet viewable.
               XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
               break;
            case Expose:
               // count tells how many Expose events still follow, so a burst of them causes one
               // redraw.
               if (event.xexpose.count == 0)
                  draw();
               break;
            case KeyPress:
               answer = key(event.xkey);
               break;
            case ButtonPress:
               if (event.xbutton.button == Button1)
                  mPressed = buttonAt(event.xbutton.x, event.xbutton.y);
               break;
            case ButtonRelease:
               // A click counts only when the left button is released over the button it was
               // pressed on; dragging off it before letting go cancels the click.
               if (event.xbutton.button == Button1 && mPressed >= 0 &&
                   buttonAt(event.xbutton.x, event.xbutton.y) == mPressed)
                  answer = mButtons[size_t(mPressed)].answer;
               mPressed = -1;
               break;
            case ClientMessage:
               // The window manager's close request arrives as this message, since create
               // registered the protocol.
               if (Atom(event.xclient.data.l[0]) == mDeleteWindow)
                  answer = dismissAnswer();
               break;
            default:
               break;
            }
            if (answer != LinuxMessageBox::NoDisplay)
               return answer;
         }
      }

   private:
      Display *mDisplay;
      std::vector<std::string> mLines;
      std::vector<Button> mButtons;
      XFontStruct *mFont = nullptr;
      Window mWindow = 0;
      GC mGC = nullptr;
      Atom mDeleteWindow = 0;
      int mWidth = 0, mHeight = 0, mLineHeight = 13, mAscent = 11;
      // Index of the button that Return or Space picks, marked by an inner frame.
      int mFocus = 0;
      // Index of the button under the last left press, or -1 when there is none.
      int mPressed = -1;

      int textWidth(const std::string &text) const
      {
         return mFont ? XTextWidth(mFont, text.c_str(), int(text.size())) : int(text.size()) * 6;
      }

      void layOut()
      {
         if (mFont)
         {
            mAscent = mFont->ascent;
            mLineHeight = mFont->ascent + mFont->descent + 2;
         }
         int widest = 0;
         for (const std::string &line : mLines)
            widest = std::max(widest, textWidth(line));
         const int rowWidth = int(mButtons.size()) * LinuxMessageBox::ButtonWidth +
                              int(mButtons.size() - 1) * LinuxMessageBox::ButtonGap;
         // The widest of the minimum, the text and the button row decides, the last two with a
         // margin on both sides.
         mWidth = std::max({MinimumWidth, widest + 2 * LinuxMessageBox::Margin, rowWidth + 2 * LinuxMessageBox::Margin});
         // The three margins lie above the text, between text and buttons, and below the buttons.
         mHeight = LinuxMessageBox::Margin * 3 + int(mLines.size()) * mLineHeight + LinuxMessageBox::ButtonHeight;
         // Right-aligned along the bottom, the last button in the corner.
         int x = mWidth - LinuxMessageBox::Margin - rowWidth;
         const int y = mHeight - LinuxMessageBox::Margin - LinuxMessageBox::ButtonHeight;
         for (Button &button : mButtons)
         {
            button.x = x;
            button.y = y;
            x += LinuxMessageBox::ButtonWidth + LinuxMessageBox::ButtonGap;
         }
      }

      void create(const std::vector<unsigned> &title)
      {
         const int screen = DefaultScreen(mDisplay);
         // Centred on the screen, but held at 0 so that a box larger than the screen still shows
         // its top left corner.
         const int x = std::max(0, (DisplayWidth(mDisplay, screen) - mWidth) / 2);
         const int y = std::max(0, (DisplayHeight(mDisplay, screen) - mHeight) / 2);
         mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), x, y, unsigned(mWidth),
                                       unsigned(mHeight), 1, BlackPixel(mDisplay, screen),
                                       WhitePixel(mDisplay, screen));
         // Chosen before the window is mapped, or the first MapNotify and Expose could be missed,
         // and with them the focus and the first drawing.
         XSelectInput(mDisplay, mWindow,
                      ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);

         const std::string latin1 = toLatin1(title);
         // The title is set twice: in Latin-1 as the classic name, and below in UTF-8 for window
         // managers that read _NET_WM_NAME.
         XStoreName(mDisplay, mWindow, latin1.c_str());
         const std::string utf8 = toUtf8(title);
         XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_NAME", False),
                         XInternAtom(mDisplay, "UTF8_STRING", False), 8, PropModeReplace,
                         reinterpret_cast<const unsigned char *>(utf8.c_str()), int(utf8.size()));
         Atom dialog = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE_DIALOG", False);
         XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char *>(&dialog), 1);
         mDeleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
         // Without this a window manager may cut the whole connection on close instead of sending
         // a message that run can answer.
         XSetWMProtocols(mDisplay, mWindow, &mDeleteWindow, 1);

         // A box of one size, where it was put.
         XSizeHints *hints = XAllocSizeHints();
         if (hints)
         {
            // Equal minimum and maximum sizes ask for a fixed size, which fits a layout computed
            // once.
            hints->flags = PPosition | PMinSize | PMaxSize;
            hints->x = x;
            hints->y = y;
            hints->min_width = hints->max_width = mWidth;
            hints->min_height = hints->max_height = mHeight;
            XSetWMNormalHints(mDisplay, mWindow, hints);
            XFree(hints);
         }

         mGC = XCreateGC(mDisplay, mWindow, 0, nullptr);
         XSetForeground(mDisplay, mGC, BlackPixel(mDisplay, screen));
         if (mFont)
            XSetFont(mDisplay, mGC, mFont->fid);
         XMapRaised(mDisplay, mWindow);
         XFlush(mDisplay);
      }

      void draw()
      {
         XClearWindow(mDisplay, mWindow);
         // XDrawString takes the baseline, so the first line starts one ascent below the margin.
         int y = LinuxMessageBox::Margin + mAscent;
         for (const std::string &line : mLines)
         {
            XDrawString(mDisplay, mWindow, mGC, LinuxMessageBox::Margin, y, line.c_str(), int(line.size()));
            y += mLineHeight;
         }
         for (size_t i = 0; i < mButtons.size(); i++)
         {
            const Button &button = mButtons[i];
            // XDrawRectangle covers one pixel more than the width and height given, hence the - 1.
            // The focus frame starts 2 pixels in, and its - 5 leaves 2 pixels free on the far side
            // too.
            XDrawRectangle(mDisplay, mWindow, mGC, button.x, button.y, LinuxMessageBox::ButtonWidth - 1,
                           LinuxMessageBox::ButtonHeight - 1);
            if (int(i) == mFocus)
               XDrawRectangle(mDisplay, mWindow, mGC, button.x + 2, button.y + 2, LinuxMessageBox::ButtonWidth - 5,
                              LinuxMessageBox::ButtonHeight - 5);
            const int labelWidth = textWidth(button.label);
            XDrawString(mDisplay, mWindow, mGC, button.x + (LinuxMessageBox::ButtonWidth - labelWidth) / 2,
                        button.y + (LinuxMessageBox::ButtonHeight + mAscent) / 2 - 1, button.label,
                        int(std::strlen(button.label)));
         }
         XFlush(mDisplay);
      }

      // Returns the index of the button at a point in the window, or -1 over the text, a gap or a
      // margin.
      int buttonAt(int x, int y) const
      {
         for (size_t i = 0; i < mButtons.size(); i++)
         {
            const Button &button = mButtons[i];
            if (x >= button.x && x < button.x + LinuxMessageBox::ButtonWidth && y >= button.y &&
                y < button.y + LinuxMessageBox::ButtonHeight)
               return int(i);
         }
         return -1;
      }

      // Answer for Escape and for closing the window: Cancel where there is such a button, else
      // OK, the only one.
      LinuxMessageBox::Answer dismissAnswer() const
      {
         return mButtons.size() > 1 ? LinuxMessageBox::Cancel : LinuxMessageBox::OK;
      }

      LinuxMessageBox::Answer key(XKeyEvent &event)
      {
         char text[8] = {};
         KeySym keysym = 0;
         // Gives both the keysym, for the named keys below, and the typed character, for the
         // buttons' first letters.
         XLookupString(&event, text, sizeof(text) - 1, &keysym, nullptr);
         const int count = int(mButtons.size());
         switch (keysym)
         {
         case XK_Return:
         case XK_KP_Enter:
         case XK_space:
            return mButtons[size_t(mFocus)].answer;
         case XK_Escape:
            return dismissAnswer();
         case XK_Tab:
         case XK_Right:
         case XK_Down:
            mFocus = (mFocus + 1) % count;
            // A focus change brings no Expose event, so the box is redrawn here; draw clears the
            // old frame first.
            draw();
            return LinuxMessageBox::NoDisplay;
         // Shift with Tab commonly arrives as this keysym, not as XK_Tab.
         case XK_ISO_Left_Tab:
         case XK_Left:
         case XK_Up:
            // Adding count first keeps the remainder from going negative: with two buttons, 0
            // becomes (0 + 2 - 1) % 2 = 1.
            mFocus = (mFocus + count - 1) % count;
            draw();
            return LinuxMessageBox::NoDisplay;
         default:
            break;
         }
         // A button's first letter picks it at once, whatever the focus. Setting bit 0x20 makes
         // case irrelevant: 'R' (0x52) and 'r' (0x72) both match Retry. Keys that type nothing
         // leave text[0] at 0 and are skipped.
         for (const Button &button : mButtons)
            if (text[0] && (text[0] | 0x20) == (button.label[0] | 0x20))
               return button.answer;
         return LinuxMessageBox::NoDisplay;
      }
   };
}

LinuxMessageBox::Answer LinuxMessageBox::show(const char *title, const char *message, Buttons buttons)
{
   // A separate connection means that run's loop, which drops events for other windows, takes none
   // from the game's own connection.
   Display *display = XOpenDisplay(nullptr);
   if (!display)
      return NoDisplay;
   Answer answer;
   {
      // The inner block ends the box before XCloseDisplay, because its destructor still makes
      // calls on the connection.
      BoxWindow box(display, decodeUtf8(title, MaxTitleCharacters), decodeUtf8(message, MaxMessageCharacters),
                    buttons);
      answer = box.run();
   }
   XCloseDisplay(display);
   return answer;
}
