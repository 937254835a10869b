// CD audio ("Red Book" audio): a list of CD devices, the one open now and
// the text of the last error, played independently of OpenAL.
//
// Devices are platform objects the platform installs at start-up; this
// machine has no CD audio interface, so none are installed there and every
// operation reports its absence. Nothing here prints: each failure leaves
// its text for getLastError and answers false (or 0); a success leaves the
// text empty where the device says so. A finished track calls the script
// function "RedBookCallback" with "PlayFinished". Tracks count from 0.
// Main thread only.
#pragma once
#include "platform/types.h"

class RedBookDevice
{
public:
   RedBookDevice();
   virtual ~RedBookDevice();

   virtual bool open() = 0;
   virtual bool close() = 0;
   virtual bool play(U32 track) = 0;
   virtual bool stop() = 0;
   virtual bool getTrackCount(U32 *count) = 0;
   /// 0 to 1.
   virtual bool getVolume(F32 *volume) = 0;
   virtual bool setVolume(F32 volume) = 0;

   bool mAcquired;   ///< the device is open
   char *mDeviceName;   ///< owned
};

namespace RedBook
{
   enum CallbackType
   {
      PlayFinished = 0,
   };

   /// Takes the device into the list (the list owns it).
   void installDevice(RedBookDevice *device);
   /// Closes the current device and deletes every device.
   void destroy();

   /// Opens the device of that name (any case); "Failed to find device"
   /// when there is none.
   bool open(const char *deviceName);
   /// Closes the current device first; the new one stays current even
   /// when its open fails.
   bool openDevice(RedBookDevice *device);
   bool close();
   bool play(U32 track);
   bool stop();
   bool getTrackCount(U32 *count);
   bool getVolume(F32 *volume);
   /// The volume is held to 0..1 before the device sees it.
   bool setVolume(F32 volume);

   U32 getDeviceCount();
   /// The device's name, or "" and "Invalid device index".
   const char *getDeviceName(U32 index);

   /// Keeps a copy (texts of 1024 characters or more, and null, become
   /// "Invalid error string passed").
   void setLastError(const char *text);
   const char *getLastError();

   /// Called by a device whose track finished.
   void handleCallback(U32 type);
}

/// The platform's CD drives, installed at start-up.
void installRedBookDevices();
