/*
 * Defines the shared interior settings with the values they hold until something changes them.
 */
#include "interior/interiorPrefs.h"

namespace InteriorPrefs
{
   S32 lightUpdatePeriod = 66;
   bool showEnvironmentMaps = true;
   bool dynamicLights = true;
   bool vertexLighting = false;
   bool texturedFog = false;
   bool lockArrays = true;
   F32 detailAdjust = 1.0f;
}
