// The tree view's structural editing: the drop that ends a drag, the
// Alt+arrow moves, moving an item up or down, deleting and locking the
// selection. A move of an inspector item is mirrored in the object sets:
// the rows are moved first, every set the move would change is asked
// whether it takes the objects, and a refusal puts the rows back before any
// set has changed, so an object never ends up in no set.
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

namespace
{
   const U32 HoverBits = GuiTreeViewCtrl::Item::MouseOverBmp | GuiTreeViewCtrl::Item::MouseOverText;

   // The set's member right after the given one; null when it is last or
   // no member.
   SimObject *memberAfter(const SimSet *set, const SimObject *member)
   {
      for (U32 i = 0; i + 1 < set->size(); i++)
         if (set->at(i) == member)
            return set->at(i + 1);
      return nullptr;
   }

   // The second half of moving an object from the old set to the new one,
   // which has taken it (a group takes it from its old group itself): it
   // leaves the old set unless that is its group still (a plain set owns
   // nothing, so an object moved from its group into a set stays in the
   // group) or the new set itself.
   void leaveOldSet(SimSet *oldSet, SimSet *newSet, SimObject *object)
   {
      if (oldSet && oldSet != newSet && oldSet != object->getGroup())
         oldSet->removeObject(object);
   }

   // Puts the object right after the given member of the set.
   void reorderAfter(SimSet *set, SimObject *object, SimObject *member)
   {
      SimObject *after = memberAfter(set, member);
      if (after != object)
         set->reorder(object, after);
   }

   // An object whose deletion would take a start-up object with it: the
   // root group, a start-up set, or a group that holds one of them.
   bool holdsStartupObject(SimObject *object)
   {
      if (Sim::isStartupObject(object))
         return true;
      SimGroup *group = dynamic_cast<SimGroup *>(object);
      if (!group)
         return false;
      SimGroupIterator members(group);
      for (SimObject *member = members.current(); member; member = members.advance())
         if (Sim::isStartupObject(member))
            return true;
      return false;
   }
}

//------------------------------------------------------------------------------
// Sets and links

SimSet *GuiTreeViewCtrl::owningSet(const Item *start)
{
   for (const Item *walk = start; walk; walk = walk->mParent)
      if (walk->isInspectorData())
         return walk->hasObject() ? dynamic_cast<SimSet *>(walk->mObject.get()) : nullptr;
   return nullptr;
}

bool GuiTreeViewCtrl::setAccepts(SimSet *set, SimObject *object)
{
   if (!set || !object || set == object)
      return false;
   SimGroup *objectGroup = dynamic_cast<SimGroup *>(object);
   return !(dynamic_cast<SimGroup *>(set) && objectGroup && set->isChildOfGroup(objectGroup));
}

void GuiTreeViewCtrl::linkAfter(Item *item, Item *previous)
{
   item->mParent = previous->mParent;
   item->mPrevious = previous;
   item->mNext = previous->mNext;
   if (previous->mNext)
      previous->mNext->mPrevious = item;
   previous->mNext = item;
   mStateBits |= RebuildVisible;
}

void GuiTreeViewCtrl::linkFirstChild(Item *item, Item *parent)
{
   Item *&first = parent ? parent->mChild : mRoot;
   item->mParent = parent;
   item->mPrevious = nullptr;
   item->mNext = first;
   if (first)
      first->mPrevious = item;
   first = item;
   mStateBits |= RebuildVisible;
}

void GuiTreeViewCtrl::linkLastChild(Item *item, Item *parent)
{
   Item *last = parent->mChild;
   while (last && last->mNext)
      last = last->mNext;
   if (last)
      linkAfter(item, last);
   else
      linkFirstChild(item, parent);
}

void GuiTreeViewCtrl::swapWithNext(Item *item)
{
   Item *next = item->mNext;
   unlinkItem(item);
   linkAfter(item, next);
}

void GuiTreeViewCtrl::followSiblings(Item *item, SimSet *set)
{
   SimObject *object = item->mObject.get();
   if (!object || !set->contains(object))
      return;
   for (Item *next = item->mNext; next; next = next->mNext)
      if (next->hasObject() && set->contains(next->mObject.get()))
      {
         set->reorder(object, next->mObject.get());
         return;
      }
   for (Item *previous = item->mPrevious; previous; previous = previous->mPrevious)
      if (previous->hasObject() && set->contains(previous->mObject.get()))
      {
         reorderAfter(set, object, previous->mObject.get());
         return;
      }
}

void GuiTreeViewCtrl::collectChildObjects(const Item *moved, Vector<SimObject *> &objects)
{
   // Script items are entered; an inspector item stands for its object,
   // whose own members go with it.
   for (const Item *walk = moved->mChild; walk; walk = walk->nextInSubtree(moved, !walk->isInspectorData()))
      if (walk->hasObject())
         objects.pushBack(walk->mObject.get());
}

void GuiTreeViewCtrl::moveChildObjects(Item *moved, SimSet *oldSet, SimSet *newSet)
{
   if (!oldSet || !newSet || oldSet == newSet)
      return;
   // By id, and the sets by tracked reference: adding a control to a new
   // parent wakes it, which runs script.
   Vector<SimObject *> objects;
   collectChildObjects(moved, objects);
   Vector<SimObjectId> ids;
   ids.reserve(objects.size());
   for (SimObject *object : objects)
      ids.pushBack(object->getId());
   SimObjectRef<SimSet> from(oldSet), to(newSet);
   for (SimObjectId id : ids)
   {
      if (!from.get() || !to.get())
         return;
      if (SimObject *object = Sim::findObject(id))
         to->addObject(object);
      if (SimObject *object = Sim::findObject(id))
         if (from.get() && to.get())
            leaveOldSet(from.get(), to.get(), object);
   }
}

bool GuiTreeViewCtrl::setsTakeMove(const Item *item, const Item *oldParent) const
{
   SimSet *oldSet = owningSet(oldParent), *newSet = owningSet(item->mParent);
   if (item->isInspectorData())
   {
      if (!item->hasObject() || item->mParent == oldParent)
         return true;
      // Out of the old set with no new one to take it, it would be in none.
      if (!newSet)
         return !oldSet;
      return setAccepts(newSet, item->mObject.get());
   }
   if (!oldSet || !newSet || oldSet == newSet)
      return true;
   Vector<SimObject *> objects;
   collectChildObjects(item, objects);
   for (SimObject *object : objects)
      if (!setAccepts(newSet, object))
         return false;
   return true;
}

bool GuiTreeViewCtrl::applyMove(Item *item, Item *oldParent)
{
   // Adding an object to a set may run script (a control moved to a new
   // parent sleeps and wakes, and a tree that sleeps may destroy its
   // items): the sets and the object are tracked, and once the items went
   // (or the tree) nothing touches them.
   SimObjectRef<SimSet> oldSet(owningSet(oldParent)), newSet(owningSet(item->mParent));
   const SimObjectId self = getId();
   const U32 generation = mTreeGeneration;
   auto intact = [&] { return stillHere(self, this) && mTreeGeneration == generation; };
   if (!item->isInspectorData())
   {
      moveChildObjects(item, oldSet.get(), newSet.get());
      return intact();
   }
   SimObjectRef<SimObject> object(item->mObject.get());
   if (!object.get())
      return true;
   if (item->mParent != oldParent && newSet.get())
   {
      // Into another row of the same set: it goes last, as if it had left
      // the set and joined it again.
      if (oldSet.get() == newSet.get())
         newSet->reorder(object.get(), nullptr);
      else
         newSet->addObject(object.get());
      if (!intact())
         return false;
      if (object.get())
         leaveOldSet(oldSet.get(), newSet.get(), object.get());
      if (!intact())
         return false;
   }
   if (newSet.get() && item->hasObject())
      followSiblings(item, newSet.get());
   return intact();
}

//------------------------------------------------------------------------------
// Moving an item among its siblings

void GuiTreeViewCtrl::followOwningSet(Item *item)
{
   // A reorder may lay a control's children out again, which runs script.
   const SimObjectId self = getId();
   if (SimSet *set = owningSet(item->mParent))
      followSiblings(item, set);
   if (stillHere(self, this))
      buildVisibleTree(false);
}

bool GuiTreeViewCtrl::moveItemUp(TreeItemId id)
{
   Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::moveItemUp: invalid item id!");
      return false;
   }
   if (!item->mPrevious || !item->mParent)
   {
      Con::printError("GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!");
      return false;
   }
   swapWithNext(item->mPrevious);
   followOwningSet(item);
   return true;
}

bool GuiTreeViewCtrl::moveItemDown(TreeItemId id)
{
   Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::moveItemDown: invalid item id!");
      return false;
   }
   if (!item->mNext)
   {
      Con::printError("GuiTreeViewCtrl::moveItemDown: no next sibling?");
      return false;
   }
   swapWithNext(item);
   followOwningSet(item);
   return true;
}

//------------------------------------------------------------------------------
// Alt with the arrow keys

void GuiTreeViewCtrl::undoMove(Item *item, Item *oldParent, Item *oldPrevious)
{
   unlinkItem(item);
   if (oldPrevious)
      linkAfter(item, oldPrevious);
   else
      linkFirstChild(item, oldParent);
}

bool GuiTreeViewCtrl::moveByKey(Item *item, U16 keyCode)
{
   Item *const oldParent = item->mParent, *const oldPrevious = item->mPrevious;
   switch (keyCode)
   {
   case KEY_UP:
   case KEY_DOWN:
   {
      // Down is the next sibling moving up. Top-level items stay where they
      // are (moveItemUp needs a parent).
      Item *lower = keyCode == KEY_UP ? (item->mPrevious ? item : nullptr) : item->mNext;
      if (lower && item->mParent)
         moveItemUp(lower->mId);
      scrollVisible(item);
      return true;
   }
   case KEY_LEFT:
      // Outdent: right after the parent, in the grandparent.
      if (!oldParent || !oldParent->mParent)
         return true;
      unlinkItem(item);
      linkAfter(item, oldParent);
      break;
   case KEY_RIGHT:
      // Indent: the previous sibling's last child, after the rows of its
      // members (the object lands last in its new set too).
      if (!oldPrevious)
         return true;
      addMemberItems(oldPrevious, item->hasObject() ? item->mObject.get() : nullptr);
      unlinkItem(item);
      linkLastChild(item, oldPrevious);
      break;
   default:
      return false;
   }
   if (!setsTakeMove(item, oldParent))
   {
      undoMove(item, oldParent, oldPrevious);
      buildVisibleTree(false);
      return true;
   }
   if (keyCode == KEY_RIGHT)
      setItemExpanded(oldPrevious->mId, true);
   if (applyMove(item, oldParent))
   {
      buildVisibleTree(false);
      scrollVisible(item);
   }
   return true;
}

//------------------------------------------------------------------------------
// The drop

void GuiTreeViewCtrl::onMouseUp(const GuiEventInfo &event)
{
   if (!mActive || !mAwake || !mVisible)
      return;
   releaseMouse();
   if (mSelectedItems.empty())
   {
      mDragMidPoint = DropOnto;
      return;
   }
   if (!mDragged)
      return;
   mDragged = false;
   const SimObjectId self = getId();
   dropSelection(event.mousePoint);
   if (!stillHere(self, this))
      return;
   mDragMidPoint = DropOnto;
   invalidate();
}

void GuiTreeViewCtrl::placeDropped(Item *item, Item *target, S32 place)
{
   switch (place)
   {
   case DropAbove:
      if (target->mPrevious)
         linkAfter(item, target->mPrevious);
      else
         linkFirstChild(item, target->mParent);
      break;
   case DropBelow:
      if (target->isParent() && target->isExpanded())
         linkFirstChild(item, target);
      else if (!target->mNext && target->mParent && target->mParent->mParent)
         linkAfter(item, target->mParent);
      else
         linkAfter(item, target);
      break;
   default:
      linkFirstChild(item, target);
      break;
   }
}

void GuiTreeViewCtrl::dropSelection(const Point2I &canvasPoint)
{
   // Only an editable (inspector) tree takes drops.
   if (!(mStateBits & IsEditable))
      return;
   Item *target;
   U32 flags;
   if (!hitTest(canvasPoint, target, flags))
      return;
   if (target->mRow == mTempItem)
      return;
   mTempItem = target->mRow;
   target->mState &= ~HoverBits;

   // Onto a dragged item or below one: nothing moves.
   for (const Item *walk = target; walk; walk = walk->mParent)
      if (walk->isSelected())
         return;
   const S32 place = mDragMidPoint;
   if (place == DropOnto && !mDragToItemAllowed && !target->isParent())
   {
      if (!target->mParent)
         return;
      target = target->mParent;
   }

   // The rows move first, most recently selected first; each item's old
   // place is kept so that a refusal can put every row back.
   struct Move
   {
      Item *item;
      Item *oldParent;
      Item *oldPrevious;
   };
   Vector<Move> moves;
   moves.reserve(mSelectedItems.size());
   for (U32 i = mSelectedItems.size(); i-- > 0;)
   {
      Item *item = mSelectedItems[i];
      moves.pushBack(Move{item, item->mParent, item->mPrevious});
      item->mState &= ~HoverBits;
      unlinkItem(item);
   }
   bool taken = true;
   for (const Move &move : moves)
      placeDropped(move.item, target, place);
   for (const Move &move : moves)
   {
      // A top-level place is refused, as is a move a set would refuse.
      if (!move.item->mParent || !setsTakeMove(move.item, move.oldParent))
         taken = false;
   }
   if (!taken)
   {
      for (const Move &move : moves)
         unlinkItem(move.item);
      for (U32 i = moves.size(); i-- > 0;)
      {
         if (moves[i].oldPrevious)
            linkAfter(moves[i].item, moves[i].oldPrevious);
         else
            linkFirstChild(moves[i].item, moves[i].oldParent);
      }
      buildVisibleTree(false);
      return;
   }

   const TreeItemId targetId = target->mId;
   for (const Move &move : moves)
   {
      Item *parent = move.item->mParent;
      setItemExpanded(parent->mId, true);
      // The new parent's members get their rows now (after the dropped
      // items, which stand for theirs), so that the rows and the set
      // agree on the order.
      addMemberItems(parent);
      if (!applyMove(move.item, move.oldParent))
         return;
   }
   buildVisibleTree(false);
   if (Item *shown = getItem(targetId))
      scrollVisible(shown);
}

//------------------------------------------------------------------------------
// Deleting and locking the selection

void GuiTreeViewCtrl::deleteSelection()
{
   const SimObjectId self = getId();
   if (isMethod("onDeleteSelection"))
   {
      Con::callMethod(this, 1, "onDeleteSelection");
      if (!stillHere(self, this))
         return;
   }

   // The objects to delete, by id: deleting one may delete others (a
   // group its members) or run script.
   Vector<SimObjectId> doomed;
   if (!mSelectedItems.empty())
   {
      Vector<TreeItemId> ids;
      ids.reserve(mSelectedItems.size());
      for (U32 i = mSelectedItems.size(); i-- > 0;)
         ids.pushBack(mSelectedItems[i]->mId);
      mSelectedItems.clear();
      for (TreeItemId id : ids)
      {
         Item *item = getItem(id);
         if (!item || !item->isSelected())
            continue;
         setItemSelected(id, false);
         if (!stillHere(self, this))
            return;
         item = getItem(id);
         // A top-level item is only deselected.
         if (!item || !item->mParent)
            continue;
         if (item->hasObject())
            doomed.pushBack(item->mObject->getId());
         for (const Item *walk = item->mChild; walk; walk = walk->nextInSubtree(item))
            if (walk->hasObject())
               doomed.pushBack(walk->mObject->getId());
         removeItem(id);
      }
   }
   else
   {
      // Only the ids given as object ids: the others are item ids, which
      // may name any object (datablocks, say) by chance.
      for (U32 i = mSelected.size(); i-- > 0;)
         if (mSelectedObjectIds.contains(mSelected[i]))
            doomed.pushBack(SimObjectId(mSelected[i]));
   }
   for (Item *item : mSelectedItems)
      item->mState &= ~U32(Item::Selected);
   mSelectedItems.clear();
   mSelected.clear();
   mSelectedObjectIds.clear();
   mStateBits |= RebuildVisible;

   for (SimObjectId id : doomed)
   {
      SimObject *object = Sim::findObject(id);
      if (!object)
         continue;
      if (holdsStartupObject(object))
      {
         Con::printWarning("GuiTreeViewCtrl::deleteSelection - %d is or holds a start-up set and stays", S32(id));
         continue;
      }
      object->deleteObject();
      // The tree itself, or a control holding it, may have gone with it.
      if (!stillHere(self, this))
         return;
   }
   invalidate();
   if (isMethod("onObjectDeleteCompleted"))
      Con::callMethod(this, 1, "onObjectDeleteCompleted");
}

void GuiTreeViewCtrl::lockSelection(bool locked)
{
   for (Item *item : mSelectedItems)
      if (item->hasObject())
         item->mObject->setLocked(locked);
   invalidate();
}
