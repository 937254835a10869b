// Holds an object's deletion for one scope: for a handler that may delete
// the object it runs in.
//
// While the hold is on, deleteObject unregisters the object at once but
// frees it only when the hold ends (SimObject::holdDeletion).
#pragma once
#include "console/simObject.h"

class DeletionHold
{
public:
   explicit DeletionHold(SimObject *object) : mObject(object) { mObject->holdDeletion(); }
   ~DeletionHold() { mObject->releaseDeletion(); }
   DeletionHold(const DeletionHold &) = delete;
   DeletionHold &operator=(const DeletionHold &) = delete;

private:
   SimObject *mObject;
};
