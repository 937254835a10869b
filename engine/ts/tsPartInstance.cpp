#include "ts/tsPartInstance.h"
#include "sceneGraph/detailManager.h"

void TSPartInstance::selectCurrentDetail(F32)
{
}

TSPartInstance::~TSPartInstance()
{
   if (mDetailRecord && mDetailRecord->partInstance == this)
      mDetailRecord->partInstance = nullptr;
}
