/*
 * Fills a list box with the names of the files in one directory and hands the picked names back to
 * script. setPath joins the given path to the working directory, checks it and stores it,
 * setFilter stores the patterns, and both then call update, which empties the inherited item list
 * and adds the matching names. The stored path and filter are the shared state, so update can run
 * again without arguments.
 */
#include "gui/controls/guiDirectoryFileListCtrl.h"

#include "console/console.h"
#include "core/findMatch.h"
#include "core/stringTable.h"
#include "core/unicode.h"
#include "platform/fileSystem.h"

#include <cstdio>
#include <cstring>
#include <string>

ImplementConsoleClass(GuiDirectoryFileListCtrl);

namespace
{
   const U32 PathBufferSize = 512;

   // Whether a path names a ".." component (which would leave the tree).
   bool climbsOut(const char *path)
   {
      // A ".." is a component when a slash or an end of the string stands on both sides: "a/../b"
      // is caught, while "a..b" and "..." pass. Testing at == path first keeps at[-1] from reading
      // before the string.
      for (const char *at = path; (at = std::strstr(at, "..")) != nullptr; at += 2)
      {
         const bool startsComponent = at == path || at[-1] == '/' || at[-1] == '\\';
         const bool endsComponent = at[2] == 0 || at[2] == '/' || at[2] == '\\';
         if (startsComponent && endsComponent)
            return true;
      }
      return false;
   }
}

GuiDirectoryFileListCtrl::GuiDirectoryFileListCtrl() : mFilePath(StringTable->insert("")), mFilter(StringTable->insert("*.*"))
{
}

bool GuiDirectoryFileListCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The result is not looked at, so the control wakes even when the directory is refused.
   setPath("/", "*.*");
   return true;
}

bool GuiDirectoryFileListCtrl::setPath(const char *path, const char *filter)
{
   if (!path)
      return false;
   if (climbsOut(path))
   {
      Con::printError("GuiDirectoryFileListCtrl::setPath - \"%s\" leaves the working directory", path);
      return false;
   }
   char expanded[PathBufferSize];
   // A result of 511 characters is refused along with a failed expansion, so a path that just
   // fills the buffer is not used.
   if (!Con::expandScriptFilename(expanded, sizeof(expanded), path) || std::strlen(expanded) + 1 >= sizeof(expanded))
   {
      Con::printError("GuiDirectoryFileListCtrl::setPath - path too long: \"%s\"", path);
      return false;
   }
   char full[PathBufferSize];
   // With the working directory /game, "data" becomes /game/data, and "/" becomes /game/, whose
   // last slash is cut below.
   const S32 written = std::snprintf(full, sizeof(full), expanded[0] == '/' ? "%s%s" : "%s/%s",
                                     (const char *)Platform::getWorkingDirectory(), expanded);
   // snprintf returns the length the whole text needed, so 512 or more means the path was cut.
   if (written < 0 || U32(written) >= sizeof(full))
   {
      Con::printError("GuiDirectoryFileListCtrl::setPath - path too long: \"%s\"", path);
      return false;
   }
   const size_t length = std::strlen(full);
   if (length && full[length - 1] == '/')
      full[length - 1] = 0;
   if (!Platform::isDirectory(full) && !Platform::hasSubDirectory(full))
      return false;
   mFilePath = StringTable->insert(full, true);
   // A null or empty filter keeps the one already stored.
   if (filter && *filter)
      mFilter = StringTable->insert(filter, true);
   update();
   return true;
}

void GuiDirectoryFileListCtrl::setFilter(const char *filter)
{
   if (!filter)
      return;
   mFilter = StringTable->insert(filter, true);
   update();
}

void GuiDirectoryFileListCtrl::update()
{
   clearItems();
   // The path is empty until a first setPath has succeeded.
   if (!mFilePath || !*mFilePath)
      return;
   Vector<FileInfo> files;
   Platform::dumpPath(mFilePath, files, 0);
   for (const FileInfo &file : files)
   {
      if (!FindMatch::matchesAnyPattern(mFilter, file.fileName, false))
         continue;
      if (!isValidUTF8(file.fileName))
      {
         Con::printWarning("GuiDirectoryFileListCtrl: skipped a file name in %s that is not UTF-8", (const char *)mFilePath);
         continue;
      }
      addItem(file.fileName);
   }
}

const char *GuiDirectoryFileListCtrl::getSelectedFile() const
{
   // With several rows selected this is the topmost one, not the latest.
   const S32 index = getSelectedItem();
   return index < 0 ? "" : getItem(U32(index)).text;
}

const char *GuiDirectoryFileListCtrl::getSelectedFiles() const
{
   std::string all;
   for (U32 i = 0; i < getItemCount(); i++)
      if (getItem(i).selected)
      {
         if (!all.empty())
            all += ' ';
         all += getItem(i).text;
      }
   // The local string dies on return, so its text and terminator are copied into a console return
   // buffer.
   char *text = Con::allocReturnBuffer(U32(all.size() + 1));
   std::memcpy(text, all.c_str(), all.size() + 1);
   return text;
}

ConsoleMethod(GuiDirectoryFileListCtrl, setFilter, void, 3, 3, "%obj.setFilter([mask space delimited])")
{
   object->setFilter(argv[2]);
}

ConsoleMethod(GuiDirectoryFileListCtrl, setPath, bool, 3, 4,
              "setPath(path,filter) - directory to enumerate files from (without trailing slash)")
{
   return object->setPath(argv[2], argc == 4 ? argv[3] : nullptr);
}

ConsoleMethod(GuiDirectoryFileListCtrl, getSelectedFiles, const char *, 2, 2,
              "getSelectedFiles () - returns a word separated list of selected file(s)")
{
   return object->getSelectedFiles();
}

ConsoleMethod(GuiDirectoryFileListCtrl, getSelectedFile, const char *, 2, 2,
              "getSelectedFile () - returns the currently selected file name")
{
   return object->getSelectedFile();
}
