// How a client-only effect (an explosion, a piece of debris, a splash) takes
// its place in the client's world: the client container and scene graph,
// the tail of the client process list in place of the list GameBase::onAdd
// chose, and the group of the connection to the server, so that the effect
// goes when the connection goes.
#pragma once
#include "game/gameBase.h"

/// Call from onAdd after GameBase::onAdd succeeded.
void fxJoinClientWorld(GameBase *effect);
