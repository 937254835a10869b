// Component-by-component, case-insensitive path resolution.
#include "platformLinux/linuxPath.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <dirent.h>
#include <sys/stat.h>

namespace
{
   bool exists(const char *path)
   {
      // lstat does not follow links, so a symbolic link whose target is gone still counts as
      // existing and keeps its name.
      struct stat info;
      return lstat(path, &info) == 0;
   }

   // Finds the entry of directory whose name equals name without regard to
   // case; the smallest such name (by bytes) wins when there are several.
   bool findNoCase(const char *directory, const char *name, dsize_t nameLength, char *match, dsize_t matchSize)
   {
      // An empty directory stands for the current one, as for the first component of a relative
      // path.
      DIR *dir = opendir(*directory ? directory : ".");
      if (!dir)
         return false;
      bool found = false;
      while (struct dirent *entry = readdir(dir))
      {
         // Only names of equal length match, so a match can replace the component in place.
         if (strLength(entry->d_name) != nameLength || strCompareNNoCase(entry->d_name, name, nameLength) != 0)
            continue;
         if (strLength(entry->d_name) + 1 > matchSize)
            continue;
         // readdir gives no fixed order; taking the smallest keeps the choice repeatable: of "Foo"
         // and "FOO", "FOO" wins.
         if (!found || strCompare(entry->d_name, match) < 0)
         {
            strCopy(match, entry->d_name);
            found = true;
         }
      }
      closedir(dir);
      return found;
   }
}

bool LinuxPath::resolve(const char *enginePath, char *out, U32 outSize, U32 maxLength)
{
   if (!enginePath || outSize == 0)
      return false;
   dsize_t length = strLength(enginePath);
   if (length > maxLength || length + 1 > outSize)
      return false;

   memCopy(out, enginePath, length + 1);
   for (char *c = out; *c; c++)
   {
      if (*c == '\\')
         *c = '/';
   }
   // An exact path wins over any case variant, and an empty one succeeds as it is.
   if (!*out || exists(out))
      return true;

   // Rebuild the path component by component.
   char given[4096];
   if (length + 1 > sizeof(given))
      return false;
   // The loop overwrites out, so the components are read from this copy.
   memCopy(given, out, length + 1);

   // The length settled in out so far: "Data/Foo.cs" takes it through 4, 5 and 11.
   dsize_t used = 0;
   const char *component = given;
   if (*component == '/')
   {
      out[used++] = '/';
      component++;
   }
   out[used] = 0;

   // Once a component matches nothing, the rest are copied as given, without searching
   // directories.
   bool parentExists = true;
   while (*component)
   {
      const char *slash = strFindChar(component, '/');
      dsize_t componentLength = slash ? dsize_t(slash - component) : strLength(component);

      // Room for the component and the separator after it.
      if (used + componentLength + 2 > outSize)
         return false;

      // Empty components, from doubled or trailing slashes, and the dot entries are never looked
      // up.
      bool special = componentLength == 0 || (componentLength == 1 && component[0] == '.') ||
                     (componentLength == 2 && component[0] == '.' && component[1] == '.');
      memCopy(out + used, component, componentLength);
      out[used + componentLength] = 0;

      if (!special && parentExists && !exists(out))
      {
         char parent[4096];
         memCopy(parent, out, used);
         parent[used] = 0;
         // Drops the separator, but a lone "/" stays, since without it the root would become the
         // current directory.
         if (used > 1 && parent[used - 1] == '/')
            parent[used - 1] = 0;
         char match[256];
         if (findNoCase(parent, component, componentLength, match, sizeof(match)))
            memCopy(out + used, match, componentLength);
         else
            parentExists = false;
      }
      used += componentLength;

      if (!slash)
         break;
      out[used++] = '/';
      out[used] = 0;
      component = slash + 1;
   }
   out[used] = 0;
   return true;
}
