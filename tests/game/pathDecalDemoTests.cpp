// The demonstration game's mission path and decals as a person sees them:
// the game's own scripts (game/paths.cs, game/decals.cs) make the path, the
// glider and the marks; the game is its own server through a local
// connection, the test moves the clocks and draws the client's scene from
// straight above in the engine's window on a private Xvfb, reading the
// pixels back.
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "game/main/demoQuad.h"
#include "gameScript.h"
#include "gui/core/guiTSControl.h"
#include "gui/guiRenderTestSupport.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "sim/decalManager.h"
#include "sim/pathManager.h"
#include "sim/pathMarker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
   /// 30 units above the middle, looking down, y up the screen: 800 pixels
   /// span 60 units.
   class TopView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         camera.cameraMatrix.setColumn(0, Point3F(1, 0, 0));
         camera.cameraMatrix.setColumn(1, Point3F(0, 0, -1));
         camera.cameraMatrix.setColumn(2, Point3F(0, 1, 0));
         camera.cameraMatrix.setPosition(Point3F(0, 0, 30));
         camera.nearPlane = 0.1f;
         camera.farPlane = 100.0f;
         camera.fov = F32(M_PI / 2);
         return true;
      }
      void renderScene(const RectI &) override { gClientSceneGraph->renderScene(); }
   };

   class PathDecalDemoTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         NetConnection::initVariables();
         DecalManager::smDecalsOn = true;
         editorActive = false;
         for (bool client : {true, false})
         {
            SceneGraph *graph = new SceneGraph(client);
            SceneRoot *root = new SceneRoot;
            graph->insertObject(root);
            (client ? gClientSceneGraph : gServerSceneGraph) = graph;
            (client ? gClientSceneRoot : gServerSceneRoot) = root;
         }
         gDecalManager = new DecalManager;
         gClientContainer.addObject(gDecalManager);
         gClientSceneGraph->insertObject(gDecalManager);
         gClientPathManager = new PathManager(false);
         gServerPathManager = new PathManager(true);

         for (const char *name : {"decals.cs", "paths.cs"})
         {
            const std::string script = gameScript(name);
            ASSERT_FALSE(script.empty()) << name;
            eval(script);
         }
         eval("new DemoQuad(Ground) { position = \"0 0 -3.2\"; rotation = \"1 0 0 90\"; size = \"60 60\";"
              "   color = \"128 128 128 255\"; ground = true; };"
              "new GameConnection(ServerConnection);"
              "$error = ServerConnection.connectLocal();"
              "LocalClientConnection.activateGhosting();"
              "startDecals();"
              "startPaths(LocalClientConnection);");
         ASSERT_EQ(Con::getVariableString("$error"), std::string(""));
         ASSERT_EQ(Con::getVariableString("$Decals::ready"), std::string("1"));
         // The editor key wakes an edit manager on the canvas.
         defaultProfile();
         eval("new GuiControl(FlagRoot);");
         ASSERT_NE(openTestCanvas(find<GuiControl>("FlagRoot")), nullptr);
         mView = new TopView;
         mView->setExtent(Point2I(mWidth, mHeight));
         ASSERT_TRUE(mView->registerObject());
      }

      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         Sim::shutdown();
         Canvas = nullptr;
         editorActive = false;
         gClientSceneGraph->removeObject(gDecalManager);
         gClientContainer.removeObject(gDecalManager);
         for (bool client : {true, false})
         {
            SceneGraph *&graph = client ? gClientSceneGraph : gServerSceneGraph;
            SceneRoot *&root = client ? gClientSceneRoot : gServerSceneRoot;
            graph->removeObject(root);
            delete root;
            delete graph;
            root = nullptr;
            graph = nullptr;
         }
         delete gDecalManager;
         delete gClientPathManager;
         delete gServerPathManager;
         gDecalManager = nullptr;
         gClientPathManager = gServerPathManager = nullptr;
         GuiRenderTest::TearDown();
      }

      /// Frames of ms milliseconds as the game runs them.
      void run(U32 milliseconds, U32 ms = 8)
      {
         for (U32 done = 0; done < milliseconds; done += ms)
         {
            Platform::advanceTime(ms);
            serverProcess(ms);
            NetConnection::processServerSide();
            Sim::advanceTime(ms);
            clientProcess(ms);
            NetConnection::processClientSide();
         }
      }

      void draw() { frame([&] { mView->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight)); }); }

      /// Window pixel of a world place on the ground plane's height.
      U32 pixelAt(F32 x, F32 y) const
      {
         const F32 scale = 400.0f / 33.2f;   // the ground lies 33.2 units below the eye
         return at(S32(400 + x * scale), S32(300 - y * scale));
      }

      U32 countPixels(bool (*match)(U32)) const
      {
         U32 count = 0;
         for (S32 y = 0; y < mHeight; y++)
            for (S32 x = 0; x < mWidth; x++)
               count += match(at(x, y));
         return count;
      }

      static bool isGlow(U32 pixel)
      {
         // The glow mark adds (255, 140, 30) to the grey ground.
         return (pixel >> 16) == 255 && ((pixel >> 8) & 0xFF) > 200 && (pixel & 0xFF) > 140 && (pixel & 0xFF) < 175;
      }
      static bool isMarkerGreen(U32 pixel)
      {
         return ((pixel >> 8) & 0xFF) > 200 && (pixel >> 16) < 60 && (pixel & 0xFF) < 60;
      }

      TopView *mView = nullptr;
   };
}

TEST_F(PathDecalDemoTest, TheGliderFollowsTheClientsCopyOfTheMissionPathAndLeavesFadingMarks)
{
   run(752);
   // The client holds the server's path: four knots of 1.5 s round the square.
   ASSERT_EQ(gClientPathManager->getPathCount(), 1u);
   EXPECT_EQ(gClientPathManager->pathDuration(0), 6000u);
   ASSERT_EQ(gClientPathManager->getPath(0)->positions.size(), 4u);
   EXPECT_FLOAT_EQ(gClientPathManager->getPath(0)->positions[2].x, -8.0f);

   // Half way from the first knot (8, 8) to the second (-8, 8).
   DemoQuad *glider = dynamic_cast<DemoQuad *>(Sim::findObject("PathGlider"));
   ASSERT_NE(glider, nullptr);
   const Point3F at = glider->getPosition();
   EXPECT_NEAR(at.x, 0.0f, 0.4f);
   EXPECT_NEAR(at.y, 8.0f, 0.01f);

   // Marks every 2 units behind it, glowing over the ground; none ahead.
   EXPECT_GE(std::atoi(Con::evaluateText("return getDemoDecalCount();")), 3);
   draw();
   EXPECT_TRUE(isGlow(pixelAt(6, 8)) || isGlow(pixelAt(5.5f, 8)) || isGlow(pixelAt(6.5f, 8)));
   EXPECT_EQ(pixelAt(-4, 8), 0x808080u);
   EXPECT_GT(countPixels(isGlow), 500u);

   // Switched off, nothing draws; on again they are back.
   eval("toggleDecals(1);");
   draw();
   EXPECT_EQ(countPixels(isGlow), 0u);
   eval("toggleDecals(1);");
   draw();
   EXPECT_GT(countPixels(isGlow), 500u);

   // A glowing mark lives 3 s: after a full lap only the newest remain.
   run(6000);
   draw();
   EXPECT_EQ(pixelAt(-8, 0), 0x808080u);   // passed 4.5 s ago
   EXPECT_LE(std::atoi(Con::evaluateText("return getDemoDecalCount();")), 25);
}

TEST_F(PathDecalDemoTest, TheEditorKeyShowsAndHidesThePathsMarkers)
{
   run(200);
   draw();
   EXPECT_EQ(countPixels(isMarkerGreen), 0u);

   eval("toggleEditing(1);");
   EXPECT_TRUE(editorActive);
   run(300);
   draw();
   EXPECT_GT(countPixels(isMarkerGreen), 20u);
   // Around each corner of the square (8 units out, 12.5 pixels a unit at
   // the markers' height of -2; a marker's frame is half a unit across).
   for (F32 x : {-8.0f, 8.0f})
      for (F32 y : {-8.0f, 8.0f})
      {
         const F32 scale = 400.0f / 32.0f;
         U32 near = 0;
         for (S32 dy = -20; dy <= 20; dy++)
            for (S32 dx = -20; dx <= 20; dx++)
               near += isMarkerGreen(this->at(S32(400 + x * scale) + dx, S32(300 - y * scale) + dy));
         EXPECT_GT(near, 3u) << x << " " << y;
      }

   eval("toggleEditing(1);");
   EXPECT_FALSE(editorActive);
   run(300);
   draw();
   EXPECT_EQ(countPixels(isMarkerGreen), 0u);
}
