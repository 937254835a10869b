// Mounted image and script thread figures, printed as text:
//  1. a mounted image datablock of 31 named states (every transition set, a
//     sequence and an emitter node per state): microseconds for each of
//     packData, unpackData and a client's preload, beside a ShapeBaseData's
//     pack and unpack as the anchor;
//  2. 1,000 shape-based server objects, each playing four script threads
//     (two cyclic, one non-cyclic reaching its end, one paused): microseconds
//     per tick of all 1,000, beside the same objects without threads.
// The shapes are made by the test shape writer in a temporary directory.
#include "console/console.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/shapeBase.h"
#include "game/shapeImage.h"
#include "ts/writer/shapeWriter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   // Gives elapsed wall time, not processor time, so other load on the machine shows up in the
   // figures.
   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   /// Nodes mountPoint, muzzlePoint and one per state; four sequences, the
   /// first two cyclic.
   shapeWriter::Shape imageShape()
   {
      using namespace shapeWriter;
      Shape shape;
      shape.version = 24;
      // Appends a node to the captured shape. A node's index is its place in the order of these
      // calls, and parent is such an index, so a parent has to be added before its children can
      // name it.
      auto node = [&](const std::string &name, int32_t parent, Point at) {
         Node n;
         n.name = nameIndex(shape, name);
         n.parent = parent;
         n.translation = at;
         shape.nodes.push_back(n);
      };
      // The root must come first: the nodes after it name parent 0. The parent of -1 means that it
      // has none.
      node("root", -1, {0, 0, 0});
      node("mountPoint", 0, {0, -0.5f, 0});
      node("muzzlePoint", 0, {0, 0.5f, 0});
      // One node for each state, "n0" to "n30", matching the stateEmitterNode names that
      // imageScript writes.
      for (int i = 0; i < 31; i++)
         node("n" + std::to_string(i), 0, {0, 0, float(i) * 0.01f});
      SubShape sub;
      // Taken after the last node was added: 3 named nodes and 31 state nodes make 34.
      sub.nodeCount = int32_t(shape.nodes.size());
      shape.subShapes = {sub};
      for (int i = 0; i < 4; i++)
      {
         Sequence s;
         s.name = nameIndex(shape, "seq" + std::to_string(i));
         s.flags = i < 2 ? 0x10 : 0;
         s.keyframeCount = 2;
         s.duration = 0.5f;
         // Every sequence turns only node 1, mountPoint, so the rotation list holds one entry for
         // each of the two keyframes.
         s.rotationNodes = {1};
         s.rotations = {{0, 0, 0, 32767}, {0, 0, 23170, 23170}};
         shape.sequences.push_back(s);
      }
      shape.radius = 1;
      const float bounds[6] = {-1, -1, -1, 1, 1, 1};
      for (int i = 0; i < 6; i++)
         shape.bounds[i] = bounds[i];
      return shape;
   }

   // Writes the datablock as script text, so the states pass through the console's evaluation like
   // any script's. The names used here have to agree with imageShape: sequences "seq0" to "seq3"
   // and nodes "n0" to "n30".
   std::string imageScript()
   {
      std::string text = "datablock ShapeBaseImageData(BenchImage) { shapeFile = \"shapes/image.dts\";";
      for (int i = 0; i < 31; i++)
      {
         // The states form a ring. State 4 leads to "S5", and state 30 wraps round to "S0", so
         // every transition names a state that exists.
         const std::string n = std::to_string(i), next = std::to_string((i + 1) % 31);
         text += "stateName[" + n + "] = \"S" + n + "\";";
         for (const char *field : {"Loaded", "NotLoaded", "Ammo", "NoAmmo", "Target", "NoTarget", "Wet", "NotWet",
                                   "TriggerUp", "TriggerDown", "Timeout"})
            text += std::string("stateTransitionOn") + field + "[" + n + "] = \"S" + next + "\";";
         // The four sequences are shared out in turn: state 5 plays "seq1" and state 30 plays
         // "seq2".
         text += "stateTimeoutValue[" + n + "] = 0.1; stateSequence[" + n + "] = \"seq" + std::to_string(i % 4) +
                 "\"; stateEmitterNode[" + n + "] = \"n" + n + "\";";
      }
      return text + "};";
   }

   void imageFigure()
   {
      // The script names its shape by a relative path, so main must have changed directory and set
      // the mod paths before this runs.
      Con::evaluateText(imageScript().c_str(), false, nullptr);
      ShapeBaseImageData *image = nullptr;
      // The pointer is looked at only after the lookup has succeeded. A datablock without its
      // shape is refused as well, since the figures are meant for an image with a loaded shape.
      if (!Sim::findObject("BenchImage", image) || !image->shape)
      {
         printf("the image datablock did not load\n");
         return;
      }
      // One buffer serves the whole function. It holds the packed image until the unpack loop is
      // done, and the anchor loop then overwrites it, so the order of the loops matters.
      U8 buffer[8192];
      const int rounds = 20000;
      S32 bits = 0;
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds; i++)
      {
         // A new stream each round starts again at the front of the buffer, so each round writes
         // over the last and the final one leaves the data to unpack.
         BitStream out(buffer, sizeof(buffer));
         image->packData(&out);
         bits = out.getBitPosition();
      }
      const double pack = secondsSince(start) / rounds * 1e6;
      std::vector<std::unique_ptr<ShapeBaseImageData>> copies;
      start = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds; i++)
      {
         // Each round builds a new datablock, so the unpack figure includes its construction, and
         // its destruction for those not kept.
         std::unique_ptr<ShapeBaseImageData> copy(new ShapeBaseImageData);
         BitStream in(buffer, sizeof(buffer));
         copy->unpackData(&in);
         // The first 2000 copies are kept for the preload loop. The other 18,000 are deleted at
         // the end of their round, which bounds the memory held.
         if (i < 2000)
            copies.push_back(std::move(copy));
      }
      const double unpack = secondsSince(start) / rounds * 1e6;
      char error[256] = "";
      start = std::chrono::steady_clock::now();
      // Each kept copy is preloaded once, and the sum is divided by the number of copies, not by
      // rounds. A failure ends the function before the anchor is measured or the summary printed.
      for (std::unique_ptr<ShapeBaseImageData> &copy : copies)
         if (!copy->preload(false, error, sizeof(error)))
         {
            printf("a client's preload failed: %s\n", error);
            return;
         }
      const double preload = secondsSince(start) / double(copies.size()) * 1e6;

      ShapeBaseData *anchor = new ShapeBaseData;
      anchor->assignId();
      anchor->registerObject();
      start = std::chrono::steady_clock::now();
      for (int i = 0; i < rounds; i++)
      {
         BitStream out(buffer, sizeof(buffer));
         anchor->packData(&out);
         // The receiving datablock is built and destroyed inside the round, as in the unpack loop
         // above, so the anchor bears the same kind of cost.
         ShapeBaseData copy;
         BitStream in(buffer, sizeof(buffer));
         copy.unpackData(&in);
      }
      const double anchorTime = secondsSince(start) / rounds * 1e6;
      printf("31-state image datablock (%d bits): pack %.2f us, unpack %.2f us, client preload %.2f us "
             "(anchor: a ShapeBaseData's pack and unpack together %.2f us)\n",
             bits, pack, unpack, preload, anchorTime);
   }

   // Ticks every object in turn with no move and returns the microseconds for one tick of the
   // whole set. Both measurements of threadFigure go through here with the same number of ticks,
   // so they differ only in what the objects carry.
   double tickAll(const std::vector<ShapeBase *> &objects, int ticks)
   {
      const auto start = std::chrono::steady_clock::now();
      for (int tick = 0; tick < ticks; tick++)
         for (ShapeBase *object : objects)
            object->processTick(nullptr);
      return secondsSince(start) / ticks * 1e6;
   }

   void threadFigure()
   {
      Con::evaluateText("datablock ShapeBaseData(BenchThreads) { shapeFile = \"shapes/image.dts\"; };", false,
                        nullptr);
      ShapeBaseData *data = nullptr;
      // The shape is checked as well, because the thread slots below need its four sequences.
      if (!Sim::findObject("BenchThreads", data) || !data->shapeResource)
      {
         printf("the thread shape did not load\n");
         return;
      }
      std::vector<ShapeBase *> objects;
      for (int i = 0; i < 1000; i++)
      {
         ShapeBase *object = new ShapeBase;
         object->setDataBlock(data);
         object->registerObject();
         Sim::getRootGroup()->addObject(object);
         objects.push_back(object);
      }
      const int ticks = 500;
      // The bare figure has to come first: the same objects are given their threads afterwards.
      const double bare = tickAll(objects, ticks);
      for (ShapeBase *object : objects)
      {
         // Slot n plays sequence n, so slots 0 and 1 cycle, slot 2 runs to its end, and slot 3 is
         // paused once its sequence is set.
         for (U32 slot = 0; slot < 4; slot++)
            object->setThreadSequence(slot, S32(slot));
         object->pauseThread(3);
      }
      const double threaded = tickAll(objects, ticks);
      printf("1000 shape-based objects with four script threads: %.1f us per tick (anchor: %.1f us without "
             "threads)\n",
             threaded, bare);
   }

   // Makes a new directory holding shapes/image.dts and returns its absolute path. An empty string
   // reports that a directory could not be made.
   std::string makeDirectory()
   {
      // mkdtemp replaces the X characters in place, so this must be a writable array and not a
      // pointer to a literal.
      char pattern[] = "/tmp/crelix-bench-image-XXXXXX";
      if (!mkdtemp(pattern))
         return "";
      const std::string directory = pattern;
      if (std::system(("mkdir -p " + directory + "/shapes").c_str()) != 0)
         return "";
      const std::vector<uint8_t> bytes = shapeWriter::write(imageShape());
      // The stream closes when it goes out of scope on return, so the file has been flushed before
      // main begins loading.
      std::ofstream out(directory + "/shapes/image.dts", std::ios::binary);
      out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
      return directory;
   }
}

int main()
{
   const std::string directory = makeDirectory();
   // With an empty name the test stops at its first half and chdir is not called. The change of
   // directory is what makes the relative "shapes" paths work.
   if (directory.empty() || chdir(directory.c_str()) != 0)
   {
      printf("no temporary directory\n");
      return 1;
   }
   StringTable::createGlobal();
   Con::init();
   Sim::init();
   ResourceManager::createGlobal();
   const char *paths[] = {"shapes"};
   // Must come before the figures, since both load "shapes/image.dts" while their scripts are
   // evaluated.
   ResourceManager->setModPaths(1, paths);
   imageFigure();
   threadFigure();
   // The simulation is shut down while the resource manager still exists, because its datablocks
   // hold shapes that came from the manager.
   Sim::shutdown();
   ResourceManager::destroyGlobal();
   Con::shutdown();
   // The path is absolute, so it still names the directory although the process is now inside it.
   // The figures return on failure instead of exiting, so this step is reached then too.
   if (std::system(("rm -rf " + directory).c_str()) != 0)
      return 1;
   return 0;
}
