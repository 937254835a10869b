// The demonstration game's shape-based mover (game/shapeDemo.cs) run by
// script on the mover shape written from game/shapes/mover.txt: damage in
// quarters walks it through its states with the callbacks in order, the
// levels as script reads them, and the cloak key's server command; a script
// that mounts, unmounts, plays threads and sounds and carries the gun prints
// each result, refusals included.
#include "gameScript.h"
#include "shapeBaseTestSupport.h"

#include "game/main/demoMover.h"
#include "ts/writer/shapeText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
   // Runs the demonstration script against real shape files and compares what it prints. SetUp
   // turns the text descriptions of the mover and the gun into binary shapes and then points the
   // resource manager at their directory. A test evaluates the screen script, declares the Play
   // screen and then evaluates shapeDemo.cs, which adds its keys to that screen. After that it
   // runs the commands under a PrintCapture and compares the printed lines, from "start" on, with
   // an exact list.
   class ShapeDemoScriptTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         const std::string description = gameScript("shapes/mover.txt");
         ASSERT_FALSE(description.empty());
         shapeWriter::Shape shape;
         shapeWriter::Breakage breakage;
         std::string error;
         ASSERT_TRUE(shapeWriter::parseShapeText(description, &shape, &breakage, &error)) << error;
         // The directory has to exist before the files are written into it; -p makes the command
         // succeed when it is already there.
         ASSERT_EQ(std::system("mkdir -p shapes"), 0);
         const std::vector<uint8_t> bytes = shapeWriter::write(shape);
         // Building the string from a pair of iterators keeps zero bytes, which a binary shape may
         // contain.
         TempDirectory::writeFile("shapes/mover.dts", std::string(bytes.begin(), bytes.end()));
         shapeWriter::Shape gun;
         ASSERT_TRUE(shapeWriter::parseShapeText(gameScript("shapes/gun.txt"), &gun, &breakage, &error)) << error;
         const std::vector<uint8_t> gunBytes = shapeWriter::write(gun);
         TempDirectory::writeFile("shapes/gun.dts", std::string(gunBytes.begin(), gunBytes.end()));
         const char *paths[] = {"shapes"};
         // Set last, when both shape files are on disk to be found.
         ResourceManager->setModPaths(1, paths);
      }

      /// The printed lines from the first that starts with from.
      static std::vector<std::string> linesFrom(const PrintCapture &capture, const std::string &from)
      {
         std::vector<std::string> lines;
         // rfind with position 0 matches at the start of the line only, so this is a prefix test.
         // Once one line has been taken the following ones are kept whatever they say; without a
         // match the list stays empty and the comparison fails.
         for (const PrintCapture::Line &line : capture.lines)
            if (!lines.empty() || line.text.rfind(from, 0) == 0)
               lines.push_back(line.text);
         return lines;
      }
   };
}

TEST_F(ShapeDemoScriptTest, DamageInQuartersPrintsTheCallbacksAndLevelsInOrder)
{
   const std::string screens = gameScript("ui/screens.cs");
   ASSERT_FALSE(screens.empty());
   eval(screens);
   eval("new ActionMap(DriveMap); addScreen(\"Play\", \"\", \"Play\", DriveMap);"
        "datablock DemoMoverData(DriveData) { category = \"Demo\"; cameraDefaultFov = 90; };");
   const std::string script = gameScript("shapeDemo.cs");
   ASSERT_FALSE(script.empty());
   eval(script);
   // A key entry is a list of fields with the key itself in field 0. The two keys "ctrl x" and
   // "alt c" are joined by a space for one comparison.
   eval("$keys = getField($Screen::key[\"Play\", 0], 0) SPC getField($Screen::key[\"Play\", 1], 0);");
   EXPECT_STREQ(Con::getVariableString("keys"), "ctrl x alt c") << "the keys are listed for Help";
   eval("$keys = getField($Screen::key[\"Play\", 2], 0);");
   EXPECT_STREQ(Con::getVariableString("keys"), "ctrl n");
   DemoMoverData *data = nullptr;
   ASSERT_TRUE(Sim::findObject("DriveData", data));
   ASSERT_TRUE(data->shapeResource) << "the mover's shape";
   // A node index below 0 means that the shape has no such node, so these checks show that the
   // names in the mover's description were found.
   EXPECT_GE(data->eyeNode, 0);
   EXPECT_GE(data->mountPointNode[0], 0);
   EXPECT_EQ(data->collisionDetails.size(), 1u);

   PrintCapture capture;
   // Client is a plain script object whose mover field is what the server commands work on, so no
   // connection is needed. Four hits of 0.25 bring the damage to exactly 1. No time is run in this
   // test, so setDamageLevel(0) does the repair and gives the step of -1.
   eval("new DemoMover(Mover) { dataBlock = DriveData; };"
        "new ScriptObject(Client) { mover = Mover; };"
        "echo(\"start\" SPC Mover.getDamageState());"
        "for ($i = 0; $i < 4; $i++) serverCmdDamageMover(Client);"
        "echo(\"levels\" SPC Mover.getDamageLevel() SPC Mover.getDamagePercent() SPC Mover.getDamageState());"
        "serverCmdToggleMoverCloak(Client);"
        "echo(\"cloaked\" SPC Mover.isCloaked());"
        "Mover.setDamageLevel(0);"
        "serverCmdToggleRider(Client);"
        "echo(\"rider\" SPC Mover.getMountedObjectCount() SPC (Mover.getMountedObject(0) == Client.rider));"
        "serverCmdToggleRider(Client);"
        "echo(\"rider\" SPC Mover.getMountedObjectCount());");
   const std::string id = std::to_string(Sim::findObject("Mover")->getId());
   // The rider is the next object made after the mover and the client.
   const std::string rider = std::to_string(Sim::findObject("Client")->getId() + 1);
   // The state callback follows the onDamage line that caused it: Disabled at 0.5 and Destroyed at
   // 1. The repair goes from Destroyed straight to Enabled, with no Disabled between.
   const std::vector<std::string> expected = {
      "start Enabled",
      "onDamage " + id + " by 0.25: damage 0.25 of 1",
      "onDamage " + id + " by 0.25: damage 0.5 of 1",
      "onDisabled " + id + " (was Enabled)",
      "onDamage " + id + " by 0.25: damage 0.75 of 1",
      "onDamage " + id + " by 0.25: damage 1 of 1",
      "onDestroyed " + id + " (was Disabled): repaired in 3 s",
      "levels 1 1 Destroyed",
      "Mover " + id + " cloaked",
      "cloaked 1",
      "onDamage " + id + " by -1: damage 0 of 1",
      "onEnabled " + id + " (was Destroyed)",
      "Mover " + rider + " carries DemoGunImage in slot 0 (state Ready)",
      "onMount " + rider + " on " + id + " at node 0",
      "rider 1 1",
      "onUnmount " + rider + " from " + id + " at node 0",
      "rider 0",
   };
   // The whole lists are compared, so an extra, missing or misplaced line fails as well as a wrong
   // one.
   EXPECT_EQ(linesFrom(capture, "start"), expected);
}

TEST_F(ShapeDemoScriptTest, MountsThreadsSoundsAndTheGunPrintEachResult)
{
   eval(gameScript("ui/screens.cs"));
   // The description is declared before the profile that names it, and both before the
   // demonstration script is evaluated.
   eval("new ActionMap(DriveMap); addScreen(\"Play\", \"\", \"Play\", DriveMap);"
        "datablock AudioDescription(AudioNearby) { volume = 1; is3D = true; };"
        "datablock AudioProfile(ChimeSound) { filename = \"sounds/chime.wav\"; description = AudioNearby; };");
   eval(gameScript("shapeDemo.cs"));
   eval("$keys = getField($Screen::key[\"Play\", 3], 0);");
   EXPECT_STREQ(Con::getVariableString("keys"), "alt z");

   PrintCapture capture;
   // The echo lines gather refusals next to successes. "loop" tries to mount the mover on its own
   // rider and on itself; "node 40" tries to move the rider to a node out of range and then reads
   // that it is still at node 0. "again" asks for a thread already playing, a sequence the mover
   // lacks and a slot past 3.
   eval("new DemoMover(Mover) { dataBlock = DriveData; };"
        "new ScriptObject(Client) { mover = Mover; };"
        "echo(\"start\");"
        "moverTakeGun(Mover);"
        "echo(\"images\" SPC Mover.getImageState(7) SPC Mover.isImageMounted(DemoGunImage) SPC "
        "Mover.getMountSlot(DemoGunImage) SPC Mover.mountImage(DemoGunImage, 4));"
        "serverCmdToggleRider(Client);"
        "echo(\"loop\" SPC Client.rider.mountObject(Mover, 1) SPC Mover.mountObject(Mover, 1));"
        "echo(\"node 40\" SPC Mover.mountObject(Client.rider, 40) SPC Mover.getMountedObjectNode(0));"
        "serverCmdToggleRider(Client);"
        "serverCmdWaveMover(Client);"
        "echo(\"again\" SPC Mover.playThread(0) SPC Mover.playThread(1, \"run\") SPC Mover.playThread(4, \"wave\"));");
   ShapeBase *mover = nullptr;
   ASSERT_TRUE(Sim::findObject("Mover", mover));
   // At 0.032 s a tick the wave ends on the nineteenth tick (0.608 s), and the remaining six would
   // show a second callback.
   for (int tick = 0; tick < 25; tick++)   // 0.8 s of a 0.6 s wave
      mover->processTick(nullptr);
   // Run after the ticks so that its line comes behind onEndSequence. The chime is still held in
   // slot 0 and can be stopped once; slot 9 and a profile that does not exist are refused.
   eval("echo(\"sound\" SPC Mover.stopAudio(0) SPC Mover.stopAudio(9) SPC Mover.playAudio(0, Nothing));"
        "echo(\"end\");");
   const std::string id = std::to_string(mover->getId());
   const std::string rider = std::to_string(Sim::findObject("Client")->getId() + 1);
   // "images Error 1 0 0" reads as slot 7 out of range, the gun mounted, its slot 0, and mounting
   // in slot 4 refused.
   const std::vector<std::string> expected = {
      "start",
      "Mover " + id + " carries DemoGunImage in slot 0 (state Ready)",
      "images Error 1 0 0",
      "Mover " + rider + " carries DemoGunImage in slot 0 (state Ready)",
      "onMount " + rider + " on " + id + " at node 0",
      "loop 0 0",
      "node 40 0 0",
      "onUnmount " + rider + " from " + id + " at node 0",
      "playThread wave: 1",
      "playAudio chime: 1",
      "again 0 0 0",
      "onEndSequence " + id + " thread 0",
      "sound 1 0 0",
      "end",
   };
   EXPECT_EQ(linesFrom(capture, "start"), expected);
}
