// PlayerData: field validation, the action list built from the player shape
// and the network form.
#include "playerTestSupport.h"

#include "console/simManager.h"
#include "sim/decalData.h"
#include "core/bitStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
   /// The player shape's description with one text replaced (all of it when
   /// the text is not found).
   std::string editedShape(const std::string &from, const std::string &to)
   {
      // The first match alone is replaced. The tests search for a name with its trailing space, so
      // that a longer name starting the same way does not match.
      std::string text = gameScript("shapes/player.txt");
      const size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos)
         text.replace(at, from.size(), to);
      return text;
   }
}

class PlayerDataTest : public PlayerTestBase
{
protected:
   /// Writes the description as game/shapes/<name>.dts and a PlayerData on
   /// it.
   PlayerData *dataOnShape(const char *name, const std::string &description, const std::string &fields = "")
   {
      // The text is parsed into a shape, written out in binary, saved as a file and then loaded
      // through a datablock like any other shape, so the tests go through the real loading path.
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      EXPECT_TRUE(shapeWriter::parseShapeText(description, &shape, &breakage, &error)) << error;
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      const std::string path = std::string("game/shapes/") + name + ".dts";
      // Built from the byte range and not from a C string, as the binary form can hold zero bytes.
      TempDirectory::writeFile(path, std::string(bytes.begin(), bytes.end()));
      // The paths are set again after the file is written, so that the resource manager knows of
      // it before the datablock asks for the shape. The temporary vector lives until the call
      // returns.
      ResourceManager->setModPaths(1, std::vector<const char *>{"game"}.data());
      eval(std::string("datablock PlayerData(") + name + ") { shapeFile = \"" + path + "\"; " + fields + " };");
      // Starts as null, which the callers test for before they use the result.
      PlayerData *data = nullptr;
      Sim::findObject(name, data);
      return data;
   }
};

TEST_F(PlayerDataTest, PreloadPutsOutOfRangeFieldsInRange)
{
   // One function per case reads the field and converts it to F32, so integer and float fields
   // share a table.
   struct Case
   {
      const char *fields;
      std::function<F32(const PlayerData &)> value;
      F32 expected;
      const char *message;   // printed, or null for none
   };
   const char *recover = "PlayerData:: Recover delay exceeds range (0-127)";
   const char *jump = "PlayerData:: Jump delay exceeds range (0-127)";
   auto recoverDelay = [](const PlayerData &d) { return F32(d.recoverDelay); };
   auto jumpDelay = [](const PlayerData &d) { return F32(d.jumpDelay); };
   auto pickup = [](const PlayerData &d) { return d.pickupRadius; };
   // The delays are held to 0 to 127 with a message, and 127 itself passes in silence. The other
   // fields are corrected without one: a maximum jump speed equal to the minimum of 10 becomes
   // 10.1, the minimum jump energy rises to the drain of 5, and the pickup radius stays between 1
   // and 2 here.
   const Case cases[] = {
      {"recoverDelay = 200;", recoverDelay, 127, recover},
      {"recoverDelay = 127;", recoverDelay, 127, nullptr},
      {"recoverDelay = -4;", recoverDelay, 0, recover},
      {"jumpDelay = 300;", jumpDelay, 127, jump},
      {"jumpDelay = -1;", jumpDelay, 0, jump},
      {"minJumpSpeed = 10; maxJumpSpeed = 10;", [](const PlayerData &d) { return d.maxJumpSpeed; }, 10.1f, nullptr},
      {"jumpEnergyDrain = 5; minJumpEnergy = 2;", [](const PlayerData &d) { return d.minJumpEnergy; }, 5, nullptr},
      {"pickupRadius = 0;", pickup, 1, nullptr},
      {"pickupRadius = 3;", pickup, 2, nullptr},
      {"pickupRadius = 1.5;", pickup, 1.5f, nullptr},
   };
   S32 index = 0;
   for (const Case &c : cases)
   {
      // A new capture for each case, so a message printed for an earlier one cannot satisfy this
      // one.
      PrintCapture capture;
      // Each case gets its own name, Clamped0 and up, so that every pass creates a new datablock.
      const std::string name = "Clamped" + std::to_string(index++);
      PlayerData *data = playerData(name.c_str(), c.fields);
      ASSERT_NE(data, nullptr) << c.fields;
      // Compared with a few steps of rounding allowed, since sums such as 10 + 0.1 are not exact
      // in floating point.
      EXPECT_FLOAT_EQ(c.value(*data), c.expected) << c.fields;
      if (c.message)
         EXPECT_TRUE(capture.has(c.message)) << c.fields;
      else
         EXPECT_FALSE(capture.has("exceeds range")) << c.fields;
   }
}

TEST_F(PlayerDataTest, ActionListHoldsTheTableThenTheShapesOtherSequences)
{
   PlayerData *data = playerData("Runner");
   ASSERT_NE(data, nullptr);
   const char *table[] = {"root", "run", "back", "side", "fall", "jump", "standjump", "land"};
   const char *others[] = {"look", "head", "headside", "death1", "wave"};
   // Eight table entries plus five others. The check is fatal because the loops below index the
   // list up to 12.
   ASSERT_EQ(data->actionCount, 13u);
   for (U32 i = 0; i < 8; i++)
   {
      EXPECT_STREQ(data->actionList[i].name, table[i]);
      // A sequence of -1 would mean that the shape has none for this entry.
      EXPECT_NE(data->actionList[i].sequence, -1) << table[i];
   }
   for (U32 i = 0; i < 5; i++)
   {
      EXPECT_STREQ(data->actionList[8 + i].name, others[i]);
      EXPECT_FALSE(data->actionList[8 + i].velocityScale);
   }
   // The movement animations take their direction and speed from the ground.
   const PlayerData::ActionAnimation &run = data->actionList[PlayerData::RunForwardAnim];
   // The run's ground moves 4 units along +y in the shape, and that gives both the speed of 4 and
   // the direction.
   EXPECT_NEAR(run.speed, 4, 0.01f);
   EXPECT_NEAR(run.direction.y, 1, 1e-4f);
   EXPECT_TRUE(run.velocityScale);
   EXPECT_NEAR(data->actionList[PlayerData::BackBackwardAnim].direction.y, -1, 1e-4f);
   EXPECT_NEAR(data->actionList[PlayerData::SideLeftAnim].direction.x, -1, 1e-4f);
   EXPECT_NEAR(data->actionList[PlayerData::SideLeftAnim].speed, 3, 0.01f);
   // A table entry with no direction of its own and no ground has speed 0; a
   // death entry never moves.
   EXPECT_EQ(data->actionList[PlayerData::RootAnim].speed, 0);
   // Entry 11 is the eight of the table plus 3 in the second list, which is death1.
   EXPECT_TRUE(data->actionList[11].death);
   EXPECT_EQ(data->actionList[11].speed, 0);
   // The first entry after the table, look.
   EXPECT_EQ(data->lookAction, 8);
   for (S32 node : data->spineNode)
      EXPECT_NE(node, -1);
   EXPECT_EQ(data->shadowNode, data->spineNode[0]);
   // This shape has no recoil sequences, and their slots say so with -1.
   for (S32 sequence : data->recoilSequence)
      EXPECT_EQ(sequence, -1);
   // The limits are kept as cosines, so that a surface normal's z can be compared with them
   // directly: 80 degrees becomes 0.174 and 78 becomes 0.208.
   EXPECT_NEAR(data->runSurfaceCos, std::cos(80 * 3.14159265f / 180), 1e-6f);
   EXPECT_NEAR(data->jumpSurfaceCos, std::cos(78 * 3.14159265f / 180), 1e-6f);
}

TEST_F(PlayerDataTest, ShapeVariantsChangeTheirEntries)
{
   // No "run": entry 1 stands without a sequence and nothing is skipped.
   PlayerData *noRun = dataOnShape("NoRun", editedShape("sequence run ", "sequence sprint "));
   ASSERT_NE(noRun, nullptr);
   EXPECT_EQ(noRun->actionList[PlayerData::RunForwardAnim].sequence, -1);
   // The table keeps its eight slots even when one has no sequence. The renamed sprint is not a
   // table name, so it joins the others and makes 14, standing at 8 because the shape lists it
   // before look.
   ASSERT_EQ(noRun->actionCount, 14u);
   EXPECT_STREQ(noRun->actionList[8].name, "sprint");

   // A "run" that does not move the ground keeps the table's direction at
   // speed 1 and loses its speed-matched rate.
   PlayerData *still = dataOnShape("StillRun", editedShape("   ground 0 0 0 32767 0 4 0\n", ""));
   ASSERT_NE(still, nullptr);
   const PlayerData::ActionAnimation &run = still->actionList[PlayerData::RunForwardAnim];
   // Exact comparisons, as these values come straight from the table and are not measured from the
   // shape.
   EXPECT_EQ(run.speed, 1);
   EXPECT_EQ(run.direction.y, 1);
   EXPECT_FALSE(run.velocityScale);

   // Death by name, in any case; no "look" leaves lookAction at 0.
   PlayerData *renamed =
      dataOnShape("Renamed", editedShape("sequence death1 ", "sequence DEATH_FORWARD "));
   ASSERT_NE(renamed, nullptr);
   // Renaming leaves the sequence in its place, so it is still entry 11.
   EXPECT_STREQ(renamed->actionList[11].name, "DEATH_FORWARD");
   EXPECT_TRUE(renamed->actionList[11].death);
   PlayerData *noLook = dataOnShape("NoLook", editedShape("sequence look ", "sequence peek "));
   ASSERT_NE(noLook, nullptr);
   // Index 0 is also root's entry, so a lookAction of 0 has to be read as having no look.
   EXPECT_EQ(noLook->lookAction, 0);
}

TEST_F(PlayerDataTest, ActionListStopsAtItsSizeWithOneWarning)
{
   std::string text = gameScript("shapes/player.txt");
   // With the 13 ordinary entries in front, extra0 lands at index 13 and extra506 at 519, the last
   // place. The remaining 13 of the 520 do not fit.
   for (S32 i = 0; i < 520; i++)
      text += "sequence extra" + std::to_string(i) + " 1 duration 1\n   rotation root 0 0 0 32767\nend\n";
   // Capturing starts before the datablock is made, since the warning is printed while its list is
   // built.
   PrintCapture capture;
   PlayerData *data = dataOnShape("Crowded", text);
   ASSERT_NE(data, nullptr);
   EXPECT_EQ(data->actionCount, U32(PlayerData::MaxActions));
   EXPECT_STREQ(data->actionList[PlayerData::MaxActions - 1].name, "extra506");
   // Lines are counted by the shape's file name, so the 13 dropped sequences together must give a
   // single one.
   U32 warnings = 0;
   for (const PrintCapture::Line &line : capture.lines)
      if (line.text.find("Crowded.dts") != std::string::npos)
         warnings++;
   EXPECT_EQ(warnings, 1u);
}

TEST_F(PlayerDataTest, NetworkFormRoundTripsBitForBit)
{
   // Both datablocks are made first, so that the player's data can refer to them by name when it
   // loads.
   eval("datablock DecalData(Footprint) { textureName = \"decal\"; };"
        "datablock SplashData(Splashy) { ejectionFreq = 5; };");
   PlayerData *data = playerData("Sent", "runForce = 300; maxSideSpeed = 4.5; recoverDelay = 20; jumpDelay = 9; "
                                         "boundingBox = \"1.2 0.8 2\"; decalData = Footprint; renderFirstPerson = false; "
                                         "groundImpactShakeAmp = \"1 2 3\"; minImpactSpeed = 30; splash = Splashy;");
   ASSERT_NE(data, nullptr);
   ASSERT_NE(data->decalData, nullptr);
   ASSERT_NE(data->splash, nullptr);
   // Zeroed, because the last byte compared may have bits that neither stream wrote.
   U8 first[1024] = {}, second[1024] = {};
   BitStream out(first, sizeof(first));
   data->packData(&out);
   ASSERT_TRUE(out.isValid());

   PlayerData received;
   BitStream in(first, sizeof(first));
   received.unpackData(&in);
   // Reading must end at the very bit where writing stopped; otherwise whatever follows in the
   // stream would be misread.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_EQ(received.runForce, 300);
   EXPECT_EQ(received.jumpDelay, 9);
   EXPECT_FALSE(received.renderFirstPerson);
   EXPECT_EQ(received.boundingBox.x, 1.2f);
   // Unpacking leaves the decal as an id. The pointer is looked up later, by preload.
   EXPECT_EQ(received.decalId, S32(data->decalData->getId()));

   // A block read from the network and not preloaded sends the ids it holds.
   BitStream again(second, sizeof(second));
   received.packData(&again);
   // Fatal, because the comparison below takes its length from the first stream.
   ASSERT_EQ(again.getBitPosition(), out.getBitPosition());
   // The bit count is rounded up to whole bytes: 1001 bits would compare 126 bytes.
   EXPECT_EQ(memcmp(first, second, (out.getBitPosition() + 7) / 8), 0);

   // Its preload finds the server's datablocks by the ids it received.
   char error[256] = "";
   // Sender and receiver share one process here, so the ids must lead back to the very same
   // objects, and the pointers can be compared.
   ASSERT_TRUE(received.preload(false, error, sizeof(error))) << error;
   EXPECT_EQ(received.splash, data->splash);
   EXPECT_EQ(received.decalData, data->decalData);
}
