#include "gui/editor/guiControlListPopUp.h"

#include "gui/controls/guiInputCtrl.h"
#include "gui/core/guiCanvas.h"

ImplementConsoleClass(GuiControlListPopUp);

bool GuiControlListPopUp::onAdd()
{
   if (!Parent::onAdd())
      return false;
   clear();
   // A class is listed when its instances would be GUI controls: the class
   // representatives say so without making one of each.
   AbstractClassRep *control = GuiControl::getStaticClassRep();
   AbstractClassRep *canvas = GuiCanvas::getStaticClassRep();
   AbstractClassRep *input = GuiInputCtrl::getStaticClassRep();
   for (AbstractClassRep *rep = AbstractClassRep::getClassList(); rep; rep = rep->getNextClass())
      if (rep->isClass(control) && !rep->isClass(canvas) && !rep->isClass(input))
         addEntry(rep->getClassName(), 0, 0);
   sort();
   return true;
}
