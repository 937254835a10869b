// The terrain renderer's chunk mesh: shared edges without cracks, morphed
// points, holes at full detail only, far-distance clipping of fans and the
// light triangles, and the per-vertex fades of the detail and bump passes.
#include "terrainDrawTestSupport.h"

#include <cmath>
#include <cstring>
#include <set>

namespace
{
   // A copy of one polygon from the index list, so it stays valid when a later batch reuses the
   // buffer.
   struct Record
   {
      U16 type;
      std::vector<U16> indices;
   };

   // A record is a type word, a count word and that many vertex indices, so the next one starts 2
   // + count words on: a fan of 10 indices takes 12 words. An empty index list gives no records.
   std::vector<Record> records()
   {
      std::vector<Record> list;
      const U16 *words = TerrainRender::getIndices();
      for (U32 at = 0; at + 2 <= TerrainRender::getIndexCount(); at += 2 + words[at + 1])
         list.push_back(Record{words[at], std::vector<U16>(words + at + 2, words + at + 2 + words[at + 1])});
      return list;
   }

   // A hilly terrain: every vertex at its own height.
   TerrainFile *hillyFile()
   {
      // Heights are stored in 1/32 units, so these run from 1 to 17 units. One step in x or y
      // shifts the remainder by 7 or 13, so adjacent vertices differ inside the file. Vertex (4,
      // 2) has 54 % 17 = 3 and so a height of 4 units.
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
            file->heightMap[TerrainFile::indexOf(x, y)] = U16(32 * (((x * 7 + y * 13) % 17) + 1));
      return file;
   }
}

class TerrainMeshTest : public TerrainDrawTest
{
protected:
   void SetUp() override
   {
      TerrainDrawTest::SetUp();
      makeBlock(hillyFile());
      setupFrame(Point3F(-50, -50, 20), 5000.0f);
      TerrainRender::Frame &frame = TerrainRender::frame();
      // Non-zero fog scales let the tests check how fog is interpolated along with the heights.
      frame.fogDistanceScale = 0.002f;
      frame.fogHeightBase = 1.0f;
      frame.fogHeightScale = 0.05f;
      // The batch writes through raw pointers into these members, so they get the renderer's full
      // capacity first and must not be resized afterwards. An index takes two bytes, hence half
      // the byte count.
      mVertices.resize(TerrainRender::VertexCapacity);
      mIndices.resize(TerrainRender::IndexListBytes / 2);
      TerrainRender::beginBatch(mVertices.data(), mIndices.data());
   }

   // A chunk at (x, y) with edges of its own, or sharing the given ones.
   TerrainChunk *chunk(S32 x, S32 y, S32 level, F32 morph, U16 emptyMask = 0, TerrainEdge *sharedMinusX = nullptr)
   {
      TerrainEdge *e[4];
      // EXPECT and not ASSERT, since an ASSERT can't be used in a function that returns a value.
      EXPECT_TRUE(TerrainRender::allocEdges(4, e, true));
      // A shared edge already has its end points, and this chunk takes them as its left corners.
      // The edge has to be edges[1] of the chunk at (x - 4, y), with a at the top and b at the
      // bottom.
      TerrainPoint *tl = sharedMinusX ? sharedMinusX->a : TerrainRender::newGridPoint(x, y + 4);
      TerrainPoint *bl = sharedMinusX ? sharedMinusX->b : TerrainRender::newGridPoint(x, y);
      TerrainPoint *tr = TerrainRender::newGridPoint(x + 4, y + 4), *br = TerrainRender::newGridPoint(x + 4, y);
      // The order is top, right, bottom, left, with y growing upwards. a is the left or the top
      // end, so the right edge of one chunk runs the same way as the left edge of its neighbour.
      e[0]->a = tl, e[0]->b = tr;
      e[1]->a = tr, e[1]->b = br;
      e[2]->a = bl, e[2]->b = br;
      e[3]->a = tl, e[3]->b = bl;
      // The fourth new edge is then left unused.
      if (sharedMinusX)
         e[3] = sharedMinusX;
      TerrainChunk *c = static_cast<TerrainChunk *>(TerrainRender::frameAlloc(sizeof(TerrainChunk)));
      // Frame memory comes raw, so the chunk is constructed in place; nothing here deletes it.
      new (c) TerrainChunk;
      for (U32 i = 0; i < 4; i++)
      {
         c->edges[i] = e[i];
         // The first chunk on an edge takes slot 0 and the second slot 1. For a shared edge that
         // puts the left chunk, which was made first, in slot 0.
         e[i]->chunks[e[i]->chunks[0] ? 1 : 0] = c;
      }
      c->absX = c->x = x;
      c->absY = c->y = y;
      c->detailLevel = level;
      c->morph = morph;
      c->emptyMask = emptyMask;
      return c;
   }

   static const TerrainVertex &vertex(U16 index) { return TerrainRender::getVertices()[index]; }

   std::vector<TerrainVertex> mVertices;
   std::vector<U16> mIndices;
};

TEST_F(TerrainMeshTest, AFineAndACoarseChunkShareThreePointsOnTheirEdge)
{
   // Level 2 has no points of its own along an edge, while level -1 has a vertex at every square.
   // The coarse chunk is emitted first, so it has to allow for its finer neighbour's three points
   // already.
   TerrainChunk *coarse = chunk(0, 0, 2, 0.0f);
   TerrainChunk *fine = chunk(4, 0, -1, 0.0f, 0, coarse->edges[1]);
   TerrainRender::emitChunkGeometry(coarse, nullptr);
   const std::vector<Record> coarseRecords = records();
   TerrainRender::emitChunkGeometry(fine, nullptr);
   const TerrainEdge *edge = coarse->edges[1];
   ASSERT_EQ(edge->pointCount, 3);
   // On the straight line from one end to the other, height and fog too.
   for (U32 i = 0; i < 3; i++)
   {
      // The points run from a to b and leave out both ends: t is 1/4, 1/2 and 3/4, which puts y at
      // 24, 16 and 8.
      const F32 t = F32(i + 1) / 4.0f;
      const TerrainVertex &p = edge->points[i];
      EXPECT_FLOAT_EQ(p.x, 32.0f);
      EXPECT_FLOAT_EQ(p.y, edge->a->y + (edge->b->y - edge->a->y) * t);
      EXPECT_NEAR(p.z, edge->a->z + (edge->b->z - edge->a->z) * t, 1e-4f);
      EXPECT_NEAR(p.fogHeight, edge->a->fogHeight + (edge->b->fogHeight - edge->a->fogHeight) * t, 1e-4f);
   }
   // Both chunks' polygons use the same three vertices.
   std::set<U16> coarseUses, fineUses;
   for (const Record &r : coarseRecords)
      coarseUses.insert(r.indices.begin(), r.indices.end());
   for (const Record &r : records())
      fineUses.insert(r.indices.begin(), r.indices.end());
   for (U32 i = 0; i < 3; i++)
   {
      EXPECT_TRUE(coarseUses.count(U16(edge->firstVertex + i))) << i;
      EXPECT_TRUE(fineUses.count(U16(edge->firstVertex + i))) << i;
   }
}

TEST_F(TerrainMeshTest, AMorphedMidpointLiesHalfwayBetweenTheEdgeEnds)
{
   struct Case
   {
      S32 left, right;
      F32 leftMorph, rightMorph;
      bool halfway;
   } cases[] = {
      {1, 2, 1.0f, 0.0f, true},    // the coarser side has no midpoint
      {1, 1, 1.0f, 0.0f, true},    // equal levels take the larger morph
      {1, 1, 0.0f, 0.0f, false},   // no morph: the true height
      {0, 1, 0.0f, 1.0f, true},    // the coarser chunk's morph
      {0, 1, 1.0f, 0.0f, false},
   };
   for (const Case &c : cases)
   {
      TerrainChunk *left = chunk(0, 0, c.left, c.leftMorph);
      TerrainChunk *right = chunk(4, 0, c.right, c.rightMorph, 0, left->edges[1]);
      (void)right;
      TerrainEdge *edge = left->edges[1];
      // The walk starts at the edge's top vertex (4, 4) and goes down in y, so the midpoint is
      // vertex (4, 2).
      TerrainRender::buildEdgePoints(edge, 4, 4, 0, -1);
      ASSERT_EQ(edge->pointCount, 1);
      const TerrainVertex &mid = edge->points[0];
      const F32 halfZ = (edge->a->z + edge->b->z) / 2.0f;
      const F32 trueZ = F32(TerrainRender::frame().file->getHeight(4, 2)) / 32.0f;
      // If the two heights were equal the cases could not be told apart. Here the ends are 13 and
      // 12 units high, halfway is 12.5 and the true height is 4.
      ASSERT_NE(halfZ, trueZ);
      EXPECT_FLOAT_EQ(mid.z, c.halfway ? halfZ : trueZ) << c.left << " " << c.right;
      if (c.halfway)
      {
         EXPECT_NEAR(mid.fogDistance, (edge->a->fogDistance + edge->b->fogDistance) / 2.0f, 1e-5f);
         EXPECT_NEAR(mid.fogHeight, (edge->a->fogHeight + edge->b->fogHeight) / 2.0f, 1e-5f);
      }
   }
}

TEST_F(TerrainMeshTest, AQuarterCentreMorphsOntoTheLineFromItsCornerToTheCentre)
{
   TerrainChunk *c = chunk(8, 8, 0, 1.0f);
   TerrainRender::emitChunkGeometry(c, nullptr);
   const std::vector<Record> list = records();
   ASSERT_EQ(list.size(), 4u);
   // The centre is 14 units high and the top-left corner 9, so the fully morphed quarter centre
   // lies at 11.5; its own height in the file is 3.
   const F32 centreZ = F32(TerrainRender::frame().file->getHeight(10, 10)) / 32.0f;
   const F32 cornerZ = c->edges[0]->a->z;   // top-left
   // A fan's first index is its centre, and the top-left quarter comes first in the list.
   const TerrainVertex &quarter = vertex(list[0].indices[0]);
   EXPECT_FLOAT_EQ(quarter.x, 9 * 8.0f);
   EXPECT_FLOAT_EQ(quarter.y, 11 * 8.0f);
   EXPECT_FLOAT_EQ(quarter.z, (centreZ + cornerZ) / 2.0f);
}

TEST_F(TerrainMeshTest, HolesAreCutAtFullDetailOnly)
{
   struct Case
   {
      S32 level;
      U16 emptyMask;
      // The mask has one bit per square, four to a row from the bottom. 0x1000 empties the
      // top-left square, so that quarter becomes three squares of two triangles, 18 indices.
      // 0x3300 empties the whole quarter, and its fan goes. A full fan of 10 is the centre, eight
      // points round it and the first of them again; at level 2 only the four corners remain,
      // which gives 6.
      std::vector<std::pair<U16, U32>> expected;   // type, index count
   } cases[] = {
      {-1, 0x1000, {{PolygonTriangles, 18}, {PolygonFan, 10}, {PolygonFan, 10}, {PolygonFan, 10}}},
      {-1, 0x0000, {{PolygonFan, 10}, {PolygonFan, 10}, {PolygonFan, 10}, {PolygonFan, 10}}},
      {-1, 0x3300, {{PolygonFan, 10}, {PolygonFan, 10}, {PolygonFan, 10}}},
      {1, 0xFFFF, {{PolygonFan, 10}}},
      {2, 0xFFFF, {{PolygonFan, 6}}},
   };
   for (const Case &c : cases)
   {
      // A new batch for each case, so that the list holds this chunk alone.
      TerrainRender::beginBatch(mVertices.data(), mIndices.data());
      TerrainRender::emitChunkGeometry(chunk(16, 16, c.level, 0.0f, c.emptyMask), nullptr);
      const std::vector<Record> list = records();
      ASSERT_EQ(list.size(), c.expected.size()) << c.level << " " << c.emptyMask;
      for (size_t i = 0; i < list.size(); i++)
      {
         EXPECT_EQ(list[i].type, c.expected[i].first) << i;
         EXPECT_EQ(list[i].indices.size(), c.expected[i].second) << i;
      }
   }
   // The one empty square's triangles never touch its outer corner's
   // neighbours inside the square: (x, y+4) is the hole's corner.
   TerrainRender::beginBatch(mVertices.data(), mIndices.data());
   TerrainRender::emitChunkGeometry(chunk(16, 16, -1, 0.0f, 0x1000), nullptr);
   const Record first = records()[0];
   for (U16 index : first.indices)
      EXPECT_FALSE(vertex(index).x == 16 * 8.0f && vertex(index).y == 20 * 8.0f);
}

TEST_F(TerrainMeshTest, FarClippingDropsFansBeyondAndKeepsFansInside)
{
   TerrainRender::Frame &frame = TerrainRender::frame();
   struct Case
   {
      // The chunk spans 64 to 96 units both ways. Measured on the ground from (-50, -50), its
      // nearest corner is about 161 away and its farthest about 206, so 185 cuts through it.
      F32 far;
      bool emptyResult, unchanged;
   } cases[] = {{10.0f, true, false}, {100000.0f, false, true}, {185.0f, false, false}};
   TerrainRender::beginBatch(mVertices.data(), mIndices.data());
   TerrainRender::emitChunkGeometry(chunk(8, 8, -1, 0.0f), nullptr);
   const std::vector<Record> plain = records();
   for (const Case &c : cases)
   {
      frame.farDistance = c.far;
      TerrainRender::beginBatch(mVertices.data(), mIndices.data());
      TerrainChunk *clipped = chunk(8, 8, -1, 0.0f);
      clipped->clipFar = true;
      TerrainRender::emitChunkGeometry(clipped, nullptr);
      const std::vector<Record> list = records();
      if (c.emptyResult)
      {
         EXPECT_TRUE(list.empty()) << c.far;
      }
      if (c.unchanged)
      {
         // Raw indices can be compared because both batches start afresh and build the same chunk
         // in the same order.
         ASSERT_EQ(list.size(), plain.size());
         for (size_t i = 0; i < list.size(); i++)
            EXPECT_EQ(list[i].indices, plain[i].indices);
      }
      if (!c.emptyResult && !c.unchanged)
      {
         // Without this an empty list would pass the loop below unnoticed. The small allowance
         // there is for rounding at the cut points, whose t is their distance.
         ASSERT_FALSE(list.empty());
         for (const Record &r : list)
            for (U16 index : r.indices)
               EXPECT_LE(vertex(index).t, c.far + 0.01f);
      }
   }
}

TEST_F(TerrainMeshTest, ALightAddsByItsDistanceFromTheTrianglesPlane)
{
   LightTriangle triangle = {};
   const F32 corners[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
   std::memcpy(triangle.position, corners, sizeof(corners));
   TerrainLight light = {};
   light.radius = 8.0f;
   // The light is filled in by hand, so the square has to be kept in step with the radius.
   light.radiusSquared = 64.0f;
   light.red = 1.0f;
   struct Case
   {
      F32 height;
      bool valid;
      // The intensity is 1 - |height| / radius: 4 units up gives 1 - 4/8 = 0.5, and 2 units below
      // gives 0.75. Either side of the plane counts, and a light at exactly the radius adds
      // nothing.
      F32 intensity;
   } cases[] = {{8.0f, false, 0.0f}, {-8.0f, false, 0.0f}, {9.0f, false, 0.0f}, {4.0f, true, 0.5f},
                {-2.0f, true, 0.75f}, {0.0f, true, 1.0f}};
   for (const Case &c : cases)
   {
      light.position.set(2, 2, c.height);
      TerrainRender::setupLightTriangle(&triangle, light);
      EXPECT_EQ(triangle.valid, c.valid) << c.height;
      if (c.valid)
      {
         // The fourth component carries the fall-off, while the first keeps the light's red
         // undimmed.
         EXPECT_FLOAT_EQ(triangle.color[3], c.intensity) << c.height;
         EXPECT_FLOAT_EQ(triangle.color[0], 1.0f);
      }
   }
   // A degenerate triangle gives nothing.
   const F32 line[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
   // Three points on a line span no plane. The light sits on a corner, so distance can't be what
   // rejects it, and the last case left valid set, so the call itself has to clear it.
   std::memcpy(triangle.position, line, sizeof(line));
   light.position.set(0, 0, 0);
   TerrainRender::setupLightTriangle(&triangle, light);
   EXPECT_FALSE(triangle.valid);
}

TEST_F(TerrainMeshTest, DetailAndBumpFadesEndAtTheirDistances)
{
   TerrainRender::Frame &frame = TerrainRender::frame();
   frame.detailDistance = 100.0f;
   frame.bumpDistance = 100.0f;
   struct Case
   {
      F32 distance, fog;
      // Detail is 255 x (1 - distance / 100) x (1 - fog), rounded: at 87.5 with fog 0.5 that is
      // 15.9, so 16. Bump alpha is still 0 at 75, half way at 87.5 and full from 100 on, whatever
      // the fog.
      U8 detail, bump;
   } cases[] = {{0.0f, 0.0f, 255, 0},   {75.0f, 0.0f, 64, 0}, {100.0f, 0.0f, 0, 255},
                {150.0f, 0.0f, 0, 255}, {0.0f, 1.0f, 0, 0},   {87.5f, 0.5f, 16, 128}};
   for (const Case &c : cases)
   {
      EXPECT_EQ(TerrainRender::detailColor(c.distance, c.fog), c.detail) << c.distance;
      EXPECT_EQ(TerrainRender::bumpAlpha(c.distance), c.bump) << c.distance;
   }
}
