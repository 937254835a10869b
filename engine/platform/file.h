// File: an open file of the host system, under the engine's status rules.
//
// Engine paths use forward slashes and are case-insensitive: where the exact
// path does not exist, each component is matched without regard to case, so
// content made on a case-insensitive system still opens. A path longer than
// MaxPathLength characters is refused (status IOError), never cut short.
//
// Status rules: read works only in status Ok; write and setPosition work in
// Ok or EOS; a read that delivers fewer bytes than asked sets EOS; a write
// after EOS resets the status to Ok. Not for use by two threads at once.
#pragma once
#include "platform/types.h"

class File
{
public:
   enum FileStatus
   {
      Ok           = 0,
      IOError      = 1,
      EOS          = 2,
      Closed       = 4,
      UnknownError = 5,
   };

   enum AccessMode
   {
      Read        = 0,
      Write       = 1,
      ReadWrite   = 2,
      WriteAppend = 3,
   };

   enum Capability
   {
      FileRead  = 1,
      FileWrite = 2,
   };

   enum
   {
      MaxPathLength = 2047,
   };

   File();
   virtual ~File();

   // Read: the file must exist. Write: created or truncated. ReadWrite and
   // WriteAppend: opened or created, positioned at the start.
   FileStatus open(const char *path, AccessMode mode);
   FileStatus close();

   FileStatus read(U32 size, void *buffer, U32 *bytesRead = nullptr);
   FileStatus write(U32 size, const void *buffer, U32 *bytesWritten = nullptr);
   FileStatus setPosition(S32 position, bool absolute = true);
   U32 getPosition() const;
   U32 getSize() const;

   FileStatus getStatus() const { return mStatus; }
   bool hasCapability(Capability capability) const { return (mCapabilities & U32(capability)) != 0; }

   // Maps the host's last error to a status and stores it.
   FileStatus setStatusFromLastError();

private:
   int mHandle;
   FileStatus mStatus;
   U32 mCapabilities;

   File(const File &) = delete;
   File &operator=(const File &) = delete;
};
