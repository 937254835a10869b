// Buttons, check boxes, bitmap buttons and labels drawn for real and read
// back: the filled border against the 36-rectangle skin, the check box's box
// and text start, the border button's outlines, the bitmap button's state
// images and their fallbacks, and a label in its font colour.
#include "gui/guiRenderTestSupport.h"

#include "gui/controls/guiBitmapButtonCtrl.h"
#include "gui/controls/guiBorderButtonCtrl.h"
#include "gui/controls/guiButtonCtrl.h"
#include "gui/controls/guiCheckBoxCtrl.h"
#include "gui/controls/guiTextCtrl.h"

#include <string>

namespace
{
   // No piece can take this colour: pieceColour's red runs from 10 to 239, so a separator pixel
   // never passes for a piece.
   const ColorI Separator(255, 0, 255, 255);

   // Piece i of a skin: a colour of its own.
   ColorI pieceColour(U32 i) { return ColorI(U8(10 + (i * 37) % 230), U8(240 - (i * 23) % 200), U8(30 + i * 5), 255); }
   // Packs a colour as 0xRRGGBB, the form the tests compare with at(). Alpha is dropped, so
   // ColorI(0, 0, 200, 255) becomes 0x0000C8.
   U32 rgb(const ColorI &c) { return U32(c.red) << 16 | U32(c.green) << 8 | U32(c.blue); }

   // The tests share one pattern: write the bitmaps, create profiles and controls under DrawRoot
   // by script, awaken the root, draw with frame() and read single pixels with at(). A state
   // change shows only after another frame().
   class ButtonRenderTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
              " fontColor = \"255 255 255 255\"; fontColorHL = \"255 255 0 255\"; };"
              "new GuiControl(DrawRoot) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) +
              "\"; };");
         // DrawRoot sets no Position, and the tests read pixels at their controls' own Position
         // values, so the root has to lie at the origin.
         root = find<GuiControl>("DrawRoot");
      }

      // A skin of n square pieces (size x size) in one row between separators.
      void skinFile(const std::string &file, U32 pieces, U32 size)
      {
         // Row 0 is all separator, and so is the column after each piece. With size 8 the step is
         // 9: columns 9 to 16 belong to piece 1, and column 17 is a separator because 17 % 9 == 8.
         // 35 pieces therefore give an image of 315 x 9.
         putBitmap(file, pieces * (size + 1), size + 1, [size](U32 x, U32 y) {
            return y == 0 || x % (size + 1) == size ? Separator : pieceColour(x / (size + 1));
         });
      }

      // Does any pixel of the rectangle have the colour?
      bool anyIn(const RectI &r, U32 colour) const
      {
         // The far edges are exclusive, and an empty rectangle yields false. The match is exact,
         // so a blended pixel at the edge of a glyph does not count; one pixel in the full colour
         // is needed.
         for (S32 y = r.point.y; y < r.point.y + r.extent.y; y++)
            for (S32 x = r.point.x; x < r.point.x + r.extent.x; x++)
               if (at(x, y) == colour)
                  return true;
         return false;
      }

      // The leftmost column of the rectangle holding a pixel of the colour.
      S32 firstColumnWith(const RectI &r, U32 colour) const
      {
         // Columns form the outer loop, so the first hit is the leftmost one whatever its row.
         for (S32 x = r.point.x; x < r.point.x + r.extent.x; x++)
            for (S32 y = r.point.y; y < r.point.y + r.extent.y; y++)
               if (at(x, y) == colour)
                  return x;
         // Not a valid column, so a caller that expects text at 10 or beyond fails when nothing
         // was drawn.
         return -1;
      }

      GuiControl *root = nullptr;
   };
}

TEST_F(ButtonRenderTest, ThirtyFiveRectanglesDrawTheFilledBorderAndThirtySixTheBitmapGroups)
{
   // The two skins differ only in their number of rectangles, so that count alone decides the
   // usesBitmapArray() results below.
   skinFile("ui/skin35.png", 35, 8);
   skinFile("ui/skin36.png", 36, 8);
   eval("new GuiControlProfile(Skin35) { bitmap = \"ui/skin35\"; border = 1; borderColor = \"0 0 200 255\";"
        "   fillColor = \"0 120 0 255\"; borderColorHL = \"200 0 0 255\"; fillColorHL = \"120 0 0 255\"; };"
        "new GuiControlProfile(Skin36) { bitmap = \"ui/skin36\"; border = 1; };"
        "DrawRoot.add(new GuiButtonCtrl(Filled) { Profile = \"Skin35\"; Position = \"10 10\"; Extent = \"100 40\"; });"
        "DrawRoot.add(new GuiButtonCtrl(Skinned) { Profile = \"Skin36\"; Position = \"200 10\"; Extent = \"100 40\"; });");
   root->awaken();
   GuiButtonCtrl *filled = find<GuiButtonCtrl>("Filled"), *skinned = find<GuiButtonCtrl>("Skinned");
   EXPECT_FALSE(filled->usesBitmapArray());
   EXPECT_TRUE(skinned->usesBitmapArray());
   frame(root);
   EXPECT_EQ(at(10, 10), 0x0000C8u) << "outline";
   // The middle of the button, which covers x 10 to 109 and y 10 to 49; 120 is 0x78.
   EXPECT_EQ(at(60, 30), 0x007800u) << "fill";
   // Group 1 (rectangles 0 to 8): the centre is rectangle 4.
   EXPECT_EQ(at(250, 30), rgb(pieceColour(4)));
   // One pixel inside the top left corner, where the 8 x 8 corner rectangle lies.
   EXPECT_EQ(at(201, 11), rgb(pieceColour(0)));

   // Pressed: the highlight colours, and group 2; under the pointer group 3;
   // inactive group 4.
   filled->setValue("1");
   eval("Skinned.buttonType = \"ToggleButton\"; Skinned.setValue(1);");
   frame(root);
   EXPECT_EQ(at(10, 10), 0xC80000u);
   EXPECT_EQ(at(60, 30), 0x780000u);
   // Each group holds nine rectangles with the centre fifth, so group g has its centre at 9 * (g -
   // 1) + 4: 13, 22 and 31 for groups 2 to 4. Four groups of nine make the 36.
   EXPECT_EQ(at(250, 30), rgb(pieceColour(13)));
   // The value is still 1 here, so this also shows that the pointer's group wins over the pressed
   // one.
   skinned->onMouseEnter(GuiEventInfo());
   frame(root);
   EXPECT_EQ(at(250, 30), rgb(pieceColour(22)));
   // Hover and value are both undone first, so that group 4 is reached from the resting state.
   skinned->onMouseLeave(GuiEventInfo());
   skinned->setValue("0");
   skinned->setActive(false);
   frame(root);
   EXPECT_EQ(at(250, 30), rgb(pieceColour(31)));
}

TEST_F(ButtonRenderTest, ACheckBoxDrawsItsBoxByStateAndItsTextAfterIt)
{
   skinFile("ui/box4.png", 4, 12);
   skinFile("ui/box3.png", 3, 12);
   eval("new GuiControlProfile(Box4) { bitmap = \"ui/box4\"; };"
        "new GuiControlProfile(Box3) { bitmap = \"ui/box3\"; };"
        "DrawRoot.add(new GuiCheckBoxCtrl(Boxed) { Profile = \"Box4\"; Position = \"10 10\"; Extent = \"200 30\";"
        "   text = \"WWW\"; });"
        "DrawRoot.add(new GuiCheckBoxCtrl(Unboxed) { Profile = \"Box3\"; Position = \"10 100\"; Extent = \"200 30\";"
        "   text = \"WWW\"; });");
   root->awaken();
   GuiCheckBoxCtrl *boxed = find<GuiCheckBoxCtrl>("Boxed");
   frame(root);
   // The box sits at the left edge, centred: y = 10 + (30 - 12) / 2.
   EXPECT_EQ(at(10, 19), rgb(pieceColour(0)));
   // The last pixel of the 12 x 12 box, which covers x 10 to 21 and y 19 to 30. The next check
   // reads the row just above it, which must stay background.
   EXPECT_EQ(at(21, 30), rgb(pieceColour(0)));
   EXPECT_EQ(at(10, 18), 0u);
   // The search may cover the box too, since no piece colour is white.
   const S32 boxedText = firstColumnWith(RectI(10, 10, 200, 30), 0xFFFFFFu);

   // Three rectangles are not a box: only the text, from the left edge (the
   // glyph's own bearing aside).
   EXPECT_FALSE(anyIn(RectI(10, 100, 200, 30), rgb(pieceColour(0))));
   const S32 bareText = firstColumnWith(RectI(10, 100, 200, 30), 0xFFFFFFu);
   EXPECT_GE(bareText, 10);
   EXPECT_LE(bareText, 14);
   // Both controls start at x = 10 with the same text, so the glyph's bearing cancels out and the
   // difference is the box width plus the gap.
   EXPECT_EQ(boxedText - bareText, 12 + 2) << "the boxed text starts after the box and two pixels";

   // Piece 0, off and at rest, was checked above. Piece 2 appears twice: for a box held down while
   // off, and for an inactive one even though it is on.
   const struct
   {
      bool on, depressed, active;
      U32 piece;
   } states[] = {{true, false, true, 1}, {false, true, true, 2}, {true, true, true, 3}, {true, false, false, 2}};
   for (const auto &s : states)
   {
      // Value and active flag are set anew in each pass, so nothing that the previous key release
      // did to them carries over.
      boxed->setValue(s.on ? "1" : "0");
      boxed->setActive(s.active);
      if (s.depressed)
         boxed->acceleratorKeyPress(0);
      // The frame must come between key press and release, because the held state is what is being
      // read.
      frame(root);
      EXPECT_EQ(at(15, 25), rgb(pieceColour(s.piece))) << "piece " << s.piece;
      if (s.depressed)
         boxed->acceleratorKeyRelease(0);
   }
}

TEST_F(ButtonRenderTest, ABorderButtonOutlinesTheHighlightInsideAndThePressedStateTwice)
{
   eval("new GuiControlProfile(Outline) { fontColorHL = \"0 255 0 255\"; };"
        "DrawRoot.add(new GuiBorderButtonCtrl(Bordered) { Profile = \"Outline\"; Position = \"20 20\";"
        "   Extent = \"60 40\"; buttonType = \"ToggleButton\"; });");
   root->awaken();
   GuiBorderButtonCtrl *button = find<GuiBorderButtonCtrl>("Bordered");
   frame(root);
   EXPECT_FALSE(anyIn(RectI(20, 20, 60, 40), 0x00FF00u)) << "no outline at rest";
   button->onMouseEnter(GuiEventInfo());
   frame(root);
   // The hover outline is inset by two pixels: the button starts at x = 20, so columns 20 and 21
   // stay empty. Row 30 is clear of the horizontal edges.
   EXPECT_EQ(at(22, 30), 0x00FF00u);
   EXPECT_EQ(at(20, 30), 0u);
   EXPECT_EQ(at(21, 30), 0u);
   // The pointer has to leave first; its outline in column 22 would break the check that the
   // pressed outline fills only columns 20 and 21.
   button->onMouseLeave(GuiEventInfo());
   button->setValue("1");
   frame(root);
   EXPECT_EQ(at(20, 30), 0x00FF00u);
   EXPECT_EQ(at(21, 30), 0x00FF00u);
   EXPECT_EQ(at(22, 30), 0u);
   EXPECT_EQ(at(50, 40), 0u) << "no fill";
   // The value is still 1, so the inactive state must suppress the pressed outline as well.
   button->setActive(false);
   frame(root);
   EXPECT_FALSE(anyIn(RectI(20, 20, 60, 40), 0x00FF00u)) << "an inactive one draws nothing";
}

TEST_F(ButtonRenderTest, ABitmapButtonWithOnlyNormalAndHighlightFilesFallsBack)
{
   putBitmap("ui/pair_n.png", 16, 16, [](U32, U32) { return ColorI(0, 0, 255, 255); });
   putBitmap("ui/pair_h.png", 16, 16, [](U32, U32) { return ColorI(0, 255, 0, 255); });
   eval("DrawRoot.add(new GuiBitmapButtonCtrl(Pair) { Position = \"50 50\"; Extent = \"80 30\"; });");
   GuiBitmapButtonCtrl *pair = find<GuiBitmapButtonCtrl>("Pair");
   // Asleep, setBitmap only stores the name.
   eval("Pair.setBitmap(\"ui/pair\");");
   EXPECT_EQ(std::string(pair->getBitmapName()), "ui/pair");
   EXPECT_FALSE(bool(pair->getTexture(GuiBitmapButtonCtrl::Normal)));
   root->awaken();
   // Fatal on failure, because two empty textures would also compare equal in the Inactive check
   // below.
   ASSERT_TRUE(bool(pair->getTexture(GuiBitmapButtonCtrl::Normal)));
   EXPECT_EQ(pair->getTexture(GuiBitmapButtonCtrl::Depressed).getEntry(),
             pair->getTexture(GuiBitmapButtonCtrl::Highlighted).getEntry());
   EXPECT_EQ(pair->getTexture(GuiBitmapButtonCtrl::Inactive).getEntry(),
             pair->getTexture(GuiBitmapButtonCtrl::Normal).getEntry());

   // The rows must follow the order of the State enum, since a row's index is cast to the state it
   // expects. The inactive row must stay last: the loop never makes the button active again.
   const struct
   {
      const char *state;
      void (*set)(GuiBitmapButtonCtrl *);
      U32 colour;
   } states[] = {
      {"normal", [](GuiBitmapButtonCtrl *) {}, 0x0000FFu},
      {"highlighted", [](GuiBitmapButtonCtrl *b) { b->onMouseEnter(GuiEventInfo()); }, 0x00FF00u},
      {"depressed", [](GuiBitmapButtonCtrl *b) { b->acceleratorKeyPress(0); }, 0x00FF00u},
      {"inactive", [](GuiBitmapButtonCtrl *b) { b->setActive(false); }, 0x0000FFu},
   };
   // Taken by reference because &s - states needs the address of the element itself, not of a
   // copy.
   for (const auto &s : states)
   {
      s.set(pair);
      EXPECT_EQ(pair->currentState(), GuiBitmapButtonCtrl::State(&s - states)) << s.state;
      frame(root);
      EXPECT_EQ(at(90, 65), s.colour) << s.state;
      // Both calls run after every row, whichever state it set, so that hover and key press do not
      // leak into the next one.
      pair->onMouseLeave(GuiEventInfo());
      pair->acceleratorKeyRelease(0);
   }

   // Without any image it draws as a push button (here: only its fill).
   eval("new GuiControlProfile(Framed) { border = 1; borderColor = \"255 0 0 255\"; fillColor = \"90 0 0 255\"; };"
        "DrawRoot.add(new GuiBitmapButtonCtrl(NoImage) { Profile = \"Framed\"; bitmap = \"ui/none\";"
        "   Position = \"200 50\"; Extent = \"80 30\"; });");
   // NoImage was added to a root that is already awake, so it is drawn without another awaken().
   frame(root);
   EXPECT_EQ(at(200, 50), 0xFF0000u);
   EXPECT_EQ(at(240, 65), 0x5A0000u);
}

TEST_F(ButtonRenderTest, ALabelDrawsItsTextInTheFontColourAndTheBitmapTextButtonOverItsImage)
{
   putBitmap("ui/plate.png", 16, 16, [](U32, U32) { return ColorI(0, 0, 120, 255); });
   eval("new GuiControlProfile(Red) { fontColor = \"255 0 0 255\"; fontColorHL = \"0 255 0 255\"; };"
        "DrawRoot.add(new GuiTextCtrl(Words) { Profile = \"Red\"; Position = \"10 10\"; Extent = \"200 30\";"
        "   text = \"Hello\"; });"
        "DrawRoot.add(new GuiBitmapButtonTextCtrl(Plate) { Profile = \"Red\"; bitmap = \"ui/plate\";"
        "   Position = \"10 100\"; Extent = \"120 30\"; text = \"MMM\"; });");
   root->awaken();
   frame(root);
   EXPECT_TRUE(anyIn(RectI(10, 10, 60, 30), 0xFF0000u));
   EXPECT_FALSE(anyIn(RectI(100, 10, 100, 30), 0xFF0000u)) << "left-justified, short text";
   EXPECT_EQ(at(12, 12), 0u) << "no fill";
   // Near the right end of the button, which covers x 10 to 129, so the short caption does not
   // hide the image.
   EXPECT_EQ(at(125, 102), 0x000078u);
   EXPECT_TRUE(anyIn(RectI(10, 100, 60, 30), 0xFF0000u)) << "the caption in fontColor";
   find<GuiBitmapButtonCtrl>("Plate")->onMouseEnter(GuiEventInfo());
   frame(root);
   EXPECT_TRUE(anyIn(RectI(10, 100, 60, 30), 0x00FF00u)) << "and in fontColorHL under the pointer";

   // Their profile deleted, both draw nothing (and wake and sleep safely).
   eval("Red.delete();");
   frame(root);
   EXPECT_FALSE(anyIn(RectI(10, 10, 200, 150), 0xFF0000u));
   EXPECT_FALSE(anyIn(RectI(10, 100, 120, 30), 0x000078u));
   // Nothing is checked after this; the test only needs both calls to return with the profile
   // gone.
   root->sleep();
   root->awaken();
}
