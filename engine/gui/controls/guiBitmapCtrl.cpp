/*
 * Keeps a texture in step with a bitmap name and paints it either as one stretched image or as a
 * grid of tiles. The field hook, the script method and onWake all load through setBitmap, while
 * onSleep drops the texture but keeps the name for the next wake. setValue stores the shift that
 * render applies to the tiles.
 */
#include "gui/controls/guiBitmapCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"

#include <cstdlib>

ImplementConsoleClass(GuiBitmapCtrl);

GuiBitmapCtrl::GuiBitmapCtrl() : mBitmapName(StringTable->insert("")), mStartPoint(0, 0), mWrap(false) {}

void GuiBitmapCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addGuardedField("bitmap", TypeFilename, FieldOffset(mBitmapName, GuiBitmapCtrl), writeBitmap, defaultReadHook);
   addField("wrap", TypeBool, FieldOffset(mWrap, GuiBitmapCtrl));
   endFieldGroup("Misc");
}

bool GuiBitmapCtrl::writeBitmap(void *object, const char *value)
{
   // setBitmap stores the name itself, so the hook leaves nothing more to store. The control keeps
   // its extent.
   static_cast<GuiBitmapCtrl *>(object)->setBitmap(value, false);
   return false;
}

void GuiBitmapCtrl::setBitmap(const char *name, bool resize)
{
   mBitmapName = StringTable->insert(name);
   if (*mBitmapName)
   {
      mTextureHandle.set(mBitmapName, TextureKind::OneLevel, true);
      if (resize)
         sizeToTexture();
   }
   else
      mTextureHandle = TextureRef();
   invalidate();
}

void GuiBitmapCtrl::setBitmapHandle(const TextureRef &texture, bool resize)
{
   mTextureHandle = texture;
   if (resize)
      sizeToTexture();
}

void GuiBitmapCtrl::sizeToTexture()
{
   if (!mTextureHandle)
      return;
   mBounds.extent.set(S32(mTextureHandle.getWidth()), S32(mTextureHandle.getHeight()));
   // The parent's old and new extents are passed as equal, so only the control's own new size can
   // matter to the sizing.
   if (GuiControl *parent = getParent())
      onParentResized(parent->getExtent(), parent->getExtent());
}

// Half the size is taken from the texture present at the call; a later bitmap does not move the
// point. With a width of 100, x = 300 gives 350 and then 94; without a texture, x = -10 gives 246.
void GuiBitmapCtrl::setValue(S32 x, S32 y)
{
   // Added without sign so that an offset near the limits wraps instead of
   // overflowing; only the remainder modulo 256 is kept.
   U32 ux = U32(x), uy = U32(y);
   if (mTextureHandle)
   {
      ux += mTextureHandle.getWidth() / 2;
      uy += mTextureHandle.getHeight() / 2;
   }
   mStartPoint.set(S32(ux & 0xFF), S32(uy & 0xFF));
}

bool GuiBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActive(true);
   // This reloads by name, so a texture given through setBitmapHandle does not last past a sleep
   // and wake.
   setBitmap(mBitmapName, false);
   return true;
}

void GuiBitmapCtrl::onSleep()
{
   mTextureHandle = TextureRef();
   Parent::onSleep();
}

void GuiBitmapCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   // A tiled image is left out because its size is that of one tile, not of the area to fill.
   if (!mWrap && mBounds.extent.x == 0 && mBounds.extent.y == 0 && mTextureHandle)
      mBounds.extent.set(S32(mTextureHandle.getWidth()), S32(mTextureHandle.getHeight()));
}

void GuiBitmapCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mProfile)
      return;
   const RectI bounds(offset, mBounds.extent);
   if (mTextureHandle)
   {
      dgl::ClearBitmapTint();
      if (!mWrap)
         dgl::DrawBitmapStretched(mTextureHandle, bounds);
      else if (mTextureHandle.getWidth() && mTextureHandle.getHeight())
      {
         // Both sizes are nonzero here, as the divisions and remainders below require.
         const S32 width = S32(mTextureHandle.getWidth()), height = S32(mTextureHandle.getHeight());
         // The extra column covers what the shift uncovers at the far edge. An extent of 200 with
         // width 64 gives 4.125, so five tiles are drawn, reaching at least 257 even with the
         // largest shift of 63.
         const F32 columns = F32(mBounds.extent.x) / F32(width) + 1.0f;
         const F32 rows = F32(mBounds.extent.y) / F32(height) + 1.0f;
         const S32 startX = mStartPoint.x % width, startY = mStartPoint.y % height;
         for (S32 i = 0; F32(i) < columns; i++)
            for (S32 j = 0; F32(j) < rows; j++)
               dgl::DrawBitmapStretched(mTextureHandle,
                                        RectI(offset.x + i * width - startX, offset.y + j * height - startY, width,
                                              height));
      }
   }
   // Without a texture the outline is drawn even if the profile has no border, so the control
   // stays visible.
   if (mProfile->mBorder != 0 || !mTextureHandle)
      dgl::DrawRect(bounds, mProfile->mBorderColor);
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiBitmapCtrl, setValue, void, 4, 4, "(int xAxis, int yAxis)Set the offset of the bitmap.")
{
   object->setValue(std::atoi(argv[2]), std::atoi(argv[3]));
}

ConsoleMethod(GuiBitmapCtrl, setBitmap, void, 3, 3,
              "(string filename)Set the bitmap displayed in the control. Note that it is limited in size, to 256x256.")
{
   object->setBitmap(argv[2]);
}
