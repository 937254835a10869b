// The terrain proxy: its texels, the sweep's self-shadowing and facing,
// the samples a cell averages, lights it passes over, the static lights
// applied at once, shadow volumes on marked squares (and lexel splits that
// ignore them), the squares a convex set marks, and the cache chunk.
#include "dgl/gBitmap.h"
#include "lightingSystem/qnLightRecord.h"
#include "lightingSystem/terrainProxy.h"
#include "sceneGraph/shadowBspTree.h"
#include "terrain/terrData.h"
#include "terrain/writer/terrainWriter.h"
#include "testing/serverSceneTest.h"

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
   typedef SceneLighting::TerrainProxy TerrainProxy;

   /// Square x of the 512-cell buffer's column (two cells a square).
   U32 cellOf(U32 square)
   {
      // Square 100 gives cell 200; the square's other cell, 201, is reached by adding one, as the
      // averaging test does with half.
      return square * 2;
   }

   // The light travels towards +x and drops 0.3 units for each unit it moves. From the 60-unit
   // ridge its shadow is therefore 60 / 0.3 = 200 units long, or 25 squares of 8 units, ending
   // near square 153. The squares that the tests sample are picked around that number, so a change
   // of slope here moves them all.
   qnLightRecord lowSun()
   {
      qnLightRecord light;
      light.type = qnLightRecord::Directional;
      light.direction = Point3F(1, 0, -0.3f);
      light.direction.normalizeIfNonZero();
      light.colour = ColorF(0.6f, 0.6f, 0.6f, 1);
      light.ambient = ColorF(0.2f, 0.2f, 0.2f, 1);
      return light;
   }

   class TerrainProxyTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         // Both preferences are set before a test makes a proxy, so a test that sets neither runs
         // at level 0 with lexel splits off.
         ServerSceneTest::SetUp();
         Con::setVariableString("$pref::sceneLighting::terrainGenerateLevel", "0");
         Con::setVariableBool("$pref::sceneLighting::terrainAllowLexelSplits", false);
      }

      void TearDown() override
      {
         // Console variables are shared between tests, and some tests here change these two, so
         // they go back to their starting values.
         Con::setVariableString("$pref::sceneLighting::terrainGenerateLevel", "0");
         Con::setVariableBool("$pref::sceneLighting::terrainAllowLexelSplits", false);
         ServerSceneTest::TearDown();
      }

      /// A block of 8-unit squares over the terrain, with a light map.
      TerrainBlock *block(const terrainWriter::Terrain &terrain)
      {
         // The results of both calls are ignored: when a test asks for a second block the
         // directories exist already and mkdir just fails.
         mkdir("game", 0755);
         mkdir("game/terrains", 0755);
         const std::vector<uint8_t> bytes = terrainWriter::write(terrain);
         // The counter gives each block of one test its own file, t0.ter, then t1.ter, so a later
         // terrain does not overwrite an earlier one.
         const std::string name = "game/terrains/t" + std::to_string(mCount++) + ".ter";
         TempDirectory::writeFile(name, std::string(bytes.begin(), bytes.end()));
         const char *paths[] = {"game"};
         ResourceManager->setModPaths(1, paths);
         TerrainBlock *terrainBlock = new TerrainBlock;
         terrainBlock->setTerrainFileName(name.c_str());
         terrainBlock->setSquareSize(8);
         EXPECT_TRUE(terrainBlock->registerObject());
         Sim::getRootGroup()->addObject(terrainBlock);
         // The finished texels go into this map, two bytes each in 512 rows of 512. The tests that
         // read texels back rely on that size and format for their offsets.
         terrainBlock->setLightMap(new GBitmap(512, 512, false, GBitmap::RGB5551));
         return terrainBlock;
      }

      /// A ridge along y at square x = 128, 60 units high, falling 6 units
      /// a square to the flat ground on either side.
      static terrainWriter::Terrain ridge()
      {
         terrainWriter::Terrain terrain;
         for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
            {
               // Square 128 gets 60, square 123 gets 30, and squares 118 and 138 get 0; the max
               // keeps everything farther out flat instead of negative, which the unsigned height
               // could not hold.
               const float height = std::max(0.0f, 60.0f - 6.0f * float(std::abs(x - 128)));
               // Heights are stored in steps of 1/32 unit, so the crest is 60 * 32 = 1920, well
               // inside 16 bits.
               terrain.heights[terrainWriter::Terrain::index(x, y)] = uint16_t(height * 32);
            }
         return terrain;
      }

      U32 mCount = 0;
   };
}

TEST_F(TerrainProxyTest, TexelsPackBlueGreenRedAboveASetLowBit)
{
   // Each channel is scaled to 31 and rounded, with red in bits 1 to 5, green in bits 6 to 10 and
   // blue in bits 11 to 15. Bit 0 is set whatever the colour, so black is 0x0001 and not 0.
   struct Case
   {
      ColorF colour;
      U16 texel;
   } cases[] = {
      {ColorF(1, 1, 1, 1), 0xFFFF},
      {ColorF(0, 0, 0, 1), 0x0001},
      {ColorF(1, 0, 0, 1), 31 << 1 | 1},
      {ColorF(0, 1, 0, 1), 31 << 6 | 1},
      {ColorF(0, 0, 1, 1), 31 << 11 | 1},
      {ColorF(2, -1, 0.5f, 1), 16 << 11 | 31 << 1 | 1}, // clamped; 15.5 rounds up
      {ColorF(0.01f, 0, 0, 1), 0x0001},                   // 0.31 rounds down
   };
   for (const Case &c : cases)
      EXPECT_EQ(TerrainProxy::packTexel(c.colour), c.texel) << c.colour.red << " " << c.colour.blue;
}

TEST_F(TerrainProxyTest, TheRidgeShadowsItsFarSideAndTheSunLightsTheNearSide)
{
   TerrainBlock *terrainBlock = block(ridge());
   TerrainProxy proxy(terrainBlock);
   // The proxy has to be started before lights are applied, and the texels are only read after
   // processLightingCompleted further down.
   proxy.processLightingStart();
   qnLightRecord light = lowSun();
   ASSERT_TRUE(proxy.qnAddLight(&light));
   proxy.light(&light);
   // Flat ground faces straight up, so the sun's share is the downward part of its unit direction:
   // 0.3 / sqrt(1.09) is about 0.287, which gives 0.2 + 0.6 * 0.287 = 0.372.
   const F32 flatLit = 0.2f + 0.6f * -light.direction.z;
   EXPECT_NEAR(proxy.directionalCell(cellOf(100), 300).red, flatLit, 0.01f) << "flat ground before the ridge";
   // The near slope rises 6 units in 8, so its normal is (-0.6, 0, 0.8) and the sun's share grows
   // to about 0.80. The red value is then near 0.68, comfortably above the bound of 0.57.
   EXPECT_GT(proxy.directionalCell(cellOf(124), 300).red, flatLit + 0.2f) << "the slope facing the sun";
   // The far slope falls 0.75 a unit while the sunlight falls only 0.3, so the slope is turned
   // away from the sun and keeps just the ambient 0.2.
   EXPECT_NEAR(proxy.directionalCell(cellOf(131), 300).red, 0.2f, 1e-4f) << "the far slope";
   // Square 145 is 17 squares behind the crest, inside the 25-square shadow; square 170 is 42
   // behind it and lit again.
   EXPECT_NEAR(proxy.directionalCell(cellOf(145), 300).red, 0.2f, 1e-4f) << "flat ground in the ridge's shadow";
   EXPECT_NEAR(proxy.directionalCell(cellOf(170), 300).red, flatLit, 0.01f) << "past the shadow";

   // The texels are the sum of both buffers, written when the block ends.
   proxy.processLightingCompleted(true);
   const U8 *bits = terrainBlock->getLightMap()->getBits(0);
   // The byte offset of the texel in row 300, column 290: rows of 512 texels, two bytes a texel.
   const U32 at = (300 * 512 + cellOf(145)) * 2;
   // The low byte comes first in the map. No static light was applied, so the sum here is the
   // ambient alone.
   EXPECT_EQ(U16(bits[at] | bits[at + 1] << 8), TerrainProxy::packTexel(ColorF(0.2f, 0.2f, 0.2f, 1)));
}

TEST_F(TerrainProxyTest, ACellHoldsTheMeanOfItsSamples)
{
   TerrainBlock *terrainBlock = block(ridge());
   qnLightRecord light = lowSun();
   std::vector<F32> levels[2];
   for (U32 i = 0; i < 2; i++)
   {
      // The level is set before the proxy is made, so both passes light the same block and differ
      // in nothing but the samples taken per cell.
      Con::setVariableString("$pref::sceneLighting::terrainGenerateLevel", i ? "2" : "0");
      TerrainProxy proxy(terrainBlock);
      proxy.processLightingStart();
      proxy.light(&light);
      // Squares 140 to 159 straddle the shadow's end near 153, and both halves of each are taken
      // so that the edge cell cannot be skipped.
      for (U32 square = 140; square < 160; square++)
         for (U32 half = 0; half < 2; half++)
            levels[i].push_back(proxy.directionalCell(cellOf(square) + half, 300).red);
      // Flat ground far from the ridge: 16 equal samples average to one.
      EXPECT_NEAR(proxy.directionalCell(cellOf(60), 40).red, 0.2f + 0.6f * -light.direction.z, 0.01f) << i;
   }
   // Where the shadow ends, level 0 jumps from ambient to lit in one cell;
   // level 2 has a cell between the two, some of its 16 samples lit.
   auto between = [](const std::vector<F32> &cells) {
      // The window lies strictly between ambient 0.2 and lit 0.372. The shadow's edge runs along
      // y, so the samples of a cell turn lit by columns: with two of four columns lit the mean is
      // about 0.286, and one or three columns also fall inside the window.
      U32 count = 0;
      for (F32 cell : cells)
         count += cell > 0.21f && cell < 0.35f;
      return count;
   };
   EXPECT_EQ(between(levels[0]), 0u);
   EXPECT_GE(between(levels[1]), 1u);
}

TEST_F(TerrainProxyTest, ALightStraightDownOrWithoutANumberAddsNothing)
{
   TerrainBlock *terrainBlock = block(ridge());
   // The first direction has no horizontal part along which a sweep could run, and the other two
   // have a component that is not finite.
   const Point3F directions[] = {Point3F(0, 0, -1), Point3F(NAN, 0, -1), Point3F(INFINITY, 1, -1)};
   for (const Point3F &direction : directions)
   {
      TerrainProxy proxy(terrainBlock);
      proxy.processLightingStart();
      qnLightRecord light = lowSun();
      light.direction = direction;
      proxy.light(&light);
      // Exactly zero is expected, not the ambient 0.2: such a light is passed over as a whole,
      // with its ambient part.
      EXPECT_EQ(proxy.directionalCell(cellOf(100), 300).red, 0.0f) << direction.x;
      EXPECT_EQ(proxy.directionalCell(cellOf(131), 10).red, 0.0f) << direction.x;
   }
}

TEST_F(TerrainProxyTest, StaticLightsAreAllAppliedAtTheFirstOfThem)
{
   TerrainBlock *terrainBlock = block(terrainWriter::Terrain());
   TerrainProxy proxy(terrainBlock);
   proxy.processLightingStart();
   qnLightRecord lamps[3];
   // The lamps stand 400 units apart with a radius of 40, so their pools of light do not meet and
   // each cell tested below is lit by one lamp.
   const F32 places[3] = {-400, 0, 400};
   for (U32 i = 0; i < 3; i++)
   {
      lamps[i].type = qnLightRecord::StaticPoint;
      lamps[i].position = Point3F(places[i], 0, 5);
      lamps[i].colour = ColorF(0.5f, 0.5f, 0.5f, 1);
      lamps[i].radius = 40;
      lamps[i].lightingModelName = StringTable->insert("QN - Original Advanced (Lumagrid)");
      // Adding a lamp only collects it; the cells get their light in the call of light() below.
      EXPECT_TRUE(proxy.qnAddLight(&lamps[i]));
   }
   qnLightRecord ambientLight;
   ambientLight.type = qnLightRecord::Ambient;
   EXPECT_FALSE(proxy.qnAddLight(&ambientLight)) << "another kind";

   // Cell (x, y) stands at (x, y) x 4 - 1024: the lamps over cells 156,
   // 256 and 356 of row 256.
   proxy.light(&lamps[0]);
   for (U32 cell : {156u, 256u, 356u})
      EXPECT_GT(proxy.staticCell(cell, 256).red, 0.1f) << cell;
   EXPECT_EQ(proxy.staticCell(20, 20).red, 0.0f);
   // The value is kept before the other two lamps are passed, so that a second application would
   // show as a brighter cell.
   const F32 middle = proxy.staticCell(256, 256).red;
   proxy.light(&lamps[1]);
   proxy.light(&lamps[2]);
   EXPECT_EQ(proxy.staticCell(256, 256).red, middle) << "the later lights add nothing again";
   // Static lights gather in a buffer of their own, and the directional one stays empty.
   EXPECT_EQ(proxy.directionalCell(256, 256).red, 0.0f);
}

TEST_F(TerrainProxyTest, ShadowVolumesDarkenMarkedSquaresUnlessLexelsSplit)
{
   TerrainBlock *terrainBlock = block(terrainWriter::Terrain());
   qnLightRecord light = lowSun();
   light.direction = Point3F(0.2f, 0.1f, -1);
   light.direction.normalizeIfNonZero();
   const F32 lit = 0.2f + 0.6f * -light.direction.z;
   // A roof 40 units over cells 0..99 x 0..99 (world -1024..-624).
   auto shadowAt = [&](bool splits, bool marked, U32 cell) {
      // The proxy is made later in this lambda, after the preference is set, so each call runs
      // with its own choice.
      Con::setVariableBool("$pref::sceneLighting::terrainAllowLexelSplits", splits);
      ShadowBspTree tree;
      ShadowBspTree::ShadowPoly *roof = tree.allocPoly();
      roof->numPoints = 4;
      // Counter-clockwise about its plane's normal, which faces down.
      roof->points[0].set(-1024, -1024, 40);
      roof->points[1].set(-1024, -624, 40);
      roof->points[2].set(-624, -624, 40);
      roof->points[3].set(-624, -1024, 40);
      // The plane is -z + 40 = 0, so it holds the four points at height 40.
      roof->plane = Plane3F(0, 0, -1, 40);
      // Falling 40 units, the light moves 8 units in x and 4 in y. The roof's shadow is thus
      // shifted by two cells in x and one in y, which leaves cell 70 inside it and cell 110
      // outside.
      tree.addShadowVolume(roof, light);
      tree.pushPoly(tree.rootSlot(), roof);
      TerrainProxy proxy(terrainBlock);
      proxy.processLightingStart();
      // The squares under the roof and a little beyond (0..59).
      if (marked)
         proxy.markSquares({Plane3F(-1, 0, 0, -1024 + 60 * 8), Plane3F(0, -1, 0, -1024 + 60 * 8)});
      // The sweep is called directly because it takes the tree to test against, which light() is
      // not given here.
      proxy.sweep(light, &tree);
      return proxy.directionalCell(cell, 60).red;
   };
   EXPECT_NEAR(shadowAt(false, true, 70), 0.2f, 1e-4f) << "under the roof's shadow";
   EXPECT_NEAR(shadowAt(false, true, 110), lit, 1e-3f) << "marked, beyond the shadow";
   // The same cell under the same roof stays lit, since the tree is consulted for marked squares
   // only.
   EXPECT_NEAR(shadowAt(false, false, 70), lit, 1e-3f) << "a square nothing marked";
   EXPECT_NEAR(shadowAt(true, true, 70), lit, 1e-3f) << "lexel splits: only the ground's own shadow";
}

TEST_F(TerrainProxyTest, AConvexSetMarksTheSquaresInsideIt)
{
   TerrainBlock *terrainBlock = block(ridge());
   TerrainProxy proxy(terrainBlock);
   proxy.processLightingStart();
   // x from square 10 to 20, y from square 30 to 40, below height 100.
   const F32 s = 8, origin = -1024;
   // Each plane keeps the side where its value is positive. For the first, x + 944 >= 0 means x >=
   // -944, which is the near edge of square 10.
   const std::vector<Plane3F> planes = {Plane3F(1, 0, 0, -(origin + 10 * s)), Plane3F(-1, 0, 0, origin + 20 * s),
                                        Plane3F(0, 1, 0, -(origin + 30 * s)), Plane3F(0, -1, 0, origin + 40 * s),
                                        Plane3F(0, 0, -1, 100)};
   EXPECT_TRUE(proxy.markSquares(planes));
   EXPECT_TRUE(proxy.isMarked(15, 35));
   // The square at the lower corner of the set counts as inside.
   EXPECT_TRUE(proxy.isMarked(10, 30));
   EXPECT_FALSE(proxy.isMarked(25, 35));
   EXPECT_FALSE(proxy.isMarked(15, 45));
   EXPECT_FALSE(proxy.isMarked(128, 128));

   // Above the ridge's top nothing is reached.
   TerrainProxy high(terrainBlock);
   high.processLightingStart();
   // The plane asks for z >= 70 and the ridge ends at 60, so no square is marked and the call
   // returns false.
   EXPECT_FALSE(high.markSquares({Plane3F(0, 0, 1, -70)}));
}

TEST_F(TerrainProxyTest, TheCacheChunkHoldsTheTexelsAndOtherChunksAreRefused)
{
   TerrainBlock *terrainBlock = block(ridge());
   TerrainProxy proxy(terrainBlock);
   proxy.processLightingStart();
   qnLightRecord light = lowSun();
   proxy.light(&light);
   // The chunk is taken from finished texels, so lighting has to be completed before
   // getPersistInfo.
   proxy.processLightingCompleted(true);
   PersistInfo::TerrainChunk chunk;
   ASSERT_TRUE(proxy.getPersistInfo(&chunk));
   ASSERT_EQ(chunk.lightmap.size(), U32(PersistInfo::TerrainTexelCount));
   const std::vector<U16> saved = chunk.lightmap;

   U8 *bits = terrainBlock->getLightMap()->getBits(0);
   // With the map cleared, the texels found later can only come from the chunk. A finished texel
   // has its low bit set and so differs from this zero.
   std::memset(bits, 0, 512 * 512 * 2);
   PersistInfo::TerrainChunk shortChunk;
   shortChunk.lightmap.assign(100, 0xFFFF);
   PersistInfo::InteriorChunk interior;
   // The first chunk has the right kind but only 100 texels, the second is of another kind.
   EXPECT_FALSE(proxy.setPersistInfo(&shortChunk));
   EXPECT_FALSE(proxy.setPersistInfo(&interior));
   EXPECT_EQ(bits[1000], 0) << "refused chunks change nothing";

   ASSERT_TRUE(proxy.setPersistInfo(&chunk));
   EXPECT_EQ(U16(bits[2 * 1000] | bits[2 * 1000 + 1] << 8), saved[1000]);

   // Without a light map there is nothing to save or restore.
   terrainBlock->setLightMap(nullptr);
   PersistInfo::TerrainChunk none;
   EXPECT_FALSE(proxy.getPersistInfo(&none));
   EXPECT_FALSE(proxy.setPersistInfo(&chunk));
}
