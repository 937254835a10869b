// Test fixture for the world editor: a fresh simulation with a server scene,
// the six cursors and three handle bitmaps the editor needs, an 800 x 600
// editor named "Editor", and boxes (server objects) that may have client
// copies: a plain connection stands for the local client's on the server
// (an object's ghost index is its own net index there) and a connection
// with ghost slots for the server connection, whose slot holds the copy.
#pragma once
#include "game/ghostSlots.h"
#include "gui/guiTestSupport.h"
#include "sim/sceneTestObjects.h"
#include "testing/printCapture.h"

#include "editor/worldEditor.h"
#include "editor/worldEditorSelection.h"
#include "game/gameBase.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"

#include <memory>
#include <string>

// A box whose net index and ghost flag a test sets.
class EditorTestBox : public ContainerTestBox
{
public:
   void setNetIndex(S32 index) { mNetIndex = index; }
   void makeGhost() { mNetFlags |= IsGhost; }
};

class WorldEditorTestBase
{
protected:
   static void sceneUp()
   {
      gServerSceneGraph = new SceneGraph(false);
      gServerSceneRoot = new SceneRoot;
      gServerSceneGraph->insertObject(gServerSceneRoot);
      gServerContainer.clearSearch();
   }

   static void sceneDown()
   {
      gServerSceneGraph->removeObject(gServerSceneRoot);
      delete gServerSceneRoot;
      gServerSceneRoot = nullptr;
      delete gServerSceneGraph;
      gServerSceneGraph = nullptr;
   }

   // The variables the tests' callbacks write live on between tests.
   static void clearTestVariables()
   {
      for (const char *name : {"$log", "$clicked", "$double", "$unselected", "$cleared", "$x"})
         Con::setVariableString(name, "");
   }

   static const char *editorSetup()
   {
      return "new GuiCursor(EditorHandCursor); new GuiCursor(EditorRotateCursor);"
             "new GuiCursor(EditorMoveCursor); new GuiCursor(EditorArrowCursor);"
             "new GuiCursor(DefaultCursor) { hotSpot = \"1 1\"; };";
   }

   // The connections that give boxes client copies; the copies are owned here.
   void connectClient()
   {
      mToClient.reset(new GameConnection);
      mServer.reset(new GhostSlots);
      NetConnection::setLocalClientConnection(mToClient.get());
      NetConnection::setServerConnection(mServer.get());
   }

   void disconnectClient()
   {
      NetConnection::setServerConnection(nullptr);
      NetConnection::setLocalClientConnection(nullptr);
      mServer.reset();
      mToClient.reset();
      mCopies.clear();
   }

   // A registered server box at the world box, named when a name is given,
   // with a client copy when the client is connected.
   EditorTestBox *box(const Box3F &worldBox, const char *name = nullptr, U32 mask = 1)
   {
      EditorTestBox *object = new EditorTestBox;
      object->setTypeMask(mask);
      object->placeAt(worldBox);
      EXPECT_TRUE(name ? object->registerObjectWithName(name) : object->registerObject());
      Sim::getRootGroup()->addObject(object);
      if (mServer)
      {
         const S32 index = S32(mCopies.size());
         object->setNetIndex(index);
         std::unique_ptr<EditorTestBox> copy(new EditorTestBox);
         copy->makeGhost();
         copy->placeAt(worldBox);
         mServer->place(index, copy.get());
         mCopies.push_back(std::move(copy));
      }
      return object;
   }

   EditorTestBox *copyOf(SceneObject *object) { return static_cast<EditorTestBox *>(WorldEditor::getClientObject(object)); }

   static std::string call(const std::string &script) { return Con::evaluateText(script.c_str()); }

   std::unique_ptr<GameConnection> mToClient;
   std::unique_ptr<GhostSlots> mServer;
   std::vector<std::unique_ptr<EditorTestBox>> mCopies;
};

class WorldEditorTest : public GuiTest, public WorldEditorTestBase
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      clearTestVariables();
      sceneUp();
      for (const char *name : {"DefaultHandle", "SelectHandle", "LockedHandle"})
         putPng(std::string("common/editor/") + name + ".png", 8, 8);
      defaultProfile();
      eval(editorSetup());
      eval("new WorldEditor(Editor) { Extent = \"800 600\"; };");
      mEditor = find<WorldEditor>("Editor");
      ASSERT_NE(mEditor, nullptr);
   }

   void TearDown() override
   {
      Sim::shutdown();
      disconnectClient();
      sceneDown();
      ::ResourceManager->purge();
      TextureFilesTest::TearDown();
   }

   WorldEditor *mEditor = nullptr;
};
