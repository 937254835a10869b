// GuiBorderButtonCtrl: a button drawn only as outlines in the profile's
// "fontColorHL": an inner outline under the pointer, a double outline while
// pressed or on. An inactive one draws only its children.
#pragma once
#include "gui/controls/guiButtonBaseCtrl.h"

class GuiBorderButtonCtrl : public GuiButtonBaseCtrl
{
   DeclareConsoleClass(GuiBorderButtonCtrl, GuiButtonBaseCtrl);

public:
   void render(Point2I offset, const RectI &updateRect) override;
};
