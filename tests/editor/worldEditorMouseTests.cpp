// The world editor's mouse: modes from the modifier keys, click and
// rubber-band selection, the gizmo's hit test and the move, rotate and scale
// drags with their snapping. The events are built as the edit view builds
// them (camera position and unit ray); the window test drives real input.
#include "worldEditorTestSupport.h"

#include "math/mathRoutineTable.h"

#include <cmath>

namespace
{
const F32 Pi = 3.1415927f;

Box3F unitAt(F32 x, F32 y, F32 z)
{
   return Box3F(x - 0.5f, y - 0.5f, z - 0.5f, x + 0.5f, y + 0.5f, z + 0.5f);
}

class WorldEditorMouseTest : public WorldEditorTest
{
protected:
   void SetUp() override
   {
      WorldEditorTest::SetUp();
      connectClient();
      mEye.reset(new GameBase);
      mControl.reset(new GameBase);
      placeEye(Point3F(0, -20, 5));
      mServer->setCameraObject(mEye.get());
      mToClient->setControlObject(mControl.get());
   }

   void TearDown() override
   {
      mServer->setCameraObject(nullptr);
      mToClient->setControlObject(nullptr);
      WorldEditorTest::TearDown();
      mEye.reset();
      mControl.reset();
   }

   // The eye at p looking along +y (the camera's forward is its y column).
   void placeEye(const Point3F &p)
   {
      MatrixF transform;
      transform.setPosition(p);
      mEye->setTransform(transform);
      mControl->setTransform(transform);
      EditTSCtrl::sCameraPosition = p;
      EditTSCtrl::sCameraMatrix = transform;
   }

   // An event at the canvas point with the ray from the eye toward target.
   Gui3DEventInfo event(S32 x, S32 y, const Point3F &target, U8 modifier = 0, U8 clicks = 1) const
   {
      Gui3DEventInfo info;
      info.mousePoint = Point2I(x, y);
      info.modifier = modifier;
      info.mouseClickCount = clicks;
      info.pos = EditTSCtrl::sCameraPosition;
      info.vec = target.minus(info.pos);
      mathNormalize3F(info.vec);
      return info;
   }

   // A point on the gizmo's arm i (a quarter of the way out).
   Point3F onArm(S32 i) const
   {
      return mEditor->getAxisGizmoCenter().plus(mEditor->getAxisGizmoAxis(i).times(mEditor->getAxisGizmoLength() * 0.6f));
   }

   // The client's camera, and the local client's control object on the
   // server, standing in one place.
   std::unique_ptr<GameBase> mEye;
   std::unique_ptr<GameBase> mControl;
};

void expectNear(const Point3F &a, const Point3F &b, const char *what)
{
   EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
   EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
   EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}
} // namespace

TEST_F(WorldEditorMouseTest, TheModifierKeysChooseTheModeAtEveryMove)
{
   struct Case
   {
      U8 modifier;
      S32 mode;
   } cases[] = {{0, WorldEditor::MoveMode},        {0x10, WorldEditor::RotateMode}, {0x20 | 0x04, WorldEditor::ScaleMode},
                {0x01, WorldEditor::MoveMode},     {0x30 | 0x08, WorldEditor::ScaleMode}};
   for (const Case &c : cases)
   {
      call("Editor.setMode(rotate);");
      mEditor->on3DMouseMove(event(10, 10, Point3F(50, 0, 50), c.modifier));
      EXPECT_EQ(mEditor->getMode(), c.mode) << int(c.modifier);
   }
}

TEST_F(WorldEditorMouseTest, AClickSelectsAndItsDragMovesNothingASecondPressDrags)
{
   EditorTestBox *a = box(unitAt(0, 0, 0), "A");
   eval("function Editor::onClick(%this, %id) { $clicked = %id.getName(); }"
        "function Editor::onDblClick(%this, %id) { $double = %id.getName(); }");
   const Point3F at(0, 0, 0);
   mEditor->on3DMouseDown(event(400, 300, at));
   EXPECT_EQ(Con::getVariableString("$clicked"), std::string("A"));
   ASSERT_EQ(mEditor->getSelection().size(), 1u);
   mEditor->on3DMouseDragged(event(420, 300, Point3F(2, 0, 0)));
   mEditor->on3DMouseUp(event(420, 300, Point3F(2, 0, 0)));
   expectNear(a->getPosition(), at, "a selecting click");
   EXPECT_TRUE(mEditor->getUndoList().empty());

   // The second press (the gizmo out of the way) drags it across the
   // horizontal plane at the picked height; a state was recorded first.
   call("Editor.axisGizmoActive = false;");
   mEditor->on3DMouseDown(event(400, 300, Point3F(0, -0.5f, 0), 0, 2));
   EXPECT_EQ(Con::getVariableString("$double"), std::string("A"));
   mEditor->on3DMouseDragged(event(420, 300, Point3F(2, -0.5f, 0)));
   mEditor->on3DMouseUp(event(420, 300, Point3F(2, -0.5f, 0)));
   EXPECT_NEAR(a->getPosition().x, 2.0f, 1e-3f);
   EXPECT_NEAR(a->getPosition().z, 0.0f, 1e-3f);
   EXPECT_EQ(mEditor->getUndoList().size(), 1u);
   expectNear(copyOf(a)->getPosition(), a->getPosition(), "the copy follows");
}

TEST_F(WorldEditorMouseTest, ShiftClickDeselectsAndThatGestureDragsNothing)
{
   EditorTestBox *a = box(unitAt(0, 0, 0), "A");
   box(unitAt(3, 0, 0), "B");
   eval("function Editor::onUnSelect(%this, %id) { $unselected = %id.getName(); }");
   call("Editor.selectObject(A); Editor.selectObject(B);");
   mEditor->on3DMouseDown(event(400, 300, Point3F(0, 0, 0), 0x01));
   EXPECT_EQ(Con::getVariableString("$unselected"), std::string("A"));
   EXPECT_FALSE(mEditor->getSelection().objInSet(a));
   mEditor->on3DMouseDragged(event(450, 300, Point3F(5, 0, 0), 0x01));
   EXPECT_TRUE(mEditor->getUndoList().empty());
}

TEST_F(WorldEditorMouseTest, EmptySpaceStartsARubberBandThatClearsTheSelectionSilently)
{
   box(unitAt(0, 0, 0), "A");
   eval("function Editor::onUnSelect(%this, %id) { $unselected = true; }"
        "function Editor::onClearSelection(%this) { $cleared = true; }");
   call("Editor.selectObject(A);");
   mEditor->on3DMouseDown(event(100, 50, Point3F(-30, 0, 30)));
   EXPECT_TRUE(mEditor->isDragSelecting());
   EXPECT_EQ(mEditor->getSelection().size(), 0u);
   EXPECT_FALSE(Con::getVariableBool("$unselected"));
   mEditor->on3DMouseDragged(event(60, 90, Point3F(-30, 0, 30)));
   EXPECT_EQ(mEditor->getDragRect().point.x, 60);
   EXPECT_EQ(mEditor->getDragRect().point.y, 50);
   EXPECT_EQ(mEditor->getDragRect().extent.x, 40);
   EXPECT_EQ(mEditor->getDragRect().extent.y, 40);
   EXPECT_TRUE(mEditor->getUndoList().empty());
   mEditor->on3DMouseUp(event(60, 90, Point3F(-30, 0, 30)));
   EXPECT_FALSE(mEditor->isDragSelecting());
   EXPECT_TRUE(Con::getVariableBool("$cleared"));
}

TEST_F(WorldEditorMouseTest, TheZArmRaisesByTheMouseTimesTheMoveScale)
{
   EditorTestBox *a = box(unitAt(0, 0, 0), "A");
   call("Editor.selectObject(A);");
   mEditor->updateAxisGizmo();
   // A quarter of the distance to the eye: 200 pixels of an 800 wide view.
   EXPECT_NEAR(mEditor->getAxisGizmoLength(), std::sqrt(425.0f) / 4.0f, 1e-3f);
   ASSERT_TRUE(mEditor->collideAxisGizmo(event(400, 250, onArm(2))));
   EXPECT_EQ(mEditor->getSelectedAxis(), 2);
   mEditor->on3DMouseDown(event(400, 250, onArm(2)));
   // The move popup waits for the first drag step.
   EXPECT_EQ(mEditor->mousePopupText(), "");
   mEditor->on3DMouseDragged(event(400, 245, onArm(2)));
   mEditor->on3DMouseDragged(event(400, 240, onArm(2)));
   expectNear(a->getPosition(), Point3F(0, 0, 2), "up 10 pixels at 0.2");
   expectNear(copyOf(a)->getPosition(), Point3F(0, 0, 2), "and its copy");
   EXPECT_EQ(mEditor->mousePopupText(), "x: 0.000, y: 0.000, z: 2.000");
   mEditor->on3DMouseUp(event(400, 240, onArm(2)));
   call("Editor.undo();");
   expectNear(a->getPosition(), Point3F(0, 0, 0), "undone");
}

TEST_F(WorldEditorMouseTest, AnArmPointingAtTheCameraEndsTheHitTest)
{
   box(unitAt(0, 0, 0), "A");
   call("Editor.selectObject(A);");
   // Level with the box the y arm points at the eye: the z arm under the
   // mouse is never reached.
   placeEye(Point3F(0, -20, 0));
   mEditor->updateAxisGizmo();
   EXPECT_FALSE(mEditor->collideAxisGizmo(event(400, 250, onArm(2))));
   EXPECT_EQ(mEditor->getSelectedAxis(), -1);
   // Seen from above it no longer does.
   placeEye(Point3F(0, -20, 5));
   mEditor->updateAxisGizmo();
   EXPECT_TRUE(mEditor->collideAxisGizmo(event(400, 250, onArm(2))));
   EXPECT_EQ(mEditor->getSelectedAxis(), 2);
}

TEST_F(WorldEditorMouseTest, GizmoScalingDoublesPerHundredPixelsButNeverPassesTheBounds)
{
   EditorTestBox *a = box(unitAt(0, 0, 0), "A");
   call("Editor.selectObject(A);");
   mEditor->updateAxisGizmo();
   const U8 altCtrl = 0x10 | 0x04;
   ASSERT_TRUE(mEditor->collideAxisGizmo(event(450, 300, onArm(0), altCtrl)));
   mEditor->on3DMouseDown(event(500, 300, onArm(0), altCtrl));
   EXPECT_EQ(mEditor->getMode(), WorldEditor::ScaleMode);
   mEditor->on3DMouseDragged(event(400, 300, onArm(0), altCtrl));
   expectNear(a->getScale(), Point3F(2, 1, 1), "left 100 pixels");
   mEditor->on3DMouseDragged(event(300, 300, onArm(0), altCtrl));
   expectNear(a->getScale(), Point3F(4, 1, 1), "relative to the step before");
   // Far to the right: the factor goes negative, the scale stops at 0.1.
   mEditor->on3DMouseDragged(event(900, 300, onArm(0), altCtrl));
   expectNear(a->getScale(), Point3F(0.1f, 1, 1), "held at minScaleFactor");
   expectNear(copyOf(a)->getScale(), a->getScale(), "the copy's scale");
}

TEST_F(WorldEditorMouseTest, SnappedRotationsTurnAGroupBySnapStepsAndReplaceALoneMembersAngle)
{
   call("Editor.snapRotations = true; Editor.rotationSnap = 15; Editor.mouseRotateScale = 0.01;");
   EditorTestBox *a = box(unitAt(-2, 0, 0), "A");
   EditorTestBox *b = box(unitAt(2, 0, 0), "B");
   call("Editor.selectObject(A); Editor.selectObject(B);");
   const U8 alt = 0x10;
   mEditor->on3DMouseDown(event(400, 300, Point3F(-2, 0, 0), alt));
   mEditor->on3DMouseDragged(event(430, 300, Point3F(-2, 0, 0), alt));
   const F32 turn = 15.0f * Pi / 180.0f;
   EXPECT_NEAR(a->getTransform().toEulerAngles().z, turn, 1e-4f);
   EXPECT_NEAR(b->getTransform().toEulerAngles().z, turn, 1e-4f);
   // The group turned rigidly about its centre.
   MatrixF rigid;
   mathEulerToMatrix(Point3F(0, 0, turn), rigid);
   Point3F arm(-2, 0, 0);
   rigid.transformVector(arm);
   expectNear(a->getPosition(), arm, "A about the centre");
   mEditor->on3DMouseUp(event(430, 300, Point3F(-2, 0, 0), alt));

   call("Editor.clearSelection(); B.delete();");
   MatrixF standing;
   mathEulerToMatrix(Point3F(0, 0, 40.0f * Pi / 180.0f), standing);
   standing.setPosition(Point3F(-2, 0, 0));
   a->setTransform(standing);
   // Picked at its centre, where the gizmo would take the press.
   call("Editor.selectObject(A); Editor.axisGizmoActive = false;");
   mEditor->on3DMouseDown(event(400, 300, Point3F(-2, 0, 0), alt));
   mEditor->on3DMouseDragged(event(430, 300, Point3F(-2, 0, 0), alt));
   EXPECT_NEAR(a->getTransform().toEulerAngles().z, turn, 1e-4f);
   expectNear(a->getPosition(), Point3F(-2, 0, 0), "turned in place");
}

TEST_F(WorldEditorMouseTest, ScaleModeWithSeveralMembersDoesNothingAndLockedMembersBlockEveryEdit)
{
   EditorTestBox *a = box(unitAt(0, 0, 0), "A");
   box(unitAt(3, 0, 0), "B");
   call("Editor.selectObject(A); Editor.selectObject(B);");
   const U8 altCtrl = 0x10 | 0x04;
   mEditor->on3DMouseDown(event(400, 300, Point3F(0, 0, 0), altCtrl));
   mEditor->on3DMouseDragged(event(300, 300, Point3F(0, 0, 0), altCtrl));
   expectNear(a->getScale(), Point3F(1, 1, 1), "two members");
   mEditor->on3DMouseUp(event(300, 300, Point3F(0, 0, 0), altCtrl));

   call("Editor.lockSelection(true);");
   mEditor->on3DMouseDown(event(400, 300, Point3F(0, -0.5f, 0)));
   mEditor->on3DMouseDragged(event(420, 300, Point3F(3, -0.5f, 0)));
   expectNear(a->getPosition(), Point3F(0, 0, 0), "locked");
}

TEST_F(WorldEditorMouseTest, DraggingABoxFaceScalesThatAxisAndKeepsTheOppositeFace)
{
   EditorTestBox *a = box(Box3F(-1, -1, -1, 1, 1, 1), "A");
   call("Editor.selectObject(A); Editor.axisGizmoActive = false;");
   const U8 altCtrl = 0x10 | 0x04;
   // The camera's ray hits the -y face; dragging the mouse toward the eye
   // pulls that face out by one unit.
   mEditor->on3DMouseDown(event(400, 300, Point3F(0.2f, -1, 0.2f), altCtrl));
   ASSERT_EQ(mEditor->getMode(), WorldEditor::ScaleMode);
   mEditor->on3DMouseDragged(event(400, 300, Point3F(0.2f, -1, 0.2f), altCtrl));
   expectNear(a->getScale(), Point3F(1, 1, 1), "no pull yet");
   // The mouse two units out from the face, level with the picked point.
   mEditor->on3DMouseDragged(event(400, 280, Point3F(0.2f, -3, 0.2f), altCtrl));
   EXPECT_NEAR(a->getScale().y, 2.0f, 1e-3f);
   EXPECT_NEAR(a->getScale().x, 1.0f, 1e-5f);
   // The +y face stayed where it was.
   EXPECT_NEAR(a->getWorldBox().max.y, 1.0f, 1e-3f);
}

TEST_F(WorldEditorMouseTest, AFaceOfAFlatBoxKeepsItsScale)
{
   // A plate without depth facing the eye.
   EditorTestBox *flat = box(Box3F(-1, 0, -1, 1, 0, 1), "Flat");
   call("Editor.selectObject(Flat); Editor.axisGizmoActive = false;");
   const U8 altCtrl = 0x10 | 0x04;
   mEditor->on3DMouseDown(event(400, 300, Point3F(0.2f, 0, 0.2f), altCtrl));
   EXPECT_EQ(mEditor->mousePopupText(), "w: 2.000, h: 0.000, d: 2.000");
   mEditor->on3DMouseDragged(event(400, 280, Point3F(0.2f, -3, 0.2f), altCtrl));
   const Point3F scale = flat->getScale();
   EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z));
   expectNear(scale, Point3F(1, 1, 1), "no extent, no scaling");
   expectNear(flat->getPosition(), Point3F(0, 0, 0), "nor a move");
}
