// Keeps the machine awake while the game runs: an inhibitor lock of the
// login manager (logind) that blocks sleep and the idle action, taken over
// the system message bus through libsystemd, which is loaded at run time.
//
// Where there is no libsystemd, no system bus or no login manager (a
// container, a machine without systemd), acquire takes nothing and the
// machine behaves as without the engine. The lock is a file descriptor the
// manager hands out; closing it (release, or the process ending) lets the
// machine sleep again.
#pragma once

namespace LinuxSleepInhibitor
{
   // Takes the lock once; true when it is held afterwards.
   bool acquire();
   void release();
   bool isHeld();
}
