// Mutex over recursive POSIX mutexes. The record comes from the system
// allocator so that the engine heap may take its own lock from here.
#include "platform/mutex.h"
#include "platform/platformMemory.h"

#include <pthread.h>

void *Mutex::create()
{
   pthread_mutex_t *mutex = static_cast<pthread_mutex_t *>(rawAlloc(sizeof(pthread_mutex_t)));
   if (!mutex)
      return nullptr;
   pthread_mutexattr_t attributes;
   pthread_mutexattr_init(&attributes);
   pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
   pthread_mutex_init(mutex, &attributes);
   pthread_mutexattr_destroy(&attributes);
   return mutex;
}

void Mutex::destroy(void *mutex)
{
   if (!mutex)
      return;
   pthread_mutex_destroy(static_cast<pthread_mutex_t *>(mutex));
   rawFree(mutex);
}

bool Mutex::lock(void *mutex, bool block)
{
   if (!mutex)
      return false;
   pthread_mutex_t *handle = static_cast<pthread_mutex_t *>(mutex);
   return (block ? pthread_mutex_lock(handle) : pthread_mutex_trylock(handle)) == 0;
}

void Mutex::unlock(void *mutex)
{
   if (mutex)
      pthread_mutex_unlock(static_cast<pthread_mutex_t *>(mutex));
}
