// Thread: a thread of the host system running a start function.
//
// A thread holds its private semaphore while it runs, so isAlive is a single
// non-blocking test and the destructor waits for a running thread to finish.
// A Thread must not be destroyed from its own thread (it would wait for
// itself). start() on a thread that is alive does nothing.
#pragma once
#include "platform/types.h"

typedef void (*ThreadRunFunction)(void *argument);

class Thread
{
public:
   Thread(ThreadRunFunction function = nullptr, void *argument = nullptr, bool startNow = false);
   virtual ~Thread();

   // Calls the start function with the argument when there is one.
   virtual void run(void *argument);

   void start();
   bool isAlive();

private:
   struct ThreadRecord;
   static void *threadEntry(void *record);

   ThreadRecord *mRecord;

   Thread(const Thread &) = delete;
   Thread &operator=(const Thread &) = delete;
};
