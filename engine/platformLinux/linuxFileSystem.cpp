// Paths, queries and listings over POSIX.
#include "platform/fileSystem.h"
#include "platform/file.h"
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "platformLinux/linuxPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace
{
   // Holds copies owned by this list, made by addExcludedDirectory and freed by
   // clearExcludedDirectories. The queries that run the refresher clear the list when done, so
   // names added by hand do not outlast such a query.
   Vector<char *> excludedDirectories;
   void (*excludedDirectoryRefresher)() = nullptr;

   void refreshExcludedDirectories()
   {
      if (excludedDirectoryRefresher)
         excludedDirectoryRefresher();
   }

   // Host path of a query path (at most MaxQueryPathLength characters).
   bool hostPath(const char *path, char *out, U32 outSize, U32 maxLength = Platform::MaxQueryPathLength)
   {
      return LinuxPath::resolve(path, out, outSize, maxLength);
   }

   // Uses stat, which follows symbolic links: a link is judged by what it points to. A path that
   // cannot be resolved fails like a missing file.
   bool statPath(const char *path, struct stat *info)
   {
      char resolved[Platform::MaxQueryPathLength + 1];
      if (!hostPath(path, resolved, sizeof(resolved)))
         return false;
      return stat(resolved, info) == 0;
   }

   // Counts 100-nanosecond steps from 1601: the Unix time 0 becomes 116444736000000000.
   FileTime toFileTime(const struct timespec &time)
   {
      // Seconds from 1601-01-01 to 1970-01-01.
      static const U64 EpochDifference = 11644473600ull;
      return (U64(time.tv_sec) + EpochDifference) * 10000000ull + U64(time.tv_nsec) / 100;
   }

   // Wildcard match of a directory entry against a listing pattern: '*' any
   // run, '?' one character, letters without regard to case.
   bool patternMatches(const char *pattern, const char *name)
   {
      while (*pattern)
      {
         if (*pattern == '*')
         {
            while (*pattern == '*')
               pattern++;
            if (!*pattern)
               return true;
            // Tries the rest of the pattern at each remaining position, so "*.cs" finds "main.cs"
            // once it reaches ".cs". The end of the name need not be tried: what follows the stars
            // here needs at least one more character.
            for (const char *rest = name; *rest; rest++)
            {
               if (patternMatches(pattern, rest))
                  return true;
            }
            return false;
         }
         if (!*name)
            return false;
         if (*pattern != '?' && strCompareNNoCase(pattern, name, 1) != 0)
            return false;
         pattern++;
         name++;
      }
      return *name == 0;
   }

   // One listed name with its type. The name is a heap copy that freeEntries releases; the type
   // flags are both false for other kinds, such as devices.
   struct Entry
   {
      char *name;
      bool isDirectory;
      bool isFile;
      U32 size;
   };

   // Orders without regard to case first and falls back to an exact comparison, so names such as
   // "Readme" and "readme" stand together and still have a fixed order, whatever order the
   // directory gives.
   S32 compareEntries(const void *a, const void *b)
   {
      const Entry *x = static_cast<const Entry *>(a);
      const Entry *y = static_cast<const Entry *>(b);
      S32 result = strCompareNoCase(x->name, y->name);
      return result ? result : strCompare(x->name, y->name);
   }

   // The entries of a directory whose names match the pattern, sorted; false
   // when the directory cannot be read or nothing matches.
   bool listDirectory(const char *directory, const char *pattern, Vector<Entry> &entries)
   {
      char resolved[File::MaxPathLength + 1];
      if (!hostPath(directory, resolved, sizeof(resolved), File::MaxPathLength))
         return false;
      // An empty host path stands for the working directory, which opendir would not accept as "".
      DIR *dir = opendir(*resolved ? resolved : ".");
      if (!dir)
         return false;
      while (struct dirent *item = readdir(dir))
      {
         if (!patternMatches(pattern, item->d_name))
            continue;
         Entry entry;
         entry.isDirectory = false;
         entry.isFile = false;
         entry.size = 0;
         struct stat info;
         // The flag 0 follows links, so a link to a folder is listed as a folder. If the query
         // fails, as for a link whose target is gone, the entry stays in the list with neither
         // flag set and size 0.
         if (fstatat(dirfd(dir), item->d_name, &info, 0) == 0)
         {
            entry.isDirectory = S_ISDIR(info.st_mode);
            entry.isFile = S_ISREG(info.st_mode);
            entry.size = U32(info.st_size);
         }
         entry.name = strDuplicate(item->d_name);
         entries.pushBack(entry);
      }
      closedir(dir);
      sortArray(entries.address(), entries.size(), sizeof(Entry), compareEntries);
      return !entries.empty();
   }

   void freeEntries(Vector<Entry> &entries)
   {
      for (Entry &entry : entries)
         memoryFree(entry.name);
      entries.clear();
   }

   bool isDotEntry(const char *name)
   {
      return strCompare(name, ".") == 0 || strCompare(name, "..") == 0;
   }

   // Copies a regular file through a 64 KB buffer, repeating interrupted calls and finishing short
   // writes. Success needs a clean end of the input, each byte written and the output closed
   // without error.
   bool copyFile(const char *from, const char *to, bool noOverwrite)
   {
      char source[File::MaxPathLength + 1];
      char destination[File::MaxPathLength + 1];
      if (!hostPath(from, source, sizeof(source), File::MaxPathLength) ||
          !hostPath(to, destination, sizeof(destination), File::MaxPathLength))
         return false;
      int in = open(source, O_RDONLY | O_CLOEXEC);
      if (in < 0)
         return false;
      struct stat info;
      if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
      {
         close(in);
         return false;
      }
      // With noOverwrite, O_EXCL makes the open itself fail on an existing file, so no separate
      // check can be overtaken by another process. A newly created file takes the source's
      // permission bits, less the process's umask.
      int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (noOverwrite ? O_EXCL : O_TRUNC);
      int out = open(destination, flags, info.st_mode & 0777);
      if (out < 0)
      {
         close(in);
         return false;
      }
      bool ok = true;
      char buffer[65536];
      for (;;)
      {
         ssize_t got = read(in, buffer, sizeof(buffer));
         if (got < 0 && errno == EINTR)
            continue;
         if (got <= 0)
         {
            ok = got == 0;
            break;
         }
         for (ssize_t done = 0; done < got;)
         {
            ssize_t put = write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
               continue;
            // A write of zero bytes counts as failure too, since repeating it could loop forever.
            if (put <= 0)
            {
               ok = false;
               break;
            }
            done += put;
         }
         if (!ok)
            break;
      }
      close(in);
      // Some file systems report a failed write only on close, so its result counts.
      if (close(out) != 0)
         ok = false;
      return ok;
   }
}

void Platform::toForwardSlashes(char *path)
{
   for (char *c = path; c && *c; c++)
   {
      if (*c == '\\')
         *c = '/';
   }
}

void Platform::toBackSlashes(char *path)
{
   for (char *c = path; c && *c; c++)
   {
      if (*c == '/')
         *c = '\\';
   }
}

bool Platform::deleteFile(const char *path)
{
   if (!path || strLength(path) > MaxDeletePathLength)
      return false;
   char resolved[MaxDeletePathLength + 1];
   if (!hostPath(path, resolved, sizeof(resolved), MaxDeletePathLength))
      return false;
   // On Linux unlink removes files and links but refuses a folder.
   return unlink(resolved) == 0;
}

bool Platform::renameFile(const char *from, const char *to)
{
   char resolvedFrom[MaxQueryPathLength + 1];
   char resolvedTo[MaxQueryPathLength + 1];
   if (!hostPath(from, resolvedFrom, sizeof(resolvedFrom)) || !hostPath(to, resolvedTo, sizeof(resolvedTo)))
      return false;
   // An existing file at the new name is replaced; a move to another file system fails, since
   // rename does not copy.
   return rename(resolvedFrom, resolvedTo) == 0;
}

bool Platform::touchFile(const char *path)
{
   char resolved[MaxQueryPathLength + 1];
   if (!hostPath(path, resolved, sizeof(resolved)))
      return false;
   // Null times set both the access and the modification time to now. A missing file is not
   // created.
   return utimensat(AT_FDCWD, resolved, nullptr, 0) == 0;
}

bool Platform::getFileTimes(const char *path, FileTime *creationTime, FileTime *modificationTime)
{
   struct stat info;
   if (!statPath(path, &info))
      return false;
   // Linux keeps no creation time in stat; the status-change time is the
   // nearest it has, and never later than a rewrite of the file.
   if (creationTime)
      *creationTime = toFileTime(info.st_ctim);
   if (modificationTime)
      *modificationTime = toFileTime(info.st_mtim);
   return true;
}

S32 Platform::compareFileTimes(const FileTime &a, const FileTime &b)
{
   // Comparing the high halves and then the low ones orders the whole 64-bit values, giving 1, 0
   // or -1 where a subtraction would not fit the S32.
   U32 aHigh = U32(a >> 32), bHigh = U32(b >> 32);
   if (aHigh != bHigh)
      return aHigh > bHigh ? 1 : -1;
   U32 aLow = U32(a), bLow = U32(b);
   if (aLow != bLow)
      return aLow > bLow ? 1 : -1;
   return 0;
}

// Creates each folder that is followed by a slash: "a/b/c.txt" makes "a" and "a/b" and leaves
// "c.txt" alone, so a path to a folder needs a slash at its end. The result is true even when a
// mkdir fails, as it does for folders that already exist; a caller that needs the folder must
// check it, as pathCopy does.
bool Platform::createPath(const char *path)
{
   if (!path)
      return true;
   char prefix[MaxCreatePathLength + 1];
   for (const char *slash = strFindChar(path, '/'); slash; slash = strFindChar(slash + 1, '/'))
   {
      dsize_t length = dsize_t(slash - path);
      // The slash of an absolute path has nothing before it to create.
      if (length == 0)
         continue;
      // Later prefixes are only longer, so the loop can stop here.
      if (length > MaxCreatePathLength)
         break;
      memCopy(prefix, path, length);
      prefix[length] = 0;
      char resolved[MaxCreatePathLength + 1];
      if (LinuxPath::resolve(prefix, resolved, sizeof(resolved), MaxCreatePathLength))
         mkdir(resolved, 0755);
   }
   return true;
}

// Read each time (the string table keeps one copy): a program that changes its
// folder, as the test programs do, is never told about an old one.
InternedString Platform::getWorkingDirectory()
{
   char buffer[File::MaxPathLength + 1];
   if (!getcwd(buffer, sizeof(buffer)))
      buffer[0] = 0;
   toForwardSlashes(buffer);
   return StringTable->insert(buffer, true);
}

InternedString Platform::getExecutableName()
{
   static InternedString cached = nullptr;
   if (!cached)
   {
      char buffer[File::MaxPathLength + 1];
      ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
      // readlink does not terminate the text, which is why a byte was kept free above. A failure
      // gives -1 and so an empty name, which is cached like a real one.
      buffer[length > 0 ? length : 0] = 0;
      const char *slash = strFindLastChar(buffer, '/');
      cached = StringTable->insert(slash ? slash + 1 : buffer, true);
   }
   return cached;
}

bool Platform::isFile(const char *path)
{
   struct stat info;
   return path && *path && statPath(path, &info) && S_ISREG(info.st_mode);
}

S32 Platform::getFileSize(const char *path)
{
   struct stat info;
   // -1 covers a missing path, a folder and anything else that is not a regular file, so 0 means
   // an empty file.
   if (!path || !*path || !statPath(path, &info) || !S_ISREG(info.st_mode))
      return -1;
   return S32(U32(info.st_size));
}

bool Platform::isDirectory(const char *path)
{
   struct stat info;
   return path && *path && statPath(path, &info) && S_ISDIR(info.st_mode);
}

bool Platform::isSubDirectory(const char *directory, const char *name)
{
   if (!directory || !name)
      return false;
   Vector<Entry> entries;
   listDirectory(directory, "*", entries);
   bool found = false;
   for (const Entry &entry : entries)
   {
      if (strCompare(entry.name, name) == 0 && !entry.isFile)
         found = true;
   }
   freeEntries(entries);
   return found;
}

bool Platform::hasSubDirectory(const char *directory)
{
   if (!directory)
      return false;
   // The refresher fills the exclusions for this query only; they are cleared again before
   // returning. isDotEntry is needed because the listing contains "." and "..".
   refreshExcludedDirectories();
   Vector<Entry> entries;
   listDirectory(directory, "*", entries);
   bool found = false;
   for (const Entry &entry : entries)
   {
      if (entry.isDirectory && !isDotEntry(entry.name) && !isExcludedDirectory(entry.name))
         found = true;
   }
   freeEntries(entries);
   clearExcludedDirectories();
   return found;
}

bool Platform::isExcludedDirectory(const char *name)
{
   if (!name)
      return false;
   for (const char *excluded : excludedDirectories)
   {
      if (strCompare(excluded, name) == 0)
         return true;
   }
   return false;
}

void Platform::addExcludedDirectory(const char *name)
{
   if (name)
      excludedDirectories.pushBack(strDuplicate(name));
}

void Platform::clearExcludedDirectories()
{
   for (char *name : excludedDirectories)
      memoryFree(name);
   excludedDirectories.clear();
   excludedDirectories.compact();
}

void Platform::setExcludedDirectoryRefresher(void (*refresh)())
{
   excludedDirectoryRefresher = refresh;
}

bool Platform::dumpPath(const char *directory, Vector<FileInfo> &files, S32 depth)
{
   return dumpPathRecursive(directory, "*", files, depth);
}

// Adds the files of a folder and those below it, in the sorted order of listDirectory. A depth of
// 0 stays in this folder, each level down uses up one, and a negative depth has no limit: 2
// becomes 1, then 0. The results of the inner calls are ignored, so an unreadable subfolder does
// not fail the whole walk.
bool Platform::dumpPathRecursive(const char *directory, const char *pattern, Vector<FileInfo> &files, S32 depth)
{
   if (!directory || !pattern)
      return false;
   Vector<Entry> entries;
   if (!listDirectory(directory, pattern, entries))
   {
      freeEntries(entries);
      return false;
   }

   InternedString directoryName = nullptr;
   for (const Entry &entry : entries)
   {
      if (entry.isDirectory)
      {
         if (isDotEntry(entry.name) || isExcludedDirectory(entry.name) || depth == 0)
            continue;
         char child[File::MaxPathLength + 1];
         if (strFormat(child, sizeof(child), "%s/%s", directory, entry.name) >= S32(sizeof(child)))
            continue;
         dumpPathRecursive(child, pattern, files, depth > 0 ? depth - 1 : -1);
      }
      else if (entry.isFile)
      {
         // The folder's name is interned once, at its first file, and shared by the others. The
         // file names must be interned as well, since freeEntries releases the originals.
         if (!directoryName)
            directoryName = StringTable->insert(directory);
         FileInfo info;
         info.directory = directoryName;
         info.fileName = StringTable->insert(entry.name);
         info.fileSize = entry.size;
         files.pushBack(info);
      }
   }
   freeEntries(entries);
   return true;
}

bool Platform::dumpDirectories(const char *basePath, Vector<InternedString> &directories, S32 depth,
                               bool noBasePath)
{
   // The recursion relies on the exclusions but does not load them, so they are set up here once
   // for the whole walk and dropped after it.
   refreshExcludedDirectories();
   bool result = dumpDirectoriesRecursive(basePath, "", directories, -1, depth, noBasePath);
   clearExcludedDirectories();
   return result;
}

// Lists a folder before its subfolders, so parents come first in the result. The base runs at
// depth -1: a limit of 0 therefore gives the base and its direct subfolders, 1 one level more, and
// -1 has no limit. subPath is the way down from the base and is empty for the base itself.
bool Platform::dumpDirectoriesRecursive(const char *basePath, const char *subPath,
                                        Vector<InternedString> &directories, S32 currentDepth, S32 maxDepth,
                                        bool noBasePath)
{
   if (!basePath)
      return false;
   if (!subPath)
      subPath = "";

   char search[File::MaxPathLength + 1];
   dsize_t baseLength = strLength(basePath);
   bool baseEndsWithSlash = baseLength && basePath[baseLength - 1] == '/';
   S32 needed = *subPath ? strFormat(search, sizeof(search), baseEndsWithSlash ? "%s%s" : "%s/%s", basePath, subPath)
                         : strFormat(search, sizeof(search), "%s", basePath);
   if (needed >= S32(sizeof(search)))
      return false;

   Vector<Entry> entries;
   if (!listDirectory(search, "*", entries))
   {
      freeEntries(entries);
      return false;
   }

   // This compares the whole subpath, while the loop below compares single names. An exclusion
   // such as "data/cache" thus keeps that folder out of the result, yet the walk still goes into
   // it.
   if (!isExcludedDirectory(subPath))
   {
      if (!noBasePath)
         directories.pushBack(StringTable->insert(search, true));
      else if (*subPath)
         directories.pushBack(StringTable->insert(subPath, true));
   }

   for (const Entry &entry : entries)
   {
      if (!entry.isDirectory || isDotEntry(entry.name) || isExcludedDirectory(entry.name))
         continue;
      char child[File::MaxPathLength + 1];
      S32 length = *subPath ? strFormat(child, sizeof(child), "%s/%s", subPath, entry.name)
                            : strFormat(child, sizeof(child), "%s", entry.name);
      if (length >= S32(sizeof(child)))
         continue;
      if (currentDepth < maxDepth || maxDepth == -1)
         dumpDirectoriesRecursive(basePath, child, directories, currentDepth + 1, maxDepth, noBasePath);
   }
   freeEntries(entries);
   return true;
}

// Copies one file directly, or a folder by first creating its tree of folders and then copying the
// files into it. With noOverwrite an existing destination refuses a folder copy before anything is
// written. A failure part way returns false and leaves what was copied so far.
bool Platform::pathCopy(const char *from, const char *to, bool noOverwrite)
{
   if (!from || !to || strLength(from) > MaxDeletePathLength || strLength(to) > MaxDeletePathLength)
      return false;

   if (isFile(from))
      return copyFile(from, to, noOverwrite);
   if (!isDirectory(from))
      return false;
   if (noOverwrite && (isDirectory(to) || isFile(to)))
      return false;

   Vector<InternedString> directories;
   Vector<FileInfo> files;
   dumpDirectories(from, directories, -1, false);
   dumpPath(from, files, -1);

   // The destination is named relative to the working directory.
   const char *workingDirectory = getWorkingDirectory();
   // With "/game" as working directory, "/game/backup" becomes "backup", while a relative path
   // stays as it is. The test for the slash keeps "/game2/backup" from passing as inside "/game";
   // like other absolute paths outside, it is refused.
   dsize_t workingLength = strLength(workingDirectory);
   const char *destination = to;
   if (strCompareN(to, workingDirectory, workingLength) == 0 && to[workingLength] == '/')
      destination = to + workingLength + 1;
   else if (to[0] == '/')
      return false;

   dsize_t fromLength = strLength(from);
   for (InternedString directory : directories)
   {
      // Cuts the source root off: copying "data", the folder "data/maps" becomes "/maps" and then
      // "maps". The root itself leaves an empty string.
      const char *relative = directory + (strLength(directory) >= fromLength ? fromLength : 0);
      if (*relative == '/')
         relative++;
      char target[MaxCreatePathLength + 1];
      if (strFormat(target, sizeof(target), "%s/%s/%s/", workingDirectory, destination, relative) >=
          S32(sizeof(target)))
         return false;
      // The slash at the end of target makes createPath create the last folder as well. It is then
      // cut off for the check, which is the only way to learn of a failure, since createPath does
      // not report one.
      createPath(target);
      target[strLength(target) - 1] = 0;
      if (!isDirectory(target))
         return false;
   }

   for (const FileInfo &file : files)
   {
      const char *relative = file.directory + (strLength(file.directory) >= fromLength ? fromLength : 0);
      if (*relative == '/')
         relative++;
      char source[File::MaxPathLength + 1];
      char target[File::MaxPathLength + 1];
      if (strFormat(source, sizeof(source), "%s/%s", file.directory, file.fileName) >= S32(sizeof(source)))
         return false;
      // Files directly in the source root have no relative folder, so the shorter form avoids a
      // doubled slash.
      S32 length = *relative ? strFormat(target, sizeof(target), "%s/%s/%s/%s", workingDirectory, destination,
                                         relative, file.fileName)
                             : strFormat(target, sizeof(target), "%s/%s/%s", workingDirectory, destination,
                                         file.fileName);
      if (length >= S32(sizeof(target)))
         return false;
      if (!copyFile(source, target, noOverwrite))
         return false;
   }
   return true;
}
