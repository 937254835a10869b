// Message boxes as a person answers them: a child process shows the box on
// a private Xvfb and exits with the answer, while the test finds the box by
// its title, reads its text off the screen and clicks its buttons or types
// keys through xdotool. Without a display there is no box: the text goes
// to standard error and the answer is Cancel.
#include "platform/platformProcess.h"
#include "platformLinux/linuxMessageBox.h"
#include "testing/xvfbDisplay.h"

#include <gtest/gtest.h>

#include "platformLinux/x11.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
   enum ChildExit
   {
      AnsweredOK = 10,
      AnsweredRetry = 11,
      AnsweredCancel = 12,
   };

   // Shows the box in a child process; its exit code is the answer.
   pid_t showInChild(const char *title, bool retry)
   {
      const pid_t pid = fork();
      if (pid == 0)
      {
         if (retry)
            _exit(Platform::alertRetry(title, "Something failed.\nTry it again?") ? AnsweredRetry : AnsweredCancel);
         Platform::alertOK(title, "It is done.");
         _exit(AnsweredOK);
      }
      return pid;
   }

   // The child's exit code, or -1 when it has not ended within ten seconds
   // (it is then killed).
   int waitForChild(pid_t pid)
   {
      for (int tries = 0; tries < 1000; tries++)
      {
         int status = 0;
         if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
         usleep(10000);
      }
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
   }
}

class MessageBoxTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      ASSERT_TRUE(mXvfb.start());
      mDisplay = XOpenDisplay(mXvfb.name().c_str());
      ASSERT_NE(mDisplay, nullptr);
   }

   void TearDown() override
   {
      if (mDisplay)
         XCloseDisplay(mDisplay);
   }

   // The box's window, found by its title once it is on the screen and
   // has the keyboard focus and its text drawn.
   Window findBox(const std::string &title)
   {
      const std::string id = mXvfb.output("xdotool search --sync --onlyvisible --name '^" + title + "$' | head -1");
      const Window box = Window(std::strtoul(id.c_str(), nullptr, 10));
      if (!box)
         return 0;
      for (int tries = 0; tries < 500; tries++)
      {
         Window focus = 0;
         int revert = 0;
         XGetInputFocus(mDisplay, &focus, &revert);
         if (focus == box && inkInText(box) > 20)
            return box;
         usleep(10000);
      }
      return 0;
   }

   void boxSize(Window box, int &width, int &height)
   {
      XWindowAttributes attributes = {};
      XGetWindowAttributes(mDisplay, box, &attributes);
      width = attributes.width;
      height = attributes.height;
   }

   // The centre of button i of count, counted from the left, in the box.
   void clickButton(Window box, int i, int count)
   {
      int width, height;
      boxSize(box, width, height);
      const int fromRight = count - 1 - i;
      const int x = width - LinuxMessageBox::Margin - LinuxMessageBox::ButtonWidth / 2 -
                    fromRight * (LinuxMessageBox::ButtonWidth + LinuxMessageBox::ButtonGap);
      const int y = height - LinuxMessageBox::Margin - LinuxMessageBox::ButtonHeight / 2;
      mXvfb.run("xdotool mousemove --window " + std::to_string(box) + " " + std::to_string(x) + " " +
                std::to_string(y) + " click 1");
   }

   // Black pixels in the box's text area: the text was drawn.
   int inkInText(Window box)
   {
      int width, height;
      boxSize(box, width, height);
      const int textHeight = height - 2 * LinuxMessageBox::Margin - LinuxMessageBox::ButtonHeight;
      XImage *image = XGetImage(mDisplay, box, 0, 0, unsigned(width), unsigned(textHeight), AllPlanes, ZPixmap);
      if (!image)
         return 0;
      int ink = 0;
      for (int y = 0; y < textHeight; y++)
         for (int x = 0; x < width; x++)
            ink += (XGetPixel(image, x, y) & 0xFFFFFF) == 0;
      XDestroyImage(image);
      return ink;
   }

   XvfbDisplay mXvfb;
   Display *mDisplay = nullptr;
};

TEST_F(MessageBoxTest, ARetryBoxAnswersItsButtonsAndKeys)
{
   struct Case
   {
      const char *name;
      const char *action;   // "click N" or the keys for xdotool
      int answer;
   } cases[] = {
      {"click Retry", "click 0", AnsweredRetry},
      {"click Cancel", "click 1", AnsweredCancel},
      {"Return on the first button", "Return", AnsweredRetry},
      {"Tab to Cancel, then space", "Tab space", AnsweredCancel},
      {"Escape", "Escape", AnsweredCancel},
      {"the letter r", "r", AnsweredRetry},
      {"the letter c", "c", AnsweredCancel},
   };
   int serial = 0;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      const std::string title = "Retry Box " + std::to_string(serial++);
      const pid_t child = showInChild(title.c_str(), true);
      ASSERT_GT(child, 0);
      const Window box = findBox(title);
      ASSERT_NE(box, 0u) << "shown, focused and its text drawn";
      const std::string action = c.action;
      if (action.rfind("click ", 0) == 0)
         clickButton(box, std::atoi(action.c_str() + 6), 2);
      else
         mXvfb.run("xdotool key --delay 50 " + action);
      EXPECT_EQ(waitForChild(child), c.answer);
   }
}

TEST_F(MessageBoxTest, AnOKBoxEndsOnItsButtonAndOnReturn)
{
   for (const char *action : {"click", "Return"})
   {
      SCOPED_TRACE(action);
      const std::string title = std::string("OK Box ") + action;
      const pid_t child = showInChild(title.c_str(), false);
      ASSERT_GT(child, 0);
      const Window box = findBox(title);
      ASSERT_NE(box, 0u);
      if (std::string(action) == "click")
         clickButton(box, 0, 1);
      else
         mXvfb.run("xdotool key Return");
      EXPECT_EQ(waitForChild(child), AnsweredOK);
   }
}

TEST(MessageBoxWithoutDisplay, TheTextGoesToStandardErrorAndRetryAnswersCancel)
{
   const char *saved = std::getenv("DISPLAY");
   const std::string display = saved ? saved : "";
   unsetenv("DISPLAY");
   EXPECT_EQ(LinuxMessageBox::show("t", "m", LinuxMessageBox::RetryCancel), LinuxMessageBox::NoDisplay);
   testing::internal::CaptureStderr();
   const bool retry = Platform::alertRetry("No Display", "nobody to ask");
   Platform::alertOK("No Display", "still nobody");
   const std::string errors = testing::internal::GetCapturedStderr();
   if (saved)
      setenv("DISPLAY", display.c_str(), 1);
   EXPECT_FALSE(retry);
   EXPECT_NE(errors.find("No Display: nobody to ask"), std::string::npos);
   EXPECT_NE(errors.find("No Display: still nobody"), std::string::npos);
}
