// The 3D edit view: its camera, rays, walls, the "onEditorRender" pass, the
// script render methods and mouse look.
#include "gui/guiRenderTestSupport.h"
#include "testing/printCapture.h"

#include "editor/editTSCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/keyCodes.h"

#include <cmath>

namespace
{
// Puts one edit view over the whole 800 x 600 root. The profile is created ahead of the view
// because the view looks it up by name, and it allows key focus.
class EditTSCtrlTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      defaultProfile();
      eval("new GuiControlProfile(EditorViewProfile) { canKeyFocus = true; };"
           "new GuiControl(Root) { Extent = \"800 600\"; new EditTSCtrl(View) { Profile = \"EditorViewProfile\";"
           " Extent = \"800 600\"; }; };");
      mView = find<EditTSCtrl>("View");
      ASSERT_NE(mView, nullptr);
   }
   EditTSCtrl *mView = nullptr;
};
} // namespace

TEST(EditTSCtrlCamera, TheFarPlaneIsTheVisibleDistanceButAtLeastFifty)
{
   // The far plane is the larger of the distance and 50: 10 is raised to 50, 50 is the limit
   // itself, and 3000 passes unchanged.
   struct Case
   {
      F32 distance, farPlane;
   } cases[] = {{10.0f, 50.0f}, {50.0f, 50.0f}, {3000.0f, 3000.0f}};
   MatrixF transform;
   transform.setPosition(Point3F(1, 2, 3));
   for (const Case &c : cases)
   {
      EditTSCtrl::smVisibleDistance = c.distance;
      CameraView camera;
      // Besides filling the camera, this stores the transform's position in the static
      // sCameraPosition, from which make3DEvent later starts its rays.
      EditTSCtrl::setEditorCamera(camera, transform);
      EXPECT_EQ(camera.farPlane, c.farPlane);
      EXPECT_EQ(camera.nearPlane, 0.1f);
      EXPECT_EQ(camera.fov, 1.57075f);
      EXPECT_TRUE(EditTSCtrl::sCameraPosition.equals(Point3F(1, 2, 3)));
   }
   // The distance is static and shared by all views. It goes back to 2100 because the next test
   // reads that value through the console variable.
   EditTSCtrl::smVisibleDistance = 2100.0f;
}

TEST_F(EditTSCtrlTest, WithoutAConnectionThereIsNoCameraAndADegenerateRayPointsUp)
{
   CameraView camera;
   EXPECT_FALSE(mView->queryCamera(camera));
   GuiEventInfo event;
   event.mousePoint = Point2I(400, 300);
   event.mouseClickCount = 2;
   Gui3DEventInfo info;
   // Set by hand, since no camera query succeeds here to fill it.
   EditTSCtrl::sCameraPosition = Point3F(5, -3, 2);
   mView->make3DEvent(info, event);
   EXPECT_NEAR(info.vec.length(), 1.0f, 1e-5f);
   EXPECT_TRUE(info.pos.equals(Point3F(5, -3, 2)));
   EXPECT_EQ(info.mousePoint.x, 400);
   EXPECT_EQ(info.mouseClickCount, 2);
   // A camera standing on the far point itself: no direction, straight up.
   Point3F farPoint;
   // Depth 1 is the far end of the ray through this pixel. With the camera on that very point, the
   // difference is a zero vector that cannot be normalized, so the ray falls back to (0, 0, 1).
   mView->unproject(Point3F(400, 300, 1), farPoint);
   EditTSCtrl::sCameraPosition = farPoint;
   mView->make3DEvent(info, event);
   EXPECT_TRUE(info.vec.equals(Point3F(0, 0, 1))) << info.vec.x << " " << info.vec.y << " " << info.vec.z;
   EXPECT_EQ(Con::getVariableFloat("$pref::Editor::visibleDistance"), 2100.0f);
}

TEST_F(EditTSCtrlTest, RenderMethodsDrawOnlyInThePassAndOnlyWithAVisibleColour)
{
   const Point3F o(0, 0, 0), up(0, 0, 1), down(0, 0, -1);
   // The methods return how many primitives they drew; 0 here because console rendering is still
   // off.
   EXPECT_EQ(mView->renderSphere(o, 2, 1), 0u);
   mView->setConsoleRendering(true);
   // Levels outside the range, above or below, end at the finest sphere. Level 0 has 20 triangles,
   // and 20480 is 20 * 4^5, which is five rounds of splitting each triangle into four.
   EXPECT_EQ(mView->renderSphere(o, 2, 9), 20480u);
   EXPECT_EQ(mView->renderSphere(o, 2, -1), 20480u);
   EXPECT_EQ(mView->renderSphere(o, 2, 0), 20u);
   EXPECT_EQ(mView->renderCircle(o, up, 3, 32), 32u);
   // A normal pointing straight down is parallel to z but opposite, a case in which a cross
   // product with the z axis is zero and gives no axis to turn about. It must still draw one
   // segment per step.
   EXPECT_EQ(mView->renderCircle(o, down, 3, 8), 8u);
   EXPECT_EQ(mView->renderCircle(o, up, 3, 0), 0u);
   EXPECT_EQ(mView->renderCircle(o, up, 3, -5), 0u);
   EXPECT_EQ(mView->renderTriangle(o, up, Point3F(1, 0, 0)), 1u);
   EXPECT_EQ(mView->renderLine(o, up, 2), 1u);

   // Alpha 0 makes a colour invisible. A line uses the frame colour alone, so it survives the loss
   // of the fill; once both are invisible, nothing is drawn at all.
   eval("View.consoleFillColor = \"255 0 0 0\";");
   EXPECT_EQ(mView->renderLine(o, up, 2), 1u);
   eval("View.consoleFrameColor = \"255 0 0 0\";");
   EXPECT_EQ(mView->renderSphere(o, 2, 1), 0u);
   EXPECT_EQ(mView->renderCircle(o, up, 3, 32), 0u);
   EXPECT_EQ(mView->renderTriangle(o, up, Point3F(1, 0, 0)), 0u);
   EXPECT_EQ(mView->renderLine(o, up, 2), 0u);
   EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EditTSCtrlTest, WithoutAMissionAreaOrTerrainTheWallsSwitchOff)
{
   EXPECT_TRUE(mView->getRenderMissionArea());
   // A failed draw clears the setting itself, so the walls are not tried again on every frame. The
   // full scene render below must not switch them back on.
   EXPECT_FALSE(mView->drawMissionArea());
   EXPECT_FALSE(mView->getRenderMissionArea());
   frame([&] { mView->renderScene(RectI(0, 0, mWidth, mHeight)); });
   EXPECT_FALSE(mView->getRenderMissionArea());
}

TEST_F(EditTSCtrlTest, ThePassVisitsEveryMissionObjectWithItsFlagsAndSkipsThoseWithoutTheMethod)
{
   // Each visit appends the name and both flags to $seen, so one string checks order, arguments
   // and the number of calls. The sphere drawn inside shows that the render methods can be called
   // from the pass.
   eval("function Marked::onEditorRender(%this, %editor, %selected, %expanded)"
        "{ $seen = $seen @ %this.getName() @ \":\" @ %selected @ \",\" @ %expanded @ \" \"; $editor = %editor;"
        "  %editor.renderSphere(\"0 0 0\", 1); $drew = true; }"
        "new SimGroup(MissionGroup) { new ScriptObject(A) { class = Marked; };"
        "  new SimGroup(Nested) { new ScriptObject(B) { class = Marked; }; new ScriptObject(Plain); }; };");
   find<SimObject>("B")->setSelected(true);
   PrintCapture print;
   frame([&] { mView->renderScene(RectI(0, 0, mWidth, mHeight)); });
   // Objects come in group order, descending into Nested. Plain has no onEditorRender: it is
   // missing from the string, and no error about the method is printed for it.
   EXPECT_EQ(Con::getVariableString("$seen"), std::string("A:false,false B:true,false "));
   EXPECT_EQ(Con::getVariableInt("$editor"), S32(mView->getId()));
   EXPECT_FALSE(print.hasError("onEditorRender"));
   // Outside the pass the methods do nothing again.
   EXPECT_EQ(mView->renderSphere(Point3F(0, 0, 0), 1, 1), 0u);
}

TEST_F(EditTSCtrlTest, TheRightButtonLocksThePointerAndItsReleaseUnlocksEvenAnotherControlsLock)
{
   GuiCanvas *canvas = openTestCanvas(find<GuiControl>("Root"));
   ASSERT_NE(canvas, nullptr);
   GuiEventInfo event;
   event.mousePoint = Point2I(100, 100);
   mView->onRightMouseDown(event);
   EXPECT_TRUE(Platform::isWindowLocked());
   EXPECT_FALSE(canvas->isCursorON());
   InputEvent release;
   // The release comes in as a raw device event, not as a mouse call on the control. The view
   // returns false, leaving the event unconsumed for others, although it has unlocked the pointer.
   release.deviceType = MouseDeviceType;
   release.objType = ButtonObjectType;
   release.objInst = KEY_BUTTON1;
   release.action = InputBreak;
   EXPECT_FALSE(mView->onInputEvent(release));
   EXPECT_FALSE(Platform::isWindowLocked());
   EXPECT_TRUE(canvas->isCursorON());

   // This lock was not taken by a press on the view, yet the release lifts it: the view keeps no
   // record of who locked the window.
   Platform::setWindowLocked(true);
   EXPECT_FALSE(mView->onInputEvent(release));
   EXPECT_FALSE(Platform::isWindowLocked());
   // Clears the global pointer so that nothing running later reaches this test's canvas through
   // it.
   Canvas = nullptr;
}
