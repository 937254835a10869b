// Test helper: writes small zip archives in memory, with the freedom to make
// them wrong (a bad CRC, a foreign method, comments, backslash names).
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Builds a zip archive in a string from the entries, which callers fill through add or directly.
// For each entry, build appends a local header and the data to the output and gathers the matching
// directory record in a second string, which follows the last entry's data and precedes the end
// record. Both headers get the same method, CRC and sizes, so a deliberate error agrees in both
// places. A build resets dataOffsets but keeps entries, so it can be repeated.
class TestZipWriter
{
public:
   struct Entry
   {
      std::string name;
      std::string data;
      uint16_t method = 0;          // 0 stored, 8 deflate, anything else as given
      std::string fileComment;
      bool corruptCrc = false;
      int level = Z_DEFAULT_COMPRESSION;   // deflate level
      // Any negative value records the real size; 0 is itself a claim, that of an empty file.
      int64_t claimedSize = -1;            // uncompressed size to record, when not the real one
   };

   // Leaves the other fields at their defaults; change entries.back() before build to set them.
   void add(const std::string &name, const std::string &data, uint16_t method = 0)
   {
      Entry entry;
      entry.name = name;
      entry.data = data;
      entry.method = method;
      entries.push_back(entry);
   }

   static std::string rawDeflate(const std::string &data, int level = Z_DEFAULT_COMPRESSION)
   {
      z_stream stream = {};
      // Negative window bits give a bare deflate stream without zlib header or checksum, the form
      // zip stores.
      deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
      // Room for the worst case, so that one Z_FINISH call can complete the stream.
      std::string out(deflateBound(&stream, uLong(data.size())) + 16, '\0');
      stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
      stream.avail_in = uInt(data.size());
      stream.next_out = reinterpret_cast<Bytef *>(&out[0]);
      stream.avail_out = uInt(out.size());
      deflate(&stream, Z_FINISH);
      out.resize(stream.total_out);
      deflateEnd(&stream);
      return out;
   }

   // The whole archive. Offsets of each entry's data are kept in dataOffsets.
   std::string build(const std::string &archiveComment = "", uint16_t diskNumber = 0)
   {
      std::string out, directory;
      dataOffsets.clear();
      for (const Entry &entry : entries)
      {
         // Only method 8 transforms the data; any other number is recorded over the plain bytes.
         const std::string stored = entry.method == 8 ? rawDeflate(entry.data, entry.level) : entry.data;
         const uint32_t size = entry.claimedSize >= 0 ? uint32_t(entry.claimedSize) : uint32_t(entry.data.size());
         // Taken over the uncompressed data, whatever the method.
         uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(entry.data.data()), uInt(entry.data.size())));
         if (entry.corruptCrc)
            crc ^= 0x00010000u;
         // The directory points at the local header, not the data: a first entry "a.txt" has
         // offset 0 and data offset 30 + 5 = 35.
         const uint32_t offset = uint32_t(out.size());

         put32(out, 0x04034b50);
         put16(out, 20);
         put16(out, 0);
         put16(out, entry.method);
         put16(out, 0);
         put16(out, 0);
         put32(out, crc);
         put32(out, uint32_t(stored.size()));
         put32(out, size);
         put16(out, uint16_t(entry.name.size()));
         put16(out, 0);
         out += entry.name;
         dataOffsets.push_back(uint32_t(out.size()));
         out += stored;

         put32(directory, 0x02014b50);
         put16(directory, 20);
         put16(directory, 20);
         put16(directory, 0);
         put16(directory, entry.method);
         put16(directory, 0);
         put16(directory, 0);
         put32(directory, crc);
         put32(directory, uint32_t(stored.size()));
         put32(directory, size);
         put16(directory, uint16_t(entry.name.size()));
         put16(directory, 0);
         put16(directory, uint16_t(entry.fileComment.size()));
         put16(directory, 0);
         put16(directory, 0);
         put32(directory, 0);
         put32(directory, offset);
         directory += entry.name;
         directory += entry.fileComment;
      }
      // Must be read before the directory is appended.
      const uint32_t directoryOffset = uint32_t(out.size());
      out += directory;
      put32(out, 0x06054b50);
      put16(out, diskNumber);
      put16(out, 0);
      put16(out, uint16_t(entries.size()));
      put16(out, uint16_t(entries.size()));
      put32(out, uint32_t(directory.size()));
      put32(out, directoryOffset);
      put16(out, uint16_t(archiveComment.size()));
      out += archiveComment;
      return out;
   }

   std::vector<Entry> entries;
   std::vector<uint32_t> dataOffsets;

private:
   static void put16(std::string &out, uint16_t value)
   {
      out += char(value & 0xFF);
      out += char(value >> 8);
   }
   // Low half first, so 0x04034b50 is written as 50 4b 03 04 on any host.
   static void put32(std::string &out, uint32_t value)
   {
      put16(out, uint16_t(value & 0xFFFF));
      put16(out, uint16_t(value >> 16));
   }
};
