// GuiBitmapBorderCtrl: a frame of eight pieces cut from the profile's bitmap
// array, drawn around (and after) its children; an opaque profile fills the
// inside over the children. GuiBackgroundCtrl is an invisible container that
// draws only its children.
//
// Piece order of the frame: 0 top-left corner, 1 top-right corner, 2 top
// edge, 3 left edge, 4 right edge, 5 bottom-left corner, 6 bottom edge,
// 7 bottom-right corner. A profile with fewer than 8 rectangles fails the
// wake (and the control is deleted).
#pragma once
#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

class GuiBitmapBorderCtrl : public GuiControl
{
   DeclareConsoleClass(GuiBitmapBorderCtrl, GuiControl);

public:
   enum
   {
      FramePieces = 8,
   };

   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;
   void onSleep() override;

private:
   TextureRef mTextureHandle;
};

class GuiBackgroundCtrl : public GuiControl
{
   DeclareConsoleClass(GuiBackgroundCtrl, GuiControl);

public:
   void render(Point2I offset, const RectI &updateRect) override;
};
