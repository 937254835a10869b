#include "game/moveManager.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "platform/platformString.h"

F32 MoveManager::mForwardAction = 0;
F32 MoveManager::mBackwardAction = 0;
F32 MoveManager::mUpAction = 0;
F32 MoveManager::mDownAction = 0;
F32 MoveManager::mLeftAction = 0;
F32 MoveManager::mRightAction = 0;
bool MoveManager::mFreeLook = false;
F32 MoveManager::mPitch = 0;
F32 MoveManager::mYaw = 0;
F32 MoveManager::mRoll = 0;
F32 MoveManager::mPitchUpSpeed = 0;
F32 MoveManager::mPitchDownSpeed = 0;
F32 MoveManager::mYawLeftSpeed = 0;
F32 MoveManager::mYawRightSpeed = 0;
F32 MoveManager::mRollLeftSpeed = 0;
F32 MoveManager::mRollRightSpeed = 0;
S32 MoveManager::mTriggerCount[MoveManager::TriggerCount] = {0, 0, 0, 0, 0, 0};

void MoveManager::init()
{
   Con::bindVariable("mvForwardAction", TypeF32, &mForwardAction);
   Con::bindVariable("mvBackwardAction", TypeF32, &mBackwardAction);
   Con::bindVariable("mvUpAction", TypeF32, &mUpAction);
   Con::bindVariable("mvDownAction", TypeF32, &mDownAction);
   Con::bindVariable("mvLeftAction", TypeF32, &mLeftAction);
   Con::bindVariable("mvRightAction", TypeF32, &mRightAction);
   Con::bindVariable("mvFreeLook", TypeBool, &mFreeLook);
   Con::bindVariable("mvPitch", TypeF32, &mPitch);
   Con::bindVariable("mvYaw", TypeF32, &mYaw);
   Con::bindVariable("mvRoll", TypeF32, &mRoll);
   Con::bindVariable("mvPitchUpSpeed", TypeF32, &mPitchUpSpeed);
   Con::bindVariable("mvPitchDownSpeed", TypeF32, &mPitchDownSpeed);
   Con::bindVariable("mvYawLeftSpeed", TypeF32, &mYawLeftSpeed);
   Con::bindVariable("mvYawRightSpeed", TypeF32, &mYawRightSpeed);
   Con::bindVariable("mvRollLeftSpeed", TypeF32, &mRollLeftSpeed);
   Con::bindVariable("mvRollRightSpeed", TypeF32, &mRollRightSpeed);
   for (U32 i = 0; i < TriggerCount; i++)
      Con::bindVariable(formatTempString("mvTriggerCount%d", S32(i)), TypeS32, &mTriggerCount[i]);
}
