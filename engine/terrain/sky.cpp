#include "terrain/sky.h"

Sky::Sky()
{
   mTypeMask = EnvironmentObjectType;
}
