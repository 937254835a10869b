#include "sim/decalManager.h"

DecalManager *gDecalManager = nullptr;

DecalManager::DecalManager()
{
   mTypeMask = 0x200;   // the decal manager's own bit, not published to script
   const F32 huge = 1e9f;
   mObjBox = Box3F(-huge, -huge, -huge, huge, huge, huge);
   mWorldBox = mObjBox;
}
