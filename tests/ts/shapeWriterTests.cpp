// The shape writer against files assembled by hand, word by word, for each
// version it writes.
#include "sampleShapes.h"
#include "ts/writer/shapeText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
   // Three streams and a sequence tail, filled literally below.
   struct HandFile
   {
      // 32-bit words of the shape buffer; floats go in as their bit patterns. The three streams
      // fill side by side and bytes() lays them end to end.
      std::vector<uint32_t> w32;
      std::vector<uint16_t> w16;
      std::vector<uint8_t> w8;
      // Sequences and materials, kept byte by byte because single bytes sit between the words
      // there and break their alignment.
      std::vector<uint8_t> tail;
      // Number the next guard will carry, which is also how many have been written so far.
      uint32_t guards = 0;

      void f32(float value)
      {
         uint32_t bits;
         std::memcpy(&bits, &value, 4);
         w32.push_back(bits);
      }
      // Puts the same running number into the three streams at once, so a value missing from or
      // added to one stream shifts its guards against the expected file. The 16- and 8-bit copies
      // are truncated.
      void guard()
      {
         w32.push_back(guards);
         w16.push_back(uint16_t(guards));
         w8.push_back(uint8_t(guards));
         guards++;
      }
      void t32(uint32_t value)
      {
         for (int i = 0; i < 4; i++)
            tail.push_back(uint8_t(value >> (8 * i)));
      }
      // The float's bits, low byte first: 1.5 is 0x3FC00000 and goes out as 00 00 C0 3F.
      void tf32(float value)
      {
         uint32_t bits;
         std::memcpy(&bits, &value, 4);
         t32(bits);
      }

      // Joins the streams behind a header of four words: version, buffer size, start of the 16-bit
      // part and start of the 8-bit part. Sizes and starts are in 32-bit words and count from the
      // end of the header; the tail is in none of them. Call it once the streams are complete, as
      // it pads them in place.
      std::vector<uint8_t> bytes(uint32_t versionWord)
      {
         // The padding makes the divisions below exact: 3 halves become 4, which take 2 words.
         while (w16.size() % 2)
            w16.push_back(0);
         while (w8.size() % 4)
            w8.push_back(0);
         const uint32_t start16 = uint32_t(w32.size());
         const uint32_t start8 = start16 + uint32_t(w16.size() / 2);
         const uint32_t size = start8 + uint32_t(w8.size() / 4);
         std::vector<uint8_t> out;
         auto put = [&out](uint32_t value) {
            for (int i = 0; i < 4; i++)
               out.push_back(uint8_t(value >> (8 * i)));
         };
         put(versionWord);
         put(size);
         put(start16);
         put(start8);
         for (uint32_t word : w32)
            put(word);
         for (uint16_t half : w16)
         {
            out.push_back(uint8_t(half));
            out.push_back(uint8_t(half >> 8));
         }
         out.insert(out.end(), w8.begin(), w8.end());
         out.insert(out.end(), tail.begin(), tail.end());
         return out;
      }
   };

   // sampleShape(version), by hand.
   std::vector<uint8_t> handSample(int v)
   {
      // The order of the pushes is the file layout. A block under a version test exists only in
      // those versions, and its guard has to come and go with it or the later guard numbers
      // change.
      HandFile h;
      const uint32_t minus1 = 0xFFFFFFFFu;
      // Counts: 2 nodes, 1 object, 0 decals, 1 sub-shape, 0 IFLs.
      for (uint32_t count : {2u, 1u, 0u, 1u, 0u})
         h.w32.push_back(count);
      if (v >= 22)
         for (uint32_t count : {2u, 2u, 0u, 0u, 0u})
            h.w32.push_back(count);
      else
         h.w32.push_back(5); // 2 defaults, 2 keys, 1 ground frame
      // One ground frame. Versions 22 and 23 have neither this count nor the older shared pool, so
      // their files carry no ground frame at all.
      if (v >= 24)
         h.w32.push_back(1);
      for (uint32_t count : {3u, 0u, 1u, 1u, 0u}) // object states, decal states, triggers, details, meshes
         h.w32.push_back(count);
      if (v < 23)
         h.w32.push_back(0); // skins
      h.w32.push_back(5);    // names
      h.w32.push_back(2);    // smallest visible size
      h.w32.push_back(0);    // smallest visible detail
      h.guard();
      for (float value : {1.5f, 0.5f, 0.0f, 0.0f, 0.5f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f})
         h.f32(value);
      h.guard();
      // Two nodes of five words: name index, parent, then three unset links. The root's parent is
      // -1, the arm's is node 0.
      for (uint32_t word : {0u, minus1, minus1, minus1, minus1, 1u, 0u, minus1, minus1, minus1})
         h.w32.push_back(word);
      h.guard();
      // The object: name 2 (box), two zeros for its empty mesh range, node 1 (arm), and two unset
      // links.
      for (uint32_t word : {2u, 0u, 0u, 1u, minus1, minus1})
         h.w32.push_back(word);
      h.guard();
      h.guard(); // no decals
      h.guard(); // no IFL materials
      // Sub-shape fields are stored field by field, not as records: first node, object and decal
      // here, then their counts after a guard of their own.
      for (uint32_t word : {0u, 0u, 0u})
         h.w32.push_back(word);
      h.guard();
      for (uint32_t word : {2u, 1u, 0u})
         h.w32.push_back(word);
      h.guard();
      // Default rotations of the two nodes; their default translations follow in the 32-bit
      // stream.
      for (uint16_t value : {0, 0, 0, 32767, 1, 2, 3, 4})
         h.w16.push_back(value);
      for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f})
         h.f32(value);
      for (float value : {0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
         h.f32(value);
      // Before version 22 the ground frame sits in the same pool as the node states, directly
      // after the two keys, so it has to be pushed here and not in a block of its own.
      if (v < 22)
         for (float value : {0.0f, 0.0f, 2.0f})
            h.f32(value);
      for (uint16_t value : {0, 0, 0, 32767, 0, 0, 23170, 23170})
         h.w16.push_back(value);
      if (v < 22)
         for (uint16_t value : {0, 0, 0, 32767})
            h.w16.push_back(value);
      h.guard();
      if (v >= 22)
         h.guard(); // no scales
      if (v >= 24)
      {
         for (float value : {0.0f, 0.0f, 2.0f})
            h.f32(value);
         for (uint16_t value : {0, 0, 0, 32767})
            h.w16.push_back(value);
         h.guard();
      }
      // Three object states: the default, then the two keys of the sequence, which fade the box
      // from 1 to 0.
      for (float visibility : {1.0f, 1.0f, 0.0f})
      {
         h.f32(visibility);
         h.w32.push_back(0);
         h.w32.push_back(0);
      }
      h.guard();
      h.guard(); // no decal states
      // The trigger: its state word, then its position, halfway through the sequence.
      h.w32.push_back(0x80000001u);
      h.f32(0.5f);
      h.guard();
      // The detail level: name 3 (detail2), and size 2 as the first float.
      h.w32.push_back(3);
      h.w32.push_back(0);
      h.w32.push_back(0);
      h.f32(2.0f);
      h.f32(0.0f);
      h.f32(0.0f);
      h.w32.push_back(0);
      h.guard();
      h.guard(); // no meshes
      // The + 1 copies the terminating zero too. The order fixes the name indexes used above and
      // in the tail: root is 0, wave is 4.
      for (const char *name : {"root", "arm", "box", "detail2", "wave"})
         h.w8.insert(h.w8.end(), name, name + std::strlen(name) + 1);
      h.guard();
      if (v < 23)
      {
         h.w32.push_back(0); // first skin of the detail
         h.w32.push_back(0); // its skin count
         h.guard();
         h.guard();
      }

      h.t32(1); // one sequence
      h.t32(4);
      if (v >= 22)
         h.t32(0x10);
      h.t32(2);
      h.tf32(1.5f);
      // Older files have no flag word; three single bytes after the duration take its place.
      if (v < 22)
      {
         h.tail.push_back(0);
         h.tail.push_back(1);
         h.tail.push_back(0);
      }
      h.t32(0); // priority
      if (v >= 24)
      {
         h.t32(0);
         h.t32(1);
      }
      else if (v >= 22)
      {
         h.t32(0);
         h.t32(0);
      }
      else
      {
         h.t32(4); // node state 4: after 2 defaults and 2 keys
         h.t32(1);
      }
      // Where the sequence's keys start in the state arrays. Older files give one node base, 2,
      // because the keys share a pool with the two defaults; newer ones keep the keys apart, so
      // those bases are 0. The object base is 1 in both, after the box's default state.
      if (v >= 22)
         for (uint32_t base : {0u, 0u, 0u, 1u, 0u})
            h.t32(base);
      else
         for (uint32_t base : {2u, 1u, 0u})
            h.t32(base);
      h.t32(0);
      h.t32(1);
      h.tf32(0.0f);
      // A set is a zero word, the number of mask words, then the mask: member 1 gives 1 << 1 = 2,
      // member 0 gives 1. An empty set stops after its count of 0. Before version 22 this one set
      // serves rotation and translation alike.
      for (uint32_t word : {0u, 1u, 2u}) // rotation set {1}
         h.t32(word);
      if (v >= 22)
      {
         for (uint32_t word : {0u, 1u, 2u}) // translation set {1}
            h.t32(word);
         h.t32(0); // scale set, empty
         h.t32(0);
      }
      h.t32(0); // decal set
      h.t32(0);
      h.t32(0); // IFL set
      h.t32(0);
      for (uint32_t word : {0u, 1u, 1u}) // visibility set {0}
         h.t32(word);
      h.t32(0); // frame set
      h.t32(0);
      h.t32(0); // material-frame set
      h.t32(0);

      h.tail.push_back(1);
      h.t32(1);
      // Material names carry a length byte and no terminating zero, unlike the names in the 8-bit
      // stream.
      h.tail.push_back(8);
      for (char c : std::string("skin.png"))
         h.tail.push_back(uint8_t(c));
      h.t32(3);
      h.t32(0);
      h.t32(minus1);
      h.t32(minus1);
      if (v >= 25)
         h.t32(minus1);
      h.tf32(1.0f);
      if (v >= 21)
         h.tf32(1.0f);
      // The exporter number goes in the upper half of the word, the file version in the lower:
      // version 24 gives 0x00070018.
      return h.bytes((7u << 16) | uint32_t(v));
   }

   // Reads a little-endian word at a byte offset; four bytes must be left there, as nothing checks
   // it.
   uint32_t wordAt(const std::vector<uint8_t> &bytes, size_t offset)
   {
      return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
             uint32_t(bytes[offset + 3]) << 24;
   }
}

class ShapeWriterVersion : public testing::TestWithParam<int>
{
};

TEST_P(ShapeWriterVersion, SampleEqualsTheHandBuiltFile)
{
   const std::vector<uint8_t> written = shapeWriter::write(sampleShapes::sampleShape(GetParam()));
   const std::vector<uint8_t> expected = handSample(GetParam());
   // Sizes first: the loop indexes both vectors by the length of one.
   ASSERT_EQ(written.size(), expected.size());
   for (size_t i = 0; i < written.size(); i++)
      ASSERT_EQ(written[i], expected[i]) << "first difference at byte " << i;
}

// Range leaves out its end, so this runs versions 19 to 25.
INSTANTIATE_TEST_SUITE_P(Versions, ShapeWriterVersion, testing::Range(19, 26));

TEST(ShapeWriter, TextDescriptionWritesTheSameFile)
{
   // The names come first to get the indexes 0 to 4 that handSample uses. A dash as parent means
   // none, the -1 word of the root.
   const char *text = R"(
      version 24
      exporter 7
      name root
      name arm
      name box
      name detail2
      name wave
      node root - rot 0 0 0 32767
      node arm root rot 1 2 3 4 at 1 2 3
      object box arm 0 0
      subshape 0 0 0 2 1 0
      objectstate 1 0 0
      detail detail2 0 0 2
      smallest 2 0
      bounds 1.5 0.5 0 0 0.5 -1 -1 0 1 1 1
      material skin.png 3
      sequence wave 2 duration 1.5 flags 0x10
         rotation arm 0 0 0 32767 0 0 23170 23170
         translation arm 0.5 0 0 1 0 0
         objectstates box v 1 0 0 0 0 0
         ground 0 0 0 32767 0 0 2
         trigger 0x80000001 0.5
      end
   )";
   shapeWriter::Shape shape;
   shapeWriter::Breakage breakage;
   std::string error;
   ASSERT_TRUE(shapeWriter::parseShapeText(text, &shape, &breakage, &error)) << error;
   EXPECT_EQ(shapeWriter::write(shape, breakage), handSample(24));
}

TEST(ShapeWriter, TextErrorsNameTheLine)
{
   shapeWriter::Shape shape;
   shapeWriter::Breakage breakage;
   std::string error;
   // Lines count from 1. The second case runs out of text inside a sequence, and its message names
   // no line.
   EXPECT_FALSE(shapeWriter::parseShapeText("version 25\nnode a nowhere\n", &shape, &breakage, &error));
   EXPECT_EQ(error, "line 2: no node nowhere");
   EXPECT_FALSE(shapeWriter::parseShapeText("sequence s 1\n", &shape, &breakage, &error));
   EXPECT_EQ(error, "missing end");
}

TEST(ShapeWriter, BreakagesSpoilOnlyTheirPlace)
{
   const shapeWriter::Shape shape = sampleShapes::sampleShape(25);
   const std::vector<uint8_t> good = shapeWriter::write(shape);

   // Guard 0 follows the 19 count words of version 25.
   shapeWriter::Breakage guard;
   guard.guard = 0;
   const std::vector<uint8_t> badGuard = shapeWriter::write(shape, guard);
   ASSERT_EQ(badGuard.size(), good.size());
   // The header is 16 bytes, so this is word 19 of the buffer.
   EXPECT_EQ(wordAt(good, 16 + 4 * 19), 0u);
   EXPECT_EQ(wordAt(badGuard, 16 + 4 * 19), 1000u);

   shapeWriter::Breakage count;
   count.setCount(shapeWriter::Count::Node, 300);
   const std::vector<uint8_t> badCount = shapeWriter::write(shape, count);
   EXPECT_EQ(wordAt(badCount, 16), 300u);
   // Only the count word may differ: the data behind it still describes two nodes.
   EXPECT_EQ(std::vector<uint8_t>(badCount.begin() + 20, badCount.end()),
             std::vector<uint8_t>(good.begin() + 20, good.end()));

   shapeWriter::Breakage wide;
   wide.sevenWordSet = 0;
   // A one-word mask grown to seven adds six words, 24 bytes.
   EXPECT_EQ(shapeWriter::write(shape, wide).size(), good.size() + 4 * 6);

   shapeWriter::Breakage name;
   name.unterminatedName = true;
   const std::vector<uint8_t> badName = shapeWriter::write(shape, name);
   ASSERT_EQ(badName.size(), good.size());
   // Nothing after the last name's letters ends it inside the buffer.
   const uint32_t size = wordAt(good, 4);
   // Cut to the size in the header, so that zeros in the tail cannot end the name.
   const std::string buffer(badName.begin() + 16, badName.begin() + 16 + 4 * long(size));
   const size_t wave = buffer.rfind("wave");
   ASSERT_NE(wave, std::string::npos);
   EXPECT_EQ(buffer.find('\0', wave), std::string::npos);
   EXPECT_EQ(good[16 + wave + 4], 0);
}
