#include "gui/guiCanvas.h"

GuiCanvas *Canvas = nullptr;

GuiCanvas::GuiCanvas()
{
}

GuiCanvas::~GuiCanvas()
{
   if (Canvas == this)
      Canvas = nullptr;
}

void GuiCanvas::renderFrame(bool, bool)
{
}

bool GuiCanvas::processInputEvent(const InputEvent *)
{
   return false;
}

void GuiCanvas::processMouseMoveEvent(const MouseMoveEvent *)
{
}

void GuiCanvas::resetUpdateRegions()
{
}
