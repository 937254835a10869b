// Resource manager figures, printed as text:
//  1. reading every entry of a 50 MB deflated archive of 2,000 files through
//     the resource manager, against "unzip -p" of the same archive, as a ratio
//     (below 1 means the engine is faster);
//  2. the time of a mod scan (setModPaths) over 10,000 files.
// The data is generated in a temporary directory and removed afterwards.
#include "core/resManager.h"
#include "core/stream.h"
#include "core/stringTable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
   const int ArchiveFiles = 2000;
   const int ArchiveFileBytes = 50 * 1000 * 1000 / ArchiveFiles;
   const int ScanFiles = 10000;

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   // Text-like bytes that deflate to roughly a third.
   std::string content(int index)
   {
      static const char *words[] = {"terrain ", "shape ",  "interior ", "bitmap ", "sound ",  "mission ",
                                    "player ",  "vehicle ", "datablock ", "\n",     "0.125 ", "1024 "};
      std::string text;
      text.reserve(ArchiveFileBytes);
      unsigned value = unsigned(index) * 2654435761u + 1;
      while (int(text.size()) < ArchiveFileBytes)
      {
         value = value * 1103515245u + 12345u;
         text += words[(value >> 16) % 12];
         if ((value & 0xF0) == 0)
            text += char('a' + (value >> 24) % 26);
      }
      text.resize(ArchiveFileBytes);
      return text;
   }

   bool run(const std::string &command)
   {
      return std::system(command.c_str()) == 0;
   }

   double engineReadSeconds(U64 &bytes)
   {
      const char *paths[] = {"bench"};
      ResourceManager->setModPaths(1, paths);
      std::vector<char> buffer(ArchiveFileBytes);
      const auto start = std::chrono::steady_clock::now();
      bytes = 0;
      for (int i = 0; i < ArchiveFiles; i++)
      {
         char name[128];
         std::snprintf(name, sizeof(name), "bench/data/d%02d/file%04d.txt", i % 50, i);
         Stream *stream = ResourceManager->openStream(name);
         if (!stream)
         {
            std::printf("missing %s\n", name);
            continue;
         }
         const U32 size = stream->getSize();
         if (size > buffer.size())
            buffer.resize(size);
         stream->readBytes(size, buffer.data());
         if (stream->getStatus() != Stream::Ok && stream->getStatus() != Stream::EndOfStream)
            std::printf("read of %s failed\n", name);
         bytes += size;
         ResourceManager->closeStream(stream);
      }
      return secondsSince(start);
   }

   double unzipSeconds()
   {
      const auto start = std::chrono::steady_clock::now();
      if (!run("unzip -p bench/data.zip > /dev/null"))
         std::printf("unzip failed\n");
      return secondsSince(start);
   }
}

int main()
{
   char pattern[] = "/tmp/crelix-bench-XXXXXX";
   if (!mkdtemp(pattern) || chdir(pattern) != 0)
      return 1;
   StringTable::createGlobal();
   ResourceManager::createGlobal();

   // The archive: 2,000 files in 50 directories, deflated by Info-ZIP.
   run("mkdir -p src bench");
   for (int d = 0; d < 50; d++)
      run("mkdir -p src/d" + std::string(d < 10 ? "0" : "") + std::to_string(d));
   for (int i = 0; i < ArchiveFiles; i++)
   {
      char name[128];
      std::snprintf(name, sizeof(name), "src/d%02d/file%04d.txt", i % 50, i);
      std::ofstream(name, std::ios::binary) << content(i);
   }
   run("cd src && zip -q -r -6 ../bench/data.zip . && cd .. && rm -rf src");

   // Warm the page cache for both readers, then take the best of three.
   unzipSeconds();
   U64 bytes = 0;
   double engine = 1e9, unzip = 1e9;
   for (int pass = 0; pass < 3; pass++)
   {
      const double e = engineReadSeconds(bytes);
      const double u = unzipSeconds();
      engine = e < engine ? e : engine;
      unzip = u < unzip ? u : unzip;
   }
   std::printf("archive read: %d entries, %.1f MB uncompressed\n", ArchiveFiles, bytes / 1e6);
   std::printf("  resource manager: %.3f s (%.0f MB/s)\n", engine, bytes / 1e6 / engine);
   std::printf("  unzip -p:         %.3f s\n", unzip);
   std::printf("  ratio engine / unzip: %.2f\n", engine / unzip);

   // The mod scan: 10,000 files in 100 directories of a second mod.
   run("mkdir -p scan");
   for (int d = 0; d < 100; d++)
   {
      const std::string directory = "scan/dir" + std::to_string(d);
      run("mkdir -p " + directory);
      for (int f = 0; f < ScanFiles / 100; f++)
         std::ofstream(directory + "/file" + std::to_string(f) + ".cs") << "x";
   }
   double scan = 1e9;
   for (int pass = 0; pass < 3; pass++)
   {
      const char *paths[] = {"scan"};
      const auto start = std::chrono::steady_clock::now();
      ResourceManager->setModPaths(1, paths);
      const double seconds = secondsSince(start);
      scan = seconds < scan ? seconds : scan;
   }
   std::printf("mod scan of %d files: %.1f ms\n", ScanFiles, scan * 1000.0);

   ResourceManager::destroyGlobal();
   run(std::string("rm -rf '") + pattern + "'");
   return 0;
}
