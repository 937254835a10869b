// Semaphore over POSIX unnamed semaphores.
#include "platform/semaphore.h"
#include "platform/platformMemory.h"

#include <cerrno>
#include <semaphore.h>

void *Semaphore::create(U32 initialCount)
{
   sem_t *semaphore = static_cast<sem_t *>(rawAlloc(sizeof(sem_t)));
   if (!semaphore)
      return nullptr;
   // sem_init refuses a count above SEM_VALUE_MAX, which is 0x7FFFFFFF on Linux; a request for
   // 0xFFFFFFFF is lowered to that instead of failing.
   if (initialCount > 0x7FFFFFFFu)
      initialCount = 0x7FFFFFFFu;
   if (sem_init(semaphore, 0, initialCount) != 0)
   {
      rawFree(semaphore);
      return nullptr;
   }
   return semaphore;
}

void Semaphore::destroy(void *semaphore)
{
   if (!semaphore)
      return;
   sem_destroy(static_cast<sem_t *>(semaphore));
   rawFree(semaphore);
}

bool Semaphore::acquire(void *semaphore, bool block)
{
   if (!semaphore)
      return false;
   sem_t *handle = static_cast<sem_t *>(semaphore);
   if (!block)
      return sem_trywait(handle) == 0;
   // A signal handler can interrupt the wait before the count was taken. Only that case (EINTR)
   // waits again; returning then would let the caller go on without holding the semaphore.
   while (sem_wait(handle) != 0)
   {
      if (errno != EINTR)
         return false;
   }
   return true;
}

void Semaphore::release(void *semaphore)
{
   if (semaphore)
      sem_post(static_cast<sem_t *>(semaphore));
}
