/*
 * Registers the control with the console and exposes its flag to scripts as "done".
 */
#include "gui/game/guiAviBitmapCtrl.h"

#include "console/consoleTypes.h"

ImplementConsoleClass(GuiAviBitmapCtrl);

void GuiAviBitmapCtrl::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("done", TypeBool, FieldOffset(mDone, GuiAviBitmapCtrl));
   endFieldGroup("Misc");
}
