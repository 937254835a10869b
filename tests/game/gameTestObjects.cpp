/*
 * Registers the recording game object as a network class, once for the test program.
 */
#include "gameTestObjects.h"

ImplementNetObjectClass(RecordingObject);
