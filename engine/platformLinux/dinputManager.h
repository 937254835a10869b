// DInputManager: the input manager on Linux. It finds the joysticks and
// gamepads among the event devices (/dev/input/event*), joysticks first and
// then gamepads,
// so the first joystick and the first gamepad become joystick0 and
// joystick1. Keyboards and mice are left to the window.
#pragma once
#include "platform/platformInput.h"

class DInputManager : public InputManager
{
   typedef InputManager Parent;

public:
   DInputManager();
   ~DInputManager() override;

   bool enable() override;
   void disable() override;
   void process() override;

   /// An open event device found to be a joystick or a gamepad.
   struct DeviceDescription
   {
      S32 handle;
      bool gamepad;
      char name[64];
      Vector<DInputDevice::ObjectInfo> objects;
   };

   /// Opens the event devices of a folder and adds the joysticks and
   /// gamepads found there.
   void enumerateDevices(const char *folder);
   /// Makes a device of each description, the joysticks first and then the
   /// gamepads, each group in its order (the devices take the handles).
   void createDevices(const Vector<DeviceDescription *> &found);
   /// Takes a device (the manager deletes it); its instance is fixed by the
   /// order devices are made in.
   void addDevice(DInputDevice *device);

   bool acquire(S32 deviceType, S32 instance);
   void unacquire(S32 deviceType, S32 instance);

   bool activateKeyboard();
   void deactivateKeyboard();
   bool activateMouse();
   void deactivateMouse();
   bool activateJoystick();
   void deactivateJoystick();

   bool isKeyboardActive() const { return mKeyboardActive; }
   bool isMouseActive() const { return mMouseActive; }
   bool isJoystickActive() const { return mJoystickActive; }

   const char *getJoystickAxes(U32 instance) const;
   const Vector<DInputDevice *> &getDevices() const { return mDevices; }

   static void bindPreferences();
   static bool smKeyboardEnabled;
   static bool smMouseEnabled;
   static bool smJoystickEnabled;

private:
   Vector<DInputDevice *> mDevices;
   bool mKeyboardActive;
   bool mMouseActive;
   bool mJoystickActive;
};
