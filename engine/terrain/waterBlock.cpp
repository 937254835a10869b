#include "terrain/waterBlock.h"

bool WaterBlock::smCameraUnder = false;
U32 WaterBlock::smCameraLiquid = 0;

void WaterBlock::reportCameraUnderLiquid(U32 type)
{
   smCameraUnder = true;
   smCameraLiquid = type;
}

bool WaterBlock::takeCameraUnderLiquid(U32 *type)
{
   const bool under = smCameraUnder;
   *type = smCameraLiquid;
   smCameraUnder = false;
   return under;
}
