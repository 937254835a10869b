/*
 * Paints the button state as nested outlines, with the children drawn last in every state.
 */
#include "gui/controls/guiBorderButtonCtrl.h"

#include "dgl/dgl.h"

ImplementConsoleClass(GuiBorderButtonCtrl);

void GuiBorderButtonCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   if (mActive)
   {
      const RectI bounds(offset, mBounds.extent);
      const ColorI &color = mProfile->mFontColorHL;
      // Inset by 2, this lies just inside the pair at insets 0 and 1: 100 by 20 becomes 96 by 16.
      if (mHighlighted)
         dgl::DrawRect(RectI(bounds.point.x + 2, bounds.point.y + 2, bounds.extent.x - 4, bounds.extent.y - 4), color);
      if (mStateOn || mDepressed)
      {
         dgl::DrawRect(bounds, color);
         dgl::DrawRect(RectI(bounds.point.x + 1, bounds.point.y + 1, bounds.extent.x - 2, bounds.extent.y - 2), color);
      }
   }
   drawChildren(offset, updateRect);
}
