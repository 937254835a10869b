/*
 * Keeps a list of CD devices with a pointer to the current one, and forwards each playback call to
 * that pointer. openDevice sets the pointer, close and destroy clear it, and while it is null the
 * forwarding calls fail through failNoDevice, which also records why. The script functions at the
 * end convert their text arguments and call the same RedBook functions, so script and C++ share
 * one current device and one error text.
 */
#include "platform/redbook.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platform/platformString.h"

#include <cstring>
#include <vector>

namespace
{
   enum
   {
      ErrorBytes = 1024,
   };

   std::vector<RedBookDevice *> devices;
   RedBookDevice *currentDevice = nullptr;
   char lastError[ErrorBytes] = "";

   bool failNoDevice()
   {
      RedBook::setLastError("No device is currently open");
      return false;
   }
}

RedBookDevice::RedBookDevice() : mAcquired(false), mDeviceName(nullptr) {}

RedBookDevice::~RedBookDevice()
{
   // The name must come from new[]; null is fine for a device without one.
   delete[] mDeviceName;
}

void RedBook::installDevice(RedBookDevice *device)
{
   devices.push_back(device);
}

void RedBook::destroy()
{
   // Closing has to precede the deletes, because it calls through currentDevice, which would
   // otherwise dangle.
   close();
   for (RedBookDevice *device : devices)
      delete device;
   devices.clear();
   currentDevice = nullptr;
}

bool RedBook::open(const char *deviceName)
{
   if (!deviceName)
   {
      setLastError("Invalid device name");
      return false;
   }
   // Devices without a name are skipped, and of two with the same name the one installed first
   // wins.
   for (RedBookDevice *device : devices)
      if (device->mDeviceName && strCompareNoCase(device->mDeviceName, deviceName) == 0)
         return openDevice(device);
   setLastError("Failed to find device");
   return false;
}

bool RedBook::openDevice(RedBookDevice *device)
{
   if (!device)
   {
      setLastError("Invalid device passed");
      return false;
   }
   // The result is ignored, since close also answers false when nothing was open.
   close();
   currentDevice = device;
   return device->open();
}

bool RedBook::close()
{
   if (!currentDevice)
      return failNoDevice();
   const bool closed = currentDevice->close();
   // Cleared even when the device reports that it failed to close, so a second close ends in
   // failNoDevice.
   currentDevice = nullptr;
   return closed;
}

bool RedBook::play(U32 track)
{
   return currentDevice ? currentDevice->play(track) : failNoDevice();
}

bool RedBook::stop()
{
   return currentDevice ? currentDevice->stop() : failNoDevice();
}

bool RedBook::getTrackCount(U32 *count)
{
   return currentDevice ? currentDevice->getTrackCount(count) : failNoDevice();
}

bool RedBook::getVolume(F32 *volume)
{
   return currentDevice ? currentDevice->getVolume(volume) : failNoDevice();
}

bool RedBook::setVolume(F32 volume)
{
   // A device turns the volume into a 16-bit level: a negative one would
   // come out as the loudest.
   volume = !(volume > 0.0f) ? 0.0f : (volume > 1.0f ? 1.0f : volume);
   // A NaN arrives here as 0 too, because it fails the "> 0" test; 1.5 arrives as 1 and -0.2 as 0.
   return currentDevice ? currentDevice->setVolume(volume) : failNoDevice();
}

U32 RedBook::getDeviceCount()
{
   return U32(devices.size());
}

const char *RedBook::getDeviceName(U32 index)
{
   // The index is unsigned, so a script's -1 becomes 4294967295 and fails the range test.
   if (index < devices.size() && devices[index]->mDeviceName)
      return devices[index]->mDeviceName;
   setLastError("Invalid device index");
   return "";
}

void RedBook::setLastError(const char *text)
{
   // The longest text kept is 1023 characters, which leaves one byte for the terminator.
   if (!text || std::strlen(text) >= ErrorBytes)
      text = "Invalid error string passed";
   strCopy(lastError, text);
}

const char *RedBook::getLastError()
{
   // This is the shared buffer itself, so the next setLastError changes what the caller holds.
   return lastError;
}

void RedBook::handleCallback(U32 type)
{
   if (type != PlayFinished)
      return;
   const char *argv[2] = {"RedBookCallback", "PlayFinished"};
   Con::executeCommand(2, argv);
}

//-----------------------------------------------------------------------------
// Script functions

ConsoleFunctionGroupBegin(Redbook, "CD Audio Functions.");

ConsoleFunction(redbookOpen, bool, 1, 2, "(string device=NULL)")
{
   // argc counts the function's own name, so 1 means no argument and the first device is taken.
   // With no devices installed, open's "Failed to find device" replaces the text getDeviceName
   // left.
   return RedBook::open(argc == 1 ? RedBook::getDeviceName(0) : argv[1]);
}

ConsoleFunction(redbookClose, bool, 1, 1, "Close the current Redbook device.")
{
   return RedBook::close();
}

ConsoleFunction(redbookPlay, bool, 2, 2, "(int track) Play the selected track.")
{
   return RedBook::play(U32(strToInt(argv[1])));
}

ConsoleFunction(redbookStop, bool, 1, 1, "Stop playing.")
{
   return RedBook::stop();
}

ConsoleFunction(redbookGetTrackCount, S32, 1, 1, "Return the number of tracks.")
{
   U32 count = 0;
   // A failure and a disc without tracks both give 0; only the error text can tell them apart.
   return RedBook::getTrackCount(&count) ? S32(count) : 0;
}

ConsoleFunction(redbookGetVolume, F32, 1, 1, "Get the volume.")
{
   F32 volume = 0;
   return RedBook::getVolume(&volume) ? volume : 0.0f;
}

ConsoleFunction(redbookSetVolume, bool, 2, 2, "(float volume) Set playback volume.")
{
   return RedBook::setVolume(strToFloat(argv[1]));
}

ConsoleFunction(redbookGetDeviceCount, S32, 1, 1, "get the number of redbook devices.")
{
   return S32(RedBook::getDeviceCount());
}

ConsoleFunction(redbookGetDeviceName, const char *, 2, 2, "(int index) Get name of specified Redbook device.")
{
   return RedBook::getDeviceName(U32(strToInt(argv[1])));
}

ConsoleFunction(redbookGetLastError, const char *, 1, 1, "Get a string explaining the last redbook error.")
{
   return RedBook::getLastError();
}

ConsoleFunctionGroupEnd(Redbook);
