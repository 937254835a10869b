// GuiChunkedBitmapCtrl: a bitmap larger than one texture (a full-screen
// backdrop) shown through a chunked texture, stretched over the control or
// tiled at its natural size, with the children drawn over it.
//
// Invariants a caller must know:
// - The chunked texture is held only while the control is awake; a bitmap
//   that does not load leaves the control drawing as a plain GuiControl.
// - With "useVariable" the path is the value of the console variable that
//   "Variable" names, read at wake.
// - Stretched chunks meet without gaps and the last column and row end
//   exactly on the drawn rectangle's right and bottom edges.
#pragma once
#include "dgl/chunkedTexture.h"
#include "gui/core/guiControl.h"

class GuiChunkedBitmapCtrl : public GuiControl
{
   DeclareConsoleClass(GuiChunkedBitmapCtrl, GuiControl);

public:
   GuiChunkedBitmapCtrl();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;

   /// Stores the path; an awake control sleeps and wakes again to load it.
   void setBitmap(const char *name);
   /// The texture drawn into a rectangle of the screen.
   void renderRegion(const ChunkedTextureRef &texture, const Point2I &position, const Point2I &size);

   const ChunkedTextureRef &getTexture() const { return mTexture; }
   InternedString getBitmapName() const { return mBitmapName; }

protected:
   InternedString mBitmapName;
   ChunkedTextureRef mTexture;
   bool mUseVariable;
   bool mTile;
};
