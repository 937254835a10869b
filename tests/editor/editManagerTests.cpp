// Editing mode and camera bookmarks.
#include "gui/guiTestSupport.h"

#include "editor/editManager.h"
#include "game/gameConnection.h"
#include "sim/editorActive.h"

namespace
{
// Counts what it hears of the editor.
class EditorListener : public SimObject
{
public:
   S32 enabled = 0, disabled = 0;
   // Holds the global flag as it was during the callback, which shows whether the flag is set
   // before the objects are told.
   bool flagWhenEnabled = false;
   void onEditorEnable() override
   {
      enabled++;
      flagWhenEnabled = editorActive;
   }
   void onEditorDisable() override { disabled++; }
};

class EditManagerTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      defaultProfile();
      // The listener goes two groups deep, so it hears of the editor only if the notice descends
      // through nested groups.
      eval("new GuiControl(Root); new SimGroup(Outer) { new SimGroup(Inner); };");
      mCanvas = openTestCanvas(find<GuiControl>("Root"));
      ASSERT_NE(mCanvas, nullptr);
      mListener = new EditorListener;
      ASSERT_TRUE(mListener->registerObject());
      find<SimGroup>("Inner")->addObject(mListener);
   }
   // The canvas closes while the controls on it still exist, before the base class tears down. The
   // flag is a global, so a test that stops halfway with a manager awake would otherwise leave it
   // set for the next one.
   void TearDown() override
   {
      closeTestCanvas();
      editorActive = false;
      GuiTest::TearDown();
   }
   GuiCanvas *mCanvas = nullptr;
   EditorListener *mListener = nullptr;
};
} // namespace

TEST_F(EditManagerTest, WakingTellsNestedObjectsAndTheFlagStaysWhileAnyIsAwake)
{
   eval("new EditManager(First); new EditManager(Second);");
   eval("Canvas.pushDialog(First);");
   EXPECT_TRUE(editorActive);
   EXPECT_EQ(mListener->enabled, 1);
   EXPECT_TRUE(mListener->flagWhenEnabled);
   eval("Canvas.pushDialog(Second);");
   // Second is still awake, so the awake count only drops from 2 to 1: the flag stays and no
   // disable is sent. The notices follow the first wake and the last sleep, not each manager.
   eval("Canvas.popDialog(First);");
   EXPECT_TRUE(editorActive);
   EXPECT_EQ(mListener->disabled, 0);
   eval("Canvas.popDialog(Second);");
   EXPECT_FALSE(editorActive);
   EXPECT_EQ(mListener->disabled, 1);
   EXPECT_EQ(EditManager::getAwakeCount(), 0);
}

TEST_F(EditManagerTest, ANamedManagerAnswersItsNamesMethods)
{
   // The object's own name serves as a namespace in front of its class: where() is found under
   // Bookmarks, and kind() is found by falling through to EditManager.
   eval("function Bookmarks::where(%this) { return \"named\"; }"
        "function EditManager::kind(%this) { return \"manager\"; }"
        "new EditManager(Bookmarks);");
   EXPECT_EQ(std::string(Con::evaluateText("return Bookmarks.where();")), "named");
   EXPECT_EQ(std::string(Con::evaluateText("return Bookmarks.kind();")), "manager");
}

TEST_F(EditManagerTest, BookmarksWithoutAControlObjectOrOutOfRangeDoNothing)
{
   eval("new EditManager(Marks);");
   EditManager *marks = find<EditManager>("Marks");
   EXPECT_EQ(EditManager::getControlObject(), nullptr);
   // Slot 3 is in range but there is no transform to store or move; 10 is one past the last slot
   // and -1 lies before the first. All four calls must leave every slot at its initial position.
   eval("Marks.setBookmark(3); Marks.gotoBookmark(3); Marks.setBookmark(10); Marks.gotoBookmark(-1);");
   for (S32 i = 0; i < EditManager::BookmarkCount; i++)
      EXPECT_TRUE(marks->getBookmark(i).getPosition().equals(Point3F(0, 0, 0)));
}

#include "game/camera.h"
#include "game/shapeBase.h"
#include "sim/netConnection.h"

TEST_F(EditManagerTest, BookmarksStoreAndRestoreTheControlObjectsTransform)
{
   NetConnection::initVariables();
   GameConnection::consoleInit();
   ShapeBase::consoleInit();
   Camera::consoleInit();
   CameraData *data = new CameraData;
   data->assignId();
   ASSERT_TRUE(data->registerObject());
   GameConnection *client = new GameConnection;
   ASSERT_TRUE(client->registerObject());
   Sim::getRootGroup()->addObject(client);
   // A null result means success; otherwise it is the reason for the refusal. Connecting locally
   // creates the other end in the same process, which is fetched next.
   ASSERT_EQ(client->connectLocal(), nullptr);
   GameConnection *server = static_cast<GameConnection *>(client->getRemoteConnection());
   ASSERT_NE(server, nullptr);
   Camera *camera = new Camera;
   camera->setDataBlock(data);
   ASSERT_TRUE(camera->registerObject());
   Sim::getRootGroup()->addObject(camera);
   // The control object is set on the server's end of the pair, and getControlObject has to find
   // it from there without being given a connection.
   server->setControlObject(camera);
   ASSERT_EQ(EditManager::getControlObject(), camera);

   eval("new EditManager(Marks);");
   camera->setPosition(Point3F(5, 6, 7), Point3F(0, 0, 1));
   eval("Marks.setBookmark(2);");
   // The camera is moved away first, so that finding it at (5, 6, 7) again can only come from the
   // stored slot.
   camera->setPosition(Point3F(-1, -1, -1), Point3F(0, 0, 0));
   eval("Marks.gotoBookmark(2);");
   const Point3F back = camera->getTransform().getPosition();
   EXPECT_NEAR(back.x, 5.0f, 1e-4f);
   EXPECT_NEAR(back.z, 7.0f, 1e-4f);
   // A slot never set is the identity: the world origin, no rotation.
   eval("Marks.gotoBookmark(9);");
   EXPECT_TRUE(camera->getTransform().getPosition().equals(Point3F(0, 0, 0)));
   // The first column is the camera's x axis; a 1 there means it is unturned, so the jump sets the
   // rotation as well as the position.
   EXPECT_EQ(camera->getTransform().getColumn(0).x, 1.0f);
   // Slots 10 and -1 change nothing.
   camera->setPosition(Point3F(3, 3, 3), Point3F(0, 0, 0));
   eval("Marks.gotoBookmark(10); Marks.gotoBookmark(-1); Marks.setBookmark(-1);");
   EXPECT_NEAR(camera->getTransform().getPosition().x, 3.0f, 1e-4f);
   // The server connection is static state that outlives the test; left set, it would give later
   // tests a connection they expect not to have.
   NetConnection::setServerConnection(nullptr);
}
