// Paths, file queries and directory listings of the host file system.
//
// Every function takes engine paths (forward slashes, resolved without regard
// to case where the exact path does not exist). Results are reported through
// return values; nothing is printed. Paths longer than the limits named below
// are refused, never cut short.
//
// Listings skip the directories named in the excluded-directory list (exact,
// case-sensitive names). dumpDirectories and hasSubDirectory refresh that
// list first through the refresher that the resource layer installs, and
// clear it afterwards. Listed entries come sorted by name (case-insensitive)
// so that runs are repeatable. Main thread only.
#pragma once
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/types.h"

// One file of a listing: interned directory and name, size (low 32 bits).
struct FileInfo
{
   InternedString directory;
   InternedString fileName;
   U32 fileSize;
};

// 64-bit file time: 100-nanosecond units since 1601-01-01 (UTC).
typedef U64 FileTime;

namespace Platform
{
   enum
   {
      MaxQueryPathLength = 511,
      MaxCreatePathLength = 1023,
      MaxDeletePathLength = 259,
   };

   void toForwardSlashes(char *path);
   void toBackSlashes(char *path);

   bool deleteFile(const char *path);
   // Moves a file to a new name in one step, replacing a file of that name.
   bool renameFile(const char *from, const char *to);
   bool touchFile(const char *path);
   bool getFileTimes(const char *path, FileTime *creationTime, FileTime *modificationTime);
   // 1 when a is later, -1 when earlier, 0 when equal.
   S32  compareFileTimes(const FileTime &a, const FileTime &b);

   // Creates every directory named by a prefix of path ending at a slash.
   bool createPath(const char *path);

   // Interned, forward slashes: the working directory as it is now, and the
   // executable's path (read once).
   InternedString getWorkingDirectory();
   InternedString getExecutableName();

   bool isFile(const char *path);
   // -1 for a missing path, a directory, or no or an empty path.
   S32  getFileSize(const char *path);
   bool isDirectory(const char *path);
   // Whether directory holds an entry named name (exact) that is a directory.
   bool isSubDirectory(const char *directory, const char *name);
   // Whether directory holds a subdirectory that is not excluded.
   bool hasSubDirectory(const char *directory);

   bool isExcludedDirectory(const char *name);
   void addExcludedDirectory(const char *name);
   void clearExcludedDirectories();
   // Installed by the resource layer: fills the excluded list before a listing.
   void setExcludedDirectoryRefresher(void (*refresh)());

   // Depth 0 lists the directory only, -1 has no limit.
   bool dumpPath(const char *directory, Vector<FileInfo> &files, S32 depth = -1);
   bool dumpPathRecursive(const char *directory, const char *pattern, Vector<FileInfo> &files, S32 depth);
   bool dumpDirectories(const char *basePath, Vector<InternedString> &directories, S32 depth,
                        bool noBasePath);
   bool dumpDirectoriesRecursive(const char *basePath, const char *subPath, Vector<InternedString> &directories,
                                 S32 currentDepth, S32 maxDepth, bool noBasePath);

   // Copies a file, or a directory tree into a destination under the working
   // directory.
   bool pathCopy(const char *from, const char *to, bool noOverwrite);
}
