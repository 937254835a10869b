#include "lightingSystem/sceneLighting.h"

bool SceneLighting::smLighting = false;
