// GuiButtonCtrl: the ordinary push button drawn from its profile: a skin of
// four nine-piece groups from the profile's bitmap array (normal, pressed or
// on, under the pointer, inactive) when the array holds all 36 rectangles,
// else a filled border when the profile has a border, then the caption.
#pragma once
#include "gui/controls/guiButtonBaseCtrl.h"

class GuiButtonCtrl : public GuiButtonBaseCtrl
{
   DeclareConsoleClass(GuiButtonCtrl, GuiButtonBaseCtrl);

public:
   enum
   {
      /// Rectangles of a whole skin: four nine-piece groups.
      SkinRectangles = 36,
   };

   GuiButtonCtrl();

   void render(Point2I offset, const RectI &updateRect) override;
   bool onWake() override;

   bool usesBitmapArray() const { return mUsesBitmapArray; }

protected:
   /// The background and the caption, without the children.
   void renderButton(Point2I offset);

   bool mUsesBitmapArray;
};
