// What the Linux platform files share among themselves.
#pragma once
#include "platform/types.h"

struct pollfd;

namespace LinuxPlatform
{
   /// Frees the single-instance guard when it is held.
   void releaseInstanceGuard();
   /// Collects the web-page openers that have finished.
   void reapChildren();
   /// Whether a quit was asked for since the last call (and clears it).
   bool takeQuitRequest();
   /// Fills descriptors (up to capacity) with the network's sockets and what
   /// each waits for (datagrams, accepts, a connect's end, received data);
   /// returns how many it filled. lookupRunning is set when a host lookup is
   /// under way: its end wakes no descriptor.
   U32 netPollDescriptors(pollfd *descriptors, U32 capacity, bool *lookupRunning);
}
