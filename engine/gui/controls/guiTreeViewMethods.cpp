// The tree view's script methods.
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/console.h"
#include "platform/platformString.h"

namespace
{
   // The first child of parent whose value equals value, ignoring case; 0.
   S32 childByValue(GuiTreeViewCtrl *tree, S32 parentId, const char *value)
   {
      // An unknown parent id gives 0, the same answer as no match.
      GuiTreeViewCtrl::Item *parent = tree->getItem(parentId);
      if (!parent || !value)
         return 0;
      // Only direct children are compared, not deeper levels. Inspector items are passed over, and
      // of several equal values the first in sibling order wins.
      for (GuiTreeViewCtrl::Item *child = parent->mChild; child; child = child->mNext)
         if (!child->isInspectorData() && child->mValue && strCompareNoCase(child->mValue, value) == 0)
            return child->mId;
      return 0;
   }
}

ConsoleMethod(GuiTreeViewCtrl, findItemByName, S32, 3, 3, "(find item by name and returns the mId)")
{
   return object->findItemByName(argv[2]);
}

ConsoleMethod(GuiTreeViewCtrl, insertItem, S32, 4, 8,
              "(TreeItemId parent, name, value, icon, normalImage=0, expandedImage=0)")
{
   // argv[2] is the first argument of the script call, so six arguments make argc 8. Those left
   // out become 0 or an empty text.
   const S32 normalImage = argc > 6 ? strToInt(argv[6]) : 0;
   const S32 expandedImage = argc > 7 ? strToInt(argv[7]) : 0;
   // Both image numbers are narrowed to 16 bits, so script should keep them between -32768 and
   // 32767; 70000 would arrive as 4464.
   return object->insertItem(strToInt(argv[2]), argv[3], argc > 4 ? argv[4] : "", argc > 5 ? argv[5] : "",
                             S16(normalImage), S16(expandedImage));
}

ConsoleMethod(GuiTreeViewCtrl, lockSelection, void, 2, 3, "(locks selections)")
{
   // With no argument argc is 2 and the selection is locked; only an explicit false unlocks it.
   object->lockSelection(argc == 2 || strToBool(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, clearSelection, void, 2, 2, "(clears selection)")
{
   object->clearSelection();
}

ConsoleMethod(GuiTreeViewCtrl, deleteSelection, void, 2, 2, "(deletes the selected items)")
{
   object->deleteSelection();
}

ConsoleMethod(GuiTreeViewCtrl, addSelection, void, 3, 3, "(selects an item)")
{
   object->addSelection(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, addChildSelectionByValue, void, 4, 4,
              "addChildSelectionByValue(TreeItemId parent, value)")
{
   // childByValue answers 0 for no match, so an unknown parent or value leaves the selection
   // alone.
   if (const S32 child = childByValue(object, strToInt(argv[2]), argv[3]))
      object->addSelection(child);
}

ConsoleMethod(GuiTreeViewCtrl, removeSelection, void, 3, 3, "(deselects an item)")
{
   object->removeSelection(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, removeChildSelectionByValue, void, 4, 4,
              "removeChildSelectionByValue(TreeItemId parent, value)")
{
   // As when adding, a result of 0 means there is nothing to deselect.
   if (const S32 child = childByValue(object, strToInt(argv[2]), argv[3]))
      object->removeSelection(child);
}

ConsoleMethod(GuiTreeViewCtrl, selectItem, bool, 3, 4, "(TreeItemId item, bool select=true)")
{
   // Leaving out the second argument selects; passing false deselects through the same call.
   return object->setItemSelected(strToInt(argv[2]), argc == 3 || strToBool(argv[3]));
}

ConsoleMethod(GuiTreeViewCtrl, expandItem, bool, 3, 4, "(TreeItemId item, bool expand=true)")
{
   // Like selectItem, one method does both directions, and expanding is the default.
   return object->setItemExpanded(strToInt(argv[2]), argc == 3 || strToBool(argv[3]));
}

ConsoleMethod(GuiTreeViewCtrl, scrollVisible, void, 3, 3, "(TreeItemId item)")
{
   // scrollVisible takes an item rather than an id, so an id that names no item is dropped here.
   if (GuiTreeViewCtrl::Item *item = object->getItem(strToInt(argv[2])))
      object->scrollVisible(item);
}

ConsoleMethod(GuiTreeViewCtrl, buildIconTable, bool, 3, 3, "(builds an icon table)")
{
   // The text goes on unparsed. The inspector's open calls the same method with null when script
   // has defined no icons.
   return object->buildIconTable(argv[2]);
}

ConsoleMethod(GuiTreeViewCtrl, getItemText, const char *, 3, 3, "(TreeItemId item)")
{
   return object->getItemText(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getItemValue, const char *, 3, 3, "(TreeItemId item)")
{
   return object->getItemValue(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, editItem, bool, 5, 5, "(TreeItemId item, string newText, string newValue)")
{
   // Exactly three arguments are required, so both the new text and the new value must be passed
   // even if only one changes.
   return object->editItem(strToInt(argv[2]), argv[3], argv[4]);
}

ConsoleMethod(GuiTreeViewCtrl, removeItem, bool, 3, 3, "(TreeItemId item)")
{
   return object->removeItem(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, removeAllChildren, void, 3, 3, "removeAllChildren(TreeItemId parent)")
{
   object->removeAllChildren(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, clear, void, 2, 2, "() - empty tree")
{
   // Id 0 names no single item: childByValue uses it for "none", and here it stands for the whole
   // tree.
   object->removeItem(0);
}

ConsoleMethod(GuiTreeViewCtrl, getFirstRootItem, S32, 2, 2, "Get id for root item.")
{
   return object->getFirstRootItem();
}

ConsoleMethod(GuiTreeViewCtrl, getChild, S32, 3, 3, "(TreeItemId item)")
{
   return object->getChild(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, buildVisibleTree, void, 3, 3, "Build the visible tree")
{
   // The flag is required; script cannot leave it out.
   object->buildVisibleTree(strToBool(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getParent, S32, 3, 3, "(TreeItemId item)")
{
   return object->getParentItem(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getNextSibling, S32, 3, 3, "(TreeItemId item)")
{
   return object->getNextSibling(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getPrevSibling, S32, 3, 3, "(TreeItemId item)")
{
   return object->getPrevSibling(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getItemCount, S32, 2, 2, "")
{
   return object->getItemCount();
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItem, S32, 2, 2, "")
{
   return object->getSelectedItem();
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedObject, S32, 2, 2,
              "returns the currently selected simObject in inspector mode or -1")
{
   // This is the object's id, unlike getSelectedItem, which deals in the tree's own item ids.
   return object->getSelectedObject();
}

ConsoleMethod(GuiTreeViewCtrl, moveItemUp, void, 3, 3, "(TreeItemId item)")
{
   object->moveItemUp(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, moveItemDown, void, 3, 3, "(TreeItemId item)")
{
   object->moveItemDown(strToInt(argv[2]));
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItemsCount, S32, 2, 2, "")
{
   object->getRowCount();   // rows pending a rebuild select their items first
   return object->getSelectedItemsCount();
}

ConsoleMethod(GuiTreeViewCtrl, getTextToRoot, const char *, 4, 4,
              "(TreeItemId item,Delimiter=none) gets the text from the current node to the root, concatenating at "
              "each branch upward, with a specified delimiter optionally")
{
   // Both argument counts are 4, so argv[3] is there to read. A script that wants no delimiter
   // passes an empty text.
   return object->getTextToRoot(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(GuiTreeViewCtrl, getSelectedItemList, const char *, 2, 2,
              "returns a space seperated list of mulitple item ids")
{
   // As for the count, a pending rebuild may still select items, so it is forced before the list
   // is made.
   object->getRowCount();
   return object->getSelectedItemList();
}

ConsoleMethod(GuiTreeViewCtrl, findItemByObjectId, S32, 3, 3, "(find item by object id and returns the mId)")
{
   // Takes the id of a simulation object and gives back the id of the tree item that stands for
   // it, which the other methods expect.
   return object->findItemByObjectId(strToInt(argv[2]));
}
