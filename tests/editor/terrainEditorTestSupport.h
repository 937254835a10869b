// Test fixture for the terrain editor: a fresh simulation with the server
// scene, the "EditorArrowCursor" the editor needs, a TerrainEditor named
// "TE", and a mission terrain "Terrain" (square size 8, standing at
// (-1024, -1024, 0)) on a memory file whose heights a test gives. The
// camera looks straight down from above a point, so a test aims the mouse
// at a world point.
#pragma once
#include "gui/guiTestSupport.h"
#include "testing/memoryTerrain.h"
#include "testing/printCapture.h"

#include "console/simManager.h"
#include "console/simSet.h"
#include "editor/terrainActions.h"
#include "editor/terrainEditor.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "terrain/terrData.h"

#include <functional>
#include <string>

class TerrainEditorTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      gServerSceneGraph = new SceneGraph(false);
      gServerSceneRoot = new SceneRoot;
      gServerSceneGraph->insertObject(gServerSceneRoot);
      defaultProfile();
      eval("new GuiCursor(EditorArrowCursor);"
           "new TerrainEditor(TE) { Extent = \"64 64\"; };");
      mEditor = find<TerrainEditor>("TE");
      ASSERT_NE(mEditor, nullptr);
   }

   void TearDown() override
   {
      Sim::shutdown();
      gServerSceneGraph->removeObject(gServerSceneRoot);
      delete gServerSceneRoot;
      gServerSceneRoot = nullptr;
      delete gServerSceneGraph;
      gServerSceneGraph = nullptr;
      mFile = ResourceHandle<TerrainFile>();
      ::ResourceManager->purge();
      TextureFilesTest::TearDown();
   }

   // The mission terrain on a memory file with the raw heights given (flat
   // at 100 by default), in "MissionGroup", attached to the editor.
   TerrainBlock *makeTerrain(const std::function<U16(S32, S32)> &height = nullptr)
   {
      TerrainFile *file = new TerrainFile;
      for (S32 y = 0; y < 256; y++)
         for (S32 x = 0; x < 256; x++)
            file->heightMap[TerrainFile::indexOf(x, y)] = height ? height(x, y) : U16(3200);
      mFile = addMemoryTerrain("terrains/mission.ter", file);
      eval("new SimGroup(MissionGroup);");
      TerrainBlock *terrain = new TerrainBlock;
      terrain->setTerrainFileName("terrains/mission.ter");
      terrain->setSquareSize(8);
      terrain->assignName("Terrain");
      EXPECT_TRUE(terrain->registerObject());
      find<SimGroup>("MissionGroup")->addObject(terrain);
      mTerrain = terrain;
      eval("TE.attachTerrain();");
      EXPECT_EQ(mEditor->getTerrain(), terrain);
      return terrain;
   }

   TerrainFile &file() { return *mTerrain->getFile(); }
   U16 raw(S32 x, S32 y) { return file().getHeight(x, y); }
   F32 height(S32 x, S32 y) { return F32(raw(x, y)) / 32.0f; }
   void setRaw(S32 x, S32 y, U16 value) { file().heightMap[TerrainFile::indexOf(x, y)] = value; }

   // The world point of a grid vertex.
   static Point3F worldOf(F32 x, F32 y, F32 z = 0.0f) { return Point3F(x * 8.0f - 1024.0f, y * 8.0f - 1024.0f, z); }

   // A mouse event whose ray comes straight down onto the world point.
   static Gui3DEventInfo eventAt(const Point3F &ground, U8 modifier = 0)
   {
      Gui3DEventInfo event;
      event.mousePoint = Point2I(32, 32);
      event.modifier = modifier;
      event.pos = Point3F(ground.x, ground.y, 500.0f);
      event.vec = Point3F(0, 0, -1);
      return event;
   }

   // The default selection holding the squares given, weight 1.
   void select(std::initializer_list<Point2I> squares)
   {
      for (const Point2I &square : squares)
      {
         GridInfo info;
         mEditor->readSquare(square, info);
         mEditor->getDefaultSelection().add(info);
      }
   }

   // Moves the simulation on by ms milliseconds, running the events due.
   static void advance(U32 ms) { Sim::advanceToTime(Sim::getCurrentTime() + ms); }

   static std::string call(const std::string &script) { return Con::evaluateText(script.c_str()); }

   TerrainEditor *mEditor = nullptr;
   TerrainBlock *mTerrain = nullptr;
   ResourceHandle<TerrainFile> mFile;
};
