/*
 * Registers GuiNoMouseCtrl with the console; its behaviour is in the header.
 */
#include "game/guiNoMouseCtrl.h"

ImplementConsoleClass(GuiNoMouseCtrl);
