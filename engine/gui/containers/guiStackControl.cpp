/*
 * Lays the visible children of a container one after another along one axis and stretches them to
 * its full extent on the other. Adding, removing, reordering or resizing a child, waking, and
 * resizing the container all lead to updateStack, which picks the axis and direction and calls one
 * of the stackFrom methods. Those resize the children and may resize the container itself, which
 * calls back into updateStack; the shared mResizing flag ends that recursion.
 */
#include "gui/containers/guiStackControl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "math/mathBits.h"

ImplementConsoleClass(GuiStackControl);

namespace
{
   const EnumTable::Enums StackingTypeEntries[] = {
      {GuiStackControl::StackingVertical, "Vertical"},
      {GuiStackControl::StackingHorizontal, "Horizontal"},
      {GuiStackControl::StackingDynamic, "Dynamic"},
   };
   // The count must match the entries in the array above, so a new mode needs both changed.
   const EnumTable StackingTypeTable(3, StackingTypeEntries);

   const EnumTable::Enums HorizStackingEntries[] = {
      {GuiStackControl::LeftToRight, "Left to Right"},
      {GuiStackControl::RightToLeft, "Right to Left"},
   };
   const EnumTable HorizStackingTable(2, HorizStackingEntries);

   const EnumTable::Enums VertStackingEntries[] = {
      {GuiStackControl::TopToBottom, "Top to Bottom"},
      {GuiStackControl::BottomToTop, "Bottom to Top"},
   };
   const EnumTable VertStackingTable(2, VertStackingEntries);

   // Gives null for an object that is not a GuiControl and for a hidden one, so the stacking loops
   // leave neither room nor padding for them.
   GuiControl *visibleChild(SimObject *object)
   {
      GuiControl *child = dynamic_cast<GuiControl *>(object);
      return child && child->isVisible() ? child : nullptr;
   }
}

GuiStackControl::GuiStackControl()
   : mResizing(false), mPadding(0), mHorizStacking(LeftToRight), mVertStacking(TopToBottom),
     mStackingType(StackingVertical)
{
   mMinExtent.set(24, 24);
}

void GuiStackControl::declareFields()
{
   beginFieldGroup("Stacking");
   addFieldArray("StackingType", TypeEnum, FieldOffset(mStackingType, GuiStackControl), 1, &StackingTypeTable);
   addFieldArray("HorizStacking", TypeEnum, FieldOffset(mHorizStacking, GuiStackControl), 1, &HorizStackingTable);
   addFieldArray("VertStacking", TypeEnum, FieldOffset(mVertStacking, GuiStackControl), 1, &VertStackingTable);
   addField("Padding", TypeS32, FieldOffset(mPadding, GuiStackControl));
   endFieldGroup("Stacking");
   Parent::declareFields();
}

//------------------------------------------------------------------------------
// When stacking runs

bool GuiStackControl::reorder(SimObject *object, SimObject *target)
{
   if (!Parent::reorder(object, target))
      return false;
   updateStack();
   return true;
}

void GuiStackControl::addObject(SimObject *object)
{
   Parent::addObject(object);
   updateStack();
}

void GuiStackControl::removeObject(SimObject *object)
{
   Parent::removeObject(object);
   updateStack();
}

// The whole stack is laid out again, since one child's new size shifts its neighbours.
void GuiStackControl::onChildResized(GuiControl *) { updateStack(); }

bool GuiStackControl::onWake()
{
   if (!Parent::onWake())
      return false;
   updateStack();
   return true;
}

// Invalidates before and after the change so that both the old and the new area are covered. The
// extent is held to mMinExtent, and the parent is told before the children are restacked.
void GuiStackControl::resize(const Point2I &newPosition, const Point2I &newExtent)
{
   invalidate();
   mBounds.point = newPosition;
   mBounds.extent.set(newExtent.x > mMinExtent.x ? newExtent.x : mMinExtent.x,
                      newExtent.y > mMinExtent.y ? newExtent.y : mMinExtent.y);
   if (GuiControl *parent = getParent())
      parent->onChildResized(this);
   invalidate();
   updateStack();
}

//------------------------------------------------------------------------------
// Stacking

void GuiStackControl::updateStack()
{
   // Child and container resizes made while stacking arrive here again; without this return they
   // would restart the layout in the middle of its loop.
   if (mResizing)
      return;
   mResizing = true;
   const S32 width = mBounds.extent.x, height = mBounds.extent.y;
   const bool dynamic = mStackingType == StackingDynamic;
   // Dynamic follows the longer side: a 200 by 100 control stacks horizontally, a 100 by 200 one
   // vertically.
   if (mStackingType == StackingHorizontal || (dynamic && width > height))
   {
      if (mHorizStacking == LeftToRight)
         stackFromLeft();
   }
   else if (mStackingType == StackingVertical || (dynamic && height > width))
   {
      if (mVertStacking == TopToBottom)
         stackFromTop();
      else if (mVertStacking == BottomToTop)
         stackFromBottom();
   }
   mResizing = false;
}

void GuiStackControl::stackFromTop()
{
   // Without this return the total would be 0 and an empty control would shrink to its minimum
   // height.
   if (empty())
      return;
   S64 y = 0;
   for (SimObject *object : *this)
   {
      GuiControl *child = visibleChild(object);
      if (!child)
         continue;
      const S32 childHeight = child->getExtent().y;
      child->resize(Point2I(0, clampToS32(y)), Point2I(mBounds.extent.x, childHeight));
      y += S64(childHeight) + mPadding;
   }
   // Padding follows each visible child, the last included: heights 20 and 30 with padding 5 go to
   // 0 and 25 and give 60. A control 100 high then shrinks to 60, one 40 high grows to it.
   const S32 total = clampToS32(y);
   if (total > mBounds.extent.y)
      resize(mBounds.point, Point2I(mBounds.extent.x, total));
   else if (total < mBounds.extent.y)
      resize(mBounds.point, Point2I(mBounds.extent.x, total > mMinExtent.y ? total : mMinExtent.y));
}

// Keeps the container's height, so children that do not fit run to negative positions. With height
// 100, padding 5 and heights 20 and 30, the last child goes to 70 and the first to 45.
void GuiStackControl::stackFromBottom()
{
   // The last child lies on the bottom edge, each earlier one above it.
   S64 y = mBounds.extent.y;
   for (S32 i = S32(size()) - 1; i >= 0; i--)
   {
      GuiControl *child = visibleChild(at(U32(i)));
      if (!child)
         continue;
      const S32 childHeight = child->getExtent().y;
      y -= childHeight;
      child->resize(Point2I(0, clampToS32(y)), Point2I(mBounds.extent.x, childHeight));
      y -= mPadding;
   }
}

void GuiStackControl::stackFromLeft()
{
   S64 x = 0;
   for (SimObject *object : *this)
   {
      GuiControl *child = visibleChild(object);
      if (!child)
         continue;
      const S32 childWidth = child->getExtent().x;
      child->resize(Point2I(clampToS32(x), 0), Point2I(childWidth, mBounds.extent.y));
      x += S64(childWidth) + mPadding;
   }
   // Widens the container when the row needs more room but leaves a wider one as it is, unlike
   // stackFromTop, which also shrinks.
   if (x > mBounds.extent.x)
      resize(mBounds.point, Point2I(clampToS32(x), mBounds.extent.y));
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GuiStackControl, updateStack, void, 2, 2, "%stackCtrl.updateStack() - Restacks controls it owns")
{
   object->updateStack();
}
