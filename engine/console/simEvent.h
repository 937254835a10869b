// Timed events of the simulation and the events that call script.
//
// An event is posted to a destination object for a simulation time
// (Sim::postEvent), runs when Sim::advanceToTime reaches that time unless
// its destination was deleted first, and is destroyed after it ran or when
// it is cancelled. A SimConsoleEvent calls a script function or method with
// copies of its arguments; a SimConsoleThreadExecEvent does the same for
// another thread and hands the result back to it.
#pragma once
#include "console/simObject.h"

class SimEvent
{
public:
   SimEvent() : queuePosition(0), startTime(0), time(0), sequenceCount(0), destObject(nullptr) {}
   virtual ~SimEvent() {}

   virtual void process(SimObject *object) = 0;

   U32 queuePosition;    // its place in the queue's heap while queued
   SimTime startTime;    // when it was posted
   SimTime time;         // when it runs
   U32 sequenceCount;    // from 1, one per post
   SimObject *destObject;
};

class SimConsoleEvent : public SimEvent
{
public:
   // Copies argc texts; with onObject argv[0] names a method of the
   // destination, else a global function.
   SimConsoleEvent(S32 argc, const char **argv, bool onObject);
   ~SimConsoleEvent() override;

   void process(SimObject *object) override;

   S32 getArgCount() const { return mArgc; }
   const char *getArg(S32 index) const { return mArgv[index]; }

protected:
   // The call itself; its result is valid until the next script statement.
   const char *call(SimObject *object);

private:
   S32 mArgc;
   const char **mArgv;   // one allocation: the pointers, then the texts
   bool mOnObject;
};

// The meeting point of a thread that waits for a call and the main thread
// that runs it. The result is copied, so it outlives the main thread's
// buffers.
class SimConsoleThreadExecResult
{
public:
   SimConsoleThreadExecResult();
   ~SimConsoleThreadExecResult();

   // Stores a copy of the text and wakes the waiting thread once.
   void setResult(const char *text);
   // Blocks until setResult ran; the text lives as long as this record.
   const char *waitForResult();

private:
   void *mSemaphore;
   char *mResult;

   SimConsoleThreadExecResult(const SimConsoleThreadExecResult &) = delete;
   SimConsoleThreadExecResult &operator=(const SimConsoleThreadExecResult &) = delete;
};

class SimConsoleThreadExecEvent : public SimConsoleEvent
{
public:
   SimConsoleThreadExecEvent(S32 argc, const char **argv, bool onObject, SimConsoleThreadExecResult *result);
   // An event destroyed without running still wakes its thread, with the
   // empty result.
   ~SimConsoleThreadExecEvent() override;

   void process(SimObject *object) override;

private:
   SimConsoleThreadExecResult *mResult;
};
