// Xlib for the platform's X11 files. Xlib's own KeyCode type is renamed
// XKeyCode so that the engine's KeyCode keeps its name beside it.
#pragma once
#define KeyCode XKeyCode
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef KeyCode
