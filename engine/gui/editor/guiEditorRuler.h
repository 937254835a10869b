// GuiEditorRuler: a pixel ruler beside the GUI editor. It measures the
// content of the scroll control named by "refCtrl", so its marks follow the
// content when it scrolls: a mark every 10 pixels of content, longer every
// 20 and longest every 100. Wider than tall it runs along x, otherwise
// along y.
#pragma once
#include "gui/core/guiControl.h"

class GuiEditorRuler : public GuiControl
{
   DeclareConsoleClass(GuiEditorRuler, GuiControl);

public:
   GuiEditorRuler() : mRefCtrl("") {}
   static void declareFields();

   void render(Point2I offset, const RectI &updateRect) override;
   void beforeRender() override { invalidate(); }

   /// Where a mark of content coordinate v starts, in pixels from the
   /// ruler's edge (the mark ends at 10), or -1 for no mark.
   static S32 markStart(S32 v);

private:
   InternedString mRefCtrl;
};
