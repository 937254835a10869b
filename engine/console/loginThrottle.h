// Slows password guessing on the remote services (telnet console, script
// debugger): after a failed login from an address, that address waits
// before its next greeting or password check, the wait doubling from the
// first delay (1 s) up to the most (30 s) while it keeps failing; a right
// password forgets the address. Other addresses are served meanwhile.
//
// Addresses are hosts (the port is ignored). The table holds at most
// MaxAddresses; when full, the address whose wait ends first gives way, and
// an address whose wait ended long ago (ForgetAfter) is forgotten.
#pragma once
#include "platform/platformNet.h"
#include "platform/types.h"

#include <vector>

class LoginThrottle
{
public:
   enum
   {
      FirstDelay = 1000,      ///< ms after the first failure
      MostDelay = 30000,      ///< the longest wait
      ForgetAfter = 600000,   ///< ms past its wait an idle address is kept
      MaxAddresses = 1024,
   };

   LoginThrottle();

   /// The ms the address must still wait at this time (0: it may go on).
   U32 waitFor(const NetAddress &address, U32 now) const;
   /// A failed login: the address waits from now on.
   void failed(const NetAddress &address, U32 now);
   /// A right password: the address is forgotten.
   void succeeded(const NetAddress &address);

   /// The first and the longest wait (for tests: 0, 0 turns waiting off).
   void setDelays(U32 first, U32 most);

private:
   struct Entry
   {
      NetAddress host;
      U32 readyAt;   ///< real ms from which it may go on
      U32 delay;     ///< the wait its last failure set
   };
   Entry *find(const NetAddress &address);
   const Entry *find(const NetAddress &address) const;
   void forgetIdle(U32 now);

   std::vector<Entry> mEntries;
   U32 mFirstDelay;
   U32 mMostDelay;
};
