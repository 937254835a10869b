// A part instance: a piece of a shape instance drawn on its own (the sorted
// translucent pieces of a shape), with a detail level of its own. So far
// it holds what the scene's detail manager works with.
//
// Until detail selection from sizes is built, selectCurrentDetail keeps the
// level last set with setDetail.
#pragma once
#include "platform/types.h"

struct DetailRecord;

class TSPartInstance
{
public:
   TSPartInstance() = default;
   ~TSPartInstance();
   TSPartInstance(const TSPartInstance &) = delete;
   TSPartInstance &operator=(const TSPartInstance &) = delete;

   // Chooses the detail for a distance; the chosen level and blend are then
   // current.
   void selectCurrentDetail(F32 distance);
   void setDetail(S32 detail, F32 intraDetail)
   {
      mCurrentDetail = detail;
      mCurrentIntraDetail = intraDetail;
   }
   S32 getCurrentDetail() const { return mCurrentDetail; }
   F32 getCurrentIntraDetail() const { return mCurrentIntraDetail; }

   DetailRecord *getDetailRecord() const { return mDetailRecord; }
   void setDetailRecord(DetailRecord *record) { mDetailRecord = record; }

private:
   S32 mCurrentDetail = 0;
   F32 mCurrentIntraDetail = 1.0f;
   DetailRecord *mDetailRecord = nullptr;
};
