// The input module on Linux: the input manager over the event devices, its
// activation as the window gains and loses the focus, and the script
// functions that switch the devices.
#include "platformLinux/dinputManager.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "platform/platformString.h"

#include <dirent.h>
#include <initializer_list>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Scans /dev/input for joysticks and gamepads, wraps each in a device object owned by the manager,
// and polls those objects while input is active. Enabled and active are separate states: enabled
// means the manager has scanned and holds its devices, active means directInputActive is set and
// devices may be acquired. Input::init builds and enables the manager, Input::activate acquires
// devices, Input::process polls them, and Input::deactivate releases them and notes which kinds
// were in use for the next activation. The three static flags here gate acquisition for each kind,
// and both preferences and script functions write them.
bool DInputManager::smKeyboardEnabled = true;
bool DInputManager::smMouseEnabled = false;
bool DInputManager::smJoystickEnabled = false;

//------------------------------------------------------------------------------
// Finding the joysticks among the event devices

namespace
{
   // Upper limit on the buttons describeDevice records for one device; further ones are ignored.
   const U32 MaxButtons = 32;

   // The kernel fills these bit sets as arrays of unsigned long, so the word size decides where a
   // bit sits. With 64-bit words, bit 304 is bit 48 of word 4 (4 * 64 + 48).
   bool testBit(const unsigned long *bits, U32 bit)
   {
      const U32 perWord = U32(sizeof(unsigned long) * 8);
      return (bits[bit / perWord] >> (bit % perWord)) & 1;
   }

   enum DeviceKind
   {
      NotAJoystick,
      Joystick,
      Gamepad,
   };

   typedef DInputManager::DeviceDescription FoundDevice;

   // Range fields that are not set here stay zero until describeDevice learns an axis's real
   // range. The hat state starts centred for every kind of object, though it only matters for
   // hats.
   DInputDevice::ObjectInfo objectInfo(U16 engineType, U16 engineCode, U16 sourceCode)
   {
      DInputDevice::ObjectInfo object = {};
      object.engineType = engineType;
      object.engineCode = engineCode;
      object.sourceCode = sourceCode;
      object.lastHat = DInputDevice::HatCentred;
      return object;
   }

   /// Reads what an open event device offers; NotAJoystick for keyboards,
   /// mice and everything else.
   DeviceKind describeDevice(int handle, FoundDevice &found)
   {
      const U32 perWord = U32(sizeof(unsigned long) * 8);
      // Rounded up so that the highest code has a bit too: KEY_MAX is 767, so with 64-bit words
      // (767 + 64) / 64 gives 12 words, or 768 bits.
      unsigned long keys[(KEY_MAX + perWord) / perWord] = {};
      unsigned long axes[(ABS_MAX + perWord) / perWord] = {};
      if (ioctl(handle, EVIOCGBIT(EV_KEY, sizeof(keys)), keys) < 0)
         return NotAJoystick;
      // The result may be ignored: if the call fails the set stays all zero, and the device simply
      // gets no axes and no hats.
      ioctl(handle, EVIOCGBIT(EV_ABS, sizeof(axes)), axes);

      DeviceKind kind = NotAJoystick;
      for (U32 code = BTN_JOYSTICK; code < BTN_GAMEPAD; code++)
         if (testBit(keys, code))
            kind = Joystick;
      // Runs after the joystick test so that a device with buttons from both ranges ends up as a
      // gamepad.
      for (U32 code = BTN_GAMEPAD; code < BTN_DIGI; code++)
         if (testBit(keys, code))
            kind = Gamepad;
      if (kind == NotAJoystick)
         return kind;

      // One byte is held back from the call because a long name can arrive cut off without a
      // terminator; the last byte is then set to zero below.
      if (ioctl(handle, EVIOCGNAME(sizeof(found.name) - 1), found.name) < 0)
         found.name[0] = 0;
      found.name[sizeof(found.name) - 1] = 0;

      // Axes: x, y, z, rx, ry, rz and the slider-like controls, each
      // numbered among the axes of its kind.
      const struct
      {
         U16 code;
         U16 engineType;
      } axisKinds[] = {{ABS_X, SI_XAXIS},         {ABS_Y, SI_YAXIS},      {ABS_Z, SI_ZAXIS},
                       {ABS_RX, SI_RXAXIS},       {ABS_RY, SI_RYAXIS},    {ABS_RZ, SI_RZAXIS},
                       {ABS_THROTTLE, SI_SLIDER}, {ABS_RUDDER, SI_SLIDER}, {ABS_WHEEL, SI_SLIDER},
                       {ABS_GAS, SI_SLIDER},      {ABS_BRAKE, SI_SLIDER}};
      U16 sliders = 0;
      for (const auto &axis : axisKinds)
      {
         if (!testBit(axes, axis.code))
            continue;
         // Only sliders are counted, and only those the device has. With just a throttle and a
         // brake, the throttle becomes slider 0 and the brake slider 1; the other axis types occur
         // once each and get number 0.
         DInputDevice::ObjectInfo object =
            objectInfo(axis.engineType, axis.engineType == SI_SLIDER ? sliders++ : 0, axis.code);
         struct input_absinfo range = {};
         // An empty or reversed range is not stored, so the object keeps the zero minimum and
         // maximum from objectInfo.
         if (ioctl(handle, EVIOCGABS(axis.code), &range) == 0 && range.maximum > range.minimum)
         {
            object.minimum = range.minimum;
            object.maximum = range.maximum;
         }
         found.objects.pushBack(object);
      }
      U16 buttons = 0;
      // Buttons are numbered by their place among those present, not by their kernel code: a pad
      // whose first two codes are 0x130 and 0x131 gets buttons 0 and 1. Codes from KEY_OK up to
      // BTN_TRIGGER_HAPPY are skipped because that block holds mainly ordinary keys, such as those
      // of remote controls.
      for (U32 code = BTN_MISC; code < KEY_MAX && buttons < MaxButtons; code++)
         if (testBit(keys, code) && (code < KEY_OK || code >= BTN_TRIGGER_HAPPY))
            found.objects.pushBack(objectInfo(ButtonObjectType, U16(KEY_BUTTON0 + buttons++), U16(code)));
      U16 hats = 0;
      // Each hat is a pair of neighbouring axis codes, X then Y, hence the step of two. Either one
      // is enough to report the hat, and the X code is stored as its source.
      for (U32 code = ABS_HAT0X; code <= ABS_HAT3X; code += 2)
         if (testBit(axes, code) || testBit(axes, code + 1))
            found.objects.pushBack(objectInfo(HatObjectType, hats++, U16(code)));
      return kind;
   }

   /// The event devices of the folder in number order.
   void findEventDevices(const char *folder, Vector<FoundDevice *> &found)
   {
      DIR *directory = opendir(folder);
      if (!directory)
         return;
      Vector<S32> numbers;
      // The digit test keeps out names that merely begin with "event". Only numbers are gathered
      // here, because readdir returns entries in no useful order.
      while (dirent *entry = readdir(directory))
         if (!strCompareN(entry->d_name, "event", 5) && charIsDigit(U8(entry->d_name[5])))
            numbers.pushBack(strToInt(entry->d_name + 5));
      closedir(directory);
      // An insertion sort on the numbers, so event2 comes before event10, which sorting the names
      // as text would reverse.
      for (U32 i = 1; i < numbers.size(); i++)
         for (U32 j = i; j > 0 && numbers[j - 1] > numbers[j]; j--)
         {
            S32 swap = numbers[j];
            numbers[j] = numbers[j - 1];
            numbers[j - 1] = swap;
         }
      for (S32 number : numbers)
      {
         char path[256];
         strFormat(path, sizeof(path), "%s/event%d", folder, number);
         // Non-blocking, so that reading a device with no events waiting cannot stall the main
         // loop; close-on-exec, so that programs started by the game do not inherit the handle. A
         // device that cannot be opened, for lack of permission for instance, is passed over.
         int handle = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         if (handle < 0)
            continue;
         FoundDevice *device = new FoundDevice;
         device->handle = handle;
         device->name[0] = 0;
         DeviceKind kind = describeDevice(handle, *device);
         if (kind == NotAJoystick)
         {
            // A rejected device is closed here, since no later step will see its handle. An
            // accepted one stays open, and createDevices hands the handle to the DInputDevice.
            close(handle);
            delete device;
            continue;
         }
         device->gamepad = kind == Gamepad;
         found.pushBack(device);
      }
   }
}

//------------------------------------------------------------------------------
// The manager

DInputManager::DInputManager()
   : mKeyboardActive(false), mMouseActive(false), mJoystickActive(false)
{
}

DInputManager::~DInputManager()
{
   disable();
}

// Drops the current devices first, so a repeated call rescans instead of listing each device
// twice. It succeeds even when no joystick is found.
bool DInputManager::enable()
{
   disable();
   enumerateDevices("/dev/input");
   mEnabled = true;
   return true;
}

// Can be called repeatedly: the list is emptied after its devices are deleted, so the destructor's
// call after Input::destroy finds nothing left to free.
void DInputManager::disable()
{
   for (DInputDevice *device : mDevices)
      delete device;
   mDevices.clear();
   mKeyboardActive = mMouseActive = mJoystickActive = false;
   mEnabled = false;
}

// The descriptions are only needed while the devices are built, so they are freed here; the
// DInputDevice objects live on in mDevices. The counters are reset before the first device is
// constructed.
void DInputManager::enumerateDevices(const char *folder)
{
   DInputDevice::resetCounters();
   Vector<FoundDevice *> found;
   findEventDevices(folder, found);
   createDevices(found);
   for (FoundDevice *device : found)
      delete device;
}

void DInputManager::createDevices(const Vector<DeviceDescription *> &found)
{
   // Joysticks first, then gamepads: a gamepad counts as a joystick too.
   for (bool gamepads : {false, true})
      for (DeviceDescription *device : found)
         if (device->gamepad == gamepads)
            addDevice(new DInputDevice(device->name, device->handle, device->objects));
}

// Takes ownership: the device is deleted by disable, or by process once it is no longer present.
void DInputManager::addDevice(DInputDevice *device)
{
   mDevices.pushBack(device);
   Con::printNormal("   %s input device created.", device->getDeviceName());
}

void DInputManager::process()
{
   // The index moves on only past a device that is kept. After an erase another device may stand
   // at the same index, and advancing would skip its turn.
   for (U32 i = 0; i < mDevices.size();)
   {
      mDevices[i]->process();
      if (mDevices[i]->isPresent())
         i++;
      else
      {
         delete mDevices[i];
         mDevices.erase(i);
      }
   }
}

// A negative type or instance matches any. The result is true when at least one matching device
// was acquired.
bool DInputManager::acquire(S32 deviceType, S32 instance)
{
   bool any = false;
   for (DInputDevice *device : mDevices)
      if ((deviceType < 0 || device->getDeviceType() == deviceType) &&
          (instance < 0 || device->getDeviceInstance() == instance))
         any = device->acquire() || any;
   return any;
}

void DInputManager::unacquire(S32 deviceType, S32 instance)
{
   for (DInputDevice *device : mDevices)
      if ((deviceType < 0 || device->getDeviceType() == deviceType) &&
          (instance < 0 || device->getDeviceInstance() == instance))
         device->unacquire();
}

// When a condition fails nothing is acquired and the present state is returned, so the result
// tells whether the keyboard is active, not whether this call activated it. The mouse and joystick
// versions work the same way.
bool DInputManager::activateKeyboard()
{
   if (mEnabled && Input::isActive() && smKeyboardEnabled)
      mKeyboardActive = acquire(KeyboardDeviceType, 0);
   return mKeyboardActive;
}

void DInputManager::deactivateKeyboard()
{
   if (mEnabled && mKeyboardActive)
   {
      unacquire(KeyboardDeviceType, -1);
      mKeyboardActive = false;
   }
}

bool DInputManager::activateMouse()
{
   if (mEnabled && Input::isActive() && smMouseEnabled)
      mMouseActive = acquire(MouseDeviceType, -1);
   return mMouseActive;
}

void DInputManager::deactivateMouse()
{
   if (mEnabled && mMouseActive)
   {
      unacquire(MouseDeviceType, -1);
      mMouseActive = false;
   }
}

bool DInputManager::activateJoystick()
{
   if (mEnabled && Input::isActive() && smJoystickEnabled)
      mJoystickActive = acquire(JoystickDeviceType, -1);
   return mJoystickActive;
}

// The stored flag guards the release, so calling this on an inactive joystick does nothing.
void DInputManager::deactivateJoystick()
{
   if (mEnabled && mJoystickActive)
   {
      unacquire(JoystickDeviceType, -1);
      mJoystickActive = false;
   }
}

// Gives an empty string, not null, when no joystick has this instance number.
const char *DInputManager::getJoystickAxes(U32 instance) const
{
   for (DInputDevice *device : mDevices)
      if (device->getDeviceType() == JoystickDeviceType && device->getDeviceInstance() == instance)
         return device->getJoystickAxesString();
   return "";
}

// Binds the flags by address, so they must outlive the console variables; being static, they do.
// The activate methods read them at the next activation.
void DInputManager::bindPreferences()
{
   Con::bindVariable("pref::Input::KeyboardEnabled", TypeBool, &smKeyboardEnabled);
   Con::bindVariable("pref::Input::MouseEnabled", TypeBool, &smMouseEnabled);
   Con::bindVariable("pref::Input::JoystickEnabled", TypeBool, &smJoystickEnabled);
}

//------------------------------------------------------------------------------
// The Input module

namespace
{
   DInputManager *manager = nullptr;
   bool directInputActive = false;
   // What Input::deactivate found active. Starting as true lets the first activation acquire every
   // kind that its flag allows.
   bool keyboardWasActive = true;
   bool mouseWasActive = true;
   bool joystickWasActive = true;
}

// Destroys any earlier manager first, so calling it again starts afresh. Devices are opened here
// but not acquired; that waits for Input::activate.
void Input::init()
{
   Con::printNormal("Input Init:");
   destroy();
   directInputActive = false;
   keyboardWasActive = mouseWasActive = joystickWasActive = true;
   manager = new DInputManager;
   if (manager->enable())
   {
      DInputManager::bindPreferences();
      Con::printNormal("   DirectInput enabled.");
   }
   else
   {
      Con::printNormal("   DirectInput not enabled.");
      delete manager;
      manager = nullptr;
   }
   // The character table comes from the window's keyboard layout, when the
   // window opens.
   Con::printNormal("%s", "");
}

void Input::destroy()
{
   if (manager)
   {
      manager->disable();
      delete manager;
      manager = nullptr;
   }
   directInputActive = false;
}

// An already enabled manager is left alone, because its own enable would drop and reopen all
// devices.
bool Input::enable()
{
   if (manager && !manager->isEnabled())
      return manager->enable();
   return manager != nullptr;
}

void Input::disable()
{
   if (manager && manager->isEnabled())
      manager->disable();
}

bool Input::isEnabled()
{
   return manager && manager->isEnabled();
}

bool Input::isActive()
{
   return directInputActive;
}

// Platform::process calls processLockedMouse only while this is false, so the mouse is served by
// one path at a time.
bool Input::ownsMouse()
{
   return directInputActive && manager && manager->isMouseActive();
}

InputManager *Input::getManager()
{
   return manager;
}

// Does nothing unless the script variable $enableDirectInput is true, the manager is enabled and
// input is not already active.
void Input::activate()
{
   if (!strToBool(Con::getVariableString("$enableDirectInput")) || !manager || !manager->isEnabled() || directInputActive)
      return;
   Con::printNormal("Activating DirectInput...");
   // Must be set before the calls below: the manager's activate methods check Input::isActive and
   // would acquire nothing.
   directInputActive = true;
   if (DInputManager::smKeyboardEnabled && keyboardWasActive)
      manager->activateKeyboard();
   // The window's messages drive the mouse: this platform has no mouse
   // device of its own, in a window or full screen.
   manager->deactivateMouse();
   if (DInputManager::smJoystickEnabled && joystickWasActive)
      manager->activateJoystick();
}

void Input::deactivate()
{
   if (!manager || !manager->isEnabled() || !directInputActive)
      return;
   // The states are read before the releases below, which clear them. A joystick in use when the
   // focus goes is thus acquired again by the next activation, if still enabled.
   keyboardWasActive = manager->isKeyboardActive();
   mouseWasActive = manager->isMouseActive();
   joystickWasActive = manager->isJoystickActive();
   manager->deactivateKeyboard();
   manager->deactivateMouse();
   manager->deactivateJoystick();
   directInputActive = false;
   Con::printNormal("DirectInput deactivated.");
}

// If input was inactive the first call does nothing, yet the second can still switch it on.
void Input::reactivate()
{
   // The window's next activation acquires the devices again.
   deactivate();
   activate();
}

void Input::process()
{
   if (manager && manager->isEnabled() && directInputActive)
      manager->process();
}

//------------------------------------------------------------------------------
// Script functions

ConsoleFunction(activateKeyboard, bool, 1, 1, "activateKeyboard()")
{
   return manager && manager->activateKeyboard();
}

ConsoleFunction(deactivateKeyboard, void, 1, 1, "deactivateKeyboard()")
{
   if (manager)
      manager->deactivateKeyboard();
}

ConsoleFunction(enableMouse, bool, 1, 1, "enableMouse()")
{
   if (!manager || !manager->isEnabled())
      return false;
   if (DInputManager::smMouseEnabled && manager->isMouseActive())
      return true;
   // Set before the attempt because activateMouse refuses while the flag is off. If the attempt
   // fails, the flag goes back to false; while input is inactive no attempt is made and the flag
   // just stays on.
   DInputManager::smMouseEnabled = true;
   if (Input::isActive())
      DInputManager::smMouseEnabled = manager->activateMouse();
   if (DInputManager::smMouseEnabled)
      Con::printNormal("DirectInput mouse enabled.");
   else
      Con::printWarning("DirectInput mouse failed to enable!");
   return DInputManager::smMouseEnabled;
}

ConsoleFunction(disableMouse, void, 1, 1, "disableMouse()")
{
   if (!manager || !manager->isEnabled() || !DInputManager::smMouseEnabled)
      return;
   manager->deactivateMouse();
   DInputManager::smMouseEnabled = false;
   Con::printNormal("DirectInput mouse disabled.");
}

ConsoleFunction(enableJoystick, bool, 1, 1, "enableJoystick()")
{
   if (!manager || !manager->isEnabled())
      return false;
   // Already enabled and active: succeeds without acquiring again or printing a message.
   if (DInputManager::smJoystickEnabled && manager->isJoystickActive())
      return true;
   DInputManager::smJoystickEnabled = true;
   if (Input::isActive())
      DInputManager::smJoystickEnabled = manager->activateJoystick();
   if (DInputManager::smJoystickEnabled)
      Con::printNormal("DirectInput joystick enabled.");
   else
      Con::printWarning("DirectInput joystick failed to enable!");
   return DInputManager::smJoystickEnabled;
}

ConsoleFunction(disableJoystick, void, 1, 1, "disableJoystick()")
{
   if (!manager || !manager->isEnabled() || !DInputManager::smJoystickEnabled)
      return;
   manager->deactivateJoystick();
   DInputManager::smJoystickEnabled = false;
   Con::printNormal("DirectInput joystick disabled.");
}

ConsoleFunction(echoInputState, void, 1, 1, "echoInputState()")
{
   if (!manager || !manager->isEnabled())
   {
      Con::printNormal("DirectInput is not enabled.");
      return;
   }
   Con::printNormal("DirectInput is enabled %s.", Input::isActive() ? "and active" : "but inactive");
   // The words are put together from pieces: "en" or "dis" before "abled", and nothing or "in"
   // before "active".
   Con::printNormal("- Keyboard is %sabled and %sactive.", DInputManager::smKeyboardEnabled ? "en" : "dis",
                    manager->isKeyboardActive() ? "" : "in");
   Con::printNormal("- Mouse is %sabled and %sactive.", DInputManager::smMouseEnabled ? "en" : "dis",
                    manager->isMouseActive() ? "" : "in");
   Con::printNormal("- Joystick is %sabled and %sactive.", DInputManager::smJoystickEnabled ? "en" : "dis",
                    manager->isJoystickActive() ? "" : "in");
}

// Asks the device class directly, so it needs no manager.
ConsoleFunction(isJoystickDetected, bool, 1, 1, "isJoystickDetected()")
{
   return DInputDevice::isJoystickDetected();
}

// The argument counts include the function's own name, so 2 means one argument, found in argv[1].
ConsoleFunction(getJoystickAxes, const char *, 2, 2, "getJoystickAxes( instance )")
{
   return manager ? manager->getJoystickAxes(U32(strToInt(argv[1]))) : "";
}
