/*
 * Exercises File on real files inside a TempDirectory. The tests create content on disk, open it
 * through File with relative names, and compare returned statuses, byte counts and contents.
 * Statuses carry much of the contract: reading short or seeking to the end gives EOS, a file that
 * is not open gives Closed, and a refused open or a write in the wrong mode gives IOError. The
 * later tests cover how names are resolved.
 */
#include "platform/file.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
   // The byte at offset i is 'a' + i % 26, so a read from a wrong offset shows as wrong text:
   // offset 190 must hold 'i', since 190 % 26 is 8.
   std::string bytesOf(U32 count)
   {
      std::string bytes;
      for (U32 i = 0; i < count; i++)
         bytes += char('a' + i % 26);
      return bytes;
   }
}

TEST(File, ReadPastTheEndGivesEosWithTheBytesThatExist)
{
   TempDirectory temp;
   TempDirectory::writeFile("data.bin", bytesOf(200));
   File file;
   ASSERT_EQ(file.open("data.bin", File::Read), File::Ok);
   EXPECT_EQ(file.getSize(), 200u);
   // 190 of 200 leaves ten bytes for a read that asks for 100.
   EXPECT_EQ(file.setPosition(190), File::Ok);
   char buffer[100];
   U32 count = 0;
   EXPECT_EQ(file.read(100, buffer, &count), File::EOS);
   EXPECT_EQ(count, 10u);
   EXPECT_EQ(std::string(buffer, 10), bytesOf(200).substr(190));
   // The position is now at the end. The count still holds 10 from the read before, so this also
   // checks that it is overwritten with 0.
   EXPECT_EQ(file.read(100, buffer, &count), File::EOS);
   EXPECT_EQ(count, 0u);
}

TEST(File, SetPositionToTheSizeGivesEosAndAWriteResetsIt)
{
   TempDirectory temp;
   TempDirectory::writeFile("data.bin", bytesOf(50));
   File file;
   ASSERT_EQ(file.open("data.bin", File::ReadWrite), File::Ok);
   EXPECT_EQ(file.setPosition(50), File::EOS);
   EXPECT_EQ(file.write(3, "xyz"), File::Ok);
   EXPECT_EQ(file.getSize(), 53u);
   // False makes the offset relative: 53 - 3 = 50, where "xyz" begins. Reading exactly the three
   // bytes that remain gives Ok, not EOS.
   EXPECT_EQ(file.setPosition(-3, false), File::Ok);
   char buffer[3];
   EXPECT_EQ(file.read(3, buffer), File::Ok);
   EXPECT_EQ(std::string(buffer, 3), "xyz");
   file.close();
   EXPECT_EQ(file.getStatus(), File::Closed);
}

TEST(File, OpenModes)
{
   TempDirectory temp;
   File file;
   EXPECT_EQ(file.open("missing.txt", File::Read), File::IOError);
   // A failed open leaves a size of 0, not an error value.
   EXPECT_EQ(file.getSize(), 0u);

   ASSERT_EQ(file.open("new.txt", File::Write), File::Ok);
   EXPECT_TRUE(file.hasCapability(File::FileWrite));
   EXPECT_FALSE(file.hasCapability(File::FileRead));
   EXPECT_EQ(file.write(5, "hello"), File::Ok);
   file.close();

   // Write truncates; WriteAppend keeps the bytes and starts at 0.
   ASSERT_EQ(file.open("new.txt", File::WriteAppend), File::Ok);
   EXPECT_EQ(file.getSize(), 5u);
   EXPECT_EQ(file.getPosition(), 0u);
   file.close();
   ASSERT_EQ(file.open("new.txt", File::Write), File::Ok);
   EXPECT_EQ(file.getSize(), 0u);
   file.close();

   // A directory does not open as a file.
   mkdir("folder", 0755);
   EXPECT_EQ(file.open("folder", File::Read), File::IOError);
}

TEST(File, ReadingNeedsStatusOk)
{
   TempDirectory temp;
   TempDirectory::writeFile("a.txt", "abc");
   File file;
   char buffer[8];
   EXPECT_EQ(file.read(1, buffer), File::Closed);
   ASSERT_EQ(file.open("a.txt", File::Read), File::Ok);
   // A read of nothing does not move the position, so the next read still finds all three bytes
   // and falls short of its eight.
   EXPECT_EQ(file.read(0, buffer), File::Ok);
   EXPECT_EQ(file.read(8, buffer), File::EOS);
   // The Read mode refuses this write. Being at the end would not, as the ReadWrite test writes
   // there.
   EXPECT_EQ(file.write(1, "x"), File::IOError);
}

TEST(File, PathsResolveWithoutRegardToCase)
{
   TempDirectory temp;
   mkdir("Data", 0755);
   mkdir("Data/Shapes", 0755);
   TempDirectory::writeFile("Data/Shapes/Player.DTS", "shape");
   File file;
   ASSERT_EQ(file.open("data/shapes/player.dts", File::Read), File::Ok);
   char buffer[5];
   EXPECT_EQ(file.read(5, buffer), File::Ok);
   EXPECT_EQ(std::string(buffer, 5), "shape");
   file.close();

   // Backslashes from Windows content are separators.
   EXPECT_EQ(file.open("DATA\\SHAPES\\PLAYER.dts", File::Read), File::Ok);
   file.close();

   // A new file keeps its name and goes into the existing directory.
   ASSERT_EQ(file.open("data/SHAPES/New.cs", File::Write), File::Ok);
   file.close();
   EXPECT_EQ(TempDirectory::readFile("Data/Shapes/New.cs"), "");
   struct stat info;
   // The exact spelling matters: stat() proves that the new file went into Data/Shapes and not
   // into a second directory spelled like the request.
   EXPECT_EQ(stat("Data/Shapes/New.cs", &info), 0);
}

TEST(File, OverLongPathIsRefused)
{
   TempDirectory temp;
   File file;
   // One character over the limit.
   std::string name(File::MaxPathLength + 1, 'n');
   EXPECT_EQ(file.open(name.c_str(), File::Write), File::IOError);
   std::string fits(200, 'n');
   EXPECT_EQ(file.open(fits.c_str(), File::Write), File::Ok);
}
