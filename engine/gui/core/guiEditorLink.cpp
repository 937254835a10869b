/*
 * Holds the shared editor pointer, which starts out null.
 */
#include "gui/core/guiEditorLink.h"

GuiEditorLink *awakeGuiEditor = nullptr;
