// GuiStackControl: lays its visible children out one after another, top to
// bottom, bottom to top or left to right, with Padding after each, and fits
// its own size to what it holds.
//
// Invariants a caller must know:
// - The stack sizes its children itself: a child keeps its own height in a
//   vertical stack (its own width in a horizontal one) and takes the stack's
//   width (height); children are never told that the stack resized.
// - A vertical stack from the top becomes exactly as high as its children
//   plus one Padding each (never below its minimum height); a horizontal one
//   widens to fit but never narrows; one stacked from the bottom keeps its
//   size.
// - Stacking runs after every change of the children (added, removed,
//   reordered, resized), at wake, on updateStack and after the stack's own
//   resize; it does not re-enter itself.
#pragma once
#include "gui/core/guiControl.h"

class GuiStackControl : public GuiControl
{
   DeclareConsoleClass(GuiStackControl, GuiControl);

public:
   enum StackingType
   {
      StackingVertical = 4,
      StackingHorizontal = 5,
      StackingDynamic = 6,
   };
   enum HorizStacking
   {
      LeftToRight = 0,
      RightToLeft = 1,
   };
   enum VertStacking
   {
      TopToBottom = 2,
      BottomToTop = 3,
   };

   GuiStackControl();
   static void declareFields();

   bool reorder(SimObject *object, SimObject *target) override;
   void addObject(SimObject *object) override;
   void removeObject(SimObject *object) override;
   void resize(const Point2I &newPosition, const Point2I &newExtent) override;
   void onChildResized(GuiControl *child) override;
   bool onWake() override;

   /// Lays the children out by the stacking fields.
   void updateStack();

protected:
   void stackFromTop();
   void stackFromBottom();
   void stackFromLeft();

   bool mResizing;
   S32 mPadding;
   S32 mHorizStacking;
   S32 mVertStacking;
   S32 mStackingType;
};
