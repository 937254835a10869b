// The frame-rate counters behind "fps::real" and "fps::virtual": smoothed
// seconds per frame of real and virtual time, published as frames per second
// ("%4.1f") every quarter of a second once half a second has passed.
#pragma once
#include "platform/types.h"

namespace FpsCounter
{
   /// Once per time event, with the clocks in milliseconds.
   void update(U32 realMs, U32 virtualMs);
   void reset(U32 realMs, U32 virtualMs);
}
