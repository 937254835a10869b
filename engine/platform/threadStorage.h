// ThreadStorage: one pointer per thread in a thread-local slot. Each thread
// sees null until it sets its own value.
#pragma once
#include "platform/types.h"

class ThreadStorage
{
public:
   ThreadStorage();
   ~ThreadStorage();

   void *get() const;
   void  set(void *value);

private:
   U32  mKey;
   bool mValid;

   ThreadStorage(const ThreadStorage &) = delete;
   ThreadStorage &operator=(const ThreadStorage &) = delete;
};
