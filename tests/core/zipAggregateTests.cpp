/*
 * Checks which files ZipAggregate lists from the directory of a zip archive, and under which
 * paths. Archives come from the zip command, or from TestZipWriter where a test sets the bytes
 * itself; they are read by open with a file path or by readDirectory with a stream. After open,
 * entries lie below the archive's path without its extension. With a stream there is no such path,
 * so a folder ui is listed as "/ui" and a file at the top has an empty path.
 */
#include "core/memStream.h"
#include "core/stringTable.h"
#include "core/zipAggregate.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"
#include "testing/zipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   class ZipAggregateTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         // The table is global and is kept for later tests, so only the first one to run creates
         // it.
         if (!StringTable)
            StringTable::createGlobal();
      }

      static const ZipEntry *entryNamed(const ZipAggregate &zip, const char *path, const char *name)
      {
         // Interned strings with equal text share one pointer, so comparing pointers compares the
         // text. Looking up a path that is not listed merely adds it to the table.
         for (const ZipEntry &entry : zip.entries())
            if (entry.path == StringTable->insert(path) && entry.name == StringTable->insert(name))
               return &entry;
         return nullptr;
      }
   };
}

TEST_F(ZipAggregateTest, InfoZipArchiveListsFilesBelowItsStem)
{
   TempDirectory directory;
   ASSERT_EQ(std::system("mkdir -p ui/sub"), 0);
   TempDirectory::writeFile("ui/x.png", std::string(5000, 'x'));
   TempDirectory::writeFile("ui/sub/small.txt", "tiny");

   for (const char *level : {"-0", "-9"})
   {
      // The old archive is deleted first because zip would otherwise update it, and entries from
      // the earlier level could remain.
      const std::string command = std::string("rm -f art.zip && zip -q -r ") + level + " art.zip ui";
      ASSERT_EQ(std::system(command.c_str()), 0);

      ZipAggregate zip;
      ASSERT_TRUE(zip.open("art.zip")) << level;
      // The directory entries "ui/" and "ui/sub/" are left out.
      EXPECT_EQ(zip.entries().size(), 2u) << level;
      const ZipEntry *x = entryNamed(zip, "art/ui", "x.png");
      ASSERT_NE(x, nullptr) << level;
      EXPECT_EQ(x->uncompressedSize, 5000u);
      // The character after the dash is the level. Only x.png is checked for its method: 5000
      // equal bytes shrink well, whereas zip may store a tiny file as it is at any level.
      EXPECT_EQ(x->compression, level[1] == '0' ? U32(ZipEntry::Stored) : U32(ZipEntry::Deflate));
      EXPECT_NE(entryNamed(zip, "art/ui/sub", "small.txt"), nullptr);
   }
}

TEST_F(ZipAggregateTest, ArchivePathKeepsItsDirectories)
{
   TempDirectory directory;
   TestZipWriter writer;
   writer.add("ui/x.png", "pixels");
   ASSERT_EQ(std::system("mkdir -p mods"), 0);
   TempDirectory::writeFile("mods/art.zip", writer.build());

   ZipAggregate zip;
   ASSERT_TRUE(zip.open("mods/art.zip"));
   ASSERT_EQ(zip.entries().size(), 1u);
   // The path is built from mods/art, the archive's path without .zip, followed by the entry's own
   // folder ui.
   EXPECT_STREQ(zip.entries()[0].path, "mods/art/ui");
   EXPECT_STREQ(zip.entries()[0].name, "x.png");
   EXPECT_STREQ(zip.getPath(), "mods/art.zip");
   // The first entry's local header starts the archive, so its offset is 0.
   EXPECT_EQ(zip.entries()[0].localHeaderOffset, 0u);
}

TEST_F(ZipAggregateTest, DirectoryEntriesBackslashesCommentsAndForeignMethods)
{
   // Of the four entries two are listed. The folder is left out for having no file name, and c.bz2
   // for its method 12, as only stored (0) and deflated (8) data is taken. The backslash in
   // ui\a.txt works as a separator.
   TestZipWriter writer;
   writer.add("ui/", "");
   writer.add("ui\\a.txt", "alpha");
   // The comment makes this directory record longer, so b.txt is found only if the reader steps
   // over it.
   writer.entries.back().fileComment = "a file comment";
   writer.add("ui/b.txt", "bravo", 8);
   writer.add("ui/c.bz2", "charlie", 12);
   std::string archive = writer.build();

   MemStream stream(U32(archive.size()), &archive[0], true, false);
   ZipAggregate zip;
   ASSERT_TRUE(zip.readDirectory(stream));
   ASSERT_EQ(zip.entries().size(), 2u);
   EXPECT_STREQ(zip.entries()[0].name, "a.txt");
   EXPECT_STREQ(zip.entries()[0].path, "/ui");
   EXPECT_STREQ(zip.entries()[1].name, "b.txt");
   EXPECT_EQ(zip.entries()[1].compression, U32(ZipEntry::Deflate));
   EXPECT_EQ(zip.entries()[1].uncompressedSize, 5u);
   // The stream is left at the end of the directory.
   EXPECT_EQ(stream.getPosition(), archive.size() - 22);
}

TEST_F(ZipAggregateTest, UnreadableArchives)
{
   TestZipWriter writer;
   writer.add("a.txt", "alpha");

   struct Case
   {
      const char *what;
      std::string bytes;
   };
   // The end record's offset field (at 16) and its two entry counts (8, 10).
   std::string offsetPastEnd = writer.build();
   // The record is the last 22 bytes, and its offset field is little-endian, so byte 16 + 3 is the
   // highest one. Setting it to 0x7F puts the directory beyond two billion bytes.
   offsetPastEnd[offsetPastEnd.size() - 22 + 19] = 0x7F;
   std::string countTooLarge = writer.build();
   // Both counts change together, so they still agree with each other; only the directory, which
   // holds a single record, contradicts them.
   countTooLarge[countTooLarge.size() - 22 + 8] = 2;
   countTooLarge[countTooLarge.size() - 22 + 10] = 2;
   // The comment case fails because the end record no longer fills the last 22 bytes of the
   // archive.
   const Case cases[] = {
      {"archive comment", writer.build("comment")},
      {"second disk", writer.build("", 1)},
      {"too short", std::string("PK\5\6")},
      {"empty", std::string()},
      {"directory offset past the end", offsetPastEnd},
      {"more entries than the directory holds", countTooLarge},
   };
   for (const Case &test : cases)
   {
      std::string bytes = test.bytes;
      MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : &bytes[0], true, false);
      ZipAggregate zip;
      EXPECT_FALSE(zip.readDirectory(stream)) << test.what;
      EXPECT_TRUE(zip.entries().empty()) << test.what;
      // A refused archive leaves the stream back at its start as well as the list empty.
      EXPECT_EQ(stream.getPosition(), 0u) << test.what;
   }

   TempDirectory directory;
   ZipAggregate zip;
   EXPECT_FALSE(zip.open("missing.zip"));
   EXPECT_EQ(zip.getPath(), nullptr);
}

TEST_F(ZipAggregateTest, EntryClaimingMoreThanItsDataCanInflateToIsLeftOut)
{
   TestZipWriter writer;
   // Zeros compress as far as deflate goes (about 1030 to 1): still listed.
   writer.add("zeros.bin", std::string(1 << 20, '\0'), 8);
   // The highest level brings the data close to deflate's limit: 1048576 zeros become roughly a
   // thousand bytes, so a stricter limit would wrongly drop this entry.
   writer.entries.back().level = 9;
   writer.add("liar.txt", "a few bytes", 8);
   // The eleven bytes of real data could inflate to some thousands at the very most, far from the
   // four billion claimed here.
   writer.entries.back().claimedSize = 0xFFFFFFFFll;
   writer.add("after.txt", "after", 8);
   std::string archive = writer.build();

   PrintCapture console;
   MemStream stream(U32(archive.size()), &archive[0], true, false);
   ZipAggregate zip;
   ASSERT_TRUE(zip.readDirectory(stream));
   ASSERT_EQ(zip.entries().size(), 2u);
   EXPECT_STREQ(zip.entries()[0].name, "zeros.bin");
   EXPECT_EQ(zip.entries()[0].uncompressedSize, 1u << 20);
   EXPECT_STREQ(zip.entries()[1].name, "after.txt");
   EXPECT_TRUE(console.hasError("Zip entry 'liar.txt' claims 4294967295 bytes"));
}

TEST_F(ZipAggregateTest, EntryWithAnOverlongNameIsSkippedAndTheOthersList)
{
   // A name past the record buffer's 1023 bytes is skipped with a warning,
   // and the entries after it still list.
   const std::string longName = "d/" + std::string(994, 'n') + ".txt";
   // The long name has 2 + 994 + 4 = 1000 bytes and still fits; the one of 1024 is a single byte
   // over the limit.
   TestZipWriter writer;
   writer.add("before.txt", "before");
   writer.add(longName, "long");
   writer.add(std::string(1024, 'x'), "too long", 8);
   writer.add("after.txt", "after", 8);
   std::string archive = writer.build();

   PrintCapture console;
   MemStream stream(U32(archive.size()), &archive[0], true, false);
   ZipAggregate zip;
   ASSERT_TRUE(zip.readDirectory(stream));
   ASSERT_EQ(zip.entries().size(), 3u);
   EXPECT_STREQ(zip.entries()[0].name, "before.txt");
   EXPECT_EQ(std::string(zip.entries()[1].name), longName.substr(2));
   EXPECT_STREQ(zip.entries()[2].name, "after.txt");
   // The two spaces after "in" are where the archive's path would stand; an archive read from a
   // stream has none.
   EXPECT_TRUE(console.has("Zip entry name of 1024 bytes in  is too long; entry skipped."));
}

TEST_F(ZipAggregateTest, EntriesNamingPlacesOutsideTheArchiveAreSkipped)
{
   // Names that would list above or beside the archive's folder are skipped
   // with a warning; names that only look alike still list.
   const char *outside[] = {"../../escape.cs", "/abs.cs", "..\\up.cs", "a/../../b.cs", "scripts/..", "\\root.cs",
                            "C:/drive.cs"};
   // Only a path part that is exactly ".." climbs a level. Here the dots belong to longer names,
   // so these entries are kept.
   const char *inside[] = {"..dots.cs", "a/b..c/d.cs", "x.../y.cs"};
   TestZipWriter writer;
   for (const char *name : outside)
      writer.add(name, "$escaped = 1;");
   for (const char *name : inside)
      writer.add(name, "kept");
   std::string archive = writer.build();

   PrintCapture console;
   MemStream stream(U32(archive.size()), &archive[0], true, false);
   ZipAggregate zip;
   ASSERT_TRUE(zip.readDirectory(stream));
   ASSERT_EQ(zip.entries().size(), 3u);
   EXPECT_TRUE(entryNamed(zip, "", "..dots.cs"));
   EXPECT_TRUE(entryNamed(zip, "/a/b..c", "d.cs"));
   EXPECT_TRUE(entryNamed(zip, "/x...", "y.cs"));
   // The warning quotes each name as it is stored, with its backslashes unchanged.
   for (const char *name : outside)
      EXPECT_TRUE(console.has(std::string("Zip entry '") + name + "' in  names a place outside its archive; entry skipped."))
         << name;
}
