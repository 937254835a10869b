// The terrain block: placement, heights and normals, empty squares, saving,
// replication and the script interface.
#include "core/bitStream.h"
#include "dgl/materialPropertyMap.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"
#include "terrainTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <unistd.h>

namespace
{
   using terrainWriter::Terrain;

   // Raw height 32 x (x + 2y) at vertex (x, y) for x, y < 100; the square
   // heights read from it name the square.
   Terrain slope()
   {
      Terrain t;
      // The modulo repeats the ramp every 128 vertices in x and every 64 in y, so heights near the
      // far edge and across the wrap can be worked out by hand. The largest raw value is 32 x (127
      // + 126) = 8096, which fits 16 bits.
      for (int y = 0; y < 256; y++)
         for (int x = 0; x < 256; x++)
            t.heights[Terrain::index(x, y)] = uint16_t(32 * ((x % 128) + 2 * (y % 64)));
      return t;
   }
}

class TerrainBlockTest : public TerrainTest
{
protected:
   // Writes the file before opening the game, the order the tests here keep whenever they load a
   // terrain. The result can be null, so callers assert it before use.
   TerrainBlock *slopeBlock(S32 squareSize)
   {
      const std::string path = writeTerrain("slope", slope());
      openGame();
      return block(path, squareSize);
   }
};

TEST_F(TerrainBlockTest, BlockCentresOnTheOriginAndWraps)
{
   TerrainBlock *terrain = slopeBlock(8);
   ASSERT_TRUE(terrain);
   // 256 squares of 8 units make a side of 2048, and half of that puts the corner at -1024.
   const Point3F position = terrain->getPosition();
   EXPECT_FLOAT_EQ(position.x, -1024);
   EXPECT_FLOAT_EQ(position.y, -1024);
   EXPECT_FLOAT_EQ(position.z, 0);
   EXPECT_TRUE(terrain->isGlobalBounds());
   EXPECT_NE(terrain->getCrc(), U32(InitialCrc));
   // Masking and comparing with the same value demands that all four bits are set; a plain
   // non-zero test would pass with one.
   EXPECT_EQ(terrain->getTypeMask() & 0x14000005u, 0x14000005u);

   F32 height = -1;
   // getHeight() takes a point in terrain space, measured from the block's corner, not a world
   // position.
   ASSERT_TRUE(terrain->getHeight(Point2F(0, 0), &height));
   EXPECT_FLOAT_EQ(height, 0);
   ASSERT_TRUE(terrain->getHeight(Point2F(2048, 0), &height));
   EXPECT_FLOAT_EQ(height, 0) << "one whole terrain further is square (0, 0) again";
   // The point (28, 40) is halfway across square (3, 5), on its lower edge: 3.5 along x plus 2 x 5
   // along y gives 13.5.
   ASSERT_TRUE(terrain->getHeight(Point2F(3 * 8 + 4, 5 * 8), &height));
   EXPECT_FLOAT_EQ(height, 3.5f + 10);
}

TEST_F(TerrainBlockTest, NegativeCoordinatesWrapToTheLastSquares)
{
   TerrainBlock *terrain = slopeBlock(1);
   ASSERT_TRUE(terrain);
   // Square (255, 3): x runs 127 to 0 across it (the slope repeats every
   // 128), y from 6 to 8 units; 0.5 of the way across and 0.2 down.
   F32 height = -1;
   // At square size 1, x = -0.5 falls in square -1, which wraps to 255, with a fraction of 0.5
   // rather than -0.5.
   ASSERT_TRUE(terrain->getHeight(Point2F(-0.5f, 3.2f), &height));
   // The expected height is 133 + 0.5 x (6 - 133) + 0.2 x (8 - 6) = 69.9. z01 is the corner of the
   // other triangle and takes no part; the cast to void only quiets the compiler.
   const F32 z00 = 127 + 6, z10 = 0 + 6, z01 = 127 + 8, z11 = 0 + 8;
   // Square (255, 3) has x + y even: split along z00-z11, and yf < xf.
   EXPECT_NEAR(height, z00 + 0.5f * (z10 - z00) + 0.2f * (z11 - z10), 1e-4f);
   (void)z01;
}

TEST_F(TerrainBlockTest, HeightAndNormalFollowTheSquaresTriangles)
{
   TerrainBlock *terrain = slopeBlock(2);
   ASSERT_TRUE(terrain);
   // With squares 2 units wide a point is halved first: (0.5, 0.25) becomes fractions 0.25 and
   // 0.125, so the height is 0.25 + 2 x 0.125 = 0.5. The raw normal holds the negated rises per
   // square, 1 and 2, with the square size as z.
   struct Case
   {
      F32 x, y;       // terrain point
      F32 height;
      Point3F normal; // before normalising
   } cases[] = {
      // Square (0, 0), split: slope 1 along x, 2 along y per square.
      {0.5f, 0.25f, 0.5f, Point3F(-1, -2, 2)},
      {0.25f, 1.5f, 0.125f + 1.5f, Point3F(-1, -2, 2)},
      // Square (1, 0), not split: the same plane from the other corner.
      {3.0f, 0.5f, 1.5f + 0.5f, Point3F(-1, -2, 2)},
   };
   for (const Case &c : cases)
   {
      F32 height = -1;
      Point3F normal;
      // The last argument asks for normalising. False keeps the raw vector, whose length here is
      // 3, so its components can be compared exactly; the later call passes true and checks for
      // unit length.
      ASSERT_TRUE(terrain->getNormalAndHeight(Point2F(c.x, c.y), &normal, &height, false));
      EXPECT_NEAR(height, c.height, 1e-5f) << c.x << " " << c.y;
      EXPECT_FLOAT_EQ(normal.x, c.normal.x);
      EXPECT_FLOAT_EQ(normal.y, c.normal.y);
      EXPECT_FLOAT_EQ(normal.z, c.normal.z);
      ASSERT_TRUE(terrain->getNormal(Point2F(c.x, c.y), &normal, true));
      EXPECT_NEAR(normal.length(), 1.0f, 1e-5f);
   }
   // Square size 0 or a point too far out answers nothing.
   F32 untouched = 7;
   // 1e30 is far beyond any 32-bit square number, and NaN fails every ordered comparison, so it
   // has to be refused as well as large values.
   EXPECT_FALSE(terrain->getHeight(Point2F(1e30f, 0), &untouched));
   EXPECT_FALSE(terrain->getHeight(Point2F(NAN, 0), &untouched));
   // This comes last because the queries above need a real square size.
   terrain->setSquareSize(0);
   EXPECT_FALSE(terrain->getHeight(Point2F(1, 1), &untouched));
   // A refused query leaves the caller's height as it was, so callers must look at the return
   // value.
   EXPECT_EQ(untouched, 7);
}

TEST_F(TerrainBlockTest, EmptySquaresHaveNoHeight)
{
   const std::string path = writeTerrain("holes", slope());
   openGame();
   // The block is built by hand because the runs have to be in place before add() registers it.
   TerrainBlock *terrain = new TerrainBlock;
   terrain->setTerrainFileName(path.c_str());
   terrain->assignName("Terrain");
   Vector<S32> runs;
   // A run packs its first square index into the low 16 bits and its length into the high 16, here
   // a single square.
   runs.pushBack(S32(TerrainFile::indexOf(128, 128) | (1 << 16)));
   terrain->setEmptyRuns(runs);
   ASSERT_TRUE(add(terrain));

   F32 height = 42;
   // Square (128, 128) spans 1024 to 1032 on both axes, so this point is its centre.
   EXPECT_FALSE(terrain->getHeight(Point2F(128 * 8 + 4, 128 * 8 + 4), &height));
   EXPECT_EQ(height, 42);
   // The script call takes world coordinates: 4 + 1024 = 1028, and 1028 / 8 = 128.5. A hole reads
   // as "0" here, the same text as ground at height 0.
   EXPECT_EQ(call({"getTerrainHeight", "4 4"}), "0") << "world (4, 4) is square (128, 128)";
   // World (12, 4) is one square further in x, at 129.5 and 128.5 squares. The slope repeats
   // there, giving 1.5 + 2 x 0.5 = 2.5.
   EXPECT_EQ(call({"getTerrainHeight", "12 4"}), "2.5");
   EXPECT_TRUE(terrain->getFile()->findSquare(0, 128, 128)->flags & GridSquare::AllEmpty);
   // A level 1 entry covers two by two squares, and the other three still have ground, so it is
   // not wholly empty.
   EXPECT_FALSE(terrain->getFile()->findSquare(1, 128, 128)->flags & GridSquare::AllEmpty);
   // Chunks are four squares wide, so square 128 begins chunk 32. The empty square is the chunk's
   // first and sets bit 0 alone.
   EXPECT_EQ(terrain->getFile()->chunkAt(32, 32).emptyFlags, 1);
}

TEST_F(TerrainBlockTest, EmptyRunsMarkSquaresUpToTheLast)
{
   const std::string path = writeTerrain("runs", Terrain());
   openGame();
   TerrainBlock *terrain = block(path);
   ASSERT_TRUE(terrain);
   TerrainMaterial *squares = terrain->getFile()->materialMap;
   Vector<S32> runs;
   // The shift binds tighter than the or, so this is start 10, length 3: squares 10, 11 and 12.
   runs.pushBack(10 | 3 << 16);
   // Start 65534 with length 2 ends exactly on the last square, 65535, and must be accepted.
   runs.pushBack(S32(65534u | 2u << 16));
   terrain->setEmptyRuns(runs);
   PrintCapture capture;
   // The block is already registered, so the test applies the runs to the square flags itself.
   EXPECT_TRUE(terrain->unpackEmpties());
   for (U32 i : {9u, 10u, 11u, 12u, 13u, 65533u, 65534u, 65535u})
      EXPECT_EQ((squares[i].flags & TerrainMaterial::Empty) != 0, i != 9 && i != 13 && i != 65533) << i;

   runs.clear();
   // This run would reach square 65536, one past the end. The call fails and prints an error, yet
   // the square that does exist is still marked, so failure does not mean the flags are unchanged.
   runs.pushBack(S32(65535u | 2u << 16));
   terrain->setEmptyRuns(runs);
   EXPECT_FALSE(terrain->unpackEmpties());
   EXPECT_TRUE(capture.hasError("TerrainBlock::unpackEmpties: invalid entry."));
   EXPECT_TRUE(squares[65535].flags & TerrainMaterial::Empty);
   EXPECT_FALSE(squares[10].flags & TerrainMaterial::Empty) << "the old runs were cleared";
}

TEST_F(TerrainBlockTest, PackingKeepsAHundredRunsAndWarnsOnlyWhenSquaresAreLeftOut)
{
   const std::string path = writeTerrain("pack", Terrain());
   openGame();
   TerrainBlock *terrain = block(path);
   ASSERT_TRUE(terrain);
   // 101 is the smallest count that loses a run, while exactly 100 fits and must stay silent.
   struct Case
   {
      U32 isolated;
      U32 runs;
      bool warns;
   } cases[] = {{150, 100, true}, {101, 100, true}, {100, 100, false}, {3, 3, false}};
   for (const Case &c : cases)
   {
      TerrainMaterial *squares = terrain->getFile()->materialMap;
      // Every second square is emptied, so no two touch and each needs its own run: 150 of them
      // take the even indices 0 to 298.
      for (U32 i = 0; i < TerrainFile::SquareCount; i++)
         squares[i].flags = U8(i < c.isolated * 2 && i % 2 == 0 ? TerrainMaterial::Empty : 0);
      // A fresh capture for each case keeps an earlier warning from satisfying a later check.
      PrintCapture capture;
      terrain->packEmptySquares();
      EXPECT_EQ(terrain->getEmptyRuns().size(), c.runs) << c.isolated;
      EXPECT_EQ(capture.has("More than 100 run pairs encountered.  Extras will not persist."), c.warns)
         << c.isolated;
      // The second run starts at square 2 and is one long. Every case has at least three runs, so
      // index 1 exists.
      EXPECT_EQ(terrain->getEmptyRuns()[1], 2 | 1 << 16);
   }
   // A long stretch is one run.
   TerrainMaterial *squares = terrain->getFile()->materialMap;
   // Writing all the flags also clears the isolated squares of the last case. Squares 300 to 1299
   // remain, a single run of 1000.
   for (U32 i = 0; i < TerrainFile::SquareCount; i++)
      squares[i].flags = U8(i >= 300 && i < 1300 ? TerrainMaterial::Empty : 0);
   terrain->packEmptySquares();
   ASSERT_EQ(terrain->getEmptyRuns().size(), 1u);
   EXPECT_EQ(terrain->getEmptyRuns()[0], 300 | 1000 << 16);
}

TEST_F(TerrainBlockTest, SaveNamesEndInTer)
{
   // An existing ending is recognised whatever its case and kept as written. Another ending is
   // kept and extended, and a dot in a directory name does not count as an ending.
   struct Case
   {
      const char *name;
      const char *saved;
   } cases[] = {{"game/terrains/x", "game/terrains/x.ter"},
                {"game/terrains/y.TER", "game/terrains/y.TER"},
                {"game/terrains/z.dat", "game/terrains/z.dat.ter"},
                {"game/terrains.v2/w", "game/terrains.v2/w.ter"}};
   for (const Case &c : cases)
      EXPECT_STREQ(TerrainBlock::saveNameFor(c.name), c.saved);

   const std::string path = writeTerrain("saved", slope());
   openGame();
   TerrainBlock *terrain = block(path);
   ASSERT_TRUE(terrain);
   // Through the script interface success reads as "1", and the file appears under the extended
   // name.
   EXPECT_EQ(method(terrain, "save", {"game/terrains/copy.dat"}), "1");
   EXPECT_EQ(access("game/terrains/copy.dat.ter", F_OK), 0);

   // Only where the resource manager writes, and no name too long to hold.
   PrintCapture capture;
   EXPECT_FALSE(terrain->save("../outside"));
   EXPECT_FALSE(terrain->save("/tmp/absolute"));
   EXPECT_FALSE(terrain->save(("game/" + std::string(3000, 'n')).c_str()));
   EXPECT_TRUE(capture.hasError("too long"));
}

TEST_F(TerrainBlockTest, MissingOrUnsafeFilesAreRefusedByName)
{
   // This file exists so that the path with ".." is refused for its form and not because nothing
   // is there.
   writeTerrain("present", Terrain());
   openGame();
   for (const char *name : {"game/terrains/absent.ter", "game/terrains/../terrains/present.ter", ""})
   {
      PrintCapture capture;
      EXPECT_EQ(block(name), nullptr) << name;
      EXPECT_TRUE(capture.hasError(std::string("cannot load the terrain file \"") + name + "\"")) << name;
   }
}

TEST_F(TerrainBlockTest, ScriptsAreReadAndReplacedThroughTheBlock)
{
   Terrain t = slope();
   t.textureScript = "paint grass";
   const std::string path = writeTerrain("scripted", t);
   openGame();
   TerrainBlock *terrain = block(path);
   ASSERT_TRUE(terrain);
   EXPECT_EQ(method(terrain, "getTextureScript"), "paint grass");
   // Only the texture script was put in the file; a script that was not set reads as empty text.
   EXPECT_EQ(method(terrain, "getHeightfieldScript"), "");
   method(terrain, "setHeightfieldScript", {"raise 3"});
   EXPECT_EQ(method(terrain, "getHeightfieldScript"), "raise 3");
   EXPECT_EQ(method(terrain, "getSquareSize"), "8");
}

TEST_F(TerrainBlockTest, MaterialKeysAreTheNamesLastComponent)
{
   // The key is what follows the last slash, or the dot when there is no slash; a name with
   // neither is its own key.
   struct Case
   {
      const char *name;
      const char *key;
   } cases[] = {{"terrain.grass", "grass"},
                {"terrain.textures/rock", "rock"},
                {"game/textures/sand", "sand"},
                {"snow", "snow"}};
   for (const Case &c : cases)
      EXPECT_STREQ(TerrainBlock::materialKeyOf(c.name), c.key);

   MaterialPropertyMap *map = new MaterialPropertyMap;
   // The map is registered under this name and filled before the block is loaded, so the block's
   // material names have entries to match.
   ASSERT_TRUE(map->registerObjectWithName("MaterialPropertyMap"));
   const char *grass[] = {"grass", "sound: 1"};
   const char *rock[] = {"rock", "sound: 2"};
   ASSERT_TRUE(map->addMapping(2, grass));
   ASSERT_TRUE(map->addMapping(2, rock));
   Terrain t;
   t.names[0] = "terrain.grass";
   t.names[1] = "textures/rock";
   // Material 0 weighs 100 at every vertex and material 1 weighs 200 at vertex (10, 10) alone, so
   // rock wins there and grass around it.
   t.alpha[0].assign(terrainWriter::Count, 100);
   t.alphaAt(1, 10, 10) = 200;
   const std::string path = writeTerrain("materials", t);
   openGame();
   TerrainBlock *terrain = block(path);
   ASSERT_TRUE(terrain);
   EXPECT_EQ(terrain->getMaterialPropertySlot(0), map->indexOf("grass"));
   EXPECT_EQ(terrain->getMaterialPropertySlot(1), map->indexOf("rock"));
   // The terrain names only two materials, and an unused slot answers -1.
   EXPECT_EQ(terrain->getMaterialPropertySlot(2), -1);
   // The vertex nearest the world point decides.
   const Point3F origin = terrain->getPosition();
   // With squares of 8, 83 / 8 = 10.4 and 77 / 8 = 9.6 both round to vertex 10. In the next check
   // 85 / 8 = 10.6 rounds to 11, where only grass has weight.
   EXPECT_EQ(terrain->getMaterialPropertyIndex(origin.plus(Point3F(80 + 3, 80 - 3, 0))), map->indexOf("rock"));
   EXPECT_EQ(terrain->getMaterialPropertyIndex(origin.plus(Point3F(80 + 5, 80, 0))), map->indexOf("grass"));
   map->deleteObject();
}

TEST_F(TerrainBlockTest, UpdatesCarryTheFieldsAndTheRuns)
{
   const std::string path = writeTerrain("sent", Terrain());
   openGame();
   TerrainBlock *terrain = new TerrainBlock;
   terrain->setTerrainFileName(path.c_str());
   // A scale out of range is accepted here and corrected only when the update is packed. The
   // capture starts after add(), so the message it holds comes from packUpdate().
   terrain->setBumpScale(-2);
   terrain->setTiling(false);
   Vector<S32> runs;
   runs.pushBack(5 | 2 << 16);
   terrain->setEmptyRuns(runs);
   ASSERT_TRUE(add(terrain));

   NetConnection connection;
   U8 buffer[512] = {};
   BitStream out(buffer, sizeof(buffer));
   PrintCapture capture;
   // A return of 0 means no mask bits are left to send later.
   EXPECT_EQ(terrain->packUpdate(&connection, TerrainBlock::InitMask, &out), 0u);
   EXPECT_TRUE(capture.hasError("Bump scale cannot be less than or equal to 0.  Setting to 0.0001."));
   // Packing changes the sending block too, not just the value in the packet.
   EXPECT_FLOAT_EQ(terrain->getBumpScale(), 0.0001f);

   TerrainBlock ghost;
   BitStream in(buffer, sizeof(buffer));
   // The packet error is shared by all connections, so one left by an earlier test has to be
   // cleared before the check.
   NetConnection::clearPacketError();
   ghost.unpackUpdate(&connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(ghost.getCrc(), terrain->getCrc());
   EXPECT_FALSE(ghost.isTiling());
   EXPECT_STREQ(ghost.getTerrainFileName(), path.c_str());
   EXPECT_FLOAT_EQ(ghost.getBumpScale(), 0.0001f);
   ASSERT_EQ(ghost.getEmptyRuns().size(), 1u);
   EXPECT_EQ(ghost.getEmptyRuns()[0], 5 | 2 << 16);

   // The runs alone under EmptyMask.
   runs.pushBack(100 | 1 << 16);
   terrain->setEmptyRuns(runs);
   // A new stream starts at the first bit again and overwrites the earlier update in the same
   // buffer.
   BitStream again(buffer, sizeof(buffer));
   terrain->packUpdate(&connection, TerrainBlock::EmptyMask, &again);
   BitStream readAgain(buffer, sizeof(buffer));
   ghost.unpackUpdate(&connection, &readAgain);
   // The ghost held one run and received two. A size of 2, not 3, shows that the list is replaced
   // and not appended to.
   EXPECT_EQ(ghost.getEmptyRuns().size(), 2u);
}

TEST_F(TerrainBlockTest, RunCountsBeyondTheCapOrThePacketAreRefused)
{
   NetConnection connection;
   // 32769 is one above 32768. 1000 is a smaller count, but that many runs could not fit in 256
   // bytes even at one byte each. The last is the largest count the field can hold.
   for (U32 count : {32769u, 1000u, 0xFFFFFFFFu})
   {
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      // These writes follow the order unpackUpdate() reads: the initial flag, the runs flag, the
      // count, then the runs, of which only one is present.
      out.writeBit(false);   // not the initial update
      out.writeBit(true);    // runs
      out.write(count);
      out.write(U32(3));
      TerrainBlock ghost;
      BitStream in(buffer, sizeof(buffer));
      NetConnection::clearPacketError();
      ghost.unpackUpdate(&connection, &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.") << count;
      // A refused count must leave the ghost's list empty, without even the one run that was sent.
      EXPECT_EQ(ghost.getEmptyRuns().size(), 0u);
   }
}

TEST_F(TerrainBlockTest, TheShowTerrainFlagFilesTheBlocksImageWhereNoZoneOfItIsSeen)
{
   TerrainBlock *terrain = slopeBlock(8);
   ASSERT_TRUE(terrain);
   // Each case its own state key: a state made where the last one was
   // with the same key would be taken as already prepared.
   struct Case
   {
      bool show;
      U32 key;
      U32 images;
   } cases[] = {{false, 1, 0}, {true, 2, 1}};
   for (const Case &c : cases)
   {
      // A view whose one zone is not rendered.
      SceneState state(nullptr, 1, -1, 1, -1, 1, 1, 1000, RectI(0, 0, 64, 64), Point3F(0, 0, 0), MatrixF(), 500,
                       1000, ColorF(0, 0, 0), 0, nullptr, TextureRef(), 1.0f);
      state.setShowTerrain(c.show);
      // The return value is false in both cases; only the state's image list tells them apart.
      EXPECT_FALSE(terrain->prepRenderImage(&state, c.key, 0, false));
      ASSERT_EQ(state.getOpaqueImages().size(), c.images) << c.show;
      if (c.images)
      {
         EXPECT_EQ(state.getOpaqueImages()[0]->object, terrain);
      }
   }
}
