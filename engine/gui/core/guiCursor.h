// GuiCursor: a named mouse cursor, a bitmap with a hot spot and a render
// offset (a fraction of the bitmap's size), drawn by the canvas. Cursors live
// in "GuiDataGroup"; the bitmap is loaded at the first draw and kept.
#pragma once
#include "console/simObject.h"
#include "dgl/textureManager.h"
#include "math/mathPoint.h"

class GuiCursor : public SimObject
{
   DeclareConsoleClass(GuiCursor, SimObject);

public:
   GuiCursor();
   static void declareFields();

   bool onAdd() override;
   /// Draws the bitmap at the position (the cursor's point minus the hot
   /// spot) moved by the render offset; nothing without a bitmap.
   void render(const Point2I &position);

   const Point2I &getHotSpot() const { return mHotSpot; }
   const Point2I &getExtent() const { return mExtent; }

private:
   InternedString mBitmapName;
   Point2I mHotSpot;
   Point2F mRenderOffset;
   Point2I mExtent;
   TextureRef mTextureHandle;
};
