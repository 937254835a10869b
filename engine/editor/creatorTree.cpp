/*
 * Keeps a tree of owned nodes and a flat list of raw pointers to the rows now showing. Adding a
 * node, or clicking a row, changes the tree and then runs buildVisible, which walks the open
 * groups, sets each row's depth, measures the widest line and resizes the cell grid. Mouse and
 * drawing code use the row number as an index into that list, so it must be rebuilt after a change
 * of structure or expansion. The script methods at the end name nodes by id and look them up on
 * each call.
 */
#include "editor/creatorTree.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "dgl/dgl.h"
#include "dgl/gFont.h"
#include "platform/platformString.h"

#include <algorithm>
#include <cctype>

ImplementConsoleClass(CreatorTree);

//------------------------------------------------------------------------------
// Nodes

void CreatorTree::Node::setExpanded(bool expanded)
{
   if (expanded)
   {
      // The call climbs to the root, so a node opened by code has no closed group above it.
      if (parent)
         parent->setExpanded(true);
      flags |= Expanded;
      return;
   }
   if (isRoot())
      return;
   if (isGroup())
      for (const std::unique_ptr<Node> &child : children)
         child->setExpanded(false);
   // Closing drops the selection here and, through the recursion, on what lies below, so no hidden
   // row stays selected.
   flags &= ~U32(Expanded | Selected);
}

bool CreatorTree::Node::isLastChild() const
{
   // A node without a parent counts as last. The drawing code uses this to decide where a
   // connecting line ends.
   return !parent || parent->children.empty() || parent->children.back().get() == this;
}

bool CreatorTree::Node::holdsItem() const
{
   // Groups that hold nothing but empty groups give false. The search ends at the first item
   // found.
   for (const std::unique_ptr<Node> &child : children)
      if (!child->isGroup() || child->holdsItem())
         return true;
   return false;
}

//------------------------------------------------------------------------------
// The tree

CreatorTree::CreatorTree() : mNextId(0), mTabSize(TabSize), mWidestLine(0), mTextMargin(TextMargin)
{
   clear();
}

CreatorTree::~CreatorTree() = default;

void CreatorTree::clear()
{
   // The row list points into the tree, so it is emptied before the old root and its nodes are
   // destroyed.
   mVisible.clear();
   mRoot.reset(new Node);
   mRoot->flags = Node::Group | Node::Expanded | Node::Root;
   mRoot->id = 0;
   // Numbering starts again, so an id kept from before the clear may later name a different node.
   mNextId = 1;
   mCellSize.set(mWidestLine + 1, RowHeight);
   setCellCount(Point2I(1, 0));
}

CreatorTree::Node *CreatorTree::findNode(S32 id) const
{
   // Children are pushed in reverse, so the first child is popped first and nodes are met in the
   // order they are shown.
   std::vector<Node *> pending(1, mRoot.get());
   while (!pending.empty())
   {
      Node *node = pending.back();
      pending.pop_back();
      if (node->id == id)
         return node;
      if (node->isGroup())
         for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(child->get());
   }
   return nullptr;
}

S32 CreatorTree::getSelected() const
{
   std::vector<const Node *> pending(1, mRoot.get());
   while (!pending.empty())
   {
      const Node *node = pending.back();
      pending.pop_back();
      if (node->isSelected())
         return node->id;
      // Unlike findNode, this pushes the children of any node without testing for a group.
      for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
         pending.push_back(child->get());
   }
   return -1;
}

CreatorTree::Node *CreatorTree::append(Node *parent, U32 flags, const char *name, const char *value)
{
   std::unique_ptr<Node> node(new Node);
   node->flags = flags;
   node->id = mNextId++;
   node->parent = parent;
   node->name = StringTable->insert(name ? name : "");
   // A null value stays null here, as it does for groups; nodeText turns it into an empty string
   // for script.
   node->value = value ? StringTable->insert(value) : nullptr;
   Node *added = node.get();
   parent->children.push_back(std::move(node));
   // Each add lays out all the rows again, which also clears the selection.
   buildVisible();
   return added;
}

S32 CreatorTree::addGroup(S32 parentId, const char *name)
{
   Node *parent = findNode(parentId);
   if (!parent || !parent->isGroup())
      return -1;
   for (const std::unique_ptr<Node> &child : parent->children)
      if (strCompareNoCase(child->name, name) == 0)
         return child->id;
   return append(parent, Node::Group, name, nullptr)->id;
}

S32 CreatorTree::addItem(S32 parentId, const char *name, const char *value)
{
   Node *parent = findNode(parentId);
   if (!parent || !parent->isGroup())
      return -1;
   return append(parent, 0, name, value)->id;
}

bool CreatorTree::fileNameMatch(const char *world, const char *type, const char *fileName)
{
   // The name must be strictly longer than the type, which leaves enough characters after the
   // first letter. World "desert" and type "tree" accept "dTree01": 7 is more than 4, the d agrees
   // and "Tree" follows.
   const dsize_t typeLength = strLength(type);
   if (strLength(fileName) <= typeLength)
      return false;
   if (std::tolower(U8(fileName[0])) != std::tolower(U8(world[0])))
      return false;
   return strCompareNNoCase(fileName + 1, type, typeLength) == 0;
}

//------------------------------------------------------------------------------
// The visible rows

void CreatorTree::buildVisible()
{
   mWidestLine = 0;
   mVisible.clear();
   buildVisible(mRoot.get(), 0);
   mCellSize.set(mWidestLine + 1, RowHeight);
   setCellCount(Point2I(1, S32(mVisible.size())));
}

void CreatorTree::buildVisible(Node *node, S32 depth)
{
   // Without a loaded font the text counts as zero wide, but the rows are still built.
   GFont *font = mProfile && mProfile->mFont.isLoaded() ? mProfile->mFont.operator->() : nullptr;
   for (const std::unique_ptr<Node> &child : node->children)
   {
      child->flags &= ~U32(Node::Selected);
      child->depth = depth;
      mVisible.push_back(child.get());
      const S32 textWidth = font ? font->measure(reinterpret_cast<const UTF8 *>(child->name)) : 0;
      // Indent, margin and text add up: at depth 1 a text 40 wide gives 40 + 2 * 11 + 5 = 67. The
      // caller makes the cell one wider. The text position in drawCell uses the same sum and must
      // change with it.
      mWidestLine = std::max(mWidestLine, textWidth + (depth + 1) * mTabSize + mTextMargin);
      if (child->isGroup() && child->isExpanded())
         buildVisible(child.get(), depth + 1);
   }
}

bool CreatorTree::onWake()
{
   if (!Parent::onWake())
      return false;
   mTabSize = TabSize;
   // Nodes may have been added while no font was loaded, so the rows are measured again on waking.
   buildVisible();
   return true;
}

//------------------------------------------------------------------------------
// Mouse

void CreatorTree::onMouseUp(const GuiEventInfo &)
{
   // The press has already set the selection, so the command run by this release can read it.
   onAction();
}

void CreatorTree::onMouseDown(const GuiEventInfo &event)
{
   const Point2I point = toLocal(event.mousePoint);
   if (point.x < 0 || mCellSize.x <= 0 || mCellSize.y <= 0)
      return;
   // Integer division rounds toward zero, so a point just above the list (-5 / 11) would land in
   // row 0. It is given row -1 instead.
   const Point2I cell(point.x / mCellSize.x, point.y < 0 ? -1 : point.y / mCellSize.y);
   if (!cellInArray(cell) || U32(cell.y) >= mVisible.size())
      return;
   Node *node = mVisible[U32(cell.y)];
   const S32 indent = mTabSize * node->depth;
   bool doubleClick = event.mouseClickCount > 1;
   if (point.x < indent)
      return;
   // The expand box is the first tab width after the indent: at depth 2 that is x from 22 to 32. A
   // press there toggles once, and doubleClick is cleared so that the second press of a double
   // click does not toggle twice.
   if (node->isGroup() && !node->children.empty() && point.x < indent + mTabSize)
   {
      node->setExpanded(!node->isExpanded());
      buildVisible();
      doubleClick = false;
   }
   if (doubleClick)
      node->setExpanded(!node->isExpanded());
   // The rebuild clears the flag on the rows, so the clicked node is marked afterwards. The node
   // pointer survives, as only the row list is refilled.
   buildVisible();
   node->flags |= Node::Selected;
   invalidate();
}

void CreatorTree::onMouseDragged(const GuiEventInfo &) {}

//------------------------------------------------------------------------------
// Drawing

void CreatorTree::drawCell(Point2I cellOffset, Point2I cell, bool, bool)
{
   if (!mProfile || cell.y < 0 || U32(cell.y) >= mVisible.size())
      return;
   const Node *node = mVisible[U32(cell.y)];
   const S32 a = cellOffset.x, b = cellOffset.y;
   const S32 c = a + mTabSize * node->depth;
   const ColorI &line = mProfile->mFontColor;
   if (node->isGroup())
   {
      dgl::FillRectCorners(Point2I(c + 2, b + 1), Point2I(c + 10, b + 9), mProfile->mFillColor);
      dgl::DrawRectCorners(Point2I(c + 2, b + 1), Point2I(c + 10, b + 9), line);
      dgl::DrawLineXY(c + 4, b + 5, c + 9, b + 5, line);
      // The upright stroke turns the minus sign into a plus for a closed group.
      if (!node->isExpanded())
         dgl::DrawLineXY(c + 6, b + 3, c + 6, b + 8, line);
   }
   else
   {
      dgl::DrawLineXY(c + 6, b + 5, c + 11, b + 5, line);
      if (node->isLastChild())
         dgl::DrawLineXY(c + 6, b - 1, c + 6, b + 5, line);
      else
         dgl::DrawLineXY(c + 6, b - 5, c + 6, b + 11, line);
   }
   // Each ancestor with a later sibling gets a line through this row in its own column, which
   // joins that ancestor to the sibling further down. The root has no row and is left out.
   for (const Node *ancestor = node->parent; ancestor && !ancestor->isRoot(); ancestor = ancestor->parent)
      if (!ancestor->isLastChild())
      {
         const S32 x = a + mTabSize * ancestor->depth + 6;
         dgl::DrawLineXY(x, b - 2, x, b + 11, line);
      }

   // Selection wins over the other colours. Then groups with an item somewhere below are dark red
   // and items dark blue, while groups without items keep the font colour.
   ColorI colour = mProfile->mFontColor;
   if (node->isSelected())
      colour = mProfile->mFontColorHL;
   else if (node->isGroup() && node->holdsItem())
      colour.set(128, 0, 0, 255);
   else if (!node->isGroup())
      colour.set(0, 0, 128, 255);
   GFont *font = mProfile->mFont.isLoaded() ? mProfile->mFont.operator->() : nullptr;
   if (!font)
      return;
   dgl::SetBitmapTint(colour.toColorF());
   dgl::DrawString(font, Point2I(a + (node->depth + 1) * mTabSize + mTextMargin, b),
                   reinterpret_cast<const UTF8 *>(node->name));
}

//------------------------------------------------------------------------------
// Script methods

namespace
{
const char *nodeText(InternedString text) { return text ? text : ""; }
} // namespace

ConsoleMethod(CreatorTree, addGroup, S32, 4, 4, "(string group, string name, string value)")
{
   return object->addGroup(strToInt(argv[2]), argv[3]);
}

ConsoleMethod(CreatorTree, addItem, S32, 5, 5, "(Node group, string name, string value)")
{
   return object->addItem(strToInt(argv[2]), argv[3], argv[4]);
}

ConsoleMethod(CreatorTree, fileNameMatch, bool, 5, 5, "(string world, string type, string filename)")
{
   return CreatorTree::fileNameMatch(argv[2], argv[3], argv[4]);
}

ConsoleMethod(CreatorTree, getSelected, S32, 2, 2, "Return a handle to the currently selected item.")
{
   return object->getSelected();
}

ConsoleMethod(CreatorTree, isGroup, bool, 3, 3, "(Group g)")
{
   const CreatorTree::Node *node = object->findNode(strToInt(argv[2]));
   return node && node->isGroup();
}

ConsoleMethod(CreatorTree, getName, const char *, 3, 3, "(Node item)")
{
   const CreatorTree::Node *node = object->findNode(strToInt(argv[2]));
   return node ? nodeText(node->name) : "";
}

ConsoleMethod(CreatorTree, getValue, const char *, 3, 3, "(Node n)")
{
   const CreatorTree::Node *node = object->findNode(strToInt(argv[2]));
   return node ? nodeText(node->value) : "";
}

ConsoleMethod(CreatorTree, clear, void, 2, 2, "Clear the tree.")
{
   object->clear();
}

ConsoleMethod(CreatorTree, getParent, S32, 3, 3, "(Node n)")
{
   const CreatorTree::Node *node = object->findNode(strToInt(argv[2]));
   // Nodes at the top level give 0, the root's id; the root itself and an unknown id give -1.
   return node && node->parent ? node->parent->id : -1;
}
