/*
 * Drives the engine's window with real X input and checks the events that reach the recording
 * game. In most tests xdotool acts on the private display, pump() lets the platform post what it
 * read, and the assertions look at game.inputs and game.moves. Recorded events pile up until a
 * test clears them, so the number given to pump() is a total that includes earlier events, not a
 * number of new ones. A few tests call the platform's handlers directly, and the two background
 * tests time Platform::process() instead of pumping.
 */
#include "platformLinux/windowTestFixture.h"
#include "platform/keyCodes.h"
#include "platform/platformNet.h"
#include "testing/loopback.h"

#include <sys/socket.h>
#include <unistd.h>

namespace
{
   // Holds the parts of a key event that differ from case to case. expectKeys checks device and
   // object type against fixed values and derives fValue from the action.
   struct Expected
   {
      U16 objInst;
      U8 action;
      U8 modifier;
      U16 ascii;
   };

   // A failed ASSERT in here leaves just this helper, so the calling test carries on with its
   // remaining checks.
   void expectKeys(const std::vector<InputEvent> &events, const std::vector<Expected> &expected)
   {
      std::string seen;
   for (const InputEvent &e : events)
      seen += std::to_string(e.objInst) + "/" + std::to_string(e.action) + "/" + std::to_string(e.modifier) + " ";
   // Equal sizes have to be established first, since the loop indexes both lists by the same
   // counter. On a mismatch the message lists the key, action and modifier of what did arrive.
   ASSERT_EQ(events.size(), expected.size()) << seen;
      for (size_t i = 0; i < expected.size(); i++)
      {
         SCOPED_TRACE(i);
         EXPECT_EQ(events[i].deviceType, KeyboardDeviceType);
         EXPECT_EQ(events[i].objType, KeyObjectType);
         EXPECT_EQ(events[i].objInst, expected[i].objInst);
         EXPECT_EQ(events[i].action, expected[i].action);
         EXPECT_EQ(events[i].modifier, expected[i].modifier);
         EXPECT_EQ(events[i].ascii, expected[i].ascii);
         EXPECT_EQ(events[i].fValue, expected[i].action == InputBreak ? 0.0f : 1.0f);
      }
   }
}

TEST_F(WindowTest, RightShiftIsItsOwnKeyAndModifiesTheNextKey)
{
   // By X key code (evdev + 8), as the keyboard sends them: 62 is the right
   // shift key (scan code 0x36), 38 the A key.
   xdotool("keydown 62 keydown 38 keyup 38 keyup 62");
   pump(4);
   // The shift key's own make and break carry modifier 0, and the modifier shows up on the A
   // pressed in between. The A's break repeats the modifier and the capital letter of its make.
   expectKeys(game.inputs, {
                              {KEY_RSHIFT, InputMake, 0, 0},
                              {KEY_A, InputMake, ModifierRightShift, 'A'},
                              {KEY_A, InputBreak, ModifierRightShift, 'A'},
                              {KEY_RSHIFT, InputBreak, 0, 0},
                           });
   EXPECT_EQ(Platform::getModifierKeys(), 0);
}

TEST_F(WindowTest, KeysSentTogetherArriveInOrder)
{
   xdotool("keydown a keydown b keyup a keyup b");
   pump(4);
   // The two presses overlap: A is released while B is still down, and both breaks still carry the
   // character of their own key.
   expectKeys(game.inputs, {
                              {KEY_A, InputMake, 0, 'a'},
                              {KEY_B, InputMake, 0, 'b'},
                              {KEY_A, InputBreak, 0, 'a'},
                              {KEY_B, InputBreak, 0, 'b'},
                           });
}

TEST_F(WindowTest, ControlAndExtendedKeysGetTheirCodes)
{
   // X key codes of left and right control, left alt, home, keypad enter, delete.
   xdotool("key 37 105 64 110 104 119");
   // Six keys with a make and a break apiece give 12 events.
   pump(12);
   const U16 codes[] = {KEY_LCONTROL, KEY_RCONTROL, KEY_LALT, KEY_HOME, KEY_NUMPADENTER, KEY_DELETE};
   std::string seen;
   for (const InputEvent &e : game.inputs)
      seen += std::to_string(e.objInst) + "/" + std::to_string(e.action) + " ";
   ASSERT_EQ(game.inputs.size(), 12u) << seen;
   // Key i has its make at index 2 * i and its break right after it, so the last key, i = 5, is
   // checked at 10 and 11.
   for (size_t i = 0; i < 6; i++)
   {
      EXPECT_EQ(game.inputs[2 * i].objInst, codes[i]) << i;
      EXPECT_EQ(game.inputs[2 * i].action, InputMake);
      EXPECT_EQ(game.inputs[2 * i + 1].action, InputBreak);
   }
}

TEST_F(WindowTest, AHeldKeyRepeatsWithoutBreaks)
{
   xdotool("keydown x");
   // The server's auto-repeat starts after its delay (660 ms on Xvfb).
   std::this_thread::sleep_for(std::chrono::milliseconds(900));
   xdotool("keyup x");
   // Three is a minimum: the make, one repeat and the break. How many repeats fit into the 240 ms
   // left after the delay depends on the server, so the loop below accepts any number of them.
   pump(3);
   ASSERT_GE(game.inputs.size(), 3u);
   EXPECT_EQ(game.inputs.front().action, InputMake);
   EXPECT_EQ(game.inputs.back().action, InputBreak);
   // Unless a client asks otherwise, an X server reports auto-repeat as pairs of release and
   // press. Everything between the first and last event must still be a repeat, with no break
   // showing through.
   for (size_t i = 1; i + 1 < game.inputs.size(); i++)
      EXPECT_EQ(game.inputs[i].action, InputRepeat) << i;
}

TEST_F(WindowTest, MouseButtonsAndMovesBecomeEvents)
{
   xdotool("mousemove --window " + windowId() + " 30 40");
   xdotool("click 1 click 3 click 2");
   pump(6);
   // X numbers the buttons left 1, middle 2, right 3. Clicking 1, 3, 2 therefore gives left,
   // right, middle, which is the order of these codes.
   const U16 buttons[] = {KEY_BUTTON0, KEY_BUTTON1, KEY_BUTTON2};
   ASSERT_EQ(game.inputs.size(), 6u);
   for (size_t i = 0; i < 3; i++)
   {
      EXPECT_EQ(game.inputs[2 * i].deviceType, MouseDeviceType);
      EXPECT_EQ(game.inputs[2 * i].objType, ButtonObjectType);
      EXPECT_EQ(game.inputs[2 * i].objInst, buttons[i]);
      EXPECT_EQ(game.inputs[2 * i].action, InputMake);
      EXPECT_EQ(game.inputs[2 * i + 1].action, InputBreak);
   }
   // Moves are recorded apart from the inputs, so pump(6) did not count them. Just the last
   // position matters, as a move may arrive in several steps.
   ASSERT_FALSE(game.moves.empty());
   EXPECT_EQ(game.moves.back().xPos, 30);
   EXPECT_EQ(game.moves.back().yPos, 40);
}

TEST_F(WindowTest, WheelClicksWaitingTogetherAreOneTurn)
{
   xdotool("mousemove --window " + windowId() + " 10 10");
   xdotool("click --repeat 2 --delay 1 5");
   // Both clicks must be waiting before the first pump. Otherwise the window could read them in
   // separate passes and post two turns of -120.
   std::this_thread::sleep_for(std::chrono::milliseconds(100));
   pump(1);
   ASSERT_EQ(game.inputs.size(), 1u);
   EXPECT_EQ(game.inputs[0].objType, SI_ZAXIS);
   EXPECT_EQ(game.inputs[0].action, InputMove);
   // Button 5 is the wheel turned down, worth -120 a click, so two clicks add up to -240.
   EXPECT_EQ(game.inputs[0].fValue, -240.0f);
}

TEST_F(WindowTest, SmallWheelDeltasPostNothing)
{
   // The 60 is half a wheel step and posts nothing. It is not saved up either: carried into the
   // next call it would turn -240 into -180.
   Platform::processMouseWheel(60);
   Platform::processMouseWheel(-240);
   game.processEvents();
   ASSERT_EQ(game.inputs.size(), 1u);
   EXPECT_EQ(game.inputs[0].fValue, -240.0f);
}

TEST_F(WindowTest, ALockedMouseReportsItsOffsetAndReturnsToTheCentre)
{
   Platform::setWindowLocked(true);
   // Gives the lock time to take effect, so that what it posts can be cleared before the measured
   // move.
   pump(0);
   game.inputs.clear();
   // The window is 320 by 240, so its centre is (160, 120) and the pointer goes to (170, 120). The
   // offset is 10 across and 0 down, and the zero axis posts no event.
   xdotool("mousemove --window " + windowId() + " " + std::to_string(Width / 2 + 10) + " " +
           std::to_string(Height / 2));
   Platform::processLockedMouse();
   game.processEvents();
   ASSERT_EQ(game.inputs.size(), 1u);
   EXPECT_EQ(game.inputs[0].objType, SI_XAXIS);
   EXPECT_EQ(game.inputs[0].fValue, 10.0f);
   EXPECT_EQ(game.inputs[0].action, InputMove);
   // Back at the centre: a second look finds nothing to report.
   Platform::processLockedMouse();
   game.processEvents();
   EXPECT_EQ(game.inputs.size(), 1u);
   // While the mouse is locked its movement is reported as axis events and not as positions.
   EXPECT_TRUE(game.moves.empty());
}

TEST_F(WindowTest, LosingTheFocusReleasesHeldButtons)
{
   xdotool("mousemove --window " + windowId() + " 10 10");
   xdotool("mousedown 1");
   pump(1);
   ASSERT_EQ(game.inputs.size(), 1u);
   // Another program's window takes the focus.
   WindowHandle other = Platform::createCurtain(50, 50);
   xdotool("windowfocus --sync " + std::to_string(other));
   // The total of 2 includes the press already recorded, so this waits for one more event.
   pump(2);
   ASSERT_EQ(game.inputs.size(), 2u);
   // The button is still down in the X server, as mouseup follows later. This break therefore
   // comes from the loss of focus, not from a real release.
   EXPECT_EQ(game.inputs[1].objInst, KEY_BUTTON0);
   EXPECT_EQ(game.inputs[1].action, InputBreak);
   EXPECT_FALSE(Platform::isWindowActive());
   EXPECT_TRUE(Platform::isWindowBackgrounded());
   EXPECT_EQ(game.deactivations, 1);   // the video layer heard of it too
   xdotool("mouseup 1");
   Platform::destroyWindow(other);
}

TEST_F(WindowTest, InputMethodCharactersAreAMakeAndABreak)
{
   Platform::processInputMethodChar(0x20AC);
   Platform::processInputMethodChar(8);
   game.processEvents();
   // Two characters give a make and a break each. The euro sign has no key and reports objInst 0,
   // while character 8 is mapped to the backspace key.
   ASSERT_EQ(game.inputs.size(), 4u);
   EXPECT_EQ(game.inputs[0].ascii, 0x20AC);
   EXPECT_EQ(game.inputs[0].objInst, 0);
   EXPECT_EQ(game.inputs[0].action, InputMake);
   EXPECT_EQ(game.inputs[1].action, InputBreak);
   EXPECT_EQ(game.inputs[2].objInst, KEY_BACKSPACE);
}

TEST_F(WindowTest, TheCloseButtonAsksToQuit)
{
   // What a window manager sends when the user closes the window.
   Display *display = LinuxWindow::getDisplay();
   XEvent close = {};
   close.xclient.type = ClientMessage;
   close.xclient.window = Window(window);
   close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
   close.xclient.format = 32;
   close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
   // With an event mask of 0 the server delivers the event to the client that created the window.
   // XSync then waits until the server has handled the request.
   XSendEvent(display, Window(window), False, 0, &close);
   XSync(display, False);
   bool quit = false;
   // pumpMessages returns false once quitting was asked for. The limit of 100 passes makes a lost
   // message fail the test instead of hanging it.
   for (int i = 0; i < 100 && !quit; i++)
      quit = !Platform::pumpMessages();
   EXPECT_TRUE(quit);
}

TEST_F(WindowTest, InTheBackgroundAPassWaitsForTheDisplayUpToTheSleepTime)
{
   GameInterface::initConsoleVariables();
   Con::setVariableInt("pref::backgroundSleepTime", 300);
   WindowHandle other = Platform::createCurtain(50, 50);
   xdotool("windowfocus --sync " + std::to_string(other));
   // Takes the focus events out of the queue. Left there, they could end the first timed wait
   // early.
   pump(0);
   ASSERT_TRUE(Platform::isWindowBackgrounded());
   LinuxWindow::state().windowReady = true;

   // Nothing happens: the pass sleeps the whole time.
   auto start = std::chrono::steady_clock::now();
   Platform::process();
   auto waited = std::chrono::steady_clock::now() - start;
   // The sleep time is 300 ms. The lower bound allows for a slightly early wake-up, the upper one
   // for a busy machine.
   EXPECT_GE(waited, std::chrono::milliseconds(250));
   EXPECT_LT(waited, std::chrono::milliseconds(2000));

   // A message for the window ends the wait at once.
   std::thread mover([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      xvfb.run("xdotool mousemove --window " + windowId() + " 5 5");
   });
   start = std::chrono::steady_clock::now();
   Platform::process();
   waited = std::chrono::steady_clock::now() - start;
   // Joined before the check, because destroying a thread that is still joinable ends the program.
   mover.join();
   // The limit lies below the sleep time of 300 ms, so passing it means the move ended the wait,
   // not the timeout.
   EXPECT_LT(waited, std::chrono::milliseconds(250));

   LinuxWindow::state().windowReady = false;
   Con::setVariableInt("pref::backgroundSleepTime", 3000);
   Platform::destroyWindow(other);
}

TEST_F(WindowTest, InTheBackgroundADatagramOrTheGamesNextDueWorkEndsThePassWait)
{
   GameInterface::initConsoleVariables();
   // Far above the limits of 1000 ms checked below, so a wait that merely ran out cannot pass for
   // one that was ended.
   Con::setVariableInt("pref::backgroundSleepTime", 3000);
   WindowHandle other = Platform::createCurtain(50, 50);
   xdotool("windowfocus --sync " + std::to_string(other));
   pump(0);
   ASSERT_TRUE(Platform::isWindowBackgrounded());
   LinuxWindow::state().windowReady = true;

   // A datagram for the game's port wakes the pass: a server in the
   // background hears its players at once.
   const S32 port = freeLoopbackPort(SOCK_DGRAM);
   ASSERT_TRUE(Net::openPort(port));
   std::thread sender([port] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      int s = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in to = loopbackAddress(U16(port));
      sendto(s, "x", 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
      close(s);
   });
   auto start = std::chrono::steady_clock::now();
   Platform::process();
   auto waited = std::chrono::steady_clock::now() - start;
   sender.join();
   EXPECT_LT(waited, std::chrono::milliseconds(1000)) << "the datagram ended the wait";
   // With the port closed, no datagram can end the second wait, which leaves the game's limit to
   // bound it.
   Net::closePort();

   // The game's next tick or event bounds the wait.
   game.waitLimit = 40;
   start = std::chrono::steady_clock::now();
   Platform::process();
   waited = std::chrono::steady_clock::now() - start;
   EXPECT_GE(waited, std::chrono::milliseconds(30));
   EXPECT_LT(waited, std::chrono::milliseconds(1000));
   game.waitLimit = ~0u;

   LinuxWindow::state().windowReady = false;
   Platform::destroyWindow(other);
}

TEST_F(WindowTest, ADeadKeyAndALetterComposeOneInputMethodCharacter)
{
   // The international US layout: the apostrophe key is the acute dead key.
   ASSERT_EQ(xvfb.run("setxkbmap -layout us -variant intl"), 0);
   // Lets the window take in the new layout before the keys are sent.
   pump(0);
   game.inputs.clear();
   xdotool("key dead_acute e");
   pump(6);
   // Events of the physical keys may be in the list as well, so the composed character is picked
   // out by its code, 0xE9, an e with an acute accent.
   std::vector<InputEvent> composed;
   for (const InputEvent &event : game.inputs)
      if (event.ascii == 0xE9)
         composed.push_back(event);
   ASSERT_EQ(composed.size(), 2u);
   EXPECT_EQ(composed[0].objInst, 0);
   EXPECT_EQ(composed[0].action, InputMake);
   EXPECT_EQ(composed[1].action, InputBreak);
   // No accent is left pending: the next e is a plain e.
   game.inputs.clear();
   xdotool("key e");
   pump(2);
   ASSERT_FALSE(game.inputs.empty());
   EXPECT_EQ(game.inputs[0].ascii, 'e');
   EXPECT_EQ(game.inputs[0].objInst, KEY_E);
}

TEST_F(WindowTest, KeysReleasedInAnotherWindowDoNotStayDown)
{
   xdotool("keydown 62 keydown 38");   // right shift and A held
   pump(2);
   WindowHandle other = Platform::createCurtain(50, 50);
   xdotool("windowfocus --sync " + std::to_string(other));
   xdotool("keyup 38 keyup 62");       // let go over there
   // There is no pump between leaving and returning, so the window learns of both focus changes
   // together, when the keys are already up.
   xdotool("windowfocus --sync " + windowId());
   pump(0);
   game.inputs.clear();
   xdotool("keydown 38 keyup 38");
   pump(2);
   ASSERT_EQ(game.inputs.size(), 2u);
   EXPECT_EQ(game.inputs[0].action, InputMake);   // not a repeat of the old press
   EXPECT_EQ(game.inputs[0].modifier, 0);         // no shift left behind
   Platform::destroyWindow(other);
}

TEST_F(WindowTest, ACharacterAboveFFFFTypesItsSurrogatePairHighHalfFirst)
{
   // U+1F600 on a spare key of the layout, as a keyboard that has it would
   // have it (xdotool's own remapping is undone before the window reads it).
   Display *display = LinuxWindow::getDisplay();
   int first = 0, last = 0;
   XDisplayKeycodes(display, &first, &last);
   // X writes a Unicode character without a keysym of its own as 0x01000000 plus the code point.
   KeySym emoji = 0x0101F600, none = NoSymbol;
   XChangeKeyboardMapping(display, last, 1, &emoji, 1);
   XSync(display, False);
   xdotool("windowfocus --sync " + windowId());
   pump(0);
   game.inputs.clear();
   xdotool("key --delay 50 U1F600");
   pump(4);
   std::vector<U16> made;
   for (const InputEvent &event : game.inputs)
      if (event.action == InputMake && event.ascii)
         made.push_back(event.ascii);
   // Undone before the assertion below, which would leave the test on failure and skip the
   // clean-up.
   XChangeKeyboardMapping(display, last, 1, &none, 1);
   XSync(display, False);
   ASSERT_EQ(made.size(), 2u);
   // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
   // ten, 0x200, to 0xDC00.
   EXPECT_EQ(made[0], 0xD83D);
   EXPECT_EQ(made[1], 0xDE00);
}
