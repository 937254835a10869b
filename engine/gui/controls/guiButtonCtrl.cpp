/*
 * Draws a push button from its profile. onWake settles whether the profile's bitmap array is large
 * enough for a skin, each render reads that flag to choose the skin or the filled border, and the
 * caption and then the children go on top.
 */
#include "gui/controls/guiButtonCtrl.h"

#include "dgl/dgl.h"
#include "gui/core/guiControlRender.h"

ImplementConsoleClass(GuiButtonCtrl);

GuiButtonCtrl::GuiButtonCtrl() : mUsesBitmapArray(false)
{
   mBounds.extent.set(140, 30);
   mButtonText = StringTable->insert("", true);
}

bool GuiButtonCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mUsesBitmapArray = mProfile->constructBitmapArray() >= SkinRectangles;
   return true;
}

void GuiButtonCtrl::renderButton(Point2I offset)
{
   const bool pressed = mDepressed || mStateOn;
   const ColorI &textColor = !mActive ? mProfile->mFontColorNA
                             : mHighlighted ? mProfile->mFontColorHL
                                            : mProfile->mFontColor;
   const RectI bounds(offset, mBounds.extent);
   if (mUsesBitmapArray)
   {
      // The tests run in order: a pressed button under the pointer takes group 3, not 2, and an
      // inactive one that is still on takes 2, not 4.
      const S32 group = mHighlighted ? 3 : pressed ? 2 : mActive ? 1 : 4;
      DrawBitmapNinePiece(bounds, group, mProfile);
   }
   else if (mProfile->mBorder != 0)
   {
      if (pressed)
         DrawFilledBorder(bounds, mProfile->mBorderColorHL, mProfile->mFillColorHL);
      else
         DrawFilledBorder(bounds, mProfile->mBorderColor, mProfile->mFillColor);
   }
   dgl::SetBitmapTint(textColor.toColorF());
   // Only a held button shifts its caption; one that is merely on keeps it in place.
   const Point2I textOffset = mDepressed ? Point2I(offset.x + 1, offset.y + 1) : offset;
   renderJustifiedText(textOffset, mBounds.extent, mButtonText);
}

void GuiButtonCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   renderButton(offset);
   drawChildren(offset, updateRect);
}
