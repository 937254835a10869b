// The world editor's selection, script commands, undo, clipboard and drops.
#include "worldEditorTestSupport.h"

#include "math/mathRoutineTable.h"

#include <cmath>

namespace
{
// A unit cube centred on the point: UnitAt(5, 5, 5) spans 4.5 to 5.5 on every axis. Tests can
// therefore write the expected box centre with the same numbers they placed the box with.
const Box3F UnitAt(F32 x, F32 y, F32 z)
{
   return Box3F(x - 0.5f, y - 0.5f, z - 0.5f, x + 0.5f, y + 0.5f, z + 0.5f);
}

// Compares axis by axis within 0.001, because positions pass through float matrices and script
// text. The text in what tells which step or case failed.
void expectNear(const Point3F &a, const Point3F &b, const char *what)
{
   EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
   EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
   EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}
} // namespace

TEST(WorldEditorSnap, SnapsToTheNearestMultipleAndHalfWayTowardZero)
{
   // A tie goes toward zero: 15 by 10 lies midway between 10 and 20 and gives 10, and -15 gives
   // -10, while 16 is past the middle and gives 20. A step of 0 means no snapping, so 7.5 comes
   // back unchanged rather than being divided by zero.
   struct Case
   {
      F32 value, step, snapped;
   } cases[] = {{15, 10, 10}, {-15, 10, -10}, {16, 10, 20}, {-16, 10, -20}, {4, 10, 0},
                {7.5f, 0, 7.5f}, {-3, 10, 0}, {25, 5, 25}};
   for (const Case &c : cases)
      EXPECT_EQ(snapFloat(c.value, c.step), c.snapped) << c.value << " by " << c.step;
}

TEST_F(WorldEditorTest, AMissingOrWrongCursorFailsTheAdd)
{
   // The two cases fail differently: in the first nothing has the cursor's name, in the second an
   // object has it but is of another class. Each has its own message, so a lookup by name alone is
   // not enough.
   struct Case
   {
      const char *prepare, *error;
   } cases[] = {
      {"EditorMoveCursor.delete();", "WorldEditor::grabCursors: failed to find cursor 'EditorMoveCursor'."},
      {"EditorMoveCursor.delete(); new ScriptObject(EditorMoveCursor);",
       "WorldEditor::grabCursors: object is not a cursor 'EditorMoveCursor'."},
   };
   for (const Case &c : cases)
   {
      eval(c.prepare);
      // The capture is made anew for each case, so an error printed for the first cannot satisfy
      // the check of the second.
      PrintCapture printed;
      eval("new WorldEditor(Failing);");
      EXPECT_TRUE(printed.hasError(c.error)) << c.prepare;
      // The failed add must also leave no object registered under the name.
      EXPECT_EQ(find<WorldEditor>("Failing"), nullptr) << c.prepare;
      // Puts a real cursor back under the name for the next case, whose script starts by deleting
      // it. After the second case the delete also removes the ScriptObject that held the name.
      eval("EditorMoveCursor.delete(); new GuiCursor(EditorMoveCursor);");
   }
   // The one made with every cursor shows the default cursor, and forgets a
   // cursor deleted later.
   EXPECT_EQ(mEditor->getCurrentCursor(), find<GuiCursor>("DefaultCursor"));
   // Rotating and scaling share one cursor object.
   EXPECT_EQ(mEditor->getCursor(WorldEditor::RotateCursor), mEditor->getCursor(WorldEditor::ScaleCursor));
   eval("DefaultCursor.delete();");
   EXPECT_EQ(mEditor->getCurrentCursor(), nullptr);
   // The cursor passed in starts as a live one, so the null read back below shows that get3DCursor
   // wrote the editor's current cursor over it, even though that one is gone.
   GuiCursor *cursor = find<GuiCursor>("EditorHandCursor");
   bool shown = false;
   mEditor->get3DCursor(cursor, shown, Gui3DEventInfo());
   EXPECT_EQ(cursor, nullptr);
}

TEST_F(WorldEditorTest, AMissingHandleBitmapFailsTheAdd)
{
   // The fixture writes image files for the three default handles only, so this path finds nothing
   // and the add has to fail.
   eval("new WorldEditor(NoHandles) { lockedHandle = \"common/editor/Missing\"; };");
   EXPECT_EQ(find<WorldEditor>("NoHandles"), nullptr);
}

TEST_F(WorldEditorTest, TheSelectionAnswersScriptAndItsCallbacksRunEvenWithoutAChange)
{
   box(UnitAt(0, 0, 0), "A");
   box(UnitAt(4, 0, 2), "B");
   // The callbacks append to $log, so the log records both which ones ran and in what order.
   eval("function Editor::onSelect(%this, %id) { $log = $log @ \"select \" @ %id.getName() @ \";\"; }"
        "function Editor::onUnSelect(%this, %id) { $log = $log @ \"unselect \" @ %id.getName() @ \";\"; }"
        "function Editor::onClearSelection(%this) { $log = $log @ \"clear;\"; }");
   // The second select of A and the second unselect of B change nothing but still call back. The
   // unknown name Nothing resolves to no object and logs nothing.
   call("Editor.selectObject(A); Editor.selectObject(A); Editor.selectObject(B); Editor.unselectObject(B);"
        "Editor.unselectObject(B); Editor.selectObject(B); Editor.selectObject(Nothing);");
   EXPECT_EQ(Con::getVariableString("$log"),
             std::string("select A;select A;select B;unselect B;unselect B;select B;"));
   // A was selected twice but counts once: the selection holds no duplicates.
   EXPECT_EQ(call("return Editor.getSelectionSize();"), "2");
   // Members keep the order they were added in, so B, selected again last, is at index 1.
   EXPECT_EQ(call("return Editor.getSelectedObject(1).getName();"), "B");
   // Midway between the centres (0, 0, 0) and (4, 0, 2).
   EXPECT_EQ(call("return Editor.getSelectionCentroid();"), "2 0 1");
   EXPECT_TRUE(find<SimObject>("A")->isSelected());

   PrintCapture printed;
   // With two members, 2 is the first index past the end and -1 lies before the start. Both answer
   // "-1", which script can tell from an object id.
   for (const char *index : {"2", "-1"})
      EXPECT_EQ(call(std::string("return Editor.getSelectedObject(") + index + ");"), "-1");
   EXPECT_TRUE(printed.hasError("WorldEditor::getSelectedObject: invalid object index"));

   call("Editor.clearSelection();");
   EXPECT_EQ(call("return Editor.getSelectionSize();"), "0");
   EXPECT_FALSE(find<SimObject>("A")->isSelected());
   // The log still holds the earlier entries, so only this piece is searched for. "clear;"
   // directly after "select B;" shows that clearing reports once and does not unselect member by
   // member.
   EXPECT_NE(std::string(Con::getVariableString("$log")).find("select B;clear;"), std::string::npos);
}

TEST_F(WorldEditorTest, ALockedSelectionIgnoresScriptButAPasteStillDrops)
{
   EditorTestBox *a = box(UnitAt(5, 5, 5), "A");
   box(UnitAt(9, 9, 9), "B");
   // A is selected and copied before the lock, and $log is emptied after it. Anything found in the
   // log must then come from the three calls at the end, which the lock has to silence as well as
   // refuse.
   call("Editor.selectObject(A); Editor.copySelection(); Editor.selectionLocked = true; $log = \"\";"
        "function Editor::onSelect(%this, %id) { $log = $log @ \"select;\"; }"
        "function Editor::onUnSelect(%this, %id) { $log = $log @ \"unselect;\"; }"
        "function Editor::onClearSelection(%this) { $log = $log @ \"clear;\"; }"
        "Editor.selectObject(B); Editor.unselectObject(A); Editor.clearSelection();");
   EXPECT_EQ(Con::getVariableString("$log"), std::string(""));
   ASSERT_EQ(mEditor->getSelection().size(), 1u);
   const U32 before = Sim::getRootGroup()->size();
   // The lock keeps the pasted object out of the selection, so the drop that ends a paste acts on
   // what is still selected: A moves from (5, 5, 5) to the origin.
   call("Editor.dropType = atOrigin; Editor.pasteSelection();");
   // The paste made its object but left the selection alone, and dropped it.
   EXPECT_EQ(Sim::getRootGroup()->size(), before + 1);
   ASSERT_EQ(mEditor->getSelection().size(), 1u);
   EXPECT_EQ(mEditor->getSelection()[0], a);
   expectNear(a->getPosition(), Point3F(0, 0, 0), "dropped at the origin");
}

TEST_F(WorldEditorTest, IgnoredClassesCannotBeSelectedAndTheToggleInvertsTheList)
{
   box(UnitAt(0, 0, 0), "A");
   // One call takes several class names. EditorTestBox declares no console class of its own, so it
   // is matched by the name of its base, ContainerTestBox.
   call("Editor.ignoreObjClass(ContainerTestBox, Marker); Editor.selectObject(A);");
   EXPECT_EQ(mEditor->getSelection().size(), 0u);
   call("Editor.clearIgnoreList(); Editor.selectObject(A);");
   EXPECT_EQ(mEditor->getSelection().size(), 1u);
   // Emptied first, so that the size of 0 below comes from the refused select and not from what
   // was there before.
   call("Editor.clearSelection();");

   // Inverted: only listed classes whose flag is set can be edited; an empty
   // list (or cleared flags) leaves nothing.
   call("Editor.toggleIgnoreList = true; Editor.selectObject(A);");
   EXPECT_EQ(mEditor->getSelection().size(), 0u);
   // The class name is given in lower case and still matches.
   call("Editor.ignoreObjClass(containertestbox); Editor.selectObject(A);");
   EXPECT_EQ(mEditor->getSelection().size(), 1u);
}

TEST_F(WorldEditorTest, ModesByNameWithCaseIgnoredAndUnknownNamesChangeNothing)
{
   PrintCapture printed;
   call("Editor.setMode(ROTATE);");
   // The mode reads back in its own lower-case spelling, not as the caller typed it.
   EXPECT_EQ(call("return Editor.getMode();"), "rotate");
   call("Editor.setMode(spin);");
   EXPECT_TRUE(printed.has("worldEditor.setMode: invalid mode 'spin'"));
   EXPECT_EQ(call("return Editor.getMode();"), "rotate");
   call("Editor.setMode(Scale);");
   EXPECT_EQ(mEditor->getMode(), WorldEditor::ScaleMode);
}

TEST_F(WorldEditorTest, UndoKeepsOneStateFewerThanItsLimit)
{
   box(UnitAt(0, 0, 0), "A");
   call("Editor.selectObject(A);");
   for (S32 i = 0; i < 40; i++)
      call("Editor.addUndoState();");
   // Forty states leave 39, just as the limit of 5 further down leaves 4.
   EXPECT_EQ(mEditor->getUndoList().size(), 39u);
   // Recording an undo state is enough to mark the mission changed, even though no object was
   // edited.
   EXPECT_TRUE(mEditor->isDirty());
   // A limit lowered later trims the list at the next state.
   call("Editor.undoLimit = 5; Editor.addUndoState();");
   EXPECT_EQ(mEditor->getUndoList().size(), 4u);
   // Undo with nothing left does nothing.
   call("Editor.undoLimit = 40;");
   // undo() returns false once its list is empty, which ends the loop.
   while (mEditor->undo())
      ;
   EXPECT_FALSE(mEditor->undo());
   // The four undone states moved to the redo list; the undo that failed added nothing to it.
   EXPECT_EQ(mEditor->getRedoList().size(), 4u);
}

TEST_F(WorldEditorTest, RedoAfterUndoReturnsTheEditOnObjectAndCopy)
{
   // Must come before box(), which makes a client copy only while the connections exist.
   connectClient();
   EditorTestBox *a = box(UnitAt(1, 2, 3), "A");
   // The state is recorded before the edit, since undo returns to what was recorded. The edit
   // below goes straight to the object and records nothing itself.
   call("Editor.selectObject(A); Editor.addUndoState();");
   MatrixF moved = a->getTransform();
   moved.setPosition(Point3F(10, 20, 30));
   a->setTransform(moved);
   a->setScale(Point3F(2, 2, 2));

   call("Editor.undo();");
   expectNear(a->getPosition(), Point3F(1, 2, 3), "undone");
   expectNear(a->getScale(), Point3F(1, 1, 1), "scale undone");
   expectNear(copyOf(a)->getPosition(), Point3F(1, 2, 3), "copy undone");
   // Redo can only bring the edit back if undo first saved the edited transform and scale.
   call("Editor.redo();");
   expectNear(a->getPosition(), Point3F(10, 20, 30), "redone");
   expectNear(a->getScale(), Point3F(2, 2, 2), "scale redone");
   // The undo had put the copy at (1, 2, 3), so redo itself must have written this position to it,
   // along with the server object's.
   expectNear(copyOf(a)->getPosition(), Point3F(10, 20, 30), "copy redone");
   // A second undo works only if redo in turn put a state back on the undo list.
   call("Editor.undo();");
   expectNear(a->getPosition(), Point3F(1, 2, 3), "undone again");

   // A state for an object deleted since is skipped.
   call("Editor.redo(); Editor.addUndoState(); A.delete(); Editor.undo();");
   EXPECT_EQ(mEditor->getSelection().size(), 0u);
}

TEST_F(WorldEditorTest, CopyAndPasteRebuildTheObjectWithItsFieldsAsTheyWere)
{
   EditorTestBox *a = box(UnitAt(3, 4, 5), "Original");
   // The value holds quotes, semicolons and an assignment. The clipboard is script text, so
   // without escaping the paste would run quit() and set $x instead of storing the string.
   a->setDataField(StringTable->insert("note"), nullptr, "say \"hi\"; quit(); $x = 1;");
   // A field name with a space cannot be written as a script assignment. The copy reports it and
   // leaves that field out, and the rest of the object is still copied.
   a->setDataField(StringTable->insert("odd name"), nullptr, "1");
   PrintCapture printed;
   call("Editor.selectObject(Original); Editor.copySelection();");
   EXPECT_TRUE(printed.has("'odd name' is no identifier")) << mEditor->getClipboard()[0];
   ASSERT_EQ(mEditor->getClipboard().size(), 1u);
   EXPECT_EQ(mEditor->getClipboard()[0].find("odd name"), std::string::npos);
   EXPECT_EQ(call("return Editor.canPasteSelection();"), "1");

   // The original gives up its name first, so the name found on the pasted object comes from the
   // clipboard and is held by one object only. Dropping at the centroid leaves the paste where the
   // original stands.
   call("Original.setName(\"\"); Editor.dropType = atCentroid; Editor.pasteSelection();");
   ASSERT_EQ(mEditor->getSelection().size(), 1u);
   SceneObject *pasted = mEditor->getSelection()[0];
   // The paste replaced the selection with the new object.
   EXPECT_NE(pasted, a);
   EXPECT_EQ(std::string(pasted->getName()), "Original");
   EXPECT_EQ(std::string(pasted->getDataField(StringTable->insert("note"), nullptr)), "say \"hi\"; quit(); $x = 1;");
   // $x is still empty, so the text in the note stayed data.
   EXPECT_TRUE(Con::getVariableString("$x")[0] == 0);
   expectNear(pasted->getPosition(), Point3F(3, 4, 5), "pasted in place");
}

TEST_F(WorldEditorTest, ACopyThatOverflowsABlockLeavesAnEmptyClipboard)
{
   EditorTestBox *a = box(UnitAt(0, 0, 0), "A");
   // A copy that succeeds comes first, so the empty clipboard below is the work of the failed one.
   // Keeping the old text would let a later paste bring back something the user did not copy last.
   call("Editor.selectObject(A); Editor.copySelection();");
   EXPECT_EQ(call("return Editor.canPasteSelection();"), "1");
   a->setDataField(StringTable->insert("long"), nullptr, std::string(2100, 'x').c_str());
   call("Editor.copySelection();");
   EXPECT_TRUE(mEditor->getClipboard().empty());
   EXPECT_EQ(call("return Editor.canPasteSelection();"), "0");
}

TEST_F(WorldEditorTest, DropsPlaceTheSelectionCentreAndMarkTheMissionChanged)
{
   connectClient();
   // The ground: a terrain-typed slab from z 0 to 1 under x 0..20.
   box(Box3F(0, -10, 0, 20, 10, 1), "Ground", GameBase::TerrainObjectType);
   // The drop reads the camera from these static members, so the test sets them directly and needs
   // no view to be drawn.
   EditTSCtrl::sCameraPosition = Point3F(100, 200, 50);
   MatrixF camera;
   // Turned by 1 radian about z, so that atCameraRot can be told from atCamera, which ends at the
   // same place.
   mathEulerToMatrix(Point3F(0, 0, 1.0f), camera);
   camera.setPosition(EditTSCtrl::sCameraPosition);
   EditTSCtrl::sCameraMatrix = camera;
   // belowCamera ends 15 under the camera: 50 - 15 = 35. The second toGround box stands at x 50,
   // outside the slab's 0 to 20, so its ray meets no terrain and it stays put.
   struct Case
   {
      const char *type;
      Point3F start, centre;
   } cases[] = {
      {"atOrigin", {5, 5, 5}, {0, 0, 0}},
      {"atCamera", {5, 5, 5}, {100, 200, 50}},
      {"atCameraRot", {5, 5, 5}, {100, 200, 50}},
      {"belowCamera", {5, 5, 5}, {100, 200, 35}},
      {"atCentroid", {5, 5, 5}, {5, 5, 5}},
      // toGround puts the position on the first terrain the vertical ray meets.
      {"toGround", {5, 5, 5}, {5, 5, 0}},
      {"toGround", {50, 5, 5}, {50, 5, 5}},
   };
   for (const Case &c : cases)
   {
      EditorTestBox *object = box(UnitAt(c.start.x, c.start.y, c.start.z));
      // The flag is reset for each case, so it can only be set again by this drop. Even atCentroid
      // sets it, where nothing moves.
      call("Editor.clearSelection(); Editor.isDirty = false;");
      call("Editor.selectObject(" + std::to_string(object->getId()) + "); Editor.dropType = " + c.type +
           "; Editor.dropSelection();");
      EXPECT_TRUE(mEditor->isDirty()) << c.type;
      const Point3F centre = WorldEditor::Selection::boxCentre(object);
      // toGround places the object's position on the terrain, the other types place its box
      // centre, so the value compared depends on the type.
      expectNear(std::string(c.type) == "toGround" ? object->getPosition() : centre, c.centre, c.type);
      expectNear(copyOf(object)->getPosition(), object->getPosition(), c.type);
      // Column 0 is the object's x axis, which a turn about z changes; a drop that set only the
      // position would leave it at (1, 0, 0).
      if (std::string(c.type) == "atCameraRot")
         expectNear(object->getTransform().getColumn(0), camera.getColumn(0), "turned to the camera");
   }
   // An empty selection drops nothing and stays clean.
   call("Editor.clearSelection(); Editor.isDirty = false; Editor.dropSelection();");
   EXPECT_FALSE(mEditor->isDirty());
}

TEST_F(WorldEditorTest, HidingNeedsAClientCopyAndLockingMarksEveryMember)
{
   // Made before the client connects, so this box has no copy, while Seen gets one. The order of
   // these three lines is what sets up the test.
   EditorTestBox *alone = box(UnitAt(0, 0, 0), "Alone");
   connectClient();
   EditorTestBox *seen = box(UnitAt(3, 0, 0), "Seen");
   call("Editor.selectObject(Alone); Editor.selectObject(Seen); Editor.hideSelection(true);"
        "Editor.lockSelection(true);");
   // Hiding passes over a member without a client copy; locking, checked below, does not need one.
   EXPECT_FALSE(alone->isHidden());
   EXPECT_TRUE(seen->isHidden());
   EXPECT_TRUE(copyOf(seen)->isHidden());
   EXPECT_TRUE(alone->isLocked() && seen->isLocked());
   // The client copies carry the selected flag too.
   EXPECT_TRUE(copyOf(seen)->isSelected());
   call("Editor.unselectObject(Seen);");
   EXPECT_FALSE(copyOf(seen)->isSelected());

   // Waking the editor copies each object's hidden state onto its copy.
   copyOf(seen)->setHidden(false);
   // The copy was shown again by hand and now disagrees with its server object. Enabling the
   // editor takes the server object's flag as the right one.
   mEditor->onEditorEnable();
   EXPECT_TRUE(copyOf(seen)->isHidden());
}

TEST_F(WorldEditorTest, DeletingTheSelectionDeletesItsMembers)
{
   box(UnitAt(0, 0, 0), "A");
   box(UnitAt(2, 0, 0), "B");
   // With nothing selected the call does nothing and must not mark the mission changed.
   call("Editor.deleteSelection();");
   EXPECT_FALSE(mEditor->isDirty());
   call("Editor.selectObject(A); Editor.selectObject(B); Editor.deleteSelection();");
   EXPECT_TRUE(mEditor->isDirty());
   EXPECT_EQ(find<SimObject>("A"), nullptr);
   EXPECT_EQ(find<SimObject>("B"), nullptr);
   // The deleted objects have left the selection too, so it holds no pointers to freed members.
   EXPECT_EQ(mEditor->getSelection().size(), 0u);
}
