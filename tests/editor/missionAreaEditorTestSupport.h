// Test fixture for the mission area editor: a fresh simulation with a server
// scene, the seven cursors, and helpers that make the mission area, the
// mission terrain (on a memory file whose raw heights a function gives), a
// control object for the local client and the editor itself, shown on a
// test canvas so that it wakes.
#pragma once
#include "gui/guiTestSupport.h"
#include "sim/sceneTestObjects.h"
#include "testing/memoryTerrain.h"
#include "testing/printCapture.h"

#include "editor/missionAreaEditor.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "game/missionArea.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"

#include <functional>
#include <memory>
#include <string>

class MissionAreaEditorTestBase
{
protected:
   static void sceneUp()
   {
      gServerSceneGraph = new SceneGraph(false);
      gServerSceneRoot = new SceneRoot;
      gServerSceneGraph->insertObject(gServerSceneRoot);
      gServerContainer.clearSearch();
   }

   void sceneDown()
   {
      NetConnection::setLocalClientConnection(nullptr);
      mToClient.reset();
      mControl.reset();
      gServerSceneGraph->removeObject(gServerSceneRoot);
      delete gServerSceneRoot;
      gServerSceneRoot = nullptr;
      delete gServerSceneGraph;
      gServerSceneGraph = nullptr;
      mFile = ResourceHandle<TerrainFile>();
      MissionAreaEditor::resetStoredMargins();
   }

   static const char *cursorSetup()
   {
      return "new GuiCursor(DefaultCursor); new GuiCursor(EditorHandCursor); new GuiCursor(EditorMoveCursor);"
             "new GuiCursor(EditorUpDownCursor); new GuiCursor(EditorLeftRightCursor);"
             "new GuiCursor(EditorDiagRightCursor); new GuiCursor(EditorDiagLeftCursor);";
   }

   static std::string call(const std::string &script) { return Con::evaluateText(script.c_str()); }

   // The server's mission area "Area" in the group "MissionGroup".
   static MissionArea *makeArea(const std::string &area)
   {
      call("if (!isObject(MissionGroup)) new SimGroup(MissionGroup);"
           "MissionGroup.add(new MissionArea(Area) { area = \"" + area + "\"; });");
      MissionArea *object = nullptr;
      Sim::findObject("Area", object);
      return object;
   }

   // The mission terrain "Terrain" in "MissionGroup".
   TerrainBlock *makeTerrain(const std::function<U16(S32, S32)> &height, S32 squareSize = 8)
   {
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
            file->heightMap[TerrainFile::indexOf(x, y)] = height(x, y);
      mFile = addMemoryTerrain("terrains/map.ter", file);
      TerrainBlock *terrain = new TerrainBlock;
      terrain->setTerrainFileName("terrains/map.ter");
      terrain->setSquareSize(squareSize);
      EXPECT_TRUE(terrain->registerObjectWithName("Terrain"));
      call("if (!isObject(MissionGroup)) new SimGroup(MissionGroup);");
      SimGroup *group = nullptr;
      Sim::findObject("MissionGroup", group);
      group->addObject(terrain);
      return terrain;
   }

   // The local client's connection on the server and its control object at
   // the point.
   GameBase *makeControlObject(const Point3F &position)
   {
      mToClient.reset(new GameConnection);
      NetConnection::setLocalClientConnection(mToClient.get());
      mControl.reset(new GameBase);
      MatrixF transform;
      transform.setPosition(position);
      mControl->setTransform(transform);
      mToClient->setControlObject(mControl.get());
      return mControl.get();
   }

   ResourceHandle<TerrainFile> mFile;
   std::unique_ptr<GameConnection> mToClient;
   std::unique_ptr<GameBase> mControl;
};

class MissionAreaEditorTest : public GuiTest, public MissionAreaEditorTestBase
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      sceneUp();
      defaultProfile();
      eval(cursorSetup());
      eval("new GuiControl(Root) { Extent = \"640 600\"; };");
      ASSERT_NE(openTestCanvas(find<GuiControl>("Root")), nullptr);
   }

   void TearDown() override
   {
      Sim::shutdown();
      Canvas = nullptr;
      sceneDown();
      ::ResourceManager->purge();
      TextureFilesTest::TearDown();
   }

   // A 512 x 512 editor "Map" at (10, 20) of the awake root, with its map
   // transform as a frame would set it.
   MissionAreaEditor *makeEditor(const std::string &fields = "")
   {
      eval("Root.add(new MissionAreaEditor(Map) { Position = \"10 20\"; Extent = \"512 512\"; " + fields + " });");
      MissionAreaEditor *editor = find<MissionAreaEditor>("Map");
      if (editor)
         editor->updateMapTransform(editor->toGlobal(Point2I(0, 0)));
      return editor;
   }

   // An event at a canvas point.
   static GuiEventInfo at(const Point2F &point)
   {
      GuiEventInfo event;
      event.mousePoint.set(S32(point.x), S32(point.y));
      event.mouseClickCount = 1;
      return event;
   }
};
