// GuiControlListPopUp: a pop-up menu of the class names of every GUI
// control class a script can create, sorted by name, from which the GUI
// editor's scripts pick the class of a control to add. The canvas and input
// control classes (and classes derived from them) are left out: neither can
// be placed inside a screen. The list is built once, when the pop-up is
// added to the simulation.
#pragma once
#include "gui/controls/guiPopUpMenuCtrl.h"

class GuiControlListPopUp : public GuiPopUpMenuCtrl
{
   DeclareConsoleClass(GuiControlListPopUp, GuiPopUpMenuCtrl);

public:
   static void declareFields() { Parent::declareFields(); }

   bool onAdd() override;
};
