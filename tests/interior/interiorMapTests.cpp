/*
 * Tests the scene object that shows and collides with a map file. The fixture writes a generated
 * map below a mod path, adds an object for it to the simulation, and the tests then cast rays,
 * collect collision pieces and read the object box. Portal and trigger brushes share the file with
 * solid walls, to show that they are built but do not block. Two objects outside the simulation
 * pass a network update through a buffer, and the last test writes a map from a text description
 * and parses it back.
 */
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/convexBrush.h"
#include "console/simSet.h"
#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "interior/interiorMap.h"
#include "interior/interiorMapRes.h"
#include "platform/fileSystem.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/netConnection.h"
#include "testing/printCapture.h"
#include "core/memStream.h"
#include "interior/writer/difText.h"
#include "interiorTestSupport.h"
#include "testing/serverSceneTest.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

// A map of box brushes through the map writer: each (entity class, box).
struct Brush
{
   const char *entity;
   F32 x0, y0, z0, x1, y1, z1;
   const char *texture;
};

std::string mapOf(std::initializer_list<Brush> brushes, std::initializer_list<difWriter::Property> worldspawn = {})
{
   // The brushes are added in the order given, and the tests rely on that order when they address
   // a brush by index. The worldspawn properties travel separately, which is how a geometry scale
   // gets in.
   difWriter::Dif dif;
   dif.worldspawn = worldspawn;
   for (const Brush &b : brushes)
   {
      difWriter::MapBrush brush;
      brush.entity = b.entity;
      brush.min = {b.x0, b.y0, b.z0};
      brush.max = {b.x1, b.y1, b.z1};
      brush.texture = b.texture;
      dif.brushes.push_back(brush);
   }
   return difWriter::writeMap(dif);
}

// Fixture for maps on a server scene: a test first writes a map file, then adds an object that
// loads it by name.
class InteriorMapTest : public ServerSceneTest
{
protected:
   void SetUp() override
   {
      ServerSceneTest::SetUp();
      // The directory has to exist before a map is written into it. The path is relative, so it
      // lands below the current working directory.
      ASSERT_EQ(std::system("mkdir -p game/maps"), 0);
   }

   // Writes the map below the mod path "game" and makes it known.
   static void writeMap(const std::string &path, const std::string &text)
   {
      // The file is written before the mod paths are set, since setting them is the step that
      // makes it known to the resource manager.
      TempDirectory::writeFile(path, text);
      const char *paths[] = {"game"};
      ResourceManager->setModPaths(1, paths);
   }

   // Two wall brushes at x 2..4 and 6..8, and portal and trigger brushes
   // across the way to them at x -1..1.
   static std::string twoBrushes()
   {
      // The walls come out as brushes 0 and 1, the portal as 2 and the trigger as 3. Tests depend
      // on these numbers and on the boxes.
      return mapOf({{"worldspawn", 2, -1, -1, 4, 1, 1, "stone"},
                    {"worldspawn", 6, -1, -1, 8, 1, 1, "stone"},
                    {"portal", -1, -1, -1, 1, 1, 1, "stone"},
                    {"trigger", -1, -1, -1, 1, 1, 1, "glass"}});
   }

   static InteriorMap *add(const char *file)
   {
      InteriorMap *map = new InteriorMap;
      map->setFile(file);
      // Registration is where a file that cannot be loaded shows up. The object then belongs to
      // nobody, so it is deleted here and the caller gets null.
      if (!map->registerObject())
      {
         delete map;
         return nullptr;
      }
      // From here on the root group holds the object, so tests must not delete it themselves.
      Sim::getRootGroup()->addObject(map);
      return map;
   }
};

TEST_F(InteriorMapTest, MissingFileIsNotAdded)
{
   // A valid map is in place, so the failures below are due to the names asked for and not to an
   // empty mod path.
   writeMap("game/maps/other.map", twoBrushes());
   PrintCapture capture;
   EXPECT_EQ(add("game/maps/none.map"), nullptr);
   EXPECT_TRUE(capture.hasError("Unable to load interior: game/maps/none.map"));
   // Nor a name that climbs out of the game's tree.
   EXPECT_EQ(add("../game/game/maps/other.map"), nullptr);
   EXPECT_TRUE(capture.hasError("Unable to load interior: ../game/game/maps/other.map"));
}

TEST_F(InteriorMapTest, TexturesComeFromTheFilesDirectory)
{
   // The object is not registered: setting the name is enough to fix the texture path, and the
   // file need not exist.
   InteriorMap map;
   map.setFile("game/maps/shed.map");
   EXPECT_STREQ(map.getTexturePath(), "game/maps/");
   InteriorMap bare;
   bare.setFile("shed.map");
   // A name without a directory falls back to the working directory, with a slash added.
   EXPECT_EQ(std::string(bare.getTexturePath()), std::string(Platform::getWorkingDirectory()) + "/");
   // The texture path is kept from the first name.
   bare.setFile("game/maps/shed.map");
   EXPECT_EQ(std::string(bare.getTexturePath()), std::string(Platform::getWorkingDirectory()) + "/");
}

TEST_F(InteriorMapTest, RayReportsTheNearerOfTwoBrushes)
{
   writeMap("game/maps/walls.map", twoBrushes());
   InteriorMap *map = add("game/maps/walls.map");
   ASSERT_NE(map, nullptr);
   EXPECT_EQ(map->getTypeMask(), 0x4000101u);
   RayHit hit;
   // Both directions are tried so that the order of the brushes in the file cannot decide the
   // answer. Each ray is 20 long and meets its nearer wall after 7, from -5 to 2 or from 15 to 8,
   // so t is 0.35 both times and the normal points back at the start.
   for (bool forward : {true, false})
   {
      const Point3F start(forward ? -5.0f : 15.0f, 0, 0), end(forward ? 15.0f : -5.0f, 0, 0);
      ASSERT_TRUE(map->castRay(start, end, &hit));
      EXPECT_NEAR(hit.t, forward ? 7.0f / 20.0f : 7.0f / 20.0f, 1e-4f);
      EXPECT_NEAR(hit.point.x, forward ? 2.0f : 8.0f, 1e-3f);
      EXPECT_NEAR(hit.normal.x, forward ? -1.0f : 1.0f, 1e-4f);
      EXPECT_EQ(hit.object, map);
      // A hit on a map brush carries no face number; all bits set stands for none.
      EXPECT_EQ(hit.face, U32(-1));
   }
   // Through the portal and trigger brushes alone: nothing.
   EXPECT_FALSE(map->castRay(Point3F(0, -5, 0), Point3F(0, 5, 0), &hit));
   // The object box holds every built brush.
   EXPECT_NEAR(map->getObjBox().min.x, -1.0f, 1e-4f);
   // The far end comes from the second wall, while the -1 above can only come from the portal and
   // trigger brushes: they count for the box although rays pass through them.
   EXPECT_NEAR(map->getObjBox().max.x, 8.0f, 1e-4f);
}

TEST_F(InteriorMapTest, RayFromInsideABrushIsWhatTheBrushReportsAtTheStart)
{
   writeMap("game/maps/walls.map", twoBrushes());
   InteriorMap *map = add("game/maps/walls.map");
   ASSERT_NE(map, nullptr);
   RayHit hit;
   RayHit brushHit;
   // The ray starts inside the first wall, x 2 to 4, and ends at 5, short of the second wall at 6,
   // so only brush 0 can matter.
   const Point3F start(3, 0, 0), end(5, 0, 0);
   const bool brushHits = map->getResource()->brushes[0]->castRay(start, end, &brushHit);
   // The expected result is taken from the brush itself rather than fixed here. The object passes
   // a brush's hit on only if its t is at least 0 and below 1.
   EXPECT_EQ(map->castRay(start, end, &hit), brushHits && brushHit.t >= 0.0f && brushHit.t < 1.0f);
   if (brushHits)
   {
      EXPECT_EQ(hit.t, brushHit.t);
   }
}

TEST_F(InteriorMapTest, PortalAndTriggerBrushesGiveNoPieces)
{
   writeMap("game/maps/walls.map", twoBrushes());
   InteriorMap *map = add("game/maps/walls.map");
   ASSERT_NE(map, nullptr);
   Convex querying;
   // The box overlaps all four brushes, so the count of two below is due to their type and not to
   // their place.
   map->collectConvexes(Box3F(-10, -10, -10, 10, 10, 10), &querying);
   U32 count = 0;
   // The working list is a ring whose head is the list member itself, so the walk ends on
   // returning to the head rather than at a null.
   for (ConvexWorkingLink *link = querying.workingList.workNext; link != &querying.workingList;
        link = link->workNext)
   {
      // The cast holds because this convex has collected from one InteriorMap and nothing else.
      const InteriorMapConvex *piece = static_cast<const InteriorMapConvex *>(link->convex);
      EXPECT_EQ(piece->kind, U32(MapInteriorConvexKind));
      EXPECT_LT(piece->brushIndex, 2);
      count++;
   }
   EXPECT_EQ(count, 2u);
   for (U32 brush : {2u, 3u})
      EXPECT_FALSE(map->isSolidBrush(brush));

   // Asking again adds nothing; a piece's polygons are its brush's faces.
   map->collectConvexes(Box3F(-10, -10, -10, 10, 10, 10), &querying);
   ConcretePolyList list;
   querying.workingList.workNext->convex->getPolyList(&list);
   // One polygon for each of the box's six faces.
   EXPECT_EQ(list.polygons.size(), 6u);
   EXPECT_EQ(list.currentObject, map);
   // With an identity transform and a scale of 1 the box is in map units. Either wall may come
   // first in the list, and both start at x 2 or beyond.
   const Box3F piece = querying.workingList.workNext->convex->getBoxInTransform(MatrixF(), Point3F(1, 1, 1));
   EXPECT_GE(piece.min.x, 2.0f - 1e-4f);
   querying.clearWorkingList();

   Convex onlyNear;
   // This box lies within the first wall and well short of the second. The link after the first is
   // the head again, which means exactly one piece.
   map->collectConvexes(Box3F(2.5f, -0.5f, -0.5f, 3, 0.5f, 0.5f), &onlyNear);
   ASSERT_FALSE(onlyNear.workingList.isWorkEmpty());
   EXPECT_EQ(onlyNear.workingList.workNext->workNext, &onlyNear.workingList);
   onlyNear.clearWorkingList();
}

TEST_F(InteriorMapTest, GeometryScaleDividesTheBrushes)
{
   // A scale of 2 halves the brush: x 2 to 4 becomes 1 to 2. The ray below stops at 1 as well, so
   // the collision shape shrinks together with the object box.
   writeMap("game/maps/scaled.map", mapOf({{"worldspawn", 2, -1, -1, 4, 1, 1, "stone"}}, {{"geometry_scale", "2"}}));
   InteriorMap *map = add("game/maps/scaled.map");
   ASSERT_NE(map, nullptr);
   EXPECT_NEAR(map->getObjBox().min.x, 1.0f, 1e-4f);
   EXPECT_NEAR(map->getObjBox().max.x, 2.0f, 1e-4f);
   RayHit hit;
   ASSERT_TRUE(map->castRay(Point3F(0, 0, 0), Point3F(4, 0, 0), &hit));
   EXPECT_NEAR(hit.point.x, 1.0f, 1e-3f);
}

TEST_F(InteriorMapTest, UpdateCarriesTransformScaleFileAndRenderMode)
{
   // Neither object is registered and no connection is passed, so the update depends only on the
   // mask and the stream.
   InteriorMap server;
   MatrixF place;
   place.setPosition(Point3F(10, 20, 30));
   server.setTransform(place);
   server.setScale(Point3F(2, 3, 4));
   server.setFile("game/maps/walls.map");
   server.setRenderMode(6);
   U8 buffer[512];
   BitStream out(buffer, sizeof(buffer));
   // No bit is named for the scale or the file, yet both arrive together with these two.
   server.packUpdate(nullptr, InteriorMap::TransformMask | InteriorMap::RenderModeMask, &out);

   InteriorMap ghost;
   BitStream in(buffer, sizeof(buffer));
   ghost.unpackUpdate(nullptr, &in);
   EXPECT_FLOAT_EQ(ghost.getTransform().getPosition().y, 20.0f);
   EXPECT_FLOAT_EQ(ghost.getScale().z, 4.0f);
   EXPECT_STREQ(ghost.getFile(), "game/maps/walls.map");
   EXPECT_EQ(ghost.getRenderMode(), 6u);

   // Only the render mode.
   server.setRenderMode(9);
   // The buffer is reused, which is fine because the ghost has already unpacked the first update.
   BitStream modeOut(buffer, sizeof(buffer));
   server.packUpdate(nullptr, InteriorMap::RenderModeMask, &modeOut);
   BitStream modeIn(buffer, sizeof(buffer));
   ghost.unpackUpdate(nullptr, &modeIn);
   EXPECT_EQ(ghost.getRenderMode(), 9u);
   // An update with only the render mode must leave the rest of the ghost as it was.
   EXPECT_STREQ(ghost.getFile(), "game/maps/walls.map");
}

}

namespace
{

TEST(InteriorMapWriter, WrittenMapParsesBackWithEveryBrush)
{
   // The brushes mix both texture forms and all four brush types, with a patch and a light added,
   // so one round trip covers each kind of output.
   const std::string description = "mapproperty geometry_scale 1.0\n"
                                   "brush 0 0 0 4 4 0.2 floor classic\n"
                                   "brush 0 0 0.2 0.2 4 3 plank axis\n"
                                   "brush 1 1 0.2 2 2 1 glass axis detail\n"
                                   "brush 1 3 0.2 2 4 3 stone classic portal\n"
                                   "brush 3 3 0.2 4 4 3 stone axis trigger\n"
                                   "patch floor\n"
                                   "maplight 2 2 2.5 light 200\n";
   difWriter::Dif dif;
   difWriter::Breakage breakage;
   std::string error;
   ASSERT_TRUE(difWriter::parseDifText(description, &dif, &breakage, &error)) << error;
   const std::string text = difWriter::writeMap(dif);

   interiorTest::start();
   // The capture starts after the start-up, so it holds only what the parser prints.
   PrintCapture capture;
   std::vector<uint8_t> bytes(text.begin(), text.end());
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   std::unique_ptr<InteriorMapResource> map(static_cast<InteriorMapResource *>(constructInteriorMapResource(stream)));
   ASSERT_TRUE(map);
   // Any message at all counts as a failure. The first line is read only when the check fails, so
   // an empty list is not indexed.
   EXPECT_TRUE(capture.lines.empty()) << capture.lines[0].text;
   ASSERT_EQ(map->brushes.size(), 5u) << "the patch is skipped";
   const S32 types[5] = {InteriorMapResource::StructuralBrush, InteriorMapResource::StructuralBrush,
                         InteriorMapResource::DetailBrush, InteriorMapResource::PortalBrush,
                         InteriorMapResource::TriggerBrush};
   for (U32 i = 0; i < 5; i++)
   {
      EXPECT_EQ(map->brushes[i]->status, ConvexBrush::Good) << i;
      EXPECT_EQ(map->brushes[i]->type, types[i]) << i;
   }
   EXPECT_NEAR(map->brushes[1]->bounds.max.z, 3.0f, 1e-4f);
   // Floor, plank, glass and stone: the portal and the trigger share stone, which is listed once.
   EXPECT_EQ(map->materials.size(), 4u);
   ASSERT_NE(map->worldspawn, nullptr);
   EXPECT_STREQ(map->worldspawn->getValue("geometry_scale"), "1.0");
   bool light = false;
   for (const InteriorMapResource::Entity *entity : map->entities)
      if (std::string(entity->classname) == "light")
         light = entity->getValue("origin") && std::string(entity->getValue("origin")) == "2 2 2.5";
   EXPECT_TRUE(light);
}

}
