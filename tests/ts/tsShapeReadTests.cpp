// Reading ".dts" files that the test shape writer makes.
#include "sampleShapes.h"
#include "ts/writer/shapeText.h"
#include "shapeTestSupport.h"

#include "core/resourceLoaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using shapeWriter::Breakage;
using shapeWriter::Count;
using SequenceField = shapeWriter::Breakage::SequenceField;

namespace
{
   // Expected for each refusal in this file that has no message of its own. A test must open its
   // PrintCapture before loading, since hasError looks at captured lines.
   const char *const BadShapeFile = "Error: bad shape file.";

   // Goes through bytes in both directions: the sample description is written in the layout of the
   // given version, and those bytes are then loaded. A refused file comes back as a null pointer,
   // so callers test the result before using it.
   std::unique_ptr<TSShape> loadSample(int version)
   {
      return shapeTest::load(shapeWriter::write(sampleShapes::sampleShape(version)));
   }
}

// Carries nothing but the version number as its parameter. Both parameterised tests on it, the
// sample and the rich text shape, run once for each version in the instantiation below.
class ShapeReadVersion : public testing::TestWithParam<int>
{
};

TEST_P(ShapeReadVersion, WriterSampleReadsBackWhole)
{
   const int version = GetParam();
   shapeTest::startConsole();
   // Opened before the load, so that if the shape is refused the last printed line can serve as
   // the failure message. The emptiness test in that message keeps back() from being called on an
   // empty list.
   PrintCapture capture;
   std::unique_ptr<TSShape> shape = loadSample(version);
   ASSERT_TRUE(shape) << (capture.lines.empty() ? "" : capture.lines.back().text);
   EXPECT_EQ(capture.errorCount(), 0u);

   EXPECT_EQ(shape->readVersion, version);
   // A static of the class rather than a member of the shape, so it is compared right after the
   // load that set it; a later load of another version would change it.
   EXPECT_EQ(TSShape::shapeReadVersion, version);
   EXPECT_EQ(shape->exporterVersion, 7);
   EXPECT_EQ(shape->isVersion23OrLater, version >= 23);
   ASSERT_EQ(shape->names.size(), 5u);
   EXPECT_STREQ(shape->getName(3), "detail2");
   // Compares string table entries, not characters. It holds only if the reader put the name into
   // the table, where equal strings share one entry.
   EXPECT_EQ(shape->names[0], StringTable->insert("root"));

   ASSERT_EQ(shape->nodes.size(), 2u);
   EXPECT_EQ(shape->nodes[1].nameIndex, 1);
   EXPECT_EQ(shape->nodes[1].parentIndex, 0);
   EXPECT_EQ(shape->defaultRotations[1].z, 3);
   EXPECT_EQ(shape->defaultRotations[0].w, 32767);
   EXPECT_FLOAT_EQ(shape->defaultTranslations[1].y, 2.0f);
   ASSERT_EQ(shape->objects.size(), 1u);
   EXPECT_EQ(shape->objects[0].nodeIndex, 1);
   EXPECT_EQ(shape->decals.size(), 0u);
   EXPECT_EQ(shape->iflMaterials.size(), 0u);
   ASSERT_EQ(shape->subShapeFirstNode.size(), 1u);
   EXPECT_EQ(shape->subShapeNodeCount[0], 2);
   EXPECT_EQ(shape->subShapeObjectCount[0], 1);
   ASSERT_EQ(shape->details.size(), 1u);
   EXPECT_FLOAT_EQ(shape->details[0].size, 2.0f);
   EXPECT_EQ(shape->alphaIn.size(), 1u);
   EXPECT_EQ(shape->meshes.size(), 0u);
   // One default state for the one object, then two keyframes of its visibility: 1 + 2 = 3. That
   // is why baseObjectState is expected to be 1 further down.
   ASSERT_EQ(shape->objectStates.size(), 3u);
   EXPECT_FLOAT_EQ(shape->objectStates[2].visibility, 0.0f);

   EXPECT_FLOAT_EQ(shape->radius, 1.5f);
   EXPECT_FLOAT_EQ(shape->tubeRadius, 0.5f);
   EXPECT_FLOAT_EQ(shape->center.z, 0.5f);
   EXPECT_FLOAT_EQ(shape->bounds.min.x, -1.0f);
   EXPECT_FLOAT_EQ(shape->bounds.max.z, 1.0f);
   // These two agree with the sample's single detail level, level 0, whose size is 2.
   EXPECT_FLOAT_EQ(shape->smallestVisibleSize, 2.0f);
   EXPECT_EQ(shape->smallestVisibleDetail, 0);
   EXPECT_EQ(shape->objectVertexBufferOffsets.size(), 1u);
   EXPECT_EQ(shape->objectVertexBufferOffsets[0], -1);

   ASSERT_EQ(shape->sequences.size(), 1u);
   const TSShape::Sequence &wave = shape->sequences[0];
   EXPECT_EQ(wave.nameIndex, 4);
   EXPECT_EQ(wave.keyframeCount, 2);
   EXPECT_FLOAT_EQ(wave.duration, 1.5f);
   EXPECT_EQ(wave.flags, U32(TSShape::Sequence::Cyclic));
   EXPECT_EQ(wave.dirtyFlags, U32(TSShape::Sequence::TransformDirty | TSShape::Sequence::VisDirty));
   EXPECT_TRUE(wave.rotationSet.test(1));
   EXPECT_TRUE(wave.translationSet.test(1));
   // Together with test(1) above, a count of one proves that node 0 is not in the set.
   EXPECT_EQ(wave.rotationSet.count(), 1);
   EXPECT_TRUE(wave.visibilitySet.test(0));
   EXPECT_EQ(wave.baseRotation, 0);
   EXPECT_EQ(wave.baseTranslation, 0);
   EXPECT_EQ(wave.baseObjectState, 1);
   // Below version 22 the ground frame is stored among the node states, so its rotation stays
   // behind the two keyframes: 2 + 1 = 3. From version 22 on just the two keyframes are there.
   ASSERT_EQ(shape->nodeRotations.size(), version < 22 ? 3u : 2u);
   EXPECT_EQ(shape->nodeRotations[1].z, 23170);
   EXPECT_FLOAT_EQ(shape->nodeTranslations[1].x, 1.0f);
   ASSERT_EQ(shape->triggers.size(), 1u);
   EXPECT_EQ(shape->triggers[0].state, 0x80000001u);
   EXPECT_EQ(wave.firstTrigger, 0);
   EXPECT_EQ(wave.triggerCount, 1);

   // Versions 22 and 23 carry no ground frames. The older versions keep them among the node states
   // and versions from 24 on in arrays of their own; both must end up in the same ground arrays.
   const bool grounded = version < 22 || version >= 24;
   EXPECT_EQ(wave.groundFrameCount, grounded ? 1 : 0);
   EXPECT_EQ(wave.firstGroundFrame, 0);
   ASSERT_EQ(shape->groundTranslations.size(), grounded ? 1u : 0u);
   if (grounded)
   {
      EXPECT_FLOAT_EQ(shape->groundTranslations[0].z, 2.0f);
      EXPECT_EQ(shape->groundRotations[0].w, 32767);
   }
}

// Range leaves out its end, so this runs versions 19 to 25. A newer version has to be added here
// by raising the end to one past it.
INSTANTIATE_TEST_SUITE_P(Versions, ShapeReadVersion, testing::Range(19, 26));

TEST(ShapeRead, AnyExporterVersionOfVersion25Loads)
{
   // The exporter version shares a 32-bit word with the shape version, which sits in the low half.
   // 0x7FFF is the largest value that stays positive; 0xFFFF sets the sign bit, and shifting
   // 0xFFFF0019 right by 16 gives -1.
   for (int32_t exporter : {0, 1, 0x7FFF, 0xFFFF})
   {
      shapeWriter::Shape description = sampleShapes::sampleShape(25);
      description.exporterVersion = exporter;
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
      ASSERT_TRUE(shape) << exporter;
      // The high half is taken by an arithmetic shift.
      EXPECT_EQ(shape->exporterVersion, exporter == 0xFFFF ? -1 : exporter);
   }
}

TEST(ShapeRead, NewerVersionsAreRefused)
{
   shapeTest::startConsole();
   PrintCapture capture;
   // 26 is the first version past the newest one that loads. It is refused with a message naming
   // both versions instead of the general bad file message.
   EXPECT_FALSE(loadSample(26));
   EXPECT_TRUE(capture.hasError(
      "Error: attempt to load a version 26 dts-shape, can currently only load version 25 and before."));
}

TEST(ShapeRead, OldVersionsSayWhatTheyAre)
{
   shapeTest::startConsole();
   PrintCapture capture;
   shapeWriter::Shape description = sampleShapes::sampleShape(19);
   // Only the version number is lowered; the rest of the description is still the sample made for
   // 19. The shape must load all the same, with a notice at the normal level and not an error.
   description.version = 18;
   EXPECT_TRUE(shapeTest::load(shapeWriter::write(description)));
   // An ASSERT, because the next line calls front(), which needs at least one captured line.
   ASSERT_TRUE(capture.has("... Shape with old version."));
   EXPECT_EQ(capture.lines.front().level, S32(ConsoleLogEntry::Normal));

}

// Covers the rearranging of old files: ground frames leave the node states for their own arrays,
// the default states at the front are dropped, and the bases of the sequences are lowered to
// match.
TEST(ShapeRead, Version21MovesGroundFramesAndLowersBases)
{
   shapeWriter::Shape description = sampleShapes::sampleShape(21);
   // Copied before anything is changed, so the second sequence has the same two keyframes on the
   // same node and differs just in ground frames and flags.
   shapeWriter::Sequence second = description.sequences[0];
   second.groundFrames = {shapeWriter::GroundFrame{{0, 0, 100, 200}, {5, 6, 7}},
                          shapeWriter::GroundFrame{{0, 0, 300, 400}, {8, 9, 10}}};
   second.flags = 0x8 | 0x20;
   description.sequences.push_back(second);
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(shape);

   // Two sequences of two rotation keys and three ground frames: seven node
   // states beyond the two defaults, as rotations and as translations.
   EXPECT_EQ(shape->nodeRotations.size(), 7u);
   EXPECT_EQ(shape->nodeTranslations.size(), 7u);
   // Version 21 stores no scales, so the scale arrays stay empty and the base below is 0.
   EXPECT_EQ(shape->nodeUniformScales.size(), 0u);
   EXPECT_EQ(shape->nodeArbitraryScaleFactors.size(), 0u);

   ASSERT_EQ(shape->sequences.size(), 2u);
   const TSShape::Sequence &first = shape->sequences[0];
   const TSShape::Sequence &other = shape->sequences[1];
   // In the file the keys begin after the two defaults, at states 2 and 4. With the defaults gone
   // these bases become 0 and 2.
   EXPECT_EQ(first.baseRotation, 0);
   EXPECT_EQ(other.baseRotation, 2);
   EXPECT_EQ(other.baseTranslation, 2);
   EXPECT_EQ(other.baseScale, 0);
   // Ground frames are numbered in the new arrays from 0 in sequence order: the first sequence
   // owns frame 0, the second owns frames 1 and 2.
   EXPECT_EQ(first.firstGroundFrame, 0);
   EXPECT_EQ(other.firstGroundFrame, 1);
   EXPECT_EQ(other.groundFrameCount, 2);
   EXPECT_EQ(other.flags, U32(TSShape::Sequence::Blend | TSShape::Sequence::MakePath));
   EXPECT_TRUE(other.translationSet.test(1));
   EXPECT_FALSE(other.scaleSet.testAll());

   ASSERT_EQ(shape->groundRotations.size(), 3u);
   // Index 1 is the first frame of the second sequence, {0, 0, 100, 200}, and index 2 its second,
   // {0, 0, 300, 400}. Checking z of one and w of the other shows that neither order nor
   // components were mixed up.
   EXPECT_EQ(shape->groundRotations[1].z, 100);
   EXPECT_EQ(shape->groundRotations[2].w, 400);
   EXPECT_FLOAT_EQ(shape->groundTranslations[2].x, 8.0f);
   EXPECT_FLOAT_EQ(shape->groundTranslations[0].z, 2.0f);
}

TEST(ShapeRead, FlagsBelowVersion22ComeFromTheBytes)
{
   for (int version : {19, 20, 21, 22})
   {
      shapeWriter::Shape description = sampleShapes::sampleShape(version);
      // The scale kind cannot be stored before 22; the booleans can.
      description.sequences[0].flags = 0x1 | 0x8 | 0x10 | 0x20;
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
      ASSERT_TRUE(shape) << version;
      // 0x1 | 0x8 | 0x10 | 0x20 is 0x39. Without the scale kind, 0x1, it is 0x38, which is all
      // that versions 19 to 21 can bring back.
      EXPECT_EQ(shape->sequences[0].flags, version < 22 ? 0x38u : 0x39u) << version;
   }
}

// With no sequences several arrays have a count of zero, yet the reader must still step over the
// guards around them. A skipped guard would put all later reads out of step.
TEST(ShapeRead, EmptyArraysStillHaveTheirGuards)
{
   shapeWriter::Shape description = sampleShapes::sampleShape(25);
   description.sequences.clear();
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->sequences.size(), 0u);
   EXPECT_EQ(shape->nodeRotations.size(), 0u);
   EXPECT_EQ(shape->triggers.size(), 0u);
   // The default state of the one object remains; the two that belonged to the sequence are gone.
   EXPECT_EQ(shape->objectStates.size(), 1u);
}

TEST(ShapeRead, DecalsIflsAndScalesReadIntoPlace)
{
   shapeWriter::Shape description = sampleShapes::sampleShape(25);
   // The sample has five names, 0 to 4, so these become 5 and 6. The decal and the IFL material
   // below refer to them by those numbers.
   description.names.push_back("shadow");
   description.names.push_back("water.ifl");
   description.decals = {shapeWriter::Decal{5, 0, 0, 0}};
   description.decalStates = {3};
   description.iflMaterials = {shapeWriter::IflMaterial{6, 2}};
   // Three materials make slot 2, used by the IFL material above, a slot that exists.
   sampleShapes::addMaterials(description, 3);
   description.meshes.resize(2);
   description.meshes[0].type = 9; // no mesh, nothing more in the file
   description.meshes[1].type = 0xFFFFFFFFu;
   // Has to agree with the two mesh slots made above; an object that claims more meshes than there
   // are slots is refused.
   description.objects[0].meshCount = 2;
   shapeWriter::Sequence &wave = description.sequences[0];
   wave.flags |= 0x4;
   wave.scaleNodes = {0, 1};
   // Two nodes with two keyframes each need four entries, stored node by node. Node entry 1 at
   // keyframe 1 is therefore 1 x 2 + 1 = 3, the last one, which has factor 4 and a y rotation of
   // 32767.
   wave.arbitraryScaleFactors = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
   wave.arbitraryScaleRotations = {{0, 0, 0, 32767}, {0, 0, 0, 32767}, {0, 0, 0, 32767}, {0, 32767, 0, 0}};
   wave.decals = {0};
   // These follow the one default decal state, so the array holds {3, 1, 2} and the sequence's
   // base is 1.
   wave.decalStates = {1, 2};
   wave.ifls = {0};
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
   ASSERT_TRUE(shape);

   ASSERT_EQ(shape->decals.size(), 1u);
   EXPECT_EQ(shape->decals[0].nameIndex, 5);
   ASSERT_EQ(shape->iflMaterials.size(), 1u);
   EXPECT_EQ(shape->iflMaterials[0].materialSlot, 2);
   ASSERT_EQ(shape->meshes.size(), 2u);
   EXPECT_EQ(shape->meshes[0], nullptr);
   EXPECT_EQ(shape->meshes[1], nullptr);
   // Reading pointers through a misaligned address is undefined behaviour, so the start of the
   // array is tested as well as its contents.
   EXPECT_EQ(reinterpret_cast<uintptr_t>(shape->meshes.address) % alignof(TSMesh *), 0u);
   ASSERT_EQ(shape->decalStates.size(), 3u);
   EXPECT_EQ(shape->decalStates[2].frameIndex, 2);

   const TSShape::Sequence &sequence = shape->sequences[0];
   EXPECT_EQ(sequence.baseDecalState, 1);
   // The decal and IFL entries given to the sequence must show up as these two bits. The mask
   // leaves out the bits that come from its other tracks.
   EXPECT_EQ(sequence.dirtyFlags & 0x30u, 0x30u);
   TSArbitraryScale scale;
   // The stored 32767 stands for 1.0, so the y component of the rotation comes back as 1.
   shape->getArbitraryScale(sequence, 1, 1, &scale);
   EXPECT_FLOAT_EQ(scale.factors.x, 4.0f);
   EXPECT_FLOAT_EQ(scale.rotation.y, 1.0f);
   EXPECT_EQ(shape->findName("WATER.IFL"), 6);
}

TEST(ShapeRead, FindsNamesWithoutRegardToCase)
{
   std::unique_ptr<TSShape> shape = loadSample(25);
   ASSERT_TRUE(shape);
   EXPECT_EQ(shape->findName("ARM"), 1);
   EXPECT_EQ(shape->findName("Detail2"), 3);
   EXPECT_EQ(shape->findName("leg"), -1);
   // The finders below take a name index, not a string, and return the position of the item that
   // bears that name. Name 2 exists but no node has it, and name 0 belongs to a node and not to a
   // sequence; both give -1.
   EXPECT_EQ(shape->findNode(1), 1);
   EXPECT_EQ(shape->findNode(2), -1);
   EXPECT_EQ(shape->findDetail(3), 0);
   EXPECT_EQ(shape->findSequence(4), 0);
   EXPECT_EQ(shape->findSequence(0), -1);
}

TEST(ShapeRead, ManyLoadsLeaveNothingBehind)
{
   // Written once outside the loop, so that the loop repeats loading and destroying alone. Each
   // shape is a temporary and is destroyed before the next load.
   const std::vector<uint8_t> bytes = shapeWriter::write(sampleShapes::sampleShape(24));
   for (int i = 0; i < 1000; i++)
      ASSERT_TRUE(shapeTest::load(bytes));
}

TEST(ShapeRead, TheResourceManagerLoadsShapesThroughTheReader)
{
   // Compares the registered function itself; no file is opened. The extension is looked up with
   // its dot.
   EXPECT_EQ(ResourceLoaders::getCreateFunction(".dts"), &TSShape::createFromStream);
}

TEST(ShapeRead, MoreThan192NodesAreRefused)
{
   shapeTest::startConsole();
   // The limit itself and the first count above it, so that a limit that is off by one in either
   // direction fails.
   for (int count : {192, 193})
   {
      shapeWriter::Shape description = sampleShapes::sampleShape(25);
      description.sequences.clear();
      description.nodes.resize(size_t(count));
      // Nodes 0 and 1 keep the sample's values. The added ones form a chain in which each parent
      // is the node just before, because a parent that does not come earlier would be refused for
      // that reason and hide the limit.
      for (int i = 2; i < count; i++)
      {
         description.nodes[size_t(i)].name = 0;
         description.nodes[size_t(i)].parent = i - 1;
      }
      description.subShapes[0].nodeCount = count;
      PrintCapture capture;
      std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description));
      EXPECT_EQ(bool(shape), count == 192) << count;
      EXPECT_EQ(capture.hasError(BadShapeFile), count != 192) << count;
   }
}

namespace
{
   // One way to spoil the sample. Changing the Shape gives a file that is written consistently but
   // describes something impossible; changing the Breakage makes the writer put a false value into
   // an otherwise good file. The name becomes part of the test's name, so it must be unique and
   // made of letters and digits.
   struct BadCase
   {
      const char *name;
      int version;
      std::function<void(shapeWriter::Shape &, Breakage &)> spoil;
   };
}

class ShapeReadBadInput : public testing::TestWithParam<BadCase>
{
};

TEST_P(ShapeReadBadInput, IsRefusedAsABadFile)
{
   shapeTest::startConsole();
   shapeWriter::Shape description = sampleShapes::sampleShape(GetParam().version);
   Breakage breakage;
   // Must come before the write, which turns both objects into bytes.
   GetParam().spoil(description, breakage);
   PrintCapture capture;
   EXPECT_FALSE(shapeTest::load(shapeWriter::write(description, breakage)));
   EXPECT_TRUE(capture.hasError(BadShapeFile));
}

// The sample has 5 names, 2 nodes, 1 object and 1 sub-shape, so name 5, node 2 and sub-shape 1 are
// each the first value past the end. The old ground frame cases count node states: 2 defaults, 2
// keys and 1 ground frame make states 0 to 4, so a first frame of 1 lies in the defaults and 5
// lies past the end.
INSTANTIATE_TEST_SUITE_P(
   Cases, ShapeReadBadInput,
   testing::Values(
      BadCase{"GuardOutOfStep", 25, [](shapeWriter::Shape &, Breakage &b) { b.guard = 6; }},
      BadCase{"LastGuardOutOfStep", 25, [](shapeWriter::Shape &, Breakage &b) { b.guard = 16; }},
      BadCase{"OldLastGuardOutOfStep", 20, [](shapeWriter::Shape &, Breakage &b) { b.guard = 16; }},
      BadCase{"NodeCountBeyondItsData", 25, [](shapeWriter::Shape &, Breakage &b) { b.setCount(Count::Node, 3); }},
      BadCase{"NegativeCount", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setCount(Count::Trigger, -1); }},
      BadCase{"HugeCount", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setCount(Count::ObjectState, 0x7FFFFFFF); }},
      BadCase{"FewerNodeStatesThanNodes", 21,
              [](shapeWriter::Shape &, Breakage &b) { b.setCount(Count::NodeState, 1); }},
      BadCase{"BufferLargerThanTheFile", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setCount(Count::BufferSize, 0x40000000); }},
      BadCase{"StreamsOutOfOrder", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setCount(Count::Start16, 0xFFFFFF00); }},
      BadCase{"ByteStreamPastTheBuffer", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setCount(Count::Start8, 0x10000); }},
      BadCase{"MoreSequencesThanBytes", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setCount(Count::Sequence, 1000000); }},
      BadCase{"SevenWordSet", 25, [](shapeWriter::Shape &, Breakage &b) { b.sevenWordSet = 0; }},
      BadCase{"UnterminatedName", 25, [](shapeWriter::Shape &, Breakage &b) { b.unterminatedName = true; }},
      BadCase{"ParentIsItself", 25, [](shapeWriter::Shape &s, Breakage &) { s.nodes[1].parent = 1; }},
      BadCase{"ParentIsLater", 25, [](shapeWriter::Shape &s, Breakage &) { s.nodes[0].parent = 1; }},
      BadCase{"NameIndexPastTheNames", 25, [](shapeWriter::Shape &s, Breakage &) { s.nodes[0].name = 5; }},
      BadCase{"ObjectOnMissingNode", 25, [](shapeWriter::Shape &s, Breakage &) { s.objects[0].node = 2; }},
      BadCase{"ObjectMeshesPastTheSlots", 25,
              [](shapeWriter::Shape &s, Breakage &) { s.objects[0].meshCount = 1; }},
      BadCase{"SubShapePastTheNodes", 25,
              [](shapeWriter::Shape &s, Breakage &) { s.subShapes[0].nodeCount = 3; }},
      BadCase{"DetailOfMissingSubShape", 25,
              [](shapeWriter::Shape &s, Breakage &) { s.details[0].subShape = 1; }},
      BadCase{"FewerObjectStatesThanObjects", 25,
              [](shapeWriter::Shape &s, Breakage &) {
                 // The sequence's states must go too. Left in place, its two keyframes would make
                 // the array long enough for the one object, and the missing default would not
                 // show in the count.
                 s.objectStates.clear();
                 s.sequences[0].visibilityObjects.clear();
                 s.sequences[0].objectStates.clear();
              }},
      BadCase{"NoKeyframe", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setSequenceField(0, SequenceField::KeyframeCount, 0); }},
      BadCase{"RotationKeysPastTheArray", 25,
              [](shapeWriter::Shape &s, Breakage &) { s.sequences[0].rotations.pop_back(); }},
      BadCase{"AnimatedNodeThatDoesNotExist", 25,
              [](shapeWriter::Shape &s, Breakage &) {
                 // Node 2 does not exist. Two nodes with two keys need four rotations, so the
                 // array is resized to fit and the node number stays the one thing wrong.
                 s.sequences[0].rotationNodes = {1, 2};
                 s.sequences[0].rotations.resize(4);
              }},
      BadCase{"ObjectStatesPastTheArray", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setSequenceField(0, SequenceField::BaseObjectState, 2); }},
      BadCase{"NegativeBase", 24,
              [](shapeWriter::Shape &, Breakage &b) {
                 // Read as a signed 32-bit number this is -1.
                 b.setSequenceField(0, SequenceField::BaseRotation, 0xFFFFFFFF);
              }},
      BadCase{"TriggersPastTheArray", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setSequenceField(0, SequenceField::TriggerCount, 2); }},
      BadCase{"TriggerRangeOverflows", 25,
              [](shapeWriter::Shape &, Breakage &b) {
                 // First trigger plus a count of 1 exceeds the signed 32-bit range. A range check
                 // that simply adds the two could wrap to a negative number and let this pass.
                 b.setSequenceField(0, SequenceField::FirstTrigger, 0x7FFFFFFF);
              }},
      BadCase{"GroundFramesPastTheArray", 25,
              [](shapeWriter::Shape &, Breakage &b) {
                 // Version 25 of the sample has one ground frame, so the second one asked for is
                 // just past the array.
                 b.setSequenceField(0, SequenceField::GroundFrameCount, 2);
              }},
      BadCase{"GroundFramesWhereVersion23HasNone", 23,
              [](shapeWriter::Shape &, Breakage &b) {
                 // Version 23 has no ground frames at all, so even a count of 1 points at nothing.
                 b.setSequenceField(0, SequenceField::GroundFrameCount, 1);
              }},
      BadCase{"OldGroundFramesAmongTheDefaults", 21,
              [](shapeWriter::Shape &, Breakage &b) { b.setSequenceField(0, SequenceField::FirstGroundFrame, 1); }},
      BadCase{"OldGroundFramesPastTheStates", 21,
              [](shapeWriter::Shape &, Breakage &b) { b.setSequenceField(0, SequenceField::FirstGroundFrame, 5); }},
      BadCase{"SequenceNamePastTheNames", 25,
              [](shapeWriter::Shape &, Breakage &b) { b.setSequenceField(0, SequenceField::Name, 9); }}),
   [](const testing::TestParamInfo<BadCase> &info) { return std::string(info.param.name); });

TEST(ShapeRead, EveryGuardIsCompared)
{
   shapeTest::startConsole();
   // The inner loop has no bound because the number of guards differs between versions and is
   // found by trying.
   for (int version : {19, 22, 25})
      for (int guard = 0;; guard++)
      {
         Breakage breakage;
         breakage.guard = guard;
         const std::vector<uint8_t> bytes = shapeWriter::write(sampleShapes::sampleShape(version), breakage);
         // When breaking a guard changes no byte, there is no guard with that number and the loop
         // is done. A writer that ignored the field would end the loop at guard 0 with nothing
         // tested.
         if (bytes == shapeWriter::write(sampleShapes::sampleShape(version)))
            break; // past the last guard
         EXPECT_FALSE(shapeTest::load(bytes)) << version << " guard " << guard;
      }
}

TEST(ShapeRead, EveryTruncationFailsCleanly)
{
   shapeTest::startConsole();
   for (int version : {20, 25})
   {
      const std::vector<uint8_t> bytes = shapeWriter::write(sampleShapes::sampleShape(version));
      // The material list at the end is read with the meshes; every cut
      // before it must fail.
      size_t materialList = bytes.size() - (1 + 4 + 1 + 8);
      // The fixed part is 14 bytes and the rest depends on the version: 14 + 4 x 7 = 42 bytes for
      // version 25 and 14 + 4 x 5 = 34 for version 20. The 6 is for versions 21 to 24, which this
      // loop does not visit.
      materialList -= 4 * (version >= 25 ? 7 : version >= 21 ? 6 : 5);
      // Starts at 0, an empty file, and stops one byte short of the whole shape data.
      for (size_t length = 0; length < materialList; length++)
      {
         std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
         EXPECT_FALSE(shapeTest::load(cut)) << version << " cut at " << length;
      }
      // The shape without its material list still loads. This also pins the computed boundary: if
      // it were too early this load would fail, and if it were too late one of the cuts above
      // would succeed.
      EXPECT_TRUE(shapeTest::load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(materialList))));
   }
}

TEST_P(ShapeReadVersion, RichTextShapeReadsBack)
{
   const int version = GetParam();
   shapeWriter::Shape description;
   Breakage breakage;
   std::string error;
   const std::string text = shapeTest::dataShapeText("rich.txt", version);
   // Tested before parsing, so that a missing data file is reported as such and not as a parse
   // error.
   ASSERT_NE(text.find("sequence walk"), std::string::npos) << "ts/data/rich.txt not found";
   // The text can fill in a breakage as well as a description, so both are handed on to the
   // writer.
   ASSERT_TRUE(shapeWriter::parseShapeText(text, &description, &breakage, &error)) << error;
   std::unique_ptr<TSShape> shape = shapeTest::load(shapeWriter::write(description, breakage));
   ASSERT_TRUE(shape);

   EXPECT_EQ(shape->nodes.size(), 4u);
   EXPECT_EQ(shape->nodes[3].parentIndex, 2);
   EXPECT_EQ(shape->meshes.size(), 4u);
   EXPECT_EQ(shape->decals[0].objectIndex, 0);
   EXPECT_EQ(shape->details.size(), 3u);
   EXPECT_FLOAT_EQ(shape->details[2].size, -1.0f);
   ASSERT_EQ(shape->sequences.size(), 3u);
   const TSShape::Sequence &walk = shape->sequences[0];
   EXPECT_STREQ(shape->getName(walk.nameIndex), "walk");
   EXPECT_EQ(walk.rotationSet.count(), 2);
   EXPECT_EQ(walk.triggerCount, 2);
   EXPECT_EQ(walk.firstTrigger, 0);
   EXPECT_TRUE(walk.frameSet.test(1));
   EXPECT_TRUE(walk.iflSet.test(0));
   // The keys lie node by node after the base. With three keyframes, 1 x 3 + 1 is the second key
   // of the second animated node.
   EXPECT_EQ(shape->nodeRotations[U32(walk.baseRotation + 1 * 3 + 1)].x, 100);
   EXPECT_EQ(walk.groundFrameCount, version == 22 || version == 23 ? 0 : 2);
   const TSShape::Sequence &wave = shape->sequences[1];
   // Scales exist from version 22 on. Below that the scale kind is lost with them, so the flags of
   // the second sequence drop from 0x4 to 0.
   if (version >= 22)
   {
      EXPECT_TRUE(walk.scaleSet.test(3));
      EXPECT_FLOAT_EQ(shape->nodeUniformScales[1], 1.5f);
      ASSERT_EQ(shape->nodeArbitraryScaleFactors.size(), 2u);
      EXPECT_EQ(wave.baseScale, 0);
      EXPECT_EQ(wave.flags, 0x4u);
   }
   else
      EXPECT_EQ(wave.flags, 0u);
   // The third sequence animates nothing, so no bit may be set.
   EXPECT_EQ(shape->sequences[2].dirtyFlags, 0u);
}
