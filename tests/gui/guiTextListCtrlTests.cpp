// The text list through its script methods and handlers: adding, finding,
// replacing and removing rows, both sorts, active rows, the list keys and
// their callbacks, cell sizes from the font and the rows, and scripts that
// delete the list.
#include "guiTestSupport.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "platform/keyCodes.h"
#include "testing/printCapture.h"

namespace
{
   // A key event holding just the code, cut to 8 bits; no modifier or character is set, so a list
   // can react to nothing but the key.
   GuiEventInfo key(U16 code)
   {
      GuiEventInfo event;
      event.keyCode = U8(code);
      return event;
   }
}

// Script calls and direct calls on the C++ object are mixed on purpose: a test acts through one
// side and checks through the other.
class TextListTest : public GuiTest
{
protected:
   // The base set-up starts the simulation, so it comes before the script that makes the profile.
   // The profile in turn has to exist before make() creates controls and wakes them, as the
   // measuring tests read the font from it.
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };");
   }

   // An awake list named List in a 300 x 200 scroll control (or in a plain
   // control when inScroll is false).
   GuiTextListCtrl *make(bool inScroll = true, const std::string &fields = "")
   {
      // The three controls get fixed names, and the list is found again by name, so a test calling
      // make() twice deletes ListRoot first. The fields text is pasted into the object's script
      // block and needs its own closing semicolon.
      eval(std::string("new GuiControl(ListRoot) { Extent = \"640 480\"; };") +
           (inScroll ? "ListRoot.add(new GuiScrollCtrl(ListHolder) { Extent = \"300 200\"; hScrollBar = \"dynamic\";"
                       " vScrollBar = \"dynamic\"; });"
                     : "ListRoot.add(new GuiControl(ListHolder) { Extent = \"300 200\"; });") +
           "ListHolder.add(new GuiTextListCtrl(List) { Position = \"1 1\"; " + fields + " });");
      // Waking comes last, once the list hangs in the tree, so that it wakes together with its
      // parents.
      find<GuiControl>("ListRoot")->awaken();
      return find<GuiTextListCtrl>("List");
   }

   // Wraps the expression in a return statement and copies the result into a string. Numbers and
   // flags therefore compare as text: a true flag is "1", a missing row "-1".
   static std::string value(const std::string &expression)
   {
      return Con::evaluateText(("return " + expression + ";").c_str());
   }

   // Joins the row texts in list order with "|", keeping the tabs between columns: rows "a" and
   // "b" give "a|b", an empty list gives "".
   static std::string rows(GuiTextListCtrl *list)
   {
      std::string all;
      for (U32 i = 0; i < list->getRowCount(); i++)
         all += std::string(i ? "|" : "") + list->getRow(i).text;
      return all;
   }
};

// The value addRow returns is the row count before the call, not the place of the new row: "three"
// goes in at index 0 yet returns 2, because two rows were there.
TEST_F(TextListTest, AddRowAppendsUnlessGivenAnIndexInsideAndReturnsTheOldCount)
{
   GuiTextListCtrl *list = make();
   EXPECT_EQ(value("List.addRow(1, \"one\")"), "0");
   EXPECT_EQ(value("List.addRow(2, \"two\")"), "1");
   EXPECT_EQ(value("List.addRow(3, \"three\", 0)"), "2");    // inserted first
   EXPECT_EQ(value("List.addRow(4, \"four\", 99)"), "3");    // past the end: appended
   EXPECT_EQ(value("List.addRow(5, \"five\", -4)"), "4");    // below 0: first
   EXPECT_EQ(rows(list), "five|three|one|two|four");
   EXPECT_EQ(value("List.rowCount()"), "5");
   EXPECT_EQ(value("List.getRowId(1)"), "3");
   EXPECT_EQ(value("List.getRowId(5)"), "-1");
   EXPECT_EQ(value("List.getRowText(2)"), "one");
   EXPECT_EQ(value("List.getRowText(-1)"), "");
   EXPECT_EQ(value("List.getRowTextById(4)"), "four");
   EXPECT_EQ(value("List.getRowTextById(9)"), "");
   EXPECT_EQ(value("List.getRowNumById(2)"), "3");
   EXPECT_EQ(value("List.findTextIndex(\"TWO\")"), "3");
   EXPECT_EQ(value("List.findTextIndex(\"tw\")"), "-1");

   // An id in use has its text replaced in place; an unknown one, here 7, becomes a new row at the
   // end.
   eval("List.setRowById(2, \"deux\"); List.setRowById(7, \"sept\");");
   EXPECT_EQ(rows(list), "five|three|one|deux|four|sept");
   // The calls build on each other: once id 3 is gone row 0 is still "five", which removeRow(0)
   // takes. Row 40 does not exist and changes nothing.
   eval("List.removeRowById(3); List.removeRow(0); List.removeRow(40);");
   EXPECT_EQ(rows(list), "one|deux|four|sept");
   eval("List.clear();");
   EXPECT_EQ(list->getRowCount(), 0u);
   EXPECT_EQ(list->selectedCell().y, -1);
}

TEST_F(TextListTest, SortingOrdersOneColumnAlphabeticallyOrByNumber)
{
   GuiTextListCtrl *list = make();
   // Three rows added in this order, the sort call made on the list, and the order expected
   // afterwards in the form rows() gives.
   struct Case
   {
      const char *rows[3];
      const char *call;
      const char *result;
   };
   // The first argument is the tab-separated column, counted from 0; the second is true for
   // ascending, which is also the default. In the first case the column 1 keys are b, a and c, so
   // the row "c\ta" leads.
   const Case cases[] = {
      {{"a\tb", "c\ta", "b\tc"}, "sort(1)", "c\ta|a\tb|b\tc"},
      {{"a\tb", "c\ta", "b\tc"}, "sort(1, false)", "b\tc|a\tb|c\ta"},
      {{"a\tb", "c\ta", "b\tc"}, "sort(0, true)", "a\tb|b\tc|c\ta"},
      {{"x\tabc", "y\tAB", "z\tb"}, "sort(1)", "y\tAB|x\tabc|z\tb"},          // ab before abc, any case
      {{"10", "9", "100"}, "sortNumerical(0)", "9|10|100"},
      {{"10", "9", "100"}, "sortNumerical(0, false)", "100|10|9"},
      {{"a\t5", "b\tnope", "c\t-2"}, "sortNumerical(1)", "c\t-2|b\tnope|a\t5"},  // no number counts as 0
      {{"a\t5", "b\tnan", "c\t-2"}, "sortNumerical(1)", "c\t-2|b\tnan|a\t5"},    // nor does NaN
      {{"b", "c", "a"}, "sort(-3)", "a|b|c"},                                  // a negative column is 0
      {{"x\t1", "y", "z\t0"}, "sort(1)", "y|z\t0|x\t1"},                        // fewer tabs: an empty key
   };
   // Clearing before each case lets the ids 0 to 2 be used again and keeps the rows of one case
   // out of the next.
   for (const Case &c : cases)
   {
      eval("List.clear();");
      for (S32 i = 0; i < 3; i++)
         list->addEntry(i, c.rows[i]);
      eval(std::string("List.") + c.call + ";");
      EXPECT_EQ(rows(list), c.result) << c.call;
   }

   // Equal keys on column 1: the row with 1 first, the two 2s after it.
   eval("List.clear();");
   list->addEntry(0, "p\t2");
   list->addEntry(1, "q\t2");
   list->addEntry(2, "r\t1");
   eval("List.sort(1);");
   EXPECT_STREQ(list->getRow(0).text, "r\t1");
   // Either of the two equal rows may stand here: the test does not fix the order of ties.
   EXPECT_NE(std::string(list->getRow(1).text).find("\t2"), std::string::npos);

   // The selection keeps its row number through a sort.
   list->selectCell(0, 2);
   // Descending puts the row with 1 last, at number 2. The selection stays on number 2, so the
   // selected text is now that row's and no longer one of the 2s.
   eval("List.sort(1, false);");
   EXPECT_EQ(list->selectedCell().y, 2);
   EXPECT_STREQ(list->getSelectedText(), "r\t1");
}

TEST_F(TextListTest, SelectionReportsIdAndTextAndInactiveRowsLoseIt)
{
   GuiTextListCtrl *list = make();
   eval("function List::onSelect(%this, %id, %text) { $picked = %id @ \":\" @ %text; }"
        "List.Command = \"$commanded = $ThisControl;\";"
        "List.addRow(10, \"ten\"); List.addRow(20, \"twenty\"); List.addRow(30, \"thirty\");");
   eval("List.setSelectedById(20);");
   EXPECT_STREQ(Con::getVariableString("$picked"), "20:twenty");
   EXPECT_STREQ(Con::getVariableString("$commanded"), list->getIdText());
   EXPECT_EQ(value("List.getSelectedId()"), "20");
   EXPECT_EQ(value("List.getSelectedRow()"), "1");
   EXPECT_EQ(value("List.getValue()"), "twenty");

   // Active flags are found by id, not by row number.
   eval("List.setRowActive(2, false);");   // no row has the id 2
   EXPECT_EQ(value("List.isRowActive(20)"), "1");
   eval("List.setRowActive(30, false);");
   EXPECT_EQ(value("List.isRowActive(30)"), "0");
   EXPECT_EQ(value("List.getSelectedRow()"), "1");   // another row: kept
   eval("List.setRowActive(20, false);");
   EXPECT_EQ(value("List.getSelectedRow()"), "-1");  // the selected row: cleared
   EXPECT_EQ(value("List.isRowActive(99)"), "0");

   // The text is matched without regard to case. Row 30 was made inactive above and can still be
   // selected this way; a text that matches no row clears the selection.
   eval("List.setValue(\"THIRTY\");");
   EXPECT_EQ(value("List.getSelectedRow()"), "2");
   eval("List.setValue(\"none\");");
   EXPECT_EQ(value("List.getSelectedRow()"), "-1");
   eval("List.setSelectedRow(0); List.clearSelection();");
   EXPECT_EQ(value("List.getSelectedId()"), "-1");
   // The row removed is not the selected one, and the selection is cleared all the same.
   eval("List.setSelectedRow(0); List.removeRow(2);");
   EXPECT_EQ(value("List.getSelectedRow()"), "-1");   // a removal clears the selection
}

TEST_F(TextListTest, ListKeysMoveTheRowNumberWithoutSelectingAndScrollTheParent)
{
   GuiTextListCtrl *list = make();
   eval("function List::onSelect(%this, %id, %text) { $selects++; }"
        "function List::onDeleteKey(%this, %id) { $deleted = %id; }"
        "List.AltCommand = \"$returned++;\";");
   // Ids run from 100 to 139, so a row number can't be mistaken for an id: row 0 has the id 100.
   for (S32 i = 0; i < 40; i++)
      list->addEntry(100 + i, ("row " + std::to_string(i)).c_str());
   GuiScrollCtrl *scroll = find<GuiScrollCtrl>("ListHolder");
   const S32 cellHeight = list->getCellSize().y;

   EXPECT_TRUE(list->onKeyDown(key(KEY_DOWN)));   // nothing selected: row 0
   EXPECT_EQ(value("List.getSelectedRow()"), "0");
   EXPECT_EQ(value("List.getSelectedId()"), "100");
   EXPECT_EQ(list->selectedCell().x, -1);   // so no row is drawn highlighted
   EXPECT_TRUE(list->onKeyDown(key(KEY_RIGHT)));
   EXPECT_EQ(list->selectedCell().y, 1);
   // Each step scrolls one row, whether the row was in view or not.
   EXPECT_EQ(scroll->getScrollPosition().y, 2 * cellHeight);

   EXPECT_TRUE(list->onKeyDown(key(KEY_END)));
   EXPECT_EQ(list->selectedCell().y, 39);
   // The furthest scroll: the height of all 40 rows less the height of the view.
   EXPECT_EQ(scroll->getScrollPosition().y, 40 * cellHeight - scroll->getContentExtent().y);
   EXPECT_TRUE(list->onKeyDown(key(KEY_DOWN)));   // the last row stays
   EXPECT_EQ(list->selectedCell().y, 39);
   EXPECT_TRUE(list->onKeyDown(key(KEY_UP)));
   EXPECT_EQ(list->selectedCell().y, 38);
   // Up from row 39 to 38 scrolls back by one cell, measured from the bottom position End left.
   EXPECT_EQ(scroll->getScrollPosition().y, 40 * cellHeight - scroll->getContentExtent().y - cellHeight);
   EXPECT_TRUE(list->onKeyDown(key(KEY_HOME)));
   EXPECT_EQ(list->selectedCell().y, 0);
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
   EXPECT_EQ(Con::getVariableInt("$selects"), 0);

   EXPECT_TRUE(list->onKeyDown(key(KEY_RETURN)));
   EXPECT_EQ(Con::getVariableInt("$returned"), 1);
   EXPECT_TRUE(list->onKeyDown(key(KEY_DELETE)));
   // The callback gets the id of the current row, which is row 0 after Home, although no onSelect
   // ever ran for it.
   EXPECT_EQ(Con::getVariableInt("$deleted"), 100);
   EXPECT_FALSE(list->onKeyDown(key(KEY_A)));   // through the array to the scroll control's parent
   // A hidden list still reports the key as handled, but its row stays at 0.
   list->setVisible(false);
   EXPECT_TRUE(list->onKeyDown(key(KEY_DOWN)));
   EXPECT_EQ(list->selectedCell().y, 0);
}

TEST_F(TextListTest, ScriptsThatDeleteTheListEndTheKeyOrTheSelection)
{
   // Matched by index with the keys below: the first two scripts run from a key press, the last
   // two from the selection itself.
   const char *scripts[] = {
      "function List::onDeleteKey(%this, %id) { %this.delete(); }",
      "List.AltCommand = \"List.delete();\";",
      "function List::onSelect(%this, %id, %text) { %this.delete(); }",
      "List.Command = \"List.delete();\";",
   };
   // 0 means that no key is pressed and selectCell alone sets off the script.
   const U16 keys[] = {KEY_DELETE, KEY_RETURN, 0, 0};
   for (S32 i = 0; i < 4; i++)
   {
      GuiTextListCtrl *list = make();
      list->addEntry(1, "one");
      list->addEntry(2, "two");
      eval(scripts[i]);
      if (keys[i])
      {
         // A row is selected first so that the key has one to act on. After the key the list
         // pointer is dead, which is why the check below looks the list up by name.
         list->selectCell(0, 1);
         EXPECT_TRUE(list->onKeyDown(key(keys[i]))) << i;
      }
      else
         list->selectCell(0, 1);
      EXPECT_EQ(find<GuiTextListCtrl>("List"), nullptr) << i;
      // The functions belong to the name List and outlive the object, so they are replaced by
      // empty ones; otherwise the next list would be deleted by an earlier turn's script. The
      // command fields go with their list. Deleting ListRoot frees the names for the next make().
      eval("ListRoot.delete(); function List::onSelect(%this, %id, %text) {}"
           "function List::onDeleteKey(%this, %id) {}");
   }
}

TEST_F(TextListTest, CellsFollowTheFontTheRowsAndTheScrollWidth)
{
   GuiTextListCtrl *list = make(false, "columns = \"0 -1 100\";");
   GuiControlProfile *profile = list->getProfile();
   ASSERT_TRUE(profile->mFont);
   GFont *font = profile->mFont.operator->();
   // A row is as high as the font plus 2 pixels.
   const S32 height = font->getHeight() + 2;
   EXPECT_EQ(list->getCellSize().y, height);

   list->addEntry(1, "short\thidden column that is long\tc");
   list->addEntry(2, "a much longer first column text");
   // A text without tabs lies wholly in the first column, which starts at 0; its full width
   // counts, even past the start of the third column at 100.
   const S32 longWidth = font->measure("a much longer first column text");
   const S32 thirdEnd = 100 + font->measure("c");
   EXPECT_EQ(list->rowWidth("short\thidden column that is long\tc"), thirdEnd);   // the hidden column is not measured
   // The cell is as wide as the row reaching furthest right, plus 8 pixels.
   EXPECT_EQ(list->getCellSize().x, (longWidth > thirdEnd ? longWidth : thirdEnd) + 8);
   EXPECT_EQ(list->getExtent().y, 2 * height);

   // The widest row going away narrows the cells.
   list->removeEntryByIndex(1);
   EXPECT_EQ(list->getCellSize().x, thirdEnd + 8);
   eval("List.setRowById(1, \"x\");");
   EXPECT_EQ(list->getCellSize().x, font->measure("x") + 8);
   eval("List.clear();");
   // With no rows the measured width is 1, not 0, and the height falls back to the control's
   // minimum.
   EXPECT_EQ(list->getCellSize().x, 1 + 8);
   EXPECT_EQ(list->getExtent().y, list->getMinExtent().y);

   // Changing the columns measures again.
   list->addEntry(3, "a\tb\tc");
   eval("List.columns = \"0 200\";");
   list->addEntry(4, "z");
   // Under the new columns "b" starts at 200 and "c" has no column left, so row 3 ends at 200 plus
   // the width of "b", well past "z".
   EXPECT_EQ(list->getCellSize().x, 200 + font->measure("b") + 8);

   // In a scroll control a one-column list takes the content width.
   eval("ListRoot.delete();");
   list = make(true);
   list->addEntry(1, "hi");
   EXPECT_EQ(list->getCellSize().x, find<GuiScrollCtrl>("ListHolder")->getContentExtent().x);
   eval("ListRoot.delete();");
   list = make(true, "fitParentWidth = false;");
   list->addEntry(1, "hi");
   EXPECT_EQ(list->getCellSize().x, font->measure("hi") + 8);
}

TEST_F(TextListTest, RowsAddedAsleepAreMeasuredAtWake)
{
   eval("new GuiControl(ListRoot) { Extent = \"640 480\"; };"
        "new GuiTextListCtrl(List) { fitParentWidth = false; }; ListRoot.add(List);"
        "List.addRow(1, \"wide enough text\"); List.addRow(2, \"x\");");
   GuiTextListCtrl *list = find<GuiTextListCtrl>("List");
   EXPECT_EQ(list->getCellSize().x, 80);   // no font yet: the array's default
   find<GuiControl>("ListRoot")->awaken();
   GFont *font = list->getProfile()->mFont.operator->();
   ASSERT_NE(font, nullptr);
   // Waking measures every row added before, not just the last: the longer first row sets the
   // width.
   EXPECT_EQ(list->getCellSize().x, font->measure("wide enough text") + 8);
   EXPECT_EQ(list->getExtent().y, 2 * (font->getHeight() + 2));
}

TEST_F(TextListTest, ScrollingToARowOutsideTheListWarnsAndLeavesTheScroll)
{
   GuiTextListCtrl *list = make();
   for (S32 i = 0; i < 40; i++)
      list->addEntry(100 + i, ("row " + std::to_string(i)).c_str());
   GuiScrollCtrl *scroll = find<GuiScrollCtrl>("ListHolder");
   // Scrolling to the bottom first makes a stray scroll visible, as the position would leave this
   // value.
   eval("List.scrollVisible(39);");
   const S32 bottom = scroll->getScrollPosition().y;
   EXPECT_GT(bottom, 0);

   PrintCapture console;
   // With 40 rows the last valid number is 39, so 40 is the first one outside; the others are the
   // largest S32 and a negative number.
   eval("List.scrollVisible(2147483647); List.scrollVisible(40); List.scrollVisible(-5);");
   EXPECT_EQ(scroll->getScrollPosition().y, bottom);
   size_t warnings = 0;
   // Each line holding the warning adds 1, so all three calls must have warned, once each.
   for (const PrintCapture::Line &line : console.lines)
      warnings += line.text.find("GuiTextListCtrl::scrollVisible - row out of range!") != std::string::npos;
   EXPECT_EQ(warnings, 3u);
}
