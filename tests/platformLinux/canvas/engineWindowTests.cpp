// The engine as a person meets it: a second program on the same display,
// the close button, the clipboard shared with other programs.
#include "platform/platformClipboard.h"
#include "platform/platformProcess.h"
#include "platformLinux/linuxWindow.h"
#include "testing/engineProcess.h"
#include "testing/gameWindow.h"
#include "testing/tempDirectory.h"
#include "testing/xvfbDisplay.h"

#include "platformLinux/x11.h"
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
   // Stands ahead of the createCanvas call in each script that opens a window, so the preferences
   // are set by the time the canvas is made. Each piece ends in a newline because the scripts are
   // joined by plain concatenation.
   const char *VideoPreferences = "$pref::Video::displayDevice = \"OpenGL\";\n"
                                  "$pref::Video::allowOpenGL = 1;\n"
                                  "$pref::Video::resolution = \"800 600 32\";\n"
                                  "function resetCanvas() {}\n";
   // The two echoed lines are what the tests search for in the engine's output file. When the
   // canvas is refused the script quits by itself; when it opens, the engine keeps running until
   // something outside ends it.
   const char *OpenWindowScript = "if (createCanvas(\"Crelix Test\"))\n"
                                  "   echo(\"window open\");\n"
                                  "else\n"
                                  "{\n"
                                  "   echo(\"refused\");\n"
                                  "   quit();\n"
                                  "}\n";

   pid_t startEngine(const std::string &script, const std::string &outputFile)
   {
      return engineProcess::start(script, outputFile);
   }

   // The callback lets this process do work of its own while the child runs. Only the clipboard
   // test passes one, because there the engine depends on an answer from this process.
   int waitForExit(pid_t pid, int seconds, void (*whileWaiting)() = nullptr)
   {
      return engineProcess::waitForExit(pid, seconds, whileWaiting);
   }

   // Imitates a window manager's close button: a WM_PROTOCOLS client message of 32-bit items whose
   // first item is the WM_DELETE_WINDOW atom. The window is not destroyed here; it is left to the
   // engine to react and end.
   void sendClose(Display *display, Window window)
   {
      XEvent close = {};
      close.xclient.type = ClientMessage;
      close.xclient.window = window;
      close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      close.xclient.format = 32;
      close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
      // With an event mask of 0 the X server delivers the event to the client that created the
      // window, which is the engine, whatever events that client has selected.
      XSendEvent(display, window, False, 0, &close);
      // Xlib only buffers the request above. Without the sync the caller would start waiting for
      // the engine's exit while the message might still sit in this process.
      XSync(display, False);
   }

   void pumpOnce()
   {
      Platform::pumpMessages();
   }
}

class EngineWindowTest : public ::testing::Test
{
protected:
   // A fatal failure in SetUp makes googletest skip the test body, so no engine is started without
   // a display.
   void SetUp() override { ASSERT_TRUE(xvfb.start()); }
   // Runs before the fixture's members are destroyed, so this process drops its display connection
   // while the server object still exists.
   void TearDown() override { LinuxWindow::closeDisplay(); }

   XvfbDisplay xvfb;
   TempDirectory directory;
};

// The first engine must still hold its window when the second starts, so the close message is sent
// only after the second has exited.
TEST_F(EngineWindowTest, ASecondCopyIsRefusedWithExitCodeOneAndClosingTheWindowEndsWithZero)
{
   TempDirectory::writeFile("window.cs", std::string(VideoPreferences) + OpenWindowScript);
   pid_t first = startEngine("window.cs", "first.txt");
   // The search waits until a visible window of this class appears, and timeout limits that to 20
   // seconds, so an empty result means that no window came up.
   std::string found = xvfb.output("timeout 20 xdotool search --sync --onlyvisible --classname 'Vantrell Window Class'");
   ASSERT_FALSE(found.empty()) << TempDirectory::readFile("first.txt");
   // stoul stops at the first character that is no digit, so a trailing newline does no harm. It
   // throws on text without a number, which is why emptiness is asserted first.
   Window window = Window(std::stoul(found));
   EXPECT_NE(xvfb.output("xprop -id " + found + " WM_NAME").find("Crelix Test"), std::string::npos);

   pid_t second = startEngine("window.cs", "second.txt");
   // The refused script leaves through quit() like any other, yet the exit code has to be 1 so
   // that a caller can tell the refusal from a normal end.
   EXPECT_EQ(waitForExit(second, 20), 1) << "a refused start fails";
   EXPECT_NE(TempDirectory::readFile("second.txt").find("refused"), std::string::npos);

   sendClose(LinuxWindow::getDisplay(), window);
   EXPECT_EQ(waitForExit(first, 20), 0);
   EXPECT_NE(TempDirectory::readFile("first.txt").find("window open"), std::string::npos);
}

TEST_F(EngineWindowTest, TheClipboardIsSharedWithOtherPrograms)
{
   // The engine reads what this program set.
   ASSERT_TRUE(Platform::setClipboard("d\xC3\xA9j\xC3\xA0 vu"));
   // The colons around the text make the check exact at both ends: a truncated or padded clipboard
   // would not give "clip:", the text and ":" in one run.
   TempDirectory::writeFile("read.cs", "echo(\"clip:\" @ getClipboard() @ \":\");\nquit();\n");
   pid_t reader = startEngine("read.cs", "read.txt");
   // Under X11 the owner of a selection hands out its content on request. This process is the
   // owner here, so it has to keep pumping messages while the engine asks.
   EXPECT_EQ(waitForExit(reader, 20, pumpOnce), 0);
   EXPECT_NE(TempDirectory::readFile("read.txt").find("clip:d\xC3\xA9j\xC3\xA0 vu:"), std::string::npos)
      << TempDirectory::readFile("read.txt");

   // And this program reads what the engine set.
   TempDirectory::writeFile("write.cs", "setClipboard(\"from the engine\");\nschedule(5000, 0, quit);\n");
   // The script keeps the engine alive for five seconds after setting the text, since the content
   // has to be fetched from a living owner. The loop below sleeps at most 400 times 10 ms, four
   // seconds in all.
   pid_t writer = startEngine("write.cs", "write.txt");
   std::string text;
   for (int i = 0; i < 400 && text != "from the engine"; i++)
   {
      text = Platform::getClipboard();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   EXPECT_EQ(text, "from the engine");
   // The text has been read by now, so the engine need not run out its five seconds. SIGTERM has
   // to lead to an orderly exit with zero, not to death by signal.
   kill(writer, SIGTERM);
   EXPECT_EQ(waitForExit(writer, 20), 0);
}

// Sends the shifted key first and the plain key second, because the release of the plain key is
// what makes the script quit.
TEST_F(EngineWindowTest, KeyPressesReachABoundScriptFunction)
{
   // Both functions receive 1 for a press and 0 for a release. The scheduled quit ends the engine
   // after 20 seconds if the keys never arrive.
   TempDirectory::writeFile("keys.cs", std::string(VideoPreferences) +
                            "function onKey(%value) { echo(\"key \" @ %value); if (!%value) quit(); }\n"
                            "function onShiftedKey(%value) { echo(\"shift-k \" @ %value); }\n"
                            "GlobalActionMap.bind(keyboard, k, onKey);\n"
                            "GlobalActionMap.bind(keyboard, \"shift k\", onShiftedKey);\n"
                            "if (createCanvas(\"Crelix Keys\"))\n"
                            "   echo(\"window open\");\n"
                            "else\n"
                            "   quit();\n"
                            "schedule(20000, 0, quit);\n");
   pid_t engine = startEngine("keys.cs", "keys.txt");
   // The display device may make and replace windows while it starts: keys
   // are sent once the script has seen its window open.
   for (int i = 0; i < 2000 && TempDirectory::readFile("keys.txt").find("window open") == std::string::npos; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   const std::string window = gameWindow::focusEngineWindow(xvfb);
   ASSERT_FALSE(window.empty()) << TempDirectory::readFile("keys.txt");
   ASSERT_EQ(xvfb.run("xdotool mousemove --sync --window " + window + " 20 20"), 0);
   // The k goes up before shift does, so its press and its release both happen with shift held and
   // belong to the shifted binding.
   ASSERT_EQ(xvfb.run("xdotool keydown shift keydown k keyup k keyup shift"), 0);
   ASSERT_EQ(xvfb.run("xdotool keydown k keyup k"), 0);
   EXPECT_EQ(waitForExit(engine, 20), 0);
   std::string output = TempDirectory::readFile("keys.txt");
   size_t shiftedMake = output.find("shift-k 1");
   size_t shiftedBreak = output.find("shift-k 0");
   size_t make = output.find("key 1");
   size_t release = output.find("key 0");
   // npos is the largest size_t, so checking the first and last position is enough: if
   // shiftedBreak or make were missing, it could not be less than the position that follows it in
   // the chain below.
   EXPECT_NE(shiftedMake, std::string::npos) << output;
   EXPECT_NE(release, std::string::npos) << output;
   EXPECT_LT(shiftedMake, shiftedBreak);
   EXPECT_LT(shiftedBreak, make);
   EXPECT_LT(make, release);
}

// Gives the default profile an opaque fill of a known colour, puts a plain control on the canvas
// and reads one pixel back through X, so the frame has to have reached the window.
TEST_F(EngineWindowTest, TheEngineDrawsItsCanvasInTheWindow)
{
   TempDirectory::writeFile("frames.cs", std::string(VideoPreferences) + OpenWindowScript +
                                            "new GuiControlProfile(GuiDefaultProfile) { opaque = true;"
                                            " fillColor = \"26 51 102 255\"; };\n"
                                            "Canvas.setContent(new GuiControl());\n");
   pid_t engine = startEngine("frames.cs", "frames.txt");
   std::string found = xvfb.output("timeout 20 xdotool search --sync --onlyvisible --classname 'Vantrell Window Class'");
   ASSERT_FALSE(found.empty()) << TempDirectory::readFile("frames.txt");
   Window window = Window(std::stoul(found));
   Display *display = LinuxWindow::getDisplay();

   // The content's fill, once the first frames are swapped.
   unsigned long pixel = 0;
   // A black pixel counts as not drawn yet, which works because the expected fill is not black.
   // The wait is at most 200 times 25 ms, about five seconds.
   for (int i = 0; i < 200; i++)
   {
      // One pixel from the middle of the 800 by 600 window. The call can return null, and such a
      // round just counts as one more try.
      XImage *image = XGetImage(display, window, 400, 300, 1, 1, AllPlanes, ZPixmap);
      if (image)
      {
         // Keeps the 24 colour bits, as the bits above them may be set: 0xFF1A3366 becomes
         // 0x1A3366.
         pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
         XDestroyImage(image);
      }
      if (pixel != 0)
         break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
   }
   // Red sits in the top byte: 0x1A3366 splits into 0x1A, 0x33 and 0x66, which are 26, 51 and 102,
   // the script's fill colour.
   int r = int(pixel >> 16) & 0xFF, g = int(pixel >> 8) & 0xFF, b = int(pixel) & 0xFF;
   EXPECT_NEAR(r, 26, 2);
   EXPECT_NEAR(g, 51, 2);
   EXPECT_NEAR(b, 102, 2);
   std::string output = TempDirectory::readFile("frames.txt");
   EXPECT_NE(output.find("OpenGL Init: Enabled Extensions"), std::string::npos) << output;

   sendClose(display, window);
   EXPECT_EQ(waitForExit(engine, 20), 0);
}

TEST_F(EngineWindowTest, AWindowDestroyedFromOutsideEndsTheEngineAsACloseDoes)
{
   // Another program (xdotool windowclose, a window manager's kill) destroys
   // the window: the engine ends with zero instead of running on without it.
   TempDirectory::writeFile("window.cs", std::string(VideoPreferences) + OpenWindowScript);
   pid_t engine = startEngine("window.cs", "engine.txt");
   std::string found = xvfb.output("timeout 20 xdotool search --sync --onlyvisible --classname 'Vantrell Window Class'");
   ASSERT_FALSE(found.empty()) << TempDirectory::readFile("engine.txt");
   // A connection separate from the one LinuxWindow holds, so the destruction comes from a client
   // that has nothing to do with the window.
   Display *display = XOpenDisplay(xvfb.name().c_str());
   ASSERT_NE(display, nullptr);
   XDestroyWindow(display, Window(std::stoul(found)));
   // Pushes the buffered destroy request to the server before the wait begins.
   XSync(display, False);
   EXPECT_EQ(waitForExit(engine, 20), 0) << TempDirectory::readFile("engine.txt");
   XCloseDisplay(display);
}

TEST_F(EngineWindowTest, AnEngineWhoseXServerEndsStopsWithOneLineAndNoSanitizerReport)
{
   // A server of the test's own, ended under the drawing engine.
   XvfbDisplay ending;
   ASSERT_TRUE(ending.start());
   TempDirectory::writeFile("lost.cs", std::string(VideoPreferences) + OpenWindowScript +
                                          "Canvas.setContent(new GuiControl());\n");
   pid_t engine = startEngine("lost.cs", "lost.txt");
   // The engine has already been given its environment, so this affects only this process: what it
   // opens from here on goes to the fixture's server and not to the one about to end.
   setenv("DISPLAY", xvfb.name().c_str(), 1);
   for (int i = 0; i < 2000 && TempDirectory::readFile("lost.txt").find("window open") == std::string::npos; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   ASSERT_NE(TempDirectory::readFile("lost.txt").find("window open"), std::string::npos)
      << TempDirectory::readFile("lost.txt");
   // Done only after the output shows the window open; ending the server earlier would test a
   // failed start instead of a lost connection.
   ending.stop();
   // A lost server is a failure and gives 1, unlike a closed or destroyed window, which gives 0.
   EXPECT_EQ(waitForExit(engine, 20), 1);
   const std::string output = TempDirectory::readFile("lost.txt");
   EXPECT_NE(output.find("The connection to the X server " + ending.name() + " was lost; the engine ends."),
             std::string::npos)
      << output;
   // These two texts occur in the reports of the undefined behaviour and address sanitizers, so a
   // build with them enabled also shows whether the sudden end touched invalid memory.
   EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
   EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
}
