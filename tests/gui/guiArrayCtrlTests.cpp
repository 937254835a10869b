// The array control, driven through its handlers: key moves and their
// clamps, clicks and double clicks with their scripts, the mouse-over cell,
// right clicks, sizing by the cell count, and scripts that delete the array.
#include "guiTestSupport.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiArrayCtrl.h"
#include "platform/keyCodes.h"

#include <vector>

namespace
{
   // An array that records the cells it is told are highlighted.
   class HighlightRecorder : public GuiArrayCtrl
   {
   public:
      void cellHighlighted(Point2I cell) override { highlighted.push_back(cell); }
      std::vector<Point2I> highlighted;
   };

   GuiEventInfo at(S32 x, S32 y, U8 clicks = 1)
   {
      GuiEventInfo event;
      event.mousePoint.set(x, y);
      event.mouseClickCount = clicks;
      return event;
   }

   GuiEventInfo key(U16 code)
   {
      GuiEventInfo event;
      event.keyCode = U8(code);
      return event;
   }
}

class ArrayTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };");
   }

   // An array of 5 x 30 cells of 80 x 30 (the defaults) at (10, 20) in a
   // parent of the given height at (100, 50) under a root, all awake.
   HighlightRecorder *make(S32 parentHeight)
   {
      eval("new GuiControl(ArrayRoot) { Extent = \"640 480\"; };"
           "ArrayRoot.add(new GuiControl(ArrayParent) { Position = \"100 50\"; Extent = \"400 " +
           std::to_string(parentHeight) + "\"; });");
      HighlightRecorder *array = new HighlightRecorder;
      array->mBounds.set(10, 20, 400, 900);
      EXPECT_TRUE(array->registerObjectWithName("Grid"));
      find<GuiControl>("ArrayParent")->addObject(array);
      find<GuiControl>("ArrayRoot")->awaken();
      return array;
   }

   // The canvas point of a cell's middle, for an array at canvas (110, 70).
   static GuiEventInfo onCell(const GuiArrayCtrl *array, S32 column, S32 row, U8 clicks = 1)
   {
      const Point2I header = array->getHeaderSize();
      return at(110 + header.x + column * 80 + 40, 70 + header.y + row * 30 + 15, clicks);
   }
};

TEST_F(ArrayTest, KeysMoveTheSelectionWithinTheArray)
{
   struct Case
   {
      S32 parentHeight;
      Point2I from;
      U16 code;
      Point2I to;
   };
   const Case cases[] = {
      {95, Point2I(2, 29), KEY_DOWN, Point2I(2, 29)},       // the last row stays
      {95, Point2I(0, 4), KEY_LEFT, Point2I(0, 4)},         // column 0 stays
      {95, Point2I(4, 4), KEY_RIGHT, Point2I(4, 4)},
      {95, Point2I(1, 0), KEY_UP, Point2I(1, 0)},
      {95, Point2I(1, 3), KEY_RIGHT, Point2I(2, 3)},
      {95, Point2I(1, 3), KEY_PAGE_DOWN, Point2I(1, 5)},    // 95 / 30 - 1 rows
      {95, Point2I(1, 3), KEY_PAGE_UP, Point2I(1, 1)},
      {95, Point2I(1, 28), KEY_PAGE_DOWN, Point2I(1, 29)},
      {50, Point2I(1, 3), KEY_PAGE_DOWN, Point2I(1, 4)},    // a parent lower than two cells: one
      {95, Point2I(3, 7), KEY_END, Point2I(0, 29)},
      {95, Point2I(3, 7), KEY_HOME, Point2I(0, 0)},
      {95, Point2I(-1, -1), KEY_UP, Point2I(0, 0)},         // the first key selects (0, 0)
      {95, Point2I(-1, -1), KEY_PAGE_DOWN, Point2I(0, 0)},
   };
   S32 n = 0;
   for (const Case &c : cases)
   {
      HighlightRecorder *array = make(c.parentHeight);
      array->selectCell(c.from.x, c.from.y);
      EXPECT_TRUE(array->onKeyDown(key(c.code))) << n;
      EXPECT_EQ(array->selectedCell().x, c.to.x) << n;
      EXPECT_EQ(array->selectedCell().y, c.to.y) << n;
      eval("ArrayRoot.delete();");
      n++;
   }
}

TEST_F(ArrayTest, KeysOnAnInactiveArrayAreSwallowedAndOthersGoToTheParent)
{
   HighlightRecorder *array = make(95);
   array->selectCell(1, 1);
   EXPECT_FALSE(array->onKeyDown(key(KEY_A)));   // the parent does not take it
   array->setActive(false);
   EXPECT_TRUE(array->onKeyDown(key(KEY_DOWN)));
   EXPECT_EQ(array->selectedCell().y, 1);
   array->setActive(true);
   // Without rows a move does nothing at all.
   array->setCellCount(Point2I(5, 0));
   EXPECT_TRUE(array->onKeyDown(key(KEY_DOWN)));
   EXPECT_EQ(array->selectedCell().y, 1);
}

TEST_F(ArrayTest, TheCellCountSizesTheControl)
{
   HighlightRecorder *array = make(95);
   array->setHeaderSize(Point2I(15, 20));
   array->setCellCount(Point2I(3, 4));
   EXPECT_EQ(array->getExtent().x, 3 * 80 + 15);
   EXPECT_EQ(array->getExtent().y, 4 * 30 + 20);
   array->setCellCount(Point2I(0, 0));
   EXPECT_EQ(array->getExtent().x, 15);
   EXPECT_EQ(array->getExtent().y, 20);
   // Selecting outside the array clears the selection and says so.
   EXPECT_FALSE(array->selectCell(0, 0));
   EXPECT_EQ(array->selectedCell().x, -1);
}

TEST_F(ArrayTest, ClicksSelectCellsAndADoubleClickRunsTheAltCommand)
{
   HighlightRecorder *array = make(95);
   array->setHeaderSize(Point2I(0, 20));
   // The console's globals outlive earlier tests: these start empty.
   eval("$selected = \"\"; $commandFor = \"\"; $alt = 0;"
        "function Grid::onSelect(%this, %column, %row) { $selected = $selected @ %column @ \",\" @ %row @ \";\"; }"
        "Grid.Command = \"$commandFor = $ThisControl;\";"
        "Grid.AltCommand = \"$alt++;\";");
   // The header band and the space left of the cells select nothing.
   array->onMouseDown(at(150, 75));
   array->onMouseDown(at(105, 100));
   EXPECT_EQ(array->selectedCell().x, -1);
   EXPECT_STREQ(Con::getVariableString("$selected"), "");

   array->onMouseDown(onCell(array, 2, 3));
   EXPECT_EQ(array->selectedCell().x, 2);
   EXPECT_EQ(array->selectedCell().y, 3);
   EXPECT_STREQ(Con::getVariableString("$selected"), "2,3;");
   EXPECT_STREQ(Con::getVariableString("$commandFor"), array->getIdText());
   EXPECT_EQ(Con::getVariableInt("$alt"), 0);

   array->onMouseDown(onCell(array, 2, 3, 2));
   EXPECT_EQ(Con::getVariableInt("$alt"), 1);
   // The second click of a series on another cell only selects it.
   array->onMouseDown(onCell(array, 4, 0, 2));
   EXPECT_EQ(Con::getVariableInt("$alt"), 1);
   EXPECT_STREQ(Con::getVariableString("$selected"), "2,3;2,3;4,0;");
   // The array takes no clicks while inactive.
   array->setActive(false);
   array->onMouseDown(onCell(array, 1, 1));
   EXPECT_EQ(array->selectedCell().x, 4);
}

TEST_F(ArrayTest, TheMouseOverCellFollowsMovesAndLeavingReportsNone)
{
   HighlightRecorder *array = make(95);
   array->onMouseMove(onCell(array, 1, 2));
   EXPECT_EQ(array->getMouseOverCell().x, 1);
   EXPECT_EQ(array->getMouseOverCell().y, 2);
   array->onMouseMove(onCell(array, 1, 2));   // reported again, unchanged
   array->onMouseDragged(onCell(array, 3, 0));
   EXPECT_EQ(array->getMouseOverCell().x, 3);
   array->onMouseMove(at(105, 100));   // left of the cells
   EXPECT_EQ(array->getMouseOverCell().x, -1);
   array->onMouseEnter(onCell(array, 0, 5));
   EXPECT_EQ(array->getMouseOverCell().y, 5);
   array->onMouseLeave(onCell(array, 0, 5));
   EXPECT_EQ(array->getMouseOverCell().x, -1);
   EXPECT_EQ(array->getMouseOverCell().y, -1);

   const std::vector<Point2I> expected = {Point2I(1, 2), Point2I(1, 2), Point2I(3, 0), Point2I(-1, -1),
                                          Point2I(0, 5), Point2I(-1, -1)};
   ASSERT_EQ(array->highlighted.size(), expected.size());
   for (size_t i = 0; i < expected.size(); i++)
      EXPECT_TRUE(array->highlighted[i].equals(expected[i])) << i;
}

TEST_F(ArrayTest, ARightClickOnACellReportsItAndTheCanvasPoint)
{
   HighlightRecorder *array = make(95);
   eval("function Grid::onRightMouseDown(%this, %column, %row, %point) { $right = %column @ \"/\" @ %row @ \"/\" @ %point; }");
   array->onRightMouseDown(onCell(array, 1, 4));
   EXPECT_STREQ(Con::getVariableString("$right"), "1/4/230 205");
   eval("$right = \"\";");
   array->onRightMouseDown(at(105, 60));
   EXPECT_STREQ(Con::getVariableString("$right"), "");
}

TEST_F(ArrayTest, AScriptThatDeletesTheArrayEndsTheClick)
{
   make(95);
   eval("function Grid::onSelect(%this, %column, %row) { %this.delete(); }");
   SimObjectId id = find<GuiArrayCtrl>("Grid")->getId();
   GuiArrayCtrl *array = find<GuiArrayCtrl>("Grid");
   array->onMouseDown(onCell(array, 0, 0, 2));
   EXPECT_EQ(Sim::findObject(id), nullptr);

   eval("ArrayRoot.delete(); function Grid::onSelect(%this, %column, %row) {}");
   HighlightRecorder *second = make(95);
   eval("Grid.Command = \"Grid.delete();\";");
   second->selectCell(1, 1);
   ASSERT_EQ(find<GuiArrayCtrl>("Grid"), nullptr);
   eval("ArrayRoot.delete();");
   second = make(95);
   eval("Grid.AltCommand = \"Grid.delete();\";");
   second->onMouseDown(onCell(second, 1, 1));
   second->onMouseDown(onCell(second, 1, 1, 2));
   EXPECT_EQ(find<GuiArrayCtrl>("Grid"), nullptr);
}

TEST_F(ArrayTest, SelectingScrollsTheCellIntoAParentScrollControl)
{
   eval("new GuiControl(ArrayRoot) { Extent = \"640 480\"; };"
        "ArrayRoot.add(new GuiScrollCtrl(ArrayScroll) { hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOn\"; });");
   HighlightRecorder *array = new HighlightRecorder;
   array->mBounds.set(1, 1, 80, 900);
   ASSERT_TRUE(array->registerObjectWithName("Grid"));
   array->setHeaderSize(Point2I(0, 20));
   GuiScrollCtrl *scroll = find<GuiScrollCtrl>("ArrayScroll");
   scroll->addObject(array);
   find<GuiControl>("ArrayRoot")->awaken();
   array->setCellCount(Point2I(1, 30));
   array->selectCell(0, 10);
   // Row 10 lies at 300 .. 329 in cell coordinates (the header left out).
   EXPECT_EQ(scroll->getScrollPosition().y, 330 - scroll->getContentExtent().y);
   array->selectCell(0, 2);
   EXPECT_EQ(scroll->getScrollPosition().y, 60);
}
