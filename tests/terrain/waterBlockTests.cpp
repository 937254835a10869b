// Water blocks in a server scene over a terrain of the terrain writer: the
// liquid queries and ray casts, placement on the terrain grid, the depth
// maps' alphas, the ghost update and its refusals, and the script method.
#include "console/console.h"
#include "math/mathRoutineTable.h"
#include "collision/collision.h"
#include "game/shapeBase.h"
#include "terrain/waterBlock.h"
#include "terrainTestSupport.h"
#include "testing/printCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
   using terrainWriter::Terrain;

   // Raw heights hold 32 steps to a world unit, so this is 1600.
   const U16 HillRaw = 50 * 32;
}

class WaterBlockTest : public TerrainTest
{
protected:
   // Flat ground at 0 with a 50-unit hill over squares 120-143 both ways
   // (world -64 to 128) and one empty square at (114, 114).
   void makeTerrain()
   {
      Terrain t;
      t.names[0] = "grass";
      for (int y = 120; y < 144; y++)
         for (int x = 120; x < 144; x++)
            t.heights[Terrain::index(x, y)] = HillRaw;
      const std::string path = writeTerrain("lake", t);
      openGame();
      // Built by hand instead of with block(), because the empty runs are set before the terrain
      // is registered.
      TerrainBlock *terrain = new TerrainBlock;
      terrain->setTerrainFileName(path.c_str());
      Vector<S32> runs;
      // A run packs its first square's index into the low 16 bits, enough for 256 x 256 squares,
      // and its length above them, here 1.
      runs.pushBack(S32(TerrainFile::indexOf(114, 114) | (1 << 16)));
      terrain->setEmptyRuns(runs);
      ASSERT_TRUE(add(terrain));
   }

   // A lake over the terrain from (-128, -128, -10), 256 square and 20 deep:
   // surface at 10.
   WaterBlock *makeLake(const std::string &fields = "")
   {
      // fields is pasted into the script object after position and scale, so each field in it
      // needs its own closing semicolon. The object is then found by the name Lake, so a test that
      // wants another one deletes the first.
      Con::evaluateText(("new WaterBlock(Lake) { position = \"-128 -128 -10\"; scale = \"256 256 20\"; " + fields +
                         " };")
                           .c_str(),
                        false, nullptr);
      WaterBlock *lake = dynamic_cast<WaterBlock *>(Sim::findObject("Lake"));
      EXPECT_TRUE(lake);
      return lake;
   }

   // The block's update as bytes, and how many bits it took.
   static std::vector<U8> packed(WaterBlock *block, U32 *bits)
   {
      NetConnection connection;
      // Zero-filled, so that the bytes beyond the written bits are equal when two updates are
      // compared whole.
      std::vector<U8> buffer(2048, 0);
      BitStream stream(buffer.data(), S32(buffer.size()));
      block->packUpdate(&connection, 0xFFFFFFFF, &stream);
      *bits = U32(stream.getBitPosition());
      return buffer;
   }
};

TEST_F(WaterBlockTest, APointAtTheSurfaceIsInTheLiquidAndJustAboveItIsNot)
{
   makeTerrain();
   WaterBlock *lake = makeLake();
   ASSERT_TRUE(lake->getTerrain()) << "linked on entering the scene";
   EXPECT_FLOAT_EQ(lake->getSurfaceHeight(), 10);
   struct Case
   {
      // The lake spans -128 to 128 both ways, which leaves -129 and 200 outside. (16, 16, 5) is
      // within the box, but the ground there is at 50, above the surface at 10. A NaN coordinate
      // has to count as outside.
      Point3F point;
      bool inside;
   } cases[] = {
      {Point3F(-100, -100, 10), true},   {Point3F(-100, -100, 10.001f), false},
      {Point3F(-100, -100, -5), true},   {Point3F(16, 16, 5), false},   // over the hill
      {Point3F(-129, -100, 0), false},   {Point3F(127, 127, 0), true},   // past the hill, inside
      {Point3F(200, 0, 0), false},       {Point3F(NAN, 0, 0), false},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(lake->isUnderwater(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
      // True means world coordinates, and isUnderwater gives the same answer without the argument.
      // The check after the loop passes false with 1024 added, half the width of a terrain of 256
      // squares of 8.
      EXPECT_EQ(lake->isPointUnderwater(c.point, true), c.inside);
   }
   // Terrain coordinates as they stand.
   EXPECT_TRUE(lake->isUnderwater(Point3F(-100 + 1024, -100 + 1024, 0), false));
}

TEST_F(WaterBlockTest, LiquidTypesFallIntoWaterLavaAndQuicksand)
{
   for (U32 type = 0; type < 8; type++)
   {
      EXPECT_EQ(WaterBlock::isWaterLiquid(type), type <= 3) << type;
      EXPECT_EQ(WaterBlock::isLavaLiquid(type), type >= 4 && type <= 6) << type;
      EXPECT_EQ(WaterBlock::isQuicksandLiquid(type), type == 7) << type;
   }
   WaterBlock *lake = makeLake("liquidType = \"CrustyLava\";");
   EXPECT_EQ(lake->getLiquidType(), 6u);
}

TEST_F(WaterBlockTest, ARayHitsTheSurfaceOnlyWhereItCrossesItOverLiquid)
{
   makeTerrain();
   WaterBlock *lake = makeLake();
   struct Case
   {
      // Rays are given in the lake's own space, where the box runs from 0 to 1 and the surface is
      // z = 1. From z 2 to 0 the crossing is at t = (2 - 1) / 2 = 0.5. An x and y of 0.6 is world
      // 25.6, on the hill. A ray of no length misses even on the surface.
      Point3F start, end;
      bool hit;
      F32 t;
   } cases[] = {
      {Point3F(0.1f, 0.1f, 2), Point3F(0.1f, 0.1f, 0), true, 0.5f},
      {Point3F(0.1f, 0.1f, 0), Point3F(0.2f, 0.1f, 3), true, 1 / 3.0f},
      {Point3F(0.1f, 0.1f, 3), Point3F(0.1f, 0.1f, 1.5f), false, 0},
      {Point3F(0.1f, 0.1f, 0.5f), Point3F(0.1f, 0.1f, -1), false, 0},
      {Point3F(0.1f, 0.1f, 1), Point3F(0.1f, 0.1f, 1), false, 0},
      {Point3F(0.6f, 0.6f, 2), Point3F(0.6f, 0.6f, 0), false, 0},   // the hill
   };
   for (const Case &c : cases)
   {
      RayHit hit;
      // A value no hit can have, so a castRay that returns true without filling t is noticed.
      hit.t = -1;
      ASSERT_EQ(lake->castRay(c.start, c.end, &hit), c.hit) << c.start.z << " to " << c.end.z;
      if (!c.hit)
         continue;
      EXPECT_NEAR(hit.t, c.t, 1e-6f);
      EXPECT_EQ(hit.object, lake);
      EXPECT_FLOAT_EQ(hit.point.z, 1);
      EXPECT_FLOAT_EQ(hit.normal.z, 1);
      EXPECT_FLOAT_EQ(hit.normal.x, 0);
   }
}

TEST_F(WaterBlockTest, ABlockSnapsToWholeSquaresAndComesBackUnrotated)
{
   WaterBlock *lake = makeLake();
   MatrixF turned;
   mathEulerToMatrix(Point3F(0.3f, 0, 1.1f), turned);
   // Both axes round to the nearest whole square of 8: y 5 gives 1029 / 8 + 0.5 = 129.125, so
   // square 129, and 129 x 8 - 1024 = 8. Height is not snapped, which puts the surface at 3 + 20 =
   // 23.
   turned.setPosition(Point3F(13.7f, 5, 3));
   lake->setTransform(turned);
   const Point3F position = lake->getPosition();
   EXPECT_FLOAT_EQ(position.x, 16) << "1037.7 / 8 + 0.5 truncates to 130 squares";
   EXPECT_FLOAT_EQ(position.y, 8);
   EXPECT_FLOAT_EQ(position.z, 3);
   EXPECT_FLOAT_EQ(lake->getSurfaceHeight(), 23);
   MatrixF identity;
   for (U32 i = 0; i < 3; i++)
      for (U32 j = 0; j < 3; j++)
         EXPECT_FLOAT_EQ(lake->getTransform()(i, j), identity(i, j)) << i << " " << j;
   EXPECT_FLOAT_EQ(lake->getScale().x, 256) << "the scale is not snapped";
   EXPECT_FLOAT_EQ(lake->getWorldBox().min.x, 16);
}

TEST_F(WaterBlockTest, TheDepthMapsFadeFromTheWaterLineToTheShoreDepth)
{
   makeTerrain();
   struct Case
   {
      const char *fields;
      // Alphas expected over flat ground in the water map and the shore map. They differ only in
      // the case where the depth of 10 exceeds the shore depth: at 5 the water map is at its full
      // 255, while the shore map has faded to 0.
      U8 flat, flatShore;
   } cases[] = {
      // Flat ground 10 below the surface: half the shore depth of 20.
      {"", 131, 131},                           // trunc(255 (0.03 + 0.97 x 0.5))
      {"ShoreDepth = 5;", 255, 0},              // deeper than the shore depth; twice it
      {"MinAlpha = 0.5; MaxAlpha = 0.5;", 127, 127},
      {"DepthGradient = 0.5;", 69, 69},         // trunc(255 (0.03 + 0.97 x 0.25))
   };
   for (const Case &c : cases)
   {
      WaterBlock *lake = makeLake(c.fields);
      ASSERT_TRUE(lake->getTerrain());
      GBitmap water(WaterBlock::DepthMapSize, WaterBlock::DepthMapSize, false, GBitmap::RGBA);
      GBitmap shore(WaterBlock::DepthMapSize, WaterBlock::DepthMapSize, false, GBitmap::RGBA);
      lake->fillDepthMap(water, false);
      lake->fillDepthMap(shore, true);
      // Pixel (i, j) samples world (-128 + i / 2, -128 + j / 2).
      auto alpha = [](const GBitmap &map, U32 i, U32 j) { return map.getBits()[(j * 512 + i) * 4 + 3]; };
      // Pixel (64, 400) is world (-96, 72), west of the hill and so on the flat ground.
      EXPECT_EQ(alpha(water, 64, 400), c.flat) << c.fields;
      EXPECT_EQ(alpha(shore, 64, 400), c.flatShore) << c.fields;
      EXPECT_EQ(water.getBits()[(400 * 512 + 64) * 4], 255) << "white";
      // The hill rises above the surface: the alpha at the water line.
      const U8 waterLine = std::strstr(c.fields, "MinAlpha") ? 127 : 7;
      // Pixel (256, 256) is world (0, 0), on the hill. 255 x 0.03 = 7.65 truncates to 7, and a
      // MinAlpha of 0.5 gives 127.
      EXPECT_EQ(alpha(water, 256, 256), waterLine) << c.fields;
      EXPECT_EQ(alpha(shore, 256, 256), waterLine) << c.fields;
      // The empty square (world -112 to -104) has no height: alpha 0.
      EXPECT_EQ(alpha(water, 36, 36), 0) << c.fields;
      // Frees the name Lake before the next case creates its own.
      lake->deleteObject();
   }
}

TEST_F(WaterBlockTest, TwoUpdatesOfAnUnchangedBlockCarryIdenticalBits)
{
   WaterBlock *lake = makeLake("surfaceTexture = \"game/water/surface\"; specularColor = \"0.2 0.4 0.6 1\";");
   U32 firstBits = 0, secondBits = 0;
   const std::vector<U8> first = packed(lake, &firstBits);
   const std::vector<U8> second = packed(lake, &secondBits);
   EXPECT_EQ(firstBits, secondBits);
   EXPECT_EQ(first, second);
}

TEST_F(WaterBlockTest, AGhostTakesTheServersStateFromItsUpdate)
{
   WaterBlock *lake = makeLake("liquidType = \"Quicksand\"; density = 3; viscosity = 7; tile = false;");
   U32 bits = 0;
   std::vector<U8> bytes = packed(lake, &bits);
   WaterBlock ghost;
   NetConnection connection;
   BitStream stream(bytes.data(), S32(bytes.size()));
   // The error text is static and may be left over from an earlier packet, so it is cleared before
   // the read that is checked.
   NetConnection::clearPacketError();
   ghost.unpackUpdate(&connection, &stream);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   // The ghost must read exactly the bits that were written, or whatever follows in a packet would
   // be read from the wrong place.
   EXPECT_EQ(U32(stream.getBitPosition()), bits);
   EXPECT_EQ(ghost.getLiquidType(), 7u);
   EXPECT_EQ(ghost.getDensity(), 3.0f);
   EXPECT_EQ(ghost.getViscosity(), 7.0f);
   EXPECT_FLOAT_EQ(ghost.getSurfaceHeight(), 10);
   EXPECT_FLOAT_EQ(ghost.getPosition().x, -128);
   EXPECT_FALSE(ghost.isUnderwater(Point3F(-129, 0, 0))) << "no wrap";
   // No terrain was made in this test, so no hill stands at the origin and the lake's box alone
   // decides.
   EXPECT_TRUE(ghost.isUnderwater(Point3F(0, 0, 0)));
}

TEST_F(WaterBlockTest, AnUpdateWithAnUnknownLiquidOrAWildPlaceIsAnInvalidPacket)
{
   // Liquid types 7 and 3 differ in bit 2 alone: the bit above it in the
   // update is bit 3 of the liquid type.
   U32 bits = 0;
   WaterBlock *lake = makeLake("liquidType = \"Quicksand\";");
   const std::vector<U8> seven = packed(lake, &bits);
   lake->deleteObject();
   lake = makeLake("liquidType = \"StagnantWater\";");
   const std::vector<U8> three = packed(lake, &bits);
   S32 bit = -1;
   // Finds the first bit in which the two updates differ. Bit i of the stream is bit i & 7 of byte
   // i >> 3, counted from the low end.
   for (U32 i = 0; i < bits && bit < 0; i++)
      if (((seven[i >> 3] >> (i & 7)) & 1) != ((three[i >> 3] >> (i & 7)) & 1))
         bit = S32(i);
   ASSERT_GE(bit, 0);
   // Setting bit 3 turns 7 into 15, beyond the last liquid type, without changing the length of
   // the update or any other bit.
   std::vector<U8> fifteen = seven;
   fifteen[U32(bit + 1) >> 3] |= U8(1u << ((bit + 1) & 7));

   // The unchanged update is read as well and must be accepted, which shows that the one altered
   // bit causes the refusal.
   const std::vector<U8> *updates[] = {&fifteen, &seven};
   for (const std::vector<U8> *update : updates)
   {
      std::vector<U8> bytes = *update;
      WaterBlock ghost;
      NetConnection connection;
      BitStream stream(bytes.data(), S32(bytes.size()));
      NetConnection::clearPacketError();
      ghost.unpackUpdate(&connection, &stream);
      EXPECT_STREQ(NetConnection::getPacketError(), update == &fifteen ? "Invalid packet." : "");
   }

   // A scale far beyond any world.
   lake->setScale(Point3F(256, 3e7f, 20));
   // The server packs the huge scale as it is; the refusal comes from the reading side.
   std::vector<U8> wild = packed(lake, &bits);
   WaterBlock ghost;
   NetConnection connection;
   BitStream stream(wild.data(), S32(wild.size()));
   NetConnection::clearPacketError();
   ghost.unpackUpdate(&connection, &stream);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet.");
}

TEST_F(WaterBlockTest, OnlyNamesBelowTheModPathsMayOpen)
{
   openGame();
   struct Case
   {
      // Only the name is judged, as none of these files is written. Case does not matter, a path
      // that climbs out with .. is refused although it begins with game, and gamex shares the
      // letters but not the directory.
      const char *name;
      bool opens;
   } cases[] = {
      {"game/water/surface.png", true}, {"GAME/water/surface", true},  {"other/water.png", false},
      {"/etc/water.png", false},        {"game/../../water.png", false}, {"gamex/water.png", false},
      {"c:/game/water.png", false},
   };
   for (const Case &c : cases)
      EXPECT_EQ(ResourceManager::isBelowModPaths(c.name), c.opens) << c.name;
}

TEST_F(WaterBlockTest, ToggleWireFrameSaysWhichWayItWent)
{
   WaterBlock *lake = makeLake();
   PrintCapture capture;
   method(lake, "toggleWireFrame");
   EXPECT_TRUE(lake->getFluid().isWireFrame());
   EXPECT_TRUE(capture.has("WaterBlock wire frame ENABLED"));
   capture.clear();
   method(lake, "toggleWireFrame");
   EXPECT_FALSE(lake->getFluid().isWireFrame());
   EXPECT_TRUE(capture.has("WaterBlock wire frame DISABLED"));
   capture.clear();
   // The extra argument makes the call do nothing, so the wire frame stays off as the second
   // toggle left it.
   method(lake, "toggleWireFrame", {"extra"});
   EXPECT_TRUE(lake->getFluid().isWireFrame() == false) << "two arguments exactly";
}

TEST_F(WaterBlockTest, AShapeTakesTheLiquidOnlyWhereTheLakeCoversTheGround)
{
   makeTerrain();
   WaterBlock *lake = makeLake("liquidType = \"RiverWater\"; density = 2; viscosity = 4;");
   Con::evaluateText("datablock ShapeBaseData(Wader) { drag = 0.5; density = 1; };", false, nullptr);
   ShapeBaseData *data = nullptr;
   ASSERT_TRUE(Sim::findObject("Wader", data));
   ShapeBase *shape = new ShapeBase;
   shape->setDataBlock(data);
   ASSERT_TRUE(shape->registerObject());
   Sim::getRootGroup()->addObject(shape);
   struct Case
   {
      // The second place is inside the lake's box, but the hill there rises above the surface; the
      // third is over flat ground, 10 units above the surface.
      Point3F at;
      bool wet;
   } cases[] = {{Point3F(-100, -100, 0), true}, {Point3F(16, 16, 5), false}, {Point3F(-100, -100, 20), false}};
   for (const Case &c : cases)
   {
      MatrixF place;
      place.setPosition(c.at);
      shape->setTransform(place);
      // Called after each move, since the coverage, liquid type and liquid height read below
      // belong to the shape's new place.
      shape->updateLiquidState();
      EXPECT_EQ(shape->isPointInWater(c.at), c.wet) << c.at.x << " " << c.at.z;
      EXPECT_EQ(shape->getWaterCoverage() > 0, c.wet) << c.at.x << " " << c.at.z;
      if (c.wet)
      {
         EXPECT_EQ(shape->getLiquidType(), lake->getLiquidType());
         EXPECT_FLOAT_EQ(shape->getLiquidHeight(), lake->getSurfaceHeight());
      }
   }
}
