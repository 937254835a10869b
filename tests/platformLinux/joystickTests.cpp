// Joysticks as the kernel reports them: recorded event records written into a
// pipe that stands for the device, read by the device layer and turned into
// engine events; and, where the machine lets a test make one, a virtual
// joystick through /dev/uinput found among the real event devices.
#include "platformLinux/dinputManager.h"
#include "console/consoleTestEnvironment.h"
#include "platform/gameInterface.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
   // Keeps a copy of each input event posted to the game and drops other event types. No test
   // hands the log to a device: its existence is enough for events to arrive, so it must be
   // created before process() or buildEvent() is called.
   class EventLog : public GameInterface
   {
   public:
      void postEvent(const GameEvent &event) override
      {
         // The type check is what makes the downcast below valid.
         if (event.type == InputEventType)
            events.push_back(static_cast<const InputEvent &>(event));
      }
      std::vector<InputEvent> events;
   };

   // Builds one entry of a device's object table. sourceCode is the kernel code that incoming
   // records are matched by; engineType and engineCode are what the resulting event carries.
   // Buttons and hats leave the range at 0..0.
   DInputDevice::ObjectInfo object(U16 engineType, U16 engineCode, U16 sourceCode, S32 minimum = 0, S32 maximum = 0)
   {
      DInputDevice::ObjectInfo info = {};
      info.engineType = engineType;
      info.engineCode = engineCode;
      info.sourceCode = sourceCode;
      info.minimum = minimum;
      info.maximum = maximum;
      // Starting centred lets the first direction give a make with no break before it.
      info.lastHat = DInputDevice::HatCentred;
      return info;
   }

   /// A two-axis stick with a slider, two buttons and a hat.
   Vector<DInputDevice::ObjectInfo> stickObjects()
   {
      // The order matters: the axis string lists X, Y and S as they stand here, and the hat test
      // passes the hat's index, 5, straight to buildEvent().
      Vector<DInputDevice::ObjectInfo> objects;
      objects.pushBack(object(SI_XAXIS, 0, ABS_X, 0, 65535));
      objects.pushBack(object(SI_YAXIS, 0, ABS_Y, -128, 127));
      objects.pushBack(object(SI_SLIDER, 0, ABS_THROTTLE, 0, 255));
      objects.pushBack(object(ButtonObjectType, KEY_BUTTON0, BTN_TRIGGER));
      objects.pushBack(object(ButtonObjectType, KEY_BUTTON1, BTN_THUMB));
      // The hat is one object listed under ABS_HAT0X alone, yet records for ABS_HAT0Y move it too.
      objects.pushBack(object(HatObjectType, 0, ABS_HAT0X));
      return objects;
   }

   // Gives each test a device that reads one end of a pipe while the test writes kernel records
   // into the other. The read end is handed to the device; the fixture itself closes only the
   // write end.
   class RecordedJoystick : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         // Device numbers run on from one instance to the next, so they restart here to make this
         // device joystick0.
         DInputDevice::resetCounters();
         int ends[2];
         ASSERT_EQ(pipe(ends), 0);
         // Without this, reading an empty pipe would wait for a writer, and the only writer is
         // this same thread.
         fcntl(ends[0], F_SETFL, O_NONBLOCK);
         mWriteEnd = ends[1];
         mDevice = new DInputDevice("Recorded Stick", ends[0], stickObjects());
      }

      void TearDown() override
      {
         // Null once a test has given the device to a manager; deleting null does nothing.
         delete mDevice;
         if (mWriteEnd >= 0)
            close(mWriteEnd);
      }

      void record(U16 type, U16 code, S32 value)
      {
         // Has the same binary layout as a record read from a kernel event device; the zeroed part
         // includes the time stamp.
         struct input_event event = {};
         event.type = type;
         event.code = code;
         event.value = value;
         ASSERT_EQ(write(mWriteEnd, &event, sizeof(event)), ssize_t(sizeof(event)));
      }
      // Closes a group of changes that belong together, as the kernel does.
      void report() { record(EV_SYN, SYN_REPORT, 0); }

      EventLog mLog;
      DInputDevice *mDevice = nullptr;
      int mWriteEnd = -1;
   };
}

TEST_F(RecordedJoystick, AxesMapTheirRangeOntoMinusOneToOne)
{
   ASSERT_TRUE(mDevice->acquire());
   // Maps to 2 * 32767 / 65535 - 1, about -0.000015, which is why the checks below want a value
   // under zero but above -0.001.
   record(EV_ABS, ABS_X, 32767);
   record(EV_ABS, ABS_X, 65535);
   record(EV_ABS, ABS_X, 0);
   record(EV_ABS, ABS_Y, 127);
   // 51 is one fifth of the range 0..255, so the result is 2 * 0.2 - 1 = -0.6.
   record(EV_ABS, ABS_THROTTLE, 51);
   report();
   EXPECT_TRUE(mDevice->process());
   // Each axis record gives its own event, even three for the same axis within one report; the
   // closing EV_SYN gives none.
   ASSERT_EQ(mLog.events.size(), 5u);
   const InputEvent &middle = mLog.events[0];
   EXPECT_EQ(middle.deviceType, JoystickDeviceType);
   EXPECT_EQ(middle.deviceInst, 0u);
   EXPECT_EQ(middle.objType, SI_XAXIS);
   EXPECT_EQ(middle.action, InputMove);
   EXPECT_LT(middle.fValue, 0.0f) << "32767 of 0..65535 lies just below the middle";
   EXPECT_GT(middle.fValue, -0.001f);
   EXPECT_EQ(mLog.events[1].fValue, 1.0f);
   EXPECT_EQ(mLog.events[2].fValue, -1.0f);
   EXPECT_EQ(mLog.events[3].objType, SI_YAXIS);
   EXPECT_EQ(mLog.events[3].fValue, 1.0f);
   EXPECT_EQ(mLog.events[4].objType, SI_SLIDER);
   EXPECT_NEAR(mLog.events[4].fValue, -0.6f, 1e-6);
}

TEST_F(RecordedJoystick, ButtonsPressAndRelease)
{
   ASSERT_TRUE(mDevice->acquire());
   record(EV_KEY, BTN_THUMB, 1);
   record(EV_KEY, BTN_THUMB, 2);   // the kernel's repeat: no event
   record(EV_KEY, BTN_THUMB, 0);
   report();
   mDevice->process();
   ASSERT_EQ(mLog.events.size(), 2u);
   EXPECT_EQ(mLog.events[0].objType, ButtonObjectType);
   // BTN_THUMB stands second among the buttons in stickObjects(), where it is paired with
   // KEY_BUTTON1.
   EXPECT_EQ(mLog.events[0].objInst, KEY_BUTTON1);
   EXPECT_EQ(mLog.events[0].action, InputMake);
   EXPECT_EQ(mLog.events[0].fValue, 1.0f);
   EXPECT_EQ(mLog.events[1].action, InputBreak);
   EXPECT_EQ(mLog.events[1].fValue, 0.0f);
}

TEST_F(RecordedJoystick, AHatFromUpToRightBreaksUpAndMakesRight)
{
   ASSERT_TRUE(mDevice->acquire());
   record(EV_ABS, ABS_HAT0Y, -1);
   report();
   // Both hat axes change within one report, taking the hat from up to right. The old direction
   // must break before the new one is made, so this report accounts for events 1 and 2.
   record(EV_ABS, ABS_HAT0Y, 0);
   record(EV_ABS, ABS_HAT0X, 1);
   report();
   record(EV_ABS, ABS_HAT0X, 0);
   report();
   mDevice->process();
   ASSERT_EQ(mLog.events.size(), 4u);
   auto is = [](const InputEvent &event, U8 action, U16 code) {
      return event.objType == HatObjectType && event.action == action && event.objInst == code;
   };
   EXPECT_TRUE(is(mLog.events[0], InputMake, SI_UPOV));
   EXPECT_TRUE(is(mLog.events[1], InputBreak, SI_UPOV));
   EXPECT_TRUE(is(mLog.events[2], InputMake, SI_RPOV));
   EXPECT_TRUE(is(mLog.events[3], InputBreak, SI_RPOV)) << "to centred: only the break";
}

TEST_F(RecordedJoystick, HatDirectionsCoverNinetyDegreesEach)
{
   struct Case
   {
      U32 value;
      S32 direction;
   };
   // Values are hundredths of a degree and each direction is centred on its own angle: right (1)
   // runs from 4500 to 13499, and up (0) wraps round, covering 31500 to 35999 as well as 0 to
   // 4499. Both 0xFFFF and HatCentred mean no direction, -1.
   const Case cases[] = {{0, 0},     {4499, 0},      {4500, 1},     {9000, 1},       {13499, 1}, {13500, 2},
                         {22500, 3}, {31499, 3},     {31500, 0},    {35999, 0},      {0xFFFF, -1},
                         {DInputDevice::HatCentred, -1}};
   for (const Case &c : cases)
      EXPECT_EQ(DInputDevice::hatDirection(c.value), c.direction) << c.value;

   ASSERT_TRUE(mDevice->acquire());
   // The arguments are the object's index, its new value and its previous one. Centred to 0 gives
   // a single make of up; 0 to 9000 then gives a break of up and a make of right, three events in
   // all.
   mDevice->buildEvent(5, 0, S32(DInputDevice::HatCentred));
   mDevice->buildEvent(5, 9000, 0);
   ASSERT_EQ(mLog.events.size(), 3u);
   EXPECT_EQ(mLog.events[0].objInst, SI_UPOV);
   EXPECT_EQ(mLog.events[1].objInst, SI_UPOV);
   EXPECT_EQ(mLog.events[1].action, InputBreak);
   EXPECT_EQ(mLog.events[2].objInst, SI_RPOV);
}

TEST_F(RecordedJoystick, AxesAreListedByLetter)
{
   // The string begins with the number of axes, then names them, separated by tabs. Buttons and
   // the hat are not counted.
   EXPECT_STREQ(mDevice->getJoystickAxesString(), "3\tX\tY\tS");
   EXPECT_STREQ(mDevice->getDeviceName(), "joystick0");
}

TEST_F(RecordedJoystick, NothingIsReadUntilAcquired)
{
   // Written before acquire(), so the record waits in the pipe while process() returns false and
   // posts nothing.
   record(EV_KEY, BTN_TRIGGER, 1);
   EXPECT_FALSE(mDevice->process());
   EXPECT_TRUE(mLog.events.empty());
   ASSERT_TRUE(mDevice->acquire());
   mDevice->process();
   EXPECT_EQ(mLog.events.size(), 1u) << "records kept by the device are read once acquired";
}

TEST_F(RecordedJoystick, ADeviceThatGoesIsClosedWithAMessage)
{
   PrintCapture capture;
   DInputManager manager;
   manager.addDevice(mDevice);
   mDevice = nullptr;   // the manager owns it now
   ASSERT_TRUE(manager.acquire(JoystickDeviceType, -1));
   record(EV_KEY, BTN_TRIGGER, 1);
   // The button record is still in the pipe at this point, so the manager reads it first and only
   // then meets the end of the file, which stands for the lost device.
   close(mWriteEnd);   // unplugged
   // Keeps TearDown() from closing the same descriptor twice.
   mWriteEnd = -1;
   manager.process();
   EXPECT_EQ(mLog.events.size(), 1u) << "what came before it went is still delivered";
   EXPECT_TRUE(capture.has("joystick0 input device is gone and was closed."));
   EXPECT_TRUE(manager.getDevices().empty());
   // A further pass over the now empty device list must also return normally.
   manager.process();
}

TEST(JoystickManager, TheFirstJoystickAndTheFirstGamepadAreJoystickZeroAndOne)
{
   consoleTest::start();
   DInputDevice::resetCounters();
   std::vector<int> pipes;
   Vector<DInputManager::DeviceDescription *> found;
   // The gamepad is found first but numbered last: Stick becomes joystick0, Second Stick follows,
   // and Pad ends up as joystick2.
   const char *names[] = {"Pad", "Stick", "Second Stick"};
   const bool gamepad[] = {true, false, false};
   for (int i = 0; i < 3; i++)
   {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      pipes.push_back(ends[1]);
      auto *description = new DInputManager::DeviceDescription;
      description->handle = ends[0];
      description->gamepad = gamepad[i];
      std::strcpy(description->name, names[i]);
      found.pushBack(description);
   }
   {
      // The inner scope ends the manager's life before the descriptions are deleted and the write
      // ends are closed.
      DInputManager manager;
      manager.createDevices(found);
      ASSERT_EQ(manager.getDevices().size(), 3u);
      EXPECT_STREQ(manager.getDevices()[0]->getProductName(), "Stick");
      EXPECT_STREQ(manager.getDevices()[0]->getDeviceName(), "joystick0");
      EXPECT_STREQ(manager.getDevices()[1]->getProductName(), "Second Stick");
      EXPECT_STREQ(manager.getDevices()[2]->getProductName(), "Pad");
      EXPECT_STREQ(manager.getDevices()[2]->getDeviceName(), "joystick2");
      EXPECT_TRUE(DInputDevice::isJoystickDetected());
   }
   for (auto *description : found)
      delete description;
   for (int end : pipes)
      close(end);
}

TEST(JoystickScript, TheScriptFunctionsSwitchAndDescribeTheJoysticks)
{
   consoleTest::start();
   EventLog log;
   PrintCapture capture;
   Input::init();
   auto *manager = static_cast<DInputManager *>(Input::getManager());
   ASSERT_NE(manager, nullptr);
   EXPECT_TRUE(capture.has("Input Init:"));
   EXPECT_TRUE(capture.has("   DirectInput enabled."));
   manager->disable();
   manager->enable();   // a machine without joysticks
   // On a machine with joysticks of its own, number 0 may be one of those, so the axis string is
   // checked only when this list was empty.
   bool realDevices = !manager->getDevices().empty();

   int ends[2];
   ASSERT_EQ(pipe(ends), 0);
   fcntl(ends[0], F_SETFL, O_NONBLOCK);
   // Restarts the numbering so that the added device is called joystick0, the name expected in the
   // acquire message further down.
   DInputDevice::resetCounters();
   manager->addDevice(new DInputDevice("Script Stick", ends[0], stickObjects()));

   auto eval = [](const char *text) { return std::string(Con::evaluateText(text, false, nullptr)); };
   if (!realDevices)
   {
      EXPECT_EQ(eval("return getJoystickAxes(0);"), "3\tX\tY\tS");
   }
   EXPECT_EQ(eval("return getJoystickAxes(7);"), "");
   EXPECT_EQ(eval("return isJoystickDetected();"), "1");

   // Joysticks are read only when asked for and while the game has the focus.
   Con::setVariableString("$enableDirectInput", "1");
   // With this preference off, activate() switches input on as a whole but leaves the joystick
   // alone until enableJoystick() asks for it.
   Con::setVariableString("$pref::Input::JoystickEnabled", "0");
   Input::activate();
   EXPECT_TRUE(Input::isActive());
   EXPECT_FALSE(Input::ownsMouse());
   EXPECT_FALSE(manager->isJoystickActive());
   // Input is already active here, so enabling also acquires the device at once, as the second
   // message shows.
   EXPECT_EQ(eval("return enableJoystick();"), "1");
   EXPECT_TRUE(capture.has("DirectInput joystick enabled."));
   EXPECT_TRUE(capture.has("joystick0 input device acquired."));
   capture.clear();
   eval("echoInputState();");
   EXPECT_TRUE(capture.has("DirectInput is enabled and active."));
   EXPECT_TRUE(capture.has("- Mouse is disabled and inactive."));
   EXPECT_TRUE(capture.has("- Joystick is enabled and active."));

   struct input_event press = {};
   press.type = EV_KEY;
   press.code = BTN_TRIGGER;
   press.value = 1;
   // One button record is enough for an event; no EV_SYN has to follow it.
   ASSERT_EQ(write(ends[1], &press, sizeof(press)), ssize_t(sizeof(press)));
   Input::process();
   ASSERT_EQ(log.events.size(), 1u);
   EXPECT_EQ(log.events[0].objInst, KEY_BUTTON0);

   Input::deactivate();
   EXPECT_TRUE(capture.has("DirectInput deactivated."));
   ASSERT_EQ(write(ends[1], &press, sizeof(press)), ssize_t(sizeof(press)));
   Input::process();
   EXPECT_EQ(log.events.size(), 1u) << "nothing is read while the game is in the background";
   Input::activate();
   EXPECT_TRUE(manager->isJoystickActive()) << "the joystick comes back with the focus";

   capture.clear();
   eval("disableJoystick();");
   EXPECT_TRUE(capture.has("DirectInput joystick disabled."));
   EXPECT_EQ(eval("return enableMouse();"), "0") << "no mouse device: the window keeps the mouse";
   EXPECT_TRUE(capture.has("DirectInput mouse failed to enable!"));
   EXPECT_EQ(eval("return activateKeyboard();"), "0");
   Con::setVariableString("$pref::Input::MouseEnabled", "0");
   Con::setVariableString("$enableDirectInput", "0");
   Input::destroy();
   // Drops the earlier output, so the message found next must come from the call made after
   // destroy().
   capture.clear();
   eval("echoInputState();");
   EXPECT_TRUE(capture.has("DirectInput is not enabled."));
   close(ends[1]);
}

TEST(VirtualJoystick, AUinputJoystickIsFoundAndRead)
{
   int uinput = open("/dev/uinput", O_WRONLY | O_NONBLOCK);
   if (uinput < 0)
      GTEST_SKIP() << "this machine gives no /dev/uinput: the recorded-event tests cover the device layer";
   consoleTest::start();
   // Event types and codes have to be declared before UI_DEV_CREATE; the kernel discards events a
   // device never declared.
   ioctl(uinput, UI_SET_EVBIT, EV_KEY);
   ioctl(uinput, UI_SET_EVBIT, EV_ABS);
   ioctl(uinput, UI_SET_KEYBIT, BTN_TRIGGER);
   ioctl(uinput, UI_SET_ABSBIT, ABS_X);
   // Name, bus type and axis ranges reach uinput by writing this whole structure before the device
   // is created. The range 0..65535 is what turns the later value 65535 into 1.0.
   struct uinput_user_dev setup = {};
   std::strcpy(setup.name, "Crelix Test Stick");
   setup.id.bustype = BUS_VIRTUAL;
   setup.absmin[ABS_X] = 0;
   setup.absmax[ABS_X] = 65535;
   ASSERT_EQ(write(uinput, &setup, sizeof(setup)), ssize_t(sizeof(setup)));
   ASSERT_EQ(ioctl(uinput, UI_DEV_CREATE), 0);
   std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the device node appears

   EventLog log;
   DInputManager manager;
   manager.enumerateDevices("/dev/input");
   DInputDevice *stick = nullptr;
   // Real event devices may be listed as well, so the virtual one is picked out by its product
   // name.
   for (DInputDevice *device : manager.getDevices())
      if (!std::strcmp(device->getProductName(), "Crelix Test Stick"))
         stick = device;
   ASSERT_NE(stick, nullptr);
   EXPECT_STREQ(stick->getJoystickAxesString(), "1\tX");
   ASSERT_TRUE(stick->acquire());

   struct input_event events[3] = {};
   events[0].type = EV_ABS;
   events[0].code = ABS_X;
   events[0].value = 65535;
   events[1].type = EV_KEY;
   events[1].code = BTN_TRIGGER;
   events[1].value = 1;
   // Unlike the pipe, a kernel event device passes records on to its readers only once SYN_REPORT
   // completes the packet.
   events[2].type = EV_SYN;
   events[2].code = SYN_REPORT;
   ASSERT_EQ(write(uinput, events, sizeof(events)), ssize_t(sizeof(events)));
   std::this_thread::sleep_for(std::chrono::milliseconds(100));
   manager.process();
   // Removed before the remaining checks, so that a failed assertion there does not leave the
   // virtual device behind.
   ioctl(uinput, UI_DEV_DESTROY);
   close(uinput);
   ASSERT_EQ(log.events.size(), 2u);
   EXPECT_EQ(log.events[0].fValue, 1.0f);
   EXPECT_EQ(log.events[1].objInst, KEY_BUTTON0);
}
