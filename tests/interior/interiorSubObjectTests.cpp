/*
 * Checks how interior sub-objects are read from a stream, written back, cloned and left without an
 * owner. A stream starts with a 4-byte key that selects the type; readSubObjectFromStream takes
 * the key, then the body, and gives null for an unknown key or a body that ends early. Key 1 is
 * the mirror, the type used throughout. The caller owns the object it gets, so the tests that
 * expect one hold it in a unique_ptr.
 */
#include "interiorTestSupport.h"

#include "interior/interiorSubObject.h"
#include "interior/mirrorSubObject.h"

using namespace interiorTest;

TEST(InteriorSubObject, MirrorBodyRoundTrips)
{
   start();
   difWriter::SubObject body;
   body.detailLevel = 2;
   body.zone = 3;
   body.opacity = 0.25f;
   body.surfaceCount = 4;
   body.surfaceStart = 9;
   body.centroid = difWriter::Vec3{1.5f, -2, 8};
   std::vector<uint8_t> bytes = {1, 0, 0, 0};
   const std::vector<uint8_t> written = difWriter::writeMirrorBody(body);
   bytes.insert(bytes.end(), written.begin(), written.end());
   MemStream in(U32(bytes.size()), bytes.data(), true, false);
   std::unique_ptr<InteriorSubObject> object(readSubObjectFromStream(in));
   MirrorSubObject *mirror = dynamic_cast<MirrorSubObject *>(object.get());
   ASSERT_TRUE(mirror);
   EXPECT_EQ(mirror->getStreamKey(), 1u);
   EXPECT_EQ(mirror->getZone(), 3u);
   EXPECT_TRUE(mirror->dependsOnDetailLevel());
   EXPECT_FLOAT_EQ(mirror->centroid.x, 1.5f);

   // Its own writer gives back the bytes it read.
   // (A memory stream filled to its last byte reports its end, so it has
   // one to spare.)
   std::vector<uint8_t> again(written.size() + 1);
   MemStream out(U32(again.size()), again.data(), false, true);
   // Writes the body alone: the result is compared with the bytes that follow the key, so whoever
   // stores a sub-object has to put the key in front.
   ASSERT_TRUE(mirror->writeSubObject(out));
   again.pop_back();
   EXPECT_EQ(again, written);

   // A clone keeps the six stored values.
   std::unique_ptr<InteriorSubObject> clone(mirror->cloneForInstance(nullptr));
   const MirrorSubObject &copy = static_cast<const MirrorSubObject &>(*clone);
   EXPECT_EQ(copy.detailLevel, 2u);
   EXPECT_EQ(copy.surfaceStart, 9u);
   EXPECT_EQ(copy.surfaceCount, 4u);
   EXPECT_FLOAT_EQ(copy.opacity, 0.25f);
   EXPECT_FLOAT_EQ(copy.centroid.z, 8.0f);
}

TEST(InteriorSubObject, UnknownKeysGiveNullAndTheMessage)
{
   start();
   for (U32 key : {0u, 2u, 0xFFFFFFFFu})
   {
      std::vector<uint8_t> bytes = {uint8_t(key), uint8_t(key >> 8), uint8_t(key >> 16), uint8_t(key >> 24), 9, 9};
      MemStream in(U32(bytes.size()), bytes.data(), true, false);
      PrintCapture capture;
      EXPECT_EQ(readSubObjectFromStream(in), nullptr) << key;
      EXPECT_TRUE(capture.hasError("Bad key in subObject stream!")) << key;
      // Only the 4 key bytes are gone; the two 9s behind them were not taken as a body.
      EXPECT_EQ(in.getPosition(), 4u);
   }
}

TEST(InteriorSubObject, AShortMirrorBodyGivesNull)
{
   start();
   // Key 1 followed by a single value, where a mirror stores six.
   std::vector<uint8_t> bytes = {1, 0, 0, 0, 5, 0, 0, 0};
   MemStream in(U32(bytes.size()), bytes.data(), true, false);
   EXPECT_EQ(readSubObjectFromStream(in), nullptr);
}

TEST(InteriorSubObject, OwnerlessSubObjectsUseIdentityAndUnitScale)
{
   MirrorSubObject mirror;
   EXPECT_EQ(mirror.getOwner(), nullptr);
   const Point3F scale = mirror.getOwnerScale();
   EXPECT_EQ(scale.x, 1.0f);
   EXPECT_EQ(scale.z, 1.0f);
   const MatrixF &transform = mirror.getOwnerTransform();
   // Entries 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix.
   for (U32 i = 0; i < 16; i++)
      EXPECT_EQ(transform.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST(InteriorSubObject, LoadedMirrorsAreTemplatesOfTheirLevel)
{
   // The 2 and 3 after the 0.5 are the surface count and the first surface, in that order.
   std::unique_ptr<InteriorResource> resource = load(room(13, "mirror 0 1 0.5 2 3 1 2 3\n"));
   ASSERT_TRUE(resource);
   const Interior &interior = *resource->detailLevels[0];
   ASSERT_EQ(interior.subObjects.size(), 1u);
   const MirrorSubObject *mirror = dynamic_cast<const MirrorSubObject *>(interior.subObjects[0]);
   ASSERT_TRUE(mirror);
   EXPECT_EQ(mirror->surfaceStart, 3u);
   EXPECT_EQ(mirror->surfaceCount, 2u);
   EXPECT_EQ(mirror->getOwner(), nullptr);
}
