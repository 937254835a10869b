/*
 * Holds the single definition of the flag that other files read.
 */
#include "sim/editorActive.h"

bool editorActive = false;
