/*
 * Carries new contents through a temporary file and then renames it over the target. open sets
 * both path strings, the caller fills the stream, and commit or discard frees and nulls them, so a
 * non-null mTemporary marks a replacement in progress. open, a failed commit and the destructor
 * all rely on discard, which does nothing when none is in progress.
 */
#include "core/fileReplacement.h"

#include "core/resManager.h"
#include "platform/fileSystem.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   const char TemporarySuffix[] = ".tmp";
}

FileReplacement::FileReplacement() : mTarget(nullptr), mTemporary(nullptr)
{
}

FileReplacement::~FileReplacement()
{
   discard();
}

bool FileReplacement::open(const char *path)
{
   discard();
   if (!path || !ResourceManager::isWritableFileName(path) || !Platform::createPath(path))
      return false;

   const U32 length = U32(strLength(path));
   // sizeof counts the suffix's terminator: a 5-character path takes 5 + 5 = 10 bytes.
   mTemporary = static_cast<char *>(memoryAlloc(length + sizeof(TemporarySuffix), true));
   memCopy(mTemporary, path, length);
   memCopy(mTemporary + length, TemporarySuffix, sizeof(TemporarySuffix));
   if (!mStream.open(mTemporary, File::Write))
   {
      memoryFree(mTemporary);
      mTemporary = nullptr;
      return false;
   }
   mTarget = strDuplicate(path);
   return true;
}

bool FileReplacement::commit()
{
   if (!mTarget)
      return false;
   // A failed close skips the rename, so a short file never reaches the target.
   const bool complete = mStream.closeAfterWriting() && Platform::renameFile(mTemporary, mTarget);
   if (!complete)
   {
      discard();
      return false;
   }
   if (ResourceManager)
      ResourceManager->recordWrittenFile(mTarget);
   memoryFree(mTarget);
   memoryFree(mTemporary);
   mTarget = mTemporary = nullptr;
   return true;
}

void FileReplacement::discard()
{
   if (!mTemporary)
      return;
   mStream.close();
   Platform::deleteFile(mTemporary);
   memoryFree(mTarget);
   memoryFree(mTemporary);
   mTarget = mTemporary = nullptr;
}
