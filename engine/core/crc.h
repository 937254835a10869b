// CRC-32 over buffers and whole streams: the standard reflected polynomial
// 0xEDB88320, without the final inversion (computed by zlib).
//
// Callers start from InitialCrc and keep the value as it comes out, which is
// the bitwise complement of the usual CRC-32: "abc" gives 0xCADBBE3D and an
// empty input gives 0xFFFFFFFF. A CRC can be continued over several pieces by
// passing the previous result in.
#pragma once
#include "platform/types.h"

class Stream;

enum
{
   InitialCrc = 0xFFFFFFFF
};

U32 crc32OfBuffer(const void *data, U32 length, U32 crc = InitialCrc);

// CRC of the whole stream from position 0, read in pieces of 4096 bytes; the
// stream is left at position 0. A read that fails ends the sum early (the
// stream's status tells the caller).
U32 crc32OfStream(Stream &stream, U32 crc = InitialCrc);
