/*
 * Builds a folder tree from the mod path list and fills in deeper levels as folders are opened.
 * onWake splits the list, finds the direct subfolders with listSubfolders and passes their paths
 * to addPathToTree, which finds or inserts one item per path component. onVirtualParentExpand uses
 * the same two helpers for a folder being opened, and setSelectedPath adds a path before it
 * searches the items for it. Callbacks and insertions can change the tree, so code that goes on
 * after them holds item ids and looks the items up again.
 */
#include "gui/controls/guiDirectoryTreeCtrl.h"

#include "console/console.h"
#include "core/resManager.h"
#include "core/unicode.h"
#include "platform/fileSystem.h"
#include "platform/platformString.h"

#include <cstring>

ImplementConsoleClass(GuiDirectoryTreeCtrl);

namespace
{
   // Counted from 0, entry 2 is the closed folder and entry 1 the open one, which is what
   // ClosedImage and OpenImage select. Reordering the list means changing those two as well.
   const char *const FolderIcons = "common/ui/folder:common/ui/folder:common/ui/folder_closed";
   const U32 Flag = GuiTreeViewCtrl::Item::VirtualParent;
}

GuiDirectoryTreeCtrl::GuiDirectoryTreeCtrl() : mSelectedPath(StringTable->insert(""))
{
   mBounds.set(0, 0, 200, 100);
   mDestroyOnSleep = false;
   mSupportMouseDragging = false;
   // mSelectedPath holds a single path, so the tree allows one selection.
   mMultipleSelections = false;
}

bool GuiDirectoryTreeCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   buildIconTable(FolderIcons);
   return true;
}

void GuiDirectoryTreeCtrl::listSubfolders(const char *path, Vector<InternedString> &names)
{
   // The listing goes into a local vector first, so that names receives just the valid ones. names
   // is not cleared here: new entries follow what the caller already has.
   Vector<InternedString> found;
   Platform::dumpDirectories(path, found, 0, true);
   for (InternedString name : found)
   {
      if (isValidUTF8(name))
         names.pushBack(name);
      else
         Con::printWarning("GuiDirectoryTreeCtrl: skipping a folder of %s whose name is not UTF-8", path);
   }
}

GuiTreeViewCtrl::Item *GuiDirectoryTreeCtrl::childWithValue(Item *parent, const char *value)
{
   // Values are whole paths, so the comparison is with "common/ui" and not with "ui". Inspector
   // items are passed over before their value is read.
   for (Item *child = parent->mChild; child; child = child->mNext)
      if (!child->isInspectorData() && child->mValue && std::strcmp(child->mValue, value) == 0)
         return child;
   return nullptr;
}

bool GuiDirectoryTreeCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   const SimObjectId self = getId();
   if (!stillHere(self, this))
      return true;
   destroyTree();
   ResourceManager::refreshExcludedDirectories();

   const char *modPaths = ::ResourceManager ? ::ResourceManager->getModPathString() : "";
   const char *workingDirectory = Platform::getWorkingDirectory();
   // Walks a list separated by semicolons: "common;game" gives units of 6 and 4 characters. An
   // empty unit, as between two semicolons, has length 0 and is skipped.
   for (const char *unit = modPaths ? modPaths : ""; *unit;)
   {
      const char *end = std::strchr(unit, ';');
      const dsize_t length = end ? dsize_t(end - unit) : strLength(unit);
      char modPath[MaxBaseLength + 1];
      // A unit of 511 characters still fits with its terminator. The message prints at most 40
      // characters because a unit is not terminated at its semicolon.
      if (length > MaxBaseLength)
         Con::printError("GuiDirectoryTreeCtrl::onWake - mod path too long: %.40s...", unit);
      else if (length > 0)
      {
         std::memcpy(modPath, unit, length);
         modPath[length] = 0;
         char base[MaxBaseLength + 1];
         // The base with the working directory serves to list the disk, while the items get the
         // path that starts at the mod path, such as "common/ui". A returned length that reaches
         // the buffer size means the text was cut.
         if (strFormat(base, sizeof(base), "%s/%s/", workingDirectory, modPath) >= S32(sizeof(base)))
            Con::printError("GuiDirectoryTreeCtrl::onWake - path too long: %s/%s/", workingDirectory, modPath);
         else
         {
            Vector<InternedString> names;
            listSubfolders(base, names);
            for (InternedString name : names)
            {
               char path[MaxPathLength + 1];
               if (strFormat(path, sizeof(path), "%s/%s", modPath, name) >= S32(sizeof(path)))
                  Con::printError("GuiDirectoryTreeCtrl::onWake - path too long: %s/%s", modPath, name);
               else
                  addPathToTree(path);
            }
            if (names.empty())
               addPathToTree(base);
         }
      }
      if (!end)
         break;
      unit = end + 1;
   }
   // The visible rows are built once, after the last path has been added.
   buildVisibleTree(false);
   return true;
}

bool GuiDirectoryTreeCtrl::addPathToTree(const char *path)
{
   if (!path)
   {
      Con::printError("GuiDirectoryTreeCtrl::addPathToTree - Invalid Path!");
      return false;
   }
   const char *slash = std::strchr(path, '/');
   const dsize_t firstLength = slash ? dsize_t(slash - path) : strLength(path);
   for (Item *top = mRoot; top; top = top->mNext)
   {
      if (top->isInspectorData() || !top->mValue)
         continue;
      // Both length and characters must agree: "common/ui" has a first component of 6 characters,
      // which matches a top item "common" but not "common2". The part after the slash, "ui", is
      // then added below that item.
      if (strLength(top->mValue) == firstLength && std::strncmp(top->mValue, path, firstLength) == 0)
      {
         addPathToTree(top, slash ? slash + 1 : "");
         return true;
      }
   }
   // No top item matched, so the first component becomes a new top item.
   addPathToTree(nullptr, path);
   return true;
}

GuiTreeViewCtrl::Item *GuiDirectoryTreeCtrl::addPathToTree(Item *parent, const char *path)
{
   if (!path)
      return nullptr;
   char text[MaxPathLength + 1];
   if (strLength(path) > MaxPathLength)
   {
      Con::printError("GuiDirectoryTreeCtrl::addPathToTree - path too long: %.40s...", path);
      return nullptr;
   }
   // The loop overwrites slashes with terminators, so it works on a copy of the path.
   std::strcpy(text, path);

   // One component per round: head is the component, the rest follows
   // (absent after the last one).
   Item *last = nullptr;
   char *at = text[0] == '/' ? text + 1 : text;
   // With the parent "common" and the path "ui/icons", the first round finds or inserts
   // "common/ui" and the second, below it, "common/ui/icons". A trailing slash leads to one more
   // round with an empty head, which inserts nothing, and the last real item is returned.
   for (;;)
   {
      char *slash = std::strchr(at, '/');
      const char *rest = nullptr;
      if (slash)
      {
         *slash = 0;
         rest = slash + 1;
      }
      const char *head = at;
      Item *item = nullptr;
      if (parent)
      {
         char full[MaxPathLength + 1];
         const char *parentValue = parent->mValue ? parent->mValue : "";
         if (strFormat(full, sizeof(full), "%s/%s", parentValue, head) >= S32(sizeof(full)))
         {
            Con::printError("GuiDirectoryTreeCtrl::addPathToTree - path too long: %s/%s", parentValue, head);
            return last;
         }
         item = childWithValue(parent, full);
         if (!item && *head)
         {
            // The parent is about to have a real child, so it no longer counts as a folder whose
            // subfolders are still to be listed.
            parent->mState &= ~Flag;
            item = getItem(insertItem(parent->mId, head, full, "", ClosedImage, OpenImage));
         }
      }
      else if (*head)
         item = getItem(insertItem(0, head, head, "", ClosedImage, OpenImage));

      // An empty rest counts as the end too, so "ui/" treats "ui" as its last component. That item
      // is closed and, below a parent, becomes a virtual parent when the disk shows subfolders. A
      // reused item may be flagged again: listing it once more adds no doubles, since
      // childWithValue finds the children already there.
      if ((!rest || !*rest) && item)
      {
         item->setExpanded(false);
         if (parent && item->mValue && Platform::hasSubDirectory(item->mValue))
            item->mState |= Flag;
      }
      if (item)
         last = item;
      if (!rest)
         return last;
      parent = item;
      // One leading slash of each further component is skipped too.
      at = const_cast<char *>(rest);
      if (*at == '/')
         at++;
   }
}

bool GuiDirectoryTreeCtrl::onVirtualParentExpand(Item *item)
{
   // Closing a folder needs no listing.
   if (!item || !item->isExpanded())
      return true;
   if (!item->mValue || item->isInspectorData())
   {
      Con::printError("GuiDirectoryTreeCtrl::onVirtualParentExpand - Unable to retrieve item value!");
      return false;
   }
   const TreeItemId id = item->mId;
   Vector<InternedString> names;
   listSubfolders(item->mValue, names);
   for (InternedString name : names)
      addPathToTree(item, name);
   // Looked up by id again after the insertions; if the item has gone there is nothing left to
   // update.
   item = getItem(id);
   if (!item)
      return true;
   if (!names.empty())
      item->setExpanded(true);
   // addPathToTree clears the flag only when it inserts a child. Clearing it here covers a folder
   // where nothing was inserted, which would otherwise stay marked as unlisted.
   item->mState &= ~Flag;
   buildVisibleTree(false);
   return true;
}

void GuiDirectoryTreeCtrl::onItemSelected(Item *item)
{
   if (!item || item->isInspectorData())
      return;
   const char *value = item->mValue ? item->mValue : "";
   // Stored before the callback, so that getSelectedPath already gives the new path when script
   // asks from inside "onSelectPath".
   mSelectedPath = StringTable->insert(value, true);
   if (*value && Platform::hasSubDirectory(value))
      item->mState |= Flag;
   // The callback may delete the control or the item: nothing is touched
   // after it.
   if (isMethod("onSelectPath"))
      Con::callMethod(this, 2, "onSelectPath", mSelectedPath);
}

bool GuiDirectoryTreeCtrl::setSelectedPath(const char *path)
{
   if (!path)
      return false;
   if (Platform::isDirectory(path))
      addPathToTree(path);
   const SimObjectId self = getId();
   bool selected = false;
   // Ids, not records: the callbacks below may remove items.
   Vector<TreeItemId> matches;
   // The path must equal an item's value exactly, so "common/ui/" with its trailing slash selects
   // nothing.
   for (Item *item : mItems)
      if (item && !item->isInspectorData() && item->mValue && std::strcmp(item->mValue, path) == 0)
         matches.pushBack(item->mId);
   for (TreeItemId id : matches)
   {
      Item *item = getItem(id);
      if (!item)
         continue;
      item->setExpanded(true);
      // Each match first clears the selection, so with several matches the last one selected is
      // the one that stays. If the control goes at this point, the answer depends on whether an
      // earlier match was selected.
      clearSelection();
      if (!stillHere(self, this))
         return selected;
      setItemSelected(id, true);
      if (!stillHere(self, this))
         return true;
      item = getItem(id);
      if (!item)
         continue;
      selected = true;
      // The ancestors' ids are gathered before the first is opened, because opening a folder can
      // list subfolders and change the tree.
      Vector<TreeItemId> ancestors;
      for (Item *parent = item->mParent; parent; parent = parent->mParent)
         ancestors.pushBack(parent->mId);
      for (TreeItemId ancestor : ancestors)
         setItemExpanded(ancestor, true);
      // The rows are rebuilt before scrolling, so that the newly revealed item has a row to scroll
      // to.
      buildVisibleTree(false);
      scrollVisible(id);
   }
   return selected;
}

ConsoleMethod(GuiDirectoryTreeCtrl, getSelectedPath, const char *, 2, 2,
              "getSelectedPath() - returns the currently selected path in the tree")
{
   return object->getSelectedPath();
}

ConsoleMethod(GuiDirectoryTreeCtrl, setSelectedPath, bool, 3, 3,
              "setSelectedPath(path) - expands the tree to the specified path")
{
   return object->setSelectedPath(argv[2]);
}
