// Writing a file so that it replaces the old one only once it is complete.
//
// The bytes go to a temporary file beside the target (the target's name plus
// ".tmp"). commit() flushes and closes it and, only when every write
// succeeded, moves it over the target in one step and records the target
// with the resource manager. A failed commit, or a replacement dropped
// without one, removes the temporary file, so a full disk or a file-size
// limit leaves the old file byte for byte as it was. The target must pass
// the resource manager's writable-file rule.
#pragma once
#include "core/fileStream.h"

class FileReplacement
{
public:
   FileReplacement();
   // Drops a replacement that was opened and not committed.
   ~FileReplacement();

   // False when the name is refused or the temporary file cannot be made.
   bool open(const char *path);
   // Where the new contents are written, between open and commit.
   Stream &stream() { return mStream; }
   // True when the new file is complete and in place.
   bool commit();

private:
   FileStream mStream;
   char *mTarget;
   char *mTemporary;

   void discard();

   FileReplacement(const FileReplacement &) = delete;
   FileReplacement &operator=(const FileReplacement &) = delete;
};
