/*
 * Keeps a tree of items and flattens its expanded part into the rows of a list control. Items sit
 * in mItems at index id - 1, are linked by parent, child and sibling pointers, and go to a free
 * list when removed. Changes to the tree set the RebuildVisible bit, and ensureRows or the
 * periodic refresh in beforeRender then runs buildVisibleTree, which gives each shown item its
 * mRow. Selection is spread over id lists and a list of item pointers, and syncSelection marks
 * items again as their rows appear. Script callbacks and the virtual-parent hooks may remove items
 * or the control, so callers look items up again by id or test isLiveItem and stillHere.
 */
#include "gui/controls/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/stringTable.h"
#include "core/unicode.h"
#include "gui/containers/guiScrollCtrl.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

ImplementConsoleClass(GuiTreeViewCtrl);

namespace
{
   // Null becomes an owned empty string, so an item given text here has something to compare and
   // to free with memoryFree.
   char *copyText(const char *text) { return strDuplicate(text ? text : ""); }

   // Removes every entry equal to value.
   void removeAll(Vector<S32> &list, S32 value)
   {
      // Compacts in place and keeps the order: removing 3 from {3, 5, 3, 7} moves 5 and 7 to the
      // front, then pops two entries. One pass however many matches there are.
      U32 kept = 0;
      for (U32 i = 0; i < list.size(); i++)
         if (list[i] != value)
            list[kept++] = list[i];
      while (list.size() > kept)
         list.popBack();
   }

   // Removes the most recent (last) occurrence of the item; false when absent.
   bool removeNewest(Vector<GuiTreeViewCtrl::Item *> &list, const GuiTreeViewCtrl::Item *item)
   {
      // The test uses i and then lowers it, so the body sees size - 1 down to 0 and an empty list
      // never wraps the unsigned index.
      for (U32 i = list.size(); i-- > 0;)
         if (list[i] == item)
         {
            list.erase(i);
            return true;
         }
      return false;
   }

   // Appends with doubling growth: the engine's Vector grows in fixed steps,
   // which would copy a long table once every few items.
   template <class T>
   void append(Vector<T> &list, const T &value)
   {
      // Capacity goes 0, 16, 48, 112 and so on, which keeps the copying per added entry constant
      // on average. The value must not be a reference into the list itself, since reserve may move
      // the storage.
      if (list.size() == list.capacity())
         list.reserve(list.capacity() * 2 + 16);
      list.pushBack(value);
   }

   // Position in this list, counted from 0, is the icon index that ClassIcons refers to: audio is
   // 5, sky is 23, the closing default is 29. A name put in the middle shifts the later ones, so
   // new icons belong at the end unless ClassIcons is renumbered too.
   const char *const DefaultIcons = "common/ui/default:"
                                    "common/ui/simgroup:"
                                    "common/ui/simgroup_closed:"
                                    "common/ui/simgroup_selected:"
                                    "common/ui/simgroup_selected_closed:"
                                    "common/ui/audio:"
                                    "common/ui/camera:"
                                    "common/ui/fxfoliage:"
                                    "common/ui/fxlight:"
                                    "common/ui/fxshapereplicator:"
                                    "common/ui/fxsunlight:"
                                    "common/ui/hidden:"
                                    "common/ui/interior:"
                                    "common/ui/lightning:"
                                    "common/ui/shll_icon_passworded_hi:"
                                    "common/ui/shll_icon_passworded:"
                                    "common/ui/mission_area:"
                                    "common/ui/particle:"
                                    "common/ui/path:"
                                    "common/ui/pathmarker:"
                                    "common/ui/physical_area:"
                                    "common/ui/precipitation:"
                                    "common/ui/shape:"
                                    "common/ui/sky:"
                                    "common/ui/static_shape:"
                                    "common/ui/sun:"
                                    "common/ui/terrain:"
                                    "common/ui/trigger:"
                                    "common/ui/water:"
                                    "common/ui/default";

   // Pairs a class name with a position in DefaultIcons. A script that supplies its own icon list
   // has to keep the same order for these numbers to fit.
   struct ClassIcon
   {
      const char *className;
      S32 icon;
   };

   const ClassIcon ClassIcons[] = {
      {"Sky", 23},          {"Sun", 25},
      {"Lightning", 13},    {"Water", 28},
      {"WaterBlock", 28},   {"Terrain", 26},
      {"TerrainBlock", 26}, {"AudioEmitter", 5},
      {"Precipitation", 21}, {"ParticleEmitter", 17},
      {"ParticleEmitterNode", 17}, {"fxSunLight", 10},
      {"fxLight", 8},       {"fxShapeReplicator", 9},
      {"fxFoliageReplicator", 7}, {"MissionArea", 16},
      {"Path", 18},         {"PathMarker", 19},
      {"Marker", 19},       {"Trigger", 27},
      {"PhysicalZone", 20}, {"Camera", 6},
      {"SimGroup", 1},      {"Interior", 12},
      {"InteriorInstance", 12}, {"TSStatic", 24},
      {"Item", 22},
   };

   // The longest start of text of at most maxBytes bytes that ends on a
   // character boundary, copied into out (which holds maxBytes + 1).
   void copyCut(char *out, const char *text, U32 maxBytes)
   {
      // The cut falls before a character that does not fit whole: with maxBytes 127, a three-byte
      // character starting at byte 126 is left out and 126 bytes are copied. The two buffers must
      // not overlap, because memcpy is used.
      const U32 length = utf8PrefixLength(reinterpret_cast<const UTF8 *>(text), maxBytes);
      std::memcpy(out, text, length);
      out[length] = 0;
   }
}

//------------------------------------------------------------------------------
// Items

GuiTreeViewCtrl::Item::Item()
   : mState(0), mProfile(nullptr), mId(0), mTabLevel(0), mParent(nullptr), mChild(nullptr), mNext(nullptr), mPrevious(nullptr),
     mIcon(DefaultIcon), mTextWidth(0), mNormalImage(0), mExpandedImage(0), mText(nullptr), mValue(nullptr),
     mRow(-1)
{
}

// Frees its own two strings and nothing else. The linked items belong to the control, which
// deletes them through mItems and the free list.
GuiTreeViewCtrl::Item::~Item()
{
   memoryFree(mText);
   memoryFree(mValue);
}

// Steps through a subtree in display order without recursion or a stack. For a root R with
// children A (holding A1) and B, repeated calls from R give A, A1, B and then null. With enter
// false the children of this item are passed over, so A leads straight to B.
GuiTreeViewCtrl::Item *GuiTreeViewCtrl::Item::nextInSubtree(const Item *root, bool enter) const
{
   if (enter && mChild)
      return mChild;
   const Item *walk = this;
   // Climbs until an ancestor has a next sibling. Meeting root ends the walk, so root's own
   // siblings are never returned. This item must be root or lie below it, or root must be null to
   // walk on to the end of the tree.
   while (walk != root && !walk->mNext)
      walk = walk->mParent;
   return walk == root ? nullptr : walk->mNext;
}

bool GuiTreeViewCtrl::Item::isParent() const
{
   // Linked children settle it at once. Without them a virtual parent that holds text counts as a
   // parent even while empty, as its children may be made later, but an inspector item counts only
   // when its object is a set with members.
   if (mChild)
      return true;
   if (!isVirtualParent())
      return false;
   if (!isInspectorData())
      return true;
   // A lost object gives a null pointer, for which dynamic_cast also yields null, so such an item
   // is reported as no parent.
   const SimSet *set = dynamic_cast<const SimSet *>(mObject.get());
   return set && set->size() > 0;
}

bool GuiTreeViewCtrl::Item::isExpanded() const
{
   // The flag of an inspector item lives on its object. Two items showing one object therefore
   // open and close together, and the state outlives the item.
   if (isInspectorData())
      return !mObject.isNull() && mObject->isExpanded();
   return (mState & Expanded) != 0;
}

void GuiTreeViewCtrl::Item::setExpanded(bool expanded)
{
   // With the object gone there is nowhere to keep the flag, so the call has no effect.
   if (isInspectorData())
   {
      if (!mObject.isNull())
         mObject->setExpanded(expanded);
      return;
   }
   mState = expanded ? mState | Expanded : mState & ~U32(Expanded);
}

void GuiTreeViewCtrl::Item::setNormalImage(S8 image)
{
   // Inspector items refuse both image setters; the message is printed and the stored image stays
   // as it was.
   if (isInspectorData())
   {
      Con::printError("Tried to set normal image %d for item %d, which is InspectorData!", image, mId);
      return;
   }
   mNormalImage = image;
}

void GuiTreeViewCtrl::Item::setExpandedImage(S8 image)
{
   if (isInspectorData())
   {
      Con::printError("Tried to set expanded image %d for item %d, which is InspectorData!", image, mId);
      return;
   }
   mExpandedImage = image;
}

S8 GuiTreeViewCtrl::Item::getNormalImage() const
{
   // The 0 returned on refusal is also what a fresh item holds, so a caller cannot tell the two
   // apart by the value.
   if (isInspectorData())
   {
      Con::printError("Tried to get the normal image for item %d, which is InspectorData!", mId);
      return 0;
   }
   return mNormalImage;
}

S8 GuiTreeViewCtrl::Item::getExpandedImage() const
{
   if (isInspectorData())
   {
      Con::printError("Tried to get the expanded image for item %d, which is InspectorData!", mId);
      return 0;
   }
   return mExpandedImage;
}

void GuiTreeViewCtrl::Item::setText(const char *text)
{
   if (isInspectorData())
   {
      Con::printError("Tried to set text for item %d, which is InspectorData!", mId);
      return;
   }
   memoryFree(mText);
   mText = copyText(text);
   // The width is cached for buildItem. Nothing here asks for a row rebuild, as editItem does, so
   // the widest width of the control follows at the next one.
   measureText();
}

void GuiTreeViewCtrl::Item::setValue(const char *value)
{
   if (isInspectorData())
   {
      Con::printError("Tried to set value for item %d, which is InspectorData!", mId);
      return;
   }
   memoryFree(mValue);
   mValue = copyText(value);
   measureText();
}

const char *GuiTreeViewCtrl::Item::getText() const
{
   // Null marks a refusal, so callers must test the result, as getItemText does. The pointer
   // returned otherwise belongs to the item and ends when the text is replaced or the item
   // removed.
   if (isInspectorData())
   {
      Con::printError("Tried to get the text for item %d, which is InspectorData!", mId);
      return nullptr;
   }
   return mText;
}

const char *GuiTreeViewCtrl::Item::getValue() const
{
   if (isInspectorData())
   {
      Con::printError("Tried to get the value for item %d, which is InspectorData!", mId);
      return nullptr;
   }
   return mValue;
}

void GuiTreeViewCtrl::Item::setObject(SimObject *object)
{
   // The InspectorData bit has to be set before the object. createItem clears mState, so a new or
   // recycled item starts out refusing one.
   if (!isInspectorData())
   {
      Con::printError("Tried to set the object for item %d, which is not InspectorData!", mId);
      return;
   }
   mObject = object;
   // The label is made from the object's id, class and name, so a new object means a new width.
   measureText();
}

SimObject *GuiTreeViewCtrl::Item::getObject() const
{
   // The result can be null for an inspector item too, once its object is gone.
   if (!isInspectorData())
   {
      Con::printError("Tried to get the object for item %d, which is not InspectorData!", mId);
      return nullptr;
   }
   return mObject.get();
}

void GuiTreeViewCtrl::Item::measureText()
{
   // Without a profile or font the width stays 0. Items that are kept through sleep get their real
   // width in onWake, which measures them again.
   mTextWidth = 0;
   GuiControlProfile *profile = mProfile;
   if (!profile || !profile->mFont)
      return;
   const DisplayText text(this);
   mTextWidth = profile->mFont->measure(reinterpret_cast<const UTF8 *>(text.text()));
}

// Gives the label to draw or measure. A text item's string is only borrowed, so this object must
// not outlive it; an inspector label is built here and owned, for example "12: SimGroup - Trees",
// with an internal name in brackets when there is no name, or just the id and class.
GuiTreeViewCtrl::DisplayText::DisplayText(const Item *item) : mText(""), mOwned(nullptr)
{
   if (!item->isInspectorData())
   {
      if (item->mText)
         mText = item->mText;
      return;
   }
   SimObject *object = item->mObject.get();
   if (!object)
      return;
   const char *className = object->getClassName();
   const char *name = object->getName();
   const char *internal = object->getInternalName();
   const U32 id = object->getId();
   // The first pass writes nothing and only returns the length needed. Both passes must pick the
   // same branch and format, or the buffer will not match the text.
   S32 length;
   if (name && *name)
      length = std::snprintf(nullptr, 0, "%u: %s - %s", id, className, name);
   else if (internal && *internal)
      length = std::snprintf(nullptr, 0, "%u: %s [%s]", id, className, internal);
   else
      length = std::snprintf(nullptr, 0, "%u: %s", id, className);
   // A formatting failure leaves the label as the empty string set in the initializer.
   if (length < 0)
      return;
   mOwned = static_cast<char *>(memoryAlloc(U32(length) + 1, true));
   if (name && *name)
      std::snprintf(mOwned, size_t(length) + 1, "%u: %s - %s", id, className, name);
   else if (internal && *internal)
      std::snprintf(mOwned, size_t(length) + 1, "%u: %s [%s]", id, className, internal);
   else
      std::snprintf(mOwned, size_t(length) + 1, "%u: %s", id, className);
   mText = mOwned;
}

// mOwned is null for borrowed text, so the item's own string is not freed here.
GuiTreeViewCtrl::DisplayText::~DisplayText() { memoryFree(mOwned); }

//------------------------------------------------------------------------------
// The control

GuiTreeViewCtrl::GuiTreeViewCtrl()
   : mTabSize(16), mTextOffset(2), mFullRowSelect(false), mItemHeight(20), mDestroyOnSleep(true),
     mSupportMouseDragging(true), mMultipleSelections(true), mDeleteObjectAllowed(true), mDragToItemAllowed(true),
     mItemCount(0), mItemFreeList(nullptr), mRoot(nullptr), mInstantGroup(0), mMaxWidth(0), mSelectedItem(0),
     mStateBits(ShowTreeLines), mTempItem(-1), mCurrentDragCell(0), mPreviousDragCell(-1), mDragMidPoint(DropOnto),
     mDragged(false), mRefreshCounter(0), mTreeGeneration(0), mRebuildCount(0), mLastInserted(nullptr), mLastTopItem(nullptr)
{
   mSize.set(1, 0);
   mActive = true;
}

GuiTreeViewCtrl::~GuiTreeViewCtrl() { destroyTree(); }

void GuiTreeViewCtrl::declareFields()
{
   Parent::declareFields();
   // The quoted names are what script uses and some differ from the members, as destroyTreeOnSleep
   // does from mDestroyOnSleep. Renaming one breaks the scripts that set it.
   addField("tabSize", TypeS32, FieldOffset(mTabSize, GuiTreeViewCtrl));
   addField("textOffset", TypeS32, FieldOffset(mTextOffset, GuiTreeViewCtrl));
   addField("fullRowSelect", TypeBool, FieldOffset(mFullRowSelect, GuiTreeViewCtrl));
   addField("itemHeight", TypeS32, FieldOffset(mItemHeight, GuiTreeViewCtrl));
   addField("destroyTreeOnSleep", TypeBool, FieldOffset(mDestroyOnSleep, GuiTreeViewCtrl));
   addField("MouseDragging", TypeBool, FieldOffset(mSupportMouseDragging, GuiTreeViewCtrl));
   addField("MultipleSelections", TypeBool, FieldOffset(mMultipleSelections, GuiTreeViewCtrl));
   addField("DeleteObjectAllowed", TypeBool, FieldOffset(mDeleteObjectAllowed, GuiTreeViewCtrl));
   addField("DragToItemAllowed", TypeBool, FieldOffset(mDragToItemAllowed, GuiTreeViewCtrl));
}

void GuiTreeViewCtrl::onDeleteNotify(SimObject *object)
{
   Parent::onDeleteNotify(object);
   // Only profiles in mItemProfiles are of interest here. Clearing the pointers makes measureText
   // give 0 instead of reading a deleted profile.
   for (U32 i = 0; i < mItemProfiles.size(); i++)
   {
      if (mItemProfiles[i] != object)
         continue;
      mItemProfiles.erase(i);
      for (Item *item : mItems)
         if (item && item->mProfile == object)
            item->mProfile = nullptr;
      // Recycled records keep their mProfile when createItem hands them out again, so the free
      // list must be cleared as well as the live items.
      for (Item *item = mItemFreeList; item; item = item->mNext)
         if (item->mProfile == object)
            item->mProfile = nullptr;
      // createItem lists a profile once however many items use it, so the first match is the only
      // one.
      return;
   }
}

bool GuiTreeViewCtrl::isLiveItem(const Item *item) const
{
   // A removed record keeps its mId, but its slot is null or taken by no one else, so the
   // comparison fails. The test reads the record, which must not have been deleted by destroyTree,
   // and it cannot notice that a record was recycled for a new item.
   return item && item->mId >= 1 && U32(item->mId) <= mItems.size() && mItems[U32(item->mId) - 1] == item;
}

GuiTreeViewCtrl::Item *GuiTreeViewCtrl::getItem(TreeItemId id) const
{
   // Ids start at 1, so three slots answer to ids 1 to 3. Id 0, which stands for the top level,
   // gives null, as does the slot of a removed item.
   return id >= 1 && U32(id) <= mItems.size() ? mItems[U32(id) - 1] : nullptr;
}

GuiTreeViewCtrl::Item *GuiTreeViewCtrl::findInspectorItem(S32 objectId) const
{
   // Scans all items in id order, so the lowest item id wins when several show the same object.
   // The cost grows with the size of the tree.
   for (Item *item : mItems)
      if (item && item->hasObject() && S32(item->mObject->getId()) == objectId)
         return item;
   return nullptr;
}

S32 GuiTreeViewCtrl::selectionIdOf(const Item *item)
{
   // The selection lists hold both kinds of id: the object's when the item has one, otherwise the
   // item's own.
   return item->hasObject() ? S32(item->mObject->getId()) : item->mId;
}

GuiTreeViewCtrl::Item *GuiTreeViewCtrl::createItem(S32 icon)
{
   Item *item;
   // A recycled record returns to its old slot, so the id of a removed item is given out again,
   // the latest removed first. An id kept by script may thus come to name a different item.
   if (mItemFreeList)
   {
      item = mItemFreeList;
      mItemFreeList = item->mNext;
      mItems[U32(item->mId) - 1] = item;
   }
   else
   {
      item = new Item;
      append(mItems, item);
      // Taken after the append, so the first item gets id 1 and sits at index 0.
      item->mId = TreeItemId(mItems.size());
      item->mProfile = mProfile;
      // Asks for one delete notice per distinct profile, which destroyTree answers with one
      // clearNotify for each entry.
      if (mProfile && std::find(mItemProfiles.begin(), mItemProfiles.end(), mProfile) == mItemProfiles.end())
      {
         deleteNotify(mProfile);
         mItemProfiles.pushBack(mProfile);
      }
   }
   item->mIcon = icon ? icon : DefaultIcon;
   item->mTabLevel = 0;
   item->mState = 0;
   // The text pointers are not reset here: destroyItem has already freed and nulled those of a
   // text item, and insertItem overwrites them without a free.
   item->mParent = item->mChild = item->mNext = item->mPrevious = nullptr;
   item->mTextWidth = 0;
   item->mNormalImage = item->mExpandedImage = 0;
   item->mRow = -1;
   mItemCount++;
   return item;
}

void GuiTreeViewCtrl::unlinkItem(Item *item)
{
   // Closes the gap on both sides. mParent->mChild and mRoot point at the first sibling only, so
   // they move on to the next one only when this item was first.
   if (item->mPrevious)
      item->mPrevious->mNext = item->mNext;
   if (item->mNext)
      item->mNext->mPrevious = item->mPrevious;
   if (item->mParent && item->mParent->mChild == item)
      item->mParent->mChild = item->mNext;
   if (mRoot == item)
      mRoot = item->mNext;
   // mChild is left alone; the caller must have dealt with the children.
   item->mParent = item->mNext = item->mPrevious = nullptr;
}

// Retires one item without deleting its record. Its children must already be gone, as
// destroyChildren arranges, because mChild is simply dropped here.
GuiTreeViewCtrl::TreeItemId GuiTreeViewCtrl::destroyItem(Item *item)
{
   const TreeItemId id = item->mId;

   // It leaves every list first, so nothing keeps its record.
   if (item->isSelected())
      removeNewest(mSelectedItems, item);
   item->mState &= ~U32(Item::Selected | Item::MouseOverBmp | Item::MouseOverText);
   // Must run while the object is still attached, as selectionIdOf would otherwise fall back to
   // the item id and miss the entry.
   removeAll(mSelected, selectionIdOf(item));
   removeAll(mSelectedObjectIds, selectionIdOf(item));
   // mRow may be left from an earlier build that no longer lists the item, so the row is touched
   // only if it still points back at it.
   if (item->mRow >= 0 && U32(item->mRow) < mVisibleItems.size() && mVisibleItems[U32(item->mRow)] == item)
   {
      const S32 row = item->mRow;
      // The slot is emptied, not erased, so the mRow of the items below stays right until the
      // rebuild. Anything reading mVisibleItems must accept null.
      mVisibleItems[U32(row)] = nullptr;
      if (mMouseOverCell.y == row)
         mMouseOverCell.set(-1, -1);
      if (mPreviousDragCell == row)
         mPreviousDragCell = -1;
      if (mCurrentDragCell == row)
         mCurrentDragCell = -1;
   }
   item->mRow = -1;
   if (mLastInserted == item)
      mLastInserted = nullptr;
   if (mLastTopItem == item)
      mLastTopItem = nullptr;
   if (mSelectedItem == id)
      mSelectedItem = 0;
   if (mInstantGroup == id)
      mInstantGroup = 0;
   mStateBits |= RebuildVisible;

   // An inspector item's object is never deleted with its item: removing
   // items (the refresh's clean-up, clear, open, sleep) leaves the objects.
   if (item->isInspectorData())
      item->mObject = nullptr;
   else
   {
      memoryFree(item->mText);
      memoryFree(item->mValue);
      item->mText = item->mValue = nullptr;
   }
   unlinkItem(item);
   item->mChild = nullptr;
   mItems[U32(id) - 1] = nullptr;
   // mNext now serves as the free-list link, which is why unlinkItem has to come before this.
   item->mNext = mItemFreeList;
   mItemFreeList = item;
   mItemCount--;
   return id;
}

void GuiTreeViewCtrl::destroyTree()
{
   mTreeGeneration++;
   // A record is either in its mItems slot or on the free list, so these two loops together delete
   // each one exactly once.
   for (Item *item : mItems)
      delete item;
   while (mItemFreeList)
   {
      Item *next = mItemFreeList->mNext;
      delete mItemFreeList;
      mItemFreeList = next;
   }
   mItems.clear();
   for (GuiControlProfile *profile : mItemProfiles)
      clearNotify(profile);
   mItemProfiles.clear();
   // mSelected and mSelectedObjectIds are not emptied here, so syncSelection can mark items again
   // when the tree is refilled.
   mVisibleItems.clear();
   mSelectedItems.clear();
   mRoot = nullptr;
   mLastInserted = nullptr;
   mLastTopItem = nullptr;
   mItemCount = 0;
   mSelectedItem = 0;
   mInstantGroup = 0;
   mMouseOverCell.set(-1, -1);
   mPreviousDragCell = -1;
   mCurrentDragCell = -1;
   mStateBits |= RebuildVisible;
}

//------------------------------------------------------------------------------
// Inserting, editing and removing

S32 GuiTreeViewCtrl::iconIndexForClass(const char *className)
{
   // The match is exact and case-sensitive, with no look at base classes. A null or unlisted name
   // gets DefaultIcon.
   if (className)
      for (const ClassIcon &entry : ClassIcons)
         if (std::strcmp(entry.className, className) == 0)
            return entry.icon;
   return DefaultIcon;
}

const char *GuiTreeViewCtrl::defaultIconList() { return DefaultIcons; }

// Adds a text item as the last child of parentId, or as the last top item for 0. Returns the new
// id, or 0 with a printed error when the parent does not exist.
GuiTreeViewCtrl::TreeItemId GuiTreeViewCtrl::insertItem(TreeItemId parentId, const char *text, const char *value,
                                                        const char *iconClassName, S16 normalImage,
                                                        S16 expandedImage)
{
   if (parentId < 0 || U32(parentId) > mItems.size())
   {
      Con::printError("GuiTreeViewCtrl::insertItem: invalid parent id!");
      return 0;
   }
   Item *parent = getItem(parentId);
   // getItem gives null for 0 as well, so 0 has to be let through separately from the id of a
   // removed item.
   if (parentId != 0 && !parent)
   {
      Con::printError("GuiTreeViewCtrl::insertItem: parent item invalid!");
      return 0;
   }

   Item *item = createItem(iconIndexForClass(iconClassName));
   item->mText = copyText(text);
   item->mValue = copyText(value);
   item->mNormalImage = S8(normalImage);
   item->mExpandedImage = S8(expandedImage);
   item->measureText();

   // The last item appended (or the last top item) is usually the sibling
   // to append after.
   Item *last = nullptr;
   // The remembered item is used only if it is still live, has the wanted parent and is the last
   // of its siblings. After top item A and its children a1 and a2, a new top item finds a2
   // unsuitable but mLastTopItem, still A, correct. Without these shortcuts each append would walk
   // the whole sibling chain.
   if (isLiveItem(mLastInserted) && mLastInserted->mParent == parent && !mLastInserted->mNext &&
       (parent || mRoot))
      last = mLastInserted;
   else if (!parent && mRoot && isLiveItem(mLastTopItem) && !mLastTopItem->mParent && !mLastTopItem->mNext)
      last = mLastTopItem;
   else
   {
      // The fallback walks from the first sibling; last stays null when there are none, and the
      // item then becomes the first child or the root.
      last = parent ? parent->mChild : mRoot;
      while (last && last->mNext)
         last = last->mNext;
   }

   if (!parent)
   {
      if (last)
      {
         last->mNext = item;
         item->mPrevious = last;
      }
      else
         mRoot = item;
      mStateBits |= RebuildVisible;
   }
   else
   {
      if (last)
      {
         last->mNext = item;
         item->mPrevious = last;
      }
      else
         parent->mChild = item;
      item->mParent = parent;
      // Under a collapsed parent the new item has no row, so filling a closed branch costs no
      // rebuild.
      if (parent->isExpanded())
         mStateBits |= RebuildVisible;
   }
   mLastInserted = item;
   if (!parent)
      mLastTopItem = item;
   return item->mId;
}

bool GuiTreeViewCtrl::editItem(TreeItemId id, const char *text, const char *value)
{
   Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::editItem: invalid item id!");
      return false;
   }
   if (item->isInspectorData())
   {
      Con::printError("GuiTreeViewCtrl::editItem: item %d is inspector data and may not be modified!", id);
      return false;
   }
   memoryFree(item->mText);
   memoryFree(item->mValue);
   item->mText = copyText(text);
   item->mValue = copyText(value);
   item->measureText();
   // No row is added or lost, but the widest width may have changed, and that is computed only in
   // a rebuild.
   mStateBits |= RebuildVisible;
   return true;
}

void GuiTreeViewCtrl::destroyChildren(Item *item)
{
   // Deepest first: down to the last leaf of the last chain, then back along
   // previous siblings and up through parents, each visited once.
   Item *current = item->mChild;
   // For children A (holding A1 and A2) and B the order of removal is B, A2, A1, A. Being a loop,
   // it needs no call stack however deep the tree is.
   while (current)
   {
      while (current->mNext)
         current = current->mNext;
      if (current->mChild)
      {
         current = current->mChild;
         continue;
      }
      // Both are read first because destroyItem clears these links.
      Item *previous = current->mPrevious, *parent = current->mParent;
      destroyItem(current);
      if (previous)
         current = previous;
      else if (parent == item || !parent)
         break;
      else
         current = parent;
   }
}

void GuiTreeViewCtrl::removeAllChildren(TreeItemId id)
{
   // Id 0 does nothing here, whereas removeItem takes 0 as the whole tree.
   if (Item *item = getItem(id))
      destroyChildren(item);
}

bool GuiTreeViewCtrl::removeItem(TreeItemId id)
{
   if (id == 0)
   {
      destroyTree();
      return true;
   }
   Item *item = getItem(id);
   if (!item)
      return false;
   // Children go first, since destroyItem forgets mChild and would leave them with no way to be
   // reached.
   destroyChildren(item);
   destroyItem(item);
   return true;
}

//------------------------------------------------------------------------------
// Expansion and rows

bool GuiTreeViewCtrl::setItemExpanded(TreeItemId id, bool expand)
{
   Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::setItemExpanded: invalid item id!");
      return false;
   }
   // An item that is already open returns here, so its ancestors are not opened if they are
   // closed.
   if (item->isExpanded() == expand)
      return true;
   // The rows show the change at their next rebuild, before the next
   // frame at the latest.
   mStateBits |= RebuildVisible;
   if (expand)
   {
      // Opening an item opens the whole chain above it, since a closed ancestor would keep it out
      // of the rows. The hook runs before the flag is set, which lets it add children first.
      for (Item *walk = item; walk; walk = walk->mParent)
      {
         if (walk->isVirtualParent())
            onVirtualParentExpand(walk);
         walk->setExpanded(true);
      }
   }
   else
   {
      // Closing affects this item alone. Items below keep their own flags, so the branch comes
      // back as it was when opened again.
      if (item->isVirtualParent())
         onVirtualParentCollapse(item);
      item->setExpanded(false);
   }
   return true;
}

bool GuiTreeViewCtrl::scrollVisible(TreeItemId id) { return scrollVisible(getItem(id)); }

// Opens the ancestors, brings the rows up to date and scrolls the item into view. The opening and
// rebuilding happen even when false is returned because the parent is no scroll control.
bool GuiTreeViewCtrl::scrollVisible(Item *item)
{
   if (!isLiveItem(item))
      return false;
   // The rows are rebuilt only when they may differ from the tree: an
   // ancestor opened here, a structural change, or an item out of the rows.
   bool rebuild = (mStateBits & RebuildVisible) != 0;
   if (!item->isInspectorData() && item->isVirtualParent())
      onVirtualParentExpand(item);
   for (Item *parent = item->mParent; parent; parent = parent->mParent)
   {
      if (!parent->isExpanded())
      {
         parent->setExpanded(true);
         rebuild = true;
      }
      if (!parent->isInspectorData() && parent->isVirtualParent())
         onVirtualParentExpand(parent);
   }
   // The hooks above may have removed the item.
   if (!isLiveItem(item))
      return false;
   if (!rebuild && (item->mRow < 0 || U32(item->mRow) >= mVisibleItems.size() ||
                    mVisibleItems[U32(item->mRow)] != item || (mStateBits & RebuildVisible)))
      rebuild = true;
   if (rebuild)
      buildVisibleTree(false);

   GuiScrollCtrl *scroll = dynamic_cast<GuiScrollCtrl *>(getParent());
   if (!scroll)
   {
      Con::printWarning("GuiTreeViewCtrl::scrollVisible - parent control is not a GuiScrollCtrl!");
      return false;
   }
   // The item can lack a row after a rebuild: buildItem lists nothing while the control is
   // inactive, hidden or without a profile, the build hook may leave it out, and a build already
   // under way turns the call away.
   if (!isLiveItem(item) || item->mRow < 0 || U32(item->mRow) >= mVisibleItems.size() ||
       mVisibleItems[U32(item->mRow)] != item)
   {
      Con::printError("GuiTreeViewCtrl::scrollVisible - was unable to find specified item in visible list!");
      return false;
   }
   const S32 height = itemHeight();
   // The product can pass 32 bits: at height 20, row 107374183 starts at 2147483660, just above
   // INT_MAX.
   const S64 top = S64(item->mRow) * height;
   scroll->scrollRectVisible(0, top > INT_MAX ? INT_MAX : S32(top), mMaxWidth, height);
   return true;
}

S32 GuiTreeViewCtrl::indentOf(U32 tabLevel) const
{
   const S64 indent = S64(tabLevel) * tabSize();
   // With a tab size of 16, level 3 gives 48. The cap at a quarter of INT_MAX leaves room to add
   // other widths without overflow.
   return indent > INT_MAX / 4 ? INT_MAX / 4 : S32(indent);
}

void GuiTreeViewCtrl::ensureRows()
{
   // Rebuilding on demand lets a long run of edits share a single rebuild.
   if (mStateBits & RebuildVisible)
      buildVisibleTree(false);
}

void GuiTreeViewCtrl::buildVisibleTree(bool forceFull)
{
   // The hooks called during a build can ask for another one, which would clear the rows being
   // filled. Such a nested call returns at once.
   if (mStateBits & BuildingVisTree)
      return;
   mStateBits |= BuildingVisTree;
   mMaxWidth = 0;
   mVisibleItems.clear();
   // Cleared before the walk, so that a change made during the build sets it again and leads to
   // another rebuild.
   mStateBits &= ~U32(RebuildVisible);

   for (Item *item = mRoot; item;)
   {
      // Read first because building may remove the item. If the next one is gone too, the walk
      // stops; destroyItem has then set RebuildVisible, so a later build lists the rest.
      Item *next = item->mNext;
      buildItem(item, 0, forceFull);
      item = isLiveItem(next) ? next : nullptr;
   }

   mCellSize.set(mMaxWidth + 1, itemHeight());
   // The control's height in 64 bits: a huge row count or height stops at
   // the largest extent rather than wrapping.
   const S64 height = S64(mVisibleItems.size()) * mCellSize.y;
   // For 60000000 rows of height 20 the total of 1200000000 exceeds INT_MAX / 2, so the cell
   // height drops to 17. The division is by at least one row, since no rows give a height of 0.
   if (height > INT_MAX / 2)
      mCellSize.y = S32(INT_MAX / 2 / S64(mVisibleItems.size()));
   setCellCount(Point2I(1, S32(mVisibleItems.size())));
   // Needs the finished rows, as it looks only at the items they hold.
   syncSelection();
   mRebuildCount++;
   mStateBits &= ~U32(BuildingVisTree);
}

// Appends root and its shown descendants to mVisibleItems in display order, sets their mRow and
// mTabLevel and widens mMaxWidth to fit them.
void GuiTreeViewCtrl::buildItem(Item *root, U32 level, bool forceFull)
{
   if (!mActive || !mVisible || !mProfile)
      return;

   struct Pending
   {
      Item *item;
      U32 level;
      bool siblings;   ///< go on along the next links after this item
   };
   Vector<Pending> stack;
   // The first entry does not follow its siblings, because buildVisibleTree steps through the top
   // items itself and they would otherwise be listed repeatedly.
   stack.pushBack(Pending{root, level, false});
   GFont *font = mFont.operator->();
   const S32 glyph0 = hasGlyph(GlyphWidth) ? glyphWidth(GlyphWidth) : 0;

   while (stack.size())
   {
      const Pending pending = stack.last();
      stack.popBack();
      Item *item = pending.item;
      // An entry may wait on the stack while a hook removes its item.
      if (!isLiveItem(item))
         continue;
      // The next link is read before the item is built: building may
      // remove the item.
      if (pending.siblings && item->mNext)
         append(stack, Pending{item->mNext, pending.level, true});

      // An item whose object has been deleted is dropped here together with its children, which is
      // how the refresh clears out dead objects.
      if (item->isInspectorData() && item->mObject.isNull())
      {
         removeItem(item->mId);
         continue;
      }
      // False from the hook leaves out the item and everything below it; its siblings are already
      // on the stack and still get their rows.
      if (item->isVirtualParent() && !onVirtualParentBuild(item, forceFull))
         continue;
      // The hook may return true and still have removed the item.
      if (!isLiveItem(item))
         continue;

      // mTabLevel is held in 16 bits and capped, while pending.level goes on counting for the
      // indent in the width below.
      item->mTabLevel = U16(pending.level > U32(MaxTabLevel) ? U32(MaxTabLevel) : pending.level);
      item->mRow = S32(mVisibleItems.size());
      append(mVisibleItems, item);
      if (font)
      {
         // Text, indent, glyph and one item height per level. At level 2 with text 100, tab 16,
         // glyph 16 and height 20 that is 100 + 48 + 16 + 60 = 224. The sum is made in 64 bits and
         // then capped, so mMaxWidth + 1 cannot overflow.
         const S64 width = S64(item->mTextWidth) + S64(pending.level + 1) * tabSize() + glyph0 +
                           S64(item->mTabLevel + 1) * itemHeight();
         const S32 clamped = width > INT_MAX / 4 ? INT_MAX / 4 : S32(width);
         if (clamped > mMaxWidth)
            mMaxWidth = clamped;
      }
      // Pushed after the sibling and so popped before it, which puts an item's children directly
      // under it: A, A1, then B. With forceFull closed branches are listed too, without changing
      // their flags.
      if ((item->isExpanded() || forceFull) && item->mChild)
         append(stack, Pending{item->mChild, pending.level + 1, true});
   }
}

void GuiTreeViewCtrl::syncSelection()
{
   if (mSelected.empty())
      return;
   // A sorted copy is searched because the order of mSelected itself carries meaning: its end is
   // the newest selection. The search keeps a large selection from being scanned once per row.
   Vector<S32> wanted = mSelected;
   std::sort(wanted.begin(), wanted.end());
   for (Item *item : mVisibleItems)
   {
      // Rows emptied during the build are null. Items already marked are in mSelectedItems and
      // must not be added twice.
      if (!item || item->isSelected())
         continue;
      if (std::binary_search(wanted.begin(), wanted.end(), selectionIdOf(item)))
      {
         item->mState |= Item::Selected;
         append(mSelectedItems, item);
      }
   }
}

S32 GuiTreeViewCtrl::getRowCount()
{
   ensureRows();
   return S32(mVisibleItems.size());
}

GuiTreeViewCtrl::Item *GuiTreeViewCtrl::getRowItem(S32 row)
{
   ensureRows();
   // Null means either a row out of range or one whose item was removed since the rows were built.
   return row >= 0 && U32(row) < mVisibleItems.size() ? mVisibleItems[U32(row)] : nullptr;
}

//------------------------------------------------------------------------------
// Icons

bool GuiTreeViewCtrl::buildIconTable(const char *iconList)
{
   const char *list = iconList ? iconList : DefaultIcons;
   // Only the part before the first tab is read.
   const char *end = std::strchr(list, '\t');
   if (!end)
      end = list + std::strlen(list);
   U32 index = 0;
   // Each colon moves on one slot, even past an empty name, so "a::b" fills slots 0 and 2 and
   // leaves 1 without a texture. The <= lets a trailing colon clear one last slot.
   for (const char *start = list; start <= end && index < IconCount; index++)
   {
      const char *colon = static_cast<const char *>(std::memchr(start, ':', size_t(end - start)));
      const char *stop = colon ? colon : end;
      char name[1024];
      const size_t length = size_t(stop - start);
      mIconTable[index] = TextureRef();
      // Empty names and names of 1024 bytes or more are not loaded, but they still use up their
      // slot, so the later indices hold.
      if (length > 0 && length < sizeof(name))
      {
         std::memcpy(name, start, length);
         name[length] = 0;
         mIconTable[index].set(name, TextureKind::OneLevel, true);
      }
      if (!colon)
         break;
      start = colon + 1;
   }
   return true;
}

//------------------------------------------------------------------------------
// Selection

void GuiTreeViewCtrl::addSelection(S32 id)
{
   // Kept aside because a callback may delete the control; stillHere then compares the id without
   // relying on the object.
   const SimObjectId self = getId();
   Item *item = getItem(id);
   if (item)
   {
      if (!mMultipleSelections)
      {
         clearSelection();
         if (!stillHere(self, this))
            return;
         // The callbacks run by clearSelection may have removed the item, so the pointer is
         // fetched again.
         item = getItem(id);
      }
      // An item selected again moves to the front instead of standing twice.
      if (item && item->isSelected())
      {
         // The end of mSelected is the front, as getSelectedItemList reads it backwards. The old
         // record goes so that the append below leaves just one at the new place.
         for (U32 i = mSelected.size(); i-- > 0;)
            if (mSelected[i] == id)
            {
               mSelected.erase(i);
               break;
            }
      }
      append(mSelected, id);
      if (!item)
         return;
   }
   else
   {
      item = findInspectorItem(id);
      // By object id, an item already selected keeps its place and no callback runs, unlike by
      // item id.
      if (item && item->isSelected())
         return;
      if (!item)
      {
         if (!mMultipleSelections)
         {
            clearSelection();
            if (!stillHere(self, this))
               return;
         }
         // An id that names no item is taken as an object's id.
         append(mSelected, id);
         // Remembered for later: once an item showing this object gets a row, syncSelection
         // selects it.
         append(mSelectedObjectIds, id);
         return;
      }
   }

   // Read before the bit is set below, or every item would look as if it had been selected before.
   const bool wasSelected = item->isSelected();
   item->mState |= Item::Selected;
   scrollVisible(item);
   // Opening ancestors and rebuilding run hooks that may remove the item.
   if (!isLiveItem(item))
      return;
   // Selected again: it moves to the front. (A rebuild in scrollVisible
   // passes over it, since its Selected bit is already set.)
   if (wasSelected)
      removeNewest(mSelectedItems, item);
   append(mSelectedItems, item);
   invalidate();
   if (isMethod("onAddSelection"))
   {
      // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes are
      // enough.
      char text[16];
      std::snprintf(text, sizeof(text), "%d", item->mId);
      Con::callMethod(this, 2, "onAddSelection", text);
   }
}

void GuiTreeViewCtrl::removeSelection(S32 id)
{
   Item *item = getItem(id);
   removeAll(mSelected, item ? selectionIdOf(item) : id);
   removeAll(mSelectedObjectIds, item ? selectionIdOf(item) : id);
   // The lists were cleaned before this look-up, so an object chosen before it had an item can
   // still be dropped.
   if (!item)
      item = findInspectorItem(id);
   if (!item)
      return;
   item->mState &= ~U32(Item::Selected);
   removeNewest(mSelectedItems, item);
   invalidate();
   if (isMethod("onRemoveSelection"))
   {
      char text[16];
      std::snprintf(text, sizeof(text), "%d", item->mId);
      Con::callMethod(this, 2, "onRemoveSelection", text);
   }
}

bool GuiTreeViewCtrl::setItemSelected(S32 id, bool select)
{
   // The id is tried as an item id first and as an object id second, so where both would fit the
   // item id wins.
   Item *direct = getItem(id);
   Item *item = direct ? direct : findInspectorItem(id);
   if (select)
   {
      // addSelection records the item id itself; an object id is recorded
      // here.
      if (!direct)
      {
         append(mSelected, id);
         append(mSelectedObjectIds, id);
      }
   }
   else
   {
      removeAll(mSelected, direct ? selectionIdOf(direct) : id);
      removeAll(mSelectedObjectIds, direct ? selectionIdOf(direct) : id);
   }
   // False only means that no item shows the object yet. When selecting, its id stays recorded and
   // syncSelection marks the item later.
   if (!item)
      return false;

   const SimObjectId self = getId();
   // The callbacks may recycle the record, so the item is found again by id and not through the
   // old pointer.
   const TreeItemId itemId = item->mId;
   if (select)
   {
      addSelection(itemId);
      if (!stillHere(self, this))
         return true;
      item = getItem(itemId);
      // This is what updates mSelectedItem and runs onSelect; addSelection by itself does neither.
      if (item)
         onItemSelected(item);
   }
   else
   {
      item->mState &= ~U32(Item::Selected);
      removeNewest(mSelectedItems, item);
      if (isMethod("onUnSelect"))
      {
         char text[16];
         // For an inspector item script receives the object's id here, while onAddSelection and
         // onRemoveSelection pass the item id.
         std::snprintf(text, sizeof(text), "%d", selectionIdOf(item));
         Con::callMethod(this, 2, "onUnSelect", text);
      }
   }
   if (stillHere(self, this))
      invalidate();
   return true;
}

void GuiTreeViewCtrl::clearSelection()
{
   const SimObjectId self = getId();
   // The items are deselected oldest first from a copy, the lists emptied
   // at once: each deselection then costs nothing to find (clearing a large
   // selection stays linear), and a callback that selects again cannot keep
   // the loop going. Items selected by a callback are dropped at the end.
   Vector<TreeItemId> ids;
   // Ids are copied, not pointers, since a callback may remove items that are still to come.
   ids.reserve(mSelectedItems.size());
   for (Item *item : mSelectedItems)
      ids.pushBack(item->mId);
   mSelectedItems.clear();
   mSelected.clear();
   mSelectedObjectIds.clear();
   for (TreeItemId id : ids)
   {
      Item *item = getItem(id);
      // Passes over items that an earlier callback removed or deselected.
      if (!item || !item->isSelected())
         continue;
      setItemSelected(id, false);
      if (!stillHere(self, this))
         return;
   }
   // Items selected by callbacks during the loop are unmarked quietly, without an onUnSelect of
   // their own.
   for (Item *item : mSelectedItems)
      item->mState &= ~U32(Item::Selected);
   mSelectedItems.clear();
   mSelected.clear();
   mSelectedObjectIds.clear();
   invalidate();
   if (isMethod("onClearSelection"))
      Con::callMethod(this, 1, "onClearSelection");
}

void GuiTreeViewCtrl::onItemSelected(Item *item)
{
   mSelectedItem = item->mId;
   if (item->isInspectorData() && item->mObject.isNull())
      return;
   // Worked out, like the text, before any callback runs, because the item may be gone after
   // onSelect. Only items that are no parent go on to onInspect.
   const bool parent = item->isParent();
   char text[16];
   std::snprintf(text, sizeof(text), "%d", selectionIdOf(item));
   const SimObjectId self = getId();
   if (isMethod("onSelect"))
   {
      Con::callMethod(this, 2, "onSelect", text);
      if (!stillHere(self, this))
         return;
   }
   if (!parent && isMethod("onInspect"))
      Con::callMethod(this, 2, "onInspect", text);
}

S32 GuiTreeViewCtrl::getSelectedObject() const
{
   const Item *item = getItem(mSelectedItem);
   // Gives -1 when the last selected item was removed, never had an object or has lost it.
   return item && item->hasObject() ? S32(item->mObject->getId()) : -1;
}

//------------------------------------------------------------------------------
// Queries

GuiTreeViewCtrl::TreeItemId GuiTreeViewCtrl::getChild(TreeItemId id) const
{
   const Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::getChild: invalid item id!");
      return 0;
   }
   // 0 stands both for no child and for an unknown id, and only the latter prints an error. The
   // three getters that follow behave the same way.
   return item->mChild ? item->mChild->mId : 0;
}

GuiTreeViewCtrl::TreeItemId GuiTreeViewCtrl::getParentItem(TreeItemId id) const
{
   const Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::getParent: invalid item id!");
      return 0;
   }
   return item->mParent ? item->mParent->mId : 0;
}

GuiTreeViewCtrl::TreeItemId GuiTreeViewCtrl::getNextSibling(TreeItemId id) const
{
   const Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::getNextSibling: invalid item id!");
      return 0;
   }
   return item->mNext ? item->mNext->mId : 0;
}

GuiTreeViewCtrl::TreeItemId GuiTreeViewCtrl::getPrevSibling(TreeItemId id) const
{
   const Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::getPrevSibling: invalid item id!");
      return 0;
   }
   return item->mPrevious ? item->mPrevious->mId : 0;
}

const char *GuiTreeViewCtrl::getItemText(TreeItemId id) const
{
   const Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::getItemText: invalid item id!");
      return "";
   }
   const char *text = item->getText();
   // An inspector item has no stored text, so getText prints its error and the caller gets an
   // empty string, not null.
   return text ? text : "";
}

const char *GuiTreeViewCtrl::getItemValue(TreeItemId id) const
{
   const Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::getItemValue: invalid item id!");
      return "";
   }
   // The value of an inspector item is its object's id as text, or empty once the object is gone.
   if (item->isInspectorData())
      return item->mObject.isNull() ? "" : item->mObject->getIdText();
   return item->mValue ? item->mValue : "";
}

GuiTreeViewCtrl::TreeItemId GuiTreeViewCtrl::findItemByName(const char *text) const
{
   // The first match in id order is returned, which need not be the first one shown. Null is
   // searched as an empty text, and inspector items are passed over.
   for (const Item *item : mItems)
      if (item && !item->isInspectorData() && item->mText && std::strcmp(item->mText, text ? text : "") == 0)
         return item->mId;
   return 0;
}

GuiTreeViewCtrl::TreeItemId GuiTreeViewCtrl::findItemByObjectId(S32 objectId) const
{
   const Item *item = findInspectorItem(objectId);
   // A miss gives -1, unlike findItemByName, which gives 0.
   return item ? item->mId : -1;
}

// Joins the texts from the top item down to this one: for C under B under A with delimiter "/" the
// result is "A/B/C". It is built from the item upwards, each ancestor being put in front.
const char *GuiTreeViewCtrl::getTextToRoot(TreeItemId id, const char *delimiter) const
{
   const Item *item = getItem(id);
   if (!item)
   {
      Con::printError("GuiTreeViewCtrl::getTextToRoot: invalid start item id!");
      return "";
   }
   if (item->isInspectorData())
   {
      Con::printError("GuiTreeViewCtrl::getTextToRoot: cannot get text to root of inspector data items");
      return "";
   }
   enum
   {
      ResultBytes = 1023,
      AncestorBytes = 127,
   };
   if (!delimiter)
      delimiter = "";
   char result[ResultBytes + 1], next[ResultBytes + 1], ancestor[AncestorBytes + 1];
   copyCut(result, item->mText ? item->mText : "", ResultBytes);
   for (const Item *parent = item->mParent; parent; parent = parent->mParent)
   {
      // An inspector ancestor adds no text, but its delimiter is still inserted.
      const char *text = !parent->isInspectorData() && parent->mText ? parent->mText : "";
      copyCut(ancestor, text, AncestorBytes);
      // ancestor + delimiter + result, each piece cut at a character
      // boundary where the room ends.
      U32 length = U32(std::strlen(ancestor));
      std::memcpy(next, ancestor, length);
      // At most 127 bytes are used so far, so the room left is positive. When the room runs out it
      // is the end of result that is cut, and the ancestors nearest the root are kept.
      copyCut(next + length, delimiter, ResultBytes - length);
      length += U32(std::strlen(next + length));
      copyCut(next + length, result, ResultBytes - length);
      // The join is made in next because result is one of its own parts.
      std::memcpy(result, next, ResultBytes + 1);
   }
   // The characters are on the stack, so the string table's copy is what the caller receives.
   return StringTable->insert(result, true);
}

const char *GuiTreeViewCtrl::getSelectedItemList() const
{
   enum
   {
      ListBytes = 1023,
   };
   char *out = Con::allocReturnBuffer(ListBytes + 1);
   out[0] = 0;
   size_t length = 0;
   // Newest first: mSelected holding 4 and then 9 gives "9 4 ", with a space after the last id
   // too.
   for (U32 i = mSelected.size(); i-- > 0;)
   {
      char id[16];
      const S32 n = std::snprintf(id, sizeof(id), "%d ", mSelected[i]);
      // Stops at a whole id, so a long selection is shortened but no number is cut in two.
      if (length + size_t(n) > ListBytes)
      {
         Con::printError("GuiTreeViewCtrl::getSelectedItemList - Not enough room to return our object list");
         break;
      }
      // The extra byte copies the terminator, which keeps the buffer a valid string after each
      // step.
      std::memcpy(out + length, id, size_t(n) + 1);
      length += size_t(n);
   }
   return out;
}

//------------------------------------------------------------------------------
// Wake, sleep and the periodic refresh

bool GuiTreeViewCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   const SimObjectId self = getId();
   // True is returned for a deleted control, since nothing of it may be touched any more.
   if (!stillHere(self, this))
      return true;
   // The tree's glyphs come from the profile's bitmap array, so without one the control does not
   // wake.
   if (mProfile->constructBitmapArray() < 1)
   {
      Con::printWarning("GuiTreeViewCtrl::onWake - profile %s has no bitmap array to draw the tree's glyphs from",
                        mProfile->getName() ? mProfile->getName() : mProfile->getIdText());
      return false;
   }
   mGlyphTexture = mProfile->mTextureHandle;
   if (mGlyphTexture)
      mGlyphTexture.setFilterNearest();

   if (mDestroyOnSleep)
   {
      // Anything inserted while asleep is thrown away here, and the script's onWake is expected to
      // fill the empty tree.
      destroyTree();
      callScript("onWake");
      if (!stillHere(self, this))
         return true;
      const bool defined = isMethod("onDefineIcons") && strToBool(Con::callMethod(this, 1, "onDefineIcons"));
      if (!stillHere(self, this))
         return true;
      // The default icons are loaded unless onDefineIcons exists and returns true.
      if (!defined)
         buildIconTable(nullptr);
   }
   else
   {
      // Items made while asleep were measured without a font.
      for (Item *item : mItems)
         if (item)
            item->measureText();
   }
   if (mProfile->mAutoSizeHeight)
   {
      const S32 fontHeight = mFont ? S32(mFont->getHeight()) : 0;
      const S32 glyphHeight = mProfile->mBitmapArrayRects.size() ? mProfile->mBitmapArrayRects[0].extent.y : 0;
      // Takes the taller of the font and the first glyph, so 14 and 16 give 16. This replaces the
      // itemHeight field at each wake.
      mItemHeight = std::max(fontHeight, glyphHeight);
   }
   // Forced because the font, the item height or the measured widths may have changed even if the
   // tree has not.
   mStateBits |= RebuildVisible;
   ensureRows();
   return true;
}

void GuiTreeViewCtrl::onSleep()
{
   Parent::onSleep();
   mGlyphTexture = TextureRef();
   // Runs after the parent's onSleep; the objects shown by inspector items are left alone.
   if (mDestroyOnSleep)
      destroyTree();
}

void GuiTreeViewCtrl::beforeRender()
{
   Parent::beforeRender();
   if (mRoot)
   {
      mRefreshCounter++;
      // The rows are rebuilt once every RefreshInterval + 1 frames even with no bit set, because
      // an object may be deleted or have its expanded flag changed without the tree being told.
      if (mRefreshCounter > RefreshInterval)
      {
         buildVisibleTree(false);
         mRefreshCounter = 0;
      }
   }
   // Does nothing right after the refresh, which has cleared the bit, unless the build itself
   // changed the tree.
   ensureRows();
}

//------------------------------------------------------------------------------
// The added operations' defaults

bool GuiTreeViewCtrl::onVirtualParentExpand(Item *) { return true; }

// Both defaults leave the item as it is. The callers here ignore the returned value, so an
// override cannot stop the opening or closing by returning false.
bool GuiTreeViewCtrl::onVirtualParentCollapse(Item *) { return true; }
