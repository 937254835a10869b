// The interior preferences ("pref::Interior::..."), bound to the console by
// InteriorInstance::consoleInit and read by the renderer, the light
// animation and the instance.
#pragma once
#include "platform/types.h"

namespace InteriorPrefs
{
   extern S32 lightUpdatePeriod;   // ms between light animation steps
   extern bool showEnvironmentMaps;
   extern bool dynamicLights;
   extern bool vertexLighting;
   extern bool texturedFog;        // fog from the fog texture even with fog coordinates
   extern bool lockArrays;
   extern F32 detailAdjust;
}
