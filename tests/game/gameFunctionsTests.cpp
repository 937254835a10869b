/*
 * Tests the game layer's script functions and the C++ helpers beside them: camera zoom, player
 * names, version strings, screen shots, audio pacing, scene lighting and container searches. Much
 * of it goes through call(), which runs a console function and gives its result as text, so
 * numbers and object ids are compared as strings. Other tests call the C++ function directly and
 * read the state behind gameCameraFov(). That state outlives a test, so the fixture resets it
 * first. The container test fills the server container with FoundBox objects, which enter it on
 * registration and leave it on deletion.
 */
#include "game/gameFunctions.h"
#include "console/simTestFixture.h"
#include "core/scratchArena.h"
#include "game/gameCamera.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "lightingSystem/sceneLighting.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
   class GameFunctionsTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         // SetUp runs before each test, so in a process that runs several the arena may exist
         // already.
         if (!ScratchArena::isInitialized())
            ScratchArena::init();
         // Puts back the defaults the zoom tests count on, such as a current field of view of 90
         // degrees.
         gameCameraFov() = GameCameraFov();
      }
   };

   /// A box in the server container (no scene graph needed).
   class FoundBox : public SceneObject
   {
      DeclareConsoleClass(FoundBox, SceneObject);

   public:
      bool onAdd() override
      {
         if (!Parent::onAdd())
            return false;
         enterScene();
         return true;
      }
      void onRemove() override
      {
         // Undoes onAdd in reverse: the box leaves the scene while its base class is still
         // registered.
         leaveScene();
         Parent::onRemove();
      }
      // Makes a registered unit cube around centre. Mask, box and transform are set before
      // registerObject because onAdd enters the scene at once, and searches go by those values.
      static FoundBox *at(const Point3F &centre, U32 mask)
      {
         FoundBox *box = new FoundBox;
         box->setTypeMask(mask);
         box->setObjBox(Box3F(Point3F(-0.5f, -0.5f, -0.5f), Point3F(0.5f, 0.5f, 0.5f)));
         MatrixF transform;
         transform.setPosition(centre);
         box->setTransform(transform);
         // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function
         // returning a pointer cannot do.
         EXPECT_TRUE(box->registerObject());
         // The simulation's end deletes what a test leaves.
         Sim::getRootGroup()->addObject(box);
         return box;
      }
   };
   ImplementConsoleClass(FoundBox);

   std::string playerName(const char *text)
   {
      // Room for a name of 16 bytes and its terminator.
      char out[17];
      strToPlayerName(text, out);
      return out;
   }
}

TEST_F(GameFunctionsTest, ZoomSpeedAndFovAreClamped)
{
   struct Case
   {
      const char *function;
      const char *argument;
      // A pointer to member lets one loop check whichever field a row names.
      F32 GameCameraFov::*field;
      F32 expected;
   };
   call({"setZoomSpeed", "-5"});
   EXPECT_EQ(gameCameraFov().zoomSpeed, 0);
   call({"setZoomSpeed", "5000"});
   EXPECT_EQ(gameCameraFov().zoomSpeed, 2000);
   const Case cases[] = {
      {"setFov", "0", &GameCameraFov::targetFov, 1},
      {"setFov", "200", &GameCameraFov::targetFov, 179},
      {"setFov", "75", &GameCameraFov::targetFov, 75},
   };
   for (const Case &c : cases)
   {
      call({c.function, c.argument});
      EXPECT_EQ(gameCameraFov().*c.field, c.expected) << c.function << " " << c.argument;
   }
}

TEST_F(GameFunctionsTest, TheDefaultFovWaitsForARunningZoom)
{
   call({"setFov", "60"});   // current 90, target 60: zooming
   // The new default is stored at once, but the target stays 60 because the zoom from 90 has not
   // arrived.
   call({"setDefaultFov", "100"});
   EXPECT_EQ(gameCameraFov().defaultFov, 100.0f);
   EXPECT_EQ(gameCameraFov().targetFov, 60.0f);
   updateCameraFov(70);      // no zoom running
   call({"setDefaultFov", "110"});
   EXPECT_EQ(gameCameraFov().targetFov, 110.0f);
}

TEST_F(GameFunctionsTest, TheZoomMovesAtItsSpeedAndStopsAtTheTarget)
{
   setZoomSpeed(500);   // 90 degrees in 500 ms
   // The update moves by the time since the last call, so this one fixes the start at 1000 ms
   // before a target is set.
   gameUpdateCameraFov(1000.0f);
   setTargetFov(45);
   // 125 ms of the 500 give 22.5 degrees, and 90 - 22.5 = 67.5.
   gameUpdateCameraFov(1125.0f);   // a quarter of 90 degrees
   EXPECT_FLOAT_EQ(gameCameraFov().currentFov, 67.5f);
   EXPECT_FLOAT_EQ(gameCameraFov().shownFov, 67.5f);
   // Another 875 ms would be worth 157.5 degrees; the zoom must stop at 45 and not run past it.
   gameUpdateCameraFov(2000.0f);
   EXPECT_EQ(gameCameraFov().currentFov, 45.0f);
   // At speed 0 there is no gradual zoom: a single update, 1 ms later, lands on the target.
   setZoomSpeed(0);
   setTargetFov(120);
   gameUpdateCameraFov(2001.0f);
   EXPECT_EQ(gameCameraFov().currentFov, 120.0f);
}

TEST_F(GameFunctionsTest, PlayerNamesAreCleaned)
{
   // Leading blanks and the final dot go, and doubled underscores or blanks shrink to one.
   EXPECT_EQ(playerName("  Bob__the  Builder."), "Bob_the Builder");
   EXPECT_EQ(playerName("__"), "");
   EXPECT_EQ(playerName("abcdefghijklmnopqrst"), "abcdefghijklmnop");
   EXPECT_EQ(playerName("a,b'c`d\te"), "abcde");
   // Valid two-byte UTF-8 sequences pass through unchanged.
   EXPECT_EQ(playerName("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9");
   // Markup goes after the cut to 16: the colour tag takes 14 of them.
   EXPECT_EQ(playerName("<color:ff0000>Alice"), "Al");
   // The tag is 15 characters long, so the A is the 16th and just survives the cut.
   EXPECT_EQ(playerName("<font:Arial:12>A"), "A");
   // A byte that is no UTF-8 comes back as a replacement character, and the
   // name still fits its 16 bytes.
   EXPECT_EQ(playerName("abcdefghijklmn\xe9"), "abcdefghijklmn");
   // The replacement takes three bytes, so this name needs 4. After the 14 letters above it would
   // make 17, and there it is dropped.
   EXPECT_EQ(playerName("a\xe9"), "a\xef\xbf\xbd");
   EXPECT_EQ(call({"strToPlayerName", "  Bob__the  Builder."}), "Bob_the Builder");
}

TEST_F(GameFunctionsTest, VersionInformation)
{
   EXPECT_EQ(call({"getVersionString"}), "Crelix Demo 1.5.1 (CRX 1.5.1)");
   EXPECT_EQ(call({"getVersionNumber"}), "1510");
   EXPECT_EQ(call({"getBuildString"}), "Release");
   // The expected text is a literal, so this holds only while the function returns that fixed
   // string and not the time of the current build.
   EXPECT_EQ(call({"getCompileTimeString"}), "Sep 12 2007 at 07:37:40");
   EXPECT_EQ(call({"isDebugBuild"}), "0");
}

TEST_F(GameFunctionsTest, AScreenShotThatCannotBeOpenedSaysSo)
{
   TempDirectory directory;
   PrintCapture capture;
   std::string missing = directory.path + "/no/such/folder/shot.png";
   call({"screenShot", missing.c_str(), "PNG"});
   EXPECT_TRUE(capture.has("Failed to open file '" + missing + "'."));
}

TEST_F(GameFunctionsTest, LowerCaseJpegIsWrittenAsPng)
{
   TempDirectory directory;
   int shot = 0;
   // The format is matched by exact case: only "JPEG" gives something other than a PNG.
   for (const char *format : {"jpeg", "PNG", "JPEG"})
   {
      std::string file = directory.path + "/shot" + std::to_string(shot++);
      ASSERT_TRUE(writeScreenShot(file.c_str(), format));
      FILE *f = fopen(file.c_str(), "rb");
      ASSERT_TRUE(f);
      unsigned char head[4] = {};
      size_t got = fread(head, 1, 4, f);
      fclose(f);
      // The first four bytes of the PNG signature tell the formats apart, whatever the file is
      // called.
      bool png = got == 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
      EXPECT_EQ(png, std::string(format) != "JPEG") << format;
   }
}

TEST_F(GameFunctionsTest, AudioUpdatesAtMostEvery124Milliseconds)
{
   U32 start = 1000000;
   // The answer is ignored because it depends on calls made earlier in the process; the call is
   // there to make start the time of the last update.
   gameAudioUpdateDue(start);
   EXPECT_FALSE(gameAudioUpdateDue(start + 124));
   EXPECT_TRUE(gameAudioUpdateDue(start + 125));
   EXPECT_FALSE(gameAudioUpdateDue(start + 200));
   // Due times count from the last update that was granted: start + 200 is only 75 ms after start
   // + 125, while start + 250 is 125 ms after it.
   EXPECT_TRUE(gameAudioUpdateDue(start + 250));
   // Across the counter's wrap.
   gameAudioUpdateDue(0xFFFFFFF0u);
   // The sum wraps to 114, yet the unsigned difference is still 130 ms.
   EXPECT_TRUE(gameAudioUpdateDue(0xFFFFFFF0u + 130u));
}

TEST_F(GameFunctionsTest, ControlObjectFunctionsWithoutAConnection)
{
   EXPECT_EQ(call({"getControlObjectSpeed"}), "0");
   EXPECT_EQ(call({"getControlObjectAltitude"}), "0");
   EXPECT_EQ(call({"containerFindFirst", "-1", "0 0 0", "1", "1", "1"}), "");
   // Asking for the next object after an empty search is allowed, and repeating it changes
   // nothing.
   EXPECT_EQ(call({"containerFindNext"}), "");
   EXPECT_EQ(call({"containerFindNext"}), "");
}

TEST_F(GameFunctionsTest, LightingTheSceneNeedsAConnectionAndEndsAtOnceWithItsCallback)
{
   Con::evaluateText("$lit = 0; function onSceneLit() { $lit++; }");
   {
      PrintCapture capture;
      EXPECT_EQ(call({"lightScene", "onSceneLit"}), "0");
      EXPECT_TRUE(capture.hasError("SceneLighting:: no GameConnection"));
      // A refused run must not call the callback.
      EXPECT_EQ(Con::getVariableInt("$lit"), 0);
   }
   NetConnection::initVariables();
   GameConnection::consoleInit();
   GameConnection *connection = new GameConnection;
   ASSERT_TRUE(connection->registerObject());
   NetConnection::setServerConnection(connection);
   // A mission without interiors or terrain has nothing to light: each run
   // ends before lightScene returns, whatever its mode, and its callback has
   // run.
   for (const char *mode : {"", "forceAlways", "FORCEWRITABLE"})
   {
      EXPECT_EQ(call({"lightScene", "onSceneLit", mode}), "0") << mode;
      EXPECT_FALSE(SceneLighting::isLighting());
   }
   // One callback for each of the three modes.
   EXPECT_EQ(Con::getVariableInt("$lit"), 3);
   EXPECT_EQ(call({"lightScene"}), "0") << "no callback";
   EXPECT_EQ(Con::getVariableInt("$lit"), 3);
   // Cleared before the delete, so that the server connection never names a deleted object.
   NetConnection::setServerConnection(nullptr);
   connection->deleteObject();
}

TEST_F(GameFunctionsTest, ContainerSearchesFindByBoxAndTypeAndSkipObjectsDeletedSince)
{
   FoundBox *a = FoundBox::at(Point3F(0, 0, 0), 0x10);
   FoundBox *b = FoundBox::at(Point3F(2, 0, 0), 0x10);
   FoundBox *c = FoundBox::at(Point3F(1, 1, 0), 0x10);
   // Lies in the middle of the searched box, so only its type can keep it out.
   FoundBox *otherType = FoundBox::at(Point3F(1, 0, 0), 0x20);
   FoundBox *far = FoundBox::at(Point3F(50, 0, 0), 0x10);
   // A box 3 across about (1, 0, 0), found by type 0x10; negative extents
   // count as their size.
   std::vector<std::string> found;
   for (std::string id = call({"containerFindFirst", "16", "1 0", "-1.5", "1.5", "1.5"}); !id.empty();
        id = call({"containerFindNext"}))
      found.push_back(id);
   // The order of the hits is not part of the check, so both lists are sorted as text.
   std::sort(found.begin(), found.end());
   std::vector<std::string> expected = {idText(a), idText(b), idText(c)};
   std::sort(expected.begin(), expected.end());
   EXPECT_EQ(found, expected);
   EXPECT_EQ(call({"containerFindNext"}), "") << "after the last";

   // Objects deleted between the search and the next call are passed over.
   std::string first = call({"containerFindFirst", "16", "1 0 0", "1.5", "1.5", "1.5"});
   ASSERT_FALSE(first.empty());
   FoundBox *kept = nullptr;
   // Deletes the two boxes the search has not handed out yet, which leaves containerFindNext
   // nothing to return.
   for (FoundBox *box : {a, b, c})
      if (idText(box) != first)
         box->deleteObject();
      else
         kept = box;
   EXPECT_EQ(call({"containerFindNext"}), "");
   ASSERT_NE(kept, nullptr);
   kept->deleteObject();
   otherType->deleteObject();
   far->deleteObject();
}
