// The list box through its script methods and mouse handler: selection in
// both modes, the selected indexes as text, colour items, sizing from the
// font, texts kept exactly, and scripts that delete items or the list.
#include "guiTestSupport.h"

#include "gui/controls/guiListBoxCtrl.h"
#include "platform/event.h"
#include "testing/printCapture.h"

// Runs a list box under script calls and hand-made mouse events, then checks its selection, items
// and extent. make() builds BoxRoot with Box inside it, fills and awakens it, and returns the
// pointer that click() and the direct checks use, while value() reads the same state back as text
// through the script methods. The names BoxRoot and Box tie the parts together: handlers are
// written as Box:: functions, so a test defines its own before the clicks it wants to observe.
class ListBoxTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      // Row heights and text widths come from this profile's font, so it is made before make()
      // builds a control.
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 16; };");
   }

   GuiListBoxCtrl *make(const std::string &fields = "", U32 items = 5)
   {
      // `fields` is pasted into the object's body, so each entry needs its own semicolon. The
      // position 10 20 is repeated as numbers in click() and must stay the same there.
      eval("new GuiControl(BoxRoot) { Extent = \"640 480\"; };"
           "BoxRoot.add(new GuiListBoxCtrl(Box) { Position = \"10 20\"; " + fields + " });");
      for (U32 i = 0; i < items; i++)
         eval("Box.addItem(\"item" + std::to_string(i) + "\");");
      // The items go in while the box is still asleep, so an extent read after make() has to
      // account for rows added before waking.
      find<GuiControl>("BoxRoot")->awaken();
      return find<GuiListBoxCtrl>("Box");
   }

   static std::string value(const std::string &expression)
   {
      return Con::evaluateText(("return " + expression + ";").c_str());
   }

   // A click on row `row` of the box, with modifiers and a click count.
   static void click(GuiListBoxCtrl *box, S32 row, U8 modifier = 0, S32 count = 1)
   {
      GuiEventInfo event;
      // Aims 5 pixels in from the left edge and 3 below the row's top: with 18-pixel rows, row 2
      // gives y = 20 + 36 + 3 = 59.
      event.mousePoint = Point2I(10 + 5, 20 + row * box->getItemSize().y + 3);
      event.modifier = modifier;
      event.mouseClickCount = U8(count);
      box->onMouseDown(event);
   }
};

TEST_F(ListBoxTest, SetCurSelMinusOneSelectsNothingAndOutOfRangeWarns)
{
   GuiListBoxCtrl *box = make();
   box->setCurSel(3);
   EXPECT_EQ(value("Box.getSelectedItem()"), "3");
   box->setCurSel(-1);
   EXPECT_EQ(value("Box.getSelectedItems()"), "-1");
   EXPECT_EQ(box->getSelCount(), 0u);
   for (U32 i = 0; i < box->getItemCount(); i++)
      EXPECT_FALSE(box->getItem(i).selected);
   PrintCapture capture;
   // The capture starts after setCurSel(-1), so the warning comes from these calls: 5 is one past
   // the last of five rows, and -2 is negative without being the -1 that clears.
   box->setCurSel(5);
   box->setCurSel(-2);
   EXPECT_EQ(box->getSelCount(), 0u);
   EXPECT_TRUE(capture.has("GuiListBoxCtrl::setCurSel - index out of range!"));
}

TEST_F(ListBoxTest, SelectedItemsAreListedInListOrderEachFollowedByASpace)
{
   make();
   eval("Box.setSelected(5);");   // out of range: warns, nothing selected
   EXPECT_EQ(value("Box.getSelectedItems()"), "-1");
   eval("Box.setSelected(4);");
   // One selected item reads as a bare index; the space after each index appears with two, as in
   // "2 4 " below.
   EXPECT_EQ(value("Box.getSelectedItems()"), "4");
   eval("Box.setSelected(2); Box.setSelected(4, false); Box.setSelected(4, true);");
   EXPECT_EQ(value("Box.getSelectedItems()"), "2 4 ");
   EXPECT_EQ(value("Box.getSelCount()"), "2");
   EXPECT_EQ(value("Box.getSelectedItem()"), "2");
}

TEST_F(ListBoxTest, CtrlClickTogglesAndShiftClickSelectsTheRangeFromTheLastClick)
{
   GuiListBoxCtrl *box = make();
   // The log joins sign and index, so "+0+2-0" checks the order of the callbacks as well as their
   // number.
   eval("$sel = \"\"; function Box::onSelect(%this, %i, %t) { $sel = $sel @ \"+\" @ %i; }"
        "function Box::onUnSelect(%this, %i, %t) { $sel = $sel @ \"-\" @ %i; }");
   click(box, 0, ModifierLeftCtrl);
   click(box, 2, ModifierLeftCtrl);
   EXPECT_EQ(value("Box.getSelectedItems()"), "0 2 ");
   // Row 0 is already selected, so this click takes it out; the right Ctrl key counts like the
   // left one.
   click(box, 0, ModifierRightCtrl);
   EXPECT_EQ(value("Box.getSelectedItems()"), "2");
   EXPECT_EQ(value("$sel"), "+0+2-0");

   click(box, 2);   // plain click on the only selection: last clicked = 2
   click(box, 4, ModifierLeftShift);
   EXPECT_EQ(value("Box.getSelectedItems()"), "2 3 4 ");
   click(box, 1);   // plain click elsewhere clears first
   EXPECT_EQ(value("Box.getSelectedItems()"), "1");
}

TEST_F(ListBoxTest, SingleSelectionReclickRaisesNoSelectAndADoubleClickRunsBoth)
{
   GuiListBoxCtrl *box = make("AllowMultipleSelections = false; AltCommand = \"$alt++;\";");
   eval("$sel = 0; $dbl = 0; $alt = 0; function Box::onSelect(%this, %i, %t) { $sel++; }"
        "function Box::onDoubleClick(%this) { $dbl++; }");
   click(box, 1);
   click(box, 1);
   EXPECT_EQ(value("$sel"), "1");
   EXPECT_EQ(value("$dbl"), "0");
   // The row is already selected, so the double click leaves $sel at 1 while onDoubleClick and
   // AltCommand run once each.
   click(box, 1, 0, 2);
   EXPECT_EQ(value("$sel"), "1");
   EXPECT_EQ(value("$dbl"), "1");
   EXPECT_EQ(value("$alt"), "1");
   click(box, 3);
   EXPECT_EQ(value("Box.getSelectedItems()"), "3");
   EXPECT_EQ(value("$sel"), "2");
}

TEST_F(ListBoxTest, SetCurSelRangeClampsAndAnEmptyListSelectsNothing)
{
   GuiListBoxCtrl *box = make();
   // Without an end the range runs to the last row, 2 to 4; below, the start of -5 is clamped to
   // 0.
   eval("Box.setCurSelRange(2);");
   EXPECT_EQ(value("Box.getSelectedItems()"), "2 3 4 ");
   eval("Box.clearSelection(); Box.setCurSelRange(-5, 1);");
   EXPECT_EQ(value("Box.getSelectedItems()"), "0 1 ");
   // In single selection a range cannot stay whole: of 1 to 3 only the last row, 3, is left
   // selected.
   eval("Box.setMultipleSelection(false); Box.clearSelection(); Box.setCurSelRange(1, 3);");
   EXPECT_EQ(value("Box.getSelectedItems()"), "3");

   box->clearItems();
   eval("Box.setCurSelRange(0, 3);");
   EXPECT_EQ(value("Box.getSelectedItems()"), "-1");
   EXPECT_EQ(box->getSelCount(), 0u);
}

TEST_F(ListBoxTest, AColourNeedsExactlyThreeWords)
{
   GuiListBoxCtrl *box = make("", 0);
   PrintCapture capture;
   EXPECT_EQ(value("Box.addItem(\"half\", \"1 0\")"), "-1");
   EXPECT_TRUE(capture.has("GuiListBoxCtrl::addItem() - Invalid number of parameters for the color!"));
   EXPECT_EQ(box->getItemCount(), 0u);
   // The doubled escapes reach the script as a real tab and newline, which separate words like
   // spaces do, so this is three words. The alpha is not given and comes out as 1.
   EXPECT_EQ(value("Box.addItem(\"red\", \"1\\t0 \\n 0.5\")"), "0");
   ASSERT_EQ(box->getItemCount(), 1u);
   EXPECT_TRUE(box->getItem(0).hasColor);
   EXPECT_FLOAT_EQ(box->getItem(0).color.blue, 0.5f);
   EXPECT_FLOAT_EQ(box->getItem(0).color.alpha, 1.0f);
   eval("Box.clearItemColor(0);");
   EXPECT_FALSE(box->getItem(0).hasColor);
   eval("Box.setItemColor(0, \"0 1 0\");");
   EXPECT_TRUE(box->getItem(0).hasColor);
}

TEST_F(ListBoxTest, TheBoxIsOneFontHeightPlusTwoPerItemAndRefitsAfterDeletes)
{
   GuiListBoxCtrl *box = make("", 3);
   GFont *font = box->getProfile()->mFont.operator->();
   ASSERT_NE(font, nullptr);
   EXPECT_EQ(box->getExtent().y, 3 * (S32(font->getHeight()) + 2));
   // The literal holds only where the font measures 16: 3 * (16 + 2) = 54.
   if (font->getHeight() == 16)
   {
      EXPECT_EQ(box->getExtent().y, 54);
   }
   const S32 narrow = box->getExtent().x;
   eval("Box.setItemText(1, \"a much much longer text than the others\");");
   const S32 wide = box->getExtent().x;
   EXPECT_EQ(wide, font->measure("a much much longer text than the others") + 6);
   // Deleting the widest row must shrink the box back to its earlier width, not just its height.
   eval("Box.deleteItem(1);");
   EXPECT_EQ(box->getExtent().x, narrow);
   EXPECT_EQ(box->getExtent().y, 2 * (S32(font->getHeight()) + 2));
}

TEST_F(ListBoxTest, TextsKeepTheirCaseAndANegativeIndexAppends)
{
   GuiListBoxCtrl *box = make("", 0);
   // The order becomes first, README, readme, last: index 0 pushes the first two down, and -3 adds
   // at the end.
   eval("Box.addItem(\"README\"); Box.addItem(\"readme\"); Box.insertItem(\"first\", 0); Box.insertItem(\"last\", -3);");
   ASSERT_EQ(box->getItemCount(), 4u);
   EXPECT_EQ(value("Box.getItemText(0)"), "first");
   EXPECT_EQ(value("Box.getItemText(2)"), "readme");
   EXPECT_EQ(value("Box.getItemText(3)"), "last");
   // With `true` the case must match, giving index 2; without it README at index 1 is found first.
   EXPECT_EQ(value("Box.findItemText(\"readme\", true)"), "2");
   EXPECT_EQ(value("Box.findItemText(\"readme\")"), "1");
   PrintCapture capture;
   EXPECT_EQ(value("Box.findItemText(\"\")"), "-1");
   EXPECT_EQ(value("Box.getItemText(9)"), "");
   EXPECT_TRUE(capture.has("GuiListBoxCtrl::findItemText - No Text Specified!"));
   EXPECT_TRUE(capture.has("GuiListBoxCtrl::getItemText - index out of range!"));
}

TEST_F(ListBoxTest, CallbacksThatDeleteItemsOrTheListTouchNothingFreed)
{
   GuiListBoxCtrl *box = make();
   eval("function Box::onSelect(%this, %i, %t) { %this.clearItems(); }");
   // The first onSelect empties the list while the range 0 to 4 is still being selected, so the
   // loop must cope with items that are gone.
   eval("Box.setCurSelRange(0, 4);");
   EXPECT_EQ(box->getItemCount(), 0u);
   for (U32 i = 0; i < 3; i++)
      eval("Box.addItem(\"again\");");
   eval("function Box::onSelect(%this, %i, %t) { %this.deleteItem(%i); }");
   // A click count of 2 carries on to the double click after onSelect has deleted the clicked row,
   // leaving 3 - 1 = 2 items.
   click(box, 0, ModifierLeftCtrl, 2);
   EXPECT_EQ(box->getItemCount(), 2u);
   eval("function Box::onSelect(%this, %i, %t) { %this.delete(); }");
   // The handler deletes the box during this call, so `box` dangles afterwards and the check looks
   // the name up instead.
   click(box, 1);
   EXPECT_EQ(find<GuiListBoxCtrl>("Box"), nullptr);
   // Script functions outlive the test: leave later boxes a harmless handler.
   eval("function Box::onSelect(%this, %i, %t) {}");
}
