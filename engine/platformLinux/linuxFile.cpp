// File over POSIX descriptors.
#include "platform/file.h"
#include "platformLinux/linuxPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

File::File()
   : mHandle(-1), mStatus(Closed), mCapabilities(0)
{
}

File::~File()
{
   close();
}

// Sorts errno into the two error states and returns the new one. It must run directly after the
// failing call, since another library call may overwrite errno.
File::FileStatus File::setStatusFromLastError()
{
   switch (errno)
   {
   case ENOENT:
   case EMFILE:
   case ENFILE:
   case EBADF:
   case EACCES:
   case EPERM:
   case EISDIR:
   case EROFS:
   case EBUSY:
   case ETXTBSY:
   case ENOSPC:
   case EDQUOT:
   case ENAMETOOLONG:
      mStatus = IOError;
      break;
   default:
      mStatus = UnknownError;
      break;
   }
   return mStatus;
}

File::FileStatus File::open(const char *path, AccessMode mode)
{
   // An object can be reused: whatever it had open, or an error left from before, is cleared
   // first.
   if (mStatus != Closed)
      close();

   char hostPath[MaxPathLength + 1];
   if (!LinuxPath::resolve(path, hostPath, sizeof(hostPath), MaxPathLength))
   {
      mStatus = IOError;
      return mStatus;
   }

   // O_CLOEXEC keeps the descriptor from leaking into programs the process starts.
   int flags = O_CLOEXEC;
   U32 capabilities = 0;
   switch (mode)
   {
   case Read:
      flags |= O_RDONLY;
      capabilities = FileRead;
      break;
   case Write:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      capabilities = FileWrite;
      break;
   case ReadWrite:
      // Creates a missing file but keeps the contents of an existing one, where Write empties it.
      flags |= O_RDWR | O_CREAT;
      capabilities = FileRead | FileWrite;
      break;
   case WriteAppend:
      flags |= O_WRONLY | O_CREAT;
      capabilities = FileWrite;
      break;
   default:
      mStatus = UnknownError;
      return mStatus;
   }

   int handle = ::open(hostPath, flags, 0644);
   if (handle < 0)
      return setStatusFromLastError();

   // Only regular files open as files (a directory opens for reading on
   // Linux, but not as a file).
   struct stat info;
   if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode))
   {
      ::close(handle);
      mStatus = IOError;
      return mStatus;
   }

   // The members are set only once the checks have passed, so a failed open leaves no handle
   // behind.
   mHandle = handle;
   mCapabilities = capabilities;
   mStatus = Ok;
   return mStatus;
}

File::FileStatus File::close()
{
   if (mStatus == Closed && mHandle < 0)
      return mStatus;
   if (mHandle >= 0)
   {
      if (::close(mHandle) != 0)
         setStatusFromLastError();
   }
   mHandle = -1;
   mCapabilities = 0;
   mStatus = Closed;
   return mStatus;
}

File::FileStatus File::read(U32 size, void *buffer, U32 *bytesRead)
{
   if (bytesRead)
      *bytesRead = 0;
   if (mStatus != Ok)
      return mStatus;
   if (!(mCapabilities & FileRead))
   {
      mStatus = IOError;
      return mStatus;
   }
   if (size == 0)
      return mStatus;

   U8 *destination = static_cast<U8 *>(buffer);
   U32 total = 0;
   // One read may deliver less than asked or be interrupted by a signal, so it repeats until the
   // request is filled or the file ends. With 10 bytes left, asking for 16 gives 10 and EOS;
   // asking for exactly 10 gives Ok, and the next read gives 0 and EOS.
   while (total < size)
   {
      ssize_t got = ::read(mHandle, destination + total, size - total);
      if (got < 0)
      {
         if (errno == EINTR)
            continue;
         if (bytesRead)
            *bytesRead = total;
         return setStatusFromLastError();
      }
      if (got == 0)
         break;
      total += U32(got);
   }
   if (bytesRead)
      *bytesRead = total;
   mStatus = total == size ? Ok : EOS;
   return mStatus;
}

File::FileStatus File::write(U32 size, const void *buffer, U32 *bytesWritten)
{
   if (bytesWritten)
      *bytesWritten = 0;
   // EOS is accepted, unlike in read, because writing at the end of a file is how it grows.
   if (mStatus != Ok && mStatus != EOS)
      return mStatus;
   if (!(mCapabilities & FileWrite))
   {
      mStatus = IOError;
      return mStatus;
   }
   if (size == 0)
      return mStatus;

   const U8 *source = static_cast<const U8 *>(buffer);
   U32 total = 0;
   while (total < size)
   {
      ssize_t put = ::write(mHandle, source + total, size - total);
      if (put < 0)
      {
         if (errno == EINTR)
            continue;
         if (bytesWritten)
            *bytesWritten = total;
         return setStatusFromLastError();
      }
      total += U32(put);
   }
   if (bytesWritten)
      *bytesWritten = total;
   mStatus = Ok;
   return mStatus;
}

File::FileStatus File::setPosition(S32 position, bool absolute)
{
   if (mStatus != Ok && mStatus != EOS)
      return mStatus;
   off_t result = lseek(mHandle, off_t(position), absolute ? SEEK_SET : SEEK_CUR);
   if (result < 0)
      return setStatusFromLastError();
   struct stat info;
   if (fstat(mHandle, &info) != 0)
      return setStatusFromLastError();
   // Standing at or past the end counts as EOS: in a file of 100 bytes, position 99 is Ok and 100
   // is EOS. Moving back before the end makes a file at EOS readable again.
   mStatus = result < info.st_size ? Ok : EOS;
   return mStatus;
}

U32 File::getPosition() const
{
   if (mHandle < 0)
      return 0;
   // Moving by zero from the current place reports the offset without changing it.
   off_t position = lseek(mHandle, 0, SEEK_CUR);
   return position < 0 ? 0 : U32(position);
}

U32 File::getSize() const
{
   if (mStatus != Ok && mStatus != EOS)
      return 0;
   struct stat info;
   if (fstat(mHandle, &info) != 0)
      return 0;
   return U32(info.st_size);
}
