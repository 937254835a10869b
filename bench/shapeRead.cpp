// Shape reading figures, printed as text: a shape of 150 nodes with 100
// sequences of 60 keyframes (every node rotated and moved in each) read from
// memory through the ".dts" reader, against a memcpy of the same bytes; and
// the same shape as a version 18 file (the old layout, translated as it is
// read) against its version 25 twin (goal: within 1.5 times). The files are
// made by the test shape writer.
#include "console/console.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "ts/tsShape.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
   const int NodeCount = 150;
   const int SequenceCount = 100;
   const int Keyframes = 60;

   std::vector<uint8_t> makeShape(int32_t version = 25)
   {
      shapeWriter::Shape shape;
      shape.version = version;
      for (int i = 0; i < NodeCount; i++)
      {
         shapeWriter::Node node;
         node.name = shapeWriter::nameIndex(shape, "node" + std::to_string(i));
         node.parent = i - 1;
         shape.nodes.push_back(node);
      }
      shape.subShapes.resize(1);
      shape.subShapes[0].nodeCount = NodeCount;
      for (int s = 0; s < SequenceCount; s++)
      {
         shapeWriter::Sequence sequence;
         sequence.name = shapeWriter::nameIndex(shape, "sequence" + std::to_string(s));
         sequence.keyframeCount = Keyframes;
         for (int i = 0; i < NodeCount; i++)
         {
            sequence.rotationNodes.push_back(i);
            sequence.translationNodes.push_back(i);
         }
         for (int k = 0; k < NodeCount * Keyframes; k++)
         {
            sequence.rotations.push_back({int16_t(k), 0, 0, 32000});
            sequence.translations.push_back({float(k), 0, 1});
         }
         sequence.triggers.push_back({1u << 31, 0.5f});
         shape.sequences.push_back(sequence);
      }
      return shapeWriter::write(shape);
   }

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Seconds for one read of the bytes, or a negative value when it fails.
   double readSeconds(std::vector<uint8_t> &bytes, int rounds)
   {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds; i++)
      {
         MemStream stream(U32(bytes.size()), bytes.data(), true, false);
         TSShape *shape = static_cast<TSShape *>(TSShape::createFromStream(stream));
         if (!shape)
            return -1.0;
         delete shape;
      }
      return secondsSince(start) / rounds;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   std::vector<uint8_t> bytes = makeShape();
   std::vector<uint8_t> copy(bytes.size());
   const int rounds = 20;

   auto start = std::chrono::steady_clock::now();
   for (int i = 0; i < rounds; i++)
   {
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      TSShape *shape = static_cast<TSShape *>(TSShape::createFromStream(stream));
      if (!shape)
      {
         std::printf("the shape did not read\n");
         return 1;
      }
      delete shape;
   }
   const double readSeconds = secondsSince(start) / rounds;

   start = std::chrono::steady_clock::now();
   for (int i = 0; i < rounds * 10; i++)
   {
      std::memcpy(copy.data(), bytes.data(), bytes.size());
      asm volatile("" : : "r"(copy.data()) : "memory");
   }
   const double copySeconds = secondsSince(start) / (rounds * 10);

   std::printf("shape file: %d nodes, %d sequences of %d keys, %.1f MB\n", NodeCount, SequenceCount, Keyframes,
               bytes.size() / 1e6);
   std::printf("read:   %.3f ms (%.0f MB/s)\n", readSeconds * 1e3, bytes.size() / readSeconds / 1e6);
   std::printf("memcpy: %.3f ms (%.0f MB/s)\n", copySeconds * 1e3, bytes.size() / copySeconds / 1e6);
   std::printf("read / memcpy: %.1f\n", readSeconds / copySeconds);

   std::vector<uint8_t> old = makeShape(18);
   const double oldSeconds = ::readSeconds(old, rounds);
   const double twinSeconds = ::readSeconds(bytes, rounds);
   if (oldSeconds < 0 || twinSeconds < 0)
   {
      std::printf("the version 18 shape did not read\n");
      return 1;
   }
   std::printf("version 18 read: %.3f ms; its version 25 twin: %.3f ms; old / current: %.2f (goal: 1.5 or less)\n",
               oldSeconds * 1e3, twinSeconds * 1e3, oldSeconds / twinSeconds);
   return 0;
}
