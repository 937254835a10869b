// The move manager: the console variables from which the client builds the
// move of each tick ("mvForwardAction", "mvYaw", the trigger counts ...).
// Script writes them; all start at 0.
#pragma once
#include "platform/types.h"

class MoveManager
{
public:
   static const U32 TriggerCount = 6;

   /// Binds the variables; called by game start-up.
   static void init();

   static F32 mForwardAction, mBackwardAction, mUpAction, mDownAction, mLeftAction, mRightAction;
   static bool mFreeLook;
   static F32 mPitch, mYaw, mRoll;
   static F32 mPitchUpSpeed, mPitchDownSpeed, mYawLeftSpeed, mYawRightSpeed, mRollLeftSpeed, mRollRightSpeed;
   static S32 mTriggerCount[TriggerCount];
};
