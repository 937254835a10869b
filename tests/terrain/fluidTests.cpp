// The fluid's layout, coverage and mesh without a window: sizes snap to
// whole blocks, the coverage follows the terrain heights and the wrap flag,
// blocks are tessellated by their corners' distances, the surface keeps
// clear of the eye, and a frame of more vertices than U16 indices reach is
// drawn in batches.
#include "terrain/fluid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
   struct Layout
   {
      F32 x = 0, y = 0, sizeX = 64, sizeY = 64;
      F32 surface = 10, wave = 0;
      bool removeWetEdges = false, tile = false;
      S32 squareSize = 8;
   };

   void configure(Fluid &fluid, Layout &layout)
   {
      fluid.configure(layout.x, layout.y, layout.sizeX, layout.sizeY, layout.surface, layout.wave, 0.75f, 0.4f,
                      layout.removeWetEdges, true, 50, 60, 0.5f, 0, 0, 0.1f, 0.05f, 0.5f, ColorF(1, 1, 1, 1), 6,
                      layout.tile, 256 * layout.squareSize, layout.squareSize);
   }

   /// A 256 x 256 height array at one raw height.
   std::vector<U16> heights(U16 raw)
   {
      return std::vector<U16>(256 * 256, raw);
   }

   void setSquares(std::vector<U16> &map, S32 x0, S32 y0, S32 x1, S32 y1, U16 raw)
   {
      for (S32 y = y0; y <= y1; y++)
         for (S32 x = x0; x <= x1; x++)
            map[size_t(y * 256 + x)] = raw;
   }
}

TEST(Fluid, SizesSnapToWholeBlocksOfFourOrEightSquares)
{
   struct Case
   {
      F32 squares;
      S32 snapped;
      bool small;
      S32 blocks;
   } cases[] = {
      {129, 136, false, 17}, {100, 100, true, 25}, {249, 256, false, 32}, {400, 256, false, 32},
      {0, 4, true, 1},       {-30, 4, true, 1},    {5, 8, true, 2},       {128, 128, true, 32},
   };
   for (const Case &c : cases)
   {
      Fluid fluid;
      Layout layout;
      layout.x = 13.7f * 8;
      layout.sizeX = layout.sizeY = c.squares * 8;
      configure(fluid, layout);
      EXPECT_EQ(fluid.getWidth(), c.snapped) << c.squares;
      EXPECT_EQ(fluid.getDepth(), c.snapped) << c.squares;
      EXPECT_EQ(fluid.hasSmallBlocks(), c.small) << c.squares;
      EXPECT_EQ(fluid.getBlocksX(), c.blocks) << c.squares;
      EXPECT_FLOAT_EQ(layout.sizeX, F32(c.snapped * 8)) << c.squares;
      EXPECT_FLOAT_EQ(layout.x, 14 * 8.0f) << "13.7 squares + 0.5 rounds down to 14";
      EXPECT_FLOAT_EQ(fluid.getBlockSize(), c.small ? 32.0f : 64.0f);
   }
}

TEST(Fluid, WildPlacementsStayOnTheGrid)
{
   const F32 wild[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f};
   for (F32 value : wild)
   {
      Fluid fluid;
      Layout layout;
      layout.x = layout.y = layout.sizeX = layout.sizeY = value;
      configure(fluid, layout);
      EXPECT_GE(fluid.getOriginX(), 0);
      EXPECT_LE(fluid.getOriginX(), 2040);
      EXPECT_GE(fluid.getWidth(), 4);
      EXPECT_LE(fluid.getWidth(), 256);
      EXPECT_LE(fluid.getBlocksX(), 32);
      EXPECT_FALSE(fluid.isCovered(value, value));
   }
}

TEST(Fluid, WithoutTerrainHeightsEveryBlockInsideTheCountsIsCovered)
{
   Fluid fluid;
   Layout layout;
   layout.x = 80;
   layout.y = 160;
   layout.sizeX = 10 * 32;   // 10 x 6 small blocks of 32 units
   layout.sizeY = 6 * 32;
   configure(fluid, layout);
   ASSERT_EQ(fluid.getBlocksX(), 10);
   ASSERT_EQ(fluid.getBlocksY(), 6);
   for (U32 by = 0; by < 32; by++)
      for (U32 bx = 0; bx < 32; bx++)
         EXPECT_EQ(fluid.isEmptyNode(5, bx, by), bx >= 10 || by >= 6) << bx << " " << by;
   EXPECT_TRUE(fluid.isCovered(80, 160));
   EXPECT_TRUE(fluid.isCovered(80 + 319.9f, 160 + 191.9f));
   EXPECT_FALSE(fluid.isCovered(80 + 320, 160));
   EXPECT_FALSE(fluid.isCovered(79, 160)) << "before the origin without wrap";
   // The whole grid is neither all empty nor all full; the block quarter
   // holding every block is full.
   EXPECT_FALSE(fluid.isEmptyNode(0, 0, 0));
   EXPECT_FALSE(fluid.isFullNode(0, 0, 0));
   EXPECT_TRUE(fluid.isFullNode(3, 0, 0)) << "blocks 0-3 x 0-3";
   EXPECT_FALSE(fluid.isFullNode(3, 2, 1)) << "blocks 8-11 x 4-7 reach past the counts";
   EXPECT_TRUE(fluid.isEmptyNode(1, 1, 1));
}

TEST(Fluid, AVertexIsWetWhereTheTerrainLiesBelowTheWaveCrest)
{
   // Terrain 10 units high (raw 320); the crest is surface + half the waves.
   struct Case
   {
      F32 surface, wave;
      bool covered;
   } cases[] = {{9.4f, 1, false}, {9.6f, 1, true}, {10.0f, 0, false}, {10.04f, 0, true}, {-5, 0, false}};
   std::vector<U16> map = heights(320);
   for (const Case &c : cases)
   {
      Fluid fluid;
      Layout layout;
      layout.surface = c.surface;
      layout.wave = c.wave;
      configure(fluid, layout);
      fluid.setTerrainHeights(map.data());
      EXPECT_EQ(fluid.isCovered(10, 10), c.covered) << c.surface << " " << c.wave;
   }
}

TEST(Fluid, CoverageIsPerBlockAndFollowsTheTerrain)
{
   // 16 x 16 squares at the origin: 4 x 4 small blocks. High ground (raw
   // 640, 20 units) everywhere but a dip of squares 5-6 in both directions,
   // which wets the vertices of blocks 1 and only those.
   std::vector<U16> map = heights(640);
   setSquares(map, 5, 5, 6, 6, 0);
   Fluid fluid;
   Layout layout;
   layout.sizeX = layout.sizeY = 16 * 8;
   configure(fluid, layout);
   fluid.setTerrainHeights(map.data());
   for (U32 by = 0; by < 4; by++)
      for (U32 bx = 0; bx < 4; bx++)
         EXPECT_EQ(fluid.isEmptyNode(5, bx, by), !(bx == 1 && by == 1)) << bx << " " << by;
   // Every point of the block counts, even over the high ground.
   EXPECT_TRUE(fluid.isCovered(32.5f, 32.5f));
   EXPECT_TRUE(fluid.isCovered(63.9f, 63.9f));
   EXPECT_FALSE(fluid.isCovered(64.1f, 40));
   EXPECT_FALSE(fluid.isCovered(10, 10));
}

TEST(Fluid, RemovingWetEdgesKeepsOnlyWaterEnclosedByHigherGround)
{
   // A valley open to the block's border at squares 0-3 x 0-3 and a basin
   // ringed by high ground at 20-23 x 20-23.
   std::vector<U16> map = heights(640);
   setSquares(map, 0, 0, 3, 3, 0);
   setSquares(map, 20, 20, 23, 23, 0);
   for (bool remove : {false, true})
   {
      Fluid fluid;
      Layout layout;
      layout.sizeX = layout.sizeY = 32 * 8;
      layout.removeWetEdges = remove;
      configure(fluid, layout);
      fluid.setTerrainHeights(map.data());
      EXPECT_EQ(fluid.isCovered(8, 8), !remove) << "the open valley, remove " << remove;
      EXPECT_TRUE(fluid.isCovered(21 * 8, 21 * 8)) << "the basin, remove " << remove;
   }
}

TEST(Fluid, OutsideTheGridTheWrapFlagDecides)
{
   // Only the far end of the terrain (squares 248-255) lies low.
   std::vector<U16> map = heights(640);
   setSquares(map, 248, 0, 255, 255, 0);
   struct Case
   {
      F32 squares;
      bool tile;
      bool coveredAtMinusOne;
   } cases[] = {{256, false, false}, {256, true, true}, {64, true, false}};
   for (const Case &c : cases)
   {
      Fluid fluid;
      Layout layout;
      layout.sizeX = layout.sizeY = c.squares * 8;
      layout.tile = c.tile;
      configure(fluid, layout);
      fluid.setTerrainHeights(map.data());
      EXPECT_EQ(fluid.isCovered(-1, 10), c.coveredAtMinusOne) << c.squares << " tile " << c.tile;
      EXPECT_FALSE(fluid.isCovered(1, 10)) << "block 0 is dry";
   }
}

namespace
{
   struct MeshCase
   {
      const char *what;
      S32 squareSize;
      Point3F camera;
      U32 triangles, vertices;
   };
}

TEST(Fluid, ABlockIsTessellatedByItsCornersDistances)
{
   // A block of 4 squares at (0, 0), surface at 0.
   const MeshCase cases[] = {
      {"all corners nearer than 75: the full grid", 8, Point3F(16, 16, 10), 32, 25},
      {"all between 75 and 150: the blended grid", 32, Point3F(64, 64, 50), 32, 25},
      {"bottom two at 100, top two beyond 150: an edge fan", 32, Point3F(64, -76.8f, 0), 7, 8},
      {"all beyond 150: the simple fan", 8, Point3F(16, 16, 500), 4, 5},
   };
   for (const MeshCase &c : cases)
   {
      Fluid fluid;
      Layout layout;
      layout.squareSize = c.squareSize;
      layout.surface = 0;
      configure(fluid, layout);
      fluid.setCameraPosition(c.camera);
      fluid.beginMesh(0);
      fluid.emitBlock(0, 0);
      EXPECT_EQ(Fluid::getTriangleCount(), c.triangles) << c.what;
      EXPECT_EQ(Fluid::getVertexCount(), c.vertices) << c.what;
   }
}

TEST(Fluid, AnEdgeFanMeetsABlendedGridAlongTheirSharedEdge)
{
   // Two blocks side by side along y: the lower one in detail range at all
   // its corners (a blended grid), the upper one at its bottom corners only
   // (an edge fan).
   Fluid fluid;
   Layout layout;
   layout.squareSize = 32;
   layout.surface = 0;
   layout.wave = 4;
   configure(fluid, layout);
   fluid.setCameraPosition(Point3F(64, 60, 0));
   fluid.beginMesh(1.3f);
   fluid.emitBlock(0, 0);
   const U32 lower = Fluid::getVertexCount();
   fluid.emitBlock(0, 128);
   ASSERT_EQ(Fluid::getTriangleCount(), 32u + 7u) << "a blended grid and an edge fan";
   // Every vertex of the fan's bottom edge is a vertex of the grid's top.
   for (U32 i = lower; i < Fluid::getVertexCount(); i++)
   {
      const FluidVertex &v = Fluid::getVertex(i);
      if (v.position[1] != 128)
         continue;
      bool matched = false;
      for (U32 k = 20; k < 25; k++)
      {
         const FluidVertex &g = Fluid::getVertex(k);
         matched |= g.position[0] == v.position[0] && std::fabs(g.position[2] - v.position[2]) < 1e-4f;
      }
      EXPECT_TRUE(matched) << v.position[0];
   }
}

TEST(Fluid, TheSurfaceKeepsAQuarterUnitFromTheEye)
{
   // Waves of magnitude 2 (each sine 0.5) and a time that puts a crest
   // under the camera at (16, 16).
   const F32 t = 3.14159f / 2 - 0.8f;
   for (F32 eye : {1.2f, -1.2f})
   {
      Fluid fluid;
      Layout layout;
      layout.surface = 0;
      layout.wave = 2;
      configure(fluid, layout);
      fluid.setCameraPosition(Point3F(16, 16, eye));
      // Below the surface the eye looks at troughs: the opposite phase.
      fluid.beginMesh(eye > 0 ? t : t + 3.14159f);
      fluid.emitBlock(0, 0);
      const F32 limit = eye > 0 ? eye - 0.25f : eye + 0.25f;
      U32 clamped = 0;
      for (U32 i = 0; i < Fluid::getVertexCount(); i++)
      {
         const FluidVertex &v = Fluid::getVertex(i);
         const F32 dx = v.position[0] - 16, dy = v.position[1] - 16;
         const F32 d = std::sqrt(dx * dx + dy * dy + eye * eye);
         const F32 wave = fluid.getWaveHeight(v.position[0], v.position[1], eye > 0 ? t : t + 3.14159f);
         if (d >= 16)
         {
            EXPECT_FLOAT_EQ(v.position[2], wave) << "two cells away and more: untouched";
            continue;
         }
         // Within a cell the limit holds; out to two cells the height eases
         // from the limit back to the wave.
         const F32 low = d < 8 ? (eye > 0 ? -10 : limit) : std::min(wave, limit);
         const F32 high = d < 8 ? (eye > 0 ? limit : 10) : std::max(wave, limit);
         EXPECT_GE(v.position[2], low - 1e-5f) << i;
         EXPECT_LE(v.position[2], high + 1e-5f) << i;
         clamped += std::fabs(wave - v.position[2]) > 1e-4f ? 1 : 0;
      }
      EXPECT_GT(clamped, 0u) << "a crest came near the eye " << eye;
   }
}

TEST(Fluid, TheWalkEmitsCoveredBlocksInsideTheViewOnly)
{
   // 8 x 8 squares at square 100 (world 800): 2 x 2 small blocks, the one at
   // (1, 1) dry. The eye far above, side planes round the block's own tile.
   std::vector<U16> map = heights(0);
   setSquares(map, 104, 104, 108, 108, 640);
   Fluid fluid;
   Layout layout;
   layout.x = layout.y = 800;
   layout.sizeX = layout.sizeY = 64;
   configure(fluid, layout);
   fluid.setTerrainHeights(map.data());
   fluid.setCameraPosition(Point3F(832, 832, 1000));
   Plane3F planes[6] = {Plane3F(0, 0, 0, 1),     Plane3F(1, 0, 0, -700), Plane3F(-1, 0, 0, 900),
                        Plane3F(0, 1, 0, -700), Plane3F(0, -1, 0, 900), Plane3F(0, 0, 0, 1)};
   fluid.setCullPlanes(planes);
   fluid.buildMesh(0);
   EXPECT_EQ(Fluid::getTriangleCount(), 3u * 4u) << "three simple fans";
   // Without the side planes every one of the nine tiles adds its three.
   Plane3F open[6];
   for (Plane3F &plane : open)
      plane = Plane3F(0, 0, 0, 1);
   fluid.setCullPlanes(open);
   fluid.buildMesh(0);
   EXPECT_EQ(Fluid::getTriangleCount(), 9u * 3u * 4u);
}

TEST(Fluid, AFrameBeyondSixtyFiveThousandVerticesIsDrawnInBatches)
{
   Fluid fluid;
   Layout layout;
   layout.surface = 0;
   configure(fluid, layout);
   fluid.setCameraPosition(Point3F(16, 16, 5));
   fluid.beginMesh(0);
   const U32 blocks = 2700;   // 67,500 vertices of full grids
   for (U32 i = 0; i < blocks; i++)
      fluid.emitBlock(0, 0);
   ASSERT_EQ(Fluid::getVertexCount(), blocks * 25);
   EXPECT_EQ(Fluid::getBatchCount(), 2u);
   // Every index of every triangle reaches a vertex of the block it was made
   // for: the last triangle of the last block is (24, 23, 18) of the grid.
   const U32 last = Fluid::getTriangleCount() * 3 - 3;
   const FluidVertex &a = Fluid::getIndexedVertex(last);
   EXPECT_FLOAT_EQ(a.position[0], 32);
   EXPECT_FLOAT_EQ(a.position[1], 32);
   const FluidVertex &b = Fluid::getIndexedVertex(last + 2);
   EXPECT_FLOAT_EQ(b.position[0], 24);
   EXPECT_FLOAT_EQ(b.position[1], 24);
   // The first triangle of the second batch is (0, 1, 6) of its first block.
   const U32 firstOfBatch = (65535 / 25) * 32 * 3;
   const FluidVertex &c = Fluid::getIndexedVertex(firstOfBatch + 1);
   EXPECT_FLOAT_EQ(c.position[0], 8);
   EXPECT_FLOAT_EQ(c.position[1], 0);
}
