#include "lightingSystem/lightManager.h"

void LightManager::registerGlobalLights(bool)
{
   mLights.clear();
   mRegistrations++;
}
