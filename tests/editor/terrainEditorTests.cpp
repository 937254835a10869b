// The terrain editor control: attaching, the square conversions and
// write-back, the mouse with its 30 ms repeat, and the border it draws.
#include "terrainEditorTestSupport.h"

namespace
{
// Exercises the editor control from attaching a terrain to the vertices it builds for drawing. The
// mouse tests follow one path: a move places the brush, a press starts an edit and runs the
// action, drags and timed ticks run it again, and the release ends the edit as a single undo
// entry. Simulated time moves only when a test advances it, so ticks cannot slip in between two
// checks.
TEST_F(TerrainEditorTest, WithoutATerrainTheMouseChangesNothingAndPostsNoTick)
{
   const Gui3DEventInfo event = eventAt(Point3F(0, 0, 0));
   SimTime before = 0;
   // Whether an event is waiting is noted before the mouse calls, so a tick posted by them would
   // show as a difference afterwards.
   const bool pending = Sim::getNextEventTime(&before);
   mEditor->on3DMouseDown(event);
   mEditor->on3DMouseMove(event);
   mEditor->on3DMouseDragged(event);
   mEditor->on3DMouseUp(event);
   EXPECT_EQ(mEditor->getMouseSequence(), 0);
   EXPECT_TRUE(mEditor->getMouseBrush()->empty());
   EXPECT_TRUE(mEditor->getUndoList().empty());
   SimTime after = 0;
   EXPECT_EQ(Sim::getNextEventTime(&after), pending);
   PrintCapture capture;
   eval("TE.mirrorTerrain(0); TE.undo();");
   EXPECT_TRUE(capture.hasError("TerrainEditor::mirrorTerrain: not attached to a terrain block!"));
   EXPECT_TRUE(capture.hasError("TerrainEditor::undoAction: not attached to a terrain block!"));
}

TEST_F(TerrainEditorTest, AddingFailsWithoutTheArrowCursor)
{
   // The new object has the right name but is a control and not a cursor, so finding something by
   // that name is not enough.
   eval("EditorArrowCursor.delete(); new GuiControl(EditorArrowCursor);");
   PrintCapture capture;
   eval("new TerrainEditor(TE2);");
   EXPECT_TRUE(capture.hasError("TerrainEditor::onAdd: failed to load cursor"));
   // The failed add must leave no object behind under its name.
   EXPECT_EQ(Sim::findObject("TE2"), nullptr);
}

TEST_F(TerrainEditorTest, AttachRefusesWhatIsNotAServerTerrain)
{
   {
      PrintCapture capture;
      // No mission group exists until makeTerrain runs, so the search for a terrain has nowhere to
      // look.
      eval("TE.attachTerrain();");
      EXPECT_TRUE(capture.hasError("TerrainEditor::attach: no mission group found"));
   }
   makeTerrain();
   {
      PrintCapture capture;
      eval("TE.attachTerrain(EditorArrowCursor);");
      EXPECT_TRUE(capture.hasError("TerrainEditor::attach: failed to attach to object 'EditorArrowCursor'"));
      // A failed attach also lets go of the terrain attached before; the editor does not fall back
      // to it.
      EXPECT_EQ(mEditor->getTerrain(), nullptr);
   }
   // A block that a client made from the server's (flagged once added).
   class Ghost : public TerrainBlock
   {
   public:
      // The flags are not reachable from the test, so a subclass sets and clears the one bit that
      // marks a client's copy.
      void setGhost(bool ghost) { mNetFlags = ghost ? (mNetFlags | IsGhost) : (mNetFlags & ~IsGhost); }
   };
   Ghost *ghost = new Ghost;
   ghost->setTerrainFileName("terrains/mission.ter");
   ASSERT_TRUE(ghost->registerObjectWithName("ClientTerrain"));
   ghost->setGhost(true);
   {
      PrintCapture capture;
      eval("TE.attachTerrain(ClientTerrain);");
      EXPECT_TRUE(capture.hasError("TerrainEditor::attach: cannot attach to client TerrainBlock"));
      EXPECT_EQ(mEditor->getTerrain(), nullptr);
   }
   // The mark comes off first, so the block is deleted in the state in which it was registered.
   ghost->setGhost(false);
   ghost->deleteObject();
   eval("TE.attachTerrain(Terrain);");
   EXPECT_EQ(mEditor->getTerrain(), mTerrain);
   // Deleting the terrain detaches the editor.
   mTerrain->deleteObject();
   EXPECT_EQ(mEditor->getTerrain(), nullptr);
}

TEST_F(TerrainEditorTest, WorldPointsMapToTheNearestGridVertex)
{
   makeTerrain();
   struct Case
   {
      F32 x;
      S32 square;
      bool inRange;
   } cases[] = {
      {-1024.0f - 4.0f, 0, true},            // half a square below the origin
      {-1024.0f - 4.001f, -1, false},        // any further
      {-1024.0f + 3.99f, 0, true},
      {-1024.0f + 4.0f, 1, true},
      {-1024.0f + 255 * 8.0f + 3.9f, 255, true},
      {-1024.0f + 255 * 8.0f + 4.0f, 256, false},
   };
   // The square is (x + 1024) / 8 rounded to nearest, with halves going up: an offset of 3.99
   // gives 0 and 4.0 gives 1. The result is written even when it is out of range, which is why -1
   // and 256 are checked too.
   for (const Case &c : cases)
   {
      Point2I square;
      EXPECT_EQ(mEditor->worldToSquare(Point3F(c.x, -1024.0f, 0), square), c.inRange) << c.x;
      EXPECT_EQ(square.x, c.square) << c.x;
      EXPECT_EQ(square.y, 0);
   }
   Point3F point;
   EXPECT_TRUE(mEditor->squareToWorld(Point2I(3, 5), point));
   // Square (3, 5) stands at 3 x 8 - 1024 = -1000 and 5 x 8 - 1024 = -984.
   EXPECT_FLOAT_EQ(point.x, -1000.0f);
   EXPECT_FLOAT_EQ(point.y, -984.0f);
   EXPECT_FLOAT_EQ(point.z, 100.0f);
   EXPECT_FALSE(mEditor->squareToWorld(Point2I(256, 5), point));
}

TEST_F(TerrainEditorTest, WrittenHeightsClampToWhatSixteenBitsHold)
{
   makeTerrain();
   // Raw is height x 32: 10.5 gives 336, and 2047.96875 gives exactly 65535, the largest value.
   // 5000 would need 160000 and stops at that limit, and -3 stops at 0.
   const F32 heights[][2] = {{5000.0f, 65535.0f}, {-3.0f, 0.0f}, {10.5f, 336.0f}, {2047.96875f, 65535.0f}};
   for (const auto &h : heights)
   {
      GridInfo info;
      mEditor->readSquare(Point2I(7, 7), info);
      info.height = h[0];
      mEditor->writeSquare(info);
      EXPECT_EQ(raw(7, 7), U16(h[1])) << h[0];
   }
   // Through the script action as well.
   select({Point2I(9, 9)});
   eval("TE.setHeightVal = 5000; TE.processAction(setHeight);");
   EXPECT_EQ(raw(9, 9), 65535);
}

TEST_F(TerrainEditorTest, HoldingTheButtonRaisesEveryTickUntilRelease)
{
   makeTerrain();
   // At 30, one run of the action raises the square by one unit, so the heights below count the
   // runs.
   eval("TE.setAction(raiseHeight); TE.adjustHeightVal = 30;");
   const Gui3DEventInfo event = eventAt(worldOf(100, 100));
   mEditor->on3DMouseMove(event);
   ASSERT_EQ(mEditor->getMouseBrush()->size(), 1u);
   EXPECT_TRUE((*mEditor->getMouseBrush())[0].gridPos.equals(Point2I(100, 100)));
   mEditor->on3DMouseDown(event);
   EXPECT_FLOAT_EQ(height(100, 100), 101.0f);   // the press itself runs once
   for (S32 tick = 1; tick <= 4; tick++)
   {
      advance(TerrainEditor::TickMilliseconds);
      // The tolerance is one raw step, 1/32 of a unit.
      EXPECT_NEAR(height(100, 100), 101.0f + F32(tick), 1.0f / 32.0f) << tick;
   }
   mEditor->on3DMouseUp(event);
   const U16 released = raw(100, 100);
   // Ten tick lengths pass with no change, so the release has ended the repeat.
   advance(10 * TerrainEditor::TickMilliseconds);
   EXPECT_EQ(raw(100, 100), released);
   EXPECT_EQ(raw(101, 100), 3200);
   ASSERT_EQ(mEditor->getUndoList().size(), 1u);
   // The press and the four ticks share one undo entry, and it holds the height from before the
   // press, not one from between ticks.
   EXPECT_FLOAT_EQ(mEditor->getUndoList()[0]->first().height, 100.0f);
   EXPECT_TRUE(mEditor->isDirty());
}

TEST_F(TerrainEditorTest, DraggingWithinOneSquareDoesNotRunTheActionAgain)
{
   makeTerrain();
   eval("TE.setAction(setHeight); TE.setHeightVal = 50;");
   mEditor->on3DMouseMove(eventAt(worldOf(20, 20)));
   mEditor->on3DMouseDown(eventAt(worldOf(20, 20)));
   EXPECT_FLOAT_EQ(height(20, 20), 50.0f);
   // The value changes in mid-drag, so a second run on the same square would show as 70.
   eval("TE.setHeightVal = 70;");
   // The point (20.3, 19.8) still rounds to square (20, 20).
   mEditor->on3DMouseDragged(eventAt(worldOf(20.3f, 19.8f)));
   EXPECT_FLOAT_EQ(height(20, 20), 50.0f);
   mEditor->on3DMouseDragged(eventAt(worldOf(21, 20)));
   EXPECT_FLOAT_EQ(height(21, 20), 70.0f);
   // The drag runs the action on the square it reached and does not write the one it left.
   EXPECT_FLOAT_EQ(height(20, 20), 50.0f);
   mEditor->on3DMouseUp(eventAt(worldOf(21, 20)));
   // One edit: both squares come back with one undo.
   eval("TE.undo();");
   EXPECT_FLOAT_EQ(height(20, 20), 100.0f);
   EXPECT_FLOAT_EQ(height(21, 20), 100.0f);
}

TEST_F(TerrainEditorTest, ARayThatMissesEmptiesTheBrush)
{
   makeTerrain();
   mEditor->on3DMouseMove(eventAt(worldOf(30, 30)));
   EXPECT_EQ(mEditor->getMouseBrush()->size(), 1u);
   Gui3DEventInfo up = eventAt(worldOf(30, 30));
   up.vec = Point3F(0, 0, 1);
   // A ray that points upwards meets no ground. The brush is emptied, so it does not stay on the
   // last square hit.
   mEditor->on3DMouseMove(up);
   EXPECT_TRUE(mEditor->getMouseBrush()->empty());
}

TEST_F(TerrainEditorTest, ChangedEmptyFlagsAreEncodedAfterTheEdit)
{
   makeTerrain();
   select({Point2I(5, 0), Point2I(6, 0)});
   eval("TE.processAction(setEmpty);");
   ASSERT_EQ(mTerrain->getEmptyRuns().size(), 1u);
   // A run packs its start in the low sixteen bits and its length above them: two empty squares
   // from 5 on.
   EXPECT_EQ(mTerrain->getEmptyRuns()[0], 5 | (2 << 16));
   EXPECT_EQ(call("return TE.isMissionDirty;"), "1");
   // The squares are still selected, so this clears the same two and no run remains.
   eval("TE.processAction(clearEmpty);");
   EXPECT_TRUE(mTerrain->getEmptyRuns().empty());
}

TEST_F(TerrainEditorTest, LineModeBorderWalksTheEdgeAndCloses)
{
   makeTerrain([](S32 x, S32 y) { return U16(32 * (x + y)); });
   Vector<Point3F> line;
   mEditor->buildBorderLine(line);
   // Four sides of 256 steps, and the first point again to close the line.
   ASSERT_EQ(line.size(), 1025u);
   EXPECT_TRUE(line.first().equals(line.last()));
   EXPECT_TRUE(line.first().equals(worldOf(0, 0, 0)));
   // The far corner: x = 256 takes the height of the wrapped vertex 0.
   EXPECT_TRUE(line[256].equals(worldOf(256, 0, 0))) << line[256].x << " " << line[256].z;
   // Point 300 is 44 steps up the second side, at x = 256. That column takes its heights from
   // column 0, so the height is 0 + 44.
   EXPECT_TRUE(line[300].equals(worldOf(256, 44, 44)));
}

TEST_F(TerrainEditorTest, SelectionColoursFollowTheWeight)
{
   makeTerrain();
   // The second square is off the terrain but is selected all the same, to get the colour for
   // outside squares.
   select({Point2I(1, 1), Point2I(-1, 1)});
   mEditor->getDefaultSelection()[0].weight = 0.25f;
   Vector<TerrainEditor::SelectionVertex> vertices;
   mEditor->buildSelectionVertices(mEditor->getDefaultSelection(), ColorF(1, 0, 0, 1), ColorF(0, 1, 0, 1),
                                   ColorF(0, 0, 1, 1), vertices);
   // Each square gives four corners, so the second one starts at vertex 4.
   ASSERT_EQ(vertices.size(), 8u);
   EXPECT_EQ(vertices[0].rgba[0], 64);   // 0.25 x 255 + 0.5
   // The second colour gets the rest of the weight: 0.75 x 255 + 0.5 = 191.75, cut to 191.
   EXPECT_EQ(vertices[0].rgba[1], 191);
   // Vertex 2 is the corner opposite the square's own vertex, one step further on both axes.
   EXPECT_FLOAT_EQ(vertices[2].x, worldOf(2, 2).x);
   EXPECT_FLOAT_EQ(vertices[2].z, 100.0f);
   EXPECT_EQ(vertices[4].rgba[2], 255);   // off the terrain: outside
   EXPECT_EQ(vertices[4].rgba[0], 0);
}

TEST_F(TerrainEditorTest, GuiUpdateReportsBrushAndSelection)
{
   makeTerrain();
   // The script callback stores the text it is given, so the test can read the report back.
   eval("function TE::onGuiUpdate(%this, %text) { $guiInfo = %text; }");
   select({Point2I(1, 1), Point2I(2, 1)});
   eval("TE.setBrushSize(2, 2); TE.setBrushPos(\"10 10\");");
   mEditor->updateGuiInfo();
   // The brush comes first, with its count and average height, and then the same pair for the
   // selection: 2 x 2 squares and 2 squares, on ground at 100.
   EXPECT_EQ(call("return $guiInfo;"), "4 100 2 100");
   EXPECT_EQ(call("return TE.getBrushPos();"), "10 10");
}
} // namespace
