// Stand-in until Projectile lands: the datablock.
#pragma once
#include "game/projectileData.h"
