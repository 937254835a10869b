// The simulation's object system in one include: objects with ids, names and
// fields, sets and groups, datablocks, timed events and the Sim manager.
//
// Ids: 0 is unassigned, 3 to 1026 are datablocks, 1027 upward every other
// object (the start-up sets take 1027 to 1042), 0xFFFFFFFF the root group.
#pragma once
#include "console/simObject.h"
#include "console/simSet.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "console/simDatablock.h"
