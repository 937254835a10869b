/*
 * Draws one large picture as a grid of smaller textures. Waking resolves the path, from the field
 * or a console variable, and loads the picture; sleeping releases it, and setBitmap goes through
 * both to swap it. Drawing sends the stretched and the tiled case through the same region routine,
 * then puts the children on top.
 */
#include "gui/game/guiChunkedBitmapCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"

ImplementConsoleClass(GuiChunkedBitmapCtrl);

GuiChunkedBitmapCtrl::GuiChunkedBitmapCtrl() : mBitmapName(StringTable->insert("")), mUseVariable(false), mTile(false)
{
}

void GuiChunkedBitmapCtrl::declareFields()
{
   // A script write to these fields only stores the value: the path is read at the next wake, tile
   // at the next draw.
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("bitmap", TypeFilename, FieldOffset(mBitmapName, GuiChunkedBitmapCtrl));
   addField("useVariable", TypeBool, FieldOffset(mUseVariable, GuiChunkedBitmapCtrl));
   addField("tile", TypeBool, FieldOffset(mTile, GuiChunkedBitmapCtrl));
   endFieldGroup("Misc");
}

bool GuiChunkedBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   const char *name = nullptr;
   if (mUseVariable)
      name = mConsoleVariable && *mConsoleVariable ? Con::getVariableString(mConsoleVariable) : nullptr;
   else
      name = mBitmapName;
   mTexture = ChunkedTextureRef(TextureManager::loadChunkedTexture(name));
   return true;
}

void GuiChunkedBitmapCtrl::onSleep()
{
   mTexture.release();
   Parent::onSleep();
}

void GuiChunkedBitmapCtrl::setBitmap(const char *name)
{
   // Noted first, because the choice to wake again is made after onSleep has run.
   const bool awake = mAwake;
   if (awake)
      onSleep();
   mBitmapName = StringTable->insert(name ? name : "");
   if (awake)
      onWake();
   invalidate();
}

void GuiChunkedBitmapCtrl::renderRegion(const ChunkedTextureRef &texture, const Point2I &position, const Point2I &size)
{
   const U32 columns = texture.getColumns(), rows = texture.getRows();
   if (columns == 0 || rows == 0)
      return;
   const F32 scaleX = F32(size.x) / F32(texture.getWidth());
   const F32 scaleY = F32(size.y) / F32(texture.getHeight());
   const S32 side = ChunkedTexture::ChunkSide;
   dgl::ClearBitmapTint();
   for (U32 i = 0; i < columns; i++)
      for (U32 j = 0; j < rows; j++)
      {
         TextureRef chunk = texture.getChunk(i, j);
         if (!chunk)
            continue;
         const S32 sourceX = side * S32(i), sourceY = side * S32(j);
         const S32 left = position.x + S32(scaleX * F32(sourceX));
         const S32 top = position.y + S32(scaleY * F32(sourceY));
         // Edges are truncated from the same products, so a chunk of full side ends where its
         // neighbour begins; the last one takes the rectangle's own edge, which absorbs the
         // rounding. With a chunk side of 256, say, a picture 600 wide drawn 900 wide spans 0 to
         // 384, 384 to 768 and 768 to 900.
         const S32 right = i + 1 == columns ? position.x + size.x
                                            : position.x + S32(scaleX * F32(sourceX + S32(chunk.getWidth())));
         const S32 bottom = j + 1 == rows ? position.y + size.y
                                          : position.y + S32(scaleY * F32(sourceY + S32(chunk.getHeight())));
         dgl::DrawBitmapStretched(chunk, RectI(left, top, right - left, bottom - top));
      }
}

void GuiChunkedBitmapCtrl::render(Point2I offset, const RectI &updateRect)
{
   if (!mTexture)
   {
      Parent::render(offset, updateRect);
      return;
   }
   if (mTile)
   {
      const S32 width = S32(mTexture.getWidth()), height = S32(mTexture.getHeight());
      // A zero width or height would keep the loops from ever advancing.
      if (width > 0 && height > 0)
         for (S32 y = offset.y; y < offset.y + mBounds.extent.y; y += height)
            for (S32 x = offset.x; x < offset.x + mBounds.extent.x; x += width)
               renderRegion(mTexture, Point2I(x, y), Point2I(width, height));
   }
   else
      renderRegion(mTexture, offset, mBounds.extent);
   drawChildren(offset, updateRect);
}

ConsoleMethod(GuiChunkedBitmapCtrl, setBitmap, void, 3, 3, "(string filename)Set the bitmap contained in this control.")
{
   object->setBitmap(argv[2]);
}
