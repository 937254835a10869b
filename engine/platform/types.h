// The engine's fixed-width scalar names, used everywhere in place of the C
// types: the sizes are part of every file and packet format.
#pragma once
#include <cstddef>
#include <cstdint>

typedef std::int8_t   S8;
typedef std::uint8_t  U8;
typedef std::int16_t  S16;
typedef std::uint16_t U16;
typedef std::int32_t  S32;
typedef std::uint32_t U32;
typedef std::int64_t  S64;
typedef std::uint64_t U64;
typedef float         F32;
typedef double        F64;

typedef char          UTF8;
typedef std::uint16_t UTF16;
typedef std::uint32_t UTF32;

typedef std::size_t   dsize_t;

static const U32 U32_MAX = 0xFFFFFFFFu;
static const S32 S32_MAX = 0x7FFFFFFF;
static const S32 S32_MIN = -S32_MAX - 1;
static const U16 U16_MAX = 0xFFFF;
static const U8  U8_MAX  = 0xFF;
static const F32 F32_MAX = 3.402823466e+38F;
static const F32 F32_MIN = 1.175494351e-38F;
