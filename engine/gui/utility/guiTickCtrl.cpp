/*
 * Registers the tick control with the console and lets script switch its ticking, on when no
 * argument is given.
 */
#include "gui/utility/guiTickCtrl.h"

#include "console/console.h"
#include "platform/platformString.h"

ImplementConsoleClass(GuiTickCtrl);

ConsoleMethod(GuiTickCtrl, setProcessTicks, void, 2, 3,
              "( [tick = true] ) - This will set this object to either be processing ticks or not")
{
   object->setProcessTicks(argc == 2 ? true : strToBool(argv[2]));
}
