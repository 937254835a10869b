// The tree view's inspector mode: a set shown as a tree of its members,
// level by level, each item standing for an object and following its
// deletion.
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"

#include <unordered_set>

void GuiTreeViewCtrl::open(SimSet *set, bool okToEdit)
{
   destroyTree();
   mStateBits = okToEdit ? mStateBits | IsEditable : mStateBits & ~U32(IsEditable);
   const SimObjectId self = getId();
   const bool defined = isMethod("onDefineIcons") && strToBool(Con::callMethod(this, 1, "onDefineIcons"));
   if (!stillHere(self, this))
      return;
   if (!defined)
      buildIconTable(nullptr);
   if (set)
      addInspectorDataItem(nullptr, set);
}

GuiTreeViewCtrl::Item *GuiTreeViewCtrl::createInspectorItem(SimObject *object)
{
   Item *item = createItem(iconIndexForClass(object->getClassName()));
   item->mState |= Item::InspectorData;
   if (dynamic_cast<SimSet *>(object))
      item->mState |= Item::VirtualParent;
   item->setObject(object);
   return item;
}

GuiTreeViewCtrl::Item *GuiTreeViewCtrl::addInspectorDataItem(Item *parent, SimObject *object)
{
   Item *item = createInspectorItem(object);
   // Either link asks for the rows to be rebuilt before anything reads them
   // (never from inside a rebuild, which is where members are added).
   if (parent)
      linkLastChild(item, parent);
   else
      linkFirstChild(item, nullptr);
   return item;
}

bool GuiTreeViewCtrl::onVirtualParentBuild(Item *item, bool forceFull)
{
   if (!item->isInspectorData())
      return true;
   if (item->mObject.isNull())
   {
      // The item and its descendants go; their objects are left alone.
      removeItem(item->mId);
      return false;
   }
   if (!forceFull && !item->isExpanded())
      return true;
   addMemberItems(item);
   return true;
}

void GuiTreeViewCtrl::addMemberItems(Item *item, const SimObject *skip)
{
   SimSet *set = item->hasObject() ? dynamic_cast<SimSet *>(item->mObject.get()) : nullptr;
   if (!set || set->empty())
      return;

   // The objects already shown anywhere below the item, gathered once, and
   // the last child to append after: no search per member. The objects of
   // the item and its ancestors count as shown too: sets that hold each
   // other would otherwise nest without end while they are expanded.
   std::unordered_set<const SimObject *> shown;
   if (skip)
      shown.insert(skip);
   for (const Item *above = item; above; above = above->mParent)
      if (above->hasObject())
         shown.insert(above->mObject.get());
   Item *last = nullptr;
   for (Item *walk = item->mChild; walk; walk = walk->nextInSubtree(item))
   {
      if (walk->mParent == item)
         last = walk;
      if (walk->hasObject())
         shown.insert(walk->mObject.get());
   }
   bool added = false;
   for (SimObject *member : *set)
   {
      if (!member || shown.count(member))
         continue;
      added = true;
      Item *child = createInspectorItem(member);
      child->mParent = item;
      if (last)
      {
         last->mNext = child;
         child->mPrevious = last;
      }
      else
         item->mChild = child;
      last = child;
   }
   // A rebuild lists the new items as it goes on.
   if (added && !(mStateBits & BuildingVisTree))
      mStateBits |= RebuildVisible;
}

ConsoleMethod(GuiTreeViewCtrl, open, void, 3, 4,
              "(SimSet obj, bool okToEdit=true) Set the root of the tree view to the specified object, or to the root "
              "set.")
{
   SimSet *set = nullptr;
   if (!Sim::findObject(argv[2], set))
      set = Sim::getRootGroup();
   object->open(set, argc > 3 ? strToBool(argv[3]) : true);
}
