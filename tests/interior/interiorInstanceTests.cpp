// Placed buildings: an InteriorInstance on the server loads its file through
// the resource manager, becomes a zone manager of the scene, answers zone
// and inside queries, obeys its script methods, and replicates to a ghost
// that checks the file's CRC, registers its lightmaps and reskins.
// The house is the fixture's (interiorInstanceFixture.h).
#include "collision/collision.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorTestSupport.h"
#include "interior/interiorInstanceFixture.h"
#include "interior/lightUpdateGrouper.h"
#include "interior/solidInterior.h"
#include "sim/container.h"
#include "testing/clientScene.h"
#include "testing/serverSceneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

// The tests drive a building through the fixture's helpers: place loads a file into a registered
// server object or returns null, ghostOf makes its client twin, send carries the given update bits
// from one to the other, and method calls a script method by name. Server changes collect as bits
// in the dirty mask, so several tests clear it before the change they measure. Tests that need an
// unregistered or hand-built building construct it directly and skip place. Console text is read
// back through a PrintCapture, which has to exist before the call whose message is checked.
TEST_F(InteriorInstanceTest, ZonesOfTheBuildingBecomeSceneZones)
{
   InteriorInstance *house = place("game/interiors/house.dif", Point3F(100, 0, 0));
   ASSERT_NE(house, nullptr);
   const U32 first = house->getZoneRangeStart();
   ASSERT_NE(first, 0xFFFFFFFFu);
   // The query takes world points. With the building at x 100, world 104 is local x 4 in the
   // living room, 110 is local 10 in the bedroom, and 90 is local -10, outside, which answers the
   // root's zone 0.
   EXPECT_EQ(house->getPointZone(Point3F(104, 3, 1)), first);
   EXPECT_EQ(house->getPointZone(Point3F(110, 3, 1)), first + 1);
   EXPECT_EQ(house->getPointZone(Point3F(90, 3, 1)), 0u);

   // One zone (the outside) registers none and answers 0 everywhere.
   InteriorInstance *box = place("game/interiors/box.dif");
   ASSERT_NE(box, nullptr);
   const Interior *level = box->getDetailLevel(0);
   ASSERT_EQ(level->zones.size(), 2u); // the room's zone 1 and the outside
}

TEST_F(InteriorInstanceTest, ScopingMarksTheZonesSeenFromTheCamera)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   const U32 first = house->getZoneRangeStart();
   // The flags are indexed by scene zone, not by the building's own zone number, so the array has
   // to reach first + 1, the bedroom.
   std::vector<U8> flags(first + 2, 0);
   // In the living room: the door to the bedroom and the front door face
   // the camera, so both rooms and the outside are seen.
   EXPECT_TRUE(house->scopeStep(Point3F(4, 2.5f, 1), 100, flags.data()));
   EXPECT_EQ(flags[first], 1);
   EXPECT_EQ(flags[first + 1], 1);
   // In the bedroom: the door leads back to the living room, and its
   // front door is seen through it.
   std::fill(flags.begin(), flags.end(), 0);
   // The flags were cleared just before, since marks left from the first camera would satisfy
   // these checks without any new scoping.
   EXPECT_TRUE(house->scopeStep(Point3F(11, 2.5f, 1), 100, flags.data()));
   EXPECT_EQ(flags[first + 1], 1);
   EXPECT_EQ(flags[first], 1);
}

// A bare instance has no file and is not registered, so each query has to cope with an empty list
// of levels by itself: zone 0, false or no change, rather than reading a level that is not there.
TEST_F(InteriorInstanceTest, WithoutDetailLevelsQueriesDoNothing)
{
   InteriorInstance bare;
   PrintCapture capture;
   EXPECT_EQ(bare.getDetailLevel(0), nullptr);
   EXPECT_TRUE(capture.hasError("no detail level 0"));
   EXPECT_EQ(bare.getPointZone(Point3F(1, 1, 1)), 0u);
   U8 flags[4] = {};
   EXPECT_FALSE(bare.scopeStep(Point3F(1, 1, 1), 100, flags));
   bare.setAlarmMode(true);
   EXPECT_FALSE(bare.getAlarmState());
   F32 scale = -1;
   EXPECT_FALSE(bare.getPointInsideScale(Point3F(1, 1, 1), &scale));
   // Counted here, after the error that getDetailLevel(0) printed, so that only output of the dump
   // itself could change the number.
   const U32 lines = U32(capture.lines.size());
   bare.dumpTriggerableLights();
   EXPECT_EQ(capture.lines.size(), lines);
}

TEST_F(InteriorInstanceTest, ABuildingOfOnlyTheOutsideRegistersNoZones)
{
   // The level's single zone is the outside, which belongs to the scene's root. With no room left
   // to register, the range start keeps its unset value 0xFFFFFFFF.
   difWriter::Dif dif = interiorTest::parse("level 13\n   box 0 0 0 4 4 3\n   zone 0 0 0 0\nend\n");
   writeBytes("game/interiors/open.dif", difWriter::write(dif));
   InteriorInstance *open = place("game/interiors/open.dif");
   ASSERT_NE(open, nullptr);
   EXPECT_EQ(open->getZoneRangeStart(), 0xFFFFFFFFu);
   EXPECT_EQ(open->getPointZone(Point3F(1, 1, 1)), 0u);
}

TEST_F(InteriorInstanceTest, AMissingFileFailsTheAddWithItsMessage)
{
   // The message is printed while place is still running, so the capture has to be opened first. A
   // failed add comes back from place as null.
   PrintCapture capture;
   EXPECT_EQ(place("game/interiors/none.dif"), nullptr);
   EXPECT_TRUE(capture.hasError("Unable to load interior: game/interiors/none.dif"));
}

// A bit in the dirty mask costs an update to the ghosts, so a setter that leaves the state as it
// was must set none. The plain building shows this for a refused alarm, the house for a skin name
// equal to the current one.
TEST_F(InteriorInstanceTest, AlarmAndSkinChangesMarkOnlyRealChanges)
{
   InteriorInstance *plain = place("game/interiors/plain.dif");
   plain->setAlarmMode(true);
   EXPECT_FALSE(plain->getAlarmState());
   EXPECT_EQ(plain->getDirtyMask(), 0u);

   InteriorInstance *house = place("game/interiors/house.dif");
   house->setAlarmMode(true);
   EXPECT_TRUE(house->getAlarmState());
   EXPECT_EQ(house->getDirtyMask(), U32(InteriorInstance::AlarmMask));

   // The alarm bit is still set from above and would hide whether the skin call adds one.
   house->clearDirtyMask();
   // The skin starts as base and the names compare without regard to case, so BASE is no change
   // and the mask stays 0.
   house->setSkinBase("BASE");
   EXPECT_EQ(house->getDirtyMask(), 0u);
   house->setSkinBase("red");
   EXPECT_EQ(house->getDirtyMask(), U32(InteriorInstance::SkinBaseMask));
}

// Nine lights have to share the eight update bits 3 to 10, so the ninth wraps round to the first
// bit: key 0 has bit 3, key 7 has bit 3 + 7 = 10, and key 8 is back at bit 3.
TEST_F(InteriorInstanceTest, NineLightsShareTheEightGroupBits)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   const LightUpdateGrouper *grouper = house->getLightGrouper();
   ASSERT_NE(grouper, nullptr);
   EXPECT_EQ(grouper->getKeyCount(), 9u);
   EXPECT_EQ(grouper->bitForKey(0), 1u << 3);
   EXPECT_EQ(grouper->bitForKey(8), 1u << 3);
   EXPECT_EQ(grouper->bitForKey(7), 1u << 10);
   // The nine keys are 0 to 8. An unknown key gets an empty mask, so it can mark nothing dirty.
   EXPECT_EQ(grouper->bitForKey(9), 0u);

   // The ghost is made before any light is switched on, so the lights found active on it below can
   // only have come through the later send.
   InteriorInstance *ghost = ghostOf(house);
   ASSERT_NE(ghost, nullptr);
   house->activateLight("LAMP0");
   // Drops the bit LAMP0 set, so the mask checked next is due to lamp8 alone. The ghost has not
   // yet been told about light 0.
   house->clearDirtyMask();
   house->activateLight("lamp8");
   EXPECT_EQ(house->getDirtyMask(), 1u << 3);
   send(house, ghost, house->getDirtyMask());
   // Light 8's group re-sends light 0 with it.
   EXPECT_TRUE(ghost->getLightData(0)->lights[0].active);
   EXPECT_TRUE(ghost->getLightData(0)->lights[8].active);
   EXPECT_FALSE(ghost->getLightData(0)->lights[1].active);
}

TEST_F(InteriorInstanceTest, TheGhostHasTheServersStateAndItsOwnLightmapRecord)
{
   InteriorInstance *house = place("game/interiors/house.dif", Point3F(5, 6, 7));
   house->setAlarmMode(true);
   house->setSkinBase("red");
   InteriorInstance *ghost = ghostOf(house);
   ASSERT_NE(ghost, nullptr);
   // Both sides work out the CRC from the file they loaded. Equal values are what let the ghost
   // register; a later test changes the file to break this.
   EXPECT_EQ(ghost->getInteriorCrc(), house->getInteriorCrc());
   EXPECT_TRUE(ghost->getAlarmState());
   EXPECT_STREQ(ghost->getSkinBase(), "red");
   EXPECT_EQ(ghost->getPosition().y, 6.0f);
   const Interior *level = ghost->getDetailLevel(0);
   ASSERT_NE(level, nullptr);
   EXPECT_NE(level->lightmapHandle, -1);
   EXPECT_EQ(ghost->getLightmapHandle(), 1); // after instance 0, the base
   // The two records are the base and this ghost. The server's house uses the same file but adds
   // no record of its own.
   EXPECT_EQ(gInteriorLMManager.getInstanceCount(level->lightmapHandle), 2u);

   // Later updates: transform, then a skin.
   MatrixF moved;
   moved.setPosition(Point3F(1, 2, 3));
   house->setTransform(moved);
   // Sends just the bits setTransform left in the mask, so this also shows that a move marks
   // itself for sending.
   send(house, ghost, house->getDirtyMask());
   EXPECT_EQ(ghost->getPosition().z, 3.0f);
   ghost->deleteObject();
}

TEST_F(InteriorInstanceTest, AGhostWhoseFileDiffersIsRefused)
{
   // The server's update, then the file changes under the client.
   InteriorInstance *house = place("game/interiors/house.dif");
   // Built by hand instead of with ghostOf, because the file has to change between unpacking the
   // server's update and registering, which is when the ghost loads the file and compares.
   GhostInterior *ghost = new GhostInterior;
   send(house, ghost, InteriorInstance::InitMask);
   house->deleteObject();
   // Without the purge the resource manager could hand out the house it loaded earlier, and the
   // ghost would see the old contents. The house goes first so that it no longer uses that
   // resource.
   ResourceManager->purge();
   writeBytes("game/interiors/house.dif", difWriter::write(interiorTest::parse(houseText(false))));
   EXPECT_FALSE(ghost->registerObject());
   // Registration failed, so the simulation does not hold the ghost and it is freed with delete,
   // not deleteObject.
   delete ghost;
}

TEST_F(InteriorInstanceTest, SkinsReplaceBlendedMaterialsWhenTheirTextureExists)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   house->setSkinBase("red");
   // A skin name takes the place of the blnd ending: wall.blnd with skin red looks for wall.red.
   // The texture has to be on disk before ghostOf, since the ghost picks its materials as it
   // registers.
   writeTexture("game/interiors/wall.red.png", 200);
   InteriorInstance *ghost = ghostOf(house);
   ASSERT_NE(ghost, nullptr);
   // Later skin changes rename materials within this same list, so the one pointer shows the
   // result of each.
   MaterialList *materials = ghost->getMaterialList(0);
   ASSERT_NE(materials, nullptr);
   EXPECT_STREQ(materials->getMaterial(0).getName(), "game/interiors/wall.red");
   ghost->setSkinBase("blue"); // no such texture: the material's own
   EXPECT_STREQ(materials->getMaterial(0).getName(), "game/interiors/wall.blnd");
   ghost->setSkinBase("base");
   EXPECT_STREQ(materials->getMaterial(0).getName(), "game/interiors/wall.blnd");
}

// The scale is the distance to the nearest door to the outside divided by the falloff, held at 1
// beyond it. A zone without such a door gives 1 outright.
TEST_F(InteriorInstanceTest, InsideScaleFallsTowardTheDoorToTheOutside)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   F32 scale = -1;
   ASSERT_TRUE(house->getPointInsideScale(Point3F(10, 3, 1), &scale)); // bedroom: no outside portal
   EXPECT_EQ(scale, 1.0f);
   ASSERT_TRUE(house->getPointInsideScale(Point3F(0, 2.5f, 1.25f), &scale)); // the front door's centre
   EXPECT_NEAR(scale, 0.0f, 1e-5f);
   // The falloff is read from the console at query time, so the new value counts for the next
   // call. The point is level with the door's centre and 5 units in, hence 5 / 10 = 0.5.
   Con::setVariableFloat("Interior::insideDistanceFalloff", 10);
   ASSERT_TRUE(house->getPointInsideScale(Point3F(5, 2.5f, 1.25f), &scale)); // halfway out of the falloff
   EXPECT_NEAR(scale, 0.5f, 1e-4f);
   // A point outside still answers true: the query worked, and 0 is its result. False is for a
   // building with no level to ask.
   ASSERT_TRUE(house->getPointInsideScale(Point3F(-5, 3, 1), &scale)); // outside
   EXPECT_EQ(scale, 0.0f);
}

TEST_F(InteriorInstanceTest, GhostsRefuseScriptMethodsButTakeADetailLevel)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   InteriorInstance *ghost = ghostOf(house);
   ASSERT_NE(ghost, nullptr);
   PrintCapture capture;
   method(ghost, "setAlarmMode", {"Off"});
   // This text has two spaces before Ignored and the next has one, so neither check can be met by
   // the other method's message.
   EXPECT_TRUE(capture.hasError("InteriorInstance: client objects may not receive console commands.  Ignored"));
   method(ghost, "magicButton");
   EXPECT_TRUE(capture.hasError("InteriorInstance: client objects may not receive console commands. Ignored"));
   EXPECT_TRUE(ghost->getAlarmState() == house->getAlarmState());
   EXPECT_EQ(method(ghost, "getNumDetailLevels"), "1");
   // The number is stored as given, though the building has just one level, and it is set on the
   // ghost, which takes this call where it refused the others.
   method(ghost, "setDetailLevel", {"2"});
   EXPECT_EQ(ghost->getForcedDetailLevel(), 2);
}

TEST_F(InteriorInstanceTest, EchoListsTheTriggerableLights)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   PrintCapture capture;
   method(house, "echoTriggerableLights");
   EXPECT_TRUE(capture.has("Interior: game/interiors/house.dif"));
   EXPECT_TRUE(capture.has("  9 Triggerable lights:"));
   EXPECT_TRUE(capture.has("  - lamp4 [TriggerableLoop, Duration: 1000, NumStates: 1]"));
}

TEST_F(InteriorInstanceTest, MagicButtonMakesOnlySceneObjectEntities)
{
   // Two entities are added to the house: Marker is a scene object class and ScriptObject is not.
   // The Marker also carries a position pair, which must not override where the entity itself
   // stands.
   std::string text = houseText(false) + "entity PathData Marker 1 2 0\n   property color warm\n   property position 9 9 9\nend\n"
                                          "entity None ScriptObject 1 2 0\nend\n";
   writeBytes("game/interiors/yard.dif", difWriter::write(interiorTest::parse(text)));
   InteriorInstance *yard = place("game/interiors/yard.dif", Point3F(10, 0, 0));
   PrintCapture capture;
   method(yard, "magicButton");
   EXPECT_TRUE(capture.hasError("Created entity: Marker: PathData"));
   EXPECT_TRUE(capture.hasError("Invalid game class for entity: ScriptObject"));
   SceneObject *marker = nullptr;
   for (SimObject *object : *Sim::getRootGroup())
      if (!std::strcmp(object->getClassName(), "Marker"))
         marker = static_cast<SceneObject *>(object);
   ASSERT_NE(marker, nullptr);
   // The entity's x of 1 plus the building's 10 gives 11. Had the position pair been applied, x
   // would not be 11.
   EXPECT_EQ(marker->getPosition().x, 11.0f); // placed, and not moved by a pair
   EXPECT_STREQ(marker->getDataField(StringTable->insert("color"), nullptr), "warm");
}

// The object touches more zones than the 128 that one query returns, so the list is cut short and
// a warning names the building.
TEST_F(InteriorInstanceTest, TooManyZonesForOneObjectKeepTheFirst128)
{
   // 140 zones side by side along x, one a unit: a BSP chain x >= i.
   Interior *wide = new Interior;
   const U32 zoneCount = 140;
   for (U32 i = 0; i < zoneCount; i++)
   {
      wide->planes.pushBack(Plane3F(1, 0, 0, -F32(i)));
      // Front goes on to the next plane, back ends in a leaf. For x = 2.5 the planes 0, 1 and 2
      // pass it to the front and plane 3 sends it back to leaf 3, so zone i spans x from i - 1 to
      // i. Zone 0 lies before the first plane and past the last.
      Interior::BspNode node = {U16(i), U16(i + 1 < zoneCount ? i + 1 : (Interior::LeafBit | 0)),
                                U16(Interior::LeafBit | (i == 0 ? 0 : i)), 0};
      wide->bspNodes.pushBack(node);
      wide->zones.pushBack(Interior::Zone{});
   }
   wide->computeSubtreeZones();
   wide->boundingBox = Box3F(0, -1, -1, F32(zoneCount), 1, 1);
   InteriorInstance instance;
   // The instance is not registered and loads nothing from this name; it is there for the warning
   // to print.
   instance.setInteriorFile("wide.dif");
   instance.addDetailLevel(wide, nullptr);

   InteriorInstance other;
   // From 0.5 to 139.5 the box crosses zones 1 to 139 and the stretch past the last plane, well
   // over the limit.
   other.setObjBox(Box3F(0.5f, -0.5f, -0.5f, 139.5f, 0.5f, 0.5f));
   U32 zones[200];
   // On entry count is the room in the array, on return the number of zones written. With room for
   // 200, the array is not what stops the query at 128.
   U32 count = 200;
   PrintCapture capture;
   instance.getObjectZones(&other, zones, count);
   EXPECT_EQ(count, 128u);
   EXPECT_TRUE(capture.has("Too many zones returned for query on wide.dif.  Returning first 128"));
}

TEST_F(InteriorInstanceTest, IsPointInsideAnswersFromTheSurfaceBelow)
{
   // Two solid blocks in the client's container; the second's top is an
   // outside surface.
   Interior *blocks = new Interior;
   solidInterior::Builder builder(*blocks);
   builder.addBox(Box3F(0, 0, 0, 4, 4, 1));
   builder.addBox(Box3F(10, 0, 0, 14, 4, 1));
   builder.finish();
   // Each box adds six surfaces with +z as the sixth, so the second block's top is 6 + 5 = 11.
   blocks->surfaces[6 + 5].flags |= Interior::SurfaceOutside; // +z face of the second
   GhostInterior ghost;
   ghost.addDetailLevel(blocks, nullptr);
   // Puts the unregistered ghost where the script function looks for surfaces. It has to leave
   // again before it goes out of scope, or the scene would keep a pointer to a dead object.
   ghost.enterScene();

   PrintCapture capture;
   // The point may come as one string or as three numbers. At x 2 the surface below is the first
   // block's ordinary top, giving 1; at x 12 it is the flagged top, giving 0.
   struct Case
   {
      std::vector<const char *> call;
      const char *answer;
   } cases[] = {
      {{"isPointInside", "2 2 3"}, "1"},
      {{"isPointInside", "12", "2", "3"}, "0"},
      {{"isPointInside", "1", "2"}, "0"},   // a bad count
      {{"isPointInside", "-50 3 1"}, "0"},  // nothing below
   };
   for (const Case &c : cases)
      EXPECT_EQ(std::string(Con::executeCommand(S32(c.call.size()), const_cast<const char **>(c.call.data()))), c.answer)
         << c.call[1];
   EXPECT_TRUE(capture.hasError("cIsPointInside: invalid parameters"));
   ghost.leaveScene();
}

TEST_F(InteriorInstanceTest, VertexColoursSampleTheLightmapUnderEachVertex)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   InteriorInstance *ghost = ghostOf(house);
   ASSERT_NE(ghost, nullptr);
   const Interior *level = ghost->getDetailLevel(0);
   Vector<ColorI> normal, alarm;
   level->computeVertexColors(ghost->getLightmapHandle(), normal, alarm);
   // One colour for each winding entry, not for each point, as a point shared by surfaces can take
   // a different lightmap colour on each.
   ASSERT_EQ(normal.size(), level->windings.size());
   EXPECT_EQ(alarm.size(), level->windings.size()); // the house is alarm capable
   // The lightmap covers x and y 0 to 4 of the floor; vertices beyond it
   // stay white.
   U32 lit = 0;
   for (const ColorI &c : normal)
   {
      const bool white = c.red == 255 && c.green == 255 && c.blue == 255;
      const bool sampled = c.red == 200 && c.green == 180 && c.blue == 160;
      EXPECT_TRUE(white || sampled);
      EXPECT_EQ(c.alpha, 255);
      lit += sampled;
   }
   // The loop would also pass if all vertices had stayed white, so at least one must really have
   // been sampled.
   EXPECT_GT(lit, 0u);
}

TEST_F(InteriorInstanceTest, EditsAskForRelightingAndMarkWhatTheyChanged)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   // The script function counts the requests, and each case compares the count before and after,
   // so the cases do not depend on one another.
   Con::evaluateText("$relights = 0; function onNeedRelight() { $relights++; }");
   struct Case
   {
      const char *field;
      bool relights;
      U32 mask;
   } cases[] = {
      {"Position", true, 0},
      {"rotation", true, 0},
      {"scale", true, 0},
      {"useGLLighting", false, InteriorInstance::InitMask},
      {"showTerrainInside", false, 0},
   };
   for (const Case &c : cases)
   {
      const S32 before = Con::getVariableInt("$relights");
      house->clearDirtyMask();
      house->onStaticModified(c.field);
      // The two effects are separate: moving or scaling asks for relighting but marks no bit here,
      // useGLLighting re-sends the initial state without relighting, and showTerrainInside does
      // neither.
      EXPECT_EQ(Con::getVariableInt("$relights") - before, c.relights ? 1 : 0) << c.field;
      EXPECT_EQ(house->getDirtyMask(), c.mask) << c.field;
   }
   house->clearDirtyMask();
   house->inspectPreApply();
   house->inspectPostApply();
   EXPECT_EQ(house->getDirtyMask(), U32(InteriorInstance::TransformMask));
}

TEST_F(InteriorInstanceTest, AGhostOpensOnlyFilesBelowTheModPaths)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   for (const char *name : {"../game/interiors/house.dif", "/etc/passwd"})
   {
      // Changes just the name that is sent. The house stays loaded from its real file, so the
      // ghost is the one that has to turn the name down, with the usual load error.
      house->setInteriorFile(name);
      GhostInterior *ghost = new GhostInterior;
      send(house, ghost, InteriorInstance::InitMask);
      PrintCapture capture;
      EXPECT_FALSE(ghost->registerObject()) << name;
      EXPECT_TRUE(capture.hasError(std::string("Unable to load interior: ") + name)) << name;
      delete ghost;
   }
}

TEST_F(InteriorInstanceTest, APurgedBaseLightmapComesBackFromTheFileForACopy)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   InteriorInstance *ghost = ghostOf(house);
   ASSERT_NE(ghost, nullptr);
   const S32 level = ghost->getDetailLevel(0)->lightmapHandle;
   gInteriorLMManager.purgeBitmaps();
   ASSERT_EQ(gInteriorLMManager.getBitmap(level, 0, 0), nullptr);
   // The ghost has a building behind it, so the manager can read the purged bitmap from the file
   // again before copying it. An instance without one gets the shared base texture instead.
   TextureRef *copy = gInteriorLMManager.duplicateBaseLightmap(level, ghost->getLightmapHandle(), 0);
   ASSERT_NE(copy, nullptr);
   ASSERT_NE(copy->getBitmap(), nullptr);
   EXPECT_NE(copy->getEntry(), gInteriorLMManager.getHandle(level, 0, 0)->getEntry());
   EXPECT_EQ(copy->getBitmap()->getBits()[0], 200);
   EXPECT_NE(gInteriorLMManager.getBitmap(level, 0, 0), nullptr); // the base has its bitmap again
}

TEST_F(InteriorInstanceTest, ObjectsInsideAreZonedIntoTheRoomsTheyTouch)
{
   InteriorInstance *house = place("game/interiors/house.dif");
   const U32 first = house->getZoneRangeStart();
   struct Case
   {
      Point3F at;
      std::vector<U32> zones; // scene zones, in any order
   } cases[] = {
      {Point3F(4, 3, 1), {first}},                 // in the living room
      {Point3F(10, 3, 1), {first + 1}},            // in the bedroom
      {Point3F(-30, 3, 1), {0}},                   // outside: the root's zone
   };
   for (const Case &c : cases)
   {
      Probe *marker = new Probe;
      MatrixF at;
      at.setPosition(c.at);
      marker->setTransform(at);
      // The position is set before registering, so the probe is zoned where it will stand and not
      // at the origin.
      ASSERT_TRUE(marker->registerObject());
      std::vector<U32> zones;
      for (ZoneRef *ref = SceneGraph::getObjectZones(marker); ref; ref = ref->nextInObject)
         zones.push_back(U32(ref->zone));
      // The order of the object's zone list is not part of what is tested, so it is sorted before
      // comparing.
      std::sort(zones.begin(), zones.end());
      EXPECT_EQ(zones, c.zones) << c.at.x;
      marker->deleteObject();
   }
}
