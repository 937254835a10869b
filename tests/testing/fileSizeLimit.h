// Test helper: a file-size limit on the test process while it lives, as
// "ulimit -f" sets one, with the signal that the limit raises ignored (as
// the platform does at start) so that a write past it fails instead.
#pragma once
#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
   explicit FileSizeLimit(rlim_t bytes)
   {
      mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &mPrevious);
      struct rlimit limit = mPrevious;
      limit.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &limit);
   }
   ~FileSizeLimit()
   {
      setrlimit(RLIMIT_FSIZE, &mPrevious);
      std::signal(SIGXFSZ, mPreviousHandler);
   }

private:
   struct rlimit mPrevious;
   void (*mPreviousHandler)(int);
};
