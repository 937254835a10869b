// GuiBitmapCtrl: one image file shown stretched over the control, or tiled
// from a wrapping offset (the start point) when "wrap" is set.
//
// Invariants a caller must know:
// - Writing the field "bitmap" (or calling setBitmap) loads the texture at
//   once, awake or not; a missing file leaves it null and the control then
//   draws only its outline. The texture goes at sleep and returns at wake.
// - The start point always lies in 0..255 on each axis.
#pragma once
#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

class GuiBitmapCtrl : public GuiControl
{
   DeclareConsoleClass(GuiBitmapCtrl, GuiControl);

public:
   GuiBitmapCtrl();
   static void declareFields();

   void inspectPostApply() override;
   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;
   using GuiControl::setValue;

   /// Stores the name and loads its texture (an empty name drops it); with
   /// resize, the control takes the bitmap's size. Repaints.
   void setBitmap(const char *name, bool resize = false);
   /// Takes a texture made elsewhere; resize as in setBitmap. No repaint.
   void setBitmapHandle(const TextureRef &texture, bool resize = false);
   /// The start point: (x, y) moved by half the bitmap's size when there is
   /// one, each reduced into 0..255.
   void setValue(S32 x, S32 y);

   const Point2I &getStartPoint() const { return mStartPoint; }
   const TextureRef &getTexture() const { return mTextureHandle; }
   InternedString getBitmapName() const { return mBitmapName; }

protected:
   /// The control takes the texture's size and re-applies its sizing.
   void sizeToTexture();

   InternedString mBitmapName;
   TextureRef mTextureHandle;
   Point2I mStartPoint;
   bool mWrap;

private:
   static bool writeBitmap(void *object, const char *value);
};
