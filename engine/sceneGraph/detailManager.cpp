/*
 * Keeps one record per instance with the detail level chosen for it, and puts that choice back on
 * request. Between beginFrame and endFrame the two record methods let an instance choose, then
 * stamp its record with the frame number; the apply methods read the record back. endFrame sorts
 * records by that stamp: current ones stay, the others are detached and wait in mFreeRecords for
 * takeRecord.
 */
#include "sceneGraph/detailManager.h"
#include "ts/tsPartInstance.h"
#include "ts/tsShapeInstance.h"

DetailManager *gDetailManager = nullptr;

DetailManager::DetailManager() : mFrameNumber(0), mInFrame(false)
{
   gDetailManager = this;
}

DetailManager::~DetailManager()
{
   for (DetailRecord *record : mRecords)
   {
      // The instance may hold a different record by now, so its pointer is cleared only if it
      // still leads to this one.
      if (record->shapeInstance && record->shapeInstance->getDetailRecord() == record)
         record->shapeInstance->setDetailRecord(nullptr);
      if (record->partInstance && record->partInstance->getDetailRecord() == record)
         record->partInstance->setDetailRecord(nullptr);
      delete record;
   }
   for (DetailRecord *record : mFreeRecords)
      delete record;
   if (gDetailManager == this)
      gDetailManager = nullptr;
}

void DetailManager::beginFrame()
{
   // From here on the records of earlier frames count as stale until an instance is recorded
   // again.
   mFrameNumber++;
   mInFrame = true;
}

void DetailManager::endFrame()
{
   mInFrame = false;
   // Packs the kept records to the front in place; kept never passes i. With stamps 7, 6, 7 in
   // frame 7, the first and third end in slots 0 and 1.
   U32 kept = 0;
   for (U32 i = 0; i < mRecords.size(); i++)
   {
      DetailRecord *record = mRecords[i];
      if (record->frameNumber == mFrameNumber)
      {
         mRecords[kept++] = record;
         continue;
      }
      if (record->shapeInstance && record->shapeInstance->getDetailRecord() == record)
         record->shapeInstance->setDetailRecord(nullptr);
      if (record->partInstance && record->partInstance->getDetailRecord() == record)
         record->partInstance->setDetailRecord(nullptr);
      record->shapeInstance = nullptr;
      record->partInstance = nullptr;
      mFreeRecords.pushBack(record);
   }
   mRecords.resize(kept);
}

DetailRecord *DetailManager::takeRecord()
{
   // The record joins mRecords at once, with frame number 0; the caller has to stamp it, or the
   // next endFrame recycles it.
   DetailRecord *record;
   if (!mFreeRecords.empty())
   {
      record = mFreeRecords.last();
      mFreeRecords.popBack();
   }
   else
      record = new DetailRecord;
   *record = DetailRecord{0, nullptr, nullptr, 0, 0.0f, -2, 0.0f};
   mRecords.pushBack(record);
   return record;
}

void DetailManager::recordDetailCandidates(TSShapeInstance *instance, F32 distance, F32 scale,
                                           const DetailParameters &)
{
   const F32 scaled = distance * scale;
   const S32 level = instance->chooseDetail(scaled);
   // An earlier record is left as it is, old stamp included, so endFrame detaches it unless this
   // frame had already stamped it.
   if (level < 0)
      return;
   DetailRecord *record = instance->getDetailRecord();
   // The old level is saved before the new one overwrites it. A record that points at something
   // else is not reused.
   if (record && record->shapeInstance == instance)
      record->previousDetailLevel = record->detailLevel;
   else
   {
      record = takeRecord();
      instance->setDetailRecord(record);
   }
   record->shapeInstance = instance;
   record->partInstance = nullptr;
   // Negated so that nearer instances rank higher: scaled distances 20 and 100 give -20 and -100.
   record->priority = -scaled;
   record->frameNumber = mFrameNumber;
   record->detailLevel = level;
   record->intraDetail = instance->getIntraDetail();
}

void DetailManager::recordDetailCandidatesPart(TSPartInstance *instance, F32 distance, F32 scale,
                                               const DetailParameters &)
{
   const F32 scaled = distance * scale;
   // A part instance stores the choice in itself, so level and intra detail are read back from it.
   instance->selectCurrentDetail(scaled);
   if (instance->getCurrentDetail() < 0)
      return;
   DetailRecord *record = instance->getDetailRecord();
   if (record && record->partInstance == instance)
      record->previousDetailLevel = record->detailLevel;
   else
   {
      record = takeRecord();
      instance->setDetailRecord(record);
   }
   record->shapeInstance = nullptr;
   record->partInstance = instance;
   record->priority = -scaled;
   record->frameNumber = mFrameNumber;
   record->detailLevel = instance->getCurrentDetail();
   record->intraDetail = instance->getCurrentIntraDetail();
}

bool DetailManager::applyChosenDetail(TSShapeInstance *instance)
{
   DetailRecord *record = instance->getDetailRecord();
   // A record without the matching back pointer holds another instance's choice and must not be
   // applied.
   if (!record || record->shapeInstance != instance)
      return false;
   instance->setDetailLevel(record->detailLevel, record->intraDetail);
   return true;
}

bool DetailManager::applyChosenDetailPart(TSPartInstance *instance)
{
   DetailRecord *record = instance->getDetailRecord();
   if (!record || record->partInstance != instance)
      return false;
   instance->setDetail(record->detailLevel, record->intraDetail);
   return true;
}
