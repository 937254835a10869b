// The game's per-frame processing that the main loop calls: the server's and
// the client's process lists advance in whole 32 ms ticks.
#pragma once
#include "platform/types.h"

/// Advances the server's process list; true when at least one tick ran.
bool serverProcess(U32 timeDelta);
/// Advances the client's process list (and tickables) and keeps the audio up
/// to date; true when at least one tick ran.
bool clientProcess(U32 timeDelta);

/// The game time handed to each process list so far.
U32 getServerProcessTime();
U32 getClientProcessTime();

/// Binds the game's console variables (game start-up).
void registerGameVariables();
/// The shape viewer's movement variables and camera (game start-up).
void initShapeViewer();
