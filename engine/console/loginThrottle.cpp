/*
 * Keeps a flat list with one entry per host, holding the time it may go on and the last delay.
 * waitFor only reads the list, failed adds an entry or lengthens its delay, and succeeded removes
 * it. The caller passes in the current time, and times are compared by signed difference.
 */
#include "console/loginThrottle.h"

namespace
{
   bool sameHost(const NetAddress &a, const NetAddress &b)
   {
      NetAddress left = a, right = b;
      left.port = right.port = 0;
      return Net::compareAddresses(left, right);
   }

   /// Whether the time a comes at or after b (the clock may wrap).
   bool notBefore(U32 a, U32 b)
   {
      // With b = 0xFFFFFFFB and a = 5 the difference is 10, so a counts as later. This holds while
      // the two lie less than 2^31 ms apart.
      return S32(a - b) >= 0;
   }
}

LoginThrottle::LoginThrottle() : mFirstDelay(FirstDelay), mMostDelay(MostDelay)
{
}

void LoginThrottle::setDelays(U32 first, U32 most)
{
   mFirstDelay = first;
   mMostDelay = most;
   // Old entries carry delays made under the old limits.
   mEntries.clear();
}

LoginThrottle::Entry *LoginThrottle::find(const NetAddress &address)
{
   for (Entry &entry : mEntries)
      if (sameHost(entry.host, address))
         return &entry;
   return nullptr;
}

const LoginThrottle::Entry *LoginThrottle::find(const NetAddress &address) const
{
   return const_cast<LoginThrottle *>(this)->find(address);
}

U32 LoginThrottle::waitFor(const NetAddress &address, U32 now) const
{
   const Entry *entry = find(address);
   if (!entry || notBefore(now, entry->readyAt))
      return 0;
   return entry->readyAt - now;
}

void LoginThrottle::failed(const NetAddress &address, U32 now)
{
   if (mFirstDelay == 0)
      return;
   // Runs before find, because compacting the vector would invalidate the entry pointer.
   forgetIdle(now);
   Entry *entry = find(address);
   if (!entry)
   {
      if (mEntries.size() >= MaxAddresses)
      {
         size_t first = 0;
         for (size_t i = 1; i < mEntries.size(); i++)
            if (!notBefore(mEntries[i].readyAt, mEntries[first].readyAt))
               first = i;
         mEntries.erase(mEntries.begin() + long(first));
      }
      mEntries.push_back({address, now, 0});
      entry = &mEntries.back();
      entry->host.port = 0;
   }
   // With the default limits the delays run 1000, 2000, 4000, 8000, 16000, then 30000 instead of
   // 32000.
   U32 delay = entry->delay ? entry->delay * 2 : mFirstDelay;
   if (delay > mMostDelay)
      delay = mMostDelay;
   entry->delay = delay;
   entry->readyAt = now + delay;
}

void LoginThrottle::succeeded(const NetAddress &address)
{
   for (size_t i = 0; i < mEntries.size(); i++)
      if (sameHost(mEntries[i].host, address))
      {
         mEntries.erase(mEntries.begin() + long(i));
         return;
      }
}

void LoginThrottle::forgetIdle(U32 now)
{
   size_t kept = 0;
   for (const Entry &entry : mEntries)
      if (!notBefore(now, entry.readyAt + ForgetAfter))
         mEntries[kept++] = entry;
   mEntries.resize(kept);
}
