// ShowTSCtrl: the shape viewer's view of the client scene through the
// viewer's camera (its yaw and pitch at its position), over black.
#pragma once
#include "gui/core/guiTSControl.h"

class ShowTSCtrl : public GuiTSCtrl
{
   DeclareConsoleClass(ShowTSCtrl, GuiTSCtrl);

public:
   static void declareFields() { Parent::declareFields(); }

   bool queryCamera(CameraView &camera) override;
   void renderScene(const RectI &updateRect) override;
   void render(Point2I offset, const RectI &updateRect) override;
};
