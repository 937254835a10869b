// The debugger's file view without a window: reading a file into lines
// (line ends, tabs, a second open), break flags and margin clicks, the
// current line and scrolling, searching, the variable under the cursor and
// lines far longer than any fixed buffer.
#include "gui/guiTestSupport.h"

#include "gui/containers/guiScrollCtrl.h"
#include "gui/editor/dbgFileView.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"

#include <string>

namespace
{
   // Runs a file view inside a scroll control on a test canvas and checks what it reads, selects
   // and reports. A test writes a file and opens it through open(), then acts on the view by
   // script, by mouse events handed straight to its handlers, or by a pre-render pass that makes
   // it look at the cursor. Results are read from the view or from script variables: the callbacks
   // append to $log, and DbgSetCursorWatch fills $cursor and counts in $cursorCalls. Script and
   // charPoint() number lines from 1, while getLine(), getFindLine() and selectedCell() count from
   // 0.
   class FileViewTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         defaultProfile();
         // The callbacks add to one text in call order, so comparing the whole log shows missing,
         // extra and misordered calls alike.
         eval("$log = \"\";"
              "function View::onSetBreakPoint(%this, %line) { $log = $log @ \"set \" @ %line @ \";\"; }"
              "function View::onRemoveBreakPoint(%this, %line) { $log = $log @ \"remove \" @ %line @ \";\"; }"
              "function View::onSetWatch(%this, %var) { $log = $log @ \"watch \" @ %var @ \";\"; }"
              "function DbgSetCursorWatch(%var) { $cursor = %var; $cursorCalls++; }"
              "new GuiControl(ViewRoot) { Extent = \"640 480\"; };"
              "ViewRoot.add(new GuiScrollCtrl(ViewScroll) { Position = \"0 0\"; Extent = \"400 200\";"
              " hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOn\"; });"
              "ViewScroll.add(new DbgFileView(View) { Position = \"0 0\"; Extent = \"380 10\"; });");
         canvas = openTestCanvas(find<GuiControl>("ViewRoot"));
         ASSERT_NE(canvas, nullptr);
         view = find<DbgFileView>("View");
         ASSERT_TRUE(view->isAwake());
      }

      void TearDown() override
      {
         closeTestCanvas();
         GuiTest::TearDown();
      }

      bool open(const std::string &name, const std::string &text)
      {
         TempDirectory::writeFile(name, text);
         return view->openFile(name.c_str());
      }

      std::string line(U32 index) const { return view->getLine(index).text; }
      S32 rowHeight() const { return view->getCellExtent().y; }

      // The canvas point over character index c of line (1-based).
      Point2I charPoint(S32 lineNumber, const char *text, S32 c) const
      {
         GFont *font = find<GuiControlProfile>("GuiDefaultProfile")->mFont.operator->();
         // The width of the first c characters gives the left edge of character c; one pixel more
         // puts the point inside it and not on the border with the character before.
         const S32 x = DbgFileView::TextLeft + font->measureN(text, U32(c)) + 1;
         return view->toGlobal(Point2I(x, (lineNumber - 1) * rowHeight() + rowHeight() / 2));
      }

      void click(const Point2I &at, U8 clicks = 1)
      {
         GuiEventInfo event;
         event.mousePoint = at;
         event.mouseClickCount = clicks;
         view->onMouseDown(event);
         view->onMouseUp(event);
      }

      static std::string log() { return Con::getVariableString("$log"); }

      GuiCanvas *canvas = nullptr;
      DbgFileView *view = nullptr;
   };
}

TEST_F(FileViewTest, LinesDropCarriageReturnsWidenTabsAndASecondOpenReadsNothing)
{
   ASSERT_TRUE(open("crlf.cs", "one\r\n\ttwo\r\n\r\nlast"));
   ASSERT_EQ(view->getLineCount(), 4u);
   EXPECT_EQ(line(0), "one");
   EXPECT_EQ(line(1), "   two") << "a tab is three blanks: two more than the tab";
   EXPECT_EQ(line(2), "");
   EXPECT_EQ(line(3), "last");
   EXPECT_EQ(view->getCellCount().y, 4);
   GFont *font = find<GuiControlProfile>("GuiDefaultProfile")->mFont.operator->();
   // The column is as wide as the widest line after its tab was widened, plus the space left of
   // the text.
   EXPECT_EQ(view->getCellExtent().x, font->measure("   two") + DbgFileView::TextLeft);
   EXPECT_EQ(view->getCellExtent().y, font->getHeight() + 2);

   // Changed on disk, opened again (in another case): the view keeps what it read.
   TempDirectory::writeFile("crlf.cs", "changed\n");
   // No file was written under this spelling. Where file names tell case apart, a true result can
   // only come from matching the name already open.
   EXPECT_TRUE(view->openFile("CRLF.cs"));
   EXPECT_EQ(view->getLineCount(), 4u);

   ASSERT_TRUE(open("ends.cs", "a\nb\n"));
   EXPECT_EQ(view->getLineCount(), 2u) << "no empty line after the last line end";
}

TEST_F(FileViewTest, AFileThatCannotBeReadLeavesTheViewAsItWas)
{
   ASSERT_TRUE(open("kept.cs", "kept\n"));
   PrintCapture capture;
   // Three refusals follow: a missing file, a file with nothing in it and an empty name. Each
   // returns false, and the line read before is still there afterwards.
   EXPECT_FALSE(view->openFile("nope.cs"));
   EXPECT_TRUE(capture.has("DbgFileView: unable to open file nope.cs."));
   EXPECT_FALSE(open("empty.cs", ""));
   EXPECT_FALSE(view->openFile(""));
   EXPECT_EQ(view->getLineCount(), 1u);
   EXPECT_EQ(line(0), "kept");
   eval("$opened = View.open(\"nope.cs\");");
   EXPECT_EQ(Con::getVariableString("$opened"), std::string("0"));
}

TEST_F(FileViewTest, MarginClicksAskForBreakpointsOnlyWhereOneMayGo)
{
   ASSERT_TRUE(open("breaks.cs", "a();\nb();\nc();\n"));
   eval("View.setBreakPosition(2); View.setBreakPosition(3); View.setBreak(3);"
        "View.setBreakPosition(0); View.setBreakPosition(4); View.setBreak(-1);");
   EXPECT_FALSE(view->getLine(0).breakPosition);
   EXPECT_TRUE(view->getLine(1).breakPosition);
   EXPECT_TRUE(view->getLine(2).breakOnLine);

   const S32 h = rowHeight();
   click(view->toGlobal(Point2I(5, h / 2)));
   EXPECT_EQ(log(), "");
   EXPECT_EQ(view->selectedCell().y, -1) << "a margin click selects nothing";
   click(view->toGlobal(Point2I(DbgFileView::MarginWidth, h + h / 2)));
   click(view->toGlobal(Point2I(2, 2 * h + h / 2)));
   EXPECT_EQ(log(), "set 2;remove 3;");
   EXPECT_EQ(view->selectedCell().y, -1);

   eval("View.removeBreak(3);");
   EXPECT_FALSE(view->getLine(2).breakOnLine);
   eval("View.clearBreakPositions();");
   EXPECT_FALSE(view->getLine(1).breakPosition);
}

TEST_F(FileViewTest, TheCurrentLineIsAFileATabAndANumberAndScrollsIntoView)
{
   eval("$current = View.getCurrentLine();");
   EXPECT_EQ(Con::getVariableString("$current"), std::string("\t-1"));

   std::string text;
   for (S32 i = 1; i <= 100; i++)
      text += "line" + std::to_string(i) + "();\n";
   ASSERT_TRUE(open("long.cs", text));
   eval("View.setCurrentLine(50, true); $current = View.getCurrentLine();");
   EXPECT_EQ(Con::getVariableString("$current"), std::string("long.cs\t50"));
   EXPECT_EQ(view->selectedCell().y, 49);
   // Four rows below the top of the scroll's view.
   GuiScrollCtrl *scroll = find<GuiScrollCtrl>("ViewScroll");
   EXPECT_EQ(scroll->getScrollPosition().y, rowHeight() * 49 - rowHeight() * 4);
   // The first line cannot come four rows down: the view stays at its top.
   eval("View.setCurrentLine(1, false);");
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
   eval("$current = View.getCurrentLine();");
   EXPECT_EQ(Con::getVariableString("$current"), std::string("long.cs\t50")) << "not selected: not current";
}

TEST_F(FileViewTest, ALineNumberBeforeTheFirstScrollsToTheTopAndSelectsNoRow)
{
   std::string text;
   for (S32 i = 1; i <= 100; i++)
      text += "line" + std::to_string(i) + "();\n";
   ASSERT_TRUE(open("long.cs", text));
   eval("View.setCurrentLine(50, false);");
   // A row must be selected first, or the -1 at the end would prove nothing.
   ASSERT_EQ(view->selectedCell().y, 49);
   // The lowest integer: one less is not an S32.
   eval("View.setCurrentLine(\"-2147483648\", false);");
   EXPECT_EQ(find<GuiScrollCtrl>("ViewScroll")->getScrollPosition().y, 0);
   EXPECT_EQ(view->selectedCell().y, -1);
}

TEST_F(FileViewTest, SearchingMovesFromHitToHitAndEndsWithoutWrapping)
{
   ASSERT_TRUE(open("find.cs", "abcabc\nnothing\nxxABC\n"));
   S32 start = 0, end = 0;
   // The hits in order are characters 0 to 3 and 3 to 6 of row 0, then 2 to 5 of row 2; the end is
   // one past the last character.
   ASSERT_TRUE(view->findString("abc"));
   view->getHighlight(start, end);
   EXPECT_EQ(start, 0);
   EXPECT_EQ(end, 3);
   EXPECT_EQ(view->selectedCell().y, 0);
   ASSERT_TRUE(view->findString("ABC")) << "the same text ignoring case goes on";
   view->getHighlight(start, end);
   EXPECT_EQ(start, 3);
   EXPECT_EQ(end, 6);
   ASSERT_TRUE(view->findString("abc"));
   EXPECT_EQ(view->getFindLine(), 2);
   view->getHighlight(start, end);
   EXPECT_EQ(start, 2);
   EXPECT_EQ(end, 5);
   // After the last hit the search fails, and both the highlight and the selected row are dropped.
   EXPECT_FALSE(view->findString("abc"));
   view->getHighlight(start, end);
   EXPECT_EQ(start, -1);
   EXPECT_EQ(end, -1);
   EXPECT_EQ(view->selectedCell().y, -1);
   // Another text starts at the top again.
   EXPECT_TRUE(view->findString("nothing"));
   EXPECT_EQ(view->getFindLine(), 1);
   EXPECT_FALSE(view->findString(""));
}

TEST_F(FileViewTest, TheVariableUnderACharacterRunsFromItsSignOverIdentifierCharacters)
{
   const char *text = "%obj.x = $a::b::c + 1;";
   S32 start = 0, end = 0;
   // The sign at 0 and the letters at 1 to 3 give the same range, since the scan goes back to the
   // sign and then forward over the name.
   for (S32 c = 0; c < 4; c++)
   {
      ASSERT_TRUE(DbgFileView::findVariableAt(text, c, start, end)) << c;
      EXPECT_EQ(std::string(text + start, size_t(end - start)), "%obj") << c;
   }
   EXPECT_FALSE(DbgFileView::findVariableAt(text, 5, start, end)) << "the dot stops the scan";
   EXPECT_FALSE(DbgFileView::findVariableAt(text, 4, start, end));
   // Character 13 is the b. Colons count as part of the name, so the range is 9 to 17, up to the
   // blank.
   ASSERT_TRUE(DbgFileView::findVariableAt(text, 13, start, end));
   EXPECT_EQ(std::string(text + start, size_t(end - start)), "$a::b::c");
   EXPECT_FALSE(DbgFileView::findVariableAt(text, 20, start, end));
   EXPECT_FALSE(DbgFileView::findVariableAt("abc", 1, start, end)) << "the line's start finds none";
}

TEST_F(FileViewTest, HoveringReportsTheVariableWhileStoppedAndADoubleClickWatchesIt)
{
   const char *text = "   %obj.x = $a::b::c;";
   ASSERT_TRUE(open("hover.cs", std::string("first();\n") + text + "\n"));
   // Not stopped: the empty text, every frame.
   canvas->setCursorPos(charPoint(2, view->getLine(1).text, 4));
   // The view finds the variable in this pass even when not stopped, but the script is told the
   // empty text until there is a current line.
   PreRenderPass(canvas);
   EXPECT_EQ(std::string(view->getMouseOverVariable()), "%obj");
   EXPECT_EQ(Con::getVariableString("$cursor"), std::string(""));

   eval("View.setCurrentLine(1, true); $cursorCalls = 0;");
   PreRenderPass(canvas);
   EXPECT_EQ(Con::getVariableString("$cursor"), std::string("%obj"));
   PreRenderPass(canvas);
   EXPECT_EQ(Con::getVariableInt("$cursorCalls"), 1) << "an unchanged variable calls nothing";
   canvas->setCursorPos(charPoint(2, view->getLine(1).text, 8));
   PreRenderPass(canvas);
   EXPECT_EQ(std::string(view->getMouseOverVariable()), "") << "over the x";
   EXPECT_EQ(Con::getVariableString("$cursor"), std::string(""));
   canvas->setCursorPos(charPoint(2, view->getLine(1).text, 16));
   PreRenderPass(canvas);
   EXPECT_EQ(Con::getVariableString("$cursor"), std::string("$a::b::c"));

   // A double click on the selected row over the variable watches it.
   const Point2I over = charPoint(2, view->getLine(1).text, 16);
   // The first click only selects the row. The double click then meets a row already selected and
   // reports the variable.
   click(over);
   EXPECT_EQ(log(), "");
   click(over, 2);
   EXPECT_EQ(log(), "watch $a::b::c;");
   S32 start = 0, end = 0;
   view->getHighlight(start, end);
   EXPECT_EQ(start, 12);
   EXPECT_EQ(end, 20);
}

TEST_F(FileViewTest, AClickAndDragSelectsCharactersUpToTheLastOne)
{
   const char *text = "echo(1);";
   ASSERT_TRUE(open("drag.cs", std::string(text) + "\n"));
   GuiEventInfo event;
   event.mouseClickCount = 1;
   // The press on the semicolon, character 7, is the anchor; dragging left to 2 selects from 2 up
   // to 8, the end being one past the anchor.
   event.mousePoint = charPoint(1, text, 7);
   view->onMouseDown(event);
   event.mousePoint = charPoint(1, text, 2);
   view->onMouseDragged(event);
   S32 start = 0, end = 0;
   view->getHighlight(start, end);
   EXPECT_EQ(start, 2);
   EXPECT_EQ(end, 8) << "the last character, where the drag began, is in";
   event.mousePoint = view->toGlobal(Point2I(370, rowHeight() / 2));
   view->onMouseDragged(event);
   view->getHighlight(start, end);
   EXPECT_EQ(start, 7);
   EXPECT_EQ(end, 9) << "beyond the text: to its length + 1";
   view->onMouseUp(event);
   event.mousePoint = charPoint(1, text, 0);
   view->onMouseDragged(event);
   view->getHighlight(start, end);
   EXPECT_EQ(start, 7) << "a drag after the button came up selects nothing more";
}

TEST_F(FileViewTest, LongLinesAndLongFindTextsAreHandledWhole)
{
   std::string longLine(20000, 'a');
   longLine += " %far";
   ASSERT_TRUE(open("wide.cs", longLine + "\n"));
   EXPECT_EQ(line(0).size(), longLine.size());
   GFont *font = find<GuiControlProfile>("GuiDefaultProfile")->mFont.operator->();
   // 20000 letters, a blank and four more characters make 20005, so c is 20003, the a of the
   // variable; its sign is at 20001.
   const S32 c = S32(longLine.size()) - 2;
   // No TextLeft here: findMouseOverChar() takes x from the start of the text, unlike charPoint(),
   // which works in view coordinates.
   const S32 x = font->measureN(longLine.c_str(), U32(c)) + 1;
   EXPECT_EQ(DbgFileView::findMouseOverChar(font, longLine.c_str(), x), c);
   S32 start = 0, end = 0;
   ASSERT_TRUE(DbgFileView::findVariableAt(longLine.c_str(), c, start, end));
   EXPECT_EQ(start, 20001);

   // A find text past the kept length is searched by its first 255 characters.
   const std::string probe(300, 'a');
   EXPECT_TRUE(view->findString(probe.c_str()));
   view->getHighlight(start, end);
   EXPECT_EQ(end - start, S32(DbgFileView::MaxFindText));
   // A variable longer than the kept name is reported cut, never overrun.
   ASSERT_TRUE(open("longvar.cs", "$" + std::string(400, 'v') + ";\n"));
   // Two pixels into the text lands on the variable, whose sign and 400 letters exceed the kept
   // length.
   canvas->setCursorPos(view->toGlobal(Point2I(DbgFileView::TextLeft + 2, rowHeight() / 2)));
   PreRenderPass(canvas);
   EXPECT_EQ(std::strlen(view->getMouseOverVariable()), size_t(DbgFileView::MaxVariableText));
}
