// GuiCrossHairHud: the cross-hair bitmap over a first-person view of a
// player or vehicle, and under it the damage bar of the named shape the
// camera looks at (within the visible distance).
//
// Nothing is drawn without a player or vehicle control object, or out of
// first person.
#pragma once
#include "gui/controls/guiBitmapCtrl.h"
#include "math/mathColor.h"

class GuiCrossHairHud : public GuiBitmapCtrl
{
   DeclareConsoleClass(GuiCrossHairHud, GuiBitmapCtrl);

public:
   GuiCrossHairHud();
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   void beforeRender() override { invalidate(); }

   /// The bar of damageRect's size, its top centre at point: framed, and
   /// filled one pixel in for the health left (1 - damage), both at opacity.
   void drawDamage(const Point2I &point, F32 damage, F32 opacity);

protected:
   ColorF mDamageFillColor;
   ColorF mDamageFrameColor;
   Point2I mDamageRect;
   Point2I mDamageOffset;
};
