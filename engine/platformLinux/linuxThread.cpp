// Thread over POSIX threads. The running thread holds the record's
// semaphore; the finished thread is joined before the record is reused or
// freed.
#include "platform/thread.h"
#include "platform/semaphore.h"

#include <pthread.h>

// The semaphore's one count is taken from start until the thread function returns, so a count of
// zero means running. joinable lasts longer: it stays true until pthread_join has collected the
// finished thread.
struct Thread::ThreadRecord
{
   ThreadRunFunction function;
   void *argument;
   Thread *thread;
   void *semaphore;
   pthread_t handle;
   bool joinable;
};

Thread::Thread(ThreadRunFunction function, void *argument, bool startNow)
   : mRecord(new ThreadRecord)
{
   mRecord->function = function;
   mRecord->argument = argument;
   mRecord->thread = this;
   mRecord->semaphore = Semaphore::create(1);
   mRecord->joinable = false;
   if (startNow)
      start();
}

Thread::~Thread()
{
   if (isAlive())
   {
      Semaphore::acquire(mRecord->semaphore, true);
      Semaphore::release(mRecord->semaphore);
   }
   // The semaphore is released just before threadEntry returns, so the join is what proves that
   // the thread no longer touches the record freed below.
   if (mRecord->joinable)
      pthread_join(mRecord->handle, nullptr);
   Semaphore::destroy(mRecord->semaphore);
   delete mRecord;
}

void Thread::run(void *argument)
{
   if (mRecord->function)
      mRecord->function(argument);
}

void *Thread::threadEntry(void *data)
{
   ThreadRecord *record = static_cast<ThreadRecord *>(data);
   record->thread->run(record->argument);
   Semaphore::release(record->semaphore);
   return nullptr;
}

void Thread::start()
{
   if (isAlive())
      return;
   if (mRecord->joinable)
   {
      pthread_join(mRecord->handle, nullptr);
      mRecord->joinable = false;
   }
   // Taken here and released by the new thread, so isAlive is already true when start returns. If
   // no thread could be created, the count is given back at once.
   Semaphore::acquire(mRecord->semaphore, true);
   if (pthread_create(&mRecord->handle, nullptr, threadEntry, mRecord) == 0)
      mRecord->joinable = true;
   else
      Semaphore::release(mRecord->semaphore);
}

bool Thread::isAlive()
{
   // A count that could be taken means no thread runs; it must go back, or the record would look
   // alive from then on.
   if (Semaphore::acquire(mRecord->semaphore, false))
   {
      Semaphore::release(mRecord->semaphore);
      return false;
   }
   return true;
}
