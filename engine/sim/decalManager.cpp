#include "sim/decalManager.h"

DecalManager *gDecalManager = nullptr;

DecalManager::DecalManager()
{
   const F32 huge = 1e9f;
   mObjBox = Box3F(-huge, -huge, -huge, huge, huge, huge);
   mWorldBox = mObjBox;
}
