/*
 * Exercises the global resource manager against real files and zip archives that the tests write.
 * The fixture creates a fresh manager with a loader for .txt; a typical test then writes its
 * files, calls setModPaths to scan them, and looks names up with find, openStream or load. A load
 * takes a lock that the test gives back with unlock, and purge drops what is no longer locked.
 * Errors are read from the captured console output, and static counters on the resource type show
 * when instances are made and freed.
 */
#include "core/resManager.h"

#include "core/fileStream.h"
#include "core/findMatch.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"
#include "testing/zipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   // A resource holding the bytes of its file.
   class TextResource : public ResourceInstance
   {
   public:
      // live follows construction and destruction, so it also covers instances that a test creates
      // with new. made counts only calls of createText, which tells a real load from a cached one.
      TextResource() { live++; }
      ~TextResource() override { live--; }

      std::string text;
      static inline int live = 0;
      static inline int made = 0;
   };

   // Loader registered for the text extensions. It sizes the string from the stream and reads the
   // bytes in one call; a null return reports failure, and otherwise the caller receives a new
   // instance.
   ResourceInstance *createText(Stream &stream)
   {
      TextResource *resource = new TextResource;
      TextResource::made++;
      resource->text.resize(stream.getSize());
      // An empty file skips the read and still yields a valid resource with empty text.
      if (!resource->text.empty())
         stream.readBytes(U32(resource->text.size()), &resource->text[0]);
      // Reading up to the last byte may leave the stream at EndOfStream, so that status counts as
      // success beside Ok.
      if (stream.getStatus() != Stream::Ok && stream.getStatus() != Stream::EndOfStream)
      {
         // The half-read resource has no other owner yet. Without this delete, live would stay
         // above zero and fail the check in TearDown.
         delete resource;
         return nullptr;
      }
      return resource;
   }

   // Reads the whole stream but leaves it open, so the caller still has to hand it to closeStream.
   // A failed read is noted with EXPECT_TRUE because the ASSERT macros cannot be used in a
   // function that returns a value.
   std::string readAll(Stream *stream)
   {
      std::string text(stream->getSize(), '\0');
      if (!text.empty())
      {
         EXPECT_TRUE(stream->readBytes(U32(text.size()), &text[0]));
      }
      return text;
   }

   // The directory and the console capture are members, so they exist before SetUp creates the
   // manager and outlast its destruction in TearDown.
   class ResourceManagerTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         // The string table is created once and then shared by later tests, since TearDown
         // destroys only the manager.
         if (!StringTable)
            StringTable::createGlobal();
         ResourceManager::createGlobal();
         ResourceManager->addCreateFunction(".txt", createText);
         // Statics survive from one test to the next, so made has to start again at zero for tests
         // that compare exact counts.
         TextResource::made = 0;
      }

      void TearDown() override
      {
         ResourceManager::destroyGlobal();
         // Counted after the manager is gone, because an unlocked instance may stay cached until
         // then. LoadLockUnlockPurgeLifecycle, for one, ends with such an instance.
         EXPECT_EQ(TextResource::live, 0);
      }

      static void makeDirectory(const char *path)
      {
         // With -p, missing parents are created and an existing directory is no error. The single
         // quotes keep the path one shell word, so it must not contain a quote itself. A failed
         // ASSERT here leaves only this helper, not the calling test.
         ASSERT_EQ(std::system((std::string("mkdir -p '") + path + "'").c_str()), 0);
      }

      // Passes one path when b is null and two otherwise; the order of the arguments is the order
      // the manager receives.
      static void setModPaths(const char *a, const char *b = nullptr)
      {
         const char *paths[] = {a, b};
         ResourceManager->setModPaths(b ? 2 : 1, paths);
      }

      TempDirectory mDirectory;
      PrintCapture mConsole;
   };
}

// game.zip lies beside the directory game, and its entries appear under the same root. Both
// sources offer ui/a.txt, and the file on disk must win, while ui/b.txt can come only from the
// archive.
TEST_F(ResourceManagerTest, DiskFileWinsOverArchiveEntry)
{
   makeDirectory("game/ui");
   TempDirectory::writeFile("game/ui/a.txt", "from disk");
   TestZipWriter writer;
   writer.add("ui/a.txt", "from the archive");
   writer.add("ui/b.txt", "only in the archive, deflated and long enough", 8);
   TempDirectory::writeFile("game.zip", writer.build());

   setModPaths("game");
   EXPECT_STREQ(ResourceManager->getModPathString(), "game");

   ResourceObject *a = ResourceManager->find("game/ui/a.txt");
   ASSERT_NE(a, nullptr);
   EXPECT_TRUE(a->isPlainFile());
   Stream *stream = ResourceManager->openStream("game/ui/a.txt");
   ASSERT_NE(stream, nullptr);
   EXPECT_EQ(readAll(stream), "from disk");
   ResourceManager->closeStream(stream);

   // The entry was stored in lower case, so this lookup also shows that names match without regard
   // to case.
   ResourceObject *b = ResourceManager->find("GAME/UI/B.TXT");
   ASSERT_NE(b, nullptr);
   EXPECT_TRUE(b->isZipEntry());
   stream = ResourceManager->openStream("game/ui/b.txt");
   ASSERT_NE(stream, nullptr);
   // The stream reports the size after inflating, 45 characters, not the packed size.
   EXPECT_EQ(stream->getSize(), 45u);
   EXPECT_EQ(readAll(stream), "only in the archive, deflated and long enough");
   ResourceManager->closeStream(stream);
   // A name present in both places is normal and must not be logged as an error.
   EXPECT_EQ(mConsole.errorCount(), 0u);
}

// An entry whose name is too long must cost only itself. The good entry after it shows that the
// scan steps over the long name and finds the next record.
TEST_F(ResourceManagerTest, ArchiveWithOneOverlongNameServesItsOtherEntries)
{
   TestZipWriter writer;
   writer.add("ui/a.txt", "first");
   // The name is 3 + 1100 + 4 = 1107 bytes long, the number expected in the message below.
   writer.add("ui/" + std::string(1100, 'n') + ".txt", "unreachable");
   writer.add("ui/b.txt", "second, deflated and long enough to matter", 8);
   TempDirectory::writeFile("game.zip", writer.build());

   // This test creates no directory named game; the archive alone is enough to make the mod path
   // valid.
   setModPaths("game");
   for (const char *name : {"game/ui/a.txt", "game/ui/b.txt"})
   {
      Stream *stream = ResourceManager->openStream(name);
      ASSERT_NE(stream, nullptr) << name;
      EXPECT_FALSE(readAll(stream).empty());
      ResourceManager->closeStream(stream);
   }
   EXPECT_TRUE(mConsole.has("Zip entry name of 1107 bytes in game.zip is too long; entry skipped."));
}

TEST_F(ResourceManagerTest, InfoZipArchiveInsideModTreeIsRootedAtItsStem)
{
   makeDirectory("game/src/ui");
   TempDirectory::writeFile("game/src/ui/x.txt", "stored");
   TempDirectory::writeFile("game/src/ui/y.txt", std::string(30000, 'y'));
   // The first call stores x.txt unpacked with -0, and the second adds y.txt to the same archive
   // at the strongest compression. The cd affects only the child shell, and && turns a failure of
   // any step into a nonzero result.
   ASSERT_EQ(std::system("cd game/src && zip -q -r -0 ../art.zip ui/x.txt && zip -q -9 ../art.zip ui/y.txt"), 0);
   // With the source tree gone, the archive is the only place left that can supply the two names.
   ASSERT_EQ(std::system("rm -r game/src"), 0);

   setModPaths("game");
   ResourceObject *x = ResourceManager->find("game/art/ui/x.txt");
   ASSERT_NE(x, nullptr);
   EXPECT_TRUE(x->isZipEntry());
   // The path of an object is its directory without the file name, and it includes the stem of the
   // archive.
   EXPECT_STREQ(x->path, "game/art/ui");
   EXPECT_STREQ(ResourceManager->directoryOf("game/art/ui/y.txt"), "game/art/ui");
   EXPECT_EQ(ResourceManager->getFileSize("game/art/ui/y.txt"), 30000u);

   ResourceObject *y = ResourceManager->load("game/art/ui/y.txt");
   ASSERT_NE(y, nullptr);
   // The cast is valid because .txt is bound to createText, which makes only TextResource objects.
   EXPECT_EQ(static_cast<TextResource *>(y->instance)->text, std::string(30000, 'y'));
   ResourceManager->unlock(y);
}

// The central directory bounds an entry's size by its method; a local header
// that names another method must not have that size read the other way.
TEST_F(ResourceManagerTest, LocalHeaderNamingAnotherMethodIsRefused)
{
   makeDirectory("game");
   TestZipWriter writer;
   writer.add("huge.txt", "stored bytes", 0);
   // The central directory will claim 0xfffffff0 bytes for an entry of 12. Such a size must not
   // reach an inflating reader just because the local header names the other method.
   writer.entries.back().claimedSize = 0xfffffff0;
   writer.add("packed.txt", std::string(3000, 'p'), 8);
   std::string archive = writer.build();
   // A local header has 30 fixed bytes, then the name, then the data, and its method field starts
   // at byte 8. Going back from the data by the name length (8 or 10) and by 30 gives the header
   // start, so the fields lie 30 and 32 bytes before the data.
   const U32 methodAt[] = {writer.dataOffsets[0] - 8 - 30 + 8, writer.dataOffsets[1] - 10 - 30 + 8};
   // The field is little-endian, so changing its low byte turns stored (0) into deflated (8) and
   // back. The patch follows build, which leaves the central directory with the true methods.
   archive[methodAt[0]] = 8;
   archive[methodAt[1]] = 0;
   TempDirectory::writeFile("game.zip", archive);
   setModPaths("game");

   const char *names[] = {"game/huge.txt", "game/packed.txt"};
   for (const char *name : names)
   {
      // The name is still found, because the disagreement is noticed only when the entry is opened
      // or loaded.
      ASSERT_NE(ResourceManager->find(name), nullptr) << name;
      EXPECT_EQ(ResourceManager->openStream(name), nullptr) << name;
      EXPECT_EQ(ResourceManager->load(name), nullptr) << name;
   }
   EXPECT_TRUE(mConsole.hasError("'huge.txt' has a local header that disagrees"));
   EXPECT_TRUE(mConsole.hasError("'packed.txt' has a local header that disagrees"));
}

// Covers damage in a deflated entry and in a stored one. Each must give null and an error naming
// the entry, not a resource with wrong text.
TEST_F(ResourceManagerTest, CorruptedArchiveEntryIsReportedNotLoaded)
{
   makeDirectory("game");
   TestZipWriter writer;
   writer.add("bad.txt", std::string(5000, 'b'), 8);
   writer.entries.back().corruptCrc = true;
   writer.add("flipped.txt", std::string(5000, 'f'), 0);
   std::string archive = writer.build();
   // The entry is stored, so this replaces the eleventh 'f' of its text. Its length stays 5000,
   // which leaves the checksum as the only sign of damage.
   archive[writer.dataOffsets[1] + 10] = 'X';
   TempDirectory::writeFile("game.zip", archive);
   setModPaths("game");

   EXPECT_EQ(ResourceManager->load("game/bad.txt"), nullptr);
   EXPECT_TRUE(mConsole.hasError("Zip entry 'bad.txt' is damaged"));
   EXPECT_EQ(ResourceManager->load("game/flipped.txt"), nullptr);
   EXPECT_TRUE(mConsole.hasError("Zip entry 'flipped.txt' is damaged"));
   U32 crc = 0;
   // A damaged entry has no usable checksum, so the call reports failure and the value in crc
   // means nothing.
   EXPECT_FALSE(ResourceManager->computeFileCrc("game/bad.txt", crc));
}

// When none of the given paths is valid, setModPaths must change nothing: the path string, the
// known objects and their addresses all stay as they were.
TEST_F(ResourceManagerTest, InvalidModPathsKeepThePreviousState)
{
   makeDirectory("game");
   TempDirectory::writeFile("game/a.txt", "a");
   TestZipWriter writer;
   writer.add("z.txt", "zipped");
   TempDirectory::writeFile("game.zip", writer.build());
   setModPaths("game");
   ResourceObject *a = ResourceManager->find("game/a.txt");
   ASSERT_NE(a, nullptr);
   ResourceObject *zipped = ResourceManager->load("game/z.txt");
   ASSERT_NE(zipped, nullptr);
   // Without its lock the entry is merely cached, which makes the purge further down a real test
   // of whether the object survives.
   ResourceManager->unlock(zipped);

   // Clearing the capture makes the count of two below cover only the failing call, one error for
   // each bad name.
   mConsole.clear();
   setModPaths("nope", "zilch");
   EXPECT_TRUE(mConsole.hasError("setModPaths: invalid mod path directory name: 'nope'"));
   EXPECT_TRUE(mConsole.hasError("setModPaths: invalid mod path directory name: 'zilch'"));
   EXPECT_EQ(mConsole.errorCount(), 2u);
   EXPECT_STREQ(ResourceManager->getModPathString(), "game");
   EXPECT_EQ(ResourceManager->find("game/a.txt"), a);
   // A cached archive entry survives the failed scan and a purge after it.
   ResourceManager->purge();
   EXPECT_EQ(ResourceManager->find("game/z.txt"), zipped);
}

// A new scan drops names whose files have vanished, except for an object that is still locked. Its
// pointer has to stay valid for whoever holds it.
TEST_F(ResourceManagerTest, RescanForgetsVanishedFilesButKeepsLoadedOnes)
{
   makeDirectory("game");
   makeDirectory("other");
   TempDirectory::writeFile("game/gone.txt", "gone");
   TempDirectory::writeFile("game/held.txt", "held");
   TempDirectory::writeFile("other/new.txt", "new");
   setModPaths("game");
   ResourceObject *held = ResourceManager->load("game/held.txt");
   ASSERT_NE(held, nullptr);

   ASSERT_EQ(std::system("rm game/gone.txt game/held.txt"), 0);
   // The path string keeps the order given here, with a semicolon between the names.
   setModPaths("other", "game");
   EXPECT_STREQ(ResourceManager->getModPathString(), "other;game");
   EXPECT_EQ(ResourceManager->find("game/gone.txt"), nullptr);
   EXPECT_EQ(ResourceManager->find("game/held.txt"), held);
   EXPECT_NE(ResourceManager->find("other/new.txt"), nullptr);
   ResourceManager->unlock(held);
   // No file backs the name any more, so once the lock is gone the purge removes the object as
   // well as its instance. From here on held must not be used.
   ResourceManager->purge();
   EXPECT_EQ(ResourceManager->find("game/held.txt"), nullptr);
}

// The test sets no exclusion itself, so skipping CVS and .svn is what a new manager does by
// default. Of the three files written, only game/kept/a.txt may be known.
TEST_F(ResourceManagerTest, ExcludedDirectoriesAreSkipped)
{
   makeDirectory("game/CVS");
   makeDirectory("game/.svn");
   makeDirectory("game/kept");
   TempDirectory::writeFile("game/CVS/Entries.txt", "x");
   TempDirectory::writeFile("game/.svn/entries.txt", "x");
   TempDirectory::writeFile("game/kept/a.txt", "x");
   setModPaths("game");

   int known = 0;
   for (ResourceObject *object = ResourceManager->firstResource(); object;
        object = ResourceManager->nextResourceOf(object))
      known++;
   EXPECT_EQ(known, 1);
   EXPECT_TRUE(ResourceManager->find("game/kept/a.txt")->isPlainFile());
}

// Loads of one name share an instance and add a lock each. An instance is freed only by a purge at
// lock count zero, and the object outlives it because its file still exists.
TEST_F(ResourceManagerTest, LoadLockUnlockPurgeLifecycle)
{
   makeDirectory("game");
   TempDirectory::writeFile("game/a.txt", "alpha");
   setModPaths("game");

   ResourceObject *first = ResourceManager->load("game/a.txt");
   ASSERT_NE(first, nullptr);
   EXPECT_EQ(ResourceManager->load("game/a.txt"), first);
   EXPECT_EQ(TextResource::made, 1);
   EXPECT_EQ(first->lockCount, 2);

   ResourceManager->unlock(first);
   ResourceManager->purge();
   // One of the two locks is left, so this purge must spare the instance.
   EXPECT_NE(first->instance, nullptr);
   ResourceManager->unlock(first);
   ResourceManager->purge();
   EXPECT_EQ(first->instance, nullptr);
   EXPECT_EQ(TextResource::live, 0);

   ResourceObject *again = ResourceManager->load("game/a.txt");
   EXPECT_EQ(again, first);
   // The object is the same as before, but its instance was purged, so the loader has to run a
   // second time.
   EXPECT_EQ(TextResource::made, 2);
   ResourceManager->unlock(again);
}

// A handle takes a lock when it loads or is copied and gives it back when it is destroyed.
TEST_F(ResourceManagerTest, HandlesHoldOneLockEach)
{
   makeDirectory("game");
   TempDirectory::writeFile("game/a.txt", "alpha");
   setModPaths("game");
   {
      ResourceHandle<TextResource> handle("game/a.txt");
      ASSERT_TRUE(handle.isLoaded());
      EXPECT_EQ(handle->text, "alpha");
      ResourceHandle<TextResource> copy = handle;
      EXPECT_EQ(handle.getObject()->lockCount, 2);
   }
   ResourceObject *object = ResourceManager->find("game/a.txt");
   // Leaving the block dropped the count from 2 to 0. That alone does not free the instance, which
   // stays cached until the purge.
   EXPECT_EQ(object->lockCount, 0);
   EXPECT_NE(object->instance, nullptr);
   ResourceManager->purge();
   EXPECT_EQ(object->instance, nullptr);
}

// Instances can be registered under names that have no file. The last argument decides whether the
// instance starts with a lock.
TEST_F(ResourceManagerTest, AddedInstances)
{
   EXPECT_TRUE(ResourceManager->addInstance("sounds/boom.wav", new TextResource, true));
   ResourceObject *object = ResourceManager->find("sounds/boom.wav");
   ASSERT_NE(object, nullptr);
   EXPECT_EQ(object->lockCount, 1);
   TextResource *second = new TextResource;
   // The name is taken, so the call is refused and the instance still belongs to the test, which
   // deletes it. An accepted instance belongs to the manager instead.
   EXPECT_FALSE(ResourceManager->addInstance("sounds/boom.wav", second, false));
   delete second;

   EXPECT_TRUE(ResourceManager->addInstance("sounds/quiet.wav", new TextResource, false));
   ResourceManager->purge();
   // Unlocked and only in memory: purging forgets it entirely.
   EXPECT_EQ(ResourceManager->find("sounds/quiet.wav"), nullptr);
   EXPECT_EQ(ResourceManager->find("sounds/boom.wav"), object);
   ResourceManager->unlock(object);
}

// No mod path is set here, so find has to look on disk. It then remembers the object, and the
// second call returns the same address.
TEST_F(ResourceManagerTest, NamesBelowNoModPathAreFoundOnDisk)
{
   makeDirectory("elsewhere");
   TempDirectory::writeFile("elsewhere/a.txt", "abc");
   ResourceObject *object = ResourceManager->find("elsewhere/a.txt");
   ASSERT_NE(object, nullptr);
   EXPECT_TRUE(object->isPlainFile());
   EXPECT_EQ(object->fileSize, 3u);
   EXPECT_EQ(ResourceManager->find("elsewhere/a.txt"), object);
}

TEST_F(ResourceManagerTest, MissingFileLog)
{
   ResourceManager->enableMissingFileLog(true);
   EXPECT_EQ(ResourceManager->find("no/such.txt"), nullptr);
   Vector<char *> list;
   EXPECT_TRUE(ResourceManager->takeMissingFileList(list));
   ASSERT_EQ(list.size(), 1u);
   EXPECT_STREQ(list[0], "no/such.txt");

   // The first take emptied the log, so the same name is recorded again when it is missed again.
   // The third take has no new miss to report and returns false.
   ResourceManager->find("no/such.txt");
   EXPECT_TRUE(ResourceManager->takeMissingFileList(list));
   EXPECT_EQ(list.size(), 1u);
   EXPECT_FALSE(ResourceManager->takeMissingFileList(list));

   ResourceManager->enableMissingFileLog(false);
   ResourceManager->find("no/other.txt");
   EXPECT_FALSE(ResourceManager->takeMissingFileList(list));
   for (char *name : list)
      memoryFree(name);
}

// A .dts file gets its checksum on load without being asked. A .ts file must not, although its
// extension ends in the same letters, and keeps InitialCrc; the .txt file gets one because the
// second argument of load requests it.
TEST_F(ResourceManagerTest, CrcIsComputedForWholeExtensionsOnly)
{
   makeDirectory("game");
   TempDirectory::writeFile("game/a.dts", "shape");
   TempDirectory::writeFile("game/b.ts", "not a shape");
   TempDirectory::writeFile("game/c.txt", "text");
   ResourceManager->addCreateFunction(".dts", createText);
   ResourceManager->addCreateFunction(".ts", createText);
   setModPaths("game");

   ResourceObject *shape = ResourceManager->load("game/a.dts");
   ResourceObject *other = ResourceManager->load("game/b.ts");
   ResourceObject *text = ResourceManager->load("game/c.txt", true);
   ASSERT_TRUE(shape && other && text);
   EXPECT_EQ(shape->crc, crc32OfBuffer("shape", 5));
   EXPECT_EQ(other->crc, U32(InitialCrc));
   EXPECT_EQ(text->crc, crc32OfBuffer("text", 4));
   ResourceManager->unlock(shape);
   ResourceManager->unlock(other);
   ResourceManager->unlock(text);
}

TEST_F(ResourceManagerTest, LoaderChosenByExtensionWithoutRegardToCase)
{
   makeDirectory("game");
   TempDirectory::writeFile("game/UPPER.TXT", "upper");
   TempDirectory::writeFile("game/data.bin", "bin");
   setModPaths("game");
   EXPECT_EQ(ResourceManager->createFunctionFor("x.TxT"), &createText);
   EXPECT_EQ(ResourceManager->createFunctionFor("noextension"), nullptr);

   ResourceObject *upper = ResourceManager->load("game/upper.txt");
   ASSERT_NE(upper, nullptr);
   ResourceManager->unlock(upper);

   // The file is known but no loader handles .bin. The failed load must also give back its lock,
   // as the count of zero shows.
   EXPECT_EQ(ResourceManager->load("game/data.bin"), nullptr);
   EXPECT_TRUE(mConsole.hasError("ResourceObject::construct: NULL resource create function for 'data.bin'."));
   EXPECT_EQ(ResourceManager->find("game/data.bin")->lockCount, 0);
}

// The optional last argument is the value the checksum starts from, so it has to match the one
// given to crc32OfBuffer. Stream contents are summed after inflating.
TEST_F(ResourceManagerTest, FileCrcOfPlainFilesAndEntries)
{
   makeDirectory("game");
   TempDirectory::writeFile("game/a.txt", "plain bytes");
   TestZipWriter writer;
   writer.add("z.txt", "zipped bytes, deflated", 8);
   TempDirectory::writeFile("game.zip", writer.build());
   setModPaths("game");

   U32 crc = 0;
   EXPECT_TRUE(ResourceManager->computeFileCrc("game/a.txt", crc));
   EXPECT_EQ(crc, crc32OfBuffer("plain bytes", 11));
   EXPECT_TRUE(ResourceManager->computeFileCrc("game/z.txt", crc, 7));
   EXPECT_EQ(crc, crc32OfBuffer("zipped bytes, deflated", 22, 7));
   EXPECT_FALSE(ResourceManager->computeFileCrc("game/none.txt", crc));

   ResourceObject *locked = ResourceManager->load("game/a.txt");
   // A resource that is locked is refused, even though its file is readable.
   EXPECT_FALSE(ResourceManager->computeFileCrc("game/a.txt", crc));
   ResourceManager->unlock(locked);
}

// A path is refused when it is null, absolute, starts with a drive letter or has a component that
// is exactly "..", even if it would end up inside the tree. "..x" and "x.." are ordinary names. A
// writable file name also needs a directory, which "prefs.cs" lacks.
TEST_F(ResourceManagerTest, WritablePaths)
{
   // A writable path may still lack the directory that a written file needs.
   struct Case
   {
      const char *path;
      bool writablePath;
      bool writableFile;
   };
   const Case cases[] = {
      {"game/prefs.cs", true, true},    {"prefs.cs", true, false},        {"/etc/passwd", false, false},
      {"c:/autoexec.bat", false, false}, {"../outside.cs", false, false},  {"game/../../outside.cs", false, false},
      {"game/..", false, false},         {"game\\..\\x.cs", false, false}, {"game/..x/y.cs", true, true},
      {"game/x../y.cs", true, true},     {"game/./y.cs", true, true},      {nullptr, false, false},
   };
   for (const Case &test : cases)
   {
      // Printing a null char pointer to a stream is undefined, so the null case needs a name of
      // its own.
      const char *name = test.path ? test.path : "null";
      EXPECT_EQ(ResourceManager::isWritablePath(test.path), test.writablePath) << name;
      EXPECT_EQ(ResourceManager::isWritableFileName(test.path), test.writableFile) << name;
   }
}

TEST_F(ResourceManagerTest, WritableFilesAreCreatedAndKnown)
{
   FileStream stream;
   EXPECT_FALSE(ResourceManager->openWritableFile(stream, "prefs.cs", File::Write));
   EXPECT_FALSE(ResourceManager->openWritableFile(stream, "../escape/prefs.cs", File::Write));
   EXPECT_FALSE(ResourceManager->openWritableFile(stream, "game/../../escape.cs", File::Write));

   // The test never creates game/client, so opening the file has to make the missing directories.
   // It also makes the file known, since find succeeds below without a scan.
   ASSERT_TRUE(ResourceManager->openWritableFile(stream, "game/client/prefs.cs", File::Write));
   stream.writeLine("$pref = 1;");
   stream.close();
   EXPECT_EQ(TempDirectory::readFile("game/client/prefs.cs"), "$pref = 1;\r\n");
   ResourceObject *object = ResourceManager->find("game/client/prefs.cs");
   ASSERT_NE(object, nullptr);
   EXPECT_TRUE(object->isPlainFile());
}

// Passing null starts a walk and passing the last match continues it. Patterns ignore case, so
// both a.gui and b.GUI count.
TEST_F(ResourceManagerTest, MatchesWalkEveryKnownName)
{
   makeDirectory("game/ui");
   TempDirectory::writeFile("game/ui/a.gui", "");
   TempDirectory::writeFile("game/ui/b.GUI", "");
   TempDirectory::writeFile("game/main.cs", "");
   setModPaths("game");

   int guis = 0;
   const char *name = nullptr;
   for (ResourceObject *at = ResourceManager->findNextMatch("*.gui", &name, nullptr); at;
        at = ResourceManager->findNextMatch("*.gui", &name, at))
   {
      EXPECT_NE(std::string(name).find("game/ui/"), std::string::npos);
      guis++;
   }
   EXPECT_EQ(guis, 2);

   int any = 0;
   // Tabs separate the patterns. One matches main.cs and the other a.gui, which gives two.
   for (ResourceObject *at = ResourceManager->findNextMatchMulti("*.cs\t*a.gui", &name, nullptr); at;
        at = ResourceManager->findNextMatchMulti("*.cs\t*a.gui", &name, at))
      any++;
   EXPECT_EQ(any, 2);

   // Three names fit this pattern, but the collector is limited to two and the search stops when
   // it is full.
   FindMatch match("GAME/*", 2);
   EXPECT_EQ(ResourceManager->collectMatches(match), 2);
   EXPECT_TRUE(match.isFull());
}
