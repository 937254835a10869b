// DInputDevice on Linux: a joystick or gamepad read from its event device
// (/dev/input/event*). The kernel's records are buffered by the device, so
// every pass reads all waiting records and turns each into engine events.
//
// Kernel record (struct input_event, read whole from the device):
//   struct timeval time; u16 type; u16 code; s32 value
// type 1 (EV_KEY) buttons: value 1 pressed, 0 released, 2 repeat (ignored);
// type 3 (EV_ABS) axes and hats: the new position; a hat is two axes
// (ABS_HAT0X + 2n and the next code) of -1, 0 or 1, whose new direction
// counts at the end of the report (type 0 EV_SYN, code 0 SYN_REPORT).
#include "platform/platformInput.h"
#include "console/console.h"
#include "platform/gameInterface.h"
#include "platform/platformString.h"
#include "platform/platformWindow.h"

#include <cerrno>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

U8 DInputDevice::smJoystickCount = 0;

namespace
{
   /// Hat value (hundredths of a degree clockwise from up) of the two axes.
   U32 hatValue(S32 x, S32 y)
   {
      static const U32 Values[3][3] = {
         // x = -1, 0, 1
         {31500, 0, 4500},                              // y = -1 (up)
         {27000, DInputDevice::HatCentred, 9000},        // y = 0
         {22500, 18000, 13500},                          // y = 1 (down)
      };
      x = x < 0 ? 0 : x > 0 ? 2 : 1;
      y = y < 0 ? 0 : y > 0 ? 2 : 1;
      return Values[y][x];
   }

   /// Engine codes of the hat directions: up, right, down, left.
   U16 hatCode(U16 hatIndex, S32 direction)
   {
      static const U16 Codes[4] = {SI_UPOV, SI_RPOV, SI_DPOV, SI_LPOV};
      return U16(Codes[direction] + (hatIndex == 0 ? 0 : SI_XPOV2 - SI_XPOV));
   }
}

DInputDevice::DInputDevice(const char *productName, S32 handle, const Vector<ObjectInfo> &objects)
   : mDeviceType(JoystickDeviceType), mDeviceInst(smJoystickCount++), mAcquired(false), mHandle(handle),
     mObjects(objects)
{
   strFormat(mName, sizeof(mName), "joystick%d", mDeviceInst);
   strCopyN(mProductName, productName ? productName : "", sizeof(mProductName) - 1);
   mProductName[sizeof(mProductName) - 1] = 0;
}

DInputDevice::~DInputDevice()
{
   unacquire();
   close();
}

void DInputDevice::resetCounters()
{
   smJoystickCount = 0;
}

void DInputDevice::close()
{
   if (mHandle >= 0)
      ::close(mHandle);
   mHandle = -1;
   mAcquired = false;
}

bool DInputDevice::acquire()
{
   if (mHandle < 0)
      return false;
   if (mAcquired)
      return true;
   // A joystick is the game's alone while acquired, as an exclusive device
   // would be; a device that cannot be grabbed (not an event device) is
   // read all the same.
   ioctl(mHandle, EVIOCGRAB, 1);
   mAcquired = true;
   Con::printNormal("%s input device acquired.", mName);
   return true;
}

bool DInputDevice::unacquire()
{
   if (mHandle < 0)
      return false;
   if (!mAcquired)
      return true;
   ioctl(mHandle, EVIOCGRAB, 0);
   mAcquired = false;
   Con::printNormal("%s input device unacquired.", mName);
   return true;
}

bool DInputDevice::process()
{
   if (!mAcquired || mHandle < 0)
      return false;
   struct input_event records[64];
   for (;;)
   {
      ssize_t got = read(mHandle, records, sizeof(records));
      if (got < 0 && errno == EINTR)
         continue;
      if (got < 0 && errno == EAGAIN)
         return true;
      if (got <= 0)
      {
         // Unplugged (or a stream that ended): closed, never read again.
         Con::printWarning("%s input device is gone and was closed.", mName);
         close();
         return false;
      }
      // Read until the device has nothing more, so a device that went
      // after its last records is seen gone in the same pass.
      for (ssize_t i = 0; i < got / ssize_t(sizeof(records[0])); i++)
         processRecord(records[i].type, records[i].code, records[i].value);
   }
}

void DInputDevice::processRecord(U16 type, U16 code, S32 value)
{
   if (type == EV_SYN && code == SYN_REPORT)
   {
      // A hat's two axes change together within one report: the hat moves
      // once, from its old direction straight to its new one.
      for (U32 i = 0; i < mObjects.size(); i++)
      {
         ObjectInfo &object = mObjects[i];
         if (object.engineType != HatObjectType)
            continue;
         U32 next = hatValue(object.hatX, object.hatY);
         U32 previous = object.lastHat;
         object.lastHat = next;
         buildEvent(i, S32(next), S32(previous));
      }
      return;
   }
   for (U32 i = 0; i < mObjects.size(); i++)
   {
      ObjectInfo &object = mObjects[i];
      if (type == EV_KEY && object.engineType == ButtonObjectType && object.sourceCode == code)
      {
         if (value != 2)
            buildEvent(i, value ? 0x80 : 0, 0);
         return;
      }
      if (type != EV_ABS)
         continue;
      if (object.engineType == HatObjectType && (code == object.sourceCode || code == object.sourceCode + 1))
      {
         (code == object.sourceCode ? object.hatX : object.hatY) = value;
         return;
      }
      if (object.engineType >= SI_XAXIS && object.engineType <= SI_SLIDER && object.sourceCode == code)
      {
         buildEvent(i, value, 0);
         return;
      }
   }
}

S32 DInputDevice::hatDirection(U32 value)
{
   if ((value & 0xFFFF) == 0xFFFF)
      return -1;
   return S32(((U32(U16(value)) + 31500) / 9000 + 1) % 4);
}

void DInputDevice::buildEvent(U32 objectIndex, S32 newValue, S32 oldValue)
{
   if (objectIndex >= mObjects.size() || !Game)
      return;
   const ObjectInfo &object = mObjects[objectIndex];
   InputEvent event;
   event.deviceType = mDeviceType;
   event.deviceInst = mDeviceInst;
   event.objType = object.engineType;
   event.objInst = object.engineCode;
   event.modifier = Platform::getModifierKeys();

   if (object.engineType == ButtonObjectType)
   {
      bool down = (newValue & 0x80) != 0;
      event.action = down ? InputMake : InputBreak;
      event.fValue = down ? 1.0f : 0.0f;
      Game->postEvent(event);
      return;
   }
   if (object.engineType == HatObjectType)
   {
      S32 newDirection = hatDirection(U32(newValue));
      S32 oldDirection = hatDirection(U32(oldValue));
      if (newDirection == oldDirection)
         return;
      if (oldDirection >= 0)
      {
         event.action = InputBreak;
         event.fValue = 0.0f;
         event.objInst = hatCode(object.engineCode, oldDirection);
         Game->postEvent(event);
      }
      if (newDirection >= 0)
      {
         event.action = InputMake;
         event.fValue = 1.0f;
         event.objInst = hatCode(object.engineCode, newDirection);
         Game->postEvent(event);
      }
      return;
   }
   // An axis: its range maps onto -1..1.
   event.action = InputMove;
   if (object.maximum > object.minimum)
      event.fValue = F32((2.0 * newValue - double(object.minimum) - double(object.maximum)) /
                         (double(object.maximum) - double(object.minimum)));
   else
      event.fValue = F32(newValue);
   Game->postEvent(event);
}

const char *DInputDevice::getJoystickAxesString() const
{
   static const char Letters[] = "XYZRUVS";
   char text[64];
   U32 count = 0;
   char letters[32];
   U32 length = 0;
   for (const ObjectInfo &object : mObjects)
      if (object.engineType >= SI_XAXIS && object.engineType <= SI_SLIDER && length + 2 < sizeof(letters))
      {
         letters[length++] = '\t';
         letters[length++] = Letters[object.engineType - SI_XAXIS];
         count++;
      }
   letters[length] = 0;
   strFormat(text, sizeof(text), "%d%s", S32(count), letters);
   char *result = Con::allocReturnBuffer(U32(strLength(text) + 1));
   strCopy(result, text);
   return result;
}
