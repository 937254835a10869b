// Interior reading figures, printed as text: a building of three detail
// levels (5,000, 2,500 and 1,250 surfaces, each surface a quad with its own
// plane, lightmap rectangle and texGen, hulls over every four surfaces, a
// balanced BSP, ten zones and two 256 x 256 lightmaps per level) read from
// memory through the ".dif" loader. The anchor is the ".dts" read of the
// shape reading benchmark's shape, timed here the same way: the goal is an
// interior read that takes at most twice as long.
#include "console/console.h"
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "interior/interiorRes.h"
#include "interior/writer/difWriter.h"
#include "ts/tsShape.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
   // Builds one level from a surface count, with every table indexed by simple arithmetic on the
   // surface number. Many references are 16 bits wide and node links use the high bits as marks,
   // so surfaces must stay well below 32,768; the two lightmaps hold 8,192 of them.
   difWriter::Level makeLevel(uint32_t surfaces, uint32_t detail)
   {
      difWriter::Level level;
      level.detailLevel = detail;
      level.materials = {"wall", "floor", "roof", "trim"};
      level.lightmaps.resize(2);
      for (difWriter::Lightmap &map : level.lightmaps)
      {
         map.image.width = map.image.height = 256;
         map.image.red = 180;
      }
      const uint32_t perRow = 64; // 4 x 4 texel rectangles in a 256-texel row
      for (uint32_t s = 0; s < surfaces; s++)
      {
         // Unit squares in rows of 100, at one of seven heights. Surface 250 starts at x = 50, y =
         // 2, z = 5, and its plane (0, 0, 1, -5) passes through that height.
         const float x = float(s % 100), y = float(s / 100);
         for (int corner = 0; corner < 4; corner++)
            level.vertices.push_back({x + float(corner & 1), y + float(corner >> 1), float(s % 7)});
         // One plane for each surface even where heights repeat, so that planeRef is simply s.
         level.planes.push_back({0, 0, 1, -float(s % 7)});
         level.texGens.push_back({1, 0, 0, float(s)});
         level.texGens.push_back({0, 1, 0, 0});
         difWriter::Surface surface;
         surface.windingStart = uint32_t(level.windings.size());
         surface.windingCount = 4;
         for (uint32_t k = 0; k < 4; k++)
            level.windings.push_back(4 * s + k);
         surface.planeRef = uint16_t(s);
         surface.texture = uint16_t(s % 4);
         surface.texGen = s;
         // A 256-texel map holds 64 x 64 = 4,096 rectangles, after which the next map begins.
         // Surface 4,999 gets slot 903 of map 1, at x = 28, y = 56.
         const uint32_t slot = s % (perRow * perRow);
         surface.lightmapX = (slot % perRow) * 4;
         surface.lightmapY = (slot / perRow) * 4;
         surface.lightmapWidth = surface.lightmapHeight = 4;
         surface.normalLightmap = surface.alarmLightmap = s / (perRow * perRow);
         level.surfaces.push_back(surface);
      }
      const uint32_t zones = 10;
      for (uint32_t z = 0; z < zones; z++)
      {
         difWriter::Zone zone;
         // Equal consecutive runs: 500 surfaces a zone at 5,000, 125 at 1,250. The zone surface
         // list below is the plain sequence 0, 1, 2, ..., so a start in it is also a surface
         // number.
         zone.surfaceStart = z * (surfaces / zones);
         zone.surfaceCount = uint16_t(surfaces / zones);
         level.zones.push_back(zone);
      }
      // Dividing and multiplying drops a remainder that no zone covers; the three counts used here
      // divide evenly.
      for (uint32_t s = 0; s < surfaces / zones * zones; s++)
         level.zoneSurfaces.push_back(uint16_t(s));
      // The tree is laid out like a binary heap, with the children of node n at 2n + 1 and 2n + 2.
      // With 4,999 nodes, node 2,498 links to 4,997 and 4,998, while node 2,499 has no children
      // and gets 0x8009 and 0xC000. The top bit keeps such ends apart from node indices.
      const uint32_t nodes = surfaces - 1;
      for (uint32_t n = 0; n < nodes; n++)
      {
         difWriter::Node node;
         node.planeRef = uint16_t(n);
         node.front = uint16_t(2 * n + 1 < nodes ? 2 * n + 1 : 0x8000 | (n % zones));
         node.back = uint16_t(2 * n + 2 < nodes ? 2 * n + 2 : 0xC000);
         level.nodes.push_back(node);
      }
      level.leaves.push_back({0, 1});
      level.leafSurfaces.push_back(0);
      // Hull h covers surfaces 4h to 4h + 3 and their 16 vertices: hull 1 has points 16 to 31 and
      // surfaces 4 to 7. At 1,250 surfaces this makes 312 hulls, and the last two surfaces belong
      // to none.
      for (uint32_t h = 0; h < surfaces / 4; h++)
      {
         difWriter::Hull hull;
         hull.pointStart = uint32_t(level.hullPoints.size());
         hull.pointCount = 16;
         hull.surfaceStart = uint32_t(level.hullSurfaces.size());
         hull.surfaceCount = 4;
         hull.planeStart = uint32_t(level.hullPlanes.size());
         for (uint32_t k = 0; k < 16; k++)
         {
            level.hullPoints.push_back(16 * h + k);
            // The offset is taken before the string is appended, so it points at the start of this
            // point's own six entries.
            level.featureOffsets.push_back(uint32_t(level.featureStrings.size()));
            level.featureStrings.insert(level.featureStrings.end(), {3, 1, 2, 3, 0, 0});
         }
         for (uint32_t k = 0; k < 4; k++)
         {
            level.hullSurfaces.push_back(4 * h + k);
            level.hullPlanes.push_back(uint16_t(4 * h + k));
         }
         level.hulls.push_back(hull);
         level.gridRefs.push_back(uint16_t(h));
      }
      // Every hull reference is put in the first grid cell.
      level.grid[0][1] = uint32_t(level.gridRefs.size());
      return level;
   }

   // Writes a shape of 150 nodes in a single chain (the first has parent -1) and 100 sequences.
   // Each sequence moves every node over 60 keyframes, which makes 900,000 rotations and as many
   // translations in all.
   std::vector<uint8_t> makeShape()
   {
      shapeWriter::Shape shape;
      for (int i = 0; i < 150; i++)
      {
         shapeWriter::Node node;
         node.name = shapeWriter::nameIndex(shape, "node" + std::to_string(i));
         node.parent = i - 1;
         shape.nodes.push_back(node);
      }
      shape.subShapes.resize(1);
      shape.subShapes[0].nodeCount = 150;
      for (int s = 0; s < 100; s++)
      {
         shapeWriter::Sequence sequence;
         sequence.name = shapeWriter::nameIndex(shape, "sequence" + std::to_string(s));
         sequence.keyframeCount = 60;
         for (int i = 0; i < 150; i++)
         {
            sequence.rotationNodes.push_back(i);
            sequence.translationNodes.push_back(i);
         }
         // One entry for each node and keyframe, 9,000 a sequence; k therefore fits the 16-bit
         // rotation component.
         for (int k = 0; k < 150 * 60; k++)
         {
            sequence.rotations.push_back({int16_t(k), 0, 0, 32000});
            sequence.translations.push_back({float(k), 0, 1});
         }
         shape.sequences.push_back(sequence);
      }
      return shapeWriter::write(shape);
   }

   // Average seconds for one round, or -1 as soon as a read reports failure. Each round wraps the
   // same bytes in a new stream, so it starts at the beginning.
   template <class Read>
   double secondsPerRead(std::vector<uint8_t> &bytes, int rounds, Read read)
   {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds; i++)
      {
         MemStream stream(uint32_t(bytes.size()), bytes.data(), true, false);
         if (!read(stream))
            return -1;
      }
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   Con::setStdoutEcho(true);
   ScratchArena::init();
   difWriter::Dif dif;
   // Each level has half the surfaces of the one before, 8,750 in total.
   dif.levels = {makeLevel(5000, 0), makeLevel(2500, 1), makeLevel(1250, 2)};
   std::vector<uint8_t> difBytes = difWriter::write(dif);
   std::vector<uint8_t> dtsBytes = makeShape();
   const int rounds = 20;

   // The loaded object is deleted inside the callback, so freeing it is part of the time, here and
   // for the shape alike.
   const double difSeconds = secondsPerRead(difBytes, rounds, [](Stream &s) {
      ResourceInstance *resource = constructInteriorResource(s);
      delete resource;
      return resource != nullptr;
   });
   const double dtsSeconds = secondsPerRead(dtsBytes, rounds, [](Stream &s) {
      ResourceInstance *shape = TSShape::createFromStream(s);
      delete shape;
      return shape != nullptr;
   });
   // Checked before the divisions below, since -1 would turn into meaningless rates.
   if (difSeconds < 0 || dtsSeconds < 0)
   {
      std::printf("a file did not read\n");
      return 1;
   }
   // Megabytes of 1,000,000 bytes, measured on the file's size and not on what it unpacks to.
   const double difRate = difBytes.size() / difSeconds / 1e6, dtsRate = dtsBytes.size() / dtsSeconds / 1e6;
   std::printf("interior file: 3 levels, 8,750 surfaces, %.2f MB\n", difBytes.size() / 1e6);
   std::printf("interior read: %.3f ms (%.0f MB/s)\n", difSeconds * 1e3, difRate);
   std::printf("shape read (anchor): %.3f ms for %.2f MB (%.0f MB/s)\n", dtsSeconds * 1e3, dtsBytes.size() / 1e6,
               dtsRate);
   // Most of an interior's bytes are PNG lightmaps, which inflate to several
   // times their size: the throughput of the two differs by that.
   std::printf("interior read / shape read time: %.2f (goal: at most 2)\n", difSeconds / dtsSeconds);
   // Above 1 the shape reads more bytes per second: 400 MB/s against 200 MB/s would print 2.00.
   std::printf("shape MB/s / interior MB/s: %.2f\n", dtsRate / difRate);
   return 0;
}
