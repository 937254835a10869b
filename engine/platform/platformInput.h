// The input module: the devices that the platform reads directly (joysticks
// and gamepads), beside the keyboard and mouse input that reaches the engine
// through the window's messages, and switching them on and off as the game
// gains and loses the user's attention.
//
// An input manager owns one DInputDevice per attached device; while the
// devices are acquired it reads them once per main-loop pass and posts the
// same InputEvents as the window does. A machine without such devices
// behaves as one with no joystick. Keyboard and mouse always come through
// the window: the manager has no such devices, so the window never gives
// their messages up (Input::ownsMouse). Main thread only.
#pragma once
#include "console/simSet.h"
#include "core/tVector.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "platform/types.h"

class InputManager;

namespace Input
{
   /// Creates and enables the input manager ("Input Init:"), builds the
   /// character table.
   void init();
   void destroy();
   bool enable();
   void disable();
   bool isEnabled();
   /// True while the manager's devices are acquired.
   bool isActive();
   /// True while the manager reads the mouse itself, so the window leaves
   /// mouse messages to it (never on this platform: no mouse devices).
   bool ownsMouse();
   /// Acquires the devices that their preferences allow (when
   /// "$enableDirectInput" is set); deactivate gives them back.
   void activate();
   void deactivate();
   void reactivate();
   /// Reads the acquired devices; called at the end of Platform::process.
   void process();
   InputManager *getManager();
}

/// One device that the platform reads directly.
class InputDevice : public SimObject
{
   typedef SimObject Parent;

public:
   virtual bool process() = 0;
};

/// The devices of the platform, in creation order.
class InputManager : public SimGroup
{
   typedef SimGroup Parent;

public:
   InputManager() : mEnabled(false) {}
   virtual bool enable() = 0;
   virtual void disable() = 0;
   virtual void process() = 0;
   bool isEnabled() const { return mEnabled; }

protected:
   bool mEnabled;
};

/// A joystick or gamepad, read from its operating-system device, and the
/// scan-code tables of keyboards.
///
/// Each object of the device (axis, button, hat) becomes an engine object:
/// buttons are button0.. (256 + n), hats report the directions of the
/// first (516..521) or second (530..535) hat, axes x, y, z, rx, ry, rz and
/// slider (523..529) with values mapped from their range onto -1..1.
class DInputDevice : public InputDevice
{
   typedef InputDevice Parent;

public:
   /// Only the low 8 bits of the scan code count; 0 where no key has it.
   static KeyCode scanCodeToKeyCode(U32 scanCode);
   /// The exact inverse of scanCodeToKeyCode; 0 for a code no scan code has.
   static U32 keyCodeToScanCode(U32 keyCode);

   enum
   {
      NoRange = 0,   ///< minimum == maximum: values are passed as they are
      HatCentred = 0xFFFFFFFF,
   };

   /// One object of the device. sourceCode is the operating system's number
   /// of the object (for a hat, of its horizontal axis).
   struct ObjectInfo
   {
      U16 engineType;   ///< ButtonObjectType, HatObjectType or an axis code
      U16 engineCode;   ///< 256 + n, the hat index, or the index among its axes
      S32 minimum;
      S32 maximum;
      U16 sourceCode;
      S32 hatX;         ///< a hat's two axes, -1, 0 or 1
      S32 hatY;
      U32 lastHat;      ///< the hat's last value, hundredths of a degree
   };

   /// A device named after its kind and instance; handle is the open
   /// operating-system device (closed by the device), objects its objects.
   DInputDevice(const char *productName, S32 handle, const Vector<ObjectInfo> &objects);
   ~DInputDevice() override;

   const char *getDeviceName() const { return mName; }
   const char *getProductName() const { return mProductName; }
   U8 getDeviceType() const { return mDeviceType; }
   U8 getDeviceInstance() const { return mDeviceInst; }
   bool isAcquired() const { return mAcquired; }
   /// False once the device has gone (unplugged) and was closed.
   bool isPresent() const { return mHandle >= 0; }

   bool acquire();
   bool unacquire();
   bool process() override;

   /// "%d" with the axis count, then a tab and a letter per axis.
   const char *getJoystickAxesString() const;

   /// Posts the events of one object's new value (a hat's value in
   /// hundredths of a degree clockwise from up, or HatCentred).
   void buildEvent(U32 objectIndex, S32 newValue, S32 oldValue);
   /// The direction of a hat value: 0 up, 1 right, 2 down, 3 left, -1 centred.
   static S32 hatDirection(U32 value);

   static void resetCounters();
   static bool isJoystickDetected() { return smJoystickCount > 0; }

   const Vector<ObjectInfo> &getObjects() const { return mObjects; }

private:
   char mName[30];
   char mProductName[64];
   U8 mDeviceType;
   U8 mDeviceInst;
   bool mAcquired;
   S32 mHandle;
   Vector<ObjectInfo> mObjects;

   static U8 smJoystickCount;

   /// One record of the operating system's event stream.
   void processRecord(U16 type, U16 code, S32 value);
   void close();
};
