#include "ts/tsShapeInstance.h"
#include "sceneGraph/detailManager.h"

bool TSShapeInstance::smSkipFirstFog = false;

S32 TSShapeInstance::chooseDetail(F32)
{
   return mCurrentDetailLevel;
}

void TSShapeInstance::setDetailLevel(S32 detail, F32 intraDetail)
{
   mCurrentDetailLevel = detail;
   mCurrentIntraDetail = intraDetail < 0.0f ? 0.0f : (intraDetail > 1.0f ? 1.0f : intraDetail);
}

TSShapeInstance::~TSShapeInstance()
{
   if (mDetailRecord && mDetailRecord->shapeInstance == this)
      mDetailRecord->shapeInstance = nullptr;
}
