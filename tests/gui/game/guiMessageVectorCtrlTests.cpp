// The chat view without a window: URLs found by lowercase scheme words,
// wrapping at the last fitting space with narrower continued rows, long
// words and multi-byte characters cut between characters, row pieces around
// URLs, following the bottom of a scroll control, URL clicks through a
// canvas (and a callback that deletes the view), dropping a deleted vector,
// and a view deleted while attached.
#include "gui/guiTestSupport.h"

#include "dgl/gFont.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/game/guiMessageVectorCtrl.h"
#include "testing/printCapture.h"

#include <string>
#include <vector>

namespace
{
   typedef GuiMessageVectorCtrl View;

   // Writes a span as "[index of the scheme word:URL text]". The end is the last character's own
   // index, hence the + 1.
   std::string spans(const char *text, const std::vector<View::UrlSpan> &urls)
   {
      std::string out;
      for (const View::UrlSpan &u : urls)
         out += "[" + std::to_string(u.matchIndex) + ":" + std::string(text + u.start, size_t(u.end - u.start + 1)) +
                "]";
      return out;
   }

   // Joins the rows with "|" so that the breaks can be compared as text. An empty row has its end
   // one before its start, which gives a length of 0.
   std::string rowsOf(const char *text, const std::vector<View::WrapRow> &rows)
   {
      std::string out;
      for (size_t i = 0; i < rows.size(); i++)
         out += (i ? "|" : "") + std::string(text + rows[i].start, size_t(rows[i].end - rows[i].start + 1));
      return out;
   }

   class MessageVectorCtrlTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         // The profiles are made before the controls that use them. The default one needs a real
         // font because the view refuses to wake without it; NoFontProfile is there to provoke
         // that refusal.
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
              " fontColor = \"1 2 3 255\"; modal = true; };");
         eval("new GuiControlProfile(NoFontProfile) { fontType = \"\"; fontSize = 0; };");
         canvas = openRootCanvas();
         ASSERT_NE(canvas, nullptr);
         eval("new MessageVector(Chat);");
         chat = find<MessageVector>("Chat");
      }

      void TearDown() override
      {
         closeTestCanvas();
         GuiTest::TearDown();
      }

      // A view in a scroll control 200 x 100 at (20, 20) of Root, attached.
      View *make(const std::string &fields = "")
      {
         // The extra fields are pasted into the view's own block and must end in a semicolon.
         // Adding the scroll control to Root wakes the view, which attach() below depends on.
         eval("Root.add(new GuiScrollCtrl(Scroll) { Position = \"20 20\"; Extent = \"200 100\";"
              " hScrollBar = \"alwaysOff\"; vScrollBar = \"alwaysOff\";"
              " new GuiMessageVectorCtrl(MV) { Position = \"0 0\"; Extent = \"200 16\"; horizSizing = \"width\"; " +
              fields + " }; });");
         View *view = find<View>("MV");
         // A view that could not be made is returned as null, so callers assert on the result
         // before using it.
         if (view)
            view->attach(chat);
         return view;
      }

      // The pointer is borrowed from the profile's font handle and is not to be freed by the
      // caller.
      GFont *font() { return find<GuiControlProfile>("GuiDefaultProfile")->mFont.operator->(); }

      GuiCanvas *canvas = nullptr;
      MessageVector *chat = nullptr;
   };
}

TEST(MessageVectorCtrlUrls, LowercaseSchemeWordsFindAnyCaseAndTheEarliestWins)
{
   const char *http[View::MaxAllowedMatches] = {"http", "https"};
   const char *upper[View::MaxAllowedMatches] = {"HTTP"};
   const char *ftpFirst[View::MaxAllowedMatches] = {"", "ftp", "http"};
   const struct
   {
      const char *const *matches;
      const char *text, *expected;
   } cases[] = {
      {http, "see HTTP://a.b/c ok", "[0:HTTP://a.b/c]"},
      {upper, "see HTTP://a.b/c ok", ""},
      {http, "https://x\thttp://y\nhttp://z", "[1:https://x][0:http://y][0:http://z]"},
      {http, "http:/no http:// end", "[0:http://]"},
      {ftpFirst, "go http://h then ftp://f", "[2:http://h][1:ftp://f]"},
      {http, "xhttp://glued", "[0:http://glued]"},
      {http, "", ""},
   };
   for (const auto &c : cases)
   {
      std::vector<View::UrlSpan> urls;
      View::findUrls(c.text, c.matches, urls);
      EXPECT_EQ(spans(c.text, urls), c.expected) << c.text;
   }
}

TEST(MessageVectorCtrlRows, PiecesSplitAroundUrlsAndAUrlWrappedOverTwoRowsGivesAPieceInEach)
{
   // "ab http://cd ef" wrapped as "ab http:" | "//cd ef".
   const std::vector<View::WrapRow> wraps{{0, 7}, {8, 14}};
   const std::vector<View::UrlSpan> urls{{0, 3, 11}};
   std::vector<std::vector<View::RowPiece>> rows;
   View::buildRows(wraps, urls, rows);
   ASSERT_EQ(rows.size(), 2u);
   ASSERT_EQ(rows[0].size(), 2u);
   // An index of -1 marks plain text, here "ab " with its space.
   EXPECT_EQ(rows[0][0].urlIndex, -1);
   EXPECT_EQ(rows[0][0].end, 2);
   EXPECT_EQ(rows[0][1].urlIndex, 0);
   EXPECT_EQ(rows[0][1].start, 3);
   EXPECT_EQ(rows[0][1].end, 7);
   ASSERT_EQ(rows[1].size(), 2u);
   // Both halves carry the same index, so a click on either row leads to the whole URL.
   EXPECT_EQ(rows[1][0].urlIndex, 0);
   EXPECT_EQ(rows[1][0].start, 8);
   EXPECT_EQ(rows[1][0].end, 11);
   EXPECT_EQ(rows[1][1].start, 12);
   EXPECT_EQ(rows[1][1].end, 14);

   // An empty line is one empty piece.
   View::buildRows({{0, -1}}, {}, rows);
   // The vector still held the two rows from before, so this also shows that buildRows() replaces
   // its output instead of adding to it.
   ASSERT_EQ(rows.size(), 1u);
   ASSERT_EQ(rows[0].size(), 1u);
   EXPECT_LT(rows[0][0].end, rows[0][0].start);
}

TEST_F(MessageVectorCtrlTest, WrapsAtTheLastFittingSpaceWithNarrowerContinuedRows)
{
   GFont *f = font();
   ASSERT_NE(f, nullptr);
   // Widths are measured with the loaded font, so the expected breaks do not depend on its glyph
   // sizes.
   const S32 word = f->measurePrecise("word ");
   // Room for two words and a bit on the first row; continued rows lose the
   // indent, so only one word and a bit fits there.
   const S32 width = 2 * word + word / 2;
   const char *text = "word word word word word";
   std::vector<View::WrapRow> rows;
   View::wrapLine(f, text, width, word, rows);
   // If "word " were 40 pixels wide, the first row would have 100 and the continued ones 60. The
   // space at a break stays at the end of the row it closes, so no character is lost between rows.
   EXPECT_EQ(rowsOf(text, rows), "word word |word |word |word");

   // Without a space to break at, the word is cut where the room ends. The indent is 0, so
   // continued rows keep the full width: 5 + 5 + 5 + 1 characters.
   View::wrapLine(f, "aaaaaaaaaaaaaaaa", f->measurePrecise("aaaaa"), 0, rows);
   EXPECT_EQ(rowsOf("aaaaaaaaaaaaaaaa", rows), "aaaaa|aaaaa|aaaaa|a");

   const char *lines = "one\n\ntwo\n";
   View::wrapLine(f, lines, 500, 10, rows);
   // Newlines belong to no row. The blank line keeps an empty row of its own, and the newline at
   // the very end does not open a fourth.
   ASSERT_EQ(rows.size(), 3u);
   EXPECT_EQ(rowsOf(lines, {rows[0]}), "one");
   EXPECT_LT(rows[1].end, rows[1].start);
   EXPECT_EQ(rowsOf(lines, {rows[2]}), "two");

   View::wrapLine(f, "", 500, 10, rows);
   // Empty text still yields one row, from 0 to -1, so an empty message takes up a line in the
   // view.
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows[0].start, 0);
   EXPECT_EQ(rows[0].end, -1);
}

TEST_F(MessageVectorCtrlTest, WrappingNeverSplitsACharacterAndAnIndentPastTheWidthGivesOneCharacterARow)
{
   GFont *f = font();
   ASSERT_NE(f, nullptr);
   const char *text = "\xc3\xa9\xc3\xa9\xe2\x82\xac\xe2\x82\xac";   // "ééé€€" as two- and three-byte characters
   std::vector<View::WrapRow> rows;
   // A continued row has 20 - 50 = -30 pixels. It must still take one whole character, or the
   // wrapping would not advance.
   View::wrapLine(f, text, 20, 50, rows);   // continued rows have no room at all
   std::vector<std::string> pieces;
   for (const View::WrapRow &row : rows)
      pieces.push_back(std::string(text + row.start, size_t(row.end - row.start + 1)));
   // The first row has the full 20 pixels and may hold more than one character, so the loop below
   // starts at the second row.
   ASSERT_GE(pieces.size(), 3u);
   for (size_t i = 1; i < pieces.size(); i++)
      EXPECT_TRUE(pieces[i] == "\xc3\xa9" || pieces[i] == "\xe2\x82\xac") << i;
   std::string joined;
   for (const std::string &piece : pieces)
      joined += piece;
   // Putting the pieces together again shows that no byte was dropped or repeated at a cut.
   EXPECT_EQ(joined, text);
}

TEST_F(MessageVectorCtrlTest, FollowsTheBottomOnlyWhenItWasShown)
{
   View *view = make();
   ASSERT_NE(view, nullptr);
   GuiScrollCtrl *scroll = find<GuiScrollCtrl>("Scroll");
   const S32 height = view->rowHeight();
   for (int i = 0; i < 20; i++)
      eval("Chat.pushBackLine(\"line " + std::to_string(i) + "\", 0);");
   EXPECT_EQ(view->getExtent().y, 20 * height);
   // The view's lower edge lies on the lower edge of the scroll control's content area, so the
   // newest line is in sight.
   EXPECT_EQ(scroll->getChildPosition().y + view->getExtent().y,
             scroll->getContentPosition().y + scroll->getContentExtent().y);
   scroll->scrollTo(0, 0);
   eval("Chat.pushBackLine(\"while scrolled up\", 0);");
   // The view's top has not moved although it grew by a row: a reader who scrolled up keeps their
   // place.
   EXPECT_EQ(scroll->getChildPosition().y, scroll->getContentPosition().y);
   EXPECT_EQ(view->getExtent().y, 21 * height);
}

TEST_F(MessageVectorCtrlTest, AttachAndDetachWarnAndADeletedVectorLeavesOneRow)
{
   View *view = make();
   ASSERT_NE(view, nullptr);
   eval("Chat.pushBackLine(\"a\", 0); Chat.pushBackLine(\"b\", 0);");
   EXPECT_EQ(view->getRowCount(), 2u);
   {
      // The capture lives only inside these braces, so it is gone before the second one further
      // down is made.
      PrintCapture capture;
      eval("MV.attach(Chat);");
      EXPECT_TRUE(capture.has("GuiMessageVectorCtrl::attach: overriding attachment"));
      // Attaching the same vector again must not list its lines twice.
      EXPECT_EQ(view->getRowCount(), 2u);
      eval("MV.attach(NoSuchVector);");
      EXPECT_TRUE(capture.hasError("Could not find MessageVector: NoSuchVector"));
      eval("MV.detach(); MV.detach();");
      EXPECT_TRUE(capture.has("GuiMessageVectorCtrl: double detach"));
      EXPECT_EQ(view->getRowCount(), 0u);
   }
   eval("MV.attach(Chat); Chat.delete();");
   EXPECT_FALSE(view->isAttached());
   // The view keeps the height of one row even with nothing attached, so it does not shrink to
   // zero.
   EXPECT_EQ(view->getExtent().y, view->rowHeight());

   // Asleep: no attaching.
   eval("new MessageVector(Other); new GuiMessageVectorCtrl(Sleeper);");
   // This view was not added to Root and so has not been woken; attach() reports the refusal by
   // returning false.
   EXPECT_FALSE(find<View>("Sleeper")->attach(find<MessageVector>("Other")));
   // Without a font the view cannot wake.
   PrintCapture capture;
   eval("Root.add(new GuiMessageVectorCtrl(NoFont) { Profile = \"NoFontProfile\"; });");
   EXPECT_TRUE(capture.has("failed onWake for obj: NoFont"));
}

TEST_F(MessageVectorCtrlTest, AViewDeletedWhileAttachedStopsListening)
{
   View *view = make();
   ASSERT_NE(view, nullptr);
   eval("Chat.pushBackLine(\"a\", 0);");
   // The view has to take itself off the vector's list of listeners here, because the vector lives
   // on and will announce its next line.
   eval("MV.delete();");
   // Under the sanitizer a stale spectator would be a use after free here.
   eval("Chat.pushBackLine(\"b\", 0); Chat.delete();");
   SUCCEED();
}

TEST_F(MessageVectorCtrlTest, AClickOnAUrlReportsItOnceAndAPressMovedToAnotherUrlNothing)
{
   View *view = make("allowedMatches[0] = \"http\"; allowedMatches[1] = \"https\";");
   ASSERT_NE(view, nullptr);
   // The callback appends, so a URL reported twice would show up as a second pair of brackets.
   eval("$urls = \"\"; function MV::urlClickCallback(%this, %url) { $urls = $urls @ \"[\" @ %url @ \"]\"; }");
   eval("Chat.pushBackLine(\"see HTTP://a.b/c ok\", 0); Chat.pushBackLine(\"https://x.y\", 0);");
   GFont *f = font();
   // The scroll control sits at (20, 20) on the canvas. Four pixels past "see " is inside the
   // URL's first letter or so, clear of the text before it.
   const S32 urlX = 20 + f->measure("see ") + 4;
   const S32 row0 = 20 + view->rowHeight() / 2, row1 = row0 + view->rowHeight();
   // urlAt() takes a point relative to the view, hence the - 20, while the mouse helpers below
   // take canvas points.
   EXPECT_EQ(view->urlAt(Point2I(urlX - 20, row0 - 20)).url, 0);
   EXPECT_EQ(view->urlAt(Point2I(2, row0 - 20)).url, -1);

   canvasMouseMove(canvas, urlX, row0);
   canvasLeftButton(canvas, true);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[HTTP://a.b/c]");

   // Press on the first row's URL and release on the second row's: the two differ, so neither is
   // reported.
   canvasMouseMove(canvas, urlX, row0);
   canvasLeftButton(canvas, true);
   canvasMouseMove(canvas, 25, row1);
   canvasLeftButton(canvas, false);
   canvasMouseMove(canvas, 22, row0);   // plain text
   canvasLeftButton(canvas, true);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[HTTP://a.b/c]");

   // A URL is one argument: script in it is never run.
   eval("Chat.pushFrontLine(\"http://\\\";$pwned=1;\\\"\", 0);");
   // The new line was pushed to the front, so it is now row 0, and x 25 falls on the start of its
   // URL.
   canvasMouseMove(canvas, 25, row0);
   canvasLeftButton(canvas, true);
   canvasLeftButton(canvas, false);
   // The text has no whitespace, so the URL runs through the quotes to the end of the line. Had it
   // been pasted into a script string, its first quote would have closed that string and $pwned
   // would be 1.
   EXPECT_EQ(std::string(Con::getVariableString("$urls")), "[HTTP://a.b/c][http://\";$pwned=1;\"]");
   EXPECT_EQ(std::string(Con::getVariableString("$pwned")), "");
}

TEST_F(MessageVectorCtrlTest, AClickCallbackThatDeletesTheViewEndsTheClick)
{
   View *view = make("allowedMatches[0] = \"http\";");
   ASSERT_NE(view, nullptr);
   // The view is deleted in the middle of its own mouse handler, so the handler may not touch its
   // members after the callback returns. The URL is stored first because the view is gone
   // afterwards.
   eval("function MV::urlClickCallback(%this, %url) { $url = %url; %this.delete(); }");
   eval("Chat.pushBackLine(\"http://gone\", 0);");
   canvasMouseMove(canvas, 25, 20 + view->rowHeight() / 2);
   canvasLeftButton(canvas, true);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(std::string(Con::getVariableString("$url")), "http://gone");
   // The callback ran and the view is really gone. The line pushed next would reach it if it were
   // still listening.
   EXPECT_EQ(find<View>("MV"), nullptr);
   eval("Chat.pushBackLine(\"after\", 0);");
}
