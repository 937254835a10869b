// Mutex: recursive locks behind opaque handles.
//
// A thread may lock a mutex it already holds; it unlocks it as many times.
// A handle lives until Mutex::destroy; destroying a locked mutex is an error.
#pragma once
#include "platform/types.h"

class Mutex
{
public:
   static void *create();
   static void  destroy(void *mutex);
   // block true waits and always returns true; block false tries once and
   // returns whether the lock was taken.
   static bool  lock(void *mutex, bool block = true);
   static void  unlock(void *mutex);
};

// Holds a mutex for one scope.
class MutexHandle
{
public:
   explicit MutexHandle(void *mutex)
      : mMutex(mutex)
   {
      if (mMutex)
         Mutex::lock(mMutex, true);
   }
   ~MutexHandle()
   {
      if (mMutex)
         Mutex::unlock(mMutex);
   }

private:
   void *mMutex;

   MutexHandle(const MutexHandle &) = delete;
   MutexHandle &operator=(const MutexHandle &) = delete;
};
