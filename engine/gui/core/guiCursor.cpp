/*
 * Registers a cursor with the GUI data group and draws its bitmap, loading the texture on demand.
 * The hot spot is only stored here; render expects a position from which it has already been
 * subtracted.
 */
#include "gui/core/guiCursor.h"

#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "dgl/dgl.h"
#include "math/mathBits.h"
#include "math/mathTypes.h"

ImplementConsoleClass(GuiCursor);

GuiCursor::GuiCursor() : mBitmapName(nullptr), mHotSpot(0, 0), mRenderOffset(0.0f, 0.0f), mExtent(1, 1) {}

void GuiCursor::declareFields()
{
   Parent::declareFields();
   addField("hotSpot", TypePoint2I, FieldOffset(mHotSpot, GuiCursor));
   addField("renderOffset", TypePoint2F, FieldOffset(mRenderOffset, GuiCursor));
   addField("bitmapName", TypeFilename, FieldOffset(mBitmapName, GuiCursor));
}

bool GuiCursor::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (Sim::gGuiDataGroup)
      Sim::gGuiDataGroup->addObject(this);
   return true;
}

void GuiCursor::render(const Point2I &position)
{
   // A failed load leaves the handle null, so the next draw tries again.
   if (mTextureHandle.isNull() && mBitmapName && *mBitmapName)
   {
      mTextureHandle.set(mBitmapName, TextureKind::OneLevel, false);
      if (!mTextureHandle.isNull())
         mExtent.set(S32(mTextureHandle.getWidth()), S32(mTextureHandle.getHeight()));
   }
   if (mTextureHandle.isNull())
      return;
   // The offset is scaled by the loaded size, so this must follow the load: position 100, width 32
   // and offset 0.5 draw at 84.
   const Point2I point(truncateToS32(F32(position.x) - mRenderOffset.x * F32(mExtent.x)),
                       truncateToS32(F32(position.y) - mRenderOffset.y * F32(mExtent.y)));
   dgl::ClearBitmapTint();
   dgl::DrawBitmap(mTextureHandle, point);
}
