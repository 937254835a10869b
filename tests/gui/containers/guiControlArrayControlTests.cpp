// The control array: children in a grid of column widths and one row
// height; a -1 column takes the rest; missing widths are 0; a huge column
// count costs nothing.
#include "gui/guiTestSupport.h"

#include "gui/containers/guiControlArrayControl.h"

#include <string>

namespace
{
   // Builds a grid of named cells from script, resizes it and reads the cells' bounds back, so the
   // layout is checked through what the children receive. Each test passes the fields it is about
   // to grid(), then resizes the grid to lay the children out and looks them up by name through
   // cell().
   class ControlArrayTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) {};");
      }

      // The grid starts at 10 x 10, so a test has to resize it before the bounds mean anything.
      // The cells' minimum extent of 0 x 0 lets an empty column show up as width 0 instead of
      // being raised to a control's default minimum.
      GuiControlArrayControl *grid(const std::string &fields, S32 children)
      {
         std::string script = "new GuiControlArrayControl(Grid) { Extent = \"10 10\"; " + fields + " ";
         for (S32 i = 0; i < children; i++)
            script += "new GuiControl(Cell" + std::to_string(i) + ") { MinExtent = \"0 0\"; };";
         eval(script + "};");
         return find<GuiControlArrayControl>("Grid");
      }

      static RectI cell(S32 i) { return find<GuiControl>(("Cell" + std::to_string(i)).c_str())->getBounds(); }
   };

   struct CellCase
   {
      S32 index;
      RectI bounds;
   };

   TEST_F(ControlArrayTest, RestColumnTakesWhatIsLeftAndColumnsAfterItAreEmpty)
   {
      GuiControlArrayControl *g = grid("colCount = 3; colSizes = \"100 -1 50\"; colSpacing = 5;", 4);
      ASSERT_NE(g, nullptr);
      eval("Grid.resize(0, 0, 400, 200);");
      // The rest column gets 400 - 105 = 295, with nothing held back for the 50 after it. The
      // third column then starts at 105 + 295 + 5 = 405, beyond the edge, and is left with no
      // width. The fourth child wraps to y 32, a default row height of 30 plus a spacing of 2.
      const CellCase cases[] = {
         {0, RectI(0, 0, 100, 30)},
         {1, RectI(105, 0, 295, 30)},
         {2, RectI(405, 0, 0, 30)},
         {3, RectI(0, 32, 100, 30)},
      };
      for (const CellCase &c : cases)
      {
         const RectI r = cell(c.index);
         EXPECT_EQ(r.point.x, c.bounds.point.x) << c.index;
         EXPECT_EQ(r.point.y, c.bounds.point.y) << c.index;
         EXPECT_EQ(r.extent.x, c.bounds.extent.x) << c.index;
         EXPECT_EQ(r.extent.y, c.bounds.extent.y) << c.index;
      }
   }

   TEST_F(ControlArrayTest, ColumnsWithoutAWidthAreEmpty)
   {
      grid("colCount = 3; colSizes = \"80\"; rowSize = 20; rowSpacing = 0;", 3);
      eval("Grid.resize(0, 0, 300, 100);");
      EXPECT_EQ(cell(0).extent.x, 80);
      EXPECT_EQ(cell(1).extent.x, 0);
      EXPECT_EQ(cell(1).point.x, 80);
      EXPECT_EQ(cell(2).extent.x, 0);
   }

   TEST_F(ControlArrayTest, HugeColumnCountLaysOutOnlyTheChildrensColumns)
   {
      grid("colCount = 2000000000; colSizes = \"40 60\";", 2);
      eval("Grid.resize(0, 0, 300, 100);");
      EXPECT_EQ(cell(1).point.x, 40);
      EXPECT_EQ(cell(1).extent.x, 60);
      EXPECT_EQ(cell(1).point.y, 0);
   }

   TEST_F(ControlArrayTest, FieldEditsLayOutAgainAndNoColumnsLeaveChildrenAlone)
   {
      grid("colCount = 0; colSizes = \"40 60\";", 2);
      eval("Grid.resize(0, 0, 300, 100);");
      EXPECT_EQ(cell(1).point.x, 0) << "no columns: nothing is laid out";
      GuiControlArrayControl *g = find<GuiControlArrayControl>("Grid");
      // One column puts the second child in the second row with the first width, 40, not 60.
      eval("Grid.colCount = 1;");
      g->inspectPostApply();
      EXPECT_EQ(cell(1).point.y, 32);
      EXPECT_EQ(cell(1).extent.x, 40);
   }
}
