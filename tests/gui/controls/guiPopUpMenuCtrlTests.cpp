// The pop-up menu on a canvas without a window: entries and schemes, the
// list's placement below, above (reversed) or scrolled, its width, choosing
// by click, Return, Escape and a click beside it, the closed control's keys,
// setSelected, sort, replaceText and the enumeration filler.
#include "gui/guiTestSupport.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiPopUpMenuCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platform/event.h"
#include "platform/keyCodes.h"
#include "testing/printCapture.h"

#include <string>

namespace
{
   // Builds a script-made pop-up on a 640 x 480 test canvas and checks what it shows, where its
   // list lands and which callbacks run. The script functions Pop::onSelect and Pop::onCancel
   // append to the script variable $log, so one string comparison checks both which callbacks ran
   // and their order. Tests reach the control through canvas mouse events or by calling its
   // handlers directly, and read the open list through getList and getScroll. The helpers depend
   // on the object name Pop, so a test that needs a second pop-up must first get rid of the former
   // one.
   class PopUpTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true; canKeyFocus = true; };"
              "new GuiControl(PopRoot) { Extent = \"640 480\"; };"
              "$log = \"\";"
              "function Pop::onSelect(%this, %id, %text) { $log = $log @ \"select \" @ %id @ \" \" @ %text @ \";\"; }"
              "function Pop::onCancel(%this) { $log = $log @ \"cancel;\"; }");
         root = find<GuiControl>("PopRoot");
         canvas = openTestCanvas(root);
         // A fatal failure in SetUp makes the test framework skip the test body, so tests may use
         // canvas unchecked. TearDown still runs.
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         // The canvas goes before the base class tears down, the reverse of the order in SetUp.
         closeTestCanvas();
         GuiTest::TearDown();
      }

      // A 120 x 20 pop-up at (x, y) with the entries "one" .. as ids 1 ..
      GuiPopUpMenuCtrl *make(S32 x, S32 y, S32 entries, const std::string &fields = "")
      {
         // The caller's fields come last in the object block. The name Pop is what binds the
         // control to the Pop:: callbacks.
         eval("PopRoot.add(new GuiPopUpMenuCtrl(Pop) { Position = \"" + std::to_string(x) + " " +
              std::to_string(y) + "\"; Extent = \"120 20\"; " + fields + " });");
         // Ids start at 1 because getSelected answers 0 when nothing is selected, so an entry with
         // id 0 could not be told from that.
         for (S32 i = 1; i <= entries; i++)
            eval("Pop.add(\"entry " + std::to_string(i) + "\", " + std::to_string(i) + ");");
         return find<GuiPopUpMenuCtrl>("Pop");
      }

      void moveTo(S32 x, S32 y) { canvasMouseMove(canvas, x, y); }

      void click(S32 x, S32 y)
      {
         // The button helper takes no position, so the pointer has to be moved first.
         moveTo(x, y);
         canvasLeftButton(canvas, true);
         canvasLeftButton(canvas, false);
      }

      static GuiEventInfo key(U8 code)
      {
         GuiEventInfo event;
         event.keyCode = code;
         return event;
      }

      static std::string log() { return Con::getVariableString("$log"); }
      // The font height + 3 that the list's placement counts per row.
      S32 placedRow() const { return S32(find<GuiControlProfile>("GuiDefaultProfile")->mFont->getHeight()) + 3; }
      // A canvas point in the middle of an open list's row.
      static Point2I rowPoint(GuiPopUpMenuCtrl *pop, S32 row)
      {
         // Needs an open list, because getList is null once the list is closed. With cells 20
         // high, row 1 gives the local y 1 * 20 + 10 = 30.
         GuiPopUpTextListCtrl *list = pop->getList();
         const S32 h = list->getCellExtent().y;
         return list->toGlobal(Point2I(10, row * h + h / 2));
      }

      GuiControl *root = nullptr;
      GuiCanvas *canvas = nullptr;
   };
}

TEST_F(PopUpTest, TheListOpensBelowAndAClickedRowIsChosen)
{
   // After C++ and the script parser have each removed one level of escapes, the command appends
   // "command " and the selected id. Reading the id inside the command shows that the selection is
   // stored before Command runs.
   GuiPopUpMenuCtrl *pop = make(100, 100, 3, "Command = \"$log = $log @ \\\"command \\\" @ $ThisControl.getSelected() @ \\\";\\\";\";");
   click(150, 110);
   ASSERT_TRUE(pop->isOpen());
   EXPECT_FALSE(pop->isReversed());
   GuiScrollCtrl *scroll = pop->getScroll();
   EXPECT_EQ(scroll->getPosition().x, 100);
   // The list starts right at the control's lower edge, 100 + 20. Its width is the control's 120
   // less 1.
   EXPECT_EQ(scroll->getPosition().y, 120);
   EXPECT_EQ(scroll->getExtent().x, 119);
   EXPECT_EQ(scroll->getExtent().y, 3 * placedRow() + 2) << "three rows of font height + 3, + 2";
   EXPECT_EQ(canvas->getFirstResponder(), pop->getList());

   // The second row: a click chooses it and closes the list.
   const Point2I second = rowPoint(pop, 1);
   click(second.x, second.y);
   EXPECT_FALSE(pop->isOpen());
   EXPECT_EQ(pop->getList(), nullptr);
   // onSelect runs before Command, and each runs once for the click.
   EXPECT_EQ(log(), "select 2 entry 2;command 2;");
   EXPECT_STREQ(pop->getText(), "entry 2");
   EXPECT_EQ(pop->getSelected(), 2);
   // Focus went to the list on opening and must come back, or the closed control would get no
   // keys.
   EXPECT_EQ(canvas->getFirstResponder(), pop);
}

TEST_F(PopUpTest, NearTheBottomTheListOpensAboveLastEntryOnTop)
{
   // The control ends at 460, which leaves 20 points below it, too few for three rows, while 440
   // are free above.
   GuiPopUpMenuCtrl *pop = make(100, 440, 3);
   pop->onAction();
   ASSERT_TRUE(pop->isOpen());
   EXPECT_TRUE(pop->isReversed());
   GuiPopUpTextListCtrl *list = pop->getList();
   EXPECT_STREQ(list->getRow(0).text, "entry 3");
   EXPECT_STREQ(list->getRow(2).text, "entry 1");
   const S32 needed = 3 * placedRow() + 2;
   // The list ends one point above the control. With rows of 20, needed is 62 and the top is 440 -
   // 62 - 1 = 377.
   EXPECT_EQ(pop->getScroll()->getPosition().y, 440 - needed - 1);
   // The row nearest the control is the first entry.
   list->selectCell(0, 2);
   list->onKeyDown(key(KEY_RETURN));
   EXPECT_EQ(pop->getSelected(), 1);
   EXPECT_EQ(log(), "select 1 entry 1;");
}

TEST_F(PopUpTest, WithoutRoomEitherSideTheLargerSideScrolls)
{
   // Sixty entries fit on neither side. At y 200 there are 260 points below against 200 above, so
   // the list opens below with 260 - 5 = 255. At y 280 there are 180 below against 280 above, so
   // it opens above from 4 with a height of 275 and ends at 279, one point over the control.
   struct Case
   {
      S32 y;
      bool reversed;
      S32 top;
      S32 height;
   } cases[] = {
      {200, false, 220, 480 - 20 - 200 - 5},
      {280, true, 4, 280 - 5},
   };
   for (const Case &c : cases)
   {
      GuiPopUpMenuCtrl *pop = make(100, c.y, 60);
      pop->onAction();
      ASSERT_TRUE(pop->isOpen());
      EXPECT_EQ(pop->isReversed(), c.reversed) << c.y;
      EXPECT_EQ(pop->getScroll()->getPosition().y, c.top) << c.y;
      EXPECT_EQ(pop->getScroll()->getExtent().y, c.height) << c.y;
      // The pop-up is closed and deleted on each pass so that the next make finds the name Pop
      // free.
      pop->closeList();
      pop->deleteObject();
   }
}

TEST_F(PopUpTest, AWideEntryWidensTheListByTenAndTwentyMoreWhenScrolled)
{
   const std::string wide = "a rather long entry that is much wider than the control";
   GuiPopUpMenuCtrl *pop = make(100, 100, 2);
   eval("Pop.add(\"" + wide + "\", 9);");
   const S32 textWidth = find<GuiControlProfile>("GuiDefaultProfile")->mFont->measure(wide.c_str());
   // Guards the test itself: if the text were narrower than the control, the width would not come
   // from the text and the sums below would mean nothing.
   ASSERT_GT(textWidth, 120);
   pop->onAction();
   EXPECT_EQ(pop->getScroll()->getExtent().x, textWidth + 10 - 1);
   pop->closeList();
   // The extra rows force scrolling. Their ids run from 100 to 159, clear of the wide entry's 9,
   // and their short text leaves the widest entry unchanged. A text 300 wide gives a list of 309
   // before and 329 now.
   for (S32 i = 0; i < 60; i++)
      pop->addEntry("more", 100 + i, 0);
   pop->onAction();
   EXPECT_EQ(pop->getScroll()->getExtent().x, textWidth + 30 - 1);
   pop->closeList();
}

TEST_F(PopUpTest, EscapeAndAClickBesideTheListCancelAndKeepTheText)
{
   GuiPopUpMenuCtrl *pop = make(100, 100, 3);
   pop->setSelected(2);
   // setSelected has already logged a select, which would spoil the comparison at the end.
   eval("$log = \"\";");
   pop->onAction();
   // Moving the highlight to another row is not yet a choice: Escape must leave "entry 2" in
   // place.
   pop->getList()->selectCell(0, 0);
   pop->getList()->onKeyDown(key(KEY_ESCAPE));
   EXPECT_FALSE(pop->isOpen());
   EXPECT_STREQ(pop->getText(), "entry 2");

   click(150, 110);
   ASSERT_TRUE(pop->isOpen());
   // This point is outside both the control and the list, which is about as wide as the control
   // and starts at x 100.
   click(500, 400);
   EXPECT_FALSE(pop->isOpen());
   EXPECT_STREQ(pop->getText(), "entry 2");
   // One cancel for Escape and one for the click beside the list, with no select from either.
   EXPECT_EQ(log(), "cancel;cancel;");
}

TEST_F(PopUpTest, SetSelectedAndTheClosedControlsKeys)
{
   GuiPopUpMenuCtrl *pop = make(100, 100, 3, "Command = \"$log = $log @ \\\"command;\\\";\";");
   EXPECT_EQ(pop->getSelected(), 0) << "nothing selected";
   pop->setSelected(2);
   EXPECT_STREQ(pop->getText(), "entry 2");
   EXPECT_EQ(log(), "select 2 entry 2;") << "no Command from setSelected";

   // The keys step through the entries without opening the list and stop at both ends: from 2, Up
   // gives 1 and Up again stays at 1. Down and Right then each go one forward to 3, where the last
   // Down changes nothing.
   pop->onKeyDown(key(KEY_UP));
   EXPECT_EQ(pop->getSelected(), 1);
   pop->onKeyDown(key(KEY_UP));
   EXPECT_EQ(pop->getSelected(), 1) << "the first stays";
   pop->onKeyDown(key(KEY_DOWN));
   pop->onKeyDown(key(KEY_RIGHT));
   EXPECT_EQ(pop->getSelected(), 3);
   pop->onKeyDown(key(KEY_DOWN));
   EXPECT_EQ(pop->getSelected(), 3);

   eval("$log = \"\";");
   // An id without an entry clears both text and selection. Unlike a successful setSelected, it
   // runs onCancel and also Command.
   pop->setSelected(77);
   EXPECT_STREQ(pop->getText(), "");
   EXPECT_EQ(pop->getSelected(), 0);
   EXPECT_EQ(log(), "cancel;command;");

   // Return on the closed control opens the list, whereas Return in the open list chooses a row.
   EXPECT_TRUE(pop->onKeyDown(key(KEY_RETURN)));
   EXPECT_TRUE(pop->isOpen());
   pop->closeList();
}

TEST_F(PopUpTest, FindTextSortReplaceTextAndLookUps)
{
   GuiPopUpMenuCtrl *pop = make(100, 100, 0);
   eval("Pop.add(\"Banana\", 5); Pop.add(\"apple\", 7); Pop.add(\"cherry\", 9);");
   // The answer is the entry's id, 7, and not its index, which is 1.
   EXPECT_EQ(Con::evaluateText("return Pop.findText(\"apple\");"), std::string("7"));
   EXPECT_EQ(pop->findText("Apple"), -1) << "letter case counts";
   EXPECT_EQ(pop->findText("app"), -1) << "whole texts only";
   EXPECT_STREQ(pop->getTextById(9), "cherry");
   EXPECT_STREQ(pop->getTextById(1), "");
   EXPECT_EQ(Con::evaluateText("return Pop.size();"), std::string("3"));

   // The selection follows its entry through the sort.
   pop->setSelected(9);
   // The order ignores letter case. A plain byte comparison would put "Banana" first, since
   // capitals sort before small letters.
   eval("Pop.sort();");
   EXPECT_STREQ(pop->getEntry(0).text, "apple");
   EXPECT_STREQ(pop->getEntry(1).text, "Banana");
   EXPECT_EQ(pop->getSelected(), 9);

   // replaceText reads a boolean: "true" replaces, 0 keeps the text.
   eval("Pop.replaceText(0);");
   pop->onAction();
   // After the sort, row 0 is "apple" with id 7, so the selection changes while the text still
   // shows "cherry".
   pop->getList()->selectCell(0, 0);
   pop->getList()->onKeyDown(key(KEY_RETURN));
   EXPECT_STREQ(pop->getText(), "cherry");
   EXPECT_EQ(pop->getSelected(), 7) << "chosen, text kept";
   eval("Pop.replaceText(\"true\");");
   pop->onAction();
   pop->getList()->selectCell(0, 1);
   pop->getList()->onKeyDown(key(KEY_RETURN));
   EXPECT_STREQ(pop->getText(), "Banana");

   eval("Pop.clear();");
   EXPECT_EQ(pop->getEntryCount(), 0u);
   EXPECT_STREQ(pop->getText(), "");
}

TEST_F(PopUpTest, EntryTextsAreCutOnACharacterAndSchemesColourThem)
{
   GuiPopUpMenuCtrl *pop = make(100, 100, 0);
   // The letters fill bytes 1 to 254 and the two-byte character would take 255 and 256. A cut
   // after 255 bytes would leave half of it, so the whole character goes.
   std::string text(254, 'a');
   text += "\xc3\xa9tail"; // a two-byte character across byte 255
   pop->addEntry(text.c_str(), 1, 3);
   EXPECT_EQ(std::string(pop->getEntry(0).text), std::string(254, 'a'));

   // Entry 1 uses scheme 3. Its second colour lacks a blue part, which is read as 0, and alpha
   // comes out as 255.
   eval("Pop.addScheme(3, \"10 20 30\", \"40 50\", \"70 80 90\"); Pop.addScheme(0, \"1 1 1\", \"1 1 1\", \"1 1 1\");");
   ColorI colour;
   ASSERT_TRUE(pop->entryColor(colour, 1, false, true));
   EXPECT_EQ(colour.red, 40);
   EXPECT_EQ(colour.blue, 0);
   EXPECT_EQ(colour.alpha, 255);
   // With both flags set the third colour wins over the second.
   ASSERT_TRUE(pop->entryColor(colour, 1, true, true));
   EXPECT_EQ(colour.red, 70);
   // No entry has id 2, so there is no colour to give.
   EXPECT_FALSE(pop->entryColor(colour, 2, false, false));
}

TEST_F(PopUpTest, EnumContentFillsFromAClassFieldOrWarns)
{
   GuiPopUpMenuCtrl *pop = make(100, 100, 0);
   PrintCapture capture;
   // Class and field are written in another letter case than the class uses, so the lookup must
   // ignore case. Each entry's id is the enumeration's value.
   eval("Pop.setEnumContent(\"guiscrollctrl\", \"HSCROLLBAR\");");
   ASSERT_EQ(pop->getEntryCount(), 3u);
   EXPECT_STREQ(pop->getEntry(0).text, "alwaysOn");
   EXPECT_EQ(pop->getEntry(2).id, GuiScrollCtrl::ScrollBarDynamic);

   // Each call fails at a later step: no such class, no such field, then a field that is not an
   // enumeration.
   eval("Pop.setEnumContent(\"NoSuchClass\", \"x\");"
        "Pop.setEnumContent(\"GuiScrollCtrl\", \"nothing\");"
        "Pop.setEnumContent(\"GuiScrollCtrl\", \"childMargin\");");
   EXPECT_TRUE(capture.has("failed to locate class rep for 'NoSuchClass'"));
   EXPECT_TRUE(capture.has("failed to locate field 'nothing' for class 'GuiScrollCtrl'"));
   EXPECT_TRUE(capture.has("field 'childMargin' is not an enumeration for class 'GuiScrollCtrl'"));
   // A failed call leaves the earlier entries in place.
   EXPECT_EQ(pop->getEntryCount(), 3u);
}

TEST_F(PopUpTest, ScriptsThatDeleteThePopUpAndSleepingWhileOpen)
{
   GuiPopUpMenuCtrl *pop = make(100, 100, 3);
   // Replaces the logging callback, so the pop-up is deleted in the middle of handling its own
   // click.
   eval("function Pop::onSelect(%this, %id, %text) { %this.delete(); }");
   click(150, 110);
   ASSERT_TRUE(pop->isOpen());
   const Point2I first = rowPoint(pop, 0);
   click(first.x, first.y);
   // The old pointer is dangling here, so the check goes by name.
   EXPECT_EQ(find<GuiPopUpMenuCtrl>("Pop"), nullptr);

   pop = make(100, 100, 3);
   pop->onAction();
   ASSERT_TRUE(pop->isOpen());
   // Putting the parent to sleep closes the list and counts as a cancel.
   root->sleep();
   EXPECT_FALSE(pop->isOpen());
   EXPECT_EQ(log(), "cancel;");
}
