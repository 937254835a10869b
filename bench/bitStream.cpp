// Bit-stream speed over a typical packet mix (ranged integers, floats,
// normals, compressed points, Huffman strings), written and read in MB/s of
// packet bytes, beside memcpy of the same bytes.
#include "core/bitStream.h"
#include "math/mathPoint.h"
#include "math/mathRoutineTable.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
   const char *const Names[4] = {"Player", "playerName", "Orc Warrior", "The quick brown fox"};

   // Appends whole items until at least 1400 bytes (11,200 bits) are used. The limit is tested
   // only before an item, so the last one can run past it; the callers' 1500-byte buffers leave
   // 100 bytes for that.
   void writeMix(BitStream &stream)
   {
      // The packed points below lie 0 to 39 units from this point in x, 1 in y and 2.5 in z.
      // readMix has to set the same one.
      stream.setReferencePoint(Point3F(100.0f, 200.0f, 10.0f));
      for (U32 i = 0; stream.getBitPosition() < 1400 * 8; i++)
      {
         stream.writeUIntInRange(i & 1023, 0, 1023);
         stream.writeUInt(i & 0x1F, 5);
         // The values run from -100 to 99, so 7 bits hold the magnitude and the 9 given here also
         // cover the sign.
         stream.writeSignMagnitudeInt(S32(i % 200) - 100, 9);
         stream.writeUnitFloat(F32(i % 100) / 100.0f, 8);
         stream.writeSignedUnitFloat(F32(i % 50) / 50.0f - 0.5f, 10);
         stream.writeVarUInt(i * 37);
         stream.writeNormalAsAngles(Point3F(0.6f, 0.0f, 0.8f), 10);
         stream.writePackedPoint(Point3F(100.0f + F32(i % 40), 201.0f, 12.5f), 0.01f);
         if ((i & 3) == 0)
            stream.writeText(Names[(i >> 2) & 3]);
      }
   }

   // Repeats writeMix's calls in the same order with the same ranges and widths, since a field
   // read at another width would shift all that follow. bits is where the writer stopped, so the
   // loop ends after the same number of items.
   void readMix(BitStream &stream, S32 bits)
   {
      char text[256];
      stream.setReferencePoint(Point3F(100.0f, 200.0f, 10.0f));
      for (U32 i = 0; stream.getBitPosition() < bits; i++)
      {
         benchmark::DoNotOptimize(stream.readUIntInRange(0, 1023));
         benchmark::DoNotOptimize(stream.readUInt(5));
         benchmark::DoNotOptimize(stream.readSignMagnitudeInt(9));
         benchmark::DoNotOptimize(stream.readUnitFloat(8));
         benchmark::DoNotOptimize(stream.readSignedUnitFloat(10));
         benchmark::DoNotOptimize(stream.readVarUInt());
         Point3F p;
         stream.readNormalAsAngles(&p, 10);
         stream.readPackedPoint(&p, 0.01f);
         benchmark::DoNotOptimize(p);
         if ((i & 3) == 0)
            stream.readText(text);
      }
   }

   void writePacketMix(benchmark::State &state)
   {
      mathInstall(0);
      U8 buffer[1500];
      BitStream stream(buffer, sizeof(buffer));
      U64 bytes = 0;
      for (auto _ : state)
      {
         // Rewinds the stream; otherwise writeMix would find its limit already reached and write
         // nothing.
         stream.attachBuffer(buffer, sizeof(buffer));
         writeMix(stream);
         bytes += stream.getPosition();
         benchmark::ClobberMemory();
      }
      state.SetBytesProcessed(S64(bytes));
   }

   void readPacketMix(benchmark::State &state)
   {
      mathInstall(0);
      U8 buffer[1500];
      BitStream stream(buffer, sizeof(buffer));
      writeMix(stream);
      // Taken before the loop's attachBuffer rewinds the stream.
      S32 bits = stream.getBitPosition();
      U64 bytes = 0;
      for (auto _ : state)
      {
         stream.attachBuffer(buffer, sizeof(buffer));
         readMix(stream, bits);
         bytes += stream.getPosition();
      }
      state.SetBytesProcessed(S64(bytes));
   }

   void memcpyPacket(benchmark::State &state)
   {
      U8 source[1500], target[1500];
      memset(source, 0x5A, sizeof(source));
      for (auto _ : state)
      {
         // 1400 bytes is the size writeMix fills up to. The two calls after the copy keep the
         // compiler from dropping it, as nothing else reads target.
         memcpy(target, source, 1400);
         benchmark::DoNotOptimize(target);
         benchmark::ClobberMemory();
      }
      state.SetBytesProcessed(S64(state.iterations()) * 1400);
   }
}

BENCHMARK(writePacketMix);
BENCHMARK(readPacketMix);
BENCHMARK(memcpyPacket);
BENCHMARK_MAIN();
