// Script functions of the group "FileSystem", "expandFilename", and the
// expansion of script-relative file names that every file-taking function
// uses.
//
// File names beginning "~/" are relative to the running script's mod
// directory and "./" to its own directory. Names that a script may write
// through (pathCopy's destination, createPath, fileDelete) pass the resource
// manager's writable-path rule first: no leading '/', no drive colon and no
// ".." component, so a script cannot reach outside the game's tree.
#include "console/codeBlock.h"
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/fileSystem.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"

namespace
{
   // NameBufferSize counts the terminator, so an expanded name has at most 1023 characters.
   // DirectoryListPathLength does not count it, and getDirectoryList adds two bytes to it for a
   // closing slash and the terminator.
   enum
   {
      NameBufferSize = 1024,
      DirectoryListPathLength = 511,
   };

   // The one buffer that the file functions expand their names into.
   char gNameBuffer[NameBufferSize];

   // The search that findFirstFile starts and findNextFile continues. The
   // removal count tells when the resource list has dropped objects since,
   // so that a stale pointer is never followed.
   ResourceObject *gFileIterator = nullptr;
   // Snapshot taken by findFirst and compared by findNext; nothing else reads it.
   U32 gIteratorRemovalCount = 0;

   const char *copyToReturnBuffer(const char *text)
   {
      const U32 length = strLength(text);
      char *buffer = Con::allocReturnBuffer(length + 1);
      memCopy(buffer, text, length + 1);
      return buffer;
   }

   // The size is not passed in, so buffer must hold at least NameBufferSize bytes. On failure it
   // holds an empty text.
   bool expandInto(char *buffer, const char *name)
   {
      return Con::expandScriptFilename(buffer, NameBufferSize, name);
   }

   // The writable-path rule for names a script writes through; prints why a
   // name is refused.
   bool checkWritable(const char *function, const char *name)
   {
      // The name must already be expanded but not yet prefixed with the working directory: "~/"
      // and "./" hide the real directory, and an absolute prefix would break the rule against a
      // leading '/'.
      if (ResourceManager::isWritablePath(name))
         return true;
      Con::printError("%s: '%s' is outside the game's directory; refused.", function, name);
      return false;
   }

   // One signature for both kinds of pattern lets findFirst, findNext and countMatches serve
   // either. A null `after` starts a walk, and a null result ends it.
   typedef ResourceObject *(*MatchWalk)(const char *pattern, const char **fullName, ResourceObject *after);

   ResourceObject *walkSingle(const char *pattern, const char **fullName, ResourceObject *after)
   {
      return ResourceManager->findNextMatch(pattern, fullName, after);
   }

   ResourceObject *walkMulti(const char *patterns, const char **fullName, ResourceObject *after)
   {
      return ResourceManager->findNextMatchMulti(patterns, fullName, after);
   }

   // Clearing the iterator before anything can fail means that a refused pattern leaves no earlier
   // search behind for findNext. There is one iterator for single and multiple patterns alike, so
   // a new search of either kind replaces the one in progress.
   const char *findFirst(const char *pattern, MatchWalk walk)
   {
      gFileIterator = nullptr;
      if (!ResourceManager || !expandInto(gNameBuffer, pattern))
         return "";
      const char *fullName = nullptr;
      gFileIterator = walk(gNameBuffer, &fullName, nullptr);
      // Read after the walk, so that only removals later than this first match count against the
      // search.
      gIteratorRemovalCount = ResourceManager->getRemovalCount();
      return gFileIterator ? copyToReturnBuffer(fullName) : "";
   }

   // The pattern is not remembered between calls: it is expanded again each time, and only the
   // position comes from findFirst. A script therefore has to pass the same pattern throughout,
   // and should stop at the first "".
   const char *findNext(const char *pattern, MatchWalk walk)
   {
      // The manager is tested first because the later parts dereference it. The counts matter only
      // while there is an iterator that could have been dropped.
      if (!ResourceManager || !expandInto(gNameBuffer, pattern) ||
          (gFileIterator && gIteratorRemovalCount != ResourceManager->getRemovalCount()))
      {
         gFileIterator = nullptr;
         return "";
      }
      const char *fullName = nullptr;
      gFileIterator = walk(gNameBuffer, &fullName, gFileIterator);
      return gFileIterator ? copyToReturnBuffer(fullName) : "";
   }

   S32 countMatches(const char *pattern, MatchWalk walk)
   {
      // Counting also resets the shared iterator, so a count taken inside a findFirstFile loop
      // loses that loop's position.
      gFileIterator = nullptr;
      if (!ResourceManager)
         return 0;
      S32 count = 0;
      const char *fullName = nullptr;
      // Each match is handed back as the start of the next step, in a local variable, until the
      // walk returns null.
      for (ResourceObject *at = walk(pattern, &fullName, nullptr); at; at = walk(pattern, &fullName, at))
         count++;
      return count;
   }

   // "%s/%s" of the working directory and a name, into buffer.
   void prefixWorkingDirectory(char *buffer, U32 size, const char *name)
   {
      // Callers pass buffers of twice NameBufferSize: a name of 1023 characters still leaves 1025
      // bytes for the directory, the slash and the terminator.
      strFormat(buffer, size, "%s/%s", Platform::getWorkingDirectory(), name);
   }
}

//-----------------------------------------------------------------------------

bool Con::expandScriptFilename(char *buffer, U32 size, const char *name)
{
   if (!buffer || size == 0)
      return false;
   // From here on every failure leaves the caller an empty text instead of old contents.
   buffer[0] = 0;
   if (!name)
      return false;

   // Without a running script there is no directory to resolve against, and a "~/" or "./" name is
   // copied as it stands.
   const char *running = CodeBlock::currentName();
   const bool modRelative = name[0] == '~' && name[1] == '/';
   const bool scriptRelative = name[0] == '.' && name[1] == '/';

   U32 prefixLength = 0;
   const char *rest = name;
   if (running && (modRelative || scriptRelative))
   {
      // The first slash ends the mod directory, the last one the script's own. With
      // "game/client/init.cs" running, "~/ui/a.gui" becomes "game/ui/a.gui" and "./a.gui" becomes
      // "game/client/a.gui".
      const char *slash = modRelative ? strFindChar(running, '/') : strFindLastChar(running, '/');
      if (!slash)
      {
         Con::printError("Illegal CodeBlock path detected (no mod directory): %s", running);
         return false;
      }
      prefixLength = U32(slash - running);
      // Skips only the '~' or '.'; the slash stays and joins the two parts.
      rest = name + 1;
   }

   const U32 restLength = strLength(rest);
   // The extra one is the terminator, so a result of size - 1 characters just fits. A longer name
   // is refused, not cut, since a cut name could mean another file.
   if (prefixLength + restLength + 1 > size)
   {
      Con::printError("Buffer overflow attempting to expand filename: %s", name);
      return false;
   }
   if (prefixLength > 0)
      memCopy(buffer, running, prefixLength);
   memCopy(buffer + prefixLength, rest, restLength + 1);
   return true;
}

ConsoleFunction(expandFilename, const char *, 2, 2, "(string filename)")
{
   // The result goes back to the script, so it gets a buffer of its own; gNameBuffer is
   // overwritten by the next file function.
   char *buffer = Con::allocScratchBuffer(NameBufferSize);
   if (!Con::expandScriptFilename(buffer, NameBufferSize, argv[1]))
      buffer[0] = 0;
   return buffer;
}

ConsoleFunctionGroupBegin(FileSystem,
                          "Functions allowing you to search for files, read them, write them, and access their "
                          "properties.");

ConsoleFunction(findFirstFile, const char *, 2, 2,
                "(string pattern) Returns the first file in the directory system matching the given pattern.")
{
   return findFirst(argv[1], walkSingle);
}

ConsoleFunction(findNextFile, const char *, 2, 2,
                "(string pattern) Returns the next file matching a search begun in findFirstFile.")
{
   return findNext(argv[1], walkSingle);
}

ConsoleFunction(getFileCount, S32, 2, 2,
                "(string pattern)returns the number of files in the directory tree that match the given pattern")
{
   return countMatches(argv[1], walkSingle);
}

ConsoleFunction(findFirstFileMultiExpr, const char *, 2, 2,
                "(string pattern) Returns the first file in the directory system matching the given pattern.")
{
   return findFirst(argv[1], walkMulti);
}

ConsoleFunction(findNextFileMultiExpr, const char *, 2, 2,
                "(string pattern) Returns the next file matching a search begun in findFirstFile.")
{
   return findNext(argv[1], walkMulti);
}

ConsoleFunction(getFileCountMultiExpr, S32, 2, 2,
                "(string pattern)returns the number of files in the directory tree that match the given pattern")
{
   return countMatches(argv[1], walkMulti);
}

// The checksum is returned as a signed number, so one with its top bit set is negative. Test for
// failure with == -1, not with < 0.
ConsoleFunction(getFileCRC, S32, 2, 2, "getFileCRC(filename)")
{
   U32 crc = 0;
   if (!ResourceManager || !expandInto(gNameBuffer, argv[1]) ||
       !ResourceManager->computeFileCrc(gNameBuffer, crc, InitialCrc))
      return -1;
   return S32(crc);
}

// Asks the resource manager, while fileSize asks the platform.
ConsoleFunction(isFile, bool, 2, 2, "isFile(fileName)")
{
   return ResourceManager && expandInto(gNameBuffer, argv[1]) && ResourceManager->find(gNameBuffer) != nullptr;
}

ConsoleFunction(isWriteableFileName, bool, 2, 2, "isWriteableFileName(fileName)")
{
   // The resource manager's rule for files it opens for writing.
   if (!expandInto(gNameBuffer, argv[1]) || !ResourceManager::isWritableFileName(gNameBuffer))
      return false;
   // Reading is tried first, so the write probe runs only on a file that can be opened. A name
   // that cannot be opened for reading passes on the name rule alone.
   FileStream stream;
   if (!stream.open(gNameBuffer, File::Read))
      return true;
   stream.close();
   if (!stream.open(gNameBuffer, File::ReadWrite))
      return false;
   stream.close();
   return true;
}

// The dot is part of the result: "a.tar.gz" gives ".gz".
ConsoleFunction(fileExt, const char *, 2, 2, "fileExt(fileName)")
{
   const char *dot = strFindLastChar(argv[1], '.');
   return dot ? copyToReturnBuffer(dot) : "";
}

ConsoleFunction(fileBase, const char *, 2, 2, "fileBase(fileName)")
{
   const char *slash = strFindLastChar(argv[1], '/');
   const char *base = slash ? slash + 1 : argv[1];
   // Searching from base keeps a dot in a directory name out of it: "data.v2/readme" gives
   // "readme", and "maps/a.b.mis" gives "a.b".
   const char *dot = strFindLastChar(base, '.');
   const U32 length = dot ? U32(dot - base) : strLength(base);
   char *buffer = Con::allocReturnBuffer(length + 1);
   memCopy(buffer, base, length);
   buffer[length] = 0;
   return buffer;
}

ConsoleFunction(fileName, const char *, 2, 2, "fileName(filePathName)")
{
   const char *slash = strFindLastChar(argv[1], '/');
   return copyToReturnBuffer(slash ? slash + 1 : argv[1]);
}

// The closing slash is dropped: "art/tex/a.png" gives "art/tex". A name without a slash gives "".
ConsoleFunction(filePath, const char *, 2, 2, "filePath(fileName)")
{
   const char *slash = strFindLastChar(argv[1], '/');
   if (!slash)
      return "";
   const U32 length = U32(slash - argv[1]);
   char *buffer = Con::allocReturnBuffer(length + 1);
   memCopy(buffer, argv[1], length);
   buffer[length] = 0;
   return buffer;
}

ConsoleFunction(pathCopy, bool, 3, 4, "pathCopy(fromFile, toFile [, nooverwrite = true])")
{
   // Two names are needed at once, so the shared gNameBuffer will not do. Only the destination has
   // to pass the writable rule, because the source is just read.
   char from[NameBufferSize], to[NameBufferSize];
   if (!expandInto(from, argv[1]) || !expandInto(to, argv[2]) || !checkWritable("pathCopy", to))
      return false;
   char fullFrom[NameBufferSize * 2], fullTo[NameBufferSize * 2];
   prefixWorkingDirectory(fullFrom, sizeof(fullFrom), from);
   prefixWorkingDirectory(fullTo, sizeof(fullTo), to);
   const bool noOverwrite = argc > 3 ? strToBool(argv[3]) : true;
   return Platform::pathCopy(fullFrom, fullTo, noOverwrite);
}

ConsoleFunction(getDirectoryList, const char *, 2, 3, "getDirectoryList(%path, %depth)")
{
   // The format may fill 512 bytes, that is 511 characters and a terminator. The slash added below
   // then lands at index 511 and the new terminator at 512, the last byte of the array.
   char path[DirectoryListPathLength + 2];
   strFormat(path, DirectoryListPathLength + 1, "%s/%s", Platform::getWorkingDirectory(), argv[1]);
   const U32 length = strLength(path);
   if (length == 0 || path[length - 1] != '/')
   {
      path[length] = '/';
      path[length + 1] = 0;
   }
   const S32 depth = argc > 2 ? strToInt(argv[2]) : 0;

   Vector<InternedString> directories;
   Platform::dumpDirectories(path, directories, depth, true);

   // One byte per name covers its separator. "a" and "bc" give 1 + 2 + 3 = 6, of which "a bc" uses
   // five; an empty list gives 1, enough for "".
   U32 total = 1;
   for (U32 i = 0; i < directories.size(); i++)
      total += strLength(directories[i]) + 1;
   char *buffer = Con::allocReturnBuffer(total);
   char *out = buffer;
   for (U32 i = 0; i < directories.size(); i++)
   {
      // Writing the blank before each name but the first leaves none at the end.
      if (i > 0)
         *out++ = ' ';
      const U32 nameLength = strLength(directories[i]);
      memCopy(out, directories[i], nameLength);
      out += nameLength;
   }
   *out = 0;
   return buffer;
}

ConsoleFunction(fileSize, S32, 2, 2, "fileSize(fileName) returns filesize or -1 if no file")
{
   if (!expandInto(gNameBuffer, argv[1]))
      return -1;
   return Platform::getFileSize(gNameBuffer);
}

ConsoleFunction(getWorkingDirectory, const char *, 1, 1, "getWorkingDirectory()")
{
   return Platform::getWorkingDirectory();
}

ConsoleFunction(getExecutableName, const char *, 1, 1, "getExecutableName()")
{
   return Platform::getExecutableName();
}

ConsoleFunction(restartInstance, void, 1, 1, "restartInstance()")
{
   Platform::postQuitMessage(0);
}

ConsoleFunction(createPath, bool, 2, 2,
                "createPath(\"file name or path name\");  creates the path or path to the file name")
{
   // The check runs on the expanded name before the working directory is put in front, as
   // checkWritable requires; the platform then gets the full path.
   if (!expandInto(gNameBuffer, argv[1]) || !checkWritable("createPath", gNameBuffer))
      return false;
   char path[NameBufferSize * 2];
   prefixWorkingDirectory(path, sizeof(path), gNameBuffer);
   return Platform::createPath(path);
}

ConsoleFunction(fileDelete, bool, 2, 2, "fileDelete('path')")
{
   // Expansion, check and prefix must keep this order, as in createPath, so that the name deleted
   // is the one that was checked.
   if (!expandInto(gNameBuffer, argv[1]) || !checkWritable("fileDelete", gNameBuffer))
      return false;
   char path[NameBufferSize * 2];
   prefixWorkingDirectory(path, sizeof(path), gNameBuffer);
   return Platform::deleteFile(path);
}

ConsoleFunctionGroupEnd(FileSystem);
