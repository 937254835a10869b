// CreatorTree: the object creator's list. Script fills a tree of groups and
// items (an item's value is typically the script that makes the object); the
// control shows the expanded part as one indented row per node with expand
// boxes and connecting lines. A click selects a row and a release runs the
// control's Command, which reads the selection through getSelected.
//
// Invariants a caller must know:
// - Ids are unique in the tree and given in creation order; the root is 0
//   and after clear the first new node is 1 again.
// - The selection is a flag on the nodes; rebuilding the visible rows (any
//   add, any expand or collapse) clears it, except on the row just clicked.
// - Main thread only.
#pragma once
#include "core/stringTable.h"
#include "gui/controls/guiArrayCtrl.h"

#include <memory>
#include <vector>

class CreatorTree : public GuiArrayCtrl
{
   DeclareConsoleClass(CreatorTree, GuiArrayCtrl);

public:
   enum
   {
      RowHeight = 11,
      TabSize = 11,
      TextMargin = 5,
   };

   class Node
   {
   public:
      enum Flags
      {
         Group = 1,
         Expanded = 2,
         Selected = 4,
         Root = 8,
      };

      bool isGroup() const { return (flags & Group) != 0; }
      bool isExpanded() const { return (flags & Expanded) != 0; }
      bool isSelected() const { return (flags & Selected) != 0; }
      bool isRoot() const { return (flags & Root) != 0; }
      /// Expanding opens the ancestors first; collapsing closes every child
      /// group too and leaves a root open.
      void setExpanded(bool expanded);
      bool isLastChild() const;
      /// True when an item lies anywhere below this node.
      bool holdsItem() const;

      U32 flags = 0;
      S32 id = 0;
      S32 depth = 0;
      Node *parent = nullptr;
      std::vector<std::unique_ptr<Node>> children;
      InternedString name = nullptr;
      InternedString value = nullptr;
   };

   CreatorTree();
   ~CreatorTree() override;
   static void declareFields() { Parent::declareFields(); }

   /// The child group of that name (case ignored, group or item) if there is
   /// one, else a new group; -1 when the parent is no group.
   S32 addGroup(S32 parentId, const char *name);
   /// A new item (no duplicate test); -1 when the parent is no group.
   S32 addItem(S32 parentId, const char *name, const char *value);
   /// The node with the id, found depth-first through groups only.
   Node *findNode(S32 id) const;
   /// The first selected node depth-first, or -1.
   S32 getSelected() const;
   void clear();
   void buildVisible();
   /// The file name is longer than the type, starts with the world's first
   /// letter and then spells the type (case ignored).
   static bool fileNameMatch(const char *world, const char *type, const char *fileName);

   const std::vector<Node *> &getVisible() const { return mVisible; }
   S32 getWidestLine() const { return mWidestLine; }

   bool onWake() override;
   void onMouseUp(const GuiEventInfo &event) override;
   void onMouseDown(const GuiEventInfo &event) override;
   void onMouseDragged(const GuiEventInfo &event) override;
   void drawCell(Point2I cellOffset, Point2I cell, bool selected, bool mouseOver) override;

private:
   Node *append(Node *parent, U32 flags, const char *name, const char *value);
   void buildVisible(Node *node, S32 depth);

   S32 mNextId;
   std::unique_ptr<Node> mRoot;
   std::vector<Node *> mVisible;
   S32 mTabSize;
   S32 mWidestLine;
   S32 mTextMargin;
};
