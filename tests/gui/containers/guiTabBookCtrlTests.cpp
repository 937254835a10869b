// The tab book and its pages on a canvas without a window: tab rows wrapped
// and balanced, tab lengths from captions, margins and the minimum, the four
// sides, pages added, selected by click, by index and by Ctrl+Tab, other
// controls moved into the active page, removal, the next frame's layout
// after a field change, tab stops kept inside a page and the GUI editor's
// selection.
#include "gui/guiTestSupport.h"

#include "gui/containers/guiTabBookCtrl.h"
#include "gui/controls/guiTabPageCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiEditorLink.h"
#include "platform/keyCodes.h"
#include "testing/printCapture.h"

#include <cstdlib>
#include <string>

namespace
{
   // A book whose tabs are as long as their captions say ("120" is a tab
   // 120 long, margins included), and that counts its repaints.
   class MeasuredBook : public GuiTabBookCtrl
   {
   public:
      // The layout adds the margin on both sides to this result, so it is taken off here first.
      // With a margin of 7, caption "120" returns 106 and the tab comes out 120 long. A caption
      // that does not start with a number counts as 0.
      S32 getTabWidth(GuiTabPageCtrl *page) const override { return std::atoi(page->getText()) - 2 * mTabMargin; }
      // Counts the call and passes it on, so the book still does what it normally does on a
      // repaint.
      void invalidate() override
      {
         invalidations++;
         GuiTabBookCtrl::invalidate();
      }
      S32 invalidations = 0;
   };

   // Stands in for the GUI editor: a test chooses the add set the book will see and reads back
   // which control was made the selection.
   class RecordingEditor : public GuiEditorLink
   {
   public:
      GuiControl *getCurrentAddSet() override { return addSet; }
      void setSelection(GuiControl *control) override { selection = control; }
      // Null means the editor is not adding to any control; the test points it at the book to see
      // the difference.
      GuiControl *addSet = nullptr;
      GuiControl *selection = nullptr;
   };

   class TabBookTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         // The script callback appends each selected caption in brackets to $selected, so a test
         // can check which pages were selected, in what order and how often. It is declared on
         // GuiTabBookCtrl and is reached by MeasuredBook objects too.
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
              "new GuiControlProfile(BookProfile) { modal = true; fontType = \"DejaVu Sans\"; fontSize = 14; };"
              "new GuiControlProfile(GuiTabPageProfile) { modal = true; };"
              "new GuiControlProfile(FocusProfile) { modal = true; canKeyFocus = true; tab = true; };"
              "new GuiControl(BookRoot) { Extent = \"640 480\"; };"
              "function GuiTabBookCtrl::onTabSelected(%this, %text) { $selected = $selected @ \"[\" @ %text @ \"]\"; }");
         root = find<GuiControl>("BookRoot");
         canvas = openTestCanvas(root);
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         // The editor a test installs is a local variable that is already gone by now, so the
         // global pointer is cleared before closing the canvas can touch it.
         awakeGuiEditor = nullptr;
         closeTestCanvas();
         GuiTest::TearDown();
      }

      // A measured book of the given width on the root with pages whose
      // captions are the tab lengths.
      MeasuredBook *measuredBook(S32 width, std::initializer_list<S32> lengths, const char *position = "Top")
      {
         MeasuredBook *book = new MeasuredBook;
         book->setDataField(StringTable->insert("profile"), nullptr, "BookProfile");
         // Profile and side are set before registration. The size follows once the book is on the
         // root, and the pages come last, so they are laid out at the final width.
         book->setDataField(StringTable->insert("TabPosition"), nullptr, position);
         EXPECT_TRUE(book->registerObjectWithName("Book"));
         root->addObject(book);
         book->resize(Point2I(0, 0), Point2I(width, 300));
         for (S32 length : lengths)
            addPage(book, std::to_string(length));
         return book;
      }

      // The caption is set before the page joins the book, so the first layout already sees its
      // length. The page is registered without a name; callers use the returned pointer or its id.
      static GuiTabPageCtrl *addPage(GuiTabBookCtrl *book, const std::string &text)
      {
         GuiTabPageCtrl *page = new GuiTabPageCtrl;
         page->setDataField(StringTable->insert("profile"), nullptr, "GuiTabPageProfile");
         EXPECT_TRUE(page->registerObject());
         page->setText(text.c_str());
         book->addObject(page);
         return page;
      }

      // Checks the four numbers separately and without stopping, so a failure shows every part
      // that differs, labelled with the given text.
      static void expectRect(const RectI &r, S32 x, S32 y, S32 w, S32 h, const std::string &what)
      {
         EXPECT_EQ(r.point.x, x) << what;
         EXPECT_EQ(r.point.y, y) << what;
         EXPECT_EQ(r.extent.x, w) << what;
         EXPECT_EQ(r.extent.y, h) << what;
      }

      GuiControl *root = nullptr;
      GuiCanvas *canvas = nullptr;
   };

   TEST_F(TabBookTest, FullRowsAreBalancedAndTheLastRowKeepsItsWidths)
   {
      MeasuredBook *book = measuredBook(400, {120, 150, 200});
      const auto &tabs = book->getTabs();
      ASSERT_EQ(tabs.size(), 3u);
      // 120 + 150 = 270 fits in 400 but another 200 does not, so row 0 closes with 130 to spare.
      // Each of its two tabs gets 65: 120 becomes 185 and 150 becomes 215.
      expectRect(tabs[0].tabRect, 0, 0, 185, 24, "first tab of row 0");
      expectRect(tabs[1].tabRect, 185, 0, 215, 24, "second tab of row 0");
      expectRect(tabs[2].tabRect, 0, 24, 200, 24, "the wrapped tab");
      EXPECT_EQ(tabs[2].row, 1);
      // Two rows of 24 make a strip of 48, which leaves 300 - 48 = 252 for the page.
      expectRect(book->getTabRect(), 0, 0, 400, 48, "strip");
      expectRect(book->getPageRect(), 0, 48, 400, 252, "page area");
      expectRect(tabs[2].page->getBounds(), 0, 48, 400, 252, "pages fill the page area");
   }

   TEST_F(TabBookTest, BalancingCountsOnlyTheRowsTabsOfThisLayout)
   {
      // Laid out wide first, every tab holds row 0; at 400 the fourth still
      // did when row 0 was balanced.
      MeasuredBook *book = measuredBook(800, {120, 150, 200, 100});
      // At 800 the four tabs need 570 and share one row. At 400 the last two move to row 1, and
      // the spare 130 must be split between two tabs. Counting a third tab from the earlier layout
      // would give only 43 each and leave a gap.
      book->resize(Point2I(0, 0), Point2I(400, 300));
      const auto &tabs = book->getTabs();
      expectRect(tabs[0].tabRect, 0, 0, 185, 24, "row 0, first");
      expectRect(tabs[1].tabRect, 185, 0, 215, 24, "row 0, second: the row fills the book");
      expectRect(tabs[3].tabRect, 200, 24, 100, 24, "row 1 keeps its widths");

      book->resize(Point2I(0, 0), Point2I(400, 300));
      MeasuredBook *three = measuredBook(400, {120, 150, 100, 200});
      // 120 + 150 + 100 = 370, so each tab grows by 10. The third starts at 130 + 160 = 290 and
      // ends at 400.
      expectRect(three->getTabs()[2].tabRect, 290, 0, 110, 24, "three tabs share the spare 30");
   }

   TEST_F(TabBookTest, TabWiderThanTheBookHoldsARowOfItsOwn)
   {
      MeasuredBook *book = measuredBook(400, {500, 100, 450});
      const auto &tabs = book->getTabs();
      // The tab keeps its 500 even though the book is 400 wide: balancing hands out spare room and
      // does not shrink a tab.
      expectRect(tabs[0].tabRect, 0, 0, 500, 24, "oversized first tab");
      // The 450 after it cannot join this row, which closes it with 300 to spare, and its single
      // tab takes all of that.
      expectRect(tabs[1].tabRect, 0, 24, 400, 24, "the next row, full before the last tab, balanced");
      expectRect(tabs[2].tabRect, 0, 48, 450, 24, "an oversized tab later on");
      // Three rows of 24, one for each tab.
      EXPECT_EQ(book->getTabRect().extent.y, 72);
   }

   struct SideCase
   {
      const char *position;
      // The expected rectangles for a book of 400 by 300 with one tab of length 100.
      RectI firstTab, strip, page;
   };

   TEST_F(TabBookTest, TabsLieAlongTheChosenSide)
   {
      // The strip is 24 thick on each side, so it starts at 300 - 24 = 276 for Bottom and at 400 -
      // 24 = 376 for Right. On the left and right a tab's length runs down the book, turning 100
      // by 24 into 24 by 100.
      const SideCase cases[] = {
         {"Top", RectI(0, 0, 100, 24), RectI(0, 0, 400, 24), RectI(0, 24, 400, 276)},
         {"Bottom", RectI(0, 276, 100, 24), RectI(0, 276, 400, 24), RectI(0, 0, 400, 276)},
         {"Left", RectI(0, 0, 24, 100), RectI(0, 0, 24, 300), RectI(24, 0, 376, 300)},
         {"Right", RectI(376, 0, 24, 100), RectI(376, 0, 24, 300), RectI(0, 0, 376, 300)},
      };
      for (const SideCase &c : cases)
      {
         MeasuredBook *book = measuredBook(400, {100}, c.position);
         const RectI &tab = book->getTabs()[0].tabRect, &strip = book->getTabRect(), &page = book->getPageRect();
         expectRect(tab, c.firstTab.point.x, c.firstTab.point.y, c.firstTab.extent.x, c.firstTab.extent.y,
                    std::string(c.position) + " tab");
         expectRect(strip, c.strip.point.x, c.strip.point.y, c.strip.extent.x, c.strip.extent.y,
                    std::string(c.position) + " strip");
         expectRect(page, c.page.point.x, c.page.point.y, c.page.extent.x, c.page.extent.y,
                    std::string(c.position) + " page");
         // Each side gets a fresh book, and the old one is removed so that just one object is
         // called Book at a time.
         book->deleteObject();
      }
   }

   TEST_F(TabBookTest, BottomRowsGrowUpwardsAndSideColumnsWrapOnTheHeight)
   {
      MeasuredBook *bottom = measuredBook(400, {300, 300}, "Bottom");
      // Two tabs of 300 do not fit in 400, so the first fills row 0. Rows are stacked away from
      // the bottom edge: 276, then 276 - 24 = 252.
      expectRect(bottom->getTabs()[0].tabRect, 0, 276, 400, 24, "row 0 at the bottom, balanced");
      expectRect(bottom->getTabs()[1].tabRect, 0, 252, 300, 24, "row 1 above it");
      bottom->deleteObject();

      MeasuredBook *left = measuredBook(400, {200, 200}, "Left");
      // Here the limit is the height of 300. 200 + 200 exceeds it, so the first tab grows to 300
      // and the second starts a new column at x 24 with its own length.
      expectRect(left->getTabs()[0].tabRect, 0, 0, 24, 300, "column 0, balanced along the height");
      expectRect(left->getTabs()[1].tabRect, 24, 0, 24, 200, "column 1");
   }

   TEST_F(TabBookTest, TabLengthsComeFromCaptionsMarginAndMinimum)
   {
      // A plain book is used here because MeasuredBook replaces the very measuring under test. A
      // minimum of 0 keeps it from hiding the caption's real width.
      eval("BookRoot.add(new GuiTabBookCtrl(Book) { Profile = \"BookProfile\"; MinTabWidth = 0; });"
           "Book.add(new GuiTabPageCtrl(Short) { Profile = \"GuiTabPageProfile\"; text = \"A\"; });"
           "Book.add(new GuiTabPageCtrl(Long) { Profile = \"GuiTabPageProfile\"; text = \"A much longer caption\"; });");
      GuiTabBookCtrl *book = find<GuiTabBookCtrl>("Book");
      ASSERT_NE(book, nullptr);
      GFont *font = book->getProfile()->mFont.operator->();
      ASSERT_NE(font, nullptr);
      EXPECT_EQ(book->getTabs()[0].tabRect.extent.x, font->measure("A") + 14) << "TabMargin 7 on each side";
      EXPECT_EQ(book->getTabs()[1].tabRect.extent.x, font->measure("A much longer caption") + 14);

      // The resize makes the book lay out its tabs at once with the new minimum, without waiting
      // for a frame.
      eval("Book.MinTabWidth = 64; Book.resize(0, 0, 400, 300);");
      EXPECT_EQ(book->getTabs()[0].tabRect.extent.x, 64) << "a short caption gets the minimum";
      eval("Book.add(new GuiTabPageCtrl(Untitled) { Profile = \"GuiTabPageProfile\"; text = \"\"; });");
      EXPECT_EQ(book->getTabs()[2].tabRect.extent.x, 64) << "no caption: the minimum";
   }

   TEST_F(TabBookTest, AddPageTwiceSelectsEachAndNamesBothAlike)
   {
      eval("BookRoot.add(new GuiTabBookCtrl(Book) { Profile = \"BookProfile\"; }); $selected = \"\";"
           "Book.addPage(); Book.addPage();");
      GuiTabBookCtrl *book = find<GuiTabBookCtrl>("Book");
      ASSERT_EQ(book->getTabs().size(), 2u);
      // The callback ran once for each added page, so adding a page this way also selects it.
      EXPECT_EQ(Con::getVariableString("$selected"), std::string("[TabPage][TabPage]"));
      // The name is built from the book's id and a suffix that is 0 for both pages, so the checks
      // below tell the pages apart by pointer.
      const std::string name = "TabBookPage" + std::to_string(book->getId()) + "_0";
      GuiTabPageCtrl *first = book->getTabs()[0].page, *second = book->getTabs()[1].page;
      EXPECT_EQ(std::string(first->getName()), name);
      EXPECT_EQ(std::string(second->getName()), name);
      EXPECT_EQ(std::string(first->getProfile()->getName()), "GuiTabPageProfile");
      EXPECT_EQ(book->getActivePage(), second);
      EXPECT_FALSE(first->isVisible());
      EXPECT_TRUE(second->isVisible());
   }

   TEST_F(TabBookTest, OtherControlsMoveIntoTheActivePageOrTheParent)
   {
      eval("BookRoot.add(new GuiTabBookCtrl(Book) { Profile = \"BookProfile\"; });");
      GuiTabBookCtrl *book = find<GuiTabBookCtrl>("Book");
      {
         PrintCapture capture;
         // The book has no page yet, so the control is handed on to the book's parent and a
         // message is printed.
         eval("Book.add(new GuiTextCtrl(Orphan) {});");
         EXPECT_TRUE(capture.has("GuiTabBookCtrl::onChildAdded - unable to find active page"));
         EXPECT_EQ(find<GuiControl>("Orphan")->getParent(), root);
      }
      // The first capture ended with its block, so this one sees just the messages of the second
      // attempt.
      PrintCapture capture;
      eval("Book.addPage(); Book.add(new GuiTextCtrl(Label) {});");
      EXPECT_TRUE(capture.has("GuiTabBookCtrl::onChildAdded - attempting to add NON GuiTabPageCtrl as child page"));
      EXPECT_EQ(find<GuiControl>("Label")->getParent(), book->getActivePage());
      // Only the page counts as the book's child; the label went inside it.
      EXPECT_EQ(book->size(), 1u);
   }

   TEST_F(TabBookTest, RemovingPagesKeepsTheBookConsistent)
   {
      MeasuredBook *book = measuredBook(400, {100, 110, 120});
      GuiTabPageCtrl *first = book->getTabs()[0].page, *last = book->getTabs()[2].page;
      // The tabs cover 0 to 100, 100 to 210 and 210 to 330, so x 250 is over the third.
      canvasMouseMove(canvas, 250, 10);
      EXPECT_EQ(book->getHoverPage(), last);
      // The pointers were taken beforehand because the tab list changes on each removal. The hover
      // entry must be dropped with the page, or the book would keep a pointer to a deleted object.
      last->deleteObject();
      EXPECT_EQ(book->getHoverPage(), nullptr) << "a removed page is no longer hovered";
      EXPECT_EQ(book->getActivePage(), first) << "the first page becomes active";
      EXPECT_FALSE(first->isVisible()) << "but is not shown until selected";
      EXPECT_EQ(book->getTabs().size(), 2u);

      // Moved to another parent, a page leaves the book too.
      root->addObject(first);
      ASSERT_EQ(book->getTabs().size(), 1u);
      // The 110 tab, which began at 100, moves to the start of the row once the page before it has
      // left.
      EXPECT_EQ(book->getTabs()[0].tabRect.point.x, 0) << "the tabs are laid out again";
      book->getTabs()[0].page->deleteObject();
      // With the last page gone there is nothing to fall back on, so the active page becomes null.
      EXPECT_EQ(book->getActivePage(), nullptr);
   }

   TEST_F(TabBookTest, ClickOnATabShowsItsPageAndSelectPageTakesAnIndex)
   {
      MeasuredBook *book = measuredBook(400, {100, 110, 120});
      // Empties the record after the book is built, so it holds just the selections made from here
      // on.
      Con::setVariableString("$selected", "");
      canvasMouseMove(canvas, 150, 10);
      canvasLeftButton(canvas, true);
      canvasLeftButton(canvas, false);
      EXPECT_EQ(book->getActivePage(), book->getTabs()[1].page);
      EXPECT_TRUE(book->getTabs()[1].page->isVisible());
      EXPECT_FALSE(book->getTabs()[2].page->isVisible());
      EXPECT_EQ(Con::getVariableString("$selected"), std::string("[110]"));

      // The three tabs end at 330, so x 380 is still in the strip but on no tab.
      canvasMouseMove(canvas, 380, 10);
      canvasLeftButton(canvas, true);
      canvasLeftButton(canvas, false);
      EXPECT_EQ(book->getActivePage(), book->getTabs()[1].page) << "a click beside every tab does nothing";

      // Valid indices are 0 to 2. The calls with 3 and -1 change neither the active page nor the
      // record, which gains just one entry.
      eval("Book.selectPage(0); Book.selectPage(3); Book.selectPage(-1);");
      EXPECT_EQ(book->getActivePage(), book->getTabs()[0].page);
      EXPECT_EQ(Con::getVariableString("$selected"), std::string("[110][100]"));
   }

   TEST_F(TabBookTest, TabHeightChangeTakesEffectAtTheNextFrame)
   {
      MeasuredBook *book = measuredBook(400, {100});
      eval("Book.TabHeight = 30;");
      // Setting the field alone moves nothing: the strip keeps its old height until the pre-render
      // pass runs the layout.
      EXPECT_EQ(book->getTabRect().extent.y, 24);
      PreRenderPass(root);
      EXPECT_EQ(book->getTabRect().extent.y, 30);
      EXPECT_EQ(book->getTabs()[0].page->getPosition().y, 30);
   }

   TEST_F(TabBookTest, NewPageReadsTabPageAndItsTextRepaintsTheBook)
   {
      MeasuredBook *book = measuredBook(400, {});
      GuiTabPageCtrl *page = new GuiTabPageCtrl;
      // The default caption is there from construction, and registering the page must not replace
      // it.
      EXPECT_STREQ(page->getText(), "TabPage");
      page->registerObject();
      EXPECT_STREQ(page->getText(), "TabPage");
      book->addObject(page);
      // Adding the page may itself repaint the book, so the count is taken afterwards and only the
      // caption change is measured.
      const S32 before = book->invalidations;
      page->setText("150");
      EXPECT_GT(book->invalidations, before);
      EXPECT_EQ(book->getTabs()[0].tabRect.extent.x, 150) << "the repaint lays the tabs out";

      // A page outside any book has nobody to repaint, but the new caption must still be stored.
      GuiTabPageCtrl *alone = new GuiTabPageCtrl;
      alone->registerObject();
      alone->setProfile(page->getProfile());
      alone->setText("no parent");
      EXPECT_STREQ(alone->getText(), "no parent");
      alone->deleteObject();
   }

   TEST_F(TabBookTest, CtrlTabSelectsTheNextPageAndWrapsWhileTabStaysInThePage)
   {
      MeasuredBook *book = measuredBook(400, {100, 110, 120});
      GuiTabPageCtrl *pages[3];
      for (S32 i = 0; i < 3; i++)
      {
         pages[i] = book->getTabs()[U32(i)].page;
         const std::string name = "Field" + std::to_string(i);
         // Each page gets two controls that can take the keyboard focus. The pages have no names,
         // so the script addresses them by id.
         eval(std::to_string(pages[i]->getId()) + ".add(new GuiControl(" + name + "a) { Profile = \"FocusProfile\"; });" +
              std::to_string(pages[i]->getId()) + ".add(new GuiControl(" + name + "b) { Profile = \"FocusProfile\"; });");
      }
      GuiControl *a0 = find<GuiControl>("Field0a"), *b0 = find<GuiControl>("Field0b");
      EXPECT_EQ(pages[0]->findNextTabable(b0), a0) << "tab wraps inside the page";
      EXPECT_EQ(pages[0]->findPrevTabable(a0), b0);
      // Field1a belongs to another page, so the search in page 0 has no starting point and returns
      // null.
      EXPECT_EQ(pages[0]->findNextTabable(find<GuiControl>("Field1a")), nullptr);

      book->selectPage(S32(0));
      a0->setFirstResponder();
      ASSERT_EQ(canvas->getFirstResponder(), a0);
      GuiEventInfo ctrlTab;
      ctrlTab.keyCode = KEY_TAB;
      ctrlTab.modifier = ModifierLeftCtrl;
      Con::setVariableString("$selected", "");
      // The focused control does not handle the key itself; it goes up through its parents until
      // the page asks its book for the next one.
      EXPECT_TRUE(a0->onKeyDown(ctrlTab)) << "the key passes up to the page";
      EXPECT_EQ(book->getActivePage(), pages[1]);
      EXPECT_TRUE(pages[1]->isVisible());
      EXPECT_FALSE(pages[0]->isVisible());
      // From here the key is given to the pages directly, which takes the selection from page 1 to
      // 2 and then around to 0.
      EXPECT_TRUE(pages[1]->onKeyDown(ctrlTab));
      EXPECT_TRUE(pages[2]->onKeyDown(ctrlTab));
      EXPECT_EQ(book->getActivePage(), pages[0]) << "from the last page back to the first";
      EXPECT_EQ(Con::getVariableString("$selected"), std::string("[110][120][100]"));
      EXPECT_EQ(pages[0]->getTabIndex(), 0);
      EXPECT_EQ(pages[2]->getTabIndex(), 2);
   }

   TEST_F(TabBookTest, EditorClickSelectsThePageAndMakesItTheEditorsSelection)
   {
      MeasuredBook *book = measuredBook(400, {100, 110});
      RecordingEditor editor;
      // The book finds the editor through this global pointer, so it has to be set before the
      // clicks.
      awakeGuiEditor = &editor;
      GuiEventInfo click;
      click.mousePoint = Point2I(50, 10);
      // x 50, y 10 is on the first tab, so the book handles the click itself and returns true.
      EXPECT_TRUE(book->onMouseDownEditor(click, Point2I(0, 0)));
      EXPECT_EQ(book->getActivePage(), book->getTabs()[0].page);
      EXPECT_EQ(editor.selection, nullptr) << "the editor adds elsewhere";

      editor.addSet = book;
      // y 100 is below the strip of 24. No tab is hit and the active page stays, but because the
      // editor is adding to this book, that page becomes its selection.
      click.mousePoint = Point2I(150, 100);
      EXPECT_FALSE(book->onMouseDownEditor(click, Point2I(0, 0))) << "a click off the tabs is the editor's";
      EXPECT_EQ(editor.selection, book->getActivePage());

      editor.selection = nullptr;
      // The click goes straight to the second page, which makes itself the selection although the
      // first page is the active one.
      EXPECT_FALSE(book->getTabs()[1].page->onMouseDownEditor(click, Point2I(0, 0)));
      EXPECT_EQ(editor.selection, book->getTabs()[1].page);
   }
}

namespace
{
   TEST_F(TabBookTest, HugeMarginsAndHeightsClampInsteadOfOverflowing)
   {
      // Off the canvas (the pages may land anywhere) and asleep, so without a
      // font: every caption is the default width 0 plus the margins.
      eval("new GuiTabBookCtrl(Loose) { TabHeight = 2000000000; TabMargin = 2000000000;"
           "   new GuiTabPageCtrl(); new GuiTabPageCtrl(); new GuiTabPageCtrl(); };"
           "Loose.resize(0, 0, 400, 300);");
      GuiTabBookCtrl *book = find<GuiTabBookCtrl>("Loose");
      ASSERT_NE(book, nullptr);
      const auto &tabs = book->getTabs();
      ASSERT_EQ(tabs.size(), 3u);
      // Two margins of 2000000000 add up to 4000000000, more than an S32 can hold, so the length
      // stops at the largest value.
      EXPECT_EQ(tabs[0].tabRect.extent.x, 2147483647) << "twice the margin, clamped";
      // Every tab is far longer than the 400 of the book, so none can share a row and the second
      // starts one tab height down.
      EXPECT_EQ(tabs[1].tabRect.point.y, 2000000000) << "each tab a row of its own";
      // Two tab heights would be 4000000000, so this sum stops at the same limit.
      EXPECT_EQ(tabs[2].tabRect.point.y, 2147483647) << "the third row's top, clamped";
      // The page area begins below three such rows, and its top must stay at the limit too instead
      // of turning negative.
      EXPECT_EQ(book->getPageRect().point.y, 2147483647);
   }
}
