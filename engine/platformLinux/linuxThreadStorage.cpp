// ThreadStorage over POSIX thread-specific keys.
#include "platform/threadStorage.h"

#include <pthread.h>

static_assert(sizeof(pthread_key_t) <= sizeof(U32), "thread keys fit the slot field");

ThreadStorage::ThreadStorage()
   : mKey(0), mValid(false)
{
   // Zero can be a real key, so mValid tells whether one exists. Without it get returns null and
   // set does nothing.
   pthread_key_t key;
   if (pthread_key_create(&key, nullptr) == 0)
   {
      mKey = U32(key);
      mValid = true;
   }
}

ThreadStorage::~ThreadStorage()
{
   // Deleting the key leaves the stored values alone; whoever set them still has to free them.
   if (mValid)
      pthread_key_delete(pthread_key_t(mKey));
}

void *ThreadStorage::get() const
{
   return mValid ? pthread_getspecific(pthread_key_t(mKey)) : nullptr;
}

void ThreadStorage::set(void *value)
{
   if (mValid)
      pthread_setspecific(pthread_key_t(mKey), value);
}
