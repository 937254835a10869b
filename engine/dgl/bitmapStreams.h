// Helpers shared by the bitmap readers: bounded reads from engine streams.
#pragma once
#include "core/stream.h"

namespace BitmapStreams
{
   // Reads up to size bytes; returns how many arrived (all of them, the
   // bytes before the stream's end, or 0 on any other failure).
   U32 readAvailable(Stream &stream, U32 size, void *buffer);
   // False when the stream can tell its position and fewer than count bytes
   // are left: a reader checks this before it allocates for a stored size.
   bool hasBytesLeft(const Stream &stream, U32 count);
}
