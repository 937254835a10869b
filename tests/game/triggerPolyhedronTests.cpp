// The trigger volume's text and network forms and its in-volume test.
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "game/triggerPolyhedron.h"
#include "game/triggerVolume.h"
#include "math/mathIO.h"
#include "core/memStream.h"
#include "sim/sceneObject.h"
#include "testing/printCapture.h"

#include "pointText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
   // Turns twelve numbers, a corner and three edge vectors, into a box of eight points, six planes
   // and twelve edges, then checks what comes out of it. The text path parses, prints back and
   // compares strings. The network path writes to a bit stream and reads into a second polyhedron,
   // then feeds hand-built streams whose counts or indices must be refused. The volume test needs
   // the polyhedron set first and then the inverse placement and scale before it asks about an
   // object. Raw rectangle, plane and matrix forms go through a memory stream.
   const char *UnitCube = "0 0 0 1 0 0 0 1 0 0 0 1";

   std::string text(const ConvexPolyhedron &polyhedron)
   {
      // Twelve numbers with seven decimals fit easily in 1024 bytes for the small values used
      // here, and the return copies them into a string before the buffer goes.
      char buffer[1024];
      formatTriggerPolyhedron(polyhedron, buffer, sizeof(buffer));
      return buffer;
   }
}

TEST(TriggerPolyhedron, UnitCubeFromTextAndBack)
{
   ConvexPolyhedron cube;
   ASSERT_TRUE(parseTriggerPolyhedron(UnitCube, cube));
   ASSERT_EQ(cube.points.size(), 8u);
   ASSERT_EQ(cube.planes.size(), 6u);
   ASSERT_EQ(cube.edges.size(), 12u);
   // The order of the points is fixed, since edges name points by index: 4 is the corner plus the
   // first two vectors (1 1 0), 7 is the corner plus all three.
   EXPECT_EQ(pointText(cube.points[7]), "1 1 1");
   EXPECT_EQ(pointText(cube.points[4]), "1 1 0");
   Box3F bounds = triggerPolyhedronBounds(cube);
   EXPECT_EQ(pointText(bounds.min), "0 0 0");
   EXPECT_EQ(pointText(bounds.max), "1 1 1");
   // Every plane holds its four corners and has the cube's centre on one side.
   for (const Plane3F &plane : cube.planes)
      EXPECT_GT(plane.distanceTo(Point3F(0.5f, 0.5f, 0.5f)), 0.0f);
   EXPECT_EQ(text(cube), "0.0000000 0.0000000 0.0000000 1.0000000 0.0000000 0.0000000 0.0000000 1.0000000 "
                         "0.0000000 0.0000000 0.0000000 1.0000000");
}

TEST(TriggerPolyhedron, SkewedTextComesBackInItsOwnOrder)
{
   ConvexPolyhedron box;
   // Corner 1 2 3, then vectors 4 0 0, 0 5 0 and 1 0 6. The last one leans in x, so text rebuilt
   // from the bounds alone would lose that 1.
   ASSERT_TRUE(parseTriggerPolyhedron("1 2 3 4 0 0 0 5 0 1 0 6", box));
   EXPECT_EQ(text(box), "1.0000000 2.0000000 3.0000000 4.0000000 0.0000000 0.0000000 0.0000000 5.0000000 "
                        "0.0000000 1.0000000 0.0000000 6.0000000");
   // With no points there is no corner to print, yet the text still has its twelve numbers, all
   // zero.
   EXPECT_EQ(text(ConvexPolyhedron()), "0.0000000 0.0000000 0.0000000 0.0000000 0.0000000 0.0000000 0.0000000 "
                                       "0.0000000 0.0000000 0.0000000 0.0000000 0.0000000");
   // Bounds of nothing fall back to a box reaching 0.5 rather than to an inverted or unset one.
   EXPECT_EQ(pointText(triggerPolyhedronBounds(ConvexPolyhedron()).max), "0.5 0.5 0.5");
}

TEST(TriggerPolyhedron, BadTextLeavesItUnchanged)
{
   consoleTest::start();
   ConvexPolyhedron cube;
   ASSERT_TRUE(parseTriggerPolyhedron(UnitCube, cube));
   PrintCapture capture;
   // Eleven numbers, one short. The target already holds a good cube, so the check of point 7
   // below shows that a failed parse did not touch it.
   EXPECT_FALSE(parseTriggerPolyhedron("0 0 0 1 0 0 0 1 0 0 0", cube));
   EXPECT_TRUE(capture.has("Bad polyhedron!"));
   EXPECT_EQ(pointText(cube.points[7]), "1 1 1");
}

TEST(TriggerPolyhedron, NetworkFormRoundTrips)
{
   ConvexPolyhedron box;
   ASSERT_TRUE(parseTriggerPolyhedron("1 2 3 4 0 0 0 5 0 0 0 6", box));
   std::vector<U8> buffer(1024);
   BitStream out(buffer.data(), S32(buffer.size()));
   writeTriggerPolyhedron(&out, box);
   // Three 32-bit counts, points of three floats, planes of four floats and edges of four 32-bit
   // indices: 96 + 768 + 768 + 1536 = 3168 bits, or 396 bytes.
   EXPECT_EQ(out.getBitPosition(), 3 * 32 + 8 * 96 + 6 * 128 + 12 * 128);
   BitStream in(buffer.data(), S32(buffer.size()));
   ConvexPolyhedron read;
   ASSERT_TRUE(readTriggerPolyhedron(&in, read));
   ASSERT_EQ(read.points.size(), 8u);
   EXPECT_EQ(pointText(read.points[7]), pointText(box.points[7]));
   // An exact comparison holds because floats travel as their raw 32 bits.
   EXPECT_EQ(read.planes[3].d, box.planes[3].d);
   // The last edge is the tail of the stream, so a slip in any earlier size would show here.
   EXPECT_EQ(read.edges[11].vertex[1], 6u);
}

// A count past what the packet holds, or an edge naming a face or point
// past the arrays, is refused and leaves nothing.
TEST(TriggerPolyhedron, NetworkFormRefusesCountsAndIndicesPastThePacket)
{
   // The counts are written in this order. An edge is four raw values, two plane indices and then
   // two point indices.
   struct Case
   {
      const char *name;
      U32 points, planes, edges;
      U32 edge[4];
   };
   // 0x40000000 points at 12 bytes each is exactly 0 in 32-bit arithmetic, so a size check that
   // wraps would let it through. In the last two cases there is one plane and one point, so index
   // 1 is the first bad one.
   const Case cases[] = {
      {"point count past the packet", 0x40000000u, 0, 0, {0, 0, 0, 0}},
      {"plane count past the packet", 1, 5000, 0, {0, 0, 0, 0}},
      {"edge count past the packet", 1, 1, 0xFFFFFFFFu, {0, 0, 0, 0}},
      {"edge face past the planes", 1, 1, 1, {0, 1, 0, 0}},
      {"edge point past the points", 1, 1, 1, {0, 0, 0, 1}},
   };
   for (const Case &c : cases)
   {
      std::vector<U8> buffer(256);
      BitStream out(buffer.data(), S32(buffer.size()));
      out.write(c.points);
      // A count of 1 is the good value and is followed by its data; with another value the stream
      // stops there, so the refusal has to come from the count itself.
      if (c.points == 1)
      {
         out.write(0.0f), out.write(0.0f), out.write(0.0f);
         out.write(c.planes);
         if (c.planes == 1)
         {
            out.write(0.0f), out.write(0.0f), out.write(1.0f), out.write(0.0f);
            out.write(c.edges);
            if (c.edges == 1)
               for (U32 value : c.edge)
                  out.write(value);
         }
      }
      // Bits are rounded up to whole bytes, so 32 bits give 39 / 8 = 4. Passing all 256 bytes
      // would let the reader go on into the zeros behind the written part.
      BitStream in(buffer.data(), S32(out.getBitPosition() + 7) / 8);
      ConvexPolyhedron read;
      EXPECT_FALSE(readTriggerPolyhedron(&in, read)) << c.name;
      // Empty even in the edge cases, where the point itself arrived whole before the bad value.
      EXPECT_EQ(read.points.size(), 0u) << c.name;
      EXPECT_EQ(read.edges.size(), 0u) << c.name;
   }
}

namespace
{
   class TriggerVolumeTest : public SimTest
   {
   };

   // An object with no collision geometry of its own: its box counts.
   class BoxObject : public SceneObject
   {
   public:
      BoxObject() { mObjBox = Box3F(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f); }
   };
}

TEST_F(TriggerVolumeTest, HoldsObjectsWhoseBoxMeetsIt)
{
   ConvexPolyhedron cube;
   ASSERT_TRUE(parseTriggerPolyhedron("-1 -1 -1 2 0 0 0 2 0 0 0 2", cube));
   TriggerVolume volume;
   // The returned box is in the volume's own space, before place and scale, hence -1 -1 -1 below.
   Box3F box = volume.setPolyhedron(cube);
   MatrixF place;
   place.setPosition(Point3F(10, 0, 0));
   MatrixF worldToObject = place;
   worldToObject.fullInverse();
   // The matrix goes from world to object, so the placement is inverted first; the scale is given
   // apart from it.
   volume.setBaseTransform(worldToObject, Point3F(2, 2, 2));   // the volume is -2..2 around (10, 0, 0)
   // The caller supplies the world box, so it has to agree with the placement and scale above: 10
   // - 2 = 8 to 10 + 2 = 12.
   Box3F world(Point3F(8, -2, -2), Point3F(12, 2, 2));
   EXPECT_EQ(pointText(box.min), "-1 -1 -1");

   BoxObject object;
   struct Case
   {
      Point3F at;
      bool inside;
   };
   // The face stands at x = 12. At 12.4 the object's box starts at 11.9 and meets it; at 12.6 it
   // starts at 12.1 and misses.
   const Case cases[] = {{Point3F(10, 0, 0), true},
                         {Point3F(11.8f, 1.8f, 0), true},
                         {Point3F(12.4f, 0, 0), true},   // its box (0.5 each way) reaches in
                         {Point3F(12.6f, 0, 0), false},
                         {Point3F(0, 0, 0), false}};
   for (const Case &c : cases)
   {
      MatrixF at;
      at.setPosition(c.at);
      object.setTransform(at);
      EXPECT_EQ(volume.contains(&object, world), c.inside) << c.at.x << " " << c.at.y;
   }
   // The same world box and an object at its centre, but no faces: the world box alone must not
   // decide the answer.
   TriggerVolume empty;
   empty.setPolyhedron(ConvexPolyhedron());
   MatrixF centre;
   centre.setPosition(Point3F(10, 0, 0));
   object.setTransform(centre);
   EXPECT_FALSE(empty.contains(&object, world));
}

TEST(MathIO, RawFormsRoundTripLittleEndian)
{
   U8 bytes[128] = {};
   MemStream out(sizeof(bytes), bytes, false, true);
   // The values tell the bytes apart: 768 is 0x0300, so its low byte is 0 and the next 3. The
   // height is the fourth integer, at byte 12, and starts with its low byte 4.
   RectI rect(768, -2, 512, 0x01020304);
   F32 plane[4] = {1, -2, 0.5f, 8};
   MatrixF matrix;
   matrix.setPosition(Point3F(1, 2, 3));
   EXPECT_TRUE(writeRectI(out, rect));
   EXPECT_TRUE(mathWriteFloat4(out, plane));
   EXPECT_TRUE(mathWriteMatrix(out, matrix));
   EXPECT_EQ(out.getPosition(), 16u + 16u + 64u);
   EXPECT_EQ(bytes[0], 0x00);
   EXPECT_EQ(bytes[1], 0x03);   // 768 little-endian
   EXPECT_EQ(bytes[12], 0x04);

   MemStream in(sizeof(bytes), bytes, true, false);
   RectI readRect;
   F32 readPlane[4];
   MatrixF readMatrix;
   EXPECT_TRUE(readRectI(in, &readRect));
   EXPECT_TRUE(mathReadFloat4(in, readPlane));
   EXPECT_TRUE(mathReadMatrix(in, &readMatrix));
   EXPECT_EQ(readRect.point.x, 768);
   EXPECT_EQ(readRect.extent.y, 0x01020304);
   EXPECT_EQ(readPlane[1], -2.0f);
   // Row 1, column 3 is the y of the position.
   EXPECT_EQ(readMatrix(1, 3), 2.0f);

   // Past the end every element is tried and the answer is false.
   MemStream shortIn(8, bytes, true, false);
   // Eight bytes hold the point's two integers; the two of the extent have nothing to read.
   EXPECT_FALSE(readRectI(shortIn, &readRect));
}
