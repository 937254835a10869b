// Semaphore: counting semaphores behind opaque handles (maximum count
// 0x7FFFFFFF, unnamed).
#pragma once
#include "platform/types.h"

class Semaphore
{
public:
   static void *create(U32 initialCount = 1);
   static void  destroy(void *semaphore);
   // block true waits without limit and returns true; block false tests once
   // and returns whether a count was taken.
   static bool  acquire(void *semaphore, bool block = true);
   // Adds one.
   static void  release(void *semaphore);
};
