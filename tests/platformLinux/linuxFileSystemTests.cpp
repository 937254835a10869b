/*
 * Runs the Platform file and directory calls against small trees that the tests build on disk
 * under relative paths. The fixture supplies a temporary directory and the string table, and
 * listings are turned into plain strings before they are compared. The list of excluded
 * directories is shared by the whole process, so a test that adds a name must also make sure that
 * it is cleared again.
 */
#include "core/stringTable.h"
#include "platform/fileSystem.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace
{
   class FileSystemTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         // The table is global and outlives a single test, so it is created only when none exists.
         if (!StringTable)
            StringTable::createGlobal();
      }

      // Turns a listing into a set of "directory|name" strings, so that the comparison does not
      // depend on the order in which the file system returns its entries.
      static std::set<std::string> names(const Vector<FileInfo> &files)
      {
         std::set<std::string> result;
         for (const FileInfo &file : files)
            result.insert(std::string(file.directory) + "|" + file.fileName);
         return result;
      }

      TempDirectory temp;
   };

   // A refresher callback: hasSubDirectory() has it fill the exclusion list before looking at any
   // names.
   void refreshWithCvs()
   {
      Platform::addExcludedDirectory("CVS");
   }
}

TEST_F(FileSystemTest, CreatePathMakesEveryDirectoryBeforeASlash)
{
   EXPECT_TRUE(Platform::createPath("data/new/"));
   EXPECT_TRUE(Platform::isDirectory("data"));
   EXPECT_TRUE(Platform::isDirectory("data/new"));

   // Without a trailing slash the last part is taken for a file name: only "other" is made, and
   // the call still succeeds.
   EXPECT_TRUE(Platform::createPath("other/new"));
   EXPECT_TRUE(Platform::isDirectory("other"));
   EXPECT_FALSE(Platform::isDirectory("other/new"));
}

TEST_F(FileSystemTest, FileQueries)
{
   TempDirectory::writeFile("file.txt", "12345");
   mkdir("dir", 0755);
   EXPECT_TRUE(Platform::isFile("file.txt"));
   // isFile() and isDirectory() find names whatever their case, whereas isSubDirectory() below
   // wants the exact spelling.
   EXPECT_TRUE(Platform::isFile("FILE.TXT"));
   EXPECT_FALSE(Platform::isFile("dir"));
   EXPECT_FALSE(Platform::isFile(""));
   EXPECT_EQ(Platform::getFileSize("file.txt"), 5);
   // A directory, a missing file, an empty path and a null path all give -1, which keeps them
   // apart from an empty file's size of 0.
   EXPECT_EQ(Platform::getFileSize("dir"), -1);
   EXPECT_EQ(Platform::getFileSize("missing"), -1);
   EXPECT_EQ(Platform::getFileSize(""), -1);
   EXPECT_EQ(Platform::getFileSize(nullptr), -1);
   EXPECT_TRUE(Platform::isDirectory("DIR"));
   EXPECT_FALSE(Platform::isDirectory("file.txt"));
   EXPECT_TRUE(Platform::isSubDirectory(".", "dir"));
   EXPECT_FALSE(Platform::isSubDirectory(".", "DIR"));
   EXPECT_FALSE(Platform::isSubDirectory(".", "file.txt"));

   std::string longPath(Platform::MaxQueryPathLength + 1, 'f');
   TempDirectory::writeFile(longPath.substr(0, 200), "x");
   EXPECT_FALSE(Platform::isFile(longPath.c_str()));
}

TEST_F(FileSystemTest, DeleteFileRefusesLongPaths)
{
   TempDirectory::writeFile("gone.txt", "x");
   EXPECT_TRUE(Platform::deleteFile("gone.txt"));
   EXPECT_FALSE(Platform::isFile("gone.txt"));
   EXPECT_FALSE(Platform::deleteFile("gone.txt"));
   EXPECT_FALSE(Platform::deleteFile(nullptr));
   std::string tooLong(260, 'a');
   EXPECT_FALSE(Platform::deleteFile(tooLong.c_str()));
}

TEST_F(FileSystemTest, FileTimesCompareAsUnsigned)
{
   TempDirectory::writeFile("t.txt", "x");
   FileTime created = 0, modified = 0;
   EXPECT_TRUE(Platform::getFileTimes("t.txt", &created, &modified));
   // Either output may be null when the caller does not need it.
   EXPECT_TRUE(Platform::getFileTimes("t.txt", nullptr, nullptr));
   EXPECT_FALSE(Platform::getFileTimes("missing.txt", &created, &modified));
   // Later than 2020 in units of 100 ns since 1601.
   EXPECT_GT(modified, 132223104000000000ull);

   struct Case
   {
      FileTime a, b;
      S32 expected;
   };
   // The last two cases catch a narrowed or signed comparison: the low half of 0x100000000 is 0,
   // below 0xFFFFFFFF, and 0x8000000000000000 would be negative as a signed number.
   const Case cases[] = {
      { 5, 5, 0 },
      { 6, 5, 1 },
      { 5, 6, -1 },
      { 0x100000000ull, 0xFFFFFFFFull, 1 },
      { 0x8000000000000000ull, 1, 1 },
   };
   for (const Case &c : cases)
      EXPECT_EQ(Platform::compareFileTimes(c.a, c.b), c.expected);

   EXPECT_TRUE(Platform::touchFile("t.txt"));
   FileTime touched = 0;
   Platform::getFileTimes("t.txt", nullptr, &touched);
   // Equal times pass too, since the touch may fall within the same clock step as the write.
   EXPECT_GE(Platform::compareFileTimes(touched, modified), 0);
}

TEST_F(FileSystemTest, DumpPathHonoursDepthAndExclusions)
{
   Platform::createPath("root/sub/deeper/");
   Platform::createPath("root/CVS/");
   TempDirectory::writeFile("root/a.cs", "aa");
   TempDirectory::writeFile("root/sub/b.cs", "bbb");
   TempDirectory::writeFile("root/sub/deeper/c.cs", "c");
   TempDirectory::writeFile("root/CVS/Entries", "e");

   Vector<FileInfo> files;
   // Depth counts the levels below the start: 0 gives only root's own files, 1 adds those in sub
   // and CVS but not in sub/deeper, and -1 sets no limit.
   EXPECT_TRUE(Platform::dumpPath("root", files, 0));
   EXPECT_EQ(names(files), std::set<std::string>({ "root|a.cs" }));
   EXPECT_EQ(files[0].fileSize, 2u);

   files.clear();
   EXPECT_TRUE(Platform::dumpPath("root", files, 1));
   EXPECT_EQ(names(files), std::set<std::string>({ "root|a.cs", "root/sub|b.cs", "root/CVS|Entries" }));

   files.clear();
   Platform::addExcludedDirectory("CVS");
   EXPECT_TRUE(Platform::dumpPath("root", files, -1));
   // dumpPath() leaves the exclusion list as it was, so CVS would stay excluded in later listings
   // without this call.
   Platform::clearExcludedDirectories();
   EXPECT_EQ(names(files), std::set<std::string>({ "root|a.cs", "root/sub|b.cs", "root/sub/deeper|c.cs" }));

   files.clear();
   EXPECT_FALSE(Platform::dumpPath("nothing-here", files, -1));
   EXPECT_TRUE(files.empty());
}

TEST_F(FileSystemTest, PatternAppliesToDirectoriesToo)
{
   Platform::createPath("root/sub/");
   TempDirectory::writeFile("root/x.cs", "1");
   TempDirectory::writeFile("root/y.txt", "2");
   TempDirectory::writeFile("root/sub/z.cs", "3");
   Vector<FileInfo> files;
   // Case is ignored, so "*.CS" finds x.cs. The name "sub" does not match the pattern, so that
   // directory is not entered and z.cs is absent in spite of the unlimited depth.
   EXPECT_TRUE(Platform::dumpPathRecursive("root", "*.CS", files, -1));
   EXPECT_EQ(names(files), std::set<std::string>({ "root|x.cs" }));
}

TEST_F(FileSystemTest, HasSubDirectoryIgnoresExcludedNames)
{
   Platform::createPath("only/CVS/");
   Platform::createPath("both/CVS/");
   Platform::createPath("both/art/");
   Platform::setExcludedDirectoryRefresher(refreshWithCvs);
   // "only" holds nothing but CVS and so counts as having no subdirectory, while "both" still has
   // art.
   EXPECT_FALSE(Platform::hasSubDirectory("only"));
   EXPECT_TRUE(Platform::hasSubDirectory("both"));
   // The list is cleared again after the listing.
   EXPECT_FALSE(Platform::isExcludedDirectory("CVS"));
   // With no refresher nothing is excluded, so CVS counts again; it also keeps the callback from
   // reaching later tests.
   Platform::setExcludedDirectoryRefresher(nullptr);
   EXPECT_TRUE(Platform::hasSubDirectory("only"));
}

TEST_F(FileSystemTest, DumpDirectoriesListsBaseAndSubdirectories)
{
   Platform::createPath("base/one/two/");
   Platform::createPath("base/three/");
   Vector<InternedString> directories;
   // Depth 0 already takes in the direct subdirectories, unlike in dumpPath(). With the last
   // argument false the base is listed and prefixes every entry; with true both the entry and the
   // prefix are left out.
   EXPECT_TRUE(Platform::dumpDirectories("base", directories, 0, false));
   std::vector<std::string> found(directories.begin(), directories.end());
   EXPECT_EQ(found, std::vector<std::string>({ "base", "base/one", "base/three" }));

   directories.clear();
   EXPECT_TRUE(Platform::dumpDirectories("base", directories, 0, true));
   found.assign(directories.begin(), directories.end());
   EXPECT_EQ(found, std::vector<std::string>({ "one", "three" }));

   directories.clear();
   EXPECT_TRUE(Platform::dumpDirectories("base", directories, -1, true));
   found.assign(directories.begin(), directories.end());
   // The order is checked here as well: a parent comes before its children, and siblings follow
   // the alphabet.
   EXPECT_EQ(found, std::vector<std::string>({ "one", "one/two", "three" }));

   EXPECT_FALSE(Platform::dumpDirectories("missing", directories, -1, true));
}

TEST_F(FileSystemTest, PathCopyCopiesATree)
{
   Platform::createPath("from/inner/");
   TempDirectory::writeFile("from/top.txt", "top");
   TempDirectory::writeFile("from/inner/deep.txt", "deep");
   EXPECT_TRUE(Platform::pathCopy("from", "to", false));
   EXPECT_EQ(TempDirectory::readFile("to/top.txt"), "top");
   EXPECT_EQ(TempDirectory::readFile("to/inner/deep.txt"), "deep");
   // With the last argument true an existing target makes the copy fail: "to" remains from the
   // first copy, and single.txt is refused the second time.
   EXPECT_FALSE(Platform::pathCopy("from", "to", true));

   EXPECT_TRUE(Platform::pathCopy("from/top.txt", "single.txt", true));
   EXPECT_EQ(TempDirectory::readFile("single.txt"), "top");
   EXPECT_FALSE(Platform::pathCopy("from/top.txt", "single.txt", true));
   EXPECT_FALSE(Platform::pathCopy("absent", "x", false));
}

TEST_F(FileSystemTest, SlashConversionsWorkInPlace)
{
   // An array rather than a pointer to a literal, because the conversions write into the text
   // itself.
   char path[] = "a\\b/c\\d";
   Platform::toForwardSlashes(path);
   EXPECT_STREQ(path, "a/b/c/d");
   Platform::toBackSlashes(path);
   EXPECT_STREQ(path, "a\\b\\c\\d");
}

TEST_F(FileSystemTest, ExecutableNameHasNoDirectory)
{
   const char *name = Platform::getExecutableName();
   EXPECT_STREQ(name, "platformLinux_tests");
   // Compares the pointers, not the text: repeated calls must return the same stored string.
   EXPECT_EQ(Platform::getExecutableName(), name);
   EXPECT_NE(Platform::getWorkingDirectory()[0], 0);
}

TEST_F(FileSystemTest, TheWorkingDirectoryIsTheProcesssFolderAsItIsNow)
{
   mkdir("inner", 0755);
   // Copied, so that later calls cannot change the value the comparisons rest on.
   const std::string outer = Platform::getWorkingDirectory();
   ASSERT_EQ(chdir("inner"), 0);
   EXPECT_EQ(std::string(Platform::getWorkingDirectory()), outer + "/inner");
   ASSERT_EQ(chdir(".."), 0);
   EXPECT_EQ(std::string(Platform::getWorkingDirectory()), outer);
}
