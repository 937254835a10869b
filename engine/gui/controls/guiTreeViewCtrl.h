// GuiTreeViewCtrl: a tree of items shown one row per visible item, as a
// one-column array (normally inside a scroll control). A script item has a
// text, a value and two images of its own; an inspector item stands for a
// simulation object and takes its text and expansion from it. Parents show
// an expander glyph from the profile's bitmap array; rows are indented by
// depth and joined by line glyphs; items are selected by mouse, keys and
// script.
//
// Invariants a caller must know:
// - Item ids are 1 or more: an item's place in the item table plus one. A
//   removed item's record goes to a free list and its id is reused by the
//   next item made (last removed, first reused). Ids are 32-bit.
// - The rows are a cache of the tree: structural changes mark them stale
//   and they are rebuilt before anything reads them (drawing, hit tests,
//   keys, selection queries), on every 31st frame while there is a root,
//   and by buildVisibleTree. An item removed leaves the rows, the selection
//   (mSelectedItems and its id in mSelected) and the hover and drag rows at
//   once; nothing keeps a pointer to a freed or recycled record.
// - An item's Selected bit is set exactly while it is in mSelectedItems
//   (while clearSelection runs its callbacks, the items still to be
//   deselected keep the bit and have left the list).
// - mSelected (ids to select, item ids or object ids) survives destroyTree,
//   so a rebuilt tree selects the same items again as their rows appear.
// - Every script callback (selection callbacks, "AltCommand", "onKeyDown",
//   "onRightMouseDown") may delete the tree or change the selection: the
//   tree touches nothing after a callback that deleted it, and loops over
//   the selection run over a copy, so they always end.
// - Building the rows walks the tree with an explicit stack: any depth is
//   safe; the depth stored per row saturates at 65,535.
// - "itemHeight" below 1 acts as 1 and a negative "tabSize" as 0.
// - An item measures its text in the profile the control had when its
//   record was made; a deleted profile leaves it measuring nothing.
// - Inspector moves (drops, Alt+arrows, moveItemUp/Down) keep the object
//   sets in step with the rows: a move that a new set would refuse (a group
//   into itself) or that would leave an object in no set moves nothing.
// - deleteSelection deletes only objects: the selected inspector items'
//   objects, or the ids of mSelected that were given as object ids. The
//   root group, the start-up sets and groups holding them are never
//   deleted; once the tree itself is deleted, nothing touches it.
// - Main thread only.
#pragma once
#include "console/simObject.h"
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "gui/controls/guiArrayCtrl.h"

class SimSet;

class GuiTreeViewCtrl : public GuiArrayCtrl
{
   DeclareConsoleClass(GuiTreeViewCtrl, GuiArrayCtrl);

public:
   typedef S32 TreeItemId;

   enum
   {
      IconCount = 32,
      RefreshInterval = 30,
      /// Icon number stored for an item made with icon 0.
      DefaultIcon = 29,
      MaxTabLevel = 0xFFFF,
   };

   /// The profile bitmap array's glyphs, by rectangle index.
   enum Glyph
   {
      GlyphWidth = 0,
      GlyphLeafLast = 1,
      GlyphLeafMiddle = 2,
      GlyphFirstExpandedLast = 3,
      GlyphFirstExpandedMiddle = 4,
      GlyphExpandedLast = 5,
      GlyphExpandedMiddle = 6,
      GlyphFirstCollapsedLast = 7,
      GlyphFirstCollapsedMiddle = 8,
      GlyphCollapsedLast = 9,
      GlyphCollapsedMiddle = 10,
      GlyphLine = 11,
      GlyphHover = 12,
   };

   /// The control's state bits.
   enum State
   {
      RebuildVisible = 0x1,
      IsEditable = 0x4,
      ShowTreeLines = 0x8,
      BuildingVisTree = 0x10,
   };

   /// What a hit test found on a row.
   enum HitFlags
   {
      OnIndent = 1,
      OnImage = 2,
      OnText = 4,
      OnRow = 8,
   };

   /// Where a drag would drop: onto the row, above it or below it.
   enum DragPlace
   {
      DropOnto = 0,
      DropAbove = 1,
      DropBelow = 2,
   };

   struct Item
   {
      enum Flags
      {
         Selected = 0x01,
         Expanded = 0x02,
         MouseOverBmp = 0x08,
         MouseOverText = 0x10,
         InspectorData = 0x20,
         VirtualParent = 0x40,
      };

      Item();
      ~Item();

      bool isInspectorData() const { return (mState & InspectorData) != 0; }
      bool isSelected() const { return (mState & Selected) != 0; }
      bool isVirtualParent() const { return (mState & VirtualParent) != 0; }
      /// Has a child, or is a virtual parent (a script item, or an
      /// inspector item whose object is a set with members).
      bool isParent() const;
      /// A script item's Expanded bit; an inspector item's object's
      /// expanded bit (collapsed once the object is gone).
      bool isExpanded() const;
      void setExpanded(bool expanded);
      bool hasObject() const { return isInspectorData() && !mObject.isNull(); }
      /// The item after this one in a walk of root's subtree (this one
      /// under root), its children first unless enter is false; null once
      /// the walk is back at root.
      Item *nextInSubtree(const Item *root, bool enter = true) const;

      // Kind-guarded accessors: the wrong kind prints an error and reads
      // null (text, value, object) or 0 (images), or changes nothing.
      void setNormalImage(S8 image);
      void setExpandedImage(S8 image);
      S8 getNormalImage() const;
      S8 getExpandedImage() const;
      void setText(const char *text);
      void setValue(const char *value);
      const char *getText() const;
      const char *getValue() const;
      void setObject(SimObject *object);
      SimObject *getObject() const;

      /// Measures the display text in the profile's font (0 without one).
      void measureText();

      U32 mState;
      /// Null once the profile is deleted (the tree watches every profile
      /// its records name).
      GuiControlProfile *mProfile;
      TreeItemId mId;
      U16 mTabLevel;
      Item *mParent;
      Item *mChild;
      Item *mNext;
      Item *mPrevious;
      S32 mIcon;
      S32 mTextWidth;
      S8 mNormalImage;
      S8 mExpandedImage;
      char *mText;    ///< owned; script items only
      char *mValue;   ///< owned; script items only
      SimObjectRef<SimObject> mObject;
      /// The row the last rebuild put the item in (valid while that row
      /// still holds it).
      S32 mRow;
   };

   /// The text a row shows, held while it is measured or drawn: a script
   /// item's text, or an inspector item's "id: class - name",
   /// "id: class [internal name]" or "id: class" (empty once the object is
   /// gone).
   class DisplayText
   {
   public:
      explicit DisplayText(const Item *item);
      ~DisplayText();
      const char *text() const { return mText; }

   private:
      const char *mText;
      char *mOwned;
      DisplayText(const DisplayText &) = delete;
      DisplayText &operator=(const DisplayText &) = delete;
   };

   GuiTreeViewCtrl();
   ~GuiTreeViewCtrl() override;
   static void declareFields();

   // Items.
   TreeItemId insertItem(TreeItemId parentId, const char *text, const char *value = "",
                         const char *iconClassName = "", S16 normalImage = 0, S16 expandedImage = 0);
   bool removeItem(TreeItemId id);
   void removeAllChildren(TreeItemId id);
   bool editItem(TreeItemId id, const char *text, const char *value);
   bool setItemExpanded(TreeItemId id, bool expand);
   bool scrollVisible(Item *item);
   bool scrollVisible(TreeItemId id);
   void buildVisibleTree(bool forceFull = false);
   /// Loads the colon-separated icon paths (up to a tab) into icons 0 to 31;
   /// null loads the default list. Always true.
   bool buildIconTable(const char *iconList);
   /// Inspector mode: the tree is emptied and shows the set as its root
   /// item; its members get items as their set's row is built expanded.
   /// Only an editable tree takes drops and Alt+arrow moves.
   void open(SimSet *set, bool okToEdit);
   /// An item for the object, last child of parent (or first top item).
   Item *addInspectorDataItem(Item *parent, SimObject *object);
   static S32 iconIndexForClass(const char *className);

   // Structural editing (inspector mode).
   /// Swaps the item with its previous sibling (it must have a parent);
   /// an inspector item's object moves the same way in its set.
   bool moveItemUp(TreeItemId id);
   /// Swaps the item with its next sibling; the set follows.
   bool moveItemDown(TreeItemId id);
   /// Deletes the selected items' objects (and their items), or with no
   /// item selected the objects named in mSelected.
   void deleteSelection();
   /// Sets "locked" on the objects of the selected inspector items.
   void lockSelection(bool locked);
   /// The set an item's objects belong to: the object of the first
   /// inspector item from start upward, when it is a set.
   static SimSet *owningSet(const Item *start);
   /// Whether adding the object to the set is taken (a group never takes
   /// itself or a group that holds it; no set takes itself).
   static bool setAccepts(SimSet *set, SimObject *object);
   TreeItemId getInstantGroupItem() const { return mInstantGroup; }
   static const char *defaultIconList();

   // Selection.
   void addSelection(S32 id);
   void removeSelection(S32 id);
   bool setItemSelected(S32 id, bool select);
   void clearSelection();

   // Queries.
   Item *getItem(TreeItemId id) const;
   TreeItemId getChild(TreeItemId id) const;
   TreeItemId getParentItem(TreeItemId id) const;
   TreeItemId getNextSibling(TreeItemId id) const;
   TreeItemId getPrevSibling(TreeItemId id) const;
   const char *getItemText(TreeItemId id) const;
   const char *getItemValue(TreeItemId id) const;
   TreeItemId findItemByName(const char *text) const;
   TreeItemId findItemByObjectId(S32 objectId) const;
   /// The texts from the root down to the item joined by the delimiter
   /// (interned; empty on error).
   const char *getTextToRoot(TreeItemId id, const char *delimiter) const;
   /// The ids of mSelected, newest first, each followed by a space.
   const char *getSelectedItemList() const;
   S32 getItemCount() const { return mItemCount; }
   TreeItemId getFirstRootItem() const { return mRoot ? mRoot->mId : 0; }
   TreeItemId getSelectedItem() const { return mSelectedItem; }
   /// The object id of the item last reported selected, -1 unless it is an
   /// inspector item whose object exists.
   S32 getSelectedObject() const;
   S32 getSelectedItemsCount() const { return S32(mSelectedItems.size()); }
   /// The selected items, most recently selected first.
   Item *getSelectedItemAt(U32 index) const { return mSelectedItems[mSelectedItems.size() - 1 - index]; }

   // Rows (rebuilt first when stale).
   S32 getRowCount();
   Item *getRowItem(S32 row);
   S32 getMaxRowWidth() const { return mMaxWidth; }
   /// Rebuilds made so far (for tools that check refresh timing).
   U32 getRebuildCount() const { return mRebuildCount; }
   U32 getStateBits() const { return mStateBits; }
   const TextureRef &getIcon(S32 index) const { return mIconTable[index]; }
   S32 getDragPlace() const { return mDragMidPoint; }
   S32 getCurrentDragCell() const { return mCurrentDragCell; }

   /// The item and part under a canvas point; false when no item is there.
   using GuiControl::hitTest;
   bool hitTest(const Point2I &canvasPoint, Item *&item, U32 &flags);

   // GuiControl and GuiArrayCtrl operations.
   void onDeleteNotify(SimObject *object) override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void beforeRender() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseMove(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void onMouseEnter(const GuiEventInfo &event) override;
   void onMouseLeave(const GuiEventInfo &event) override;
   void onRightMouseDown(const GuiEventInfo &event) override;
   void onMiddleMouseDown(const GuiEventInfo &event) override;
   bool onKeyDown(const GuiEventInfo &event) override;
   void drawCell(Point2I offset, Point2I cell, bool selected, bool mouseOver) override;

   // The operations it adds.
   virtual bool onVirtualParentBuild(Item *item, bool forceFull = false);
   virtual bool onVirtualParentExpand(Item *item);
   virtual bool onVirtualParentCollapse(Item *item);
   virtual void onItemSelected(Item *item);

   // Persistent fields.
   S32 mTabSize;
   S32 mTextOffset;
   bool mFullRowSelect;
   S32 mItemHeight;
   bool mDestroyOnSleep;
   bool mSupportMouseDragging;
   bool mMultipleSelections;
   bool mDeleteObjectAllowed;
   bool mDragToItemAllowed;

protected:
   Item *createItem(S32 icon);
   /// Unlinks one item (its descendants already gone), drops it from every
   /// list and puts its record on the free list; the id.
   TreeItemId destroyItem(Item *item);
   void destroyTree();
   /// Lists the item and, when it is expanded or forceFull is set, its
   /// descendants, from the given depth (an explicit stack, no recursion).
   void buildItem(Item *item, U32 level, bool forceFull);
   void syncSelection();
   /// Rebuilds the rows when a change marked them stale.
   void ensureRows();
   /// Deepest-first removal of every descendant of the item.
   void destroyChildren(Item *item);
   bool isLiveItem(const Item *item) const;
   /// The inspector item whose object has the id, or null.
   Item *findInspectorItem(S32 objectId) const;
   /// The id mSelected holds for the item: its object's id for an
   /// inspector item with an object, else its item id.
   static S32 selectionIdOf(const Item *item);
   void unlinkItem(Item *item);
   /// Link a lone item: right after previous (with previous's parent), as
   /// parent's first or last child, or (no parent) at the front of the top.
   void linkAfter(Item *item, Item *previous);
   void linkFirstChild(Item *item, Item *parent);
   void linkLastChild(Item *item, Item *parent);
   /// Swaps an item with its next sibling.
   void swapWithNext(Item *item);
   /// Appends items for the members of the item's set that no item below
   /// it (or above it, which would nest a set in itself) stands for.
   void addMemberItems(Item *item, const SimObject *skip = nullptr);
   /// A new, unlinked inspector item standing for the object.
   Item *createInspectorItem(SimObject *object);
   /// The objects of the inspector items below moved reached through
   /// script items (inspector items are not entered: their members move
   /// with them).
   static void collectChildObjects(const Item *moved, Vector<SimObject *> &objects);
   /// Moves those objects from the old set to the new one.
   void moveChildObjects(Item *moved, SimSet *oldSet, SimSet *newSet);
   /// Reorders the item's object in the set to stand where its row does:
   /// right before the next sibling's object, or right after the previous
   /// one's (the nearest inspector siblings whose objects are members).
   void followSiblings(Item *item, SimSet *set);
   /// Whether the sets take an item moved (in the rows) from oldParent:
   /// its object, or its script children's objects, must be accepted by
   /// the new set and never left in no set.
   bool setsTakeMove(const Item *item, const Item *oldParent) const;
   /// Mirrors a row move that setsTakeMove accepted in the sets; false when
   /// script run by the sets destroyed the items (or the tree).
   bool applyMove(Item *item, Item *oldParent);
   /// After a swap among siblings: the object follows in its set and the
   /// rows are rebuilt.
   void followOwningSet(Item *item);
   /// Puts a moved item back at its old place.
   void undoMove(Item *item, Item *oldParent, Item *oldPrevious);
   /// Links a dropped item at the place by the target (onto, above, below).
   void placeDropped(Item *item, Item *target, S32 place);
   /// Completes a drag: moves the selected items (and their objects) to
   /// the drop place, or refuses and moves nothing.
   void dropSelection(const Point2I &canvasPoint);
   /// Alt with an arrow key on an editable tree: outdent, indent or move
   /// the item among its siblings. True when the key was one of the four.
   bool moveByKey(Item *item, U16 keyCode);

   // Geometry and glyphs.
   S32 itemHeight() const { return mItemHeight < 1 ? 1 : mItemHeight; }
   S32 tabSize() const { return mTabSize < 0 ? 0 : mTabSize; }
   /// Pixels of indentation of a row at the depth (clamped to fit).
   S32 indentOf(U32 tabLevel) const;
   bool hasGlyph(S32 glyph) const;
   S32 glyphWidth(S32 glyph) const;
   void drawGlyph(S32 glyph, const Point2I &at) const;
   /// The connector glyph of a row.
   S32 connectorGlyph(const Item *item) const;
   /// Clears the hover bits of the item in a row (when there is one).
   void clearRowHover(S32 row);
   void selectOnly(Item *current, Item *target);

   Vector<Item *> mItems;
   Vector<Item *> mVisibleItems;
   /// Selected items, most recent LAST (read through getSelectedItemAt).
   Vector<Item *> mSelectedItems;
   /// Ids to select, most recent LAST.
   Vector<S32> mSelected;
   /// The entries of mSelected given as object ids (an id that named no
   /// item): only these may delete objects in deleteSelection.
   Vector<S32> mSelectedObjectIds;
   S32 mItemCount;
   Item *mItemFreeList;
   Item *mRoot;
   S32 mInstantGroup;
   S32 mMaxWidth;
   S32 mSelectedItem;
   U32 mStateBits;
   TextureRef mIconTable[IconCount];
   S32 mTempItem;   ///< last drop row
   S32 mCurrentDragCell;
   S32 mPreviousDragCell;
   S32 mDragMidPoint;
   bool mDragged;
   S32 mRefreshCounter;
   /// Counts destroyTree calls, so that a move can tell that script it ran
   /// destroyed every item.
   U32 mTreeGeneration;
   U32 mRebuildCount;
   /// The item the last insert appended, so that appending in order does
   /// not walk the sibling chain (checked live before use).
   Item *mLastInserted;
   Item *mLastTopItem;
   TextureRef mGlyphTexture;
   /// The profiles the item records measure in, each watched once (one
   /// reference per record would make freeing a large tree quadratic).
   Vector<GuiControlProfile *> mItemProfiles;
};
