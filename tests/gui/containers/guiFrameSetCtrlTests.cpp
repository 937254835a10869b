// The frame set on a canvas without a window: columns and rows added,
// removed, read and set with their errors, rebalancing on resize with and
// without autoBalance, dividers dragged with the mouse within the minimum
// extents, frames that may not move, and grids with fewer children than
// frames or no columns at all.
#include "gui/guiTestSupport.h"

#include "gui/containers/guiFrameSetCtrl.h"
#include "gui/core/guiCanvas.h"
#include "testing/printCapture.h"

#include <string>

namespace
{
   // Drives a frame set through script calls and simulated mouse drags, then compares its column
   // and row offsets and its children's bounds with worked values. SetUp opens a canvas on
   // FrameRoot, frameSet() adds the control there so that it can receive the mouse, and drag()
   // sends a whole press, move and release through the canvas. Frames fill the grid row by row,
   // and an offset is where a frame starts, with the divider lying just before it. The last test
   // builds its own set off the canvas.
   class FrameSetTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) {};"
              "new GuiControlProfile(FrameSetProfile) { modal = true; };"
              "new GuiControl(FrameRoot) { Extent = \"640 480\"; };");
         canvas = openTestCanvas(find<GuiControl>("FrameRoot"));
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         // The canvas is closed before the base class tears down, the reverse of the order in
         // SetUp.
         closeTestCanvas();
         GuiTest::TearDown();
      }

      // A 400 x 300 frame set at the canvas origin with that many children
      // (Frame0, Frame1, ...) of minimum extent 10 x 10.
      GuiFrameSetCtrl *frameSet(const std::string &fields, S32 children)
      {
         // The set and its children have fixed names, so a test that wants a second set deletes
         // the first; otherwise a lookup by name could find the old objects.
         std::string script = "FrameRoot.add(new GuiFrameSetCtrl(Frames) { Profile = \"FrameSetProfile\";"
                              " Extent = \"400 300\"; " + fields + " ";
         for (S32 i = 0; i < children; i++)
            script += "new GuiControl(Frame" + std::to_string(i) + ") { MinExtent = \"10 10\"; };";
         eval(script + "});");
         return find<GuiFrameSetCtrl>("Frames");
      }

      static RectI frame(S32 i) { return find<GuiControl>(("Frame" + std::to_string(i)).c_str())->getBounds(); }

      void drag(Point2I from, Point2I to)
      {
         // The pointer has to be on the divider before the press, since the button calls carry no
         // position.
         canvasMouseMove(canvas, from.x, from.y);
         canvasLeftButton(canvas, true);
         canvasMouseMove(canvas, to.x, to.y);
         canvasLeftButton(canvas, false);
      }

      static void expectRect(const RectI &r, S32 x, S32 y, S32 w, S32 h, const std::string &what)
      {
         EXPECT_EQ(r.point.x, x) << what;
         EXPECT_EQ(r.point.y, y) << what;
         EXPECT_EQ(r.extent.x, w) << what;
         EXPECT_EQ(r.extent.y, h) << what;
      }

      GuiCanvas *canvas = nullptr;
   };

   TEST_F(FrameSetTest, AddColumnRebalancesAndPlacesTheChildren)
   {
      GuiFrameSetCtrl *frames = frameSet("", 2);
      ASSERT_NE(frames, nullptr);
      // A child without a frame is parked at the set's own extent, (400, 300), just outside its
      // visible area.
      expectRect(frame(1), 400, 300, 64, 64, "one frame: the second child lies out of sight");
      eval("Frames.addColumn();");
      // The default border is 4 wide: two frames share 400 - 4 = 396, 198 each, so the second
      // starts at 198 + 4 = 202.
      EXPECT_EQ(frames->getColumns()[1], 202);
      expectRect(frame(0), 0, 0, 198, 300, "left frame");
      expectRect(frame(1), 202, 0, 198, 300, "right frame");
      eval("$count = Frames.getColumnCount() SPC Frames.getRowCount();");
      EXPECT_EQ(Con::getVariableString("$count"), std::string("2 1"));
   }

   TEST_F(FrameSetTest, OffsetsAreReadAndSetWithinTheirNeighbours)
   {
      GuiFrameSetCtrl *frames = frameSet("columns = \"0 100 200\";", 3);
      PrintCapture capture;
      eval("Frames.setColumnOffset(1, 10);");
      EXPECT_EQ(frames->getColumns()[1], 10);
      eval("Frames.setColumnOffset(1, 50);");
      // A frame ends one border before the next column: 50 - 4 = 46.
      expectRect(frame(0), 0, 0, 46, 300, "the frame before the moved column");
      // Column 2 starts at 200, so 250 would pass it; the call reports an error and leaves the
      // offset at 50.
      eval("Frames.setColumnOffset(1, 250);");
      EXPECT_TRUE(capture.hasError("Invalid column offset"));
      EXPECT_EQ(frames->getColumns()[1], 50);
      eval("Frames.setColumnOffset(3, 5); $off = Frames.getColumnOffset(7);");
      EXPECT_TRUE(capture.hasError("Column index out of range"));
      EXPECT_EQ(Con::getVariableString("$off"), std::string("0"));
      // Row 0 may be moved although it is the first; only index 1 is out of range here. The frames
      // then start at y 5 and lose that height, 300 - 5 = 295, while frame 1 is 200 - 50 - 4 = 146
      // wide.
      eval("Frames.setRowOffset(0, 5); Frames.setRowOffset(1, 5); $row = Frames.getRowOffset(0);");
      EXPECT_TRUE(capture.hasError("Row index out of range"));
      EXPECT_EQ(Con::getVariableString("$row"), std::string("5"));
      expectRect(frame(1), 50, 5, 146, 295, "the row moved the frames down");
   }

   TEST_F(FrameSetTest, RemovingTheLastColumnOrRowLeavesChildrenOffTheControl)
   {
      GuiFrameSetCtrl *frames = frameSet("columns = \"0 200\";", 2);
      PrintCapture capture;
      // Two columns exist, so the third removal is the one that fails.
      eval("Frames.removeColumn(); Frames.removeColumn(); Frames.removeColumn();");
      EXPECT_TRUE(capture.hasError("No columns exist to remove"));
      EXPECT_TRUE(frames->getColumns().empty());
      expectRect(frame(0), 400, 300, 64, 64, "no columns: out of sight");
      eval("Frames.addColumn(); Frames.removeRow(); Frames.removeRow();");
      EXPECT_TRUE(capture.hasError("No rows exist to remove"));
      expectRect(frame(0), 400, 300, 64, 64, "no rows: out of sight");
      // A drag over a set that has a column but no rows must leave it usable, which the next step
      // shows by rebuilding the grid.
      drag(Point2I(200, 100), Point2I(100, 100));
      eval("Frames.addRow(); Frames.addColumn();");
      expectRect(frame(1), 202, 0, 198, 300, "back in a grid");
   }

   TEST_F(FrameSetTest, ResizeSpreadsEvenlyUnlessAutoBalanceKeepsProportions)
   {
      GuiFrameSetCtrl *frames = frameSet("columns = \"0 100\";", 2);
      // Without autoBalance the uneven offset of 100 is dropped: (800 - 4) / 2 + 4 = 402.
      frames->resize(Point2I(0, 0), Point2I(800, 300));
      EXPECT_EQ(frames->getColumns()[1], 402);
      expectRect(frame(1), 402, 0, 398, 300, "even after the resize");

      eval("Frames.delete();");
      frames = frameSet("columns = \"0 100\"; rows = \"0 150\"; autoBalance = true;", 4);
      // Both sides double, so the offsets do too: 100 becomes 200 and 150 becomes 300. The last
      // frame takes what remains, 800 - 200 by 600 - 300.
      frames->resize(Point2I(0, 0), Point2I(800, 600));
      EXPECT_EQ(frames->getColumns()[1], 200);
      EXPECT_EQ(frames->getRows()[1], 300);
      expectRect(frame(3), 200, 300, 600, 300, "the last frame follows its offsets");
   }

   TEST_F(FrameSetTest, DraggingADividerMovesItWithinTheMinimumExtents)
   {
      GuiFrameSetCtrl *frames = frameSet("", 2);
      eval("Frames.addColumn(); Frames.frameMinExtent(0, 50, 10); Frames.frameMinExtent(1, 30, -5);");
      // The divider covers the 4 units before column 1 at 202, and the press hits its middle. The
      // column therefore ends 2 past the pointer: released at 100, it lands on 102.
      drag(Point2I(200, 150), Point2I(100, 150));
      EXPECT_EQ(frames->getColumns()[1], 102);
      expectRect(frame(0), 0, 0, 98, 300, "left frame narrowed");
      expectRect(frame(1), 102, 0, 298, 300, "right frame widened");
      // The release must also give up the mouse lock, or later events would keep going to the
      // frame set.
      EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);

      drag(Point2I(100, 150), Point2I(-50, 150));
      EXPECT_EQ(frames->getColumns()[1], 54) << "4 plus the left frame's minimum width";
      // The divider now lies before 54, hence the press at 52. The right frame's minimum of 30
      // stops the column at 400 - 30 = 370.
      drag(Point2I(52, 150), Point2I(700, 150));
      EXPECT_EQ(frames->getColumns()[1], 370) << "the right frame keeps its minimum width";

      drag(Point2I(300, 150), Point2I(250, 150));
      EXPECT_EQ(frames->getColumns()[1], 370) << "a press beside the dividers drags nothing";
   }

   TEST_F(FrameSetTest, FrameThatMayNotMoveBlocksItsDividersButACrossingKeepsItsFreeDirection)
   {
      GuiFrameSetCtrl *frames = frameSet("columns = \"0 200\"; rows = \"0 150\";", 4);
      // Frame 0 touches both dividers, so blocking it holds the column as well as the row.
      eval("Frames.frameMovable(0, \"alwaysOff\");");
      drag(Point2I(198, 50), Point2I(150, 50));
      EXPECT_EQ(frames->getColumns()[1], 200) << "column divider blocked";
      drag(Point2I(50, 148), Point2I(50, 100));
      EXPECT_EQ(frames->getRows()[1], 150) << "row divider blocked";
      // The capitalised name is not accepted, so frame 0 stays blocked.
      eval("Frames.frameMovable(0, \"Dynamic\");");
      drag(Point2I(50, 148), Point2I(50, 100));
      EXPECT_EQ(frames->getRows()[1], 150) << "state names are compared case-sensitively";
      // Leaving out the state makes the frame movable again.
      eval("Frames.frameMovable(0);");
      drag(Point2I(50, 148), Point2I(50, 100));
      EXPECT_EQ(frames->getRows()[1], 102);

      eval("Frames.delete();");
      frames = frameSet("columns = \"0 200\"; rows = \"0 100 200\";", 6);
      eval("Frames.frameMovable(4, \"alwaysOff\");");
      // With two columns, frame 4 is the left one of the third row. It is not at this crossing,
      // but the column divider runs past it and is held, while the row divider does not touch it
      // and moves to 60 + 2 = 62.
      drag(Point2I(198, 98), Point2I(150, 60));
      EXPECT_EQ(frames->getColumns()[1], 200) << "the blocked frame lies in the crossing's two columns";
      EXPECT_EQ(frames->getRows()[1], 62) << "the row divider still moves";
      eval("Frames.frameMovable(4, \"dynamic\"); Frames.frameMovable(1, \"alwaysOff\");");
      // The press follows the row divider to its new place. Frame 1, top right, meets the crossing
      // itself, so neither direction moves.
      drag(Point2I(198, 60), Point2I(150, 80));
      EXPECT_EQ(frames->getColumns()[1], 200) << "a blocked frame at the crossing stops it";
      EXPECT_EQ(frames->getRows()[1], 62);
   }

   TEST_F(FrameSetTest, DividersIgnoreTheMouseWhenBordersAreOffAndFewerChildrenAreSkipped)
   {
      GuiFrameSetCtrl *frames = frameSet("columns = \"0 200\"; rows = \"0 150\"; borderMovable = \"alwaysOff\";", 1);
      drag(Point2I(198, 50), Point2I(150, 50));
      EXPECT_EQ(frames->getColumns()[1], 200);
      EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);

      eval("Frames.borderMovable = \"dynamic\";");
      // Three of the four frames around this crossing have no child, and the drag must cope with
      // that. Both dividers move: 150 + 2 = 152 and 100 + 2 = 102.
      drag(Point2I(198, 148), Point2I(150, 100));
      EXPECT_EQ(frames->getColumns()[1], 152) << "a crossing with one child in four frames";
      EXPECT_EQ(frames->getRows()[1], 102);
      expectRect(frame(0), 0, 0, 148, 98, "the only child");
   }
}

namespace
{
   TEST_F(FrameSetTest, HugeBordersAndOffsetsClampInsteadOfOverflowing)
   {
      // Off the canvas: the frames may land anywhere.
      eval("new GuiFrameSetCtrl(Loose) { Extent = \"400 300\"; borderWidth = 2147483647;"
           "   columns = \"0 -2147483648\"; new GuiControl(Frame0); new GuiControl(Frame1); };"
           "Loose.setColumnOffset(1, 5); Loose.addColumn(); Loose.addRow(); Loose.resize(0, 0, 400, 300);");
      GuiFrameSetCtrl *frames = find<GuiFrameSetCtrl>("Loose");
      ASSERT_NE(frames, nullptr);
      EXPECT_EQ(frames->getColumns().size(), 3u);
      // Spread in 64 bits: (400 - 2 borders) / 3 + a border apart.
      EXPECT_EQ(frames->getColumns()[1], 715828015);
      // The fraction is cut only after multiplying: 2 * (400 + 2147483647) / 3 gives 1431656031,
      // one more than twice the truncated first offset.
      EXPECT_EQ(frames->getColumns()[2], 1431656031);
      EXPECT_EQ(frames->getRows()[1], 1073741973);
      // The width before clamping is 715828015 - 2147483647, far below zero. These children set no
      // MinExtent, so the default minimum of 8 applies.
      EXPECT_EQ(frame(0).extent.x, 8) << "a negative width is raised to the minimum, not wrapped round";
   }
}
