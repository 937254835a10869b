// A shape instance: one drawn copy of a shared shape. So far it holds what
// the scene's detail manager works with: the current detail level and the
// blend within it, the choice of a level for a distance, and the instance's
// detail record; and the shape layer's first-frame fog switch.
//
// Until detail selection from the shape's sizes is built, chooseDetail
// answers the level last set with setDetailLevel (negative: nothing drawn).
#pragma once
#include "platform/types.h"

struct DetailRecord;

class TSShapeInstance
{
public:
   TSShapeInstance() = default;
   // An instance going away leaves its detail record ownerless.
   ~TSShapeInstance();
   TSShapeInstance(const TSShapeInstance &) = delete;
   TSShapeInstance &operator=(const TSShapeInstance &) = delete;

   // Selects the detail level for a distance already multiplied by the
   // object's scale and answers it; negative when nothing is to be drawn.
   S32 chooseDetail(F32 distance);
   // Makes a level and the blend within it (clamped to [0, 1]) current.
   void setDetailLevel(S32 detail, F32 intraDetail);
   S32 getCurrentDetail() const { return mCurrentDetailLevel; }
   F32 getIntraDetail() const { return mCurrentIntraDetail; }

   // The detail manager's record of this instance (the manager decides
   // whether it still belongs to it).
   DetailRecord *getDetailRecord() const { return mDetailRecord; }
   void setDetailRecord(DetailRecord *record) { mDetailRecord = record; }

   /// Set by the scene renderer for exactly the first rendered frame when
   /// "$pref::TS::skipFirstFog" is true: shapes draw without fog then.
   static bool smSkipFirstFog;

private:
   S32 mCurrentDetailLevel = 0;
   F32 mCurrentIntraDetail = 1.0f;
   DetailRecord *mDetailRecord = nullptr;
};
