// Sequence import: sequence files of every layout appended to a loaded
// shape, nodes mapped by name, keys of old files re-laid item-major, and
// the refusals that leave the shape as it was.
#include "shapeTestSupport.h"

#include "core/memStream.h"
#include "importShapes.h"

#include <gtest/gtest.h>

using namespace importShapes;

namespace
{
   // Feeds the bytes to importSequences through a memory stream. The stream is given a writable
   // pointer, so it works on a copy and the caller's bytes can be used again.
   bool import(TSShape &shape, const std::vector<uint8_t> &bytes)
   {
      std::vector<uint8_t> copy = bytes;
      MemStream stream(U32(copy.size()), copy.data(), true, false);
      return shape.importSequences(stream);
   }

   std::unique_ptr<TSShape> loadBase()
   {
      return shapeTest::load(shapeWriter::write(baseShape()));
   }
}

TEST(TSShapeImport, SequencesOfEveryLayoutArriveItemMajorOnTheMappedNodes)
{
   for (int32_t version : {24, 22, 21, 17, 16, 9})
   {
      std::unique_ptr<TSShape> shape = loadBase();
      ASSERT_TRUE(shape);
      // Marks the end of the base shape's own keys; imported keys must start at or after it.
      const U32 rotationsBefore = shape->nodeRotations.size();
      // File order c, a: file node 0 is shape node 3, node 1 is node 1.
      PrintCapture capture;
      // The file spells the node "A" and the shape "a": names are matched without regard to case.
      ASSERT_TRUE(import(*shape, shapeWriter::writeSequenceFile(waveFile(version, {"c", "A"}))))
         << "version " << version << ": " << (capture.lines.empty() ? "" : capture.lines.back().text);
      ASSERT_EQ(shape->sequences.size(), 2u);
      const TSShape::Sequence &wave = shape->sequences[1];
      EXPECT_STREQ(shape->getName(wave.nameIndex), "wave");
      EXPECT_EQ(wave.keyframeCount, 2);
      EXPECT_TRUE(wave.flags & TSShape::Sequence::Cyclic);
      // Counting as well as testing the bits shows that the file's own indices 0 and 1 were not
      // left set beside the mapped 3 and 1.
      EXPECT_EQ(wave.rotationSet.count(), 2);
      EXPECT_TRUE(wave.rotationSet.test(1) && wave.rotationSet.test(3)) << version;
      EXPECT_TRUE(wave.translationSet.test(1) && wave.translationSet.test(3)) << version;
      // Keys in the file's node order, item by item.
      ASSERT_LE(U32(wave.baseRotation) + 4, shape->nodeRotations.size());
      // A value is ten times the file's node index plus the keyframe. Keys left keyframe by
      // keyframe would read 0, 10, 1, 11.
      const S16 expected[4] = {0, 1, 10, 11};
      for (int j = 0; j < 4; j++)
      {
         EXPECT_EQ(shape->nodeRotations[U32(wave.baseRotation + j)].x, expected[j]) << version << " key " << j;
         EXPECT_FLOAT_EQ(shape->nodeTranslations[U32(wave.baseTranslation + j)].x, F32(expected[j])) << version;
      }
      EXPECT_GE(U32(wave.baseRotation), rotationsBefore);
      EXPECT_EQ(wave.triggerCount, version >= 9 ? 1 : 0);
      if (version >= 9)
      {
         EXPECT_EQ(wave.firstTrigger, 0);
         EXPECT_FLOAT_EQ(shape->triggers[U32(wave.firstTrigger)].position, 0.5f);
      }
   }
}

TEST(TSShapeImport, GroundFramesAndScaleBasesFollowTheShapesArrays)
{
   for (int32_t version : {24, 20})
   {
      std::unique_ptr<TSShape> shape = loadBase();
      ASSERT_TRUE(shape);
      // The imported frames go after the ones already present, so the sequence's first frame must
      // equal this count.
      const U32 groundBefore = shape->groundRotations.size();
      shapeWriter::SequenceFile file = waveFile(version, {"a"});
      shapeWriter::GroundFrame frame;
      frame.translation = {0, 7, 0};
      // Two equal frames; the check below reads the second, so the whole run must have been copied
      // and not just its start.
      file.sequences[0].groundFrames = {frame, frame};
      ASSERT_TRUE(import(*shape, shapeWriter::writeSequenceFile(file))) << version;
      const TSShape::Sequence &wave = shape->sequences.last();
      EXPECT_EQ(wave.groundFrameCount, 2);
      EXPECT_EQ(U32(wave.firstGroundFrame), groundBefore);
      EXPECT_FLOAT_EQ(shape->groundTranslations[U32(wave.firstGroundFrame + 1)].y, 7.0f) << version;
   }

   // Flag 0x2: the base rises by the aligned scales the shape had.
   std::unique_ptr<TSShape> shape = loadBase();
   ASSERT_TRUE(shape);
   // The numbers below rest on this: with two scales present the base becomes 2, and the file's
   // second scale lands at 2 + 1 = 3.
   ASSERT_EQ(shape->nodeAlignedScales.size(), 2u);
   shapeWriter::SequenceFile file = waveFile(22, {"b"});
   file.sequences[0].flags = 0x2;
   // Node 0 of the file is "b", which is node 2 of the shape, hence the test of bit 2 further
   // down.
   file.sequences[0].scaleNodes = {0};
   file.sequences[0].alignedScales = {{3, 3, 3}, {4, 4, 4}};
   ASSERT_TRUE(import(*shape, shapeWriter::writeSequenceFile(file)));
   EXPECT_EQ(shape->sequences.last().baseScale, 2);
   EXPECT_FLOAT_EQ(shape->nodeAlignedScales[3].x, 4.0f);
   EXPECT_TRUE(shape->sequences.last().scaleSet.test(2));
}

TEST(TSShapeImport, OldGroundFramesTakeEachKeyFromItsOwnArray)
{
   // A base shape with more rotation keys than translation keys: an old
   // file's ground frames lie at different places in the two arrays.
   shapeWriter::Shape description = baseShape();
   // Without translations the sequence adds rotation keys only, which makes the two arrays differ
   // in length.
   description.sequences[0].translationNodes.clear();
   description.sequences[0].translations.clear();
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(shape);
   // Were the lengths equal, one index would serve both arrays and a mix-up could not show.
   ASSERT_GT(shape->nodeRotations.size(), shape->nodeTranslations.size());
   shapeWriter::SequenceFile file = waveFile(20, {"a"});
   shapeWriter::GroundFrame frame;
   // The 5 here and the 7 below mark the frame, so a key fetched from a neighbouring place would
   // be noticed.
   frame.rotation = {0, 0, 5, 32767};
   frame.translation = {0, 7, 0};
   file.sequences[0].groundFrames = {frame, frame};
   ASSERT_TRUE(import(*shape, shapeWriter::writeSequenceFile(file)));
   const TSShape::Sequence &wave = shape->sequences.last();
   ASSERT_EQ(wave.groundFrameCount, 2);
   for (S32 g = 0; g < 2; g++)
   {
      EXPECT_FLOAT_EQ(shape->groundTranslations[U32(wave.firstGroundFrame + g)].y, 7.0f) << g;
      EXPECT_EQ(shape->groundRotations[U32(wave.firstGroundFrame + g)].z, 5) << g;
   }
}

TEST(TSShapeImport, KeysStoredKeyframeByKeyframeAreTransposed)
{
   // a0 b0 c0 a1 b1 c1 become a0 a1 b0 b1 c0 c1.
   S32 keys[8] = {99, 0, 10, 20, 1, 11, 21, 99};
   // Eight elements of four bytes each.
   const TSShape::KeyArray array = {reinterpret_cast<U8 *>(keys), 8, 4};
   // Starts at element 1, with 2 keyframes of 3 items, so elements 1 to 6 are rearranged.
   ASSERT_TRUE(TSShape::transposeKeys(1, 2, 3, array));
   const S32 expected[8] = {99, 0, 1, 10, 11, 20, 21, 99};
   for (int i = 0; i < 8; i++)
      EXPECT_EQ(keys[i], expected[i]) << i;
   // A block past the array moves nothing.
   EXPECT_FALSE(TSShape::transposeKeys(3, 2, 3, array));
   EXPECT_EQ(keys[3], 10);
}

TEST(TSShapeImport, RefusalsNameTheirCauseAndLeaveTheShapeAsItWas)
{
   // One file to be refused, with the exact error it must print.
   struct Case
   {
      const char *what;
      shapeWriter::SequenceFile file;
      const char *message;
   };
   shapeWriter::SequenceFile newer = waveFile(24, {"a"});
   // Changed after the file was built, so everything but the version is a well-formed version 24
   // description.
   newer.version = 26;
   std::vector<Case> cases = {
      {"newer", newer, "Sequence import failed:  shape exporter newer than running executable."},
      {"duplicated", waveFile(24, {"a", "b", "a"}),
       "Sequence import failed: sequence node \"a\" duplicated more in sequence than in shape."},
      {"absent", waveFile(24, {"a", "elbow"}),
       "Sequence import failed:  sequence node \"elbow\" not found in base shape."},
      {"long name", waveFile(24, {std::string(256, 'n')}), "Error: bad shape file."},
   };
   shapeWriter::SequenceFile past = waveFile(24, {"a"});
   // The keys were made for two keyframes; claiming five makes the sequence reach beyond them.
   past.sequences[0].keyframeCount = 5;
   cases.push_back({"keys past the arrays", past, "Error: bad shape file."});
   for (const Case &c : cases)
   {
      std::unique_ptr<TSShape> shape = loadBase();
      ASSERT_TRUE(shape);
      // Taken before the import: a refusal that had already appended some names or keys would
      // change these counts.
      const U32 names = shape->names.size(), rotations = shape->nodeRotations.size();
      // A fresh capture for each case, so that an earlier error cannot satisfy the check.
      PrintCapture capture;
      EXPECT_FALSE(import(*shape, shapeWriter::writeSequenceFile(c.file))) << c.what;
      EXPECT_TRUE(capture.hasError(c.message)) << c.what;
      EXPECT_EQ(shape->names.size(), names) << c.what;
      EXPECT_EQ(shape->sequences.size(), 1u) << c.what;
      EXPECT_EQ(shape->nodeRotations.size(), rotations) << c.what;
   }
}

TEST(TSShapeImport, EveryShortenedFileIsRefused)
{
   for (int32_t version : {24, 20, 16})
   {
      shapeWriter::SequenceFile file = waveFile(version, {"a", "b"});
      const std::vector<uint8_t> bytes = shapeWriter::writeSequenceFile(file);
      // One shape takes every cut in turn. Anything a refused import left behind would still be
      // there for the next, and at the end the same shape must accept the whole file.
      std::unique_ptr<TSShape> shape = loadBase();
      ASSERT_TRUE(shape);
      PrintCapture capture;
      // Starts with an empty file and stops one byte short of the full length.
      for (size_t length = 0; length < bytes.size(); length++)
      {
         const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
         ASSERT_FALSE(import(*shape, cut)) << version << " at " << length;
         ASSERT_EQ(shape->sequences.size(), 1u);
         ASSERT_EQ(shape->names.size(), 5u);
      }
      EXPECT_TRUE(import(*shape, bytes));
   }
}

TEST(TSShapeImport, TheSequencesOfAShapeDescriptionImportAsASequenceFile)
{
   // The shape writer's ".dsq" output: a description's nodes and sequences.
   for (int32_t version : {25, 21, 16})
   {
      shapeWriter::Shape description = baseShape();
      description.version = version;
      // Scale keys and flags are taken out, so the same description can be written for all three
      // versions without them.
      description.sequences[0].scaleNodes.clear();
      description.sequences[0].alignedScales.clear();
      description.sequences[0].flags = 0;
      std::unique_ptr<TSShape> shape = loadBase();
      ASSERT_TRUE(shape);
      ASSERT_TRUE(import(*shape, shapeWriter::writeSequenceFile(shapeWriter::sequenceFileOf(description))))
         << version;
      EXPECT_EQ(shape->sequences.size(), 2u);
      // The imported sequence has the name of the one already there and shares its name entry.
      EXPECT_EQ(shape->sequences[1].nameIndex, shape->sequences[0].nameIndex);
      EXPECT_EQ(shape->nodeRotations[U32(shape->sequences[1].baseRotation + 1)].z, 100) << version;
   }
}
