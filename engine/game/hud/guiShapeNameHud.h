// GuiShapeNameHud: the names of the named shapes the control object's
// camera can see, each above its object, fading from the fade distance
// (distanceFade of the visible distance) to the visible distance. The
// control must be a child of a GuiTSCtrl, whose projection places the names.
//
// Without that parent, a connection or a control object, only the fill is
// drawn.
#pragma once
#include "gui/core/guiControl.h"
#include "math/mathColor.h"

class GuiShapeNameHud : public GuiControl
{
   DeclareConsoleClass(GuiShapeNameHud, GuiControl);

public:
   GuiShapeNameHud();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   void beforeRender() override { invalidate(); }

   /// 1 up to fadeDistance, falling to 0 at visibleDistance.
   static F32 fadeOpacity(F32 distance, F32 fadeDistance, F32 visibleDistance);
   /// The name centred over the point, its bottom at the point, in
   /// textColor at the opacity.
   void drawName(Point2I point, const char *name, F32 opacity);

protected:
   ColorF mFillColor;
   ColorF mFrameColor;
   ColorF mTextColor;
   bool mShowFill;
   bool mShowFrame;
   F32 mVerticalOffset;
   F32 mDistanceFade;
};
