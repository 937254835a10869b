// The shape constructor datablock: its preload imports every listed
// sequence file into the shared base shape, renames the last sequence when
// asked, imports once per shape, goes on past missing files and stops at a
// file that fails; its network form closes the gaps of its entries.
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "importShapes.h"
#include "testing/tempDirectory.h"
#include "ts/tsShapeConstructor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace importShapes;

namespace
{
   // Gives each test a small game tree on disk: one base shape and three sequence files, each
   // holding a sequence named after its file. A list of sequence names therefore shows which files
   // were imported and in what order.
   class ShapeConstructorTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         // Comes before the first write, as the paths used below are relative.
         directory.reset(new TempDirectory);
         ASSERT_EQ(std::system("mkdir -p game/shapes game/anims"), 0);
         const std::vector<uint8_t> shape = shapeWriter::write(baseShape());
         TempDirectory::writeFile("game/shapes/base.dts", std::string(shape.begin(), shape.end()));
         putSequences("run", {"a"});
         putSequences("walk", {"b"});
         putSequences("jump", {"c"});
         ResourceManager::createGlobal();
         const char *paths[] = {"game"};
         // The files are in place before the paths are set; a test that adds a file later sets the
         // paths again.
         ResourceManager->setModPaths(1, paths);
      }

      void TearDown() override
      {
         // The constructors go while the resource manager still exists, and the directory goes
         // last, when nothing is left that reads from it.
         for (TSShapeConstructor *constructor : constructors)
            delete constructor;
         SimTest::TearDown();
         ResourceManager::destroyGlobal();
         directory.reset();
      }

      // game/anims/<name>.dsq: one sequence named after the file.
      static void putSequences(const std::string &name, const std::vector<std::string> &nodes)
      {
         // The nodes named here must exist in the base shape for the import to succeed.
         shapeWriter::SequenceFile file = waveFile(24, nodes);
         file.sequenceNames = {name};
         const std::vector<uint8_t> bytes = shapeWriter::writeSequenceFile(file);
         TempDirectory::writeFile("game/anims/" + name + ".dsq", std::string(bytes.begin(), bytes.end()));
      }

      // Entries fill the slots by position, and a null entry leaves a gap. The fixture keeps the
      // pointer and deletes it in TearDown, so tests must not.
      TSShapeConstructor *constructor(const std::vector<const char *> &entries)
      {
         TSShapeConstructor *c = new TSShapeConstructor;
         c->mBaseShape = StringTable->insert("game/shapes/base.dts");
         for (U32 i = 0; i < entries.size(); i++)
            c->mSequence[i] = entries[i] ? StringTable->insert(entries[i]) : nullptr;
         constructors.push_back(c);
         return c;
      }

      bool preload(TSShapeConstructor *c, bool server = true)
      {
         // Emptied first, so that a message found afterwards comes from this call.
         error[0] = 0;
         return c->preload(server, error, sizeof(error));
      }

      // The names of the shape's sequences, as "idle run".
      static std::string sequenceNames(const TSShape &shape)
      {
         std::string text;
         for (const TSShape::Sequence &sequence : shape.sequences)
            text += (text.empty() ? "" : " ") + std::string(shape.getName(sequence.nameIndex));
         return text;
      }

      std::unique_ptr<TempDirectory> directory;
      // Owned here and deleted in TearDown.
      std::vector<TSShapeConstructor *> constructors;
      char error[256];
   };
}

TEST_F(ShapeConstructorTest, EverySetEntryImportsInOrderAndANamePartRenames)
{
   // An empty slot is passed over and does not end the list. The new name may follow the path
   // after a space, a tab or both; walk has none and keeps the name from its file.
   TSShapeConstructor *c = constructor({"game/anims/run.dsq sprint", nullptr, "game/anims/walk.dsq", nullptr, "game/anims/jump.dsq\t hop"});
   ASSERT_TRUE(preload(c)) << error;
   const TSShape &shape = *c->getShape();
   EXPECT_EQ(sequenceNames(shape), "idle sprint walk hop");
   EXPECT_GE(shape.findName("sprint"), 0);
   EXPECT_TRUE(shape.constructorApplied);
}

TEST_F(ShapeConstructorTest, AShapeTakesTheSequencesOnce)
{
   ASSERT_TRUE(preload(constructor({"game/anims/run.dsq"})));
   TSShapeConstructor *second = constructor({"game/anims/walk.dsq"});
   // Succeeds without importing: both constructors name the same base shape, which already took
   // run from the first one, so walk never appears.
   ASSERT_TRUE(preload(second));
   EXPECT_EQ(sequenceNames(*second->getShape()), "idle run");
   ASSERT_TRUE(preload(second));
   EXPECT_EQ(sequenceNames(*second->getShape()), "idle run");
}

TEST_F(ShapeConstructorTest, AMissingFileFailsThePreloadButTheOthersImport)
{
   TSShapeConstructor *c = constructor({"game/anims/run.dsq", "game/anims/skip.dsq", "game/anims/walk.dsq"});
   EXPECT_FALSE(preload(c));
   EXPECT_STREQ(error, "Missing sequence game/anims/skip.dsq for game/shapes/base.dts");
   EXPECT_EQ(sequenceNames(*c->getShape()), "idle run walk");
   // The flag stays clear after a missing file, which is what lets a later preload try again.
   EXPECT_FALSE(c->getShape()->constructorApplied);

   // Once the file is there a retry imports only what was missing.
   putSequences("skip", {"c"});
   // The temporary vector lives until the end of the full statement, long enough for the call to
   // read its pointer.
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   EXPECT_TRUE(preload(c)) << error;
   // skip comes last although its slot is the middle one: run and walk were imported by the first
   // call and are not repeated.
   EXPECT_EQ(sequenceNames(*c->getShape()), "idle run walk skip");
   EXPECT_TRUE(c->getShape()->constructorApplied);
}

TEST_F(ShapeConstructorTest, AFileThatDoesNotImportStopsThePreload)
{
   // The base shape has no node called elbow, so the file is found but its import is refused.
   // Unlike a missing file this ends the preload at once, and run in the next slot is not reached.
   putSequences("elbow", {"elbow"});
   ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
   TSShapeConstructor *c = constructor({"game/anims/elbow.dsq x", "game/anims/run.dsq"});
   EXPECT_FALSE(preload(c));
   // The message quotes the whole entry, with its new name x, and not just the path.
   EXPECT_STREQ(error, "Load sequence game/anims/elbow.dsq x failed for game/shapes/base.dts");
   EXPECT_EQ(sequenceNames(*c->getShape()), "idle");
}

TEST_F(ShapeConstructorTest, AMissingBaseShapeFails)
{
   TSShapeConstructor *c = constructor({"game/anims/run.dsq"});
   c->mBaseShape = StringTable->insert("game/shapes/none.dts");
   EXPECT_FALSE(preload(c));
}

TEST_F(ShapeConstructorTest, TheNetworkFormClosesGaps)
{
   TSShapeConstructor *sent = constructor({"game/anims/run.dsq run", nullptr, "game/anims/walk.dsq"});
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   sent->packData(&out);
   BitStream in(buffer, sizeof(buffer));
   // The entry in slot 3 has to be gone after unpacking, although only two entries were sent.
   TSShapeConstructor *received = constructor({nullptr, nullptr, nullptr, "stale"});
   received->unpackData(&in);
   EXPECT_STREQ(received->mBaseShape, "game/shapes/base.dts");
   EXPECT_STREQ(received->mSequence[0], "game/anims/run.dsq run");
   // walk left from slot 2 and arrives in slot 1, as the gap is not kept.
   EXPECT_STREQ(received->mSequence[1], "game/anims/walk.dsq");
   EXPECT_EQ(received->mSequence[2], nullptr);
   EXPECT_EQ(received->mSequence[3], nullptr);
   ASSERT_TRUE(preload(received, false)) << error;
   EXPECT_EQ(sequenceNames(*received->getShape()), "idle run walk");
}
