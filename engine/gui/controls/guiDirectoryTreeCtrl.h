// GuiDirectoryTreeCtrl: a tree of the folders below the game's mod paths.
// Every wake rebuilds the top two levels (each mod path and its direct
// subfolders); a folder lists its own subfolders the first time it is
// expanded. Selecting a folder reports its path to script ("onSelectPath").
//
// Items are script items: text = one path component, value = the folder's
// path relative to the working directory with "/" between components (a
// top item's value is its own name), normal image 2 (closed folder) and
// expanded image 1 (open folder). A folder whose subfolders are not listed
// yet is a virtual parent: it shows an expander until it is opened.
//
// Invariants a caller must know:
// - Names on disk match exactly (Linux names are case-sensitive); names that
//   are not valid UTF-8 are left out with a warning.
// - A path too long for the 511-byte base or the 1023-byte item buffers is
//   refused with a console error, never cut short.
// - Selection callbacks may delete the control: nothing touches it after.
// - Main thread only.
#pragma once
#include "gui/controls/guiTreeViewCtrl.h"

class GuiDirectoryTreeCtrl : public GuiTreeViewCtrl
{
   DeclareConsoleClass(GuiDirectoryTreeCtrl, GuiTreeViewCtrl);

public:
   enum
   {
      MaxBaseLength = 511,
      MaxPathLength = 1023,
      ClosedImage = 2,
      OpenImage = 1,
   };

   GuiDirectoryTreeCtrl();

   /// Adds the path below the top item whose value is its first component
   /// (or at the top); false (with an error) for a missing path.
   bool addPathToTree(const char *path);
   /// Adds the path's components below parent (or at the top without one),
   /// reusing the children already there; the item of the last component,
   /// or null.
   Item *addPathToTree(Item *parent, const char *path);

   const char *getSelectedPath() const { return mSelectedPath; }
   /// Lists the path when it is a folder, then selects, opens and reveals
   /// every item with that value; true when one was selected.
   bool setSelectedPath(const char *path);

   bool onAdd() override;
   bool onWake() override;
   bool onVirtualParentExpand(Item *item) override;
   void onItemSelected(Item *item) override;

private:
   /// Appends the names of the folders directly below path that are valid
   /// UTF-8 (in listing order).
   static void listSubfolders(const char *path, Vector<InternedString> &names);
   /// The child of parent whose value is value, or null.
   static Item *childWithValue(Item *parent, const char *value);

   InternedString mSelectedPath;
};
