// The detail manager: remembers, for the frame being drawn, which detail
// level every shape instance and part instance was given while the scene
// tree was built, so the detail drawn is the one chosen then. One global
// instance between game start-up and shut-down.
//
// Invariants a caller must know:
// - A record belongs to an instance only while the record points back at
//   it; an instance not recorded in a frame loses its record when that
//   frame ends (applyChosenDetail then answers false).
// - Records are recycled, never freed before the manager.
// - Main thread only.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class TSShapeInstance;
class TSPartInstance;

struct DetailRecord
{
   U32 frameNumber;
   TSShapeInstance *shapeInstance;
   TSPartInstance *partInstance;
   S32 detailLevel;
   F32 intraDetail;
   S32 previousDetailLevel;   ///< -2 for a new record
   F32 priority;              ///< minus the scaled distance
};

/// What callers hand in with a candidate (0, 0, 2 from every caller); it
/// does not change the level recorded or applied.
struct DetailParameters
{
   S32 minimum = 0;
   S32 maximum = 0;
   S32 steps = 2;
};

class DetailManager
{
public:
   DetailManager();
   ~DetailManager();

   void beginFrame();
   // Detaches and recycles every record not made or reused in this frame.
   void endFrame();

   // Lets the instance choose its detail for distance x scale and records
   // the choice; a negative choice records nothing.
   void recordDetailCandidates(TSShapeInstance *instance, F32 distance, F32 scale,
                               const DetailParameters &parameters = DetailParameters());
   void recordDetailCandidatesPart(TSPartInstance *instance, F32 distance, F32 scale,
                                   const DetailParameters &parameters = DetailParameters());
   // Puts the recorded choice back on the instance; false (instance
   // unchanged) when it has no record of its own.
   bool applyChosenDetail(TSShapeInstance *instance);
   bool applyChosenDetailPart(TSPartInstance *instance);

   U32 getFrameNumber() const { return mFrameNumber; }
   bool isInFrame() const { return mInFrame; }
   U32 getRecordCount() const { return mRecords.size(); }
   U32 getFreeRecordCount() const { return mFreeRecords.size(); }

private:
   DetailRecord *takeRecord();

   U32 mFrameNumber;
   bool mInFrame;
   Vector<DetailRecord *> mRecords;
   Vector<DetailRecord *> mFreeRecords;
};

extern DetailManager *gDetailManager;
