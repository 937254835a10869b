/*
 * Checks the checksum against fixed values, in pieces and over a stream. The running value is
 * returned without a final inversion, and that lets one call's result seed the next.
 */
#include "core/crc.h"

#include "core/memStream.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Crc32, KnownValues)
{
   EXPECT_EQ(crc32OfBuffer("abc", 3, InitialCrc), 0xCADBBE3Du);
   EXPECT_EQ(crc32OfBuffer("", 0, InitialCrc), 0xFFFFFFFFu);
   EXPECT_EQ(crc32OfBuffer(nullptr, 0, 0x12345678u), 0x12345678u);
   // The usual CRC-32 of "123456789" is 0xCBF43926; ours is its complement.
   EXPECT_EQ(crc32OfBuffer("123456789", 9, InitialCrc), ~0xCBF43926u);
}

TEST(Crc32, ContinuesOverPieces)
{
   const U32 whole = crc32OfBuffer("hello world", 11, InitialCrc);
   const U32 first = crc32OfBuffer("hello ", 6, InitialCrc);
   EXPECT_EQ(crc32OfBuffer("world", 5, first), whole);
}

TEST(Crc32, StreamEqualsBufferAndRewinds)
{
   std::vector<U8> bytes(10000);
   // The shifted term changes every 256 bytes, so the blocks differ: byte 0 is 0 but byte 256 is
   // 1.
   for (size_t i = 0; i < bytes.size(); i++)
      bytes[i] = U8(i * 7 + (i >> 8));
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   // Starting in the middle shows that the checksum covers the whole stream regardless of
   // position.
   stream.setPosition(1234);

   EXPECT_EQ(crc32OfStream(stream, InitialCrc), crc32OfBuffer(bytes.data(), U32(bytes.size()), InitialCrc));
   EXPECT_EQ(stream.getPosition(), 0u);
   EXPECT_EQ(crc32OfStream(stream, 0x12345678u), crc32OfBuffer(bytes.data(), U32(bytes.size()), 0x12345678u));
}
